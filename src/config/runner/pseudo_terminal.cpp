/*
 * Runs a program on a pseudo-terminal, drawing its output in a window and sending it the keys
 * typed. RunInWindow opens the pair, starts the child on the slave's name and then loops on the
 * master: bytes read go to the teletype's Feed, polled keys are turned into bytes and written
 * back. The teletype works byte by byte, and its position, escape state and half-read character
 * last from one Feed to the next, so a read may cut a sequence anywhere.
 */
#include "config/runner/pseudo_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <vector>

#include "platform/text/cp437.h"
#include "platform/text/text.h"

namespace poread::config {
namespace {

using platform::WindowPos;

// One numeric parameter of an escape sequence; 0 when it is missing or not a number.
int Parameter(std::string_view text) {
  // The whole text must be digits: "12" gives 12, while "?25" and an empty text give 0.
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() ? value : 0;
}

// Opens a pseudo-terminal pair sized to `rows` x `cols`. Returns the master descriptor
// and the slave's name, or -1.
int OpenPseudoTerminal(int rows, int cols, std::string& slave_name) {
  // O_NOCTTY keeps the reader from taking this as its controlling terminal; O_CLOEXEC keeps the
  // master out of programs it executes.
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) return -1;
  if (grantpt(master) != 0 || unlockpt(master) != 0) {
    close(master);
    return -1;
  }
  const char* name = ptsname(master);
  if (name == nullptr) {
    close(master);
    return -1;
  }
  slave_name = name;
  struct winsize size {};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  // Set before the child starts, so its first look at the terminal size finds the window's.
  ioctl(master, TIOCSWINSZ, &size);
  return master;
}

}  // namespace

WindowTeletype::WindowTeletype(platform::Kit& kit, platform::Window& window)
    : kit_(kit), window_(window) {
  window_.SetCursor(WindowPos{1, 1});
}

void WindowTeletype::Feed(std::string_view bytes) {
  for (char c : bytes) FeedByte(static_cast<unsigned char>(c));
  // After a character in the last column col_ is Cols() + 1, which is no cell of the window, so
  // the cursor is held at the edge.
  window_.SetCursor(WindowPos{row_, std::min(col_, window_.Cols())});
}

void WindowTeletype::FeedByte(unsigned char b) {
  switch (escape_) {
    case Escape::kNone:
      break;
    case Escape::kStart:
      if (b == '[') {
        escape_ = Escape::kCsi;
        params_.clear();
      } else if (b == ']') {
        escape_ = Escape::kOsc;
      } else if (b == '(' || b == ')') {
        escape_ = Escape::kCharset;
      } else {
        escape_ = Escape::kNone;
      }
      return;
    case Escape::kCharset:
      escape_ = Escape::kNone;
      return;
    case Escape::kCsi:
      // A byte from 0x40 to 0x7E ends the sequence and names its action; whatever comes before is
      // collected as parameters.
      if (b >= 0x40 && b <= 0x7E) {
        escape_ = Escape::kNone;
        Csi(static_cast<char>(b));
      } else {
        params_ += static_cast<char>(b);
      }
      return;
    case Escape::kOsc:
      if (b == 0x07) escape_ = Escape::kNone;
      if (b == 0x1B) escape_ = Escape::kOscEnd;
      return;
    case Escape::kOscEnd:
      escape_ = Escape::kNone;
      return;
  }
  // With a character half read, even an ASCII byte goes to Utf8Byte, which has to notice the
  // broken sequence.
  if (!pending_.empty() || b >= 0x80) {
    Utf8Byte(b);
    return;
  }
  switch (b) {
    case 0x1B:
      escape_ = Escape::kStart;
      return;
    case '\r':
      col_ = 1;
      return;
    case '\n':
      LineFeed();
      return;
    case '\b':
      if (col_ > 1) --col_;
      return;
    case '\t':
      // Stops are at columns 1, 9, 17 and so on: from 1 or 8 the tab goes to 9, from 9 to 17. Past
      // the edge it stops at Cols() + 1, so the next character wraps.
      col_ = std::min(((col_ - 1) / 8 + 1) * 8 + 1, window_.Cols() + 1);
      return;
    case 0x07:
      kit_.screen().Bell();
      return;
    default:
      if (b < 0x20 || b == 0x7F) return;
      Put(b);
  }
}

void WindowTeletype::Utf8Byte(unsigned char b) {
  if (pending_.empty()) {
    // The lead byte tells the length: 0xC3 needs 2 bytes, 0xE2 needs 3. A stray continuation byte
    // counts as complete and is converted alone.
    need_ = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
  } else if ((b & 0xC0) != 0x80) {
    // A broken sequence: show what we have as one unknown character, then this byte.
    pending_.clear();
    Put('?');
    // pending_ must be empty by now, or FeedByte would hand the byte straight back here.
    FeedByte(b);
    return;
  }
  pending_ += static_cast<char>(b);
  if (pending_.size() < need_) return;
  const std::string cp = platform::Utf8ToCp437(pending_);
  pending_.clear();
  for (char c : cp) Put(static_cast<unsigned char>(c));
}

void WindowTeletype::Put(unsigned char ch) {
  // Wrapping waits for the next character, so a line exactly as wide as the window, followed by a
  // carriage return and line feed, leaves no blank row.
  if (col_ > window_.Cols()) {
    col_ = 1;
    LineFeed();
  }
  window_.Write(WindowPos{row_, col_}, std::string(1, static_cast<char>(ch)));
  ++col_;
}

