#pragma once
// The configuration record: every user setting in one fixed-layout image of 4628 bytes.
//
// POREAD.CFG is an exact byte image of this record: no header, no padding, no checksum.
// The record lives for the whole run. Each setting is reached by name through a typed
// field descriptor (`rec.Get(kInboundMailDirectory)`); descriptors carry the 0-based byte
// offset into the image, so no other code ever spells an offset. Settings that have a
// configuration screen are named after their screen label, the few without one after
// their record name (`ConfigVersion`, `AreaListTracking`, `FiftyLineMode`, ...).
//
// Encodings: a string field of capacity N takes N + 1 bytes, byte 0 the length and the
// characters after it; bytes beyond the length are kept as they were. A yes/no field is
// one byte (0 = No, 1 = Yes); a choice field is one byte holding the index of a word; a
// byte field is unsigned 8-bit; an int16 field is signed 16-bit little-endian. Reserved
// bytes have no use in this version and are carried unchanged through load and save.
//
// ConfigFields() lists every field of the image in file order with its screen label,
// kind, offset, width, accepted range and default; the new record is built from it, and
// the build checks that the list covers the image exactly once.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace poread::config {

inline constexpr std::size_t kConfigRecordSize = 4628;
/// The version tag of this layout; every save writes it.
inline constexpr std::string_view kCurrentConfigVersion = "PO4.01P";

// ---------------------------------------------------------------------------------------
// Field descriptors

/// Length-prefixed text of at most `capacity` characters (capacity + 1 bytes).
struct StringField {
  std::uint16_t offset;
  std::uint8_t capacity;
  constexpr std::uint16_t width() const { return static_cast<std::uint16_t>(capacity + 1); }
};
/// Yes/no byte.
struct FlagField {
  std::uint16_t offset;
  static constexpr std::uint16_t width() { return 1; }
};
/// Unsigned byte.
struct ByteField {
  std::uint16_t offset;
  static constexpr std::uint16_t width() { return 1; }
};
/// Signed 16-bit little-endian number.
struct Int16Field {
  std::uint16_t offset;
  static constexpr std::uint16_t width() { return 2; }
};
/// One byte holding the index of a word of `words`; read and written as the enum `E`.
/// Any stored byte is returned as it is, even one past the word list.
template <typename E>
struct ChoiceField {
  std::uint16_t offset;
  std::span<const std::string_view> words;
  static constexpr std::uint16_t width() { return 1; }
};
/// Bytes without a use in this version; readable for diagnosis, never changed by name.
struct ReservedField {
  std::uint16_t offset;
  std::uint16_t width;
};

enum class WhenToQuote : std::uint8_t { kNever = 0, kAlways = 1, kPrompt = 2 };
enum class PrintFormfeeds : std::uint8_t { kNever = 0, kBefore = 1, kAfter = 2 };
enum class SortMethod : std::uint8_t {
  kNumber = 0,
  kThread = 1,
  kRecipient = 2,
  kAuthor = 3,
  kDate = 4
};

inline constexpr std::array<std::string_view, 3> kWhenToQuoteWords{"NEVER", "ALWAYS", "PROMPT"};
inline constexpr std::array<std::string_view, 3> kPrintFormfeedsWords{"NEVER", "BEFORE", "AFTER"};
inline constexpr std::array<std::string_view, 5> kSortMethodWords{"NUMBER", "THREAD", "RECIPIENT",
                                                                  "AUTHOR", "DATE"};

