/*
 * Reads, edits and saves the mail door's settings in the work directory: a fixed header followed
 * by conference entries. Each settings editor loads the file through OpenSettings, changes a copy
 * and writes it with Save; leaving the editor without accepting writes nothing. The first save of
 * a file that came from the door stores it under the changed-settings name and removes the door's
 * own, and from then on the changed one is read and rewritten. The keyword list is a separate file
 * with a similar split, but there the door's file is copied and kept.
 */
#include "outbound/door/door_settings.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include "intake/archives/file_copy.h"
#include "platform/data/byte_io.h"
#include "platform/data/string_list.h"
#include "platform/kit/memo_editor.h"
#include "platform/kit/notice.h"
#include "platform/kit/pick_list.h"
#include "platform/os/dos_files.h"
#include "platform/text/text.h"
#include "session/services/text_ids.h"
#include "store/conferences/conference_table.h"

namespace poread::outbound {
namespace {

namespace fs = std::filesystem;
namespace pf = platform;
namespace text_id = session::text;

constexpr int kNoticeSeconds = 10;

// A packet of this type lets the user change only the first three options and the help
// level.
constexpr std::uint8_t kPacketBlueWave = 4;
constexpr int kChangeableOptionsOfBlueWave = 3;

// Each row gives the label, the header byte, the bit in that byte, the screen row and whether it
// stands in the right column. Order matters: the first three are the ones that stay changeable for
// a packet of type 4.
constexpr DoorOption kOptions[] = {
    {"Use Door Ansi Graphics    :", 4, 0x01, 1, false},
    {"Scan Your Own Mail        :", 4, 0x08, 2, false},
    {"Use Door Menu Hot Keys    :", 4, 0x02, 3, false},
    {"Scan for New Files        :", 5, 0x04, 4, false},
    {"Accept Group Mail         :", 4, 0x04, 5, false},
    {"Use Vacation Saver Mail   :", 6, 0x04, 6, false},
    {"Scan For News Bulletins   :", 6, 0x08, 7, false},
    {"Use IBM Characters        :", 6, 0x10, 9, false},
    {"Use Packet Extension      :", 7, 0x40, 10, false},
    {"Send Selected Areas Only  :", 7, 0x08, 11, false},
    {"Use Flex Assistant        :", 7, 0x80, 1, true},
    {"Show Areas with Mail Only :", 5, 0x40, 2, true},
    {"Skip RIP Graphics         :", 11, 0x02, 3, true},
    {"Use Auto Pondra Starter   :", 7, 0x01, 4, true},
    {"Search Message Body       :", 11, 0x04, 5, true},
    {"Send REPLY Receipt        :", 6, 0x20, 6, true},
    {"QWK: Strip Kludges Lines  :", 6, 0x80, 7, true},
    {"QWK: Send NDX index files :", 6, 0x40, 8, true},
    {"QWK: Perform Word Wrapping:", 11, 0x01, 9, true},
    {"Colorized New Files List  :", 11, 0x08, 10, true},
};

// Window columns of the labels and of their entries.
constexpr int kLeftLabel = 2;
constexpr int kLeftEntry = 30;
constexpr int kRightLabel = 40;
constexpr int kRightEntry = 68;
const pf::ScreenRect kOptionsWindow{4, 2, 0, 76};

// The door's list windows.
constexpr int kListRow = 10;
constexpr int kListCol = 10;
constexpr int kListHeight = 10;

std::optional<std::vector<std::uint8_t>> ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>());
}

void Notice(OutboundContext& ctx, std::string_view text) {
  pf::TimedNotice(ctx.kit(), text, kNoticeSeconds);
}

// The settings to work on, or nothing after telling the user why there are none.
std::optional<DoorSettingsFile> OpenSettings(OutboundContext& ctx) {
  DoorSettingsFile read = ReadDoorSettings(ctx.work_dir);
  switch (read.status) {
    case DoorSettingsStatus::kOk:
      return read;
    case DoorSettingsStatus::kMissing:
      Notice(ctx, ctx.Text(text_id::kNoDoorSettings));
      break;
    case DoorSettingsStatus::kRefused:
      Notice(ctx, read.path.filename().string() + std::string(kDoorSettingsRefused));
      break;
  }
  return std::nullopt;
}

bool Save(OutboundContext& ctx, const DoorSettingsFile& read, const DoorSettings& settings) {
  if (SaveDoorSettings(ctx.work_dir, read, settings)) return true;
  Notice(ctx, kDoorSaveProblem);
  return false;
}

