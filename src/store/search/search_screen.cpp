/*
 * Takes a mail search from the user's input to its result: the terms are edited on an entry
 * screen, the packet is searched behind a progress window, and the totals are shown before control
 * returns to the caller. Editing works on copies of the fields and settings. They go into the
 * search memory once the user asks for the search, and the search reads its terms from that
 * memory, so this store has to come first. Rules are loaded and saved while the entry screen is
 * open, through its command handler. Picking a keyword file just puts "@" and its name into the
 * search string, and the search later expands it.
 */
#include "store/search/search_screen.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

#include "platform/kit/notice.h"
#include "platform/os/dos_files.h"
#include "platform/text/text.h"
#include "session/services/text_ids.h"
#include "store/search/search_rules.h"

namespace poread::store {
namespace {

namespace fs = std::filesystem;
namespace pf = platform;
namespace text = session::text;

constexpr std::string_view kDefaultRulesList = "SEARCH.LIS";
constexpr int kNoticeSeconds = 10;
constexpr int kSearchHelpTopic = 530;

// The caller's commands of the screen.
constexpr pf::EntryCommand kLoadRule = pf::kEntryUser;
constexpr pf::EntryCommand kSaveRule = pf::kEntryUser + 1;

// Binary mode keeps CR LF pairs as they are for the parsers. An empty file gives an empty string;
// nullopt means the file could not be opened.
std::optional<std::string> ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The rule list file: found along the search path, else where it would be made.
fs::path RuleListPath(const SearchScreenEnvironment& env, bool* exists) {
  // The name is settled in steps: blanks off, one leading "@" off, the default if nothing is left,
  // then the extension. " @MINE " becomes "MINE" and then "MINE.LIS".
  std::string name(pf::TrimBlanks(env.rules_list));
  if (!name.empty() && name.front() == '@') name.erase(0, 1);
  if (name.empty()) name = kDefaultRulesList;
  name = pf::DefaultExtension(name, kRuleListExtension);
  fs::path found =
      pf::FileExists(name) ? fs::path(name) : fs::path(session::SearchFile(env.files, name));
  if (found.empty() || !pf::FileExists(found)) {
    if (exists != nullptr) *exists = false;
    // With no list found, the result is the place where SaveRule creates one. Just the name and
    // extension parts are used here, so a directory in the configured name is dropped.
    const std::string dir =
        env.files.system_path.empty() ? env.files.startup_path : env.files.system_path;
    const pf::PathParts parts = pf::SplitPath(name);
    return fs::path(pf::WithTrailingSlash(dir)) / (parts.name + parts.ext);
  }
  if (exists != nullptr) *exists = true;
  return found;
}

// The directory new rule files go into.
std::string RuleDirectory(const SearchScreenEnvironment& env) {
  const std::string dir(pf::TrimBlanks(env.files.system_path));
  return pf::WithTrailingSlash(dir.empty() ? env.files.startup_path : dir);
}

// A file named in a rule list or the search string: as given, else along the search path.
fs::path LocateFile(const SearchScreenEnvironment& env, std::string_view name,
                    std::string_view ext) {
  // The extension is added before both lookups, so "DAILY" from a rule entry is looked for as
  // "DAILY.MSR" in either place. An empty path means not found, and callers test for it before
  // reading.
  const std::string named = pf::DefaultExtension(pf::TrimBlanks(name), ext);
  if (pf::FileExists(named)) return named;
  const std::string found = session::SearchFile(env.files, named);
  if (!found.empty() && pf::FileExists(found)) return found;
  return {};
}

// The screen's copies of the values the entry fields edit as bytes.
struct ScreenValues {
  // These are positions in the connector word list of EditSearch: 0 is AND, 1 is OR.
  std::array<std::uint8_t, kSearchFieldCount> connectors{};
  // This byte and the next hold the plain enum values, so the words offered on the screen must
  // stand in the same order as the values of TaggedOnly and SearchOperation.
  std::uint8_t tagged = 0;
  std::uint8_t operation = 0;
  bool case_insensitive = true;

