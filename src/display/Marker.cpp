#include "display/Marker.h"

namespace varlo {

void BuildMarker(Varlo&, int16_t, int16_t) {}
void ShowNote(Varlo&, int16_t) {}

}  // namespace varlo
