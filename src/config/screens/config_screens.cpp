/*
 * Builds and runs the configuration entry screens from constant tables. Each table row is tied to
 * the record by a field offset alone; limits, words and capacities are looked up in the record's
 * own field list when a screen runs. RunConfigScreen loads one Value per row, lets the entry
 * screen edit those copies, checks directories on acceptance and then stores the copies back.
 * Load, AddField and Store each switch on the row kind and must agree on which member of Value a
 * kind uses.
 */
#include "config/screens/config_screens.h"

#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/kit/question.h"
#include "platform/os/dos_files.h"
#include "platform/text/text.h"
#include "session/services/text_ids.h"

namespace poread::config {
namespace {

namespace pf = poread::platform;
using K = ScreenFieldKind;

// Row builders: each takes the record field's descriptor, so the offset is never spelled.

constexpr ScreenField Text(int row, std::string_view prompt, int field_col, StringField f,
                           int typed, int shown, std::uint16_t help,
                           std::uint8_t flags = kFieldPlain) {
  // The initialiser is positional and follows the member order of ScreenField, so reordering that
  // struct means changing all the builders. The 2 is the usual prompt column, which PromptAt can
  // replace.
  return {row, 2, field_col, K::kText, f.offset, prompt, typed, shown, {}, help, flags};
}

// Typed and shown widths stay 0 because AddField passes no widths for this kind.
constexpr ScreenField YesNo(int row, std::string_view prompt, int field_col, FlagField f,
                            std::uint16_t help, std::uint8_t flags = kFieldPlain) {
  return {row, 2, field_col, K::kYesNo, f.offset, prompt, 0, 0, {}, help, flags};
}

// A template so that a choice field of whatever enum type fits. Only the offset survives in the
// row, which is why Load and Store handle the value as a plain byte.
template <typename E>
constexpr ScreenField Choice(int row, std::string_view prompt, int field_col, ChoiceField<E> f,
                             std::string_view picture, std::uint16_t help,
                             std::uint8_t flags = kFieldPlain) {
  return {row, 2, field_col, K::kChoice, f.offset, prompt, 0, 0, picture, help, flags};
}

// Both Number overloads give the same row kind. Whether the value is a byte or 16 bits wide is
// decided later from the record field's kind, so the overload only serves to accept either
// descriptor.
constexpr ScreenField Number(int row, std::string_view prompt, int field_col, ByteField f,
                             std::string_view picture, std::uint16_t help) {
  return {row, 2, field_col, K::kNumber, f.offset, prompt, 0, 0, picture, help, kFieldPlain};
}

constexpr ScreenField Number(int row, std::string_view prompt, int field_col, Int16Field f,
                             std::string_view picture, std::uint16_t help) {
  return {row, 2, field_col, K::kNumber, f.offset, prompt, 0, 0, picture, help, kFieldPlain};
}

// The picture is fixed at four places, matching the four digits HexText produces and the width of
// 4 that AddField sets.
constexpr ScreenField Hex(int row, std::string_view prompt, int field_col, Int16Field f,
                          std::uint16_t help) {
  return {row, 2, field_col, K::kHex, f.offset, prompt, 0, 0, "1111", help, kFieldPlain};
}

constexpr std::uint8_t kDir = kDirectoryField;

constexpr ScreenField kSoundFields[] = {
    YesNo(1, "Pondra Music Player On  :", 28, kPondraMusicPlayerOn, 1),
    YesNo(2, "Standard Bell On        :", 28, kStandardBellOn, 2),
    Number(3, "Standard Bell Frequency :", 28, kStandardBellFrequency, "99999", 3),
    Number(4, "Standard Bell Delay     :", 28, kStandardBellDelay, "99999", 3),
    YesNo(5, "Direct Mail Beeper      : ", 28, kDirectMailBeeper, 4),
};

// Rows 5, 6 and 9 hold two fields each: the second prompt is moved to column 43 and its value
// stands at 67. Rows 4 and 8 are skipped, which leaves blank lines between the groups.
constexpr ScreenField kEditorFields[] = {
    Text(1, "External Editor Program Filename  :", 38, kExternalEditorProgramFilename, 65, 30, 1),
    YesNo(2, "Use Small Msg Editor as Default   :", 38, kUseSmallMsgEditorAsDefault, 3),
    Number(3, "External Editor Tabs expansion    :", 38, kExternalEditorTabsExpansion, "99", 6),
    Number(5, "Small Editor Top Row Position     :", 38, kSmallEditorTopRowPosition, "99", 4),
    Number(5, "Left Column Position :", 67, kLeftColumnPosition, "99", 4).PromptAt(43),
    Number(6, "Small Editor Bottom Row Position  :", 38, kSmallEditorBottomRowPosition, "99", 4),
    Number(6, "Right Column Position:", 67, kRightColumnPosition, "99", 4).PromptAt(43),
    Number(7, "Bottom Row during VGA 43/50 mode  :", 38, kBottomRowDuringVga4350Mode, "99", 4),
    Number(9, "Small Editor Word Wrap Width      :", 38, kSmallEditorWordWrapWidth, "99", 5),
    Number(9, "Maximum Lines        :", 67, kMaximumLines, "999", 5).PromptAt(43),
    YesNo(10, "Display Editor Status Lines       :", 38, kDisplayEditorStatusLines, 7),
};

// Put on the three switches only; the four command lines below them stay editable when no archiver
// definitions are loaded.
constexpr std::uint8_t kArchiverSwitch = kProtectWithoutArchivers;
constexpr ScreenField kArchiverFields[] = {
    YesNo(1, "Use Archiver Detector :", 26, kUseArchiverDetector, 1, kArchiverSwitch),
    YesNo(2, "Packet List File Check:", 26, kPacketListFileCheck, 2, kArchiverSwitch),
    YesNo(3, "Use Internal Zipper   :", 26, kUseInternalZipper, 3, kArchiverSwitch),
    Text(4, "Expansion Command     : ", 26, kExpansionCommand, 65, 41, 4),
    Text(5, "Compression Command   : ", 26, kCompressionCommand, 65, 41, 5),
    Text(6, "Deletion Command      : ", 26, kDeletionCommand, 65, 41, 6),
    Text(7, "View Command          : ", 26, kViewCommand, 65, 41, 7),
};

// The work directory carries two flags. While a packet is open its row is read-only, and the
// directory check on acceptance passes over it as well.
constexpr ScreenField kMailLocationFields[] = {
    Text(1, "Inbound Mail Directory   :", 29, kInboundMailDirectory, 65, 45, 1, kDir),
    Text(2, "Outbound Mail Directory  :", 29, kOutboundMailDirectory, 65, 45, 2, kDir),
    Text(3, "Temporary Work Directory :", 29, kTemporaryWorkDirectory, 65, 45, 3,
         kDir | kProtectWhilePacketOpen),
    Text(4, "Search Specification     : ", 29, kSearchSpecification, 100, 45, 4),
    YesNo(5, "Backup Last Reply File   : ", 29, kBackupLastReplyFile, 5),
    YesNo(6, "Use REP Extension Only   : ", 29, kUseRepExtensionOnly, 6),
    YesNo(7, "Add Drives/Dirs to Loader: ", 29, kAddDrivesDirsToLoader, 7),
};

// The widths take three digits: the range runs to 132.
constexpr ScreenField kReplyingFields[] = {
    Choice(1, "When to Quote          :", 27, kWhenToQuote, "XXXXXX", 1),
    Text(2, "Quote Characters       :", 27, kQuoteCharacters, 6, 6, 2, kKeepBlanks),
    Number(3, "Quote Width            :", 27, kQuoteWidth, "999", 3),
    Text(4, "Optional Quote Program :", 27, kOptionalQuoteProgram, 75, 30, 4),
    Text(5, "Reply Header           :", 27, kReplyHeader, 79, 30, 5),
    YesNo(6, "Follow Private Message :", 27, kFollowPrivateMessage, 6),
};

constexpr ScreenField kPrinterFields[] = {
    Choice(1, "Use Print Formfeeds :", 24, kUsePrintFormfeeds, "XXXXXX", 1),
    Text(2, "Printer Port        :", 24, kPrinterPort, 65, 24, 2),
};

// Only the storage directory is checked on acceptance; the three pick-list names are stored as
// typed.
constexpr ScreenField kFaxFields[] = {
    Text(1, "Fax PhoneBook PickList :", 27, kFaxPhoneBookPickList, 65, 35, 1),
    Text(2, "Fax File PickList      :", 27, kFaxFilePickList, 65, 35, 2),
    Text(3, "Fax Cover File PickList:", 27, kFaxCoverFilePickList, 65, 35, 3),
    Text(4, "Fax Storage Directory  :", 27, kFaxStorageDirectory, 65, 35, 4, kDir),
};

// The directory rows are checked on acceptance and the two program rows are not. The log path may
// also be "NUL", which DirectoryUsable lets through without looking for a directory.
constexpr ScreenField kFilePathFields[] = {
    Text(1, "Pondra System Path    :", 26, kPondraSystemPath, 60, 45, 7, kDir),
    Text(2, "POREAD.LOG Path       :", 26, kPoreadLogPath, 60, 45, 1, kDir | kOffWhenNul),
    Text(3, "Attach file Path      :", 26, kAttachFilePath, 60, 45, 2, kDir),
    Text(4, "Spell Checker Program :", 26, kSpellCheckerProgram, 60, 45, 3),
    Text(5, "Mail Process Program  :", 26, kMailProcessProgram, 60, 45, 4),
    Text(6, "Crash Call Path       :", 26, kCrashCallPath, 60, 45, 5, kDir),
    Text(7, "Pondra Nodelist Path  :", 26, kPondraNodelistPath, 60, 45, 6, kDir),
};

constexpr ScreenField kHotKeyFields[] = {
    Text(1, "ALT E Editor Command  :", 26, kAltEEditorCommand, 60, 46, 1),
    Text(2, "ALT V Viewer Command  :", 26, kAltVViewerCommand, 60, 46, 6),
    Text(3, "ALT J Dos Command     :", 26, kAltJDosCommand, 60, 46, 2),
    Text(4, "ALT C Comm Command    :", 26, kAltCCommCommand, 60, 46, 3),
    Text(5, "ALT B Boss Command    :", 26, kAltBBossCommand, 60, 46, 4),
    Text(6, "ALT P PickList Editor :", 26, kAltPPickListEditor, 60, 46, 5),
};

// The scroll bar row edits the same record field as the "Top Scroll Bar For New Messages" row of
// the speech screen, so a change accepted on one screen shows up on the other.
constexpr ScreenField kReaderFields[] = {
    Number(1, "View Message Width        :", 30, kViewMessageWidth, "999", 1),
    YesNo(2, "Display SeenBy Line       :", 30, kDisplaySeenByLine, 2),
    YesNo(3, "Skip Mail Dot Commands    :", 30, kSkipMailDotCommands, 3),
    YesNo(4, "Skip Mail Kludge Lines    :", 30, kSkipMailKludgeLines, 4),
    YesNo(5, "Turn on Ansi Mail         :", 30, kTurnOnAnsiMail, 5),
    YesNo(6, "Auto Advance on TagMail   :", 30, kAutoAdvanceOnTagMail, 6),
    YesNo(7, "Strip Reply Token         :", 30, kStripReplyToken, 7),
    Number(8, "Tab Expansion Value       :", 30, kTabExpansionValue, "9", 8),
    YesNo(9, "Auto Join Conferences     :", 30, kAutoJoinConferences, 9),
    YesNo(10, "Reader Scroll Bar at Top  :", 30, kReaderScrollBarAtTop, 10),
};

// Help numbers are independent of row numbers: row 2 has help 1, and row 11 has help 11 because 10
// is passed over. Moving a row must not renumber its help.
constexpr ScreenField kMiscOptionFields[] = {
    YesNo(2, "Skip Auto Bulletins      :", 29, kSkipAutoBulletins, 1),
    YesNo(3, "Keep BBS Information     :", 29, kKeepBbsInformation, 2),
    Number(4, "Save Menu Default Option :", 29, kSaveMenuDefaultOption, "9", 3),
    YesNo(5, "Clear Screen for DosCall :", 29, kClearScreenForDosCall, 4),
    YesNo(6, "Minimize Prompt Delays   :", 29, kMinimizePromptDelays, 5),
    YesNo(7, "Use Short Title PickList :", 29, kUseShortTitlePickList, 6),
    YesNo(8, "Check Program Existence  :", 29, kCheckProgramExistence, 7),
    YesNo(9, "Use Escape to Quit Pondra:", 29, kUseEscapeToQuitPondra, 8),
    YesNo(10, "Support QWK Kludge Lines :", 29, kSupportQwkKludgeLines, 9),
    YesNo(11, "Turn Off Ticker Tape     :", 29, kTurnOffTickerTape, 11),
};

constexpr ScreenField kFileCabinetFields[] = {
    Text(1, "File Cabinet List FileName  : ", 32, kFileCabinetListFileName, 65, 30, 1),
    Text(2, "File Cabinet Extension      :", 32, kFileCabinetExtension, 3, 3, 2),
    Text(3, "File Cabinet Directory      :", 32, kFileCabinetDirectory, 65, 35, 3, kDir),
    Text(4, "Save File Cabinet Program   :", 32, kSaveFileCabinetProgram, 65, 35, 4),
    Text(5, "File Cabinet Viewer Program :", 32, kFileCabinetViewerProgram, 65, 35, 5),
};

constexpr ScreenField kScreenSaverFields[] = {
    Number(1, "Screen Saver Time       :", 28, kScreenSaverTime, "99999", 1),
    Text(2, "Screen Saver Password   :", 28, kScreenSaverPassword, 9, 9, 2, kSecret),
    Number(3, "Screen Saver Art Code   :", 28, kScreenSaverArtCode, "99", 3),
    YesNo(4, "Hide Desktop Status Line:", 28, kHideDesktopStatusLine, 4),
};

constexpr ScreenField kSignatureFields[] = {
    Text(1, "Signature or @File Name : ", 28, kSignatureOrFileName, 65, 35, 1),
    Text(2, "Tag line or @File Name  : ", 28, kTagLineOrFileName, 65, 35, 2),
    Text(3, "Tag line Manager        : ", 28, kTagLineManager, 65, 35, 3),
    Text(4, "File Name of Stolen Tags: ", 28, kFileNameOfStolenTags, 65, 35, 5),
};

// Row 4 is left blank, and rows 2 and 3 share help number 2.
constexpr ScreenField kPickListNameFields[] = {
    Text(1, "From Field List Filename   : ", 31, kFromFieldListFilename, 65, 30, 4),
    Text(2, "To Field List Filename     : ", 31, kToFieldListFilename, 65, 30, 2),
    Text(3, "To Internet List FileName  : ", 31, kToInternetListFileName, 65, 30, 2),
    Text(5, "To NetMail List Filename   : ", 31, kToNetMailListFilename, 65, 30, 5),
    Text(6, "Netmail Flags List Filename: ", 31, kNetmailFlagsListFilename, 65, 30, 6),
    Text(7, "Subject List File name     : ", 31, kSubjectListFileName, 65, 30, 3),
    Text(8, "Import List FileName       : ", 31, kImportListFileName, 65, 30, 1),
};

// This screen's edits survive a cancel, through the last initialiser of its entry in kScreens. The
// sort method steps through its words in reverse.
constexpr ScreenField kSearchDefaultFields[] = {
    YesNo(1, "Skip Mail Already Read            :", 38, kSkipMailAlreadyRead, 3),
    YesNo(2, "Skip Conference Already Read      :", 38, kSkipConferenceAlreadyRead, 6),
    YesNo(3, "Skip Mail Marked for Deletion     :", 38, kSkipMailMarkedForDeletion, 4),
    YesNo(4, "Search Only Selected Areas        :", 38, kSearchOnlySelectedAreas, 5),
    Choice(5, "Sort Method                       :", 38, kSortMethod, "XXXXXXXXX", 7,
           kStepsBackwards),
};

constexpr ScreenField kMouseFields[] = {
    YesNo(2, "Use Mouse if Available  :", 29, kUseMouseIfAvailable, 1),
    Hex(3, "Mouse Screen Mask (Hex) : ", 29, kMouseScreenMask, 2),
    Hex(4, "Mouse Cursor Mask (Hex) : ", 29, kMouseCursorMask, 2),
};

// The longest screen: its last row is 13, so the buttons land on row 15. Its window starts on
// screen row 6, one higher than the others.
constexpr ScreenField kSpeechFields[] = {
    YesNo(2, "Use Speech Friendly Interface       :", 40, kUseSpeechFriendlyInterface, 1),
    YesNo(3, "Use Talking Cursor For Menus        :", 40, kUseTalkingCursorForMenus, 2),
    YesNo(4, "Use Talking Cursor For Message List :", 40, kUseTalkingCursorForMessageList, 3),
    YesNo(5, "Use Talking Cursor For Normal List  :", 40, kUseTalkingCursorForNormalList, 4),
    YesNo(6, "Use Talking Cursor For Forms        :", 40, kUseTalkingCursorForForms, 5),
    YesNo(7, "Use Talking Cursor For Reader       :", 40, kUseTalkingCursorForReader, 6),
    YesNo(8, "Use Talking Cursor For Help         :", 40, kUseTalkingCursorForHelp, 7),
    YesNo(9, "Speak First Page For New Messages   :", 40, kSpeakFirstPageForNewMessages, 8),
    YesNo(10, "Top Scroll Bar For New Messages     :", 40, kReaderScrollBarAtTop, 9),
    YesNo(11, "Use Reader GRAMMER Mode             :", 40, kUseReaderGrammerMode, 10),
    YesNo(12, "Use Reader Talking Quoter           :", 40, kUseReaderTalkingQuoter, 11),
    YesNo(13, "Check for Vocal Eyes Speech System  :", 40, kCheckForVocalEyesSpeechSystem, 12),
};

using Id = ConfigScreenId;
// The numbers after each title are help base, left column, top row and inside width. For the mail
// location screen, column 2 and width 74 put the right frame at 2 + 74 + 1 = 77. The order differs
// from that of ConfigScreenId, so an id must not be used as an index here.
constexpr ConfigScreen kScreens[] = {
    {Id::kMailLocation, "[ Mail Location and Specification ]", 950, 2, 7, 74, kMailLocationFields},
    {Id::kEditor, "[ Editor for Creation of Mail ]", 930, 5, 7, 70, kEditorFields},
    {Id::kArchiver, "[ Mail Archiver (Expansion/Compression of Mail) ]", 940, 5, 7, 68,
     kArchiverFields},
    {Id::kReplying, "[ Replying to Mail Options ]", 960, 5, 7, 68, kReplyingFields},
    {Id::kPrinter, "[ Printer Options ]", 970, 5, 7, 52, kPrinterFields},
    {Id::kReaderViewer, "[ Reader/Viewer Options ]", 900, 5, 7, 34, kReaderFields},
    {Id::kSearchDefaults, "[ Default Mail Search Options ]", 820, 5, 7, 50, kSearchDefaultFields,
     true},
    {Id::kFileCabinet, "[ File Cabinet Options ]", 860, 5, 7, 70, kFileCabinetFields},
    {Id::kPickListNames, "[ Pick List File Names ]", 800, 6, 7, 61, kPickListNameFields},
    {Id::kHotKeys, "[ Special Hot Keys ]", 870, 4, 7, 72, kHotKeyFields},
    {Id::kFilePaths, "[ Miscellaneous File Paths ]", 980, 5, 7, 71, kFilePathFields},
    {Id::kMouse, "[ Mouse Options ]", 310, 5, 7, 48, kMouseFields},
    {Id::kSound, "[ Sound Configuration ]", 920, 5, 7, 35, kSoundFields},
    {Id::kMiscOptions, "[ Miscellaneous Pondra Options ]", 840, 3, 7, 70, kMiscOptionFields},
    {Id::kScreenSaver, "[ Screen Saver Options ]", 830, 6, 7, 61, kScreenSaverFields},
    {Id::kSignatures, "[ Signatures and TagLines ]", 880, 6, 7, 65, kSignatureFields},
    {Id::kFax, "[ CAS Fax Options ]", 990, 5, 7, 65, kFaxFields},
    {Id::kSpeech, "[ Speech Friendly Interface Options ]", 886, 5, 6, 48, kSpeechFields},
};

// The record field a row edits.
const ConfigFieldInfo& RecordField(const ScreenField& row) {
  const auto fields = ConfigFields();
  // Reserved entries are passed over so that a row can't bind to filler at the same offset. An
  // offset in a screen table that matches no real field trips the assert below.
  const auto found = std::find_if(fields.begin(), fields.end(), [&row](const ConfigFieldInfo& f) {
    return f.offset == row.offset && f.kind != FieldKind::kReserved;
  });
  assert(found != fields.end());
  return *found;
}

// The values a screen edits, one per row, loaded from the record and stored back.
struct Value {
  // Used by text rows and by hex rows, which are edited as digits.
  std::string text;
  // Used by yes/no rows (0 or 1), choices and byte-wide numbers.
  std::uint8_t byte = 0;
  // Used by 16-bit numbers only.
  std::int16_t number = 0;
};

// The value goes through an unsigned 16-bit type first, so a negative one isn't sign-extended:
// -256 gives "FF00" and not "FFFFFF00". Short values are padded, so 10 gives "000A".
std::string HexText(std::int16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X",
                static_cast<unsigned>(static_cast<std::uint16_t>(value)));
  return text;
}

// The reverse of HexText, in either letter case. Digits are shifted in from the right: "7F0" goes
// 7, 0x7F, 0x7F0, which is 2032. An empty text gives 0, and "FF00" comes back as -256.
std::int16_t HexValue(std::string_view text) {
  unsigned value = 0;
  for (const char c : pf::TrimBlanks(text)) {
    int digit = 0;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else {
      // Anything that is not a hex digit is passed over without ending the number, so "1 2" reads
      // as 0x12.
      continue;
    }
    // The mask keeps the last four digits if more are given: "12345" ends as 0x2345.
    value = (value << 4 | static_cast<unsigned>(digit)) & 0xFFFF;
  }
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
}

// Fills just the member of Value that the row's kind uses; the rest keep their zero or empty
// defaults. Store must read the same member back.
Value Load(const ConfigRecord& cfg, const ScreenField& row, const ConfigFieldInfo& field) {
  Value v;
  switch (row.kind) {
    case K::kText:
      // The descriptor wants the capacity in characters, which is one less than the field's width
      // in the record: a width of 66 gives 65.
      v.text = cfg.Get(StringField{field.offset, static_cast<std::uint8_t>(field.width - 1)});
      break;
    case K::kYesNo:
      v.byte = cfg.Get(FlagField{field.offset}) ? 1 : 0;
      break;
    case K::kChoice:
      // Read straight from the image, since the row no longer knows the choice's enum type.
      v.byte = cfg.image()[field.offset];
      break;
    case K::kNumber:
      if (field.kind == FieldKind::kInt16) {
        v.number = cfg.Get(Int16Field{field.offset});
      } else {
        v.byte = cfg.Get(ByteField{field.offset});
      }
      break;
    case K::kHex:
      v.text = HexText(cfg.Get(Int16Field{field.offset}));
      break;
  }
  return v;
}

// The counterpart of Load, case by case. It writes the field whether or not the value was edited.
void Store(ConfigRecord& cfg, const ScreenField& row, const ConfigFieldInfo& field,
           const Value& v) {
  switch (row.kind) {
    case K::kText: {
      // The typed limit stays within the field's capacity, so the text always fits.
      const bool stored =
          cfg.Set(StringField{field.offset, static_cast<std::uint8_t>(field.width - 1)}, v.text);
      // Where assertions are compiled out nothing else reads `stored`, so the cast to void below
      // keeps the compiler from warning.
      assert(stored);
      (void)stored;
      break;
    }
    case K::kYesNo:
      cfg.Set(FlagField{field.offset}, v.byte != 0);
      break;
    case K::kChoice:
      cfg.image()[field.offset] = v.byte;
      break;
    case K::kNumber:
      if (field.kind == FieldKind::kInt16) {
        cfg.Set(Int16Field{field.offset}, v.number);
      } else {
        cfg.Set(ByteField{field.offset}, v.byte);
      }
      break;
    case K::kHex:
      cfg.Set(Int16Field{field.offset}, HexValue(v.text));
      break;
  }
}

// The upper end of a number's range on a screen of `rows` rows.
std::int32_t MaxOf(const ConfigFieldInfo& field, int rows) {
  // A field under the screen-rows rule gets its limit from the display in use: 24 on 25 rows, 49
  // on 50. Other fields use the fixed maximum in the record's field list.
  return field.max_rule == RangeLimit::kScreenRowsLessOne ? rows - 1 : field.max;
}

// Adds one row to the entry screen, bound to the member of `v` that Load filled. `v` is passed by
// reference and has to stay in place until the run ends.
pf::FieldRef AddField(pf::EntryScreen& es, const ConfigScreenContext& ctx, const ScreenField& row,
                      const ConfigFieldInfo& field, Value& v) {
  const pf::EntryAt at{row.row, row.prompt_col, row.field_col};
  switch (row.kind) {
    case K::kText: {
      pf::FieldRef ref = es.AddString(at, row.prompt, v.text, row.typed, row.shown);
      // Trimming is the default for texts and kKeepBlanks turns it off, as the quote characters
      // need because a blank there is part of the value.
      ref.Trim((row.flags & kKeepBlanks) == 0).Password((row.flags & kSecret) != 0);
      return ref;
    }
    case K::kYesNo:
      return es.AddYesNo(at, row.prompt, v.byte);
    case K::kChoice: {
      // The last argument is the step of the increment keys: -1 moves to the previous word.
      return es.AddWords(at, row.prompt, v.byte,
                         std::vector<std::string>(field.choices.begin(), field.choices.end()),
                         (row.flags & kStepsBackwards) != 0 ? -1 : 1);
    }
    case K::kNumber: {
      // Worked out when the row is added, so the limit holds for the whole run of the screen.
      const std::int32_t max = MaxOf(field, ctx.kit.screen().Rows());
      // The casts narrow the 32-bit limits to the type of the value, so a field's range must fit
      // its own width.
      if (field.kind == FieldKind::kInt16) {
        return es.AddInteger(at, row.prompt, v.number, static_cast<std::int16_t>(field.min),
                             static_cast<std::int16_t>(max), row.picture);
      }
      return es.AddByte(at, row.prompt, v.byte, static_cast<std::uint8_t>(field.min),
                        static_cast<std::uint8_t>(max), row.picture);
    }
    case K::kHex: {
      pf::FieldRef ref = es.AddString(at, row.prompt, v.text, 4, 4);
      ref.Picture(row.picture);
      return ref;
    }
  }
  return es.AddYesNo(at, row.prompt, v.byte);  // not reached
}

// Decides both whether a row is read-only and whether its directory check is skipped, so the two
// can't drift apart.
bool Protected(const ConfigScreenContext& ctx, const ScreenField& row) {
  return ((row.flags & kProtectWhilePacketOpen) != 0 && ctx.packet_open) ||
         ((row.flags & kProtectWithoutArchivers) != 0 && !ctx.archivers_loaded);
}

// Without a text source an empty template is formatted, so a context that leaves `text` unset
// doesn't end in a call to an empty function.
std::string Text(const ConfigScreenContext& ctx, int number, std::string_view value) {
  return pf::FormatText(ctx.text ? ctx.text(number) : std::string(), value);
}

// Whether the directory a field names can be used: it exists (or the user had it made)
// and can be written to. Says why not on the screen's message line.
bool DirectoryUsable(const ConfigScreenContext& ctx, pf::EntryScreen& es, const ScreenField& row,
                     std::string_view value) {
  const std::string typed(pf::TrimBlanks(value));
  if (typed.empty()) return true;  // the field's own default place
  // Only the first three characters count, in either case, so "nul" and "NUL:" both pass.
  if ((row.flags & kOffWhenNul) != 0 && pf::AsciiUpper(typed.substr(0, 3)) == "NUL") return true;
  // The expanded path is used for the disk checks, while the messages show the text as the user
  // typed it.
  const std::string dir = pf::FullExpand(typed, ctx.startup_path);
  if (!pf::DirectoryExists(dir)) {
    if (!pf::AskYesNo(ctx.kit, Text(ctx, session::text::kDirectoryMissingQuestion, typed), true,
                      ctx.dialog_colours)) {
      // No message here: the user has just declined the creation, and the false result takes them
      // back to the field.
      return false;
    }
    // The error_code overload keeps a failed creation from throwing. The code itself isn't
    // examined; the second DirectoryExists below settles the outcome.
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (!pf::DirectoryExists(dir)) {
      es.ShowMessage(Text(ctx, session::text::kDirectoryNotCreated, typed));
      return false;
    }
  }
  // Creating files in a directory takes search permission as well as write permission, hence both
  // bits. A directory made just above goes through this test too.
  if (::access(dir.c_str(), W_OK | X_OK) != 0) {
    es.ShowMessage(Text(ctx, session::text::kDirectoryNotWritable, typed));
    return false;
  }
  return true;
}

}  // namespace

