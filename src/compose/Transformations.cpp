#include "compose/Transformations.h"

namespace varlo {

// Placeholders until the transformations are written.
int RandomBelow(Varlo&, int) { return 0; }
void HalveDurations(Varlo&) {}
void DoubleDurations(Varlo&) {}
void TransposeUp(Varlo&) {}
void TransposeDown(Varlo&) {}
void RandomRaise(Varlo&) {}
void Quicken(Varlo&) {}
void RandomStretch(Varlo&) {}
void JitterEven(Varlo&) {}
void JitterOdd(Varlo&) {}
void RaiseScattered(Varlo&) {}
void LowerScattered(Varlo&) {}
void WobbleDownUp(Varlo&) {}
void WobbleUpDown(Varlo&) {}
void AddPattern(Varlo&) {}
void RemovePattern(Varlo&) {}

}  // namespace varlo
