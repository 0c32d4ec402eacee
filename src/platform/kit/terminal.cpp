#include "platform/kit/terminal.h"

#include <curses.h>
#include <langinfo.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string_view>

#include "platform/os/dos_time.h"
#include "platform/text/cp437.h"

namespace poread::platform {

namespace {

// PC colour numbers (blue 1, green 2, cyan 3, red 4, magenta 5, brown 6) in ANSI order.
constexpr std::array<int, 8> kPcToAnsi = {0, 4, 2, 6, 1, 5, 3, 7};

// Codes we bind to the keypad's grey plus and minus when the terminfo entry has none.
constexpr int kCodeGreyPlus = KEY_MAX + 0x101;
constexpr int kCodeGreyMinus = KEY_MAX + 0x102;

// Bytes that turn off every mouse reporting mode, reset colours and show the cursor. Written
// with write(2) so the signal handlers can use them too.
constexpr std::string_view kRestoreBytes =
    "\033[?1000l\033[?1002l\033[?1003l\033[?1006l\033[0m\033[?25h";

constexpr std::array<int, 5> kFatalSignals = {SIGINT, SIGTERM, SIGHUP, SIGSEGV, SIGABRT};

// Set while curses owns the terminal; the signal and exit handlers restore it only then.
std::atomic<bool> g_curses_active{false};
struct sigaction g_previous[kFatalSignals.size()];

void RestoreTerminal() {
  if (!g_curses_active.exchange(false)) return;
  endwin();
  [[maybe_unused]] const ssize_t written =
      write(STDOUT_FILENO, kRestoreBytes.data(), kRestoreBytes.size());
}

extern "C" void OnFatalSignal(int sig) {
  RestoreTerminal();
  // Hand the signal on to whatever was there before us (normally the default action).
  for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
    if (kFatalSignals[i] == sig) sigaction(sig, &g_previous[i], nullptr);
  }
  raise(sig);
}

extern "C" void OnExit() {
  RestoreTerminal();
}

bool Utf8Locale() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
}

// The key code the terminfo entry binds to an extended key name (xterm's kLFT5 = Ctrl-Left),
// or 0 when it has none.
int ExtendedKeyCode(const char* capability) {
  char* value = tigetstr(capability);
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return 0;
  const int code = key_defined(value);
  return code > 0 ? code : 0;
}

Key FromCursesKey(int code) {
  switch (code) {
    case KEY_UP:
      return kKeyUp;
    case KEY_DOWN:
      return kKeyDown;
    case KEY_LEFT:
      return kKeyLeft;
    case KEY_RIGHT:
      return kKeyRight;
    case KEY_HOME:
    case KEY_A1:
      return kKeyHome;
    case KEY_END:
    case KEY_C1:
      return kKeyEnd;
    case KEY_PPAGE:
    case KEY_A3:
      return kKeyPgUp;
    case KEY_NPAGE:
    case KEY_C3:
      return kKeyPgDn;
    case KEY_IC:
      return kKeyIns;
    case KEY_DC:
      return kKeyDel;
    case KEY_BTAB:
      return kKeyShiftTab;
    case KEY_BACKSPACE:
      return kKeyBackspace;
    case KEY_ENTER:
      return kKeyEnter;
    case KEY_SLEFT:
      return kKeyLeft;
    case KEY_SRIGHT:
      return kKeyRight;
    case KEY_SHOME:
      return kKeyHome;
    case KEY_SEND:
      return kKeyEnd;
    case KEY_SDC:
      return kKeyDel;
    case kCodeGreyPlus:
      return kKeyGreyPlus;
    case kCodeGreyMinus:
      return kKeyGreyMinus;
    default:
      break;
  }
  // xterm numbers the modified function keys on: 13-24 Shift, 25-36 Ctrl, 37-48
  // Ctrl-Shift, 49-60 Alt.
  if (code >= KEY_F(1) && code <= KEY_F(60)) {
    const int n = code - KEY_F0;
    const int base = (n - 1) % 12 + 1;
    switch ((n - 1) / 12) {
      case 0:
        return FunctionKey(base);
      case 1:
        return ShiftFunctionKey(base);
      case 2:
      case 3:
        return CtrlFunctionKey(base);
      default:
        return AltFunctionKey(base);
    }
  }
  return kKeyNone;
}

