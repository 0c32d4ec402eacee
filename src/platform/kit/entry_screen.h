#pragma once
// Entry screens: a form of labelled fields in a window, edited from the keyboard (and the
// mouse), on which every settings screen, header form, door options screen and fax form
// is built.
//
// A screen is described first and run afterwards. Each field has a prompt and a place in
// the window, a help index and a variable of the caller it is bound to (a std::string, a
// byte, a 16-bit number, a date, a time or a choice byte). The variables are the truth:
// when Run starts every field is loaded from its variable, a field's text is written back
// into its variable when the cursor leaves the field (after checking it), and on cancel
// every bound variable gets back the value it had when Run started (unless the caller
// turned that off). Caller hooks that change bound variables call Reload or ReloadAll so
// the screen shows the new values.
//
// Positions. The window is given by its outer rectangle (frame included), 1-based screen
// cells; a bottom of 0 means "as high as the rows used". Prompts, fields, texts and buttons
// are placed with WindowPos inside the frame: row 1, column 1 is the first inner cell.
// Fields are numbered from 1 in the order they were added (FieldId); 0 means "none".
//
// Keys. Tab, Down and Enter go to the next field, Shift-Tab and Up to the previous one
// (protected fields are skipped; the order wraps round). Enter on the last field accepts
// the screen when it has no buttons. Inside a text field: Left, Right, Home, End,
// Ctrl-Left, Ctrl-Right, Del, Backspace, Ins (insert/overwrite; the cursor is a line when
// inserting and a block when overwriting), Ctrl-Y (clear). In a choice field Space, "+",
// Right and the grey plus step forward, "-", Left, Backspace and the grey minus step
// back, and a typed letter or digit goes to the field's choice procedure. F1 calls the
// help hook with the field's help index. Command keys are bound to command codes:
// F10 accepts, F3 and Esc cancel, F2 asks for a pick list; callers bind more. A left click
// on a field makes it current, a click on a button presses it, the right button cancels.
//
// Messages. A refused entry sounds the bell and shows one of the texts of EntryErrorText
// centred on the bottom row of the screen until the next key.
//
// Pictures. A picture is a mask with one character per position:
//   X any character          ! any character, in upper case
//   A letters and blanks, in upper case      a letters and blanks
//   9 digits                 # I L digits, blanks, signs and the decimal point
//   1 H hexadecimal digits, in upper case
// Text fields take a one-character picture for every position (default "X"); a longer
// picture gives each position its own class, and any other character in it is a fixed
// character shown in the field and skipped by the cursor (the field is then edited in
// place, without insert). Dates take a picture of "mm", "dd" and "yy" or "yyyy"
// ("mm/dd/yy" by default); times one of "hh", "mm", "ss" and optionally "te" for am/pm
// ("hh:mm:ss" by default; "hh:mmte" shows 12-hour times such as "09:30pm"). Two-digit
// years stand for 1980 to 2079.
//
// Colours come from the colour record's 8-byte entry-screen set (EntryColours).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kit/keys.h"
#include "platform/kit/screen.h"
#include "platform/os/day_number.h"

namespace poread::platform {

class Kit;
class Window;

/// The colour record's entry-screen colour set, by role, in the record's byte order.
struct EntryColours {
  Attr prompt = 0x0B;   ///< byte 0: prompts and fixed texts
  Attr window = 0x03;   ///< byte 1: the window inside and its frame
  Attr title = 0x0F;    ///< byte 2: the title and the subtitle
  Attr field = 0x1F;    ///< byte 3: fields that can be edited
  Attr protect = 0x0B;  ///< byte 4: protected (read-only) fields
  Attr current = 0x1E;  ///< byte 5: the field or button under the cursor
  Attr button = 0x1F;   ///< byte 6: buttons
  Attr message = 0x1B;  ///< byte 7: the message line

