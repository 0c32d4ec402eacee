/*
 * Carries out the desktop's menu commands from one constant table, in which a row ties a code to
 * what the command needs and to the function that runs it. The same table drives the menu's
 * states: an entry is enabled when the session meets its row's needs, so menu and dispatcher
 * cannot disagree on which codes exist. Desktop::Run hands a code to the dispatcher together with
 * a context of session, kit, desktop and menu entry, and handlers report back by changing the
 * session, such as its quit flag. Handlers that alter the line mode or colours must have the
 * desktop redrawn, because the running menu holds its own colours and screen state.
 */
#include "session/app/desktop_commands.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <string>
#include <string_view>

#include "config/record/colour_record.h"
#include "config/record/config_record.h"
#include "config/runner/command_runner.h"
#include "config/screens/colour_screen.h"
#include "intake/lifecycle/packet_open.h"
#include "platform/kit/notice.h"
#include "platform/kit/pick_list.h"
#include "platform/kit/question.h"
#include "platform/kit/window.h"
#include "session/app/desktop.h"
#include "session/app/settings_files.h"
#include "session/screens/colour_choice.h"
#include "session/services/problem_ids.h"
#include "session/services/problem_window.h"
#include "session/services/text_ids.h"
#include "session/wiring/door_settings_screens.h"
#include "session/wiring/mail_reading.h"
#include "session/wiring/mail_tools.h"
#include "session/wiring/output_services.h"
#include "session/wiring/packet_screens.h"
#include "session/wiring/pad_services.h"
#include "session/wiring/reply_flows.h"
#include "session/wiring/session_contexts.h"
#include "session/wiring/settings_screens.h"