// Every field of the image, in file order. The comment after a descriptor is its screen
// label where that is not obvious from the name.
inline constexpr ReservedField kReserved0{0, 1};
inline constexpr StringField kConfigVersion{1, 12};
inline constexpr StringField kConfigRevision{14, 12};
inline constexpr ReservedField kReserved27{27, 4};
inline constexpr ReservedField kReserved31{31, 11};
inline constexpr FlagField kDisplayEditorStatusLines{42};
inline constexpr ReservedField kReserved43{43, 3};
/// 1 = replies get no MSGID and REPLY kludge lines.
inline constexpr ByteField kNoMsgIdKludges{46};
inline constexpr StringField kExternalEditorProgramFilename{47, 75};
inline constexpr StringField kOptionalQuoteProgram{123, 75};
inline constexpr StringField kExpansionCommand{199, 75};
inline constexpr StringField kCompressionCommand{275, 75};
inline constexpr ReservedField kReserved351{351, 1};
inline constexpr FlagField kUseArchiverDetector{352};
inline constexpr ReservedField kReserved353{353, 2};
inline constexpr StringField kInboundMailDirectory{355, 79};
inline constexpr StringField kOutboundMailDirectory{435, 79};
inline constexpr StringField kTemporaryWorkDirectory{515, 79};
/// 1 = the mail gatherer and packet close keep per-area list state.
inline constexpr ByteField kAreaListTracking{595};
inline constexpr FlagField kKeepBbsInformation{596};
inline constexpr FlagField kSkipAutoBulletins{597};
inline constexpr FlagField kSkipMailDotCommands{598};
inline constexpr FlagField kAutoJoinConferences{599};
inline constexpr ReservedField kReserved600{600, 76};
inline constexpr StringField kAttachFilePath{676, 79};
/// "POREAD.LOG Path       :": directory of poread.log; empty = program directory; a value
/// beginning "NUL" = no log.
inline constexpr StringField kPoreadLogPath{756, 79};
inline constexpr ReservedField kReserved836{836, 80};
/// "Signature or @File Name : "
inline constexpr StringField kSignatureOrFileName{916, 77};
inline constexpr StringField kQuoteCharacters{994, 6};
inline constexpr ChoiceField<WhenToQuote> kWhenToQuote{1001, kWhenToQuoteWords};
inline constexpr ByteField kViewMessageWidth{1002};
inline constexpr ByteField kQuoteWidth{1003};
inline constexpr FlagField kDisplaySeenByLine{1004};
inline constexpr FlagField kUseEscapeToQuitPondra{1005};
inline constexpr FlagField kUseInternalZipper{1006};
inline constexpr FlagField kSkipConferenceAlreadyRead{1007};
inline constexpr ByteField kExternalEditorTabsExpansion{1008};
inline constexpr FlagField kStripReplyToken{1009};
inline constexpr ChoiceField<PrintFormfeeds> kUsePrintFormfeeds{1010, kPrintFormfeedsWords};
inline constexpr ChoiceField<SortMethod> kSortMethod{1011, kSortMethodWords};
inline constexpr Int16Field kLeftColumnPosition{1012};
inline constexpr Int16Field kSmallEditorTopRowPosition{1014};
inline constexpr Int16Field kRightColumnPosition{1016};
inline constexpr Int16Field kSmallEditorBottomRowPosition{1018};
inline constexpr ByteField kSmallEditorWordWrapWidth{1020};
inline constexpr Int16Field kMaximumLines{1021};
inline constexpr StringField kAltBBossCommand{1023, 79};
/// "Bottom Row during VGA 43/50 mode  :"
inline constexpr ByteField kBottomRowDuringVga4350Mode{1103};
inline constexpr ReservedField kReserved1104{1104, 1};
/// 1 = each area's message list is kept in a file named after the area, extension ".mhi".
inline constexpr ByteField kKeepAreaLists{1105};
inline constexpr FlagField kStandardBellOn{1106};
inline constexpr FlagField kPondraMusicPlayerOn{1107};
inline constexpr Int16Field kStandardBellFrequency{1108};
inline constexpr Int16Field kStandardBellDelay{1110};
inline constexpr FlagField kDirectMailBeeper{1112};
inline constexpr StringField kFromFieldListFilename{1113, 79};
inline constexpr StringField kToFieldListFilename{1193, 79};
inline constexpr StringField kToNetMailListFilename{1273, 79};
inline constexpr ReservedField kReserved1353{1353, 80};
inline constexpr StringField kNetmailFlagsListFilename{1433, 79};
inline constexpr StringField kImportListFileName{1513, 79};
inline constexpr StringField kFileCabinetListFileName{1593, 79};
inline constexpr StringField kFileCabinetExtension{1673, 3};
inline constexpr StringField kPrinterPort{1677, 79};
inline constexpr StringField kFaxFilePickList{1757, 79};
inline constexpr StringField kFaxStorageDirectory{1837, 79};
inline constexpr ByteField kTabExpansionValue{1917};
inline constexpr FlagField kTurnOffTickerTape{1918};
inline constexpr ReservedField kReserved1919{1919, 10};
/// 1 = the reply origin block starts with a "---" line.
inline constexpr ByteField kTearLineDashes{1929};
/// 1 = that line uses the byte 254 between blanks instead of " * ".
inline constexpr ByteField kTearLineBlockMarker{1930};
/// 1 = conference names from packet control files pass the national-character conversion.
inline constexpr ByteField kConvertNationalChars{1931};
/// Initial editor mode flag of a new reply.
inline constexpr ByteField kReplyEditorMode{1932};
inline constexpr StringField kFileCabinetDirectory{1933, 79};
inline constexpr StringField kSaveFileCabinetProgram{2013, 79};
inline constexpr StringField kFileCabinetViewerProgram{2093, 79};
inline constexpr StringField kMailProcessProgram{2173, 79};
inline constexpr StringField kSpellCheckerProgram{2253, 79};
inline constexpr ReservedField kReserved2333{2333, 5};
inline constexpr StringField kTagLineManager{2338, 79};
inline constexpr FlagField kUseSmallMsgEditorAsDefault{2418};
inline constexpr StringField kAltCCommCommand{2419, 79};
inline constexpr StringField kAltEEditorCommand{2499, 79};
inline constexpr StringField kAltJDosCommand{2579, 79};
inline constexpr FlagField kBackupLastReplyFile{2659};
inline constexpr FlagField kPacketListFileCheck{2660};
inline constexpr ReservedField kReserved2661{2661, 51};
inline constexpr FlagField kSkipMailKludgeLines{2712};
inline constexpr FlagField kFollowPrivateMessage{2713};
inline constexpr FlagField kTurnOnAnsiMail{2714};
inline constexpr FlagField kUseMouseIfAvailable{2715};
inline constexpr ByteField kSaveMenuDefaultOption{2716};
/// Selection option applied when an area is entered.
inline constexpr ByteField kAreaEntryMarkA{2717};
/// Second such option.
inline constexpr ByteField kAreaEntryMarkB{2718};
inline constexpr FlagField kSkipMailAlreadyRead{2719};
inline constexpr FlagField kSearchOnlySelectedAreas{2720};
inline constexpr FlagField kClearScreenForDosCall{2721};
inline constexpr FlagField kAutoAdvanceOnTagMail{2722};
/// 1 = behave as with the "-DV" switch.
inline constexpr ByteField kDesqviewAware{2723};
inline constexpr StringField kDeletionCommand{2724, 75};
inline constexpr StringField kViewCommand{2800, 75};
inline constexpr FlagField kSkipMailMarkedForDeletion{2876};
/// Set when the user switches to 43/50 rows; restores that mode at start-up.
inline constexpr ByteField kFiftyLineMode{2877};
inline constexpr FlagField kMinimizePromptDelays{2878};
inline constexpr FlagField kUseShortTitlePickList{2879};
/// "Use REP Extension Only   : "
inline constexpr FlagField kUseRepExtensionOnly{2880};
inline constexpr StringField kSubjectListFileName{2881, 79};
inline constexpr FlagField kCheckProgramExistence{2961};
/// Set by the "-KW" switch: work files are not erased.
inline constexpr ByteField kKeepWorkFiles{2962};
inline constexpr StringField kCrashCallPath{2963, 79};
inline constexpr ReservedField kReserved3043{3043, 1};
inline constexpr StringField kFaxPhoneBookPickList{3044, 79};
/// Minutes; 0 = never.
inline constexpr Int16Field kScreenSaverTime{3124};
inline constexpr StringField kScreenSaverPassword{3126, 9};
inline constexpr FlagField kHideDesktopStatusLine{3136};
inline constexpr ByteField kScreenSaverArtCode{3137};
/// "Tag line or @File Name  : "
inline constexpr StringField kTagLineOrFileName{3138, 79};
/// "Add Drives/Dirs to Loader: "
inline constexpr FlagField kAddDrivesDirsToLoader{3218};
inline constexpr StringField kPondraNodelistPath{3219, 79};
inline constexpr ReservedField kReserved3299{3299, 1};
inline constexpr StringField kFaxCoverFilePickList{3300, 79};
inline constexpr FlagField kUseSpeechFriendlyInterface{3380};
inline constexpr FlagField kSpeakFirstPageForNewMessages{3381};
inline constexpr ReservedField kReserved3382{3382, 1};
inline constexpr FlagField kReaderScrollBarAtTop{3383};
inline constexpr FlagField kUseTalkingCursorForNormalList{3384};
inline constexpr FlagField kUseTalkingCursorForReader{3385};
inline constexpr FlagField kUseTalkingCursorForMenus{3386};
inline constexpr FlagField kUseTalkingCursorForMessageList{3387};
inline constexpr FlagField kUseTalkingCursorForForms{3388};
inline constexpr FlagField kUseTalkingCursorForHelp{3389};
inline constexpr FlagField kUseReaderTalkingQuoter{3390};
inline constexpr FlagField kUseReaderGrammerMode{3391};
inline constexpr StringField kAltPPickListEditor{3392, 79};
/// "Mouse Screen Mask (Hex) : ": soft mouse cursor screen mask.
inline constexpr Int16Field kMouseScreenMask{3472};
/// "Mouse Cursor Mask (Hex) : ": soft mouse cursor mask.
inline constexpr Int16Field kMouseCursorMask{3474};
inline constexpr ReservedField kReserved3476{3476, 18};
/// PROMPT of the DOS shell.
inline constexpr StringField kShellPrompt{3494, 127};
/// List file of saved search rules.
inline constexpr StringField kSearchRulesList{3622, 79};
inline constexpr ReservedField kReserved3702{3702, 48};
inline constexpr StringField kPondraSystemPath{3750, 79};
inline constexpr StringField kFileNameOfStolenTags{3830, 79};
/// Text removed from subjects before thread comparison.
inline constexpr StringField kSubjectStripText{3910, 91};
inline constexpr FlagField kCheckForVocalEyesSpeechSystem{4002};
inline constexpr StringField kReplyHeader{4003, 79};
/// Directory of "FORUMS.VDK"; empty = program directory.
inline constexpr StringField kForumsVdkDirectory{4083, 79};
/// Editor command for the door keyword file, %1 = file.
inline constexpr StringField kDoorKeywordEditor{4163, 79};
inline constexpr StringField kAltVViewerCommand{4243, 79};
/// When not empty, replaces the from-address of new, reply and forwarded netmail.
inline constexpr StringField kFixedFromAddress{4323, 60};
/// Carried for older files; no use beyond being cleared by the upgrade.
inline constexpr StringField kFixedFromAddress2{4384, 60};
inline constexpr StringField kSearchSpecification{4445, 100};
inline constexpr FlagField kSupportQwkKludgeLines{4546};
/// Kludge lines of replies for packet type 4.
inline constexpr ByteField kType4KludgeLines{4547};
inline constexpr StringField kToInternetListFileName{4548, 79};