  static constexpr std::size_t kSize = 8;
  /// The set as stored in the colour record.
  static EntryColours FromBytes(std::span<const std::uint8_t, kSize> bytes);
};

/// What ended a run, or what a bound key asks for. Callers number their own from kEntryUser.
using EntryCommand = int;
inline constexpr EntryCommand kEntryNone = 0;
inline constexpr EntryCommand kEntryAccept = 1;    ///< F10, the OK button
inline constexpr EntryCommand kEntryCancel = 2;    ///< F3, Esc, the CANCEL button
inline constexpr EntryCommand kEntryPickList = 3;  ///< F2: a pick list for the current field
inline constexpr EntryCommand kEntryUser = 100;    ///< first code free for callers

/// The help index of the OK and CANCEL buttons.
inline constexpr std::uint16_t kEntryButtonHelp = 401;
/// The most fields one screen holds (buttons count as fields).
inline constexpr int kMaxEntryFields = 128;

/// The screen's refusals.
enum class EntryError : std::uint8_t {
  kNone,
  kBadNumber,      ///< "Invalid number format."
  kNumberRange,    ///< "Number is out of range."
  kBadDate,        ///< "Invalid date."
  kDateRange,      ///< "Date not in valid range."
  kBadTime,        ///< "Invalid time."
  kTimeRange,      ///< "Time not in valid range."
  kIllegalChar,    ///< "Illegal character entered."
  kRequired,       ///< "Field is required."
  kTooManyFields,  ///< "Too many edit fields."
  kNoMemory,       ///< "Insufficient memory" (for callers that fail to get memory for a form)
};
/// The message text of an error ("" for kNone).
std::string_view EntryErrorText(EntryError error);

/// A time of day in seconds after midnight (0 to 86399). kNoTime is an empty time field.
using SecondsOfDay = std::int32_t;
inline constexpr SecondsOfDay kNoTime = -1;

/// Fields are numbered from 1 in the order they were added; 0 is "no field".
using FieldId = int;

/// Where a field goes: the prompt at (row, col) and the entry at (field_row, field_col),
/// field_row 0 meaning the prompt's row. Window positions, 1-based.
struct EntryAt {
  int row = 1;
  int col = 1;
  int field_col = 1;
  int field_row = 0;
};

/// A choice field's procedure. It gets the bound variable, a step (-1 or +1 for the
/// increment keys, 0 otherwise) and the letter typed (0 when none; as typed). It changes
/// `value` as it sees fit and returns the text to show, or nullopt to refuse the letter
/// (the screen beeps and keeps the value). Called with step 0 and letter 0 whenever the
/// field is loaded.
using ChoiceProc =
    std::function<std::optional<std::string>(std::uint8_t& value, int step, std::uint8_t letter)>;

/// A choice over a fixed word list: value n shows words[n]; the first letter of a word
/// (any case) selects it, other letters are refused; steps move by `direction` x step with
/// wrap-around. A value past the list shows blanks until changed.
ChoiceProc WordChoice(std::vector<std::string> words, int direction = 1);
/// The yes/no choice: "NO " (0) and "YES" (1); Y and N select, steps toggle.
ChoiceProc YesNoChoice();

class EntryScreen;

/// What a command handler wants after a bound key.
enum class EntryReaction : std::uint8_t {
  kStay,  ///< go on editing (the fields are reloaded from their variables)
  kExit,  ///< end the run, returning the command
};

/// A handle for setting a field's options right after adding it:
///   es.AddString({1, 2, 29}, "Inbound Mail Directory   :", inbound, 65, 45).Help(1).Trim();
/// A handle of a refused field (too many fields) ignores every setting.
class FieldRef {
 public:
  FieldRef(EntryScreen* screen, FieldId id) : screen_(screen), id_(id) {}
  FieldId Id() const { return id_; }

  FieldRef& Help(std::uint16_t index);         ///< help index handed to the help hook on F1
  FieldRef& Protect(bool on = true);           ///< read-only: shown, never current
  FieldRef& Required(bool on = true);          ///< accepting refuses an empty field
  FieldRef& Trim(bool on = true);              ///< text: leading/trailing blanks go when stored
  FieldRef& Picture(std::string_view mask);    ///< see the header comment
  FieldRef& ValidChars(std::string_view set);  ///< only these characters may be typed
  FieldRef& Upper(bool on = true);             ///< letters are typed in upper case
  FieldRef& Password(bool on = true);          ///< shown as "*"
  FieldRef& FirstClear(bool on = true);        ///< the first character typed clears the field
  FieldRef& FirstEnd(bool on = true);          ///< the cursor starts at the end of the text
  /// The prompt's and the field's attributes instead of the screen's colours.
  FieldRef& Colours(Attr prompt, Attr field);
  /// Called when the field has become current.
  FieldRef& OnEnter(std::function<void(EntryScreen&, FieldId)> hook);
  /// Called after the field's text was stored into its variable on leaving it.
  FieldRef& OnLeave(std::function<void(EntryScreen&, FieldId)> hook);