// The word of text 242 that names the list (0: archiver, 1: protocol).
std::string ListWord(const OutboundContext& ctx, int which) {
  // Each turn takes the next word off the front, so "Archiver Protocol" gives "Protocol" for 1. A
  // text with too few words gives an empty one.
  std::string_view rest = ctx.Text(text_id::kDoorListNames);
  std::string word;
  for (int i = 0; i <= which; ++i) {
    rest = pf::TrimBlanksLeft(rest);
    const std::size_t end = std::min(rest.find(' '), rest.size());
    word = std::string(rest.substr(0, end));
    rest = rest.substr(end);
  }
  return word;
}

// What sets the two list choices apart: the door's list file, the header byte that holds the
// chosen code, the help topic, and the place of the list's name in text 242.
struct DoorList {
  std::string_view file;
  std::size_t offset;
  int help;
  int word;
};
constexpr DoorList kArchiverList{kDoorArchiverList, kDoorArchiverAt, kDoorArchiverHelp, 0};
constexpr DoorList kProtocolList{kDoorProtocolList, kDoorProtocolAt, kDoorProtocolHelp, 1};

// Lets the user pick a line of the door's list file and stores that line's first character in the
// header as the code. False means nothing was saved: no settings, no list, no choice or a failed
// write.
bool ChooseFromDoorList(OutboundContext& ctx, const DoorScreens& screens, const DoorList& list) {
  std::optional<DoorSettingsFile> read = OpenSettings(ctx);
  if (!read) return false;
  const std::string word = ListWord(ctx, list.word);
  // A line without a character has no code to store: it is not offered.
  std::vector<std::string> lines;
  pf::StringList file_lines;
  const std::optional<fs::path> file = pf::FindNoCase(ctx.work_dir, list.file);
  if (file && file_lines.ReadListFile(*file)) {
    for (const pf::StringItem& item : file_lines) {
      if (!item.text.empty()) lines.push_back(item.text);
    }
  }
  if (lines.empty()) {
    Notice(ctx, ctx.language.Format(text_id::kDoorListMissing, word));
    return false;
  }
  DoorSettings settings = read->settings;
  std::uint8_t& code = settings.header[list.offset];
  pf::PickPosition position;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The highlight starts on the first line with the present code in either case, so a stored 'q'
    // finds a line starting with "Q". The code stored later has the case used in the list.
    if (pf::ToUpper(static_cast<char>(lines[i].front())) == pf::ToUpper(static_cast<char>(code))) {
      position.current = static_cast<std::int32_t>(i + 1);
      break;
    }
  }
  pf::PickListSpec spec;
  spec.count = static_cast<std::int32_t>(lines.size());
  spec.item_text = [&lines](std::int32_t index) {
    return lines[static_cast<std::size_t>(index - 1)];
  };
  spec.row = kListRow;
  spec.col = kListCol;
  spec.height = kListHeight;
  spec.title = word;
  spec.help = static_cast<std::uint16_t>(list.help);
  if (screens.show_help) {
    spec.on_help = [&screens](std::uint16_t help, std::int32_t) { screens.show_help(help); };
  }
  const pf::PickResult picked = pf::RunPickList(ctx.kit(), spec, ctx.lists.colours, position);
  if (picked.outcome != pf::PickOutcome::kChosen) return false;
  code = static_cast<std::uint8_t>(lines[static_cast<std::size_t>(picked.index - 1)].front());
  return Save(ctx, *read, settings);
}

}  // namespace

std::span<const DoorOption> DoorOptions() {
  return kOptions;
}

// Accepts only a file whose size is exactly the header plus the number of entries the header
// states; a cut or padded file gives nothing. The header size is tested first because the count is
// read from inside it. The header is kept whole, so bytes this code does not use survive a save.
std::optional<DoorSettings> ParseDoorSettings(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kDoorHeaderSize) return std::nullopt;
  const std::size_t count = pf::GetU16(bytes, kDoorCountAt);
  if (bytes.size() != kDoorHeaderSize + count * kDoorEntrySize) return std::nullopt;
  DoorSettings settings;
  std::copy_n(bytes.begin(), kDoorHeaderSize, settings.header.begin());
  pf::ByteReader r(bytes.subspan(kDoorHeaderSize));
  settings.entries.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    DoorConferenceEntry entry;
    entry.ConfNumber = r.I16();
    entry.Selected = r.U8();
    settings.entries.push_back(entry);
  }
  return settings;
}

