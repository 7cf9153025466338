#include "platform/real/KeyDecoder.h"

#include "platform/Cp437.h"
#include "platform/KeyBytes.h"

namespace varlo {

namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr std::size_t kMaxSequence = 64;

std::string Special(uint8_t code) {
  return std::string{static_cast<char>(keys::kPrefix), static_cast<char>(code)};
}

// Keys other than the arrows give their PC scan code plus 128: never a
// character of the key table, so an editing or function key cannot fire a
// command.
std::string Scan(uint8_t code) {
  return Special(static_cast<uint8_t>(keys::kHighCode | code));
}

const std::string kUnknown = Special(keys::kUnknownCode);

std::string FunctionKey(int n) {
  if (n == 11) return Scan(keys::scan::kF11);
  if (n == 12) return Scan(keys::scan::kF12);
  return Scan(static_cast<uint8_t>(keys::scan::kF1 + n - 1));
}

std::string Arrow(char final) {
  switch (final) {
    case 'A':
      return Special(keys::kUp);
    case 'B':
      return Special(keys::kDown);
    case 'C':
      return Special(keys::kRight);
    case 'D':
      return Special(keys::kLeft);
    case 'H':
      return Scan(keys::scan::kHome);  // Home
    case 'F':
      return Scan(keys::scan::kEnd);  // End
    default:
      return {};
  }
}

// ESC [ n ~, as the VT220 and xterm send the editing and function keys.
std::string TildeKey(int n) {
  switch (n) {
    case 1:
    case 7:
      return Scan(keys::scan::kHome);  // Home
    case 2:
      return Scan(keys::scan::kInsert);  // Insert
    case 3:
      return Scan(keys::scan::kDeleteKey);  // Delete
    case 4:
    case 8:
      return Scan(keys::scan::kEnd);  // End
    case 5:
      return Scan(keys::scan::kPageUp);  // Page Up
    case 6:
      return Scan(keys::scan::kPageDown);  // Page Down
    default:
      break;
  }
  if (n >= 11 && n <= 15) return FunctionKey(n - 10);
  if (n >= 17 && n <= 21) return FunctionKey(n - 11);
  if (n == 23 || n == 24) return FunctionKey(n - 12);
  return kUnknown;
}

// The parameters of a CSI sequence without a private marker, intermediates
// or sub-parameters; false otherwise. An empty parameter counts as 0.
bool Parameters(std::string_view body, int (&p)[2], int& count) {
  p[0] = p[1] = 0;
  count = body.empty() ? 0 : 1;
  for (char c : body) {
    if (c == ';') {
      if (++count > 2) return false;
    } else if (c >= '0' && c <= '9') {
      int& v = p[count - 1];
      if (v < 100000) v = v * 10 + (c - '0');
    } else {
      return false;
    }
  }
  return true;
}

std::string CsiKey(std::string_view body, char final) {
  int p[2];
  int count = 0;
  if (!Parameters(body, p, count)) return kUnknown;
  // A second parameter above 1 is a modifier (Shift, Ctrl, Alt): such a
  // combination is no key of the program's.
  if (count == 2 && p[1] > 1) return kUnknown;
  if (final == '~') return count == 0 ? kUnknown : TildeKey(p[0]);
  if (count > 0 && p[0] > 1) return kUnknown;
  if (final == 'Z') return Scan(keys::scan::kShiftTab);  // Shift-Tab
  std::string key = Arrow(final);
  return key.empty() ? kUnknown : key;
}

std::string Ss3Key(std::string_view body, char final) {
  if (!body.empty()) return kUnknown;
  if (final >= 'P' && final <= 'S') return FunctionKey(final - 'P' + 1);
  if (final == 'M') return std::string(1, keys::kEnter);  // keypad Enter
  // The keypad in application mode: what is printed on its keys.
  if (final >= 'j' && final <= 'y') return std::string(1, "*+,-./0123456789"[final - 'j']);
  if (final == 'X') return "=";
  std::string key = Arrow(final);
  return key.empty() ? kUnknown : key;
}

// The console's own function keys: ESC [ [ A to ESC [ [ E.
std::string LinuxKey(char final) {
  if (final >= 'A' && final <= 'E') return FunctionKey(final - 'A' + 1);
  return kUnknown;
}

// The keys a terminal description names, with the key characters each gives.
struct KeyCap {
  const char* name;
  std::string keyChars;
};

const KeyCap* KeyCaps(std::size_t& count) {
  static const KeyCap kCaps[] = {
      {"kcuu1", Special(keys::kUp)},
      {"kcud1", Special(keys::kDown)},
      {"kcuf1", Special(keys::kRight)},
      {"kcub1", Special(keys::kLeft)},
      {"khome", Scan(keys::scan::kHome)},
      {"kend", Scan(keys::scan::kEnd)},
      {"kpp", Scan(keys::scan::kPageUp)},
      {"knp", Scan(keys::scan::kPageDown)},
      {"kich1", Scan(keys::scan::kInsert)},
      {"kdch1", Scan(keys::scan::kDeleteKey)},
      {"kcbt", Scan(keys::scan::kShiftTab)},
      {"kent", std::string(1, keys::kEnter)},
      {"kf1", FunctionKey(1)},
      {"kf2", FunctionKey(2)},
      {"kf3", FunctionKey(3)},
      {"kf4", FunctionKey(4)},
      {"kf5", FunctionKey(5)},
      {"kf6", FunctionKey(6)},
      {"kf7", FunctionKey(7)},
      {"kf8", FunctionKey(8)},
      {"kf9", FunctionKey(9)},
      {"kf10", FunctionKey(10)},
      {"kf11", FunctionKey(11)},
      {"kf12", FunctionKey(12)},
  };
  count = std::size(kCaps);
  return kCaps;
}

}  // namespace

