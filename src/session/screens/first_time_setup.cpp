/*
 * Asks a new user a short run of questions and stores the answers in the configuration record,
 * with the mail directories also put to use in the current run. The flow speaks only through a
 * SetupIo; KitSetupIo supplies one that draws in its own window and keeps a current row, which
 * each line and each answer moves down. Text and prompts share one writer, whose returned column
 * tells the answer field where to begin. Nothing is saved to disk here.
 */
#include "session/screens/first_time_setup.h"

#include <algorithm>
#include <cctype>

#include "platform/os/dos_files.h"
#include "platform/text/text.h"

namespace poread::session {
namespace {

constexpr platform::Attr kSetupText = 0x1F;
constexpr platform::Attr kSetupHighlight = 0x1E;
constexpr platform::Attr kSetupFrame = 0x1B;
constexpr platform::Attr kSetupTitle = 0x1E;

// Only the first character counts, and an empty answer, which is also what Esc gives in
// KitSetupIo, means no.
bool IsYes(std::string_view answer) {
  return !answer.empty() && platform::ToUpper(answer.front()) == 'Y';
}

}  // namespace

void RunFirstTimeSetup(Session& s, SetupIo& io) {
  using namespace config;
  io.Line("No configuration file was found, so this looks like the first time the");
  io.Line("reader runs here. A few questions set up what it needs most; everything");
  io.Line("can be changed later from the Setup menu.");
  io.Line("");
  io.Line("  [^1^] - Start Quick Setup Session");
  io.Line("  [^2^] - Use the Default Values and Exit");
  io.Line("");
  // Answer 2 returns before any setting is touched; every other answer, even an empty one, goes on
  // to the questions.
  if (platform::TrimBlanks(io.Ask("Enter 1 or 2 : ", 1)) == "2") return;

  io.Line("");
  io.Line("Which editor do you want to write your messages with?");
  for (int i = 0; i < 4; ++i) {
    io.Line("  [^" + std::to_string(i + 1) + "^] - " + std::string(kSetupEditors[i].shown));
  }
  io.Line("  [^N^] - None of these: keep the current setting");
  const std::string editor =
      platform::Upper(platform::TrimBlanks(io.Ask("Enter 1,2,3,4 or N : ", 1)));
  // The digit picks a table row by its distance from '1': answer 3 gives index 2, the setting
  // "$emacs -nw". Any other answer leaves the setting as it is.
  if (editor.size() == 1 && editor[0] >= '1' && editor[0] <= '4') {
    s.config.Set(kExternalEditorProgramFilename, kSetupEditors[editor[0] - '1'].setting);
  }

  io.Line("");
  s.config.Set(kUseSmallMsgEditorAsDefault,
               IsYes(io.Ask("Use Internal Editor by Default? [Y or N]: ", 1)));

  io.Line("");
  io.Line("Packets you download go into the inbound directory; reply packets to");
  io.Line("upload are written to the outbound directory.");
  const std::string inbound(platform::TrimBlanks(io.Ask("Enter INBOUND directory: ", 30)));
  std::string outbound(platform::TrimBlanks(io.Ask("Enter OUTBOUND directory: ", 30)));
  if (outbound.empty()) outbound = inbound;
  s.config.Set(kInboundMailDirectory, inbound);
  s.config.Set(kOutboundMailDirectory, outbound);
  // The configuration keeps the text as typed, while the run uses the expanded form: "mail" with a
  // start-up path of "/home/u" becomes "/home/u/mail/". An empty answer stays empty instead of
  // being expanded into a directory the user never gave.
  s.inbound_dir = inbound.empty()
                      ? std::string()
                      : platform::WithTrailingSlash(platform::FullExpand(inbound, s.startup_path));
  s.outbound_dir =
      outbound.empty()
          ? std::string()
          : platform::WithTrailingSlash(platform::FullExpand(outbound, s.startup_path));

  io.Line("");
  s.config.Set(kUseShortTitlePickList, IsYes(io.Ask("Use Short Titles? [Y or N]: ", 1)));
  s.config.Set(kUseMouseIfAvailable, IsYes(io.Ask("Use Mouse? [Y or N]: ", 1)));

  const std::string idle(platform::TrimBlanks(io.Ask("Enter Screen Saver Idle Time : ", 3)));
  int minutes = 0;
  // One character that is not a digit makes the whole answer 0, and an empty answer gives 0 as
  // well. With three characters at most the result is no more than 999, which fits the 16-bit
  // setting.
  for (char c : idle) {
    if (!std::isdigit(static_cast<unsigned char>(c))) {
      minutes = 0;
      break;
    }
    minutes = minutes * 10 + (c - '0');
  }
  s.config.Set(kScreenSaverTime, static_cast<std::int16_t>(minutes));

  s.config.Set(kSkipMailAlreadyRead, IsYes(io.Ask("Skip Messages Already Read? [Y or N]: ", 1)));

  io.Line("");
  io.Line("The archiver detection system is now turned on: packets are recognised by");
  io.Line("their contents, whatever their names say, and the programs that unpack them");
  io.Line("are checked for before they are run (Check Program Existence).");
  io.Line("");
  io.Line("Setup is complete. Press any key to continue.");
  s.config.Set(kUseArchiverDetector, true);
  s.config.Set(kCheckProgramExistence, true);
  io.WaitKey();
}

KitSetupIo::KitSetupIo(platform::Kit& kit) : kit_(kit) {
  const int rows = kit.screen().Rows();
  window_ =
      &kit.windows().Open(platform::ScreenRect{2, 1, rows - 1, platform::kScreenCols},
                          platform::kWinFrame | platform::kWinClear | platform::kWinSaveBeneath,
                          platform::WindowColors{kSetupText, kSetupFrame, kSetupTitle},
                          "[ Caldin Pondra First Time Setup ]");
}

// Erases whatever window is on top, so windows opened over this one must be closed before the
// object goes.
KitSetupIo::~KitSetupIo() {
  kit_.windows().EraseTop();
}

void KitSetupIo::NewLine() {
  if (row_ < window_->Rows()) {
    ++row_;
  } else {
    // On the last row the contents move up instead and row_ stays where it is.
    window_->Scroll(1);
  }
}

// Returns the column after the last character drawn, starting from column 2. The "^" marks take no
// cell: "[^1^]" fills three, and the 15 characters of "Enter 1 or 2 : " give 17.
int KitSetupIo::Write(std::string_view text) {
  platform::Painter p = window_->Paint();
  int col = 2;
  bool highlight = false;
  for (char c : text) {
    if (c == '^') {
      highlight = !highlight;
      continue;
    }
    if (col > window_->Cols()) break;
    p.Put(platform::WindowPos{row_, col},
          platform::Cell{static_cast<std::uint8_t>(c), highlight ? kSetupHighlight : kSetupText});
    ++col;
  }
  return col;
}

void KitSetupIo::Line(std::string_view text) {
  Write(text);
  NewLine();
}

std::string KitSetupIo::Ask(std::string_view prompt, std::size_t max_length) {
  const int start = Write(prompt);
  std::string answer;
  platform::Painter p = window_->Paint();
  for (;;) {
    // The field is redrawn before each key, so a character removed by backspace is overwritten
    // with a blank. It has one cell more than max_length, for the cursor after a full answer.
    for (std::size_t i = 0; i <= max_length; ++i) {
      int col = start + static_cast<int>(i);
      if (col > window_->Cols()) break;
      std::uint8_t ch = i < answer.size() ? static_cast<std::uint8_t>(answer[i]) : ' ';
      p.Put(platform::WindowPos{row_, col}, platform::Cell{ch, kSetupHighlight});
    }
    p.SetCursor(platform::WindowPos{row_, start + static_cast<int>(answer.size())});
    platform::Key key = kit_.WaitKey();
    if (key == platform::kKeyEnter) break;
    if (key == platform::kKeyEsc) {
      answer.clear();
      break;
    }
    if (key == platform::kKeyBackspace) {
      if (!answer.empty()) answer.pop_back();
      continue;
    }
    if (platform::IsCharKey(key) && key != 0x7F && answer.size() < max_length) {
      answer += static_cast<char>(key);
    }
  }
  NewLine();
  return answer;
}

void KitSetupIo::WaitKey() {
  kit_.WaitKey();
}

}  // namespace poread::session