  void From(const SearchFields& fields, const SearchSettings& settings) {
    for (std::size_t i = 0; i < kSearchFieldCount; ++i) {
      connectors[i] = fields[i].Next == Connector::kAnd ? 0 : 1;
    }
    tagged = static_cast<std::uint8_t>(settings.tagged);
    operation = static_cast<std::uint8_t>(settings.operation);
    case_insensitive = settings.case_insensitive;
  }
  // Reverse of From. It has to run before the fields or settings are read, because the entries
  // bound to this copy do not change them directly.
  void To(SearchFields& fields, SearchSettings& settings) const {
    for (std::size_t i = 0; i < kSearchFieldCount; ++i) {
      fields[i].Next = connectors[i] == 0 ? Connector::kAnd : Connector::kOr;
    }
    settings.tagged = static_cast<TaggedOnly>(tagged);
    settings.operation = static_cast<SearchOperation>(operation);
    settings.case_insensitive = case_insensitive;
  }
};

// Loads a rule file over the screen's values; false (its notice shown) when it cannot.
bool LoadRule(SearchScreenEnvironment& env, SearchFields& fields, SearchSettings& settings,
              std::string_view name, bool& go) {
  const fs::path file = LocateFile(env, name, kRuleFileExtension);
  const std::optional<std::string> content = file.empty() ? std::nullopt : ReadText(file);
  if (!content) {
    pf::TimedNotice(env.kit, env.language.Format(text::kRuleFileMissing, name), kNoticeSeconds);
    return false;
  }
  const RuleLoad load = ParseRuleFile(*content, fields, settings);
  if (!load.ok) {
    pf::TimedNotice(env.kit,
                    "The rule file " + file.string() + " has an error in line " +
                        std::to_string(load.error_line) + ": " + load.reason +
                        ". Nothing was loaded.",
                    kNoticeSeconds);
    return false;
  }
  fields = load.fields;
  settings = load.settings;
  go = load.go;
  return true;
}

// F2: the rule list. True when the search is to start (a rule with GO).
bool PickRule(SearchScreenEnvironment& env, SearchFields& fields, SearchSettings& settings) {
  bool exists = false;
  const fs::path list = RuleListPath(env, &exists);
  const std::optional<std::string> content = exists ? ReadText(list) : std::nullopt;
  if (!content) {
    pf::TimedNotice(env.kit, env.language.Format(text::kFileNotFound, list.string()),
                    kNoticeSeconds);
    return false;
  }
  const std::vector<RuleListItem> items = ParseRuleList(*content);
  pf::PickListSpec spec;
  spec.count = static_cast<std::int32_t>(items.size());
  // The pick list counts from 1 and the vector from 0, so row 1 shows items[0]. The chosen index
  // below needs the same shift.
  spec.item_text = [&items](std::int32_t i) { return items[static_cast<std::size_t>(i - 1)].line; };
  spec.title = env.language.Fetch(text::kRuleListTitle);
  pf::PickPosition position;
  const pf::PickResult r = pf::RunPickList(env.kit, spec, env.pick, position);
  if (r.outcome != pf::PickOutcome::kChosen) return false;
  const RuleListItem& item = items[static_cast<std::size_t>(r.index - 1)];
  switch (item.kind) {
    case RuleListKind::kRule: {
      bool go = false;
      // LoadRule stands first so that go is set before it is read. A rule without GO gives false,
      // and the user stays on the screen with the loaded values.
      return LoadRule(env, fields, settings, item.name, go) && go;
    }
    case RuleListKind::kKeywordFile:
      // SearchWithProgress looks for this "@" and opens the file there, so a missing keyword file
      // is noticed when the search starts, not here.
      settings.simple = "@" + item.name;
      return false;
    case RuleListKind::kSearchText:
      settings.simple = item.name;
      return false;
  }
  return false;
}

// F9: saves the screen as a rule file and lists it.
void SaveRule(SearchScreenEnvironment& env, const SearchFields& fields,
              const SearchSettings& settings) {
  // Both strings live outside the inner block because they are filled by the form and still needed
  // after it is gone.
  std::string name;
  std::string description;
  {
    pf::EntryScreen form(env.kit, pf::ScreenRect{10, 8, 0, 78},
                         env.language.Fetch(text::kSaveRuleTitle), env.entry);
    form.AddString({1, 2, 21}, "Rule File Name   : ", name, 8).Upper().Trim().Required();
    form.AddString({2, 2, 21}, "Rule Description : ", description, 50).Trim();
    form.SetSubtitle(env.language.Fetch(text::kEntryScreenPrompt));
    if (form.Run() != pf::kEntryAccept) return;
  }
  const std::string file_name = pf::DefaultExtension(name, kRuleFileExtension);
  const fs::path file = fs::path(RuleDirectory(env)) / file_name;
  const std::string body = RuleFileText(fields, settings, description);
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << body;
    // Flushing writes the buffered bytes before the stream is tested; a full disk would otherwise
    // show up only on closing. The return below then keeps the rule out of the list.
    out.flush();
    if (!out) {
      pf::TimedNotice(env.kit, "The rule file " + file.string() + " could not be written.",
                      kNoticeSeconds);
      return;
    }
  }
  bool exists = false;
  const fs::path list = RuleListPath(env, &exists);
  // Append mode keeps the entries already listed and creates the list when there is none.
  std::ofstream out(list, std::ios::binary | std::ios::app);
  out << RuleListLine(file_name, description) << "\r\n";
  std::string saved = env.language.Fetch(text::kRuleSaved);
  // The first "%1" is replaced by the file path; a language text without the mark is shown
  // unchanged.
  if (const std::size_t at = saved.find("%1"); at != std::string::npos) {
    saved.replace(at, 2, file.string());
  }
  pf::TimedNotice(env.kit, saved, kNoticeSeconds);
}

// The search screen; true when the user asked for the search.
bool EditSearch(SearchScreenEnvironment& env, SearchFields& fields, SearchSettings& settings) {
  // The entry fields are bound to these values and to the caller's fields and settings, so all of
  // them must outlive the entry screen.
  ScreenValues values;
  values.From(fields, settings);
  const int top = env.kit.screen().Rows() > 25 ? 10 : 3;
  pf::EntryScreen es(env.kit, pf::ScreenRect{top, 2, 0, 79}, env.language.Fetch(text::kSearchTitle),
                     env.entry);
  // The positions must match the connector codes in ScreenValues.
  const std::vector<std::string> connector_words{"AND", "OR "};
  es.AddText({1, 2}, "EASY SEARCH   ");
  es.AddString({2, 2, 17}, "Search String:", settings.simple,
               static_cast<int>(kSimpleSearchCapacity), 35)
      .Help(kSearchHelpTopic);
  es.AddText({3, 2}, "DETAIL SEARCH ");
  // The prompts follow the order of the field table, since the loop uses one index for both; a new
  // field needs its prompt at the same position.
  constexpr std::string_view kPrompts[] = {
      "From Field   :", "To Field     :", "Subject Field:", "Date Field   :", "Mail Context :"};
  for (std::size_t i = 0; i < kSearchFieldCount; ++i) {
    const int row = 4 + static_cast<int>(i);
    es.AddString({row, 2, 17}, kPrompts[i], fields[i].Value, static_cast<int>(kSearchValueCapacity))
        .Help(kSearchHelpTopic);
    // A connector joins a field to the next one, so the last field has none: five fields, four
    // connectors.
    if (i + 1 < kSearchFieldCount) {
      es.AddWords({row, 54, 54}, "", values.connectors[i], connector_words).Help(kSearchHelpTopic);
    }
  }
  es.AddText({9, 2}, "ATTRIBUTES    ");
  es.AddYesNo({10, 2, 27}, "Case Insensitive       : ", values.case_insensitive)
      .Help(kSearchHelpTopic);
  es.AddYesNo({10, 40, 59}, "Skip Already Read: ", settings.skip_read).Help(kSearchHelpTopic);
  es.AddYesNo({11, 2, 27}, "Selected Areas Only    : ", settings.selected_only)
      .Help(kSearchHelpTopic);
  es.AddYesNo({11, 40, 59}, "Skip Killed Mail : ", settings.skip_killed).Help(kSearchHelpTopic);
  es.AddWords({12, 2, 27}, "Tagged Mail Only       : ", values.tagged, {"NO  ", "YES ", "AND TEXT"})
      .Help(kSearchHelpTopic);
  es.AddYesNo({12, 40, 59}, "Mail Already Read: ", settings.read_only).Help(kSearchHelpTopic);
  es.AddWords({13, 2, 27}, "Operation to Perform   :", values.operation,
              std::vector<std::string>(kSearchOperationWords.begin(), kSearchOperationWords.end()))
      .Help(kSearchHelpTopic);
  es.AddString({14, 2, 27}, "Optional FILE/DOS Data :", settings.data,
               static_cast<int>(kSearchDataCapacity), 36)
      .Help(kSearchHelpTopic);
  es.SetSubtitle(env.language.Fetch(text::kSearchPrompt));
  es.BindKey(pf::kKeyF2, kLoadRule);
  es.BindKey(pf::kKeyF9, kSaveRule);
  // The hook is set only when there is a help function, as calling an empty std::function throws.
  if (env.help) es.SetHelpHook([&env](std::uint16_t topic) { env.help(topic); });
  bool start = false;
  es.SetCommandHandler([&](pf::EntryScreen& screen, pf::EntryCommand command) {
    // A saved rule must hold what is on the screen, and a loaded rule is read over it, so the
    // edited bytes are copied back before either command.
    values.To(fields, settings);
    if (command == kLoadRule || command == pf::kEntryPickList) {
      start = PickRule(env, fields, settings);
      // The rule may have changed connectors and attributes. Without this refresh, the copy-back
      // after Run would put the old values over the loaded ones.
      values.From(fields, settings);
      screen.ReloadAll();
      return start ? pf::EntryReaction::kExit : pf::EntryReaction::kStay;
    }
    if (command == kSaveRule) SaveRule(env, fields, settings);
    return pf::EntryReaction::kStay;
  });
  const pf::EntryCommand ended = es.Run();
  values.To(fields, settings);
  // A rule with GO ends the screen through the handler's kExit and not through the accept command,
  // so start has to be tested as well.
  return ended == pf::kEntryAccept || start;
}

// The progress window of a search.
class ProgressWindow {
 public:
  explicit ProgressWindow(SearchScreenEnvironment& env)
      : env_(env),
        window_(env.kit.windows(), pf::ScreenRect{8, 18, 15, 63},
                pf::kWinFrame | pf::kWinClear | pf::kWinSaveBeneath, env.dialog,
                env.language.Fetch(text::kSearchProgressTitle)) {}