std::vector<std::uint8_t> DoorSettingsBytes(const DoorSettings& settings) {
  std::vector<std::uint8_t> out(settings.header.begin(), settings.header.end());
  // The count is set from the entries at hand, whatever the header held. It has 16 bits, so the
  // list must not pass 65535 entries.
  pf::SetU16(out, kDoorCountAt, static_cast<std::uint16_t>(settings.entries.size()));
  pf::ByteWriter w(out);
  for (const DoorConferenceEntry& entry : settings.entries) {
    w.I16(entry.ConfNumber);
    w.U8(entry.Selected);
  }
  return out;
}

// Looks for the changed file before the door's, so earlier edits win. A file that cannot be opened
// is passed over, but one of the wrong size ends the search as refused: going on from a bad
// changed file to the door's would silently drop the user's changes. When neither can be read the
// status keeps its initial value.
DoorSettingsFile ReadDoorSettings(const fs::path& work_dir) {
  DoorSettingsFile read;
  for (const std::string_view name : {kChangedSettingsFile, kDoorSettingsFile}) {
    const std::optional<fs::path> file = pf::FindNoCase(work_dir, name);
    if (!file || !pf::FileExists(*file)) continue;
    const std::optional<std::vector<std::uint8_t>> bytes = ReadBytes(*file);
    if (!bytes) continue;
    read.path = *file;
    read.from_door = name == kDoorSettingsFile;
    std::optional<DoorSettings> settings = ParseDoorSettings(*bytes);
    if (!settings) {
      read.status = DoorSettingsStatus::kRefused;
      return read;
    }
    read.settings = std::move(*settings);
    read.status = DoorSettingsStatus::kOk;
    return read;
  }
  return read;
}

// The write comes before the removal, so a failed write leaves the door's file in place. A failed
// removal is ignored because ReadDoorSettings tries the changed file first.
bool SaveDoorSettings(const fs::path& work_dir, const DoorSettingsFile& read,
                      const DoorSettings& settings) {
  const fs::path target = read.from_door ? work_dir / kChangedSettingsFile : read.path;
  if (intake::WriteFileSafely(target.string(), DoorSettingsBytes(settings)) != 0) return false;
  if (read.from_door) {
    std::error_code ignored;
    fs::remove(read.path, ignored);
  }
  return true;
}

bool EditDoorOptions(OutboundContext& ctx, const DoorScreens& screens) {
  std::optional<DoorSettingsFile> read = OpenSettings(ctx);
  if (!read) return false;
  DoorSettings settings = read->settings;
  std::array<std::uint8_t, std::size(kOptions)> values{};
  for (std::size_t i = 0; i < values.size(); ++i) {
    values[i] = (settings.header[kOptions[i].offset] & kOptions[i].mask) != 0 ? 1 : 0;
  }
  std::uint8_t help_level = settings.header[kDoorHelpLevelAt];

  pf::EntryScreen es(ctx.kit(), kOptionsWindow, "[ Remote BBS Mail Door Options ]",
                     screens.entry_colours);
  es.SetSubtitle(ctx.Text(text_id::kDoorOptionsHelpLine));
  if (screens.show_help) {
    es.SetHelpHook([&screens](std::uint16_t help) { screens.show_help(help); });
  }
  const bool few = ctx.packet.description.PacketType == kPacketBlueWave;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const DoorOption& option = kOptions[i];
    // The help level goes in just before the left option one row below it, so the entries are
    // added in screen order. If no left option stood on that row, it would not be added at all.
    if (!option.right && option.row == kDoorHelpLevelRow + 1) {
      es.AddWords({kDoorHelpLevelRow, kLeftLabel, kLeftEntry}, kDoorHelpLevelLabel, help_level,
                  {"NOVICE ", "EXPERT ", "GPONDRA"})
          .Help(kDoorOptionsHelp);
    }
    const pf::EntryAt at = option.right ? pf::EntryAt{option.row, kRightLabel, kRightEntry}
                                        : pf::EntryAt{option.row, kLeftLabel, kLeftEntry};
    es.AddYesNo(at, option.label, values[i])
        .Help(kDoorOptionsHelp)
        .Protect(few && i >= kChangeableOptionsOfBlueWave);
  }
  if (es.Run() != pf::kEntryAccept) return false;
  for (std::size_t i = 0; i < values.size(); ++i) {
    // Several options share a byte, so only the option's own bit may change: with 0x05 in byte 4,
    // yes to own mail (0x08) gives 0x0D, and no to group mail (0x04) then leaves 0x09.
    std::uint8_t& byte = settings.header[kOptions[i].offset];
    byte = values[i] != 0 ? static_cast<std::uint8_t>(byte | kOptions[i].mask)
                          : static_cast<std::uint8_t>(byte & ~kOptions[i].mask);
  }
  settings.header[kDoorHelpLevelAt] = help_level;
  return Save(ctx, *read, settings);
}

