/*
 * Reads lists of entries and picks one, by the user's choice or automatically, and hands its text
 * to the caller. ParsePickList splits a list file into directives and entries; PickFromList loads
 * a list file or a directory pattern, chooses an entry and follows chained lists until an entry
 * names no further one. PickOrLiteral and PickForField wrap it: they find the file, report certain
 * failures in a notice and fall back to an empty text or the previous one. In PickFromList a
 * leading "@" marks a list file, and other names are file patterns.
 */
#include "config/picklists/pick_list_file.h"

#include <unistd.h>

#include <array>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

#include "platform/kit/notice.h"
#include "platform/kit/window.h"
#include "platform/os/dos_files.h"
#include "platform/text/text.h"

namespace poread::config {
namespace {

namespace pf = platform;

constexpr std::size_t kDirectiveNameLimit = 20;
constexpr std::size_t kTitleLimit = 80;
constexpr int kNoticeSeconds = 10;

// The whole text of a list file, its name matched in any letter case; nothing when it is
// missing or cannot be read.
std::optional<std::string> ReadListFile(const std::string& path) {
  const std::filesystem::path file(path);
  // A bare name has no parent path, so it is looked up in the current directory.
  const std::filesystem::path dir = file.parent_path().empty() ? "." : file.parent_path();
  const std::optional<std::filesystem::path> found = pf::FindNoCase(dir, file.filename().string());
  if (!found) return std::nullopt;
  std::ifstream in(*found, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return text;
}

// Accepts numbers from 1 to 9999. Blank text, a non-digit, 0 and anything larger give the
// fallback, so "12a" does not count as 12. Stopping above 9999 also keeps value from overflowing
// on a long run of digits.
int NumberOr(std::string_view text, int fallback) {
  text = platform::TrimControlsAndBlanks(text);
  if (text.empty()) return fallback;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return fallback;
    value = value * 10 + (c - '0');
    if (value > 9999) return fallback;
  }
  return value == 0 ? fallback : value;
}

void ApplyDirective(PickListSettings& s, std::string_view line) {
  // The first blank or equals sign ends the name and the rest is the value, so "%TITLE Pick=one"
  // gives the title "Pick=one". A name that matches no branch below changes nothing.
  const std::size_t sep = line.find_first_of(" =");
  const std::string name = platform::Upper(platform::Cut(line.substr(0, sep), kDirectiveNameLimit));
  const std::string_view value =
      sep == std::string_view::npos ? std::string_view{} : line.substr(sep + 1);
  if (name == "%TITLE") {
    s.title = platform::Cut(value, kTitleLimit);
  } else if (name == "%HELP1") {
    s.help1 = std::string(value);
  } else if (name == "%HELP2") {
    s.help2 = std::string(value);
  } else if (name == "%ALTLIST") {
    s.alt_list = true;
  } else if (name == "%MENUPOS") {
    // Blanks or a comma separate the numbers; two commas in a row leave a field out.
    std::string numbers;
    for (const char c : value) numbers += c == ',' ? std::string(" , ") : std::string(1, c);
    std::istringstream words(numbers);
    std::array<std::string, 3> fields;
    std::size_t field = 0;
    // Tells a comma that merely follows a number from one that stands for a missing field. "5,,10"
    // sets row 5 and 10 lines and leaves the column at its default of 1; words beyond the third
    // field are dropped.
    bool after_number = false;
    for (std::string word; words >> word;) {
      if (word == ",") {
        if (!after_number) ++field;
        after_number = false;
      } else {
        if (field < fields.size()) fields[field] = word;
        ++field;
        after_number = true;
      }
    }
    s.row = NumberOr(fields[0], 5);
    s.col = NumberOr(fields[1], 1);
    s.lines = NumberOr(fields[2], 15);
  } else if (name == "%LIST") {
    s.automatic = false;
  } else if (name == "%EXTRACT") {
    s.extract = true;
    const std::string_view v = platform::TrimBlanksLeft(value);
    s.extract_char = v.empty() ? '-' : v.front();
  } else if (name == "%ITEM") {
    const std::string_view v = platform::TrimControlsAndBlanks(value);
    // RANDOM leaves the automatic setting alone: with it on, the random entry is taken outright;
    // with it off, the random entry is only where the user starts.
    if (platform::EqualNoCase(v, "RANDOM")) {
      s.random = true;
    } else {
      s.automatic = NumberOr(v, 0) != 0;
    }
  }
}

std::uint32_t RandomUpTo(PickListEnv& env, std::uint32_t count) {
  // The clamp keeps a supplied source from giving an index outside the list. count must be at
  // least 1, which PickFromList ensures by refusing an empty list first.
  if (env.random) return std::clamp<std::uint32_t>(env.random(count), 1, count);
  std::random_device device;
  return std::uniform_int_distribution<std::uint32_t>(1, count)(device);
}

// The help lines under the list, in a window of their own at the bottom of the screen.
class HelpLines {
 public:
  HelpLines(PickListEnv& env, const PickListSettings& s) {
    if (s.help1.empty() && s.help2.empty()) return;
    const int rows = env.kit.screen().Rows();
    // On 25 rows this covers rows 21 to 24, the frame and two text lines, and leaves the last row
    // free.
    window_.emplace(env.kit.windows(), pf::ScreenRect{rows - 4, 1, rows - 1, pf::kScreenCols},
                    pf::kWinFrame | pf::kWinClear | pf::kWinSaveBeneath,
                    pf::WindowColors{env.colours.item, env.colours.frame, env.colours.title});
    (*window_)->Write(pf::WindowPos{1, 2}, s.help1);
    (*window_)->Write(pf::WindowPos{2, 2}, s.help2);
  }