// The span refers to a constant table, so it stays valid for the life of the program.
std::span<const ConfigScreen> ConfigScreens() {
  return kScreens;
}

// Searches by id because the table isn't in enum order. An id without an entry trips the assert,
// so a new enumerator needs a row in kScreens.
const ConfigScreen& FindConfigScreen(ConfigScreenId id) {
  const auto found = std::find_if(std::begin(kScreens), std::end(kScreens),
                                  [id](const ConfigScreen& s) { return s.id == id; });
  assert(found != std::end(kScreens));
  return *found;
}

bool RunConfigScreen(const ConfigScreenContext& ctx, ConfigScreenId id) {
  const ConfigScreen& screen = FindConfigScreen(id);
  // The context is const but holds the record by reference, so the record can still be written
  // through it.
  ConfigRecord& cfg = ctx.config;
  std::vector<Value> values;
  values.reserve(screen.fields.size());
  // All values are loaded before the first row is added. The rows receive references to these
  // elements, and growing the vector afterwards could move them.
  for (const ScreenField& row : screen.fields) values.push_back(Load(cfg, row, RecordField(row)));

  // The width is the inside of the window; the frame takes a column on either side.
  pf::EntryScreen es(ctx.kit,
                     pf::ScreenRect{screen.row, screen.col, 0, screen.col + screen.width + 1},
                     screen.title, ctx.colours);
  es.SetSubtitle(ctx.subtitle);
  if (ctx.help) {
    // The hook is installed only when the caller supplied one, since calling an empty
    // std::function throws. Holding `ctx` by reference is fine because the entry screen doesn't
    // outlive this call.
    es.SetHelpHook([&ctx, &screen](std::uint16_t index) { ctx.help(screen.help_base, index); });
  }
  // Must go with the storing condition after the run: if the entry screen put the old values back
  // on a cancel, a screen that keeps its edits would store those instead.
  es.SetRestoreOnCancel(!screen.keeps_edits_on_cancel);
  // Runs parallel to `values` and the screen's rows; the accept check uses one index for all
  // three.
  std::vector<pf::FieldId> ids;
  int last_row = 0;
  for (std::size_t i = 0; i < screen.fields.size(); ++i) {
    const ScreenField& row = screen.fields[i];
    pf::FieldRef ref = AddField(es, ctx, row, RecordField(row), values[i]);
    ref.Help(row.help).Protect(Protected(ctx, row));
    ids.push_back(ref.Id());
    // The largest row number is taken, not the number of fields, because rows can be skipped or
    // shared: the editor screen has 11 fields but ends on row 10, which puts its buttons on row
    // 12.
    last_row = std::max(last_row, row.row);
  }
  es.AddOkCancel(last_row + 2);
  // Runs when the user accepts and sees the values as edited so far. The first directory that
  // fails gives the field to return to, so later ones aren't asked about until it is put right; 0
  // lets the screen close.
  es.SetAcceptCheck([&](pf::EntryScreen& entry) -> pf::FieldId {
    for (std::size_t i = 0; i < screen.fields.size(); ++i) {
      const ScreenField& row = screen.fields[i];
      // A protected row is skipped because the user couldn't correct it, and a failure there would
      // keep the screen from being accepted.
      if ((row.flags & kDirectoryField) == 0 || Protected(ctx, row)) continue;
      if (!DirectoryUsable(ctx, entry, row, values[i].text)) return ids[i];
    }
    return 0;
  });

  // Any result other than kEntryAccept counts as a cancel.
  const bool accepted = es.Run() == pf::kEntryAccept;
  if (accepted || screen.keeps_edits_on_cancel) {
    for (std::size_t i = 0; i < screen.fields.size(); ++i) {
      // Every row is written, protected ones included; those put back the value they were loaded
      // with.
      Store(cfg, screen.fields[i], RecordField(screen.fields[i]), values[i]);
    }
  }
  // On the search defaults screen a cancel returns false although the edits have been stored, so
  // false doesn't prove that the record is unchanged.
  return accepted;
}

}  // namespace poread::config