void KeyDecoder::AddTerminfoKeys(const char* (*capability)(const char* name)) {
  std::size_t count = 0;
  const KeyCap* caps = KeyCaps(count);
  for (std::size_t i = 0; i < count; ++i) {
    if (const char* seq = capability(caps[i].name)) AddKnown(seq, caps[i].keyChars);
  }
}

void KeyDecoder::AddKnown(std::string sequence, std::string keyChars) {
  if (sequence.size() < 2 || static_cast<uint8_t>(sequence[0]) != kEsc) return;
  known_[std::move(sequence)] = std::move(keyChars);
}

void KeyDecoder::Feed(std::string_view bytes, bool lineInput, std::string& keys) {
  for (char c : bytes) Byte(static_cast<uint8_t>(c), lineInput, keys);
}

KeyDecoder::Pending KeyDecoder::Waiting() const {
  switch (state_) {
    case State::kGround:
      return Pending::kNothing;
    case State::kEscape:
      return Pending::kEscape;
    default:
      return Pending::kSequence;
  }
}

void KeyDecoder::Flush(std::string& keys) {
  State was = state_;
  StartOver();
  switch (was) {
    case State::kEscape:
      Emit(std::string(1, static_cast<char>(kEsc)), keys);
      break;
    case State::kCsi:
    case State::kCsiLinux:
    case State::kSs3:
    case State::kMouse:
    case State::kEscapeIntermediate:
      Emit(kUnknown, keys);
      break;
    default:
      break;  // a cut character or string: nothing
  }
}

void KeyDecoder::Emit(const std::string& chars, std::string& keys) {
  if (pasting_) {
    // Pasted text is text: no key without a character, and nothing after the
    // line end that answers the prompt.
    if (pasteDropped_ || chars.empty() || chars[0] == static_cast<char>(keys::kPrefix)) return;
    if (chars[0] == static_cast<char>(keys::kEnter)) pasteDropped_ = true;
  }
  keys += chars;
}

void KeyDecoder::Byte(uint8_t b, bool lineInput, std::string& keys) {
  if (state_ == State::kGround) {
    Ground(b, keys);
  } else {
    SequenceByte(b, lineInput, keys);
  }
}

void KeyDecoder::Ground(uint8_t b, std::string& keys) {
  if (b == kEsc) {
    state_ = State::kEscape;
    seq_.assign(1, static_cast<char>(b));
  } else if (b == keys::kEnter || b == keys::kLineFeed) {
    Emit(std::string(1, keys::kEnter), keys);
  } else if (b == keys::kDelete || b == keys::kBackspace) {
    Emit(std::string(1, keys::kBackspace), keys);
  } else if (b == 0) {
    // A typed NUL (Ctrl-Space) would read as the start of a key without a
    // character and swallow the next key: it is one itself.
    Emit(Scan(keys::scan::kNul), keys);
  } else if (b < 0x80) {
    Emit(std::string(1, static_cast<char>(b)), keys);
  } else if (b >= 0xC2 && b <= 0xF4) {
    StartUtf8(b);
  } else if (b == 0x9B || b == 0x8F) {
    // The 8-bit forms of CSI and SS3 (no byte of a UTF-8 character here),
    // taken as their 7-bit forms.
    state_ = b == 0x9B ? State::kCsi : State::kSs3;
    seq_ = b == 0x9B ? "\x1b[" : "\x1bO";
  } else if (b == 0x90 || b == 0x9D || b == 0x9F || b == 0x9E || b == 0x98) {
    state_ = State::kString;  // DCS, OSC, APC, PM, SOS
    seq_ = "\x1b]";
  }
  // Anything else is no start of a character: dropped.
}