 private:
  EntryScreen* screen_;
  FieldId id_;
};

class EntryScreen {
 public:
  /// `window`: the outer rectangle (bottom 0 = fit the rows used); `title` goes on the top
  /// frame. The screen keeps a reference to `kit`; bound variables must outlive Run.
  EntryScreen(Kit& kit, const ScreenRect& window, std::string_view title,
              const EntryColours& colours);
  ~EntryScreen();
  EntryScreen(const EntryScreen&) = delete;
  EntryScreen& operator=(const EntryScreen&) = delete;

  // ---- Building

  /// A text field of at most `max_len` characters (1..255) shown in `width` columns
  /// (0 = max_len); longer text scrolls inside the field.
  FieldRef AddString(EntryAt at, std::string_view prompt, std::string& value, int max_len,
                     int width = 0);
  /// Numbers. low == high means the whole range of the type. The picture (default all
  /// "9"s, with room for a sign when negatives are allowed) gives the width.
  FieldRef AddByte(EntryAt at, std::string_view prompt, std::uint8_t& value, std::uint8_t low = 0,
                   std::uint8_t high = 0, std::string_view picture = {});
  FieldRef AddInteger(EntryAt at, std::string_view prompt, std::int16_t& value,
                      std::int16_t low = 0, std::int16_t high = 0, std::string_view picture = {});
  FieldRef AddWord(EntryAt at, std::string_view prompt, std::uint16_t& value, std::uint16_t low = 0,
                   std::uint16_t high = 0, std::string_view picture = {});
  /// A date; low == high allows every date. kNoDate shows an empty field.
  FieldRef AddDate(EntryAt at, std::string_view prompt, DayNumber& value, DayNumber low = 0,
                   DayNumber high = 0, std::string_view picture = "mm/dd/yy");
  /// A time of day; low == high allows 0 to 86399. kNoTime shows an empty field.
  FieldRef AddTime(EntryAt at, std::string_view prompt, SecondsOfDay& value, SecondsOfDay low = 0,
                   SecondsOfDay high = 0, std::string_view picture = "hh:mm:ss");
  /// A choice field `width` columns wide driven by `proc` (see ChoiceProc).
  FieldRef AddChoice(EntryAt at, std::string_view prompt, std::uint8_t& value, int width,
                     ChoiceProc proc);
  /// Yes/no fields ("NO " / "YES").
  FieldRef AddYesNo(EntryAt at, std::string_view prompt, std::uint8_t& value);
  FieldRef AddYesNo(EntryAt at, std::string_view prompt, bool& value);
  /// A choice over `words` (see WordChoice); the width is the longest word.
  FieldRef AddWords(EntryAt at, std::string_view prompt, std::uint8_t& value,
                    std::vector<std::string> words, int direction = 1);
  /// A button: Enter, Space or a click on it gives `command`. Help index kEntryButtonHelp.
  FieldRef AddButton(WindowPos at, std::string_view label, EntryCommand command);
  /// The OK and CANCEL buttons on `row`; columns 0 place them centred.
  void AddOkCancel(int row, int ok_col = 0, int cancel_col = 0);
  /// A fixed text drawn in the prompt colour.
  void AddText(WindowPos at, std::string_view text);
  /// A text centred on the bottom frame line.
  void SetSubtitle(std::string_view text) { subtitle_ = text; }
  /// False: no frame and nothing cleared; positions count from the window's top-left cell
  /// (for forms drawn over a background of their own).
  void SetFramed(bool on) { framed_ = on; }

  /// Binds a key to a command (replacing an earlier binding); kEntryNone unbinds it.
  void BindKey(Key key, EntryCommand command);
  /// Whether the bound variables get their starting values back on cancel (default yes).
  /// Without it a cancel keeps the edits, the field under the cursor too when it is valid.
  void SetRestoreOnCancel(bool on) { restore_on_cancel_ = on; }

  // ---- Hooks

