#include "display/Stave.h"

namespace varlo {

const std::array<std::string, 23>& StavePicture() {
  static const std::array<std::string, 23> rows;
  return rows;
}
void DrawStave(Varlo&) {}

}  // namespace varlo
