// Words for what is wrong with a file, for reports that must name it. Only
// the file layer uses them.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace varlo {

// "tempo.cfg is a folder, not a file", for an entry that is no regular file.
std::string WhyNotAFile(std::string_view entry, mode_t mode);
// "tempo.cfg cannot be read: permission denied", for a failed open.
std::string WhyFailed(std::string_view entry, int err, bool writing);

}  // namespace varlo