// The Alt form of a key that followed an ESC, or kKeyNone when it has none.
Key AltFormOf(Key key) {
  switch (key) {
    case kKeyLeft:
      return kKeyAltLeft;
    case kKeyRight:
      return kKeyAltRight;
    case kKeyUp:
      return kKeyAltUp;
    case kKeyDown:
      return kKeyAltDown;
    case kKeyHome:
      return kKeyAltHome;
    case kKeyEnd:
      return kKeyAltEnd;
    case kKeyPgUp:
      return kKeyAltPgUp;
    case kKeyPgDn:
      return kKeyAltPgDn;
    default:
      break;
  }
  for (int n = 1; n <= 12; ++n) {
    if (key == FunctionKey(n)) return AltFunctionKey(n);
  }
  return kKeyNone;
}

// A typed character (not a key code) as a kit key.
Key FromTypedChar(wint_t ch) {
  switch (ch) {
    case 0x0D:
      return kKeyEnter;
    case 0x09:
      return kKeyTab;
    case 0x7F:
      return kKeyBackspace;
    case 0x1B:
      return kKeyEsc;
    default:
      break;
  }
  if (ch >= 1 && ch <= 26) return CtrlKey(static_cast<char>('A' + ch - 1));
  if (ch < 0x20) return kKeyNone;
  if (ch < 0x7F) return CharKey(static_cast<std::uint8_t>(ch));
  const auto byte = UnicodeToCp437(static_cast<char32_t>(ch));
  return byte ? CharKey(*byte) : kKeyNone;
}

}  // namespace

std::vector<CellRun> ChangedRuns(const std::vector<Cell>& shown, const std::vector<Cell>& wanted) {
  std::vector<CellRun> runs;
  const int rows = static_cast<int>(wanted.size() / kScreenCols);
  if (shown.size() != wanted.size()) {
    for (int row = 1; row <= rows; ++row) runs.push_back(CellRun{row, 1, kScreenCols});
    return runs;
  }
  for (int row = 1; row <= rows; ++row) {
    const std::size_t base = static_cast<std::size_t>(row - 1) * kScreenCols;
    int col = 1;
    while (col <= kScreenCols) {
      if (shown[base + col - 1] == wanted[base + col - 1]) {
        ++col;
        continue;
      }
      const int start = col;
      while (col <= kScreenCols && !(shown[base + col - 1] == wanted[base + col - 1])) ++col;
      runs.push_back(CellRun{row, start, col - start});
    }
  }
  return runs;
}

TerminalColor AttrToTerminal(Attr attr, int colors) {
  TerminalColor color;
  const int fg = attr & 0x0F;
  color.fg = kPcToAnsi[fg & 0x07];
  color.bg = kPcToAnsi[(attr >> 4) & 0x07];
  color.blink = (attr & 0x80) != 0;
  if (fg & 0x08) {
    if (colors >= 16) {
      color.fg += 8;
    } else {
      color.bold = true;
    }
  }
  return color;
}

struct TerminalBackend::State {
  SCREEN* term = nullptr;
  int colors = 0;      // colours the terminal offers (0 = monochrome)
  bool mouse = false;  // mouse reports are on
  bool suspended = false;
  bool too_small = false;
  std::uint8_t buttons = 0;
  std::vector<Cell> shown;  // the frame on the terminal now (empty: unknown)
  Screen last{kRows25};     // the frame asked for last, for repaints
  bool have_last = false;
  std::map<int, Key> extended;  // terminfo extended key codes

  short PairFor(const TerminalColor& c) const {
    // Pair 0 is the terminal's grey on black; every other combination gets its own pair.
    if (colors >= 16) return static_cast<short>(c.bg * 16 + (c.fg ^ 7));
    return static_cast<short>(c.bg * 8 + (c.fg ^ 7));
  }
};

TerminalBackend::TerminalBackend() : state_(std::make_unique<State>()) {}