// ---------------------------------------------------------------------------------------
// The field table

enum class FieldKind : std::uint8_t { kString, kYesNo, kChoice, kByte, kInt16, kReserved };

/// How the upper end of a numeric range is found.
enum class RangeLimit : std::uint8_t {
  kFixed,             ///< `max` as given
  kScreenRowsLessOne  ///< the screen rows minus 1 (`max` holds the value for 50 rows)
};

/// How a configuration screen shows and accepts a number.
enum class NumberFormat : std::uint8_t { kDecimal, kHex4 };

/// One field of the image as the configuration screens and diagnostics see it.
struct ConfigFieldInfo {
  std::string_view name;       ///< descriptor name without its "k" ("InboundMailDirectory")
  std::string_view label;      ///< screen label exactly as shown, empty when no screen
  std::string_view alt_label;  ///< the label of a second screen showing it, usually empty
  FieldKind kind;
  std::uint16_t offset;
  std::uint16_t width;  ///< bytes in the image (a string's capacity is width - 1)
  std::int32_t min;     ///< accepted range of numbers (yes/no 0..1, choice 0..words-1)
  std::int32_t max;
  RangeLimit max_rule;
  NumberFormat format;
  std::span<const std::string_view> choices;  ///< the words of a choice field
  /// New-record contents: the text of a string field; for a reserved field the raw bytes
  /// (empty = zeros).
  std::string_view default_text;
  std::int32_t default_number;  ///< new-record value of a numeric, yes/no or choice field
};