  void Show(const SearchCounts& counts) {
    window_->Write(pf::WindowPos{2, 3},
                   "Total Messages Searched   : " + std::to_string(counts.searched));
    window_->Write(pf::WindowPos{3, 3},
                   "Total Messages Found      : " + std::to_string(counts.found));
    env_.kit.Refresh();
  }

  // The totals; false when the window was left with Esc.
  bool Finish(const SearchCounts& counts, double seconds) {
    // Draws the final counts, because the last periodic drawing may lie some messages back.
    Show(counts);
    char line[64];
    std::snprintf(line, sizeof line, "Total Search Time (sec)   : %7.3f", seconds);
    window_->Write(pf::WindowPos{4, 3}, line);
    // With nothing searched the average is left out, which avoids a division by zero. 100 messages
    // in 2.5 seconds show 0.025.
    if (counts.searched > 0) {
      std::snprintf(line, sizeof line, "Search Time Per Msg (sec) : %7.3f",
                    seconds / counts.searched);
      window_->Write(pf::WindowPos{5, 3}, line);
    }
    window_->Write(pf::WindowPos{6, 20}, "[  OK  ]");
    env_.kit.Refresh();
    if (env_.speak) {
      env_.speak("Total Messages Searched " + std::to_string(counts.searched) + " .");
      env_.speak("Total Messages Found " + std::to_string(counts.found));
    }
    return env_.kit.WaitKey() != pf::kKeyEsc;
  }