std::unique_ptr<TerminalBackend> TerminalBackend::Open(bool use_mouse, std::string* error) {
  if (g_curses_active.load()) {
    if (error) *error = "the terminal is already in use by the program";
    return nullptr;
  }
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    if (error) *error = "standard input and output must be a terminal";
    return nullptr;
  }
  // Code page 437 is drawn as Unicode, so the terminal must be spoken to in UTF-8.
  std::setlocale(LC_CTYPE, "");
  if (!Utf8Locale()) std::setlocale(LC_CTYPE, "C.UTF-8");

  std::unique_ptr<TerminalBackend> backend(new TerminalBackend());
  State& s = *backend->state_;
  // Our handlers go in before curses starts, so curses leaves these signals to us (its
  // own handlers would end the program with exit code 1 instead of the signal).
  struct sigaction action {};
  action.sa_handler = OnFatalSignal;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
    sigaction(kFatalSignals[i], &action, &g_previous[i]);
  }
  set_escdelay(25);
  s.term = newterm(nullptr, stdout, stdin);
  if (s.term == nullptr) {
    for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
      sigaction(kFatalSignals[i], &g_previous[i], nullptr);
    }
    if (error) *error = "the terminal type is unknown to curses (check TERM)";
    return nullptr;
  }
  g_curses_active = true;
  static bool exit_hook = false;
  if (!exit_hook) {
    std::atexit(OnExit);
    exit_hook = true;
  }

  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  leaveok(stdscr, FALSE);
  if (has_colors() && start_color() == OK) {
    s.colors = COLORS >= 16 && COLOR_PAIRS >= 128 ? 16 : 8;
    for (int bg = 0; bg < 8; ++bg) {
      for (int fg = 0; fg < s.colors; ++fg) {
        const short pair = s.PairFor(TerminalColor{fg, bg, false, false});
        if (pair != 0 && pair < COLOR_PAIRS)
          init_pair(pair, static_cast<short>(fg), static_cast<short>(bg));
      }
    }
  }
  if (key_defined("\033Ok") <= 0) define_key("\033Ok", kCodeGreyPlus);
  if (key_defined("\033Om") <= 0) define_key("\033Om", kCodeGreyMinus);
  const std::pair<const char*, Key> extended[] = {
      {"kLFT5", kKeyCtrlLeft}, {"kRIT5", kKeyCtrlRight}, {"kUP5", kKeyCtrlUp},
      {"kDN5", kKeyCtrlDown},  {"kHOM5", kKeyCtrlHome},  {"kEND5", kKeyCtrlEnd},
      {"kPRV5", kKeyCtrlPgUp}, {"kNXT5", kKeyCtrlPgDn},  {"kIC5", kKeyCtrlIns},
      {"kDC5", kKeyCtrlDel},   {"kLFT3", kKeyAltLeft},   {"kRIT3", kKeyAltRight},
      {"kUP3", kKeyAltUp},     {"kDN3", kKeyAltDown},    {"kHOM3", kKeyAltHome},
      {"kEND3", kKeyAltEnd},   {"kPRV3", kKeyAltPgUp},   {"kNXT3", kKeyAltPgDn},
      {"kpADD", kKeyGreyPlus}, {"kpSUB", kKeyGreyMinus}, {"kpMUL", kKeyGreyStar},
  };
  for (const auto& [name, key] : extended) {
    if (const int code = ExtendedKeyCode(name)) s.extended[code] = key;
  }
  if (use_mouse) {
    // ncurses picks the report format (SGR 1006 where the terminfo entry says so).
    const mmask_t wanted = ALL_MOUSE_EVENTS | REPORT_MOUSE_POSITION;
    s.mouse = mousemask(wanted, nullptr) != 0;
    mouseinterval(0);
  }
  return backend;
}

TerminalBackend::~TerminalBackend() {
  if (state_->term == nullptr) return;
  if (state_->mouse) mousemask(0, nullptr);
  RestoreTerminal();
  for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
    sigaction(kFatalSignals[i], &g_previous[i], nullptr);
  }
  delscreen(state_->term);
}

int TerminalBackend::DeviceRows() const {
  return LINES;
}

