/*
 * Reads pad files into label and command pairs, shows them as a pick list and runs the chosen
 * command lines. ShowPadMenu loads the file once and passes the picked command to RunPadCommand,
 * which splits it with ParsePadCommand and switches on its kind. The handlers then resolve a
 * conference through Target or a file through PadFile and end in a callback of PadActions. That
 * struct carries the shared state: whether a packet is open, and whether the commands came with
 * it, which narrows the files and makes *DOS ask first.
 */
#include "outbound/requests/pad_commands.h"

#include <charconv>
#include <fstream>

#include "platform/kit/notice.h"
#include "platform/text/text.h"

namespace poread::outbound {
namespace {

namespace fs = std::filesystem;
namespace pf = platform;

// A pad file is a short menu; a file far larger than any menu is read only in part.
constexpr std::streamsize kMostPadBytes = 8 << 20;

// The words are written in capitals because ParsePadCommand compares them with an upper-cased
// word.
struct CommandRow {
  std::string_view word;
  PadCommandKind kind;
};
constexpr CommandRow kCommandRows[] = {
    {"*READ", PadCommandKind::kRead}, {"*NEW", PadCommandKind::kNew},
    {"*VIEW", PadCommandKind::kView}, {"*DOS", PadCommandKind::kDos},
    {"*FORM", PadCommandKind::kForm}, {"*EDIT", PadCommandKind::kEdit},
};

std::string FirstWord(std::string_view text) {
  text = pf::TrimBlanksAndTabs(text);
  return std::string(text.substr(0, text.find_first_of(" \t")));
}

// The digit test comes first because from_chars would accept a minus sign. A value beyond 32 bits,
// such as 2147483648, gives nothing instead of wrapping.
std::optional<std::int32_t> Number(std::string_view word) {
  if (word.empty() || word.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  std::int32_t n = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), n);
  if (error != std::errc() || end != word.data() + word.size()) return std::nullopt;
  return n;
}

// The value of switch `letter`: after the first "-letter" in any case, up to the next "-".
std::string SwitchValue(std::string_view argument, char letter) {
  // In "5 -TJohn Smith -shello" the value of T is "John Smith" and that of S is "hello". `letter`
  // must be a capital, as the argument's letter is upper-cased before the comparison. The first
  // match wins, even with an empty value, and a missing switch also gives an empty string.
  for (std::size_t at = argument.find('-'); at != std::string_view::npos;
       at = argument.find('-', at + 1)) {
    if (at + 1 < argument.size() && pf::AsciiUpper(argument[at + 1]) == letter) {
      std::string_view value = argument.substr(at + 2);
      value = value.substr(0, value.find('-'));
      return std::string(pf::TrimBlanksAndTabs(value));
    }
  }
  return {};
}

void Notice(PadActions& a, std::string_view text) {
  pf::TimedNotice(a.kit, text, kPadNoticeSeconds);
}

// A file a command names: a packet's pad file reaches only the work directory.
fs::path PadFile(const PadActions& a, std::string_view name) {
  const std::string text(pf::TrimBlanksAndTabs(name));
  if (!a.from_packet) return fs::path(text);
  // For a packet, "docs/list.txt" becomes list.txt in work_dir.
  const std::string base = fs::path(text).filename().string();
  // Joining an empty name would yield the directory itself, so an empty path is returned, which
  // WithFile answers with a beep.
  return base.empty() ? fs::path() : a.work_dir / base;
}

// Resolves the target word of *READ and *NEW; nothing (after the notice) when it is bad.
std::optional<PadTarget> Target(PadActions& a, std::string_view argument, bool personal) {
  // Netmail is turned into an ordinary conference below, so Read and New have just conference and
  // personal targets to handle.
  PadTarget t = ParsePadTarget(argument, personal);
  switch (t.kind) {
    case PadTarget::Kind::kBad:
      Notice(a, PadTargetErrorText(t.word));
      return std::nullopt;
    case PadTarget::Kind::kNetmail:
      if (!a.netmail) {
        Notice(a, kNoNetmailConference);
        return std::nullopt;
      }
      t.kind = PadTarget::Kind::kConference;
      t.conference = *a.netmail;
      return t;
    case PadTarget::Kind::kConference:
      // A conference the packet does not have is passed over quietly.
      if (!a.has_conference || !a.has_conference(t.conference)) return std::nullopt;
      return t;
    case PadTarget::Kind::kPersonal:
      return t;
  }
  return std::nullopt;
}

// Invoking an empty std::function throws, so an unbound action beeps instead.
template <typename F, typename... Args>
void Call(PadActions& a, const F& f, Args&&... args) {
  if (f) {
    f(std::forward<Args>(args)...);
  } else {
    a.kit.screen().Bell();
  }
}

void Read(PadActions& a, const PadCommand& c) {
  // Without an open packet the command does nothing, and shows no notice.
  if (!a.packet_open) return;
  const std::optional<PadTarget> t = Target(a, c.argument, true);
  if (!t) return;
  if (t->kind == PadTarget::Kind::kPersonal) {
    Call(a, a.read_personal, t->direct, t->keyword);
  } else {
    Call(a, a.read_conference, t->conference);
  }
}

void New(PadActions& a, const PadCommand& c) {
  if (!a.packet_open) return;
  // PERSONAL is not allowed here, so it ends in the notice for a bad word.
  const std::optional<PadTarget> t = Target(a, c.argument, false);
  if (!t) return;
  NewMessagePreset preset = ParseNewSwitches(c.argument);
  // The import file obeys the same rule as other named files: from a packet, its last path
  // component is looked up in work_dir.
  if (!preset.import_file.empty()) preset.import_file = PadFile(a, preset.import_file).string();
  Call(a, a.new_message, t->conference, preset);
}

void RunProgram(PadActions& a, const PadCommand& c) {
  // A packet's command needs both a bound confirm_run and its consent; without either it is
  // dropped with no beep. The user's own commands run without a question.
  if (a.from_packet && !(a.confirm_run && a.confirm_run(c.argument))) return;
  Call(a, a.run_command, c.argument);
}

void WithFile(PadActions& a, const PadCommand& c,
              const std::function<void(const fs::path&)>& action) {
  const fs::path file = PadFile(a, c.argument);
  if (file.empty()) {
    a.kit.screen().Bell();
    return;
  }
  Call(a, action, file);
}

}  // namespace

