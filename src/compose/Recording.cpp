#include "compose/Recording.h"

namespace varlo {

// Placeholders until recording is written.
void Writenote(Varlo&) {}
void DeleteNote(Varlo&) {}
void Rest(Varlo&) {}
void TimeNote(Varlo&) {}
void NewQuarter(Varlo&) {}
void Clear(Varlo&) {}
void NewInit(Varlo&) {}

}  // namespace varlo