bool ChooseDoorArchiver(OutboundContext& ctx, const DoorScreens& screens) {
  return ChooseFromDoorList(ctx, screens, kArchiverList);
}

bool ChooseDoorProtocol(OutboundContext& ctx, const DoorScreens& screens) {
  return ChooseFromDoorList(ctx, screens, kProtocolList);
}

// Carries the marks from the file into the conference table, lets the list change them there, and
// carries them back into the file's entries. An entry whose conference is missing from the table
// keeps its old mark, and a conference the file does not name is not added to it.
bool SelectDoorConferences(OutboundContext& ctx, store::ConferenceScreens& conferences) {
  std::optional<DoorSettingsFile> read = OpenSettings(ctx);
  if (!read) return false;
  store::ConferenceTable& table = ctx.packet.conferences;
  // The marks as the file has them, kept to go back to when the user leaves the list.
  for (const DoorConferenceEntry& entry : read->settings.entries) {
    if (const std::optional<std::int32_t> at = table.Find(entry.ConfNumber)) {
      store::ConferenceRec rec;
      table.Get(*at, rec);
      rec.DoorSelected = entry.Selected;
      table.Put(*at, rec);
    }
  }
  std::vector<std::uint8_t> marks;
  // Taken after the file's marks went in, so leaving the list undoes the user's changes and not
  // the load. They are put back by index, so the table must keep its order while the list is open.
  for (std::int32_t i = 0; i < table.ConfCount(); ++i) marks.push_back(table.at(i).DoorSelected);

  const std::int32_t chosen =
      store::SelectConference(conferences, store::ConferenceListKind::kDoorSelection);
  if (chosen == store::kNoConferenceChosen) {
    for (std::int32_t i = 0; i < table.ConfCount(); ++i) {
      store::ConferenceRec rec;
      table.Get(i, rec);
      rec.DoorSelected = marks[static_cast<std::size_t>(i)];
      table.Put(i, rec);
    }
    return false;
  }
  DoorSettings settings = read->settings;
  for (DoorConferenceEntry& entry : settings.entries) {
    if (const std::optional<std::int32_t> at = table.Find(entry.ConfNumber)) {
      entry.Selected = table.at(*at).DoorSelected;
    }
  }
  return Save(ctx, *read, settings);
}

// Edits the changed keyword file, first making one from the door's or, failing that, an empty one.
// The configured command is used when it is not blank and commands can be run; otherwise the small
// editor opens the file.
void EditDoorKeywords(OutboundContext& ctx, const config::EditorEnvironment& editors) {
  const fs::path changed = pf::FindNoCase(ctx.work_dir, kChangedKeywordsFile)
                               .value_or(ctx.work_dir / kChangedKeywordsFile);
  bool started_empty = false;
  if (!pf::FileExists(changed)) {
    const std::optional<fs::path> door = pf::FindNoCase(ctx.work_dir, kDoorKeywordsFile);
    const int copied = door ? intake::CopyFileSafely(door->string(), changed.string()) : -1;
    if (copied != 0) {
      // No keywords from the door (or no copy of them): the user starts a new list.
      if (intake::WriteFileSafely(changed.string(), {}) != 0) {
        Notice(ctx, kDoorSaveProblem);
        return;
      }
      started_empty = true;
    }
  }
  const std::string& command = ctx.config.Get(config::kDoorKeywordEditor);
  if (!pf::TrimControlsAndBlanks(command).empty() && editors.run_command) {
    editors.run_command(config::CommandWithFile(command, changed.string()));
  } else {
    // The editor keeps the previous text as RUSRCFG.BAK, which packing would send to the
    // door with the settings.
    const fs::path backup = pf::MemoBackupName(changed);
    const bool had_backup = pf::FileExists(backup);
    config::SmallEditor(editors,
                        config::ConfiguredSmallEditor(editors, changed.string(),
                                                      ctx.Text(text_id::kDoorKeywordsTitle)));
    std::error_code ignored;
    if (!had_backup) fs::remove(backup, ignored);
  }
  // A list begun here and left empty would tell the door to drop every keyword.
  std::error_code error;
  // Only a list begun here is removed; a keyword file that existed before and was emptied by the
  // user stays. file_size returns the largest value on an error, so a file that cannot be measured
  // does not pass for empty.
  if (started_empty && fs::file_size(changed, error) == 0 && !error) fs::remove(changed, error);
}

}  // namespace poread::outbound
