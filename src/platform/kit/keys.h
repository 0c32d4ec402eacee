#pragma once
// Key values as the kit delivers them.
//
// A key is a 32-bit value. Keys of the PC keyboard use the BIOS form: scan code in bits
// 8-15, character in bits 0-7 (Alt-X = 0x2D00, F1 = 0x3B00, Enter = 0x1C0D). A typed
// printable character is its code page 437 byte alone (scan code 0): 'a' is 0x61, the
// e-acute typed as UTF-8 arrives as 0x82. Mouse events are values above 0xFFFF; the
// position and buttons that go with them are in the kit's mouse state (kit.h).
//
// Terminals cannot tell some keys apart: Ctrl-I, Ctrl-M and Ctrl-[ arrive as Tab, Enter
// and Esc, and those are what the kit delivers. Ctrl-H is Ctrl-H unless the terminal's
// Backspace key sends it (then it is Backspace); the usual DEL byte is Backspace. The keypad's grey
// "+" and "-" are delivered as kKeyGreyPlus / kKeyGreyMinus when the terminal reports
// them as keypad keys; many terminals send a plain "+" or "-" instead, so code that
// reacts to the grey keys should also accept KeyChar(key) == '+' / '-' where no text is
// being typed.
//
// kKeyNone (0) means "no key": a timed wait that ran out, a poll that found nothing, or a
// key the program's key hook consumed.

#include <cstdint>
#include <string>
#include <string_view>