 private:
  SearchScreenEnvironment& env_;
  pf::ScopedWindow window_;
};

}  // namespace

SearchScreenResult SearchWithProgress(SearchScreenEnvironment& env) {
  SearchScreenResult result;
  const SearchSettings& settings = env.memory.settings;
  const SearchFields& fields = env.memory.FieldsOf(env.packet.family());
  // Set ahead of the early returns, so the caller gets the operation and its data even if no
  // search runs.
  result.operation = settings.operation;
  result.data = settings.data;
  if (env.packet.index.MsgCount() == 0 || !env.packet.bundle.is_open()) {
    pf::TimedNotice(env.kit, env.language.Fetch(text::kNoMailToSearch), kNoticeSeconds);
    return result;
  }
  std::vector<std::string> simple;
  // The trimmed copy decides between keyword file, plain string and nothing. A plain string is
  // passed on untrimmed, with the blanks typed around it.
  const std::string typed(pf::TrimBlanks(settings.simple));
  if (!typed.empty() && typed.front() == '@') {
    const std::string name = typed.substr(1);
    const fs::path file = LocateFile(env, name, kKeywordFileExtension);
    const std::optional<std::string> content = file.empty() ? std::nullopt : ReadText(file);
    if (!content) {
      pf::TimedNotice(env.kit, env.language.Format(text::kFileNotFound, name), kNoticeSeconds);
      return result;
    }
    simple = KeywordFileLines(*content);
  } else if (!typed.empty()) {
    simple.push_back(settings.simple);
  }
  const CompiledQuery query(fields, simple, settings.case_insensitive);
  if (env.speak) env.speak("Searching for mail, please wait");
  // Created after the keyword file was read, so a missing file shows its notice without a progress
  // window.
  ProgressWindow window(env);
  const auto started = std::chrono::steady_clock::now();
  // Starting at -1 with one call per message, the first drawing comes at 63 (63 - (-1) = 64) and
  // the next at 127.
  std::int32_t shown_at = -1;
  const SearchOutcome outcome =
      SearchPacket(env.packet, query, settings, [&](const SearchCounts& counts) {
        // The window is drawn every 64 messages; the keyboard is looked at as often.
        if (counts.searched - shown_at < 64) return true;
        shown_at = counts.searched;
        window.Show(counts);
        return env.kit.PollKey() != pf::kKeyEsc;
      });
  // Measured before the totals window waits for a key, so the user's pause is not counted. The
  // steady clock does not jump when the system time is changed.
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  result.searched = true;
  result.counts = outcome.counts;
  result.words = outcome.words;
  // A failed search still counts as run and keeps its counts and words; the cancelled mark tells
  // the caller that it did not finish.
  if (outcome.error != 0) {
    pf::TimedNotice(env.kit, outcome.error_text, kNoticeSeconds);
    result.cancelled = true;
    return result;
  }
  // Called after a stopped search as well, so its totals are shown; a key other than Esc here does
  // not undo the stop.
  const bool confirmed = window.Finish(outcome.counts, seconds);
  result.cancelled = outcome.stopped || !confirmed;
  return result;
}

SearchScreenResult RunSearchScreen(SearchScreenEnvironment& env) {
  // Edits are made on copies, so leaving the screen also drops what a loaded rule changed. The
  // result is then a default one with searched false.
  SearchFields fields = env.memory.FieldsOf(env.packet.family());
  SearchSettings settings = env.memory.settings;
  if (!EditSearch(env, fields, settings)) return {};
  env.memory.FieldsOf(env.packet.family()) = fields;
  env.memory.settings = settings;
  return SearchWithProgress(env);
}

}  // namespace poread::store
