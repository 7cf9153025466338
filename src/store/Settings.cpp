#include "store/Settings.h"

namespace varlo {

// Placeholders until the settings file is written.
void GetConfig(Varlo& v) {
  v.Tempo = 30;
  v.InterNote = 100;
  v.QuarterNote = 400;
}
void PutConfig(Varlo&) {}

}  // namespace varlo