/// Every field of the image in file order, reserved runs included; they cover offsets
/// 0..4627 exactly once.
std::span<const ConfigFieldInfo> ConfigFields();

/// The field whose screen label (or alternate label) or name equals `label_or_name`
/// exactly; nullptr when none does.
const ConfigFieldInfo* FindConfigField(std::string_view label_or_name);

// ---------------------------------------------------------------------------------------
// The record

/// The configuration record: a 4628-byte image with typed access by field descriptor.
/// A default-constructed record is the new record (the program's defaults).
class ConfigRecord {
 public:
  static constexpr std::size_t kSize = kConfigRecordSize;
  using Image = std::array<std::uint8_t, kSize>;

  ConfigRecord();

  std::string Get(StringField field) const;
  /// Stores `text` when it fits the field's capacity and returns true; a longer text is
  /// refused (false) and the field keeps its value. Bytes past the new length are kept.
  bool Set(StringField field, std::string_view text);
  /// True when `text` fits the field.
  static bool Fits(StringField field, std::string_view text) {
    return text.size() <= field.capacity;
  }

  /// Any byte other than 0 counts as yes.
  bool Get(FlagField field) const;
  /// Writes 1 for yes, 0 for no.
  void Set(FlagField field, bool yes);

  std::uint8_t Get(ByteField field) const;
  void Set(ByteField field, std::uint8_t value);