void TerminalBackend::Present(const Screen& screen) {
  State& s = *state_;
  s.last = screen;
  s.have_last = true;
  if (s.suspended) return;

  s.too_small = COLS < kScreenCols || LINES < screen.Rows();
  if (s.too_small) {
    s.shown.clear();
    erase();
    const std::string lines[] = {
        "The terminal window is too small.",
        "Please make it at least " + std::to_string(kScreenCols) + " columns by " +
            std::to_string(screen.Rows()) + " rows",
        "(it is " + std::to_string(COLS) + " by " + std::to_string(LINES) + ").",
    };
    for (int i = 0; i < 3 && i < LINES; ++i) mvaddnstr(i, 0, lines[i].c_str(), COLS);
    curs_set(0);
    refresh();
    return;
  }

  const std::vector<Cell>& wanted = screen.Cells();
  for (const CellRun& run : ChangedRuns(s.shown, wanted)) {
    const std::size_t base = static_cast<std::size_t>(run.row - 1) * kScreenCols;
    for (int col = run.col; col < run.col + run.length; ++col) {
      const Cell cell = wanted[base + col - 1];
      const TerminalColor color = AttrToTerminal(cell.attr, s.colors);
      attr_t attrs = A_NORMAL;
      short pair = 0;
      if (s.colors > 0) {
        pair = s.PairFor(color);
        if (color.bold) attrs |= A_BOLD;
      } else {
        // Monochrome: a light background reads as reverse video.
        if (((cell.attr >> 4) & 0x07) != 0) attrs |= A_REVERSE;
        if (cell.attr & 0x08) attrs |= A_BOLD;
      }
      if (color.blink) attrs |= A_BLINK;
      const char32_t cp = Cp437ToUnicode(cell.ch);
      wchar_t text[2] = {cp == 0 ? L' ' : static_cast<wchar_t>(cp), L'\0'};
      cchar_t cc;
      setcchar(&cc, text, attrs, pair, nullptr);
      // The last cell of the terminal cannot be written without curses reporting an error
      // (the cursor has nowhere to go); the cell is drawn all the same.
      mvadd_wch(run.row - 1, col - 1, &cc);
    }
  }
  s.shown = wanted;

  const ScreenPos cursor = screen.Cursor();
  const bool cursor_on_screen = screen.Bounds().Contains(cursor);
  switch (cursor_on_screen ? screen.Shape() : CursorShape::kHidden) {
    case CursorShape::kHidden:
      curs_set(0);
      break;
    case CursorShape::kUnderline:
      curs_set(1);
      break;
    case CursorShape::kBlock:
      curs_set(2);
      break;
  }
  if (cursor_on_screen) move(cursor.row - 1, cursor.col - 1);
  refresh();
}

void TerminalBackend::WriteAtCursor(std::string_view text) {
  State& s = *state_;
  if (s.suspended || s.too_small || !s.have_last || s.shown.empty()) return;
  ScreenPos cursor = s.last.Cursor();
  if (!s.last.Bounds().Contains(cursor)) cursor = ScreenPos{s.last.Rows(), 1};
  const int room = kScreenCols - cursor.col + 1;
  const int length = std::min(static_cast<int>(text.size()), room);
  for (int i = 0; i < length; ++i) {
    const char32_t cp =
        Cp437ToUnicode(static_cast<std::uint8_t>(text[static_cast<std::size_t>(i)]));
    wchar_t ch[2] = {cp < 0x20 ? L' ' : static_cast<wchar_t>(cp), L'\0'};
    cchar_t cc;
    setcchar(&cc, ch, A_NORMAL, 0, nullptr);
    mvadd_wch(cursor.row - 1, cursor.col - 1 + i, &cc);
  }
  move(cursor.row - 1, cursor.col - 1);
  refresh();
  // The next Present draws these cells from the frame again.
  const std::size_t base = static_cast<std::size_t>(cursor.row - 1) * kScreenCols;
  for (int i = 0; i < length; ++i) {
    Cell& shown = s.shown[base + static_cast<std::size_t>(cursor.col - 1 + i)];
    shown.ch = static_cast<std::uint8_t>(shown.ch ^ 1);
  }
}

void TerminalBackend::Bell() {
  if (!state_->suspended) beep();
}