namespace poread::platform {

using Key = std::uint32_t;

inline constexpr Key kKeyNone = 0;

/// The character byte of a key (0 for function, cursor and Alt keys).
constexpr std::uint8_t KeyChar(Key key) {
  return static_cast<std::uint8_t>(key & 0xFF);
}
/// The scan code of a key (0 for typed printable characters).
constexpr std::uint8_t KeyScan(Key key) {
  return static_cast<std::uint8_t>((key >> 8) & 0xFF);
}
/// The key of a typed character byte (code page 437).
constexpr Key CharKey(std::uint8_t ch) {
  return ch;
}
/// True for a typed character from 0x20 up (no scan code, not a mouse event).
constexpr bool IsCharKey(Key key) {
  return key >= 0x20 && key <= 0xFF;
}

// Editing and control keys.
inline constexpr Key kKeyEsc = 0x011B;
inline constexpr Key kKeyBackspace = 0x0E08;
inline constexpr Key kKeyTab = 0x0F09;
inline constexpr Key kKeyShiftTab = 0x0F00;
inline constexpr Key kKeyEnter = 0x1C0D;
inline constexpr Key kKeyCtrlEnter = 0x1C0A;
inline constexpr Key kKeySpace = 0x20;

// Cursor and page keys.
inline constexpr Key kKeyHome = 0x4700;
inline constexpr Key kKeyUp = 0x4800;
inline constexpr Key kKeyPgUp = 0x4900;
inline constexpr Key kKeyLeft = 0x4B00;
inline constexpr Key kKeyRight = 0x4D00;
inline constexpr Key kKeyEnd = 0x4F00;
inline constexpr Key kKeyDown = 0x5000;
inline constexpr Key kKeyPgDn = 0x5100;
inline constexpr Key kKeyIns = 0x5200;
inline constexpr Key kKeyDel = 0x5300;
inline constexpr Key kKeyCtrlLeft = 0x7300;
inline constexpr Key kKeyCtrlRight = 0x7400;
inline constexpr Key kKeyCtrlEnd = 0x7500;
inline constexpr Key kKeyCtrlPgDn = 0x7600;
inline constexpr Key kKeyCtrlHome = 0x7700;
inline constexpr Key kKeyCtrlPgUp = 0x8400;
inline constexpr Key kKeyCtrlUp = 0x8D00;
inline constexpr Key kKeyCtrlDown = 0x9100;
inline constexpr Key kKeyCtrlIns = 0x9200;
inline constexpr Key kKeyCtrlDel = 0x9300;
inline constexpr Key kKeyAltHome = 0x9700;
inline constexpr Key kKeyAltUp = 0x9800;
inline constexpr Key kKeyAltPgUp = 0x9900;
inline constexpr Key kKeyAltLeft = 0x9B00;
inline constexpr Key kKeyAltRight = 0x9D00;
inline constexpr Key kKeyAltEnd = 0x9F00;
inline constexpr Key kKeyAltDown = 0xA000;
inline constexpr Key kKeyAltPgDn = 0xA100;

// Keypad grey keys.
inline constexpr Key kKeyGreyMinus = 0x4A2D;
inline constexpr Key kKeyGreyPlus = 0x4E2B;
inline constexpr Key kKeyGreyStar = 0x372A;

// Function keys: plain, Shift, Ctrl and Alt forms of F1 to F12.
inline constexpr Key kKeyF1 = 0x3B00, kKeyF2 = 0x3C00, kKeyF3 = 0x3D00, kKeyF4 = 0x3E00,
                     kKeyF5 = 0x3F00, kKeyF6 = 0x4000, kKeyF7 = 0x4100, kKeyF8 = 0x4200,
                     kKeyF9 = 0x4300, kKeyF10 = 0x4400, kKeyF11 = 0x8500, kKeyF12 = 0x8600;
inline constexpr Key kKeyShiftF1 = 0x5400, kKeyShiftF2 = 0x5500, kKeyShiftF3 = 0x5600,
                     kKeyShiftF4 = 0x5700, kKeyShiftF5 = 0x5800, kKeyShiftF6 = 0x5900,
                     kKeyShiftF7 = 0x5A00, kKeyShiftF8 = 0x5B00, kKeyShiftF9 = 0x5C00,
                     kKeyShiftF10 = 0x5D00, kKeyShiftF11 = 0x8700, kKeyShiftF12 = 0x8800;
inline constexpr Key kKeyCtrlF1 = 0x5E00, kKeyCtrlF2 = 0x5F00, kKeyCtrlF3 = 0x6000,
                     kKeyCtrlF4 = 0x6100, kKeyCtrlF5 = 0x6200, kKeyCtrlF6 = 0x6300,
                     kKeyCtrlF7 = 0x6400, kKeyCtrlF8 = 0x6500, kKeyCtrlF9 = 0x6600,
                     kKeyCtrlF10 = 0x6700, kKeyCtrlF11 = 0x8900, kKeyCtrlF12 = 0x8A00;
inline constexpr Key kKeyAltF1 = 0x6800, kKeyAltF2 = 0x6900, kKeyAltF3 = 0x6A00, kKeyAltF4 = 0x6B00,
                     kKeyAltF5 = 0x6C00, kKeyAltF6 = 0x6D00, kKeyAltF7 = 0x6E00, kKeyAltF8 = 0x6F00,
                     kKeyAltF9 = 0x7000, kKeyAltF10 = 0x7100, kKeyAltF11 = 0x8B00,
                     kKeyAltF12 = 0x8C00;

/// F`n` (1-12) in its plain form.
Key FunctionKey(int n);
/// Shift-, Ctrl- and Alt-F`n` (1-12).
Key ShiftFunctionKey(int n);
Key CtrlFunctionKey(int n);
Key AltFunctionKey(int n);

/// Ctrl-letter ('A'-'Z', either case): scan code of the letter and the control code
/// (Ctrl-A = 0x1E01). Ctrl-I and Ctrl-M arrive from a terminal as Tab and Enter.
Key CtrlKey(char letter);
/// Alt-letter or Alt-digit ('A'-'Z' either case, '0'-'9'): scan code alone (Alt-X = 0x2D00).
/// kKeyNone for any other character.
Key AltKey(char letter_or_digit);
/// The letter or digit of an Alt key ('A'-'Z', '0'-'9'), or 0 when `key` is not one.
char AltKeyLetter(Key key);

// Named constants for the Ctrl- and Alt-letters the program binds.
inline constexpr Key kKeyCtrlA = 0x1E01, kKeyCtrlB = 0x3002, kKeyCtrlC = 0x2E03, kKeyCtrlD = 0x2004,
                     kKeyCtrlE = 0x1205, kKeyCtrlF = 0x2106, kKeyCtrlG = 0x2207, kKeyCtrlJ = 0x240A,
                     kKeyCtrlK = 0x250B, kKeyCtrlL = 0x260C, kKeyCtrlN = 0x310E, kKeyCtrlO = 0x180F,
                     kKeyCtrlP = 0x1910, kKeyCtrlQ = 0x1011, kKeyCtrlR = 0x1312, kKeyCtrlS = 0x1F13,
                     kKeyCtrlT = 0x1414, kKeyCtrlU = 0x1615, kKeyCtrlV = 0x2F16, kKeyCtrlW = 0x1117,
                     kKeyCtrlX = 0x2D18, kKeyCtrlY = 0x1519, kKeyCtrlZ = 0x2C1A;
inline constexpr Key kKeyAltA = 0x1E00, kKeyAltB = 0x3000, kKeyAltC = 0x2E00, kKeyAltD = 0x2000,
                     kKeyAltE = 0x1200, kKeyAltF = 0x2100, kKeyAltG = 0x2200, kKeyAltH = 0x2300,
                     kKeyAltI = 0x1700, kKeyAltJ = 0x2400, kKeyAltK = 0x2500, kKeyAltL = 0x2600,
                     kKeyAltM = 0x3200, kKeyAltN = 0x3100, kKeyAltO = 0x1800, kKeyAltP = 0x1900,
                     kKeyAltQ = 0x1000, kKeyAltR = 0x1300, kKeyAltS = 0x1F00, kKeyAltT = 0x1400,
                     kKeyAltU = 0x1600, kKeyAltV = 0x2F00, kKeyAltW = 0x1100, kKeyAltX = 0x2D00,
                     kKeyAltY = 0x1500, kKeyAltZ = 0x2C00;

// Mouse events (the position and buttons are in the kit's mouse state).
inline constexpr Key kKeyMouseLeft = 0x10001;    ///< left button pressed
inline constexpr Key kKeyMouseRight = 0x10002;   ///< right button pressed
inline constexpr Key kKeyMouseMiddle = 0x10003;  ///< middle button pressed
inline constexpr Key kKeyWheelUp = 0x10004;
inline constexpr Key kKeyWheelDown = 0x10005;
constexpr bool IsMouseKey(Key key) {
  return key >= kKeyMouseLeft && key <= kKeyWheelDown;
}

/// A readable name: "F1", "Shift-F10", "Alt-X", "Ctrl-PgDn", "Enter", "Esc", "Grey+",
/// "MouseLeft"; a printable character is itself ("a"); anything else "Key-0x1234".
std::string KeyName(Key key);
/// The reverse of KeyName, case-insensitive ("alt-x", "F10", "Ctrl-A", "PgDn", "Space",
/// a single character). kKeyNone when the name is unknown.
Key KeyFromName(std::string_view name);

}  // namespace poread::platform