  std::int16_t Get(Int16Field field) const;
  void Set(Int16Field field, std::int16_t value);

  template <typename E>
  E Get(ChoiceField<E> field) const {
    return static_cast<E>(image_[field.offset]);
  }
  template <typename E>
  void Set(ChoiceField<E> field, E value) {
    image_[field.offset] = static_cast<std::uint8_t>(value);
  }

  /// The bytes of a reserved run, for diagnosis; they are never changed by name.
  std::span<const std::uint8_t> Get(ReservedField field) const;

  /// The whole image, as read from and written to POREAD.CFG.
  const Image& image() const { return image_; }
  Image& image() { return image_; }

  bool operator==(const ConfigRecord&) const = default;

 private:
  Image image_;
};

/// Reads `path` into `record` from its start: a shorter file fills only its first bytes and
/// leaves the rest as it was; of a longer file only the first 4628 bytes are read.
/// Returns 0 when read (wholly or partly), -1 when the file cannot be opened, otherwise the
/// system error code of the failed read (the bytes read before it stay in the record).
std::int16_t LoadConfig(ConfigRecord& record, const std::filesystem::path& path);

/// Sets `ConfigVersion` to "PO4.01P" and writes the whole record to `path` through a
/// temporary file renamed into place, so the old file stays whole until the new one is
/// complete. Returns 0 when written, -1 when the file cannot be created, otherwise the
/// system error code.
std::int16_t SaveConfig(ConfigRecord& record, const std::filesystem::path& path);

}  // namespace poread::config
