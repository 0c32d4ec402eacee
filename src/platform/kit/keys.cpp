/*
 * Computes key values for function keys, Ctrl-letters, Alt-letters and Alt-digits by arithmetic,
 * and translates between key values and readable names through one table. The table is built on
 * the first lookup by calling the same functions that callers use, so a computed key and its name
 * stay in step. The named constants in the header are separate literals and must agree with this
 * arithmetic. Both directions of lookup scan the table in order and stop at the first match.
 */
#include "platform/kit/keys.h"

#include <array>
#include <cstdio>
#include <vector>

#include "platform/text/text.h"

namespace poread::platform {

namespace {

// Scan codes of the letter keys A to Z.
constexpr std::array<std::uint8_t, 26> kLetterScan = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

struct NamedKey {
  Key key;
  std::string name;
};

std::vector<NamedKey> BuildNames() {
  std::vector<NamedKey> names = {
      {kKeyEsc, "Esc"},
      {kKeyBackspace, "Backspace"},
      {kKeyTab, "Tab"},
      {kKeyShiftTab, "Shift-Tab"},
      {kKeyEnter, "Enter"},
      {kKeyCtrlEnter, "Ctrl-Enter"},
      {kKeySpace, "Space"},
      {kKeyHome, "Home"},
      {kKeyUp, "Up"},
      {kKeyPgUp, "PgUp"},
      {kKeyLeft, "Left"},
      {kKeyRight, "Right"},
      {kKeyEnd, "End"},
      {kKeyDown, "Down"},
      {kKeyPgDn, "PgDn"},
      {kKeyIns, "Ins"},
      {kKeyDel, "Del"},
      {kKeyCtrlLeft, "Ctrl-Left"},
      {kKeyCtrlRight, "Ctrl-Right"},
      {kKeyCtrlEnd, "Ctrl-End"},
      {kKeyCtrlPgDn, "Ctrl-PgDn"},
      {kKeyCtrlHome, "Ctrl-Home"},
      {kKeyCtrlPgUp, "Ctrl-PgUp"},
      {kKeyCtrlUp, "Ctrl-Up"},
      {kKeyCtrlDown, "Ctrl-Down"},
      {kKeyCtrlIns, "Ctrl-Ins"},
      {kKeyCtrlDel, "Ctrl-Del"},
      {kKeyAltHome, "Alt-Home"},
      {kKeyAltUp, "Alt-Up"},
      {kKeyAltPgUp, "Alt-PgUp"},
      {kKeyAltLeft, "Alt-Left"},
      {kKeyAltRight, "Alt-Right"},
      {kKeyAltEnd, "Alt-End"},
      {kKeyAltDown, "Alt-Down"},
      {kKeyAltPgDn, "Alt-PgDn"},
      {kKeyGreyMinus, "Grey-"},
      {kKeyGreyPlus, "Grey+"},
      {kKeyGreyStar, "Grey*"},
      {kKeyMouseLeft, "MouseLeft"},
      {kKeyMouseRight, "MouseRight"},
      {kKeyMouseMiddle, "MouseMiddle"},
      {kKeyWheelUp, "WheelUp"},
      {kKeyWheelDown, "WheelDown"},
  };
  // Ctrl-I becomes 0x1709 here while Tab is 0x0F09, so the two names keep separate entries
  // although they share the character byte 9.
  for (int n = 1; n <= 12; ++n) {
    const std::string f = "F" + std::to_string(n);
    names.push_back({FunctionKey(n), f});
    names.push_back({ShiftFunctionKey(n), "Shift-" + f});
    names.push_back({CtrlFunctionKey(n), "Ctrl-" + f});
    names.push_back({AltFunctionKey(n), "Alt-" + f});
  }
  for (char c = 'A'; c <= 'Z'; ++c) {
    names.push_back({CtrlKey(c), std::string("Ctrl-") + c});
    names.push_back({AltKey(c), std::string("Alt-") + c});
  }
  for (char c = '0'; c <= '9'; ++c) names.push_back({AltKey(c), std::string("Alt-") + c});
  return names;
}

// The table is built once, on the first call, and later lookups share it.
const std::vector<NamedKey>& Names() {
  static const std::vector<NamedKey> names = BuildNames();
  return names;
}

}  // namespace

// F1 to F10 have consecutive scan codes and F11 and F12 lie elsewhere, hence two ranges: n = 10
// gives 0x44 and so 0x4400, n = 11 gives 0x85 and so 0x8500. The three forms below have the same
// gap with other bases.
Key FunctionKey(int n) {
  if (n < 1 || n > 12) return kKeyNone;
  return n <= 10 ? static_cast<Key>(0x3A + n) << 8 : static_cast<Key>(0x85 + n - 11) << 8;
}

Key ShiftFunctionKey(int n) {
  if (n < 1 || n > 12) return kKeyNone;
  return n <= 10 ? static_cast<Key>(0x53 + n) << 8 : static_cast<Key>(0x87 + n - 11) << 8;
}

Key CtrlFunctionKey(int n) {
  if (n < 1 || n > 12) return kKeyNone;
  return n <= 10 ? static_cast<Key>(0x5D + n) << 8 : static_cast<Key>(0x89 + n - 11) << 8;
}

Key AltFunctionKey(int n) {
  if (n < 1 || n > 12) return kKeyNone;
  return n <= 10 ? static_cast<Key>(0x67 + n) << 8 : static_cast<Key>(0x8B + n - 11) << 8;
}

// The cast to unsigned char keeps bytes above 0x7F from turning negative. For 'c' the index is 2,
// so the result is 0x2E << 8 | 3 = 0x2E03.
Key CtrlKey(char letter) {
  const int c = static_cast<unsigned char>(AsciiUpper(letter));
  if (c < 'A' || c > 'Z') return kKeyNone;
  return (static_cast<Key>(kLetterScan[c - 'A']) << 8) | static_cast<Key>(c - 'A' + 1);
}

Key AltKey(char letter_or_digit) {
  const int c = static_cast<unsigned char>(AsciiUpper(letter_or_digit));
  if (c >= 'A' && c <= 'Z') return static_cast<Key>(kLetterScan[c - 'A']) << 8;
  // '1' gives 0x7800 and '9' gives 0x8000; '0' follows the nine, so it needs its own case.
  if (c >= '1' && c <= '9') return static_cast<Key>(0x78 + c - '1') << 8;
  if (c == '0') return 0x8100;
  return kKeyNone;
}

// Inverts AltKey by trying its inputs, so no second table has to be kept in step. Alt-F1 or
// kKeyNone passes the first test, matches nothing and gives 0.
char AltKeyLetter(Key key) {
  if (KeyChar(key) != 0 || key > 0xFFFF) return 0;
  for (char c = 'A'; c <= 'Z'; ++c) {
    if (AltKey(c) == key) return c;
  }
  for (char c = '0'; c <= '9'; ++c) {
    if (AltKey(c) == key) return c;
  }
  return 0;
}

// The table is searched before the character test, so 0x20 comes out as "Space" and not as a
// blank.
std::string KeyName(Key key) {
  for (const NamedKey& named : Names()) {
    if (named.key == key) return named.name;
  }
  if (IsCharKey(key)) return std::string(1, static_cast<char>(key));
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "Key-0x%04X", static_cast<unsigned>(key));
  return buffer;
}

// One character is taken as typed, before the table, so "a" gives 0x61 and "A" gives 0x41. The
// "Key-0x1234" form that KeyName can produce is not parsed back and gives kKeyNone.
Key KeyFromName(std::string_view name) {
  if (name.size() == 1) return CharKey(static_cast<std::uint8_t>(name[0]));
  for (const NamedKey& named : Names()) {
    if (EqualNoCase(named.name, name)) return named.key;
  }
  return kKeyNone;
}

}  // namespace poread::platform
