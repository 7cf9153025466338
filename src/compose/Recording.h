// Recording and editing at the recording position, and starting over.
#pragma once

#include "core/Varlo.h"

namespace varlo {

void Writenote(Varlo& v);
void DeleteNote(Varlo& v);
void Rest(Varlo& v);
void TimeNote(Varlo& v);
void NewQuarter(Varlo& v);
void Clear(Varlo& v);
void NewInit(Varlo& v);

}  // namespace varlo
