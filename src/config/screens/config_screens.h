#pragma once
// The configuration screens: one entry screen for each group of settings of the
// configuration record, every screen a table (ConfigScreens()) run by one procedure.
//
// A screen is a window at a given column and row of the screen and of a given width
// (1-based, frame included; the height follows from its rows), titled, with the common
// configuration subtitle on its bottom frame and the OK and CANCEL buttons two rows under
// its last field. Each row of a screen's table names the record field it edits (by the
// field's offset: the prompt shown is that field's label in the record), where the prompt
// and the value stand (window positions, 1-based inside the frame), how the value is typed,
// and its help number, which F1 adds to the screen's help base (the buttons keep topic
// 401). The ranges of numbers, the words of choices and the capacities of texts are the
// record's (ConfigFields()); the screen table does not repeat them.
//
// A run edits copies of the values. Accepting (F10, OK) stores them into the record in
// memory; saving the file is the desktop's save command. Cancelling (F3, Esc, CANCEL)
// leaves the record as it was, except on "[ Default Mail Search Options ]", whose edits
// stay in the record either way. Before a screen is accepted its directory fields are
// checked: a directory that does not exist is offered for creation, and one that cannot
// be created or written to keeps the cursor in its field with a message saying so. What
// running state follows an accepted screen (the bell, the hot keys, the saver, the
// directories in use) is for the caller to bring in line.
//
// Texts are trimmed of blanks at both ends when stored, except "Quote Characters       :".
// The screen-saver password is shown as "*". The two mouse masks are typed as four
// hexadecimal digits.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "config/record/config_record.h"
#include "platform/kit/entry_screen.h"
#include "platform/kit/kit.h"
#include "platform/kit/window.h"

namespace poread::config {

/// Every configuration screen.
enum class ConfigScreenId : std::uint8_t {
  kSound,
  kEditor,
  kArchiver,
  kMailLocation,
  kReplying,
  kPrinter,
  kFax,
  kFilePaths,
  kHotKeys,
  kReaderViewer,
  kMiscOptions,
  kFileCabinet,
  kScreenSaver,
  kSignatures,
  kPickListNames,
  kSearchDefaults,
  kMouse,
  kSpeech,
};

/// How a field's value is typed.
enum class ScreenFieldKind : std::uint8_t {
  kText,    ///< a text of at most `typed` characters shown in `shown` columns
  kYesNo,   ///< "NO " / "YES"; Y and N select
  kChoice,  ///< one of the record field's words; the first letter selects
  kNumber,  ///< a byte or a 16-bit number in the record field's range
  kHex,     ///< a 16-bit number typed as four hexadecimal digits
};

/// Options of a field (bits of ScreenField::flags).
enum ScreenFieldFlag : std::uint8_t {
  kFieldPlain = 0,
  kKeepBlanks = 1u << 0,               ///< a text keeps its leading and trailing blanks
  kDirectoryField = 1u << 1,           ///< names a directory that must exist and be writable
  kOffWhenNul = 1u << 2,               ///< a value beginning "NUL" means "none" (the log)
  kProtectWhilePacketOpen = 1u << 3,   ///< read-only while a packet is open
  kProtectWithoutArchivers = 1u << 4,  ///< read-only when no archiver definitions were read
  kSecret = 1u << 5,                   ///< shown as "*"
  kStepsBackwards = 1u << 6,           ///< a choice's increment keys step to the previous word
};

/// One field of a screen.
struct ScreenField {
  int row = 0;         ///< the prompt's row inside the window
  int prompt_col = 2;  ///< the prompt's column inside the window
  int field_col = 0;   ///< where the value starts
  ScreenFieldKind kind = ScreenFieldKind::kText;
  std::uint16_t offset = 0;  ///< the record field (its offset in the image)
  std::string_view prompt;   ///< the record field's label (or second label)
  int typed = 0;             ///< text: characters accepted
  int shown = 0;             ///< text: columns shown (0 = typed)
  std::string_view picture;  ///< numbers, choices and hex: the picture of the value
  std::uint16_t help = 0;    ///< added to the screen's help base
  std::uint8_t flags = kFieldPlain;

  /// The same field with its prompt in column `col`.
  constexpr ScreenField PromptAt(int col) const {
    ScreenField f = *this;
    f.prompt_col = col;
    return f;
  }
};

/// One screen.
struct ConfigScreen {
  ConfigScreenId id;
  std::string_view title;
  std::uint16_t help_base = 0;
  int col = 1;  ///< the window's left column on the screen
  int row = 1;  ///< the window's top row
  int width = 0;
  std::span<const ScreenField> fields;
  /// Edits stay in the record when the screen is cancelled.
  bool keeps_edits_on_cancel = false;
};

/// Every screen, in the order of their desktop command codes.
std::span<const ConfigScreen> ConfigScreens();
/// The screen `id`.
const ConfigScreen& FindConfigScreen(ConfigScreenId id);

/// What a screen runs with. The references outlive the run.
struct ConfigScreenContext {
  platform::Kit& kit;
  ConfigRecord& config;
  /// The entry-screen colour set and the colours of the creation question.
  platform::EntryColours colours{};
  platform::WindowColors dialog_colours{0x70, 0x7F, 0x70};
  /// The common configuration subtitle.
  std::string subtitle{};
  /// Relative directories are checked (and created) from here; trailing "/".
  std::string startup_path{};
  /// The work directory cannot be changed while a packet is open.
  bool packet_open = false;
  /// Without the archiver definitions the detector switches cannot be changed.
  bool archivers_loaded = true;
  /// F1: the help topic of `index` on a screen with help base `base`.
  std::function<void(std::uint16_t base, std::uint16_t index)> help{};
  /// A language text by number.
  std::function<std::string(int number)> text{};
};

/// Runs screen `id` on the record. Returns true when the user accepted it.
bool RunConfigScreen(const ConfigScreenContext& context, ConfigScreenId id);

}  // namespace poread::config
