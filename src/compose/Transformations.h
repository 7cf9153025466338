// The fifteen one-key transformations of the whole song.
#pragma once

#include <cstdint>

#include "core/Varlo.h"

namespace varlo {

// The random source: state := state * 134775813 + 1 (mod 2^32), then the
// high 16 bits modulo n.
int RandomBelow(Varlo& v, int n);

void HalveDurations(Varlo& v);
void DoubleDurations(Varlo& v);
void TransposeUp(Varlo& v);
void TransposeDown(Varlo& v);
void RandomRaise(Varlo& v);
void Quicken(Varlo& v);
void RandomStretch(Varlo& v);
void JitterEven(Varlo& v);
void JitterOdd(Varlo& v);
void RaiseScattered(Varlo& v);
void LowerScattered(Varlo& v);
void WobbleDownUp(Varlo& v);
void WobbleUpDown(Varlo& v);
void AddPattern(Varlo& v);
void RemovePattern(Varlo& v);

}  // namespace varlo