InputEvent TerminalBackend::Poll(int timeout_ms) {
  State& s = *state_;
  if (s.suspended) return InputEvent{};
  timeout(timeout_ms);
  wint_t ch = 0;
  const int rc = get_wch(&ch);
  if (rc == ERR) return InputEvent{};

  if (rc == KEY_CODE_YES && ch == KEY_RESIZE) {
    // Draw everything again at the new size (or the too-small message).
    s.shown.clear();
    clearok(curscr, TRUE);
    erase();
    if (s.have_last) Present(s.last);
    return InputEvent{};
  }
  if (s.too_small) return InputEvent{};  // nothing can be seen, so nothing is typed

  if (rc == KEY_CODE_YES && ch == KEY_MOUSE) {
    MEVENT ev{};
    if (getmouse(&ev) != OK) return InputEvent{};
    InputEvent event;
    event.mouse = true;
    event.mouse_pos = ScreenPos{ev.y + 1, ev.x + 1};
    const mmask_t b = ev.bstate;
    if (b & BUTTON1_PRESSED) {
      s.buttons |= kMouseButtonLeft;
      event.key = kKeyMouseLeft;
    }
    if (b & BUTTON3_PRESSED) {
      s.buttons |= kMouseButtonRight;
      event.key = kKeyMouseRight;
    }
    if (b & BUTTON2_PRESSED) {
      s.buttons |= kMouseButtonMiddle;
      event.key = kKeyMouseMiddle;
    }
    if (b & BUTTON1_RELEASED) s.buttons &= static_cast<std::uint8_t>(~kMouseButtonLeft);
    if (b & BUTTON3_RELEASED) s.buttons &= static_cast<std::uint8_t>(~kMouseButtonRight);
    if (b & BUTTON2_RELEASED) s.buttons &= static_cast<std::uint8_t>(~kMouseButtonMiddle);
    // Terminals that report only clicks: a click is a press.
    if (event.key == kKeyNone && (b & BUTTON1_CLICKED)) event.key = kKeyMouseLeft;
    if (event.key == kKeyNone && (b & BUTTON3_CLICKED)) event.key = kKeyMouseRight;
    if (event.key == kKeyNone && (b & BUTTON2_CLICKED)) event.key = kKeyMouseMiddle;
    if (b & BUTTON4_PRESSED) event.key = kKeyWheelUp;
    if (b & BUTTON5_PRESSED) event.key = kKeyWheelDown;
    event.mouse_buttons = s.buttons;
    return event;
  }

  if (rc == KEY_CODE_YES) {
    const auto it = s.extended.find(static_cast<int>(ch));
    if (it != s.extended.end()) return InputEvent{it->second, false, {}, 0};
    return InputEvent{FromCursesKey(static_cast<int>(ch)), false, {}, 0};
  }

  if (ch == 0x1B) {
    // ESC at once followed by another key is Alt plus that key.
    timeout(0);
    wint_t next = 0;
    const int rc2 = get_wch(&next);
    if (rc2 == OK && next < 0x80 && std::isalnum(static_cast<int>(next))) {
      return InputEvent{AltKey(static_cast<char>(next)), false, {}, 0};
    }
    if (rc2 == KEY_CODE_YES) {
      const Key alt = AltFormOf(FromCursesKey(static_cast<int>(next)));
      if (alt != kKeyNone) return InputEvent{alt, false, {}, 0};
    }
    if (rc2 != ERR) {
      if (rc2 == KEY_CODE_YES) {
        ungetch(static_cast<int>(next));
      } else {
        unget_wch(static_cast<wchar_t>(next));
      }
    }
    return InputEvent{kKeyEsc, false, {}, 0};
  }
  return InputEvent{FromTypedChar(ch), false, {}, 0};
}

std::uint32_t TerminalBackend::Ticks() {
  return ClockTicks();
}

bool TerminalBackend::MousePresent() const {
  return state_->mouse;
}

void TerminalBackend::Suspend() {
  State& s = *state_;
  if (s.suspended) return;
  s.suspended = true;
  if (s.mouse) mousemask(0, nullptr);
  endwin();
  [[maybe_unused]] const ssize_t written =
      write(STDOUT_FILENO, kRestoreBytes.data(), kRestoreBytes.size());
}

void TerminalBackend::Resume() {
  State& s = *state_;
  if (!s.suspended) return;
  s.suspended = false;
  if (s.mouse) mousemask(ALL_MOUSE_EVENTS | REPORT_MOUSE_POSITION, nullptr);
  s.shown.clear();
  clearok(curscr, TRUE);
  erase();
  refresh();
}

}  // namespace poread::platform