void KeyDecoder::StartUtf8(uint8_t lead) {
  state_ = State::kUtf8;
  seq_.assign(1, static_cast<char>(lead));
  utf8Need_ = lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
}

// The next byte of the UTF-8 character begun. The second byte's range
// depends on the lead, so an overlong form, a surrogate or a code point past
// U+10FFFF breaks at its first wrong byte, which is then read afresh.
bool KeyDecoder::Continues(uint8_t b) const {
  if ((b & 0xC0) != 0x80) return false;
  if (seq_.size() != 1) return true;
  switch (static_cast<uint8_t>(seq_[0])) {
    case 0xE0:
      return b >= 0xA0;
    case 0xED:
      return b <= 0x9F;
    case 0xF0:
      return b >= 0x90;
    case 0xF4:
      return b <= 0x8F;
    default:
      return true;
  }
}

void KeyDecoder::SequenceByte(uint8_t b, bool lineInput, std::string& keys) {
  auto append = [&] {
    if (seq_.size() < kMaxSequence) {
      seq_.push_back(static_cast<char>(b));
    } else {
      overlong_ = true;
    }
  };
  // A byte that cannot go on the sequence ends it as a key no one knows, and
  // is read afresh.
  auto broken = [&] {
    StartOver();
    Emit(kUnknown, keys);
    Byte(b, lineInput, keys);
  };
  switch (state_) {
    case State::kUtf8: {
      if (!Continues(b)) {
        // What came so far is no character; its bytes are read afresh, so an
        // 8-bit introducer among them still starts its sequence.
        const std::string cut = seq_.substr(1);
        const bool alt = alt_;
        StartOver();
        if (alt) Emit(kUnknown, keys);
        for (char c : cut) Byte(static_cast<uint8_t>(c), lineInput, keys);
        Byte(b, lineInput, keys);
        return;
      }
      seq_.push_back(static_cast<char>(b));
      if (--utf8Need_ > 0) return;
      char32_t cp = static_cast<uint8_t>(seq_[0]) & (seq_.size() == 2   ? 0x1F
                                                     : seq_.size() == 3 ? 0x0F
                                                                        : 0x07);
      for (std::size_t i = 1; i < seq_.size(); ++i)
        cp = (cp << 6) | (static_cast<uint8_t>(seq_[i]) & 0x3F);
      const bool alt = alt_;
      StartOver();
      if (alt) return Emit(kUnknown, keys);  // Alt and a character: a key without one
      // A C1 control sent in UTF-8 (C2 9B is CSI) is that control.
      if (cp >= 0x80 && cp <= 0x9F) return Ground(static_cast<uint8_t>(cp), keys);
      if (auto byte = UnicodeToCp437(cp)) Emit(std::string(1, static_cast<char>(*byte)), keys);
      return;
    }
    case State::kEscape:
      if (b == kEsc) {
        // Escape pressed twice: the first is the Escape key.
        Emit(std::string(1, static_cast<char>(kEsc)), keys);
        return;
      }
      seq_.push_back(static_cast<char>(b));
      // A key of the terminal description that is two bytes (vt52's ESC A
      // and ESC P) ends here.
      if (known_.count(seq_) != 0) {
        EndSequence(lineInput, keys);
      } else if (b == '[') {
        state_ = State::kCsi;
      } else if (b == 'O') {
        state_ = State::kSs3;
      } else if (b == ']' || b == 'P' || b == '_' || b == '^' || b == 'X') {
        state_ = State::kString;  // OSC, DCS, APC, PM, SOS: read to their end, then dropped
      } else if (b >= 0x20 && b <= 0x2F) {
        state_ = State::kEscapeIntermediate;  // ESC ( B, ESC # 8: read to the final byte
      } else if (b >= 0xC2 && b <= 0xF4) {
        StartUtf8(b);
        alt_ = true;
      } else if (b >= 0x80) {
        // No character follows: the Escape key, then the byte read afresh.
        StartOver();
        Emit(std::string(1, static_cast<char>(kEsc)), keys);
        Byte(b, lineInput, keys);
      } else {
        // Alt and a key: it has no character, so Alt-Q never quits.
        StartOver();
        Emit(kUnknown, keys);
      }
      return;
    case State::kEscapeIntermediate:
      if (b >= 0x20 && b <= 0x2F) {
        append();
      } else if (b >= 0x30 && b <= 0x7E) {
        StartOver();
        Emit(kUnknown, keys);
      } else {
        broken();
      }
      return;
    case State::kMouse:
      MouseByte(b, lineInput, keys);
      return;
    case State::kCsi:
    case State::kSs3:
    case State::kCsiLinux:
      if (state_ == State::kCsi && b == '[' && seq_.size() == 2) {
        state_ = State::kCsiLinux;
        seq_.push_back(static_cast<char>(b));
      } else if (state_ == State::kCsi && b == 'M' && seq_.size() == 2) {
        state_ = State::kMouse;
        seq_.clear();
        mouseTaken_ = 0;
      } else if (b >= 0x40 && b <= 0x7E) {
        append();
        EndSequence(lineInput, keys);
      } else if (b >= 0x20 && b <= 0x3F) {
        append();
        // A key string of the terminal description that ends outside the
        // grammar (rxvt's ESC [ 2 $, say) ends where it is known.
        if (known_.count(seq_) != 0) EndSequence(lineInput, keys);
      } else {
        broken();
      }
      return;
    case State::kString:
      if (b == 0x07 || b == 0x18 || b == 0x1A) {
        StartOver();  // BEL ends it; CAN and SUB cancel it
      } else if (b == kEsc) {
        state_ = State::kStringEscape;
      }
      return;
    case State::kStringEscape:
      StartOver();
      if (b != '\\') {
        // Not a string terminator: the ESC starts a sequence of its own.
        state_ = State::kEscape;
        seq_.assign(1, static_cast<char>(kEsc));
        Byte(b, lineInput, keys);
      }
      return;
    case State::kGround:
      return;
  }
}