 private:
  std::optional<pf::ScopedWindow> window_;
};

// Shows the entries and lets the user choose; 0 when the user left the list.
std::int32_t ChooseInteractively(PickListEnv& env, const PickListSettings& settings,
                                 const std::vector<std::string>& entries, std::string_view title,
                                 std::int32_t start) {
  // Held in a local so that the help window stays up while the list runs and goes away when this
  // function returns.
  HelpLines help(env, settings);
  pf::PickListSpec spec;
  spec.count = static_cast<std::int32_t>(entries.size());
  // List positions are 1-based while the vector starts at 0. entries is held by reference and must
  // outlive the list run.
  spec.item_text = [&entries](std::int32_t i) { return entries[static_cast<std::size_t>(i - 1)]; };
  spec.row = settings.row;
  spec.col = settings.col;
  spec.height = settings.lines;
  spec.title = std::string(title);
  pf::PickPosition position{start, start};
  const pf::PickResult picked = pf::RunPickList(env.kit, spec, env.colours, position);
  return picked.outcome == pf::PickOutcome::kChosen ? picked.index : 0;
}

// The text of a chained list name: up to the extraction character, trimmed.
std::optional<std::string> ChainedName(const PickListSettings& s, std::string_view chosen) {
  if (!s.alt_list || chosen.empty() || chosen.front() != '@') return std::nullopt;
  // A second "@" among the next four characters marks ordinary text: "@ab@cd" is not a chain.
  if (chosen.substr(1, 4).find('@') != std::string_view::npos) return std::nullopt;
  return CutAtExtraction(chosen, s.extract_char);
}

}  // namespace

PickListContents ParsePickList(std::string_view text, const EntryTransform& transform) {
  PickListContents out;
  // 1Ah is the DOS end-of-file mark; whatever follows it is ignored.
  if (const std::size_t eof = text.find('\x1A'); eof != std::string_view::npos) {
    text = text.substr(0, eof);
  }
  while (!text.empty()) {
    // A last line without a newline still counts, because the end falls back to the size of the
    // text.
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // The limit applies to the line as read; transform runs later and may return a longer entry.
    line = line.substr(0, std::min(line.size(), kPickLineLimit));
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '%') {
      ApplyDirective(out.settings, line);
      continue;
    }
    out.entries.push_back(transform ? transform(line) : std::string(line));
  }
  return out;
}

// A character with a blank before it wins over an earlier one without: for "-", "A-B - note" gives
// "A-B", while "A-B" alone gives "A". When the character does not occur, the whole entry is kept,
// trimmed.
std::string CutAtExtraction(std::string_view entry, char extract_char) {
  std::size_t cut = std::string_view::npos;
  for (std::size_t i = 1; i < entry.size() && cut == std::string_view::npos; ++i) {
    if (entry[i] == extract_char && entry[i - 1] == ' ') cut = i;
  }
  if (cut == std::string_view::npos) cut = entry.find(extract_char);
  return std::string(platform::TrimControlsAndBlanks(entry.substr(0, cut)));
}

std::string ExtractEntry(const PickListSettings& settings, std::string_view entry) {
  return settings.extract ? CutAtExtraction(entry, settings.extract_char) : std::string(entry);
}

std::string LocateListFile(const session::ProgramFileContext& files, std::string_view name) {
  return session::SearchFile(files, pf::DefaultExtension(name, "LIS"));
}