namespace poread::session {
namespace {

using Context = DesktopCommandContext;
using config::ConfigScreenId;

// Completes a sentence whose subject the caller supplies: passing "This menu entry" shows "This
// menu entry has no command in this reader."
void Notice(Context& c, std::string_view what) {
  platform::TimedNotice(c.kit, std::string(what) + " has no command in this reader.");
}

// A code no command answers (a menu library of another program may carry one): the
// notice names its menu entry.
void NoCommand(Context& c) {
  if (c.item != nullptr) {
    Notice(c, "\"" + c.item->text + "\"");
  } else {
    // Without an entry there is no text to quote, so a general subject takes its place.
    Notice(c, "This menu entry");
  }
}

// Entries 151 to 255 of the user's own menu: their command text is a pad command.
void RunUserCommand(Context& c) {
  // The null test has to come first, since the command text is read through the item pointer.
  if (c.item == nullptr || c.item->command.empty()) {
    c.kit.screen().Bell();
    return;
  }
  // The flag is true when Desktop::LoadMenu took the menu from a library other than the default
  // one, so the pad code can tell whose command text it is given.
  RunUserMenuCommand(c.session, c.kit, c.item->command, c.packet_menu);
}

// Saves the configuration first and the colours second, stopping at the first failure, so a failed
// configuration save leaves the colour file untouched and the notice names one file only.
void SaveConfiguration(Context& c) {
  Session& s = c.session;
  std::string message;
  if (const SettingsSave cfg = SaveConfigurationFile(s); cfg.result != 0) {
    message = s.Text(text::kSettingsSaveFailed) + " " + cfg.file;
  } else if (const SettingsSave colours = SaveColourFile(s); colours.result != 0) {
    message = s.Text(text::kColoursSaveFailed) + " " + colours.file;
  } else {
    message = s.Text(text::kSettingsSaved);
    // The saved state moves forward only after both files are written. After a failure the earlier
    // state stays as the one compared against, so Quit can still offer to save.
    s.saved_settings.Remember(s.config, s.colours);
  }
  platform::TimedNotice(c.kit, message, 10);
}

// Asks up to two questions, then sets the flag that ends the loop in Desktop::Run once this
// handler returns. Declining the first question leaves everything as it was; declining the second
// quits without saving.
void Quit(Context& c) {
  Session& s = c.session;
  const std::string& question = s.Text(text::kQuitQuestion);
  bool confirmed = true;
  // This setting also lets Escape quit from the menu, so the confirmation appears just where a
  // stray Escape could end the run. With the setting off, or an empty question text, quitting goes
  // ahead unasked.
  if (s.config.Get(config::kUseEscapeToQuitPondra) && !question.empty()) {
    confirmed = platform::AskYesNo(c.kit, question, true, config::DialogColours(s.colours));
  }
  if (!confirmed) return;
  // Offered only when the settings changed since they were last saved.
  if (s.saved_settings.Changed(s.config, s.colours) &&
      platform::AskYesNo(c.kit, s.Text(text::kSaveSettingsQuestion), true,
                         config::DialogColours(s.colours))) {
    SaveConfiguration(c);
  }
  s.quit = true;
}

// Switches between 25 lines and the kit's tall mode, and records the result in the configuration
// so that the next start can use it.
void SwitchLines(Context& c, bool tall) {
  const int rows_now = c.kit.screen().Rows();
  const int rows_wanted = tall ? c.kit.TallRows() : platform::kRows25;
  // A kit whose tall mode has 25 rows has no taller one to offer, so the request ends here with
  // the setting unchanged.
  if (tall && rows_wanted == platform::kRows25) {
    platform::TimedNotice(c.kit, std::string(kNoTallLinesNotice));
    return;
  }
  if (rows_wanted == rows_now) {
    // The setting is stored even though the screen stays as it is, because the two can differ: a
    // session started with its tall_screen switch may show tall lines while the configuration
    // still says 25.
    c.session.config.Set(config::kFiftyLineMode, static_cast<std::uint8_t>(tall ? 1 : 0));
    platform::TimedNotice(c.kit,
                          "The screen shows " + std::to_string(rows_now) + " lines already.");
    return;
  }
  // The menu is closed while the old line count still holds. This also empties the desktop's
  // runner, which Desktop::Run uses again on its next round, so Redraw must follow on every path
  // from here.
  c.desktop.CloseMenu();
  const int rows = c.kit.SetLineMode(tall ? platform::LineMode::kTall : platform::LineMode::k25);
  // Stores what the kit reports it has set, not what was asked for: a tall request that ends at 25
  // rows is saved as 0.
  c.session.config.Set(config::kFiftyLineMode, static_cast<std::uint8_t>(rows > 25 ? 1 : 0));
  c.desktop.Redraw();
}

void About(Context& c) {
  const char* lines[] = {
      "",
      "Caldin Pondra Off-Line Mail Reader V4.01P",
      "",
      "Reads QWK and OPP mail packets and builds the reply",
      "packets you upload on your next call.",
      "",
      "Press any key to continue.",
  };
  // The window takes the width of its longest line, with a margin of two on each side.
  std::size_t longest = 0;
  for (const char* line : lines) longest = std::max(longest, std::string_view(line).size());
  // The longest line has 51 characters, giving a width of 57: four columns of margin and two for
  // the frame.
  const int width = static_cast<int>(longest) + 6;
  // On 80 columns this gives (80 - 57) / 2 + 1 = 12, so the window covers columns 12 to 68.
  const int left = (platform::kScreenCols - width) / 2 + 1;
  const int height = static_cast<int>(std::size(lines)) + 2;
  // Seven lines and the frame make a height of 9; on 25 rows the top is (25 - 9) / 2 + 1 = 9 and
  // the bottom row 17.
  const int top = (c.kit.screen().Rows() - height) / 2 + 1;
  platform::ScopedWindow w(c.kit.windows(),
                           platform::ScreenRect{top, left, top + height - 1, left + width - 1},
                           platform::kWinFrame | platform::kWinClear | platform::kWinSaveBeneath,
                           config::DialogColours(c.session.colours), "[ About ]");
  int row = 1;
  for (const char* line : lines) {
    std::string text(line);
    // Centres each line by itself; the lower bound of 1 keeps the column valid should a text be
    // wider than the window.
    int col = std::max(1, (w->Cols() - static_cast<int>(text.size())) / 2 + 1);
    w->Write(platform::WindowPos{row++, col}, text);
  }
  c.kit.WaitKey();
}

// Colours: a scheme from the *.CLR files, or single colours of the scheme in force by role.
void ChooseColours(Context& c) {
  Session& s = c.session;
  static constexpr std::array<std::string_view, 2> kWays{" Choose a colour scheme ",
                                                         " Change colours by role "};
  platform::PickListSpec ways;
  ways.count = static_cast<std::int32_t>(kWays.size());
  ways.item_text = [](std::int32_t index) {
    // The pick list counts from 1 and the array from 0, which is also why index 2 below means the
    // second way.
    return std::string(kWays[static_cast<std::size_t>(index - 1)]);
  };
  ways.title = " Colours ";
  ways.hot_first_letter = true;
  platform::PickPosition way;
  const platform::PickResult picked =
      platform::RunPickList(c.kit, ways, s.colours.Get(config::kPickListColours), way);
  if (picked.outcome != platform::PickOutcome::kChosen) return;
  if (picked.index == 2) {
    // The callback lets the editor show a change at once. ApplyColours comes before Redraw because
    // the kit's window style must be current when the new menu is built.
    config::EditColoursByRole(c.kit, s.colours, [&c, &s] {
      ApplyColours(s, c.kit);
      c.desktop.Redraw();
    });
    return;
  }
  KitReportView view(c.kit);
  const ReportSettings reports = ReportSettingsOf(s);
  ColourChoice choice = ChooseColourFile(c.kit, s);
  switch (choice.outcome) {
    case ColourChoice::kNoFiles:
      ShowWarning(view, reports, problem::kNoColourFiles, "", "", "");
      return;
    case ColourChoice::kLoadFailed:
      ShowProblem(view, reports, problem::kColourFileLoadFailed, choice.file, "", "");
      return;
    case ColourChoice::kCancelled:
      return;
    case ColourChoice::kLoaded:
      ApplyColours(s, c.kit);
      c.desktop.Redraw();
      return;
  }
}

// A configuration screen (its after-accept steps included).
template <config::ConfigScreenId id>
void Settings(Context& c) {
  // With the screen id as a template argument, each table row gets a plain function of its own
  // with the same signature as the other handlers.
  RunSettingsScreen(c.session, c.kit, id);
}

void NewsScreens(Context& c) {
  if (ShowNewsScreens(c.session, c.kit, false) == 0) {
    platform::TimedNotice(c.kit, std::string(kNoNewsScreensNotice));
  }
}

void ShowBbsInformation(Context& c) {
  // Declared before the environment that is built with it, so it is destroyed after it.
  KitReportView view(c.kit);
  intake::IntakeEnv env = IntakeEnvOf(c.session, c.kit, view);
  intake::ShowHostInformation(env);
}

// The table. Rows are in the order of the codes.
constexpr DesktopCommand kCommands[] = {
    {kDesktopPersonalMail, kNeedsMessages, [](Context& c) { ReadPersonalMail(c.session, c.kit); }},
    {4, kNeedsMessages, [](Context& c) { ReadMailByConference(c.session, c.kit); }},
    {kDesktopNewMessage, kNeedsPacket,
     [](Context& c) { WriteNewMessageFromDesktop(c.session, c.kit); }},
    {6, kNeedsPacket, [](Context& c) { ShowStoredReplies(c.session, c.kit); }},
    {7, kNeedsMessages, [](Context& c) { SearchMail(c.session, c.kit); }},
    {8, kNeedsNothing, [](Context& c) { ViewFileCabinet(c.session, c.kit); }},
    {9, kNeedsMessages, [](Context& c) { RemoveKilledMail(c.session, c.kit); }},
    {12, kNeedsMessages, NewsScreens},
    {kDesktopBulletins, kNeedsPacket, [](Context& c) { ShowBulletinList(c.session, c.kit); }},
    {kDesktopNewFiles, kNeedsPacket, [](Context& c) { ShowNewFilesList(c.session, c.kit); }},
    {16, kNeedsNothing, [](Context& c) { config::RunCommand(RunContextOf(c.session, c.kit), ""); }},
    {17, kNeedsPacket, [](Context& c) { ShowServicesMenu(c.session, c.kit); }},
    {18, kNeedsPacket, [](Context& c) { EditFileRequestsOfPacket(c.session, c.kit); }},
    {19, kNeedsPacket, [](Context& c) { EditUploadsOfPacket(c.session, c.kit); }},
    {20, kNeedsNothing, [](Context& c) { ShowUserPadMenu(c.session, c.kit); }},
    {21, kNeedsDoorSettings, [](Context& c) { SelectDoorConferences(c.session, c.kit); }},
    {22, kNeedsDoorSettings, [](Context& c) { ChooseDoorArchiver(c.session, c.kit); }},
    {23, kNeedsDoorSettings, [](Context& c) { ChooseDoorProtocol(c.session, c.kit); }},
    {24, kNeedsDoorSettings, [](Context& c) { EditDoorKeywords(c.session, c.kit); }},
    {25, kNeedsDoorSettings, [](Context& c) { EditDoorOptions(c.session, c.kit); }},
    {kDesktopMailLocations, kNeedsNothing, Settings<ConfigScreenId::kMailLocation>},
    {28, kNeedsNothing, Settings<ConfigScreenId::kEditor>},
    {29, kNeedsNothing, Settings<ConfigScreenId::kArchiver>},
    {30, kNeedsNothing, Settings<ConfigScreenId::kReplying>},
    {31, kNeedsNothing, Settings<ConfigScreenId::kPrinter>},
    {32, kNeedsNothing, Settings<ConfigScreenId::kReaderViewer>},
    {33, kNeedsNothing, Settings<ConfigScreenId::kSearchDefaults>},
    {34, kNeedsNothing, Settings<ConfigScreenId::kFileCabinet>},
    {35, kNeedsNothing, Settings<ConfigScreenId::kPickListNames>},
    {36, kNeedsNothing, Settings<ConfigScreenId::kHotKeys>},
    {37, kNeedsNothing, Settings<ConfigScreenId::kFilePaths>},
    {39, kNeedsNothing, ChooseColours},
    {40, kNeedsNothing, Settings<ConfigScreenId::kMouse>},
    {41, kNeedsMessages, [](Context& c) { ResetAllMarks(c.session, c.kit); }},
    {42, kNeedsMessages, [](Context& c) { ClearAllReadMarks(c.session, c.kit); }},
    {125, kNeedsNothing, [](Context& c) { SwitchLines(c, false); }},
    {126, kNeedsNothing, [](Context& c) { SwitchLines(c, true); }},
    {127, kNeedsNothing, Settings<ConfigScreenId::kSound>},
    {128, kNeedsNothing, Settings<ConfigScreenId::kMiscOptions>},
    {129, kNeedsNothing, SaveConfiguration},
    {kDesktopQuit, kNeedsNothing, Quit},
    {132, kNeedsNothing, [](Context& c) { c.session.help.Search(c.kit); }},
    {133, kNeedsNothing, [](Context& c) { c.session.help.Contents(c.kit); }},
    {134, kNeedsNothing, [](Context& c) { c.desktop.OtherPacket(); }},
    {135, kNeedsNothing, ShowBbsInformation},
    {136, kNeedsNothing, About},
    {137, kNeedsNothing, Settings<ConfigScreenId::kScreenSaver>},
    {138, kNeedsNothing, Settings<ConfigScreenId::kSignatures>},
    {139, kNeedsNothing, Settings<ConfigScreenId::kFax>},
    {141, kNeedsNothing, [](Context& c) { SendFaxFromDesktop(c.session, c.kit); }},
    {142, kNeedsNothing, [](Context& c) { ShowFaxStatus(c.session, c.kit); }},
    {143, kNeedsNothing, Settings<ConfigScreenId::kSpeech>},
    {145, kNeedsMessages, [](Context& c) { ReadKeywordMail(c.session, c.kit); }},
};

}  // namespace

std::span<const DesktopCommand> DesktopCommands() {
  return kCommands;
}

// Returns a pointer into the constant table, valid for the whole run, or null for a code without a
// row, such as 140.
const DesktopCommand* FindDesktopCommand(std::uint32_t code) {
  const auto found = std::find_if(std::begin(kCommands), std::end(kCommands),
                                  [code](const DesktopCommand& c) { return c.code == code; });
  return found == std::end(kCommands) ? nullptr : found;
}

// The needs are bits tested one by one, so a row may combine several, and a row with none set is
// available at all times.
bool DesktopCommandAvailable(const DesktopCommand& command, const Session& session) {
  if ((command.needs & kNeedsPacket) != 0 && !session.packet_open) return false;
  if ((command.needs & kNeedsMessages) != 0 &&
      (!session.packet_open || session.message_base_missing)) {
    return false;
  }
  // Door settings have their own condition, asked of the door screens' code, and an open packet is
  // not tested for here.
  if ((command.needs & kNeedsDoorSettings) != 0 && !DoorSettingsOffered(session)) return false;
  return true;
}

// Desktop calls this after each menu load, as a freshly loaded menu knows nothing of the session.
// User entries have no table row, so their state stays as loaded.
void SetDesktopMenuStates(platform::Menu& menu, const Session& session) {
  for (const DesktopCommand& command : kCommands) {
    menu.Enable(command.code, DesktopCommandAvailable(command, session));
  }
}

// The table is searched before the user range, so a row would win over a user entry with the same
// code. Code 140 has no row and lies below 151, so it ends in the notice.
void RunDesktopCommand(std::uint32_t code, DesktopCommandContext& context) {
  if (const DesktopCommand* command = FindDesktopCommand(code)) {
    command->run(context);
  } else if (code >= kFirstUserCommand && code <= kLastUserCommand) {
    RunUserCommand(context);
  } else {
    NoCommand(context);
  }
}

}  // namespace poread::session