PadCommand ParsePadCommand(std::string_view line) {
  // "  *read 12 " gives the word "*READ", the argument "12" and kRead. A word not in the table
  // leaves kind at its default, kUnknown.
  line = pf::TrimBlanksAndTabs(line);
  const std::size_t end = line.find_first_of(" \t");
  PadCommand c;
  c.word = pf::AsciiUpper(line.substr(0, end));
  if (end != std::string_view::npos) {
    c.argument = std::string(pf::TrimBlanksAndTabsLeft(line.substr(end)));
  }
  for (const CommandRow& row : kCommandRows) {
    if (row.word == c.word) c.kind = row.kind;
  }
  return c;
}

PadEntry SplitPadLine(std::string_view line) {
  // Splitting at the first bar lets the command itself contain more of them.
  const std::size_t bar = line.find('|');
  PadEntry e;
  e.label = std::string(pf::TrimBlanksAndTabsRight(line.substr(0, bar)));
  if (bar != std::string_view::npos) {
    e.command = std::string(pf::TrimBlanksAndTabsLeft(line.substr(bar + 1)));
  }
  return e;
}

std::optional<std::vector<PadEntry>> LoadPadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<PadEntry> entries;
  std::string line;
  bool pending = false;
  std::streamsize left = kMostPadBytes;
  const auto end_line = [&] {
    // Lines past the limit are still read but dropped.
    if (static_cast<std::int32_t>(entries.size()) < kMostPadEntries) {
      entries.push_back(SplitPadLine(line));
    }
    line.clear();
    pending = false;
  };
  // Reaching the byte limit ends the loop like the end of the file; a line cut there is still
  // listed.
  for (int ch = in.get(); ch != std::char_traits<char>::eof() && left-- > 0; ch = in.get()) {
    const char c = static_cast<char>(ch);
    if (c == '\r' || c == '\n') {
      end_line();
      if (c == '\r' && in.peek() == '\n') in.get();
      continue;
    }
    // Set even for characters beyond the width. It makes an unterminated last line count, while a
    // file that ends in a line end gets no extra empty entry.
    pending = true;
    if (line.size() < kPadLineWidth) {
      // The cast matters where char is signed: bytes from 0x80 up would be negative and turn into
      // blanks. Tabs do become blanks here.
      line.push_back(static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? ' ' : c);
    }
  }
  if (pending) end_line();
  return entries;
}

