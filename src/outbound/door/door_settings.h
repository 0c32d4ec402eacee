#pragma once
// The user's settings at the mail door, changed offline. The door sends its copy with the
// packet as DUSRCFG.DAT (and the keyword file DUSRCFG.KW); the changed copy is written as
// RUSRCFG.DAT (and RUSRCFG.KW) in the work directory, where packing the reply picks up
// every "rusr*.*" file. Only packets whose door takes offline configuration offer this.
//
// The settings file (little-endian): a 120-byte header, then N conference entries of three
// bytes each (int16 conference number, one byte, nonzero = selected at the door), N being
// the 16-bit count at header offset 8. Header bytes 2 and 3 hold the archiver and protocol
// codes, bytes 4 to 7 and 11 option bits, byte 10 the door menu help level; every other
// byte, and every bit no option names, belongs to the door and is written back as read.
// A file whose length is not exactly 120 + 3 x N bytes (cut short, with trailing bytes, or
// laid out by another door version) is refused as a whole and left untouched.
//
// Every operation works on RUSRCFG.DAT when it exists, else on DUSRCFG.DAT (names matched
// without regard to case). Saving writes the whole file under a temporary name and renames
// it to RUSRCFG.DAT; a DUSRCFG.DAT it came from is removed afterwards, so the door's copy
// never goes out unchanged.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/editors/message_editor.h"
#include "outbound/support/outbound_context.h"
#include "platform/kit/entry_screen.h"
#include "store/reader/conference_screens.h"

namespace poread::outbound {

inline constexpr std::string_view kDoorSettingsFile = "DUSRCFG.DAT";
inline constexpr std::string_view kChangedSettingsFile = "RUSRCFG.DAT";
inline constexpr std::string_view kDoorKeywordsFile = "DUSRCFG.KW";
inline constexpr std::string_view kChangedKeywordsFile = "RUSRCFG.KW";
inline constexpr std::string_view kDoorArchiverList = "ARCHIVER.LST";
inline constexpr std::string_view kDoorProtocolList = "PROTOCOL.LST";

inline constexpr std::size_t kDoorHeaderSize = 120;
inline constexpr std::size_t kDoorEntrySize = 3;

/// Help topics of the screens.
inline constexpr int kDoorOptionsHelp = 700;
inline constexpr int kDoorArchiverHelp = 265;
inline constexpr int kDoorProtocolHelp = 266;

/// Shown when the settings could not be written back.
inline constexpr std::string_view kDoorSaveProblem = "Problem Saving Off-Line Data";
/// Shown (with the file's name in front) when a settings file is refused.
inline constexpr std::string_view kDoorSettingsRefused =
    " is damaged or was written by another door version; your door settings cannot be "
    "changed offline with this packet.";

/// Header offsets of the fields the reader changes.
inline constexpr std::size_t kDoorArchiverAt = 2;
inline constexpr std::size_t kDoorProtocolAt = 3;
inline constexpr std::size_t kDoorCountAt = 8;
inline constexpr std::size_t kDoorHelpLevelAt = 10;

/// One option of the options screen: the bit `mask` of header byte `offset`, shown on
/// window row `row` of the left or the right column.
struct DoorOption {
  std::string_view label;
  std::size_t offset = 0;
  std::uint8_t mask = 0;
  int row = 0;
  bool right = false;
};

/// The help level's label; it sits on row 8 of the left column.
inline constexpr std::string_view kDoorHelpLevelLabel = "Door Menu Help Level      :";
inline constexpr int kDoorHelpLevelRow = 8;

/// The options in screen order: the left column top to bottom, then the right column.
std::span<const DoorOption> DoorOptions();

/// One conference entry after the header.
struct DoorConferenceEntry {
  std::int16_t ConfNumber = 0;
  std::uint8_t Selected = 0;
  friend bool operator==(const DoorConferenceEntry&, const DoorConferenceEntry&) = default;
};

/// The settings file in memory.
struct DoorSettings {
  std::array<std::uint8_t, kDoorHeaderSize> header{};
  std::vector<DoorConferenceEntry> entries;
};

enum class DoorSettingsStatus : std::uint8_t {
  kOk,
  kMissing,  ///< neither file could be opened
  kRefused,  ///< the file's length does not fit its header (see the top of this file)
};

/// A settings file as read.
struct DoorSettingsFile {
  DoorSettingsStatus status = DoorSettingsStatus::kMissing;
  std::filesystem::path path;  ///< the file read (empty when missing)
  bool from_door = false;      ///< the door's own copy (DUSRCFG.DAT) was read
  DoorSettings settings;
};

/// Parses the bytes of a settings file; nothing when their length does not fit.
std::optional<DoorSettings> ParseDoorSettings(std::span<const std::uint8_t> bytes);
/// The file form of `settings` (the count at offset 8 is taken from the entries).
std::vector<std::uint8_t> DoorSettingsBytes(const DoorSettings& settings);

/// Reads RUSRCFG.DAT, else DUSRCFG.DAT, from `work_dir`.
DoorSettingsFile ReadDoorSettings(const std::filesystem::path& work_dir);
/// Writes `settings` as RUSRCFG.DAT in `work_dir` (see the top of this file). False when
/// it could not be written; the file read stays as it was then.
bool SaveDoorSettings(const std::filesystem::path& work_dir, const DoorSettingsFile& read,
                      const DoorSettings& settings);

/// What the door screens need besides the outbound context.
struct DoorScreens {
  platform::EntryColours entry_colours;
  /// Shows a help topic (may be empty).
  std::function<void(int topic)> show_help;
};

/// The options screen; accepting it (F10) saves. True when saved.
bool EditDoorOptions(OutboundContext& ctx, const DoorScreens& screens);
/// The door's archiver and transfer protocol from the lists the door sent. True when a
/// choice was saved.
bool ChooseDoorArchiver(OutboundContext& ctx, const DoorScreens& screens);
bool ChooseDoorProtocol(OutboundContext& ctx, const DoorScreens& screens);
/// The conferences selected at the door, through the conference list's door-selection
/// mode. Enter accepts the marks and saves them; Esc leaves the file and the marks of
/// the conference table as the file has them. True when saved.
bool SelectDoorConferences(OutboundContext& ctx, store::ConferenceScreens& conferences);
/// The keyword file: RUSRCFG.KW, started from DUSRCFG.KW when it does not exist yet,
/// edited by "DoorKeywordEditor" when that is set, else in the small editor.
void EditDoorKeywords(OutboundContext& ctx, const config::EditorEnvironment& editors);

}  // namespace poread::outbound