// The column is left alone; only a carriage return or a wrap takes it back to 1.
void WindowTeletype::LineFeed() {
  if (row_ < window_.Rows()) {
    ++row_;
  } else {
    window_.Scroll(1);
  }
}

void WindowTeletype::Csi(char final) {
  std::vector<int> numbers;
  std::size_t start = 0;
  const std::string_view p = std::string_view(params_);
  // "<=" lets an empty tail count as a parameter: no text gives {0}, "5;" gives {5, 0}.
  while (start <= p.size()) {
    std::size_t end = p.find(';', start);
    if (end == std::string_view::npos) end = p.size();
    numbers.push_back(Parameter(p.substr(start, end - start)));
    start = end + 1;
  }
  // A missing or zero parameter takes the fallback, so a bare "H" goes to row 1, column 1.
  auto arg = [&numbers](std::size_t i, int fallback) {
    return i < numbers.size() && numbers[i] > 0 ? numbers[i] : fallback;
  };
  switch (final) {
    case 'H':
    case 'f':
      row_ = std::clamp(arg(0, 1), 1, window_.Rows());
      col_ = std::clamp(arg(1, 1), 1, window_.Cols());
      break;
    case 'J':
      if (!numbers.empty() && numbers[0] == 2) {
        window_.Clear();
        row_ = col_ = 1;
      }
      break;
    case 'K':
      // In 80 columns, column 10 gives 71 cells, the cursor's own included.
      window_.Paint().Fill(WindowPos{row_, col_}, 1, window_.Cols() - col_ + 1, ' ',
                           window_.Colors().window);
      break;
    default:
      break;
  }
}

std::string TerminalKeyBytes(platform::Key key) {
  using namespace platform;
  switch (key) {
    case kKeyEnter:
      return "\r";
    case kKeyBackspace:
      return "\x7f";
    case kKeyTab:
      return "\t";
    case kKeyEsc:
      return "\x1b";
    case kKeyUp:
      return "\x1b[A";
    case kKeyDown:
      return "\x1b[B";
    case kKeyRight:
      return "\x1b[C";
    case kKeyLeft:
      return "\x1b[D";
    case kKeyHome:
      return "\x1b[H";
    case kKeyEnd:
      return "\x1b[F";
    case kKeyDel:
      return "\x1b[3~";
    default:
      break;
  }
  // An empty result makes RunInWindow write nothing.
  if (IsMouseKey(key)) return {};
  if (IsCharKey(key)) return Cp437ToUtf8(std::string(1, static_cast<char>(KeyChar(key))));
  if (const char letter = AltKeyLetter(key); letter != 0) {
    return std::string("\x1b") + platform::ToLower(letter);
  }
  const std::uint8_t ch = KeyChar(key);
  // Control codes go out as a single byte, so code 3 is sent as 0x03.
  if (ch != 0 && ch < 0x20) return std::string(1, static_cast<char>(ch));
  return {};
}

RunResult RunInWindow(platform::Kit& kit, platform::Window& window, const ExecPlan& plan,
                      const ChildSetup& setup) {
  std::string slave_name;
  const int master = OpenPseudoTerminal(window.Rows(), window.Cols(), slave_name);
  if (master < 0) return {kDosErrorNotFound, 0};
  ExecPlan windowed = plan;
  // Added to a copy, leaving the caller's plan as it was. "dumb" tells programs that heed TERM to
  // do without cursor control.
  windowed.env.push_back("TERM=dumb");
  windowed.env.push_back("COLUMNS=" + std::to_string(window.Cols()));
  windowed.env.push_back("LINES=" + std::to_string(window.Rows()));
  const std::optional<StartedChild> child = StartChild(windowed, setup, slave_name);
  if (!child) {
    close(master);
    return {kDosErrorNotFound, 0};
  }
  const pid_t pid = child->pid;

  WindowTeletype tty(kit, window);
  bool exited = false;
  int status = 0;
  char buffer[4096];
  for (;;) {
    if (!exited) {
      const pid_t done = waitpid(pid, &status, WNOHANG);
      // Once set, waitpid is not called again for this pid. An interrupted call is simply retried
      // on the next pass.
      exited = done == pid || (done < 0 && errno != EINTR);
    }
    struct pollfd pfd {
      master, POLLIN, 0
    };
    // Once the child is gone only what is already waiting is read.
    const int ready = poll(&pfd, 1, exited ? 0 : 30);
    if (ready > 0 && (pfd.revents & POLLIN) != 0) {
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n > 0) {
        tty.Feed(std::string_view(buffer, static_cast<std::size_t>(n)));
        // Goes round again until nothing is waiting, so the last output of an ended child is drawn
        // before the break below.
        continue;
      }
    }
    if (exited) break;
    if (ready > 0 && (pfd.revents & (POLLHUP | POLLERR)) != 0) {
      // Everyone closed the terminal: the child is about to end.
      status = WaitForChild(pid);
      // The child has been reaped, so the next pass must skip waitpid; it polls once more without
      // waiting and then leaves.
      exited = true;
      continue;
    }
    const platform::Key key = kit.PollKey();
    if (key != platform::kKeyNone) {
      const std::string bytes = TerminalKeyBytes(key);
      if (!bytes.empty()) {
        [[maybe_unused]] ssize_t w = write(master, bytes.data(), bytes.size());
      }
    }
  }
  close(master);
  kit.Refresh();
  // Looked at only after the loop, when the process has already been waited for.
  if (!child->started) return {kDosErrorNotFound, 0};
  return {kDosErrorNone, ExitCodeOf(status)};
}

}  // namespace poread::config
