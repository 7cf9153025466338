// A path on the command line as the file layer takes it: a folder and a name
// in that folder.
#pragma once

#include <string>
#include <string_view>

namespace varlo::convert {

struct Place {
  std::string path;    // as typed, for messages
  std::string folder;  // "." when the path names no folder
  std::string name;
};

Place PlaceOf(std::string_view path);
// The extension after the last "." of the name, in lower case; empty if none.
std::string ExtensionOf(const Place& place);
// The name without its extension.
std::string StemOf(const Place& place);
// Whether the output is the input's very file: the same device and inode,
// through links and under another name (a hard link); "-" is standard input
// and output. Only regular files are compared: a terminal or a pipe may be
// both.
bool OutputIsInput(const Place& in, const Place& out);
// The text of one of the file layer's error numbers.
std::string IoErrorText(int number, bool writing = false);

}  // namespace varlo::convert