PadTarget ParsePadTarget(std::string_view argument, bool personal_allowed) {
  PadTarget t;
  t.word = FirstWord(argument);
  const std::string upper = pf::AsciiUpper(t.word);
  if (const std::optional<std::int32_t> n = Number(t.word)) {
    t.kind = PadTarget::Kind::kConference;
    t.conference = *n;
  } else if (upper == "NETMAIL") {
    t.kind = PadTarget::Kind::kNetmail;
  } else if (personal_allowed && upper == "PERSONAL") {
    t.kind = PadTarget::Kind::kPersonal;
    bool direct = false;
    bool keyword = false;
    for (const std::string& word : pf::SplitAtBlanksAndTabs(argument)) {
      const std::string w = pf::AsciiUpper(word);
      direct = direct || w == "DIRECT";
      keyword = keyword || w == "KEYWORD";
    }
    // Both flags start out true and are replaced only when a limiting word was found. "PERSONAL
    // KEYWORD" gives direct false and keyword true; "PERSONAL" alone keeps both.
    if (direct || keyword) {
      t.direct = direct;
      t.keyword = keyword;
    }
  }
  return t;
}

NewMessagePreset ParseNewSwitches(std::string_view argument) {
  NewMessagePreset p;
  p.to = pf::Cut(SwitchValue(argument, 'T'), kPresetToWidth);
  p.subject = pf::Cut(SwitchValue(argument, 'S'), kPresetSubjectWidth);
  // Left uncut, since a shortened path would name another file.
  p.import_file = SwitchValue(argument, 'I');
  p.dest_address = pf::Cut(SwitchValue(argument, 'A'), kPresetAddressWidth);
  return p;
}

std::string PadTargetErrorText(std::string_view word) {
  return "ERROR WITH *NEW " + std::string(word) + " COMMAND";
}

void RunPadCommand(PadActions& a, std::string_view line) {
  const PadCommand c = ParsePadCommand(line);
  switch (c.kind) {
    case PadCommandKind::kRead:
      Read(a, c);
      return;
    case PadCommandKind::kNew:
      New(a, c);
      return;
    case PadCommandKind::kView:
      WithFile(a, c, a.view_file);
      return;
    case PadCommandKind::kDos:
      RunProgram(a, c);
      return;
    case PadCommandKind::kForm:
      WithFile(a, c, a.fill_form);
      return;
    case PadCommandKind::kEdit:
      if (pf::TrimBlanksAndTabs(c.argument).empty()) {
        // The default pad file is used as it stands, without going through PadFile.
        Call(a, a.edit_file, a.pad_file);
      } else {
        WithFile(a, c, a.edit_file);
      }
      return;
    case PadCommandKind::kUnknown:
      Notice(a, c.word + " " + c.argument);
      return;
  }
}

bool ShowPadMenu(PadActions& a, const PadMenuLook& look, const fs::path& file) {
  // The entries are loaded once, so changes a command makes to the file show up when the menu is
  // next opened.
  const std::optional<std::vector<PadEntry>> entries = LoadPadFile(file);
  if (!entries) {
    Notice(a, pf::FormatText(look.missing_notice, file.filename().string()));
    return false;
  }
  // An empty file still counts as opened, hence true.
  if (entries->empty()) {
    Notice(a, file.filename().string() + " has no entries.");
    return true;
  }
  pf::PickListSpec spec;
  spec.count = static_cast<std::int32_t>(entries->size());
  spec.item_text = [&entries](std::int32_t index) {
    // The pick list counts from 1, the vector from 0; the same shift applies to picked.index
    // below.
    return (*entries)[static_cast<std::size_t>(index - 1)].label;
  };
  spec.row = 6;
  spec.col = 10;
  spec.height = 15;
  spec.title = look.title;
  spec.on_help = look.on_help;
  pf::PickPosition position;
  for (;;) {
    const pf::PickResult picked = pf::RunPickList(a.kit, spec, look.colours, position);
    if (picked.outcome != pf::PickOutcome::kChosen) return true;
    RunPadCommand(a, (*entries)[static_cast<std::size_t>(picked.index - 1)].command);
  }
}

}  // namespace poread::outbound
