/*
 * Holds the program's settings as one fixed image and describes each byte of it in a table. Field
 * descriptors supply offsets and widths, the builders turn them into table rows, and the rows
 * carry labels, ranges and defaults. At compile time the table is checked to cover the image
 * without gaps and to hold only defaults that fit, and then the image of a new record is built
 * from it. A ConfigRecord starts as a copy of that image; its accessors work on the bytes
 * directly, without consulting the table. Loading and saving move the whole image at once.
 */
#include "config/record/config_record.h"

#include <cassert>

#include "config/record/record_file.h"
#include "platform/data/byte_io.h"

namespace poread::config {
namespace {

// Row builders: each takes the descriptor, so a field's offset and width are written once.

constexpr ConfigFieldInfo Text(std::string_view name, StringField f, std::string_view label,
                               std::string_view default_text) {
  // The values are positional, here and in the other builders. Neighbours of the same type, such
  // as name and label or minimum and maximum, would swap without an error if the member order of
  // ConfigFieldInfo changed, so all the builders must follow such a change. The range stays 0 to 0
  // because a string is limited by its width.
  return {name,
          label,
          {},
          FieldKind::kString,
          f.offset,
          f.width(),
          0,
          0,
          RangeLimit::kFixed,
          NumberFormat::kDecimal,
          {},
          default_text,
          0};
}

// A flag is a number from 0 to 1, so its default passes through the same range check as other
// numbers. The alternative label serves a setting that is shown under two texts:
// ReaderScrollBarAtTop can be found as "Reader Scroll Bar at Top  :" and as "Top Scroll Bar For
// New Messages     :".
constexpr ConfigFieldInfo YesNo(std::string_view name, FlagField f, std::string_view label,
                                bool default_yes, std::string_view alt_label = {}) {
  return {name,
          label,
          alt_label,
          FieldKind::kYesNo,
          f.offset,
          f.width(),
          0,
          1,
          RangeLimit::kFixed,
          NumberFormat::kDecimal,
          {},
          {},
          default_yes ? 1 : 0};
}

// The stored value counts from 0, so the maximum follows from the word list: three words give the
// range 0 to 2. The size is cast to a signed type before 1 is taken off, so an empty list gives
// -1, which DefaultsFit then refuses, and not a huge unsigned number. The template ties the
// default to the enum of the field.
template <typename E>
constexpr ConfigFieldInfo Choice(std::string_view name, ChoiceField<E> f, std::string_view label,
                                 E default_value) {
  return {name,
          label,
          {},
          FieldKind::kChoice,
          f.offset,
          f.width(),
          0,
          static_cast<std::int32_t>(f.words.size()) - 1,
          RangeLimit::kFixed,
          NumberFormat::kDecimal,
          f.words,
          {},
          static_cast<std::int32_t>(default_value)};
}

// Without explicit limits the whole byte is allowed. Settings that a user types give their own,
// such as 40 to 132 for QuoteWidth; the limits are only recorded here, and ConfigRecord::Set does
// not apply them.
constexpr ConfigFieldInfo Byte(std::string_view name, ByteField f, std::string_view label,
                               std::int32_t default_value, std::int32_t min = 0,
                               std::int32_t max = 255) {
  return {name,      label, {},           FieldKind::kByte,   f.offset,
          f.width(), min,   max,          RangeLimit::kFixed, NumberFormat::kDecimal,
          {},        {},    default_value};
}

// Minimum and maximum have no defaults here, so each 16-bit row has to state its range. With a
// rule other than kFixed the maximum is still stored, and it is this stored number that
// DefaultsFit compares with.
constexpr ConfigFieldInfo Int16(std::string_view name, Int16Field f, std::string_view label,
                                std::int32_t default_value, std::int32_t min, std::int32_t max,
                                RangeLimit max_rule = RangeLimit::kFixed,
                                NumberFormat format = NumberFormat::kDecimal) {
  return {name,   label, {}, FieldKind::kInt16, f.offset, f.width(), min, max, max_rule,
          format, {},    {}, default_value};
}

// Name and labels stay empty, which keeps these rows out of reach of FindConfigField. The default
// bytes are raw: BuildNewRecord copies them without adding a length byte, so a run that holds a
// text must bring its own.
constexpr ConfigFieldInfo Reserved(ReservedField f, std::string_view default_bytes = {}) {
  return {{},
          {},
          {},
          FieldKind::kReserved,
          f.offset,
          f.width,
          0,
          0,
          RangeLimit::kFixed,
          NumberFormat::kDecimal,
          {},
          default_bytes,
          0};
}

// The full signed range, needed for the two mouse masks, where each bit pattern is a possible
// value. Patterns with the top bit set are negative as numbers: the default -256 is the mask FF00
// in hexadecimal.
constexpr std::int32_t kInt16Min = -32768;
constexpr std::int32_t kInt16Max = 32767;
// The small-editor rows may go down to the last row but one; 49 on a 50-row screen.
constexpr std::int32_t kMaxRowLessOne = 49;

// Three reserved runs hold values in a new record. The two texts are stored as
// length-prefixed strings like the fields around them.
constexpr std::string_view kReserved1353Default{
    "\x08"
    "file.lis",
    9};
// The explicit length of 5 keeps the last byte, a zero. A view made from the bare literal would
// end before it and hold only 4 bytes.
constexpr std::string_view kReserved2333Default{"\x01\x01\x07\x0F\x00", 5};
// The length byte 0x0B is 11, for the 5 + 1 + 5 characters that follow, and the view is 12 bytes
// with it. Both must change when the text does. The literals are split because a hex escape takes
// in each hex digit after it: in the value above, an unsplit "\x08file.lis" would swallow the "f"
// into the escape.
constexpr std::string_view kReserved2661Default{
    "\x0B"
    "*.O?? *.Q??",
    12};

// Rows stand in file order, and FieldsTileRecord rejects other orders, so a new setting has to
// take its bytes from a reserved run and split that run around it. Labels are also lookup keys for
// FindConfigField, with their padding, colon and trailing blanks; changing one of these changes
// what callers must pass. Rows with an empty label can be found by name only. The two small-editor
// rows are limited by the screen height as well, which is why they carry a rule beside the number
// 49.
constexpr std::array kFields{
    Reserved(kReserved0),
    Text("ConfigVersion", kConfigVersion, "", kCurrentConfigVersion),
    Text("ConfigRevision", kConfigRevision, "", ""),
    Reserved(kReserved27),
    Reserved(kReserved31),
    YesNo("DisplayEditorStatusLines", kDisplayEditorStatusLines,
          "Display Editor Status Lines       :", true),
    Reserved(kReserved43),
    Byte("NoMsgIdKludges", kNoMsgIdKludges, "", 0),
    Text("ExternalEditorProgramFilename", kExternalEditorProgramFilename,
         "External Editor Program Filename  :", ""),
    Text("OptionalQuoteProgram", kOptionalQuoteProgram, "Optional Quote Program :", ""),
    Text("ExpansionCommand", kExpansionCommand, "Expansion Command     : ", "pkunzip -o %1"),
    Text("CompressionCommand", kCompressionCommand, "Compression Command   : ", "pkzip -m %1"),
    Reserved(kReserved351),
    YesNo("UseArchiverDetector", kUseArchiverDetector, "Use Archiver Detector :", true),
    Reserved(kReserved353),
    Text("InboundMailDirectory", kInboundMailDirectory, "Inbound Mail Directory   :", ""),
    Text("OutboundMailDirectory", kOutboundMailDirectory, "Outbound Mail Directory  :", ""),
    Text("TemporaryWorkDirectory", kTemporaryWorkDirectory, "Temporary Work Directory :", ""),
    Byte("AreaListTracking", kAreaListTracking, "", 1),
    YesNo("KeepBbsInformation", kKeepBbsInformation, "Keep BBS Information     :", true),
    YesNo("SkipAutoBulletins", kSkipAutoBulletins, "Skip Auto Bulletins      :", false),
    YesNo("SkipMailDotCommands", kSkipMailDotCommands, "Skip Mail Dot Commands    :", false),
    YesNo("AutoJoinConferences", kAutoJoinConferences, "Auto Join Conferences     :", true),
    Reserved(kReserved600),
    Text("AttachFilePath", kAttachFilePath, "Attach file Path      :", ""),
    Text("PoreadLogPath", kPoreadLogPath, "POREAD.LOG Path       :", "NUL"),
    Reserved(kReserved836),
    Text("SignatureOrFileName", kSignatureOrFileName, "Signature or @File Name : ", "@SIGN.LIS"),
    Text("QuoteCharacters", kQuoteCharacters, "Quote Characters       :", ""),
    Choice("WhenToQuote", kWhenToQuote, "When to Quote          :", WhenToQuote::kPrompt),
    Byte("ViewMessageWidth", kViewMessageWidth, "View Message Width        :", 80, 0, 132),
    Byte("QuoteWidth", kQuoteWidth, "Quote Width            :", 77, 40, 132),
    YesNo("DisplaySeenByLine", kDisplaySeenByLine, "Display SeenBy Line       :", false),
    YesNo("UseEscapeToQuitPondra", kUseEscapeToQuitPondra, "Use Escape to Quit Pondra:", true),
    YesNo("UseInternalZipper", kUseInternalZipper, "Use Internal Zipper   :", true),
    YesNo("SkipConferenceAlreadyRead", kSkipConferenceAlreadyRead,
          "Skip Conference Already Read      :", false),
    Byte("ExternalEditorTabsExpansion", kExternalEditorTabsExpansion,
         "External Editor Tabs expansion    :", 5, 0, 80),
    YesNo("StripReplyToken", kStripReplyToken, "Strip Reply Token         :", false),
    Choice("UsePrintFormfeeds", kUsePrintFormfeeds,
           "Use Print Formfeeds :", PrintFormfeeds::kAfter),
    Choice("SortMethod", kSortMethod, "Sort Method                       :", SortMethod::kNumber),
    Int16("LeftColumnPosition", kLeftColumnPosition, "Left Column Position :", 1, 1, 80),
    Int16("SmallEditorTopRowPosition", kSmallEditorTopRowPosition,
          "Small Editor Top Row Position     :", 4, 1, kMaxRowLessOne,
          RangeLimit::kScreenRowsLessOne),
    Int16("RightColumnPosition", kRightColumnPosition, "Right Column Position:", 80, 1, 80),
    Int16("SmallEditorBottomRowPosition", kSmallEditorBottomRowPosition,
          "Small Editor Bottom Row Position  :", 16, 1, kMaxRowLessOne,
          RangeLimit::kScreenRowsLessOne),
    Byte("SmallEditorWordWrapWidth", kSmallEditorWordWrapWidth,
         "Small Editor Word Wrap Width      :", 77, 1, 78),
    Int16("MaximumLines", kMaximumLines, "Maximum Lines        :", 150, 1, 999),
    Text("AltBBossCommand", kAltBBossCommand, "ALT B Boss Command    :", ""),
    Byte("BottomRowDuringVga4350Mode", kBottomRowDuringVga4350Mode,
         "Bottom Row during VGA 43/50 mode  :", 40, 1, 49),
    Reserved(kReserved1104),
    Byte("KeepAreaLists", kKeepAreaLists, "", 0),
    YesNo("StandardBellOn", kStandardBellOn, "Standard Bell On        :", true),
    YesNo("PondraMusicPlayerOn", kPondraMusicPlayerOn, "Pondra Music Player On  :", true),
    Int16("StandardBellFrequency", kStandardBellFrequency, "Standard Bell Frequency :", 2000, 0,
          kInt16Max),
    Int16("StandardBellDelay", kStandardBellDelay, "Standard Bell Delay     :", 150, 0, kInt16Max),
    YesNo("DirectMailBeeper", kDirectMailBeeper, "Direct Mail Beeper      : ", true),
    Text("FromFieldListFilename", kFromFieldListFilename,
         "From Field List Filename   : ", "alias.lis"),
    Text("ToFieldListFilename", kToFieldListFilename, "To Field List Filename     : ", "user.lis"),
    Text("ToNetMailListFilename", kToNetMailListFilename,
         "To NetMail List Filename   : ", "matrix.lis"),
    Reserved(kReserved1353, kReserved1353Default),
    Text("NetmailFlagsListFilename", kNetmailFlagsListFilename,
         "Netmail Flags List Filename: ", "netflags.lis"),
    Text("ImportListFileName", kImportListFileName, "Import List FileName       : ", "import.lis"),
    Text("FileCabinetListFileName", kFileCabinetListFileName,
         "File Cabinet List FileName  : ", "cabinet.lis"),
    Text("FileCabinetExtension", kFileCabinetExtension, "File Cabinet Extension      :", "cab"),
    Text("PrinterPort", kPrinterPort, "Printer Port        :", "@PRINT.LIS"),
    Text("FaxFilePickList", kFaxFilePickList, "Fax File PickList      :", "faxfiles.lis"),
    Text("FaxStorageDirectory", kFaxStorageDirectory, "Fax Storage Directory  :", ""),
    Byte("TabExpansionValue", kTabExpansionValue, "Tab Expansion Value       :", 5, 0, 9),
    YesNo("TurnOffTickerTape", kTurnOffTickerTape, "Turn Off Ticker Tape     :", false),
    Reserved(kReserved1919),
    Byte("TearLineDashes", kTearLineDashes, "", 0),
    Byte("TearLineBlockMarker", kTearLineBlockMarker, "", 0),
    Byte("ConvertNationalChars", kConvertNationalChars, "", 1),
    Byte("ReplyEditorMode", kReplyEditorMode, "", 0),
    Text("FileCabinetDirectory", kFileCabinetDirectory, "File Cabinet Directory      :", ""),
    Text("SaveFileCabinetProgram", kSaveFileCabinetProgram, "Save File Cabinet Program   :", ""),
    Text("FileCabinetViewerProgram", kFileCabinetViewerProgram,
         "File Cabinet Viewer Program :", ""),
    Text("MailProcessProgram", kMailProcessProgram, "Mail Process Program  :", "@mailproc.lis"),
    Text("SpellCheckerProgram", kSpellCheckerProgram,
         "Spell Checker Program :", "$c:\\spell\\ss.exe %1"),
    Reserved(kReserved2333, kReserved2333Default),
    Text("TagLineManager", kTagLineManager, "Tag line Manager        : ", ""),
    YesNo("UseSmallMsgEditorAsDefault", kUseSmallMsgEditorAsDefault,
          "Use Small Msg Editor as Default   :", true),
    Text("AltCCommCommand", kAltCCommCommand, "ALT C Comm Command    :", ""),
    Text("AltEEditorCommand", kAltEEditorCommand, "ALT E Editor Command  :", ""),
    Text("AltJDosCommand", kAltJDosCommand, "ALT J Dos Command     :", ""),
    YesNo("BackupLastReplyFile", kBackupLastReplyFile, "Backup Last Reply File   : ", false),
    YesNo("PacketListFileCheck", kPacketListFileCheck, "Packet List File Check:", true),
    Reserved(kReserved2661, kReserved2661Default),
    YesNo("SkipMailKludgeLines", kSkipMailKludgeLines, "Skip Mail Kludge Lines    :", true),
    YesNo("FollowPrivateMessage", kFollowPrivateMessage, "Follow Private Message :", true),
    YesNo("TurnOnAnsiMail", kTurnOnAnsiMail, "Turn on Ansi Mail         :", false),
    YesNo("UseMouseIfAvailable", kUseMouseIfAvailable, "Use Mouse if Available  :", true),
    Byte("SaveMenuDefaultOption", kSaveMenuDefaultOption, "Save Menu Default Option :", 1, 1, 8),
    Byte("AreaEntryMarkA", kAreaEntryMarkA, "", 1),
    Byte("AreaEntryMarkB", kAreaEntryMarkB, "", 0),
    YesNo("SkipMailAlreadyRead", kSkipMailAlreadyRead,
          "Skip Mail Already Read            :", false),
    YesNo("SearchOnlySelectedAreas", kSearchOnlySelectedAreas,
          "Search Only Selected Areas        :", false),
    YesNo("ClearScreenForDosCall", kClearScreenForDosCall, "Clear Screen for DosCall :", false),
    YesNo("AutoAdvanceOnTagMail", kAutoAdvanceOnTagMail, "Auto Advance on TagMail   :", true),
    Byte("DesqviewAware", kDesqviewAware, "", 0),
    Text("DeletionCommand", kDeletionCommand, "Deletion Command      : ", "pkzip -d %1"),
    Text("ViewCommand", kViewCommand, "View Command          : ", "pkunzip -v %1"),
    YesNo("SkipMailMarkedForDeletion", kSkipMailMarkedForDeletion,
          "Skip Mail Marked for Deletion     :", false),
    Byte("FiftyLineMode", kFiftyLineMode, "", 0),
    YesNo("MinimizePromptDelays", kMinimizePromptDelays, "Minimize Prompt Delays   :", false),
    YesNo("UseShortTitlePickList", kUseShortTitlePickList, "Use Short Title PickList :", false),
    YesNo("UseRepExtensionOnly", kUseRepExtensionOnly, "Use REP Extension Only   : ", false),
    Text("SubjectListFileName", kSubjectListFileName,
         "Subject List File name     : ", "subject.lis"),
    YesNo("CheckProgramExistence", kCheckProgramExistence, "Check Program Existence  :", true),
    Byte("KeepWorkFiles", kKeepWorkFiles, "", 0),
    Text("CrashCallPath", kCrashCallPath, "Crash Call Path       :", ""),
    Reserved(kReserved3043),
    Text("FaxPhoneBookPickList", kFaxPhoneBookPickList, "Fax PhoneBook PickList :", "faxphone.lis"),
    Int16("ScreenSaverTime", kScreenSaverTime, "Screen Saver Time       :", 0, 0, kInt16Max),
    Text("ScreenSaverPassword", kScreenSaverPassword, "Screen Saver Password   :", ""),
    YesNo("HideDesktopStatusLine", kHideDesktopStatusLine, "Hide Desktop Status Line:", false),
    Byte("ScreenSaverArtCode", kScreenSaverArtCode, "Screen Saver Art Code   :", 1, 0, 99),
    Text("TagLineOrFileName", kTagLineOrFileName, "Tag line or @File Name  : ", "@TAGS.LIS"),
    YesNo("AddDrivesDirsToLoader", kAddDrivesDirsToLoader, "Add Drives/Dirs to Loader: ", true),
    Text("PondraNodelistPath", kPondraNodelistPath, "Pondra Nodelist Path  :", ""),
    Reserved(kReserved3299),
    Text("FaxCoverFilePickList", kFaxCoverFilePickList, "Fax Cover File PickList:", "faxcover.lis"),
    YesNo("UseSpeechFriendlyInterface", kUseSpeechFriendlyInterface,
          "Use Speech Friendly Interface       :", false),
    YesNo("SpeakFirstPageForNewMessages", kSpeakFirstPageForNewMessages,
          "Speak First Page For New Messages   :", true),
    Reserved(kReserved3382),
    YesNo("ReaderScrollBarAtTop", kReaderScrollBarAtTop, "Reader Scroll Bar at Top  :", false,
          "Top Scroll Bar For New Messages     :"),
    YesNo("UseTalkingCursorForNormalList", kUseTalkingCursorForNormalList,
          "Use Talking Cursor For Normal List  :", true),
    YesNo("UseTalkingCursorForReader", kUseTalkingCursorForReader,
          "Use Talking Cursor For Reader       :", true),
    YesNo("UseTalkingCursorForMenus", kUseTalkingCursorForMenus,
          "Use Talking Cursor For Menus        :", true),
    YesNo("UseTalkingCursorForMessageList", kUseTalkingCursorForMessageList,
          "Use Talking Cursor For Message List :", true),
    YesNo("UseTalkingCursorForForms", kUseTalkingCursorForForms,
          "Use Talking Cursor For Forms        :", true),
    YesNo("UseTalkingCursorForHelp", kUseTalkingCursorForHelp,
          "Use Talking Cursor For Help         :", true),
    YesNo("UseReaderTalkingQuoter", kUseReaderTalkingQuoter,
          "Use Reader Talking Quoter           :", true),
    YesNo("UseReaderGrammerMode", kUseReaderGrammerMode,
          "Use Reader GRAMMER Mode             :", false),
    Text("AltPPickListEditor", kAltPPickListEditor, "ALT P PickList Editor :", ""),
    Int16("MouseScreenMask", kMouseScreenMask, "Mouse Screen Mask (Hex) : ", -256, kInt16Min,
          kInt16Max, RangeLimit::kFixed, NumberFormat::kHex4),
    Int16("MouseCursorMask", kMouseCursorMask, "Mouse Cursor Mask (Hex) : ", 0x0F04, kInt16Min,
          kInt16Max, RangeLimit::kFixed, NumberFormat::kHex4),
    Reserved(kReserved3476),
    Text("ShellPrompt", kShellPrompt, "", "$p$g$_[PONDRA SHELL]>"),
    Text("SearchRulesList", kSearchRulesList, "", "SEARCH.LIS"),
    Reserved(kReserved3702),
    Text("PondraSystemPath", kPondraSystemPath, "Pondra System Path    :", ""),
    Text("FileNameOfStolenTags", kFileNameOfStolenTags, "File Name of Stolen Tags: ", "STOLEN.LIS"),
    Text("SubjectStripText", kSubjectStripText, "", ""),
    YesNo("CheckForVocalEyesSpeechSystem", kCheckForVocalEyesSpeechSystem,
          "Check for Vocal Eyes Speech System  :", true),
    Text("ReplyHeader", kReplyHeader, "Reply Header           :", "@REPLYHDR"),
    Text("ForumsVdkDirectory", kForumsVdkDirectory, "", ""),
    Text("DoorKeywordEditor", kDoorKeywordEditor, "", ""),
    Text("AltVViewerCommand", kAltVViewerCommand, "ALT V Viewer Command  :", ""),
    Text("FixedFromAddress", kFixedFromAddress, "", ""),
    Text("FixedFromAddress2", kFixedFromAddress2, "", ""),
    Text("SearchSpecification", kSearchSpecification, "Search Specification     : ", "*.O?? *.Q??"),
    YesNo("SupportQwkKludgeLines", kSupportQwkKludgeLines, "Support QWK Kludge Lines :", false),
    Byte("Type4KludgeLines", kType4KludgeLines, "", 0),
    Text("ToInternetListFileName", kToInternetListFileName,
         "To Internet List FileName  : ", "Internet.lis"),
};

// The table must tile the image: in file order, no gap, no overlap, nothing past the end.
constexpr bool FieldsTileRecord() {
  // The offset at which the next row must start. A row at offset 10 with width 4 moves it to 14; a
  // following row at 15 would leave a gap and one at 13 would overlap, and both fail the
  // comparison.
  std::size_t next = 0;
  for (const ConfigFieldInfo& f : kFields) {
    // The width needs its own test: a row of width 0 at the right offset would leave `next`
    // unchanged and otherwise go unnoticed.
    if (f.offset != next || f.width == 0) return false;
    next = f.offset + std::size_t{f.width};
  }
  // Catches rows missing at the end, and a last row that reaches past the image.
  return next == kConfigRecordSize;
}
static_assert(FieldsTileRecord(), "configuration fields must cover the record exactly once");

// Every default must be storable and acceptable to its own screen.
constexpr bool DefaultsFit() {
  for (const ConfigFieldInfo& f : kFields) {
    switch (f.kind) {
      case FieldKind::kString:
        // One byte of the width is taken by the length, so "cab" needs a field at least 4 bytes
        // wide. The subtraction cannot wrap below zero, because FieldsTileRecord has already ruled
        // out a width of 0.
        if (f.default_text.size() > std::size_t{f.width} - 1) return false;
        break;
      case FieldKind::kReserved:
        // The whole width is usable here, since no length byte is added. A default shorter than
        // its run is fine; the rest of the run stays zero.
        if (f.default_text.size() > f.width) return false;
        break;
      // Takes in flags, choices, bytes and 16-bit numbers, which share the range test. A kind
      // added later would land here too and be judged by its number alone.
      default:
        if (f.default_number < f.min || f.default_number > f.max) return false;
        break;
    }
  }
  return true;
}
static_assert(DefaultsFit(), "a configuration default does not fit its field");

// Evaluated at compile time, so a write outside the image would be a build error. It depends on
// the two checks above: tiling keeps the rows from overwriting each other, and fitting defaults
// keep each text inside its own field. Bytes that no default reaches keep the zero they start
// with.
constexpr ConfigRecord::Image BuildNewRecord() {
  ConfigRecord::Image image{};
  for (const ConfigFieldInfo& f : kFields) {
    switch (f.kind) {
      case FieldKind::kString:
        // Stores the length first and the characters after it, with no closing zero byte. "cab"
        // becomes 3, 'c', 'a', 'b'. An empty default leaves the length 0, which reads back as an
        // empty text.
        image[f.offset] = static_cast<std::uint8_t>(f.default_text.size());
        for (std::size_t i = 0; i < f.default_text.size(); ++i) {
          image[f.offset + 1 + i] = static_cast<std::uint8_t>(f.default_text[i]);
        }
        break;
      case FieldKind::kReserved:
        for (std::size_t i = 0; i < f.default_text.size(); ++i) {
          image[f.offset + i] = static_cast<std::uint8_t>(f.default_text[i]);
        }
        break;
      case FieldKind::kInt16: {
        // Going through the unsigned type gives negative defaults a defined bit pattern, stored
        // low byte first. The value -256 becomes 0xFF00, so the bytes are 0x00 and 0xFF; 2000 is
        // 0x07D0 and gives 0xD0 and 0x07. The GetI16 and SetI16 calls below work on the same bytes
        // and have to agree with this order.
        const auto v = static_cast<std::uint16_t>(f.default_number);
        image[f.offset] = static_cast<std::uint8_t>(v & 0xFF);
        image[f.offset + 1] = static_cast<std::uint8_t>(v >> 8);
        break;
      }
      // These kinds write a single byte. The switch has no default branch, so a new FieldKind
      // needs a case of its own; without one its defaults would be left out and its bytes stay
      // zero.
      case FieldKind::kYesNo:
      case FieldKind::kChoice:
      case FieldKind::kByte:
        image[f.offset] = static_cast<std::uint8_t>(f.default_number);
        break;
    }
  }
  return image;
}

constexpr ConfigRecord::Image kNewRecord = BuildNewRecord();

}  // namespace

// The span views the constant table, so it stays valid for the whole run of the program.
std::span<const ConfigFieldInfo> ConfigFields() {
  return kFields;
}

// Compares the text exactly, upper and lower case and padding included, and returns the first row
// that matches by label, alternative label or name. The result points into the constant table: the
// caller does not own it, and it is null when nothing matches.
const ConfigFieldInfo* FindConfigField(std::string_view label_or_name) {
  // Many rows have an empty label, alternative label or name. Without this test an empty text
  // would match the very first row, a reserved run.
  if (label_or_name.empty()) return nullptr;
  for (const ConfigFieldInfo& f : kFields) {
    if (f.label == label_or_name || f.alt_label == label_or_name || f.name == label_or_name) {
      return &f;
    }
  }
  return nullptr;
}

ConfigRecord::ConfigRecord() : image_(kNewRecord) {}

std::string ConfigRecord::Get(StringField field) const {
  return platform::GetPString(image_, field.offset, field.capacity);
}

// A text that does not fit is refused and the old value stays; it is not cut to size. Callers have
// to look at the result to learn that nothing was stored.
bool ConfigRecord::Set(StringField field, std::string_view text) {
  if (!Fits(field, text)) return false;
  platform::SetPString(image_, field.offset, field.capacity, text);
  return true;
}

// Any byte other than 0 counts as yes, so a file holding 255 here reads as true. The byte keeps
// that value until Set is called, which stores exactly 1 or 0.
bool ConfigRecord::Get(FlagField field) const {
  return image_[field.offset] != 0;
}

void ConfigRecord::Set(FlagField field, bool yes) {
  image_[field.offset] = yes ? 1 : 0;
}

std::uint8_t ConfigRecord::Get(ByteField field) const {
  return image_[field.offset];
}

// Stores the value as given. The minimum and maximum in the field table are not applied here, so a
// caller that takes input from a user has to check them first.
void ConfigRecord::Set(ByteField field, std::uint8_t value) {
  image_[field.offset] = value;
}

std::int16_t ConfigRecord::Get(Int16Field field) const {
  return platform::GetI16(image_, field.offset);
}

// As with single bytes, the range of the field is left to the caller. A mask entered as FF00 must
// arrive as the signed value -256.
void ConfigRecord::Set(Int16Field field, std::int16_t value) {
  platform::SetI16(image_, field.offset, value);
}

// Gives a view into this record, not a copy: it is valid only while the record exists, and it
// shows later changes to the image, such as those made by LoadConfig.
std::span<const std::uint8_t> ConfigRecord::Get(ReservedField field) const {
  // The sum is formed as std::size_t, so it cannot wrap in a narrower type. The check matters
  // because taking a part that reaches past the end of a span is undefined; it is active only in
  // builds without NDEBUG.
  assert(std::size_t{field.offset} + field.width <= kSize);
  return std::span<const std::uint8_t>(image_).subspan(field.offset, field.width);
}

// Fills the image directly, so the values arrive as the file has them, without a comparison with
// the table's ranges. Unlike LoadColours, it makes no adjustment for an older version tag.
std::int16_t LoadConfig(ConfigRecord& record, const std::filesystem::path& path) {
  return ReadRecordFile(path, record.image());
}

// Stamps the version into the caller's record as well as the file, and does so before the write,
// so the record keeps the new tag even when an error is returned. The other fields, ConfigRevision
// among them, are written as they stand.
std::int16_t SaveConfig(ConfigRecord& record, const std::filesystem::path& path) {
  // The result can be ignored: the same text is the default of this field, and DefaultsFit has
  // shown at compile time that it fits.
  record.Set(kConfigVersion, kCurrentConfigVersion);
  return WriteRecordFile(path, record.image());
}

}  // namespace poread::config
