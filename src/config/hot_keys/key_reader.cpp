/*
 * Turns global hot keys into actions before a screen gets the key. InstallKeyReader fills the
 * reader and hooks HandleKey into the kit; HandleKey picks an action by key, and the commands from
 * the table go through Run to RunCommand. Where a setting is empty, a built-in action or a service
 * callback takes its place. The flags running_program_, in_edit_ and in_view_ are shared with
 * nested calls: an action may itself wait for keys, so the hook can be entered again before the
 * action has ended.
 */
#include "config/hot_keys/key_reader.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "config/hot_keys/race_game.h"
#include "config/hot_keys/screen_image.h"
#include "platform/kit/keys.h"
#include "platform/kit/question.h"
#include "platform/text/text.h"
#include "session/services/program_files.h"
#include "session/services/text_ids.h"

namespace poread::config {
namespace {

using platform::Key;
using platform::Kit;

constexpr std::size_t kFileNameLength = 79;

// The setting with its second word (the "?") replaced by `argument`.
std::string ReplaceQuestionMark(std::string_view setting, const std::string& argument) {
  std::size_t i = setting.find_first_not_of(' ');
  i = setting.find(' ', i);
  i = setting.find_first_not_of(' ', i);
  return std::string(setting.substr(0, i)) + argument + std::string(setting.substr(i + 1));
}

// An editor command with the file put in: for "%1" when it has one, else after a blank.
std::string WithFile(const std::string& command, const std::string& file) {
  const std::string quoted = QuoteArgument(file);
  // Only the first "%1" is replaced; any later one stays in the command.
  const std::size_t at = command.find("%1");
  if (at != std::string::npos) return command.substr(0, at) + quoted + command.substr(at + 2);
  return command + " " + quoted;
}

}  // namespace

std::string BossPrompt(std::string_view startup_path) {
  std::string dir(startup_path);
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  const char* home = std::getenv("HOME");
  const std::string home_dir = home != nullptr ? std::string(home) : std::string();
  // Comparing with the slash added keeps /home/anna from matching a home of /home/ann. A home of
  // "/" is left out, or the root directory would be shown as "~". With USER ann and home
  // /home/ann, "/home/ann/po/" gives "ann:~/po$ ".
  if (!home_dir.empty() && home_dir != "/" &&
      (dir == home_dir || dir.starts_with(home_dir + "/"))) {
    dir = "~" + dir.substr(home_dir.size());
  }
  const char* user = std::getenv("USER");
  std::string prompt = user != nullptr && *user != '\0' ? std::string(user) + ":" : std::string();
  // One column short of the screen width, so the cursor that BossKey puts just after the prompt
  // still fits on the row.
  return platform::Cut(prompt + dir + "$ ", platform::kScreenCols - 1);
}

// Trimming makes a setting of blanks count as empty, and empty is what the actions test to choose
// their fallback. The pick_list_file default is left alone.
HotKeyTable HotKeyTable::From(const ConfigRecord& config) {
  HotKeyTable t;
  t.alt_j = std::string(platform::TrimBlanks(config.Get(kAltJDosCommand)));
  t.alt_e = std::string(platform::TrimBlanks(config.Get(kAltEEditorCommand)));
  t.alt_c = std::string(platform::TrimBlanks(config.Get(kAltCCommCommand)));
  t.alt_b = std::string(platform::TrimBlanks(config.Get(kAltBBossCommand)));
  t.alt_v = std::string(platform::TrimBlanks(config.Get(kAltVViewerCommand)));
  t.alt_p = std::string(platform::TrimBlanks(config.Get(kAltPPickListEditor)));
  return t;
}

std::string KeyReader::Text(int number) const {
  return services_.text ? services_.text(number) : std::string();
}

std::string KeyReader::StartupPath() const {
  return services_.run_context ? services_.run_context().startup_path : std::string();
}

Key KeyReader::HandleKey(Kit& kit, Key key) {
  // Comes before the early return, so keys that are merely passed on also restart the countdown.
  saver_.Restart(kit.Ticks());
  if (saver_.Running() || running_program_) return key;
  switch (key) {
    case platform::kKeyAltLeft:
      ticker_.SetDelay(ticker_.Delay() - 1);
      return platform::kKeyNone;
    case platform::kKeyAltRight:
      ticker_.SetDelay(ticker_.Delay() + 1);
      return platform::kKeyNone;
    case platform::kKeyAltJ:
      if (table_.alt_j.empty()) {
        Run(kit, "#", false);
      } else {
        Run(kit, table_.alt_j);
      }
      return platform::kKeyNone;
    case platform::kKeyAltC:
      Run(kit, table_.alt_c);
      return platform::kKeyNone;
    case platform::kKeyAltB:
      if (table_.alt_b.empty()) {
        BossKey(kit);
      } else {
        Run(kit, table_.alt_b);
      }
      return platform::kKeyNone;
    case platform::kKeyAltE:
    case platform::kKeyAltV: {
      // Editing and viewing have separate flags, so Alt-V still works during an Alt-E run that is
      // waiting for keys, while a second Alt-E goes to the screen as an ordinary key.
      bool& busy = key == platform::kKeyAltE ? in_edit_ : in_view_;
      if (busy) return key;
      busy = true;
      EditOrView(kit, key == platform::kKeyAltE);
      busy = false;
      return platform::kKeyNone;
    }
    case platform::kKeyAltP:
      PickListEditor(kit);
      return platform::kKeyNone;
    case platform::kKeyAltH:
      RunRaceGame(kit);
      return platform::kKeyNone;
    default:
      return key;
  }
}

void KeyReader::Idle(Kit& kit) {
  saver_.Idle(kit);
  ticker_.Step(kit.screen(), kit.Ticks());
  if (ticker_.Active()) ticker_.Draw(kit.screen());
}

RunResult KeyReader::Run(Kit& kit, const std::string& command, bool check_existence) {
  // The bell and the "not found" result occur only before a run context has been set;
  // InstallKeyReader always sets one.
  if (!services_.run_context) {
    kit.screen().Bell();
    return {kDosErrorNotFound, 0};
  }
  // Set before the context is built and cleared after RunCommand returns, so HandleKey starts no
  // second action in between.
  running_program_ = true;
  RunOptions options;
  options.check_existence = check_existence;
  const RunResult result = RunCommand(services_.run_context(), command, options);
  running_program_ = false;
  return result;
}

void KeyReader::BossKey(Kit& kit) {
  platform::Screen& screen = kit.screen();
  // The name is joined without a separator, so the start-up path has to end in a slash; the same
  // holds for relative names in EditOrView.
  std::optional<ScreenImage> image = LoadScreenImage(StartupPath() + "BOSS.BSV");
  // Screen contents, cursor position and cursor shape are all taken before anything is drawn,
  // because both branches below change them and the end of the method puts them back.
  const platform::SavedRegion saved = screen.SaveAll();
  const platform::ScreenPos cursor = screen.Cursor();
  const platform::CursorShape shape = screen.Shape();
  if (image) {
    DrawScreenImage(screen, *image);
    screen.SetCursorShape(platform::CursorShape::kHidden);
  } else {
    // Without a screen image of one's own, a shell waiting at its prompt.
    const std::string prompt = BossPrompt(StartupPath());
    screen.Fill(screen.Bounds(), ' ', platform::kAttrNormal);
    screen.Write(platform::ScreenPos{1, 1}, prompt, platform::kAttrNormal);
    screen.SetCursor(platform::ScreenPos{1, static_cast<int>(prompt.size()) + 1});
    screen.SetCursorShape(platform::CursorShape::kUnderline);
  }
  kit.WaitKey();
  screen.Restore(saved);
  screen.SetCursor(cursor);
  screen.SetCursorShape(shape);
  kit.Refresh();
}

void KeyReader::EditOrView(Kit& kit, bool edit) {
  const std::string& setting = edit ? table_.alt_e : table_.alt_v;
  const std::vector<std::string> words = platform::SplitAtBlanks(setting);
  // A setting such as "ed notes.txt" or plain "ed" runs as it stands. "ed ?" goes on to ask for a
  // name, and so does an empty setting, which ends at the service.
  if (!setting.empty() && (words.size() < 2 || words[1] != "?")) {
    Run(kit, setting);
    return;
  }
  std::string name;
  const int title = edit ? session::text::kEditFileTitle : session::text::kViewFileTitle;
  if (!platform::AskLine(kit, Text(session::text::kFileNamePrompt), kFileNameLength, name,
                         services_.dialog_colours, Text(title))) {
    return;
  }
  name = std::string(platform::TrimBlanks(name));
  // Also protects name.front() below, which needs at least one character.
  if (name.empty()) return;
  if (!setting.empty()) {
    Run(kit, ReplaceQuestionMark(setting, QuoteArgument(name)));
    return;
  }
  const std::string file = name.front() == '/' ? name : StartupPath() + name;
  const auto& service = edit ? services_.edit_file : services_.view_file;
  if (!service) {
    kit.screen().Bell();
    return;
  }
  service(file);
}

void KeyReader::PickListEditor(Kit& kit) {
  // Either an external command or the internal editor will do, but the chooser and the run context
  // are both required, the latter for finding files even when no command is run.
  if (!services_.pick_or_literal || (table_.alt_p.empty() && !services_.edit_list) ||
      !services_.run_context) {
    kit.screen().Bell();
    return;
  }
  const std::string title = Text(session::text::kPickListEditorTitle);
  // The list is offered again after each edit; an empty choice, or one that is only "@", ends the
  // loop.
  for (;;) {
    const std::string chosen = services_.pick_or_literal(table_.pick_list_file, title);
    const std::vector<std::string> words = platform::SplitAtBlanks(chosen);
    if (words.empty()) return;
    // Only the first word counts and a leading "@" is dropped: "@CONFS.LIS my list" gives
    // CONFS.LIS.
    std::string name = words.front();
    if (name.front() == '@') name.erase(0, 1);
    if (name.empty()) return;
    const RunContext ctx = services_.run_context();
    std::string file = session::SearchFile(ctx.files, name);
    if (file.empty()) {
      // A list found nowhere still gets a path, in the user directory or else the start-up
      // directory, so that it can be created.
      file = (ctx.files.user_dir.empty() ? ctx.startup_path : ctx.files.user_dir) + name;
    }
    // A list that came with the program is edited as the user's own copy.
    if (const std::string own = session::WritablePlace(ctx.files, file); own != file) {
      std::error_code ignored;
      // skip_existing keeps the user's earlier changes from being overwritten. A failed copy is
      // ignored and the editor is given the user's path regardless.
      std::filesystem::copy_file(file, own, std::filesystem::copy_options::skip_existing, ignored);
      file = own;
    }
    if (table_.alt_p.empty()) {
      services_.edit_list(file);
    } else {
      Run(kit, WithFile(table_.alt_p, file));
    }
  }
}

void InstallKeyReader(KeyReader& reader, KeyReaderSetup setup, platform::Kit& kit) {
  reader.SetTable(std::move(setup.table));
  reader.Saver().SetSettings(std::move(setup.saver));
  reader.Saver().Restart(kit.Ticks());
  reader.Ticker().SetDelay(setup.ticker_delay);
  KeyReaderServices& services = reader.Services();
  // The lambdas hold references to the reader and the kit. An empty factory yields a default
  // context, and an after_run set by the factory is replaced, so that time spent in an external
  // program does not count as idle time.
  services.run_context = [&reader, &kit, make = std::move(setup.run_context)] {
    RunContext ctx = make ? make() : RunContext{};
    ctx.after_run = [&reader, &kit] { reader.Saver().Restart(kit.Ticks()); };
    return ctx;
  };
  services.text = std::move(setup.text);
  services.dialog_colours = setup.dialog_colours;
  kit.SetKeyHook(
      [&reader](platform::Kit& k, platform::Key key) { return reader.HandleKey(k, key); });
}

}  // namespace poread::config
