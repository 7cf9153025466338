// Turns the bytes a terminal sends into the key characters the program reads:
// CP437 bytes, and 0 followed by a code for a key without a character.
//
// Escape sequences are cut by their grammar (ECMA-48 CSI and SS3, the Linux
// console's ESC [ [ x, and OSC, DCS, APC, PM and SOS strings), never by a
// list of known keys, so a sequence the terminal description does not know
// is still taken whole and none of its bytes can be read as a command. The
// sequences of the keys the program knows are those that xterm, the VT220,
// the Linux console and rxvt send, whatever TERM says, plus the key strings
// of the terminal description.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace varlo {

class KeyDecoder {
 public:
  // What is left waiting for more bytes, which decides how long to wait for
  // them before Flush.
  enum class Pending {
    kNothing,
    kEscape,    // a lone ESC: the Escape key, or the start of a sequence
    kSequence,  // a sequence or a character begun and not ended
  };

  // Makes `sequence` (starting with ESC) the key `keyChars`.
  void AddKnown(std::string sequence, std::string keyChars);
  // Adds the sequences of the terminal description's keys (kcuu1, khome,
  // kf1, ...): `capability` gives a capability's string, or null.
  void AddTerminfoKeys(const char* (*capability)(const char* name));

  // Decodes `bytes`, appending key characters to `keys`. While `lineInput`
  // (a line is being typed), pasted text is typed into it up to its first
  // line end; otherwise a paste is dropped whole.
  void Feed(std::string_view bytes, bool lineInput, std::string& keys);
  Pending Waiting() const;
  // The terminal went quiet: a lone ESC is the Escape key, a sequence cut
  // short is a key without a character, a cut string or character nothing.
  void Flush(std::string& keys);

  bool Pasting() const { return pasting_; }
  // A paste whose end marker never came (the terminal went quiet meanwhile).
  void EndPaste() { pasting_ = false; }

 private:
  enum class State {
    kGround,
    kUtf8,
    kEscape,
    kEscapeIntermediate,  // ESC and bytes 0x20-0x2F, until the final byte
    kCsi,
    kCsiLinux,
    kSs3,
    kMouse,  // ESC [ M and the report's three bytes
    kString,
    kStringEscape,
  };

  void Byte(uint8_t b, bool lineInput, std::string& keys);
  void Ground(uint8_t b, std::string& keys);
  void SequenceByte(uint8_t b, bool lineInput, std::string& keys);
  void EndSequence(bool lineInput, std::string& keys);
  void MouseByte(uint8_t b, bool lineInput, std::string& keys);
  void MouseItem(std::string_view after, bool lineInput, std::string& keys);
  void StartUtf8(uint8_t lead);
  bool Continues(uint8_t b) const;
  void Emit(const std::string& chars, std::string& keys);
  void StartOver() {
    state_ = State::kGround;
    seq_.clear();
    overlong_ = false;
    alt_ = false;
  }

  std::map<std::string, std::string, std::less<>> known_;
  State state_ = State::kGround;
  std::string seq_;  // the bytes of the sequence or character so far (in a
                     // mouse report: of the item begun)
  std::size_t utf8Need_ = 0;
  int mouseTaken_ = 0;     // items of a mouse report read
  bool overlong_ = false;  // too long to keep: a key no one knows
  bool alt_ = false;       // the character begun came after ESC: Alt and it
  bool pasting_ = false;
  bool pasteDropped_ = false;  // the rest of this paste goes nowhere
};

}  // namespace varlo