  /// Commands other than accept and cancel. Without a handler a command ends the run,
  /// except kEntryPickList, which beeps.
  void SetCommandHandler(std::function<EntryReaction(EntryScreen&, EntryCommand)> handler) {
    on_command_ = std::move(handler);
  }
  /// Last word before accepting: return 0 to accept, or the field the cursor goes to (with
  /// a beep) to go on editing.
  void SetAcceptCheck(std::function<FieldId(EntryScreen&)> check) {
    accept_check_ = std::move(check);
  }
  /// F1: the current field's help index.
  void SetHelpHook(std::function<void(std::uint16_t)> hook) { on_help_ = std::move(hook); }
  /// The talking cursor for forms: the prompt and the shown value of a field that has just
  /// become current. Without a hook, the kit's speech (KitSpeech) speaks the field.
  void SetTalkHook(std::function<void(std::string_view prompt, std::string_view value)> hook) {
    on_talk_ = std::move(hook);
  }

  // ---- Running

  /// Runs the screen until a command ends it and returns that command: kEntryAccept (all
  /// fields stored and checked), kEntryCancel (variables restored) or a caller's command
  /// (the current field stored). The window is gone when Run returns. A screen that was
  /// given too many fields shows "Too many edit fields." and returns kEntryCancel.
  EntryCommand Run();

  /// The current field.
  FieldId Current() const { return current_; }
  /// Makes `field` current (when it can be): at once while running, else when Run starts.
  void MoveTo(FieldId field);
  /// Loads a field (or all fields) again from the bound variables and redraws.
  void Reload(FieldId field);
  void ReloadAll();
  /// Protects or frees a field.
  void SetProtected(FieldId field, bool on);
  /// The text a field shows now (a choice field's word, a number as typed).
  std::string FieldText(FieldId field) const;
  /// The prompt of a field.
  std::string Prompt(FieldId field) const;
  int FieldCount() const { return static_cast<int>(fields_.size()); }
  /// Beeps and shows `text` on the message line until the next key.
  void ShowMessage(std::string_view text);
  void ShowError(EntryError error) { ShowMessage(EntryErrorText(error)); }
  Kit& kit() { return kit_; }

 private:
  friend class FieldRef;
  struct Field;

  FieldRef AddField(std::unique_ptr<Field> field);
  Field* Get(FieldId id);
  const Field* Get(FieldId id) const;
  bool Editable(const Field& f) const;
  FieldId Step(FieldId from, int direction) const;
  FieldId FirstEditable() const;
  FieldId LastEditable() const;
  ScreenRect OuterRect() const;
  void DrawAll();
  void DrawField(const Field& f);
  void PlaceCursor();
  void Enter(FieldId field);
  // The kit's talking cursor for the field just entered.
  void Talk(const Field& f, std::string_view value, bool first);
  EntryError Commit();
  bool Leave();
  void Go(FieldId field);
  void ClearMessage();
  EntryCommand HandleCommand(EntryCommand command);
  void HandleFieldKey(Field& f, Key key);
  void HandleMouse(Key key);
  FieldId FieldAt(ScreenPos pos) const;

  Kit& kit_;
  ScreenRect window_rect_;
  std::string title_;
  std::string subtitle_;
  EntryColours colours_;
  bool framed_ = true;
  bool restore_on_cancel_ = true;
  bool overflow_ = false;
  std::vector<std::unique_ptr<Field>> fields_;
  struct FixedText {
    WindowPos pos;
    std::string text;
  };
  std::vector<FixedText> texts_;
  std::map<Key, EntryCommand> bindings_;
  std::function<EntryReaction(EntryScreen&, EntryCommand)> on_command_;
  std::function<FieldId(EntryScreen&)> accept_check_;
  std::function<void(std::uint16_t)> on_help_;
  std::function<void(std::string_view, std::string_view)> on_talk_;

  // While running.
  Window* window_ = nullptr;
  FieldId current_ = 0;
  FieldId start_ = 0;                          // MoveTo before Run: the field Run starts on
  FieldId pending_ = 0;                        // MoveTo from a hook: the field to go to next
  EntryCommand pending_command_ = kEntryNone;  // a button pressed by key or mouse
  bool insert_ = true;
  bool message_shown_ = false;
  std::vector<Cell> message_saved_;
};

}  // namespace poread::platform