// Returns the 1-based index of the chosen entry or one of the kPick codes. Each round of the loop
// handles one list with its own settings. Chaining overwrites list_name, so after a pick it names
// the list that the index belongs to.
int PickFromList(PickListEnv& env, std::string_view title, std::string& list_name,
                 std::string& chosen, const EntryTransform& transform) {
  chosen.clear();
  for (;;) {
    if (list_name.empty()) return kPickEmptyName;
    PickListContents contents;
    std::string directory;  // a file pattern's directory
    std::string one_shot;   // the one-shot tagline file read
    if (list_name.front() == '@') {
      std::string path = list_name.substr(1);
      if (path.empty()) return kPickBareAt;
      const pf::PathParts parts = pf::SplitPath(path);
      // For such a name the first matching file is used and remembered in one_shot, to be deleted
      // once an entry has been chosen.
      if (platform::StartsWithNoCase(parts.name, "JH") &&
          platform::EqualNoCase(parts.ext, ".REP")) {
        const std::vector<pf::DirEntry> found =
            pf::FindFiles(parts.dir.empty() ? "." : parts.dir, parts.name + parts.ext);
        if (found.empty()) return kPickNoMatch;
        path = parts.dir + found.front().name;
        one_shot = path;
      }
      const std::optional<std::string> text = ReadListFile(path);
      if (!text) return kPickCannotOpen;
      contents = ParsePickList(*text, transform);
    } else {
      const pf::PathParts parts = pf::SplitPath(list_name);
      directory = parts.dir;
      for (const pf::DirEntry& e :
           pf::FindFiles(parts.dir.empty() ? "." : parts.dir, parts.name + parts.ext)) {
        if ((e.attributes & pf::kAttrDirectory) == 0) contents.entries.push_back(e.name);
      }
      if (contents.entries.empty()) return kPickNoMatch;
    }
    const PickListSettings& s = contents.settings;
    if (contents.entries.empty()) return kPickNoEntries;

    const auto count = static_cast<std::uint32_t>(contents.entries.size());
    std::int32_t index = s.random ? static_cast<std::int32_t>(RandomUpTo(env, count)) : 1;
    if (!s.automatic) {
      index =
          ChooseInteractively(env, s, contents.entries, s.title.empty() ? title : s.title, index);
      if (index == 0) return kPickLeft;
    }
    const std::string& entry = contents.entries[static_cast<std::size_t>(index - 1)];
    // Reached only after a choice, so leaving the list keeps the file. The entries are already in
    // memory and outlast the deletion.
    if (!one_shot.empty()) ::unlink(one_shot.c_str());
    if (list_name.front() != '@') {
      // A file pattern gives a full path and skips extraction and chaining, which depend on a list
      // file's directives.
      chosen = pf::FullExpand(directory + entry);
      return index;
    }
    chosen = ExtractEntry(s, entry);
    const std::optional<std::string> next = ChainedName(s, chosen);
    if (!next) return index;
    list_name = LocateListFile(env.files, *next);
    if (list_name.empty()) return kPickCannotOpen;
    // Otherwise a failure inside the next list would return with the chained list's name still in
    // chosen.
    chosen.clear();
  }
}

std::string PickOrLiteral(PickListEnv& env, std::string_view spec, std::string_view title,
                          std::string_view not_found_text, const EntryTransform& transform) {
  if (spec.empty() || spec.front() != '@') return std::string(spec);
  std::string list_name = LocateListFile(env.files, spec);
  // A list that is not found becomes a bare "@", so PickFromList answers kPickBareAt and the
  // notice below appears. An empty name would give kPickEmptyName, which shows none.
  if (list_name.empty()) list_name = "@";
  std::string chosen;
  const int result = PickFromList(env, title, list_name, chosen, transform);
  if (result == kPickCannotOpen || result == kPickBareAt || result == kPickNoMatch) {
    pf::TimedNotice(env.kit, platform::FormatText(not_found_text, spec.substr(1)), kNoticeSeconds);
    return {};
  }
  // kPickLeft is tested by name beside the sign, so leaving the list never passes for a chosen
  // index.
  return result > 0 && result != kPickLeft ? chosen : std::string{};
}

std::string PickForField(PickListEnv& env, std::string_view field_text,
                         std::string_view previous_text, std::string_view title,
                         std::string_view not_found_text, bool in_system_path) {
  // The "@" is optional in the field; it is taken off here and put back below, so both spellings
  // lead to the same list.
  std::string_view name = field_text;
  if (!name.empty() && name.front() == '@') name.remove_prefix(1);
  std::string list_name;
  if (in_system_path) {
    const std::string file = pf::DefaultExtension(name, "LIS");
    const std::string dir = pf::WithTrailingSlash(env.files.system_path);
    // Looks in the system directory alone. A missing file keeps its plain path, so PickFromList
    // fails with kPickCannotOpen and the notice can name the list.
    list_name = "@" + pf::ResolveNoCase(dir + file).value_or(dir + file).string();
  } else {
    list_name = LocateListFile(env.files, std::string("@") + std::string(name));
  }
  if (list_name.size() <= 1) list_name = "@";
  std::string chosen;
  const int result = PickFromList(env, title, list_name, chosen);
  // An empty not_found_text keeps these failures silent.
  if ((result == kPickCannotOpen || result == kPickBareAt || result == kPickNoMatch) &&
      !not_found_text.empty()) {
    pf::TimedNotice(env.kit, platform::FormatText(not_found_text, name), kNoticeSeconds);
  }
  // Leaving the list, or failing to open one, keeps the field's previous text.
  return result > 0 && result != kPickLeft ? chosen : std::string(previous_text);
}

}  // namespace poread::config