// A mouse report after ESC [ M is three items of data, whatever their bytes:
// the X10 form sends each as one byte (0x7F and bytes above 0xC1 included, 0
// past column 223), the UTF-8 form (1005) a coordinate past 95 as one
// character. A lead byte starts a character; when what follows cannot go on
// it, the bytes so far were X10 items each. Where both forms fit, the longer
// is taken: a key typed in the same instant may go, but no byte of a report
// is ever read as a key.
void KeyDecoder::MouseByte(uint8_t b, bool lineInput, std::string& keys) {
  if (seq_.empty()) {
    if (b >= 0xC2 && b <= 0xF4) {
      seq_.assign(1, static_cast<char>(b));
      utf8Need_ = b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
      return;
    }
    return MouseItem({}, lineInput, keys);
  }
  if (Continues(b)) {
    seq_.push_back(static_cast<char>(b));
    if (--utf8Need_ == 0) {
      seq_.clear();
      MouseItem({}, lineInput, keys);
    }
    return;
  }
  const std::string cut = std::move(seq_);
  seq_.clear();
  MouseItem(std::string_view(cut).substr(1), lineInput, keys);
  Byte(b, lineInput, keys);
}

// One item of the report taken; the bytes of `after` come next, read as what
// they are once the report is whole.
void KeyDecoder::MouseItem(std::string_view after, bool lineInput, std::string& keys) {
  if (++mouseTaken_ == 3) {
    StartOver();
    Emit(kUnknown, keys);
  }
  for (char c : after) Byte(static_cast<uint8_t>(c), lineInput, keys);
}

void KeyDecoder::EndSequence(bool lineInput, std::string& keys) {
  const std::string seq = std::move(seq_);
  const State was = state_;
  const bool overlong = overlong_;
  StartOver();
  if (overlong) {
    Emit(kUnknown, keys);
    return;
  }
  if (seq == "\x1b[200~") {
    pasting_ = true;
    pasteDropped_ = !lineInput;
    return;
  }
  if (seq == "\x1b[201~") {
    pasting_ = false;
    return;
  }
  if (auto it = known_.find(seq); it != known_.end()) {
    Emit(it->second, keys);
    return;
  }
  const char final = seq.back();
  std::string_view body = std::string_view(seq).substr(2, seq.size() - 3);
  switch (was) {
    case State::kCsiLinux:
      Emit(seq.size() == 4 ? LinuxKey(final) : kUnknown, keys);
      break;
    case State::kSs3:
      Emit(Ss3Key(body, final), keys);
      break;
    default:
      Emit(CsiKey(body, final), keys);
      break;
  }
}

}  // namespace varlo
