/*
 * Runs fill-in forms on a text screen. Each field edits a text copy of a caller's variable: Load
 * builds the text from the variable, and Store checks it and writes it back. Run takes snapshots,
 * draws the window and then sends each key to a bound command, a move between fields or
 * HandleFieldKey. Moving away commits the current field first, and a refused value keeps the
 * cursor there. Hooks request moves through pending_, while clicks and Space on buttons request
 * commands through pending_command_; the loop in Run acts on both. Choice fields skip Store and
 * write their variable on each accepted key.
 */
#include "platform/kit/entry_screen.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <charconv>
#include <limits>
#include <utility>

#include "platform/kit/kit.h"
#include "platform/kit/window.h"
#include "platform/text/text.h"

namespace poread::platform {

namespace {

enum class FieldKind : std::uint8_t { kString, kNumber, kDate, kTime, kChoice, kButton };

// Any other character in a string picture is fixed text that the cursor skips.
constexpr std::string_view kMaskChars = "X!Aa9#IL1H";

// The unsigned parameter matters: isalpha must not get a negative value, which a plain char above
// 0x7F could be.
bool IsLetter(std::uint8_t c) {
  // Code page 437 keeps its accented letters in 0x80-0xA5.
  return std::isalpha(c) != 0 || (c >= 0x80 && c <= 0xA5);
}
bool IsDigit(std::uint8_t c) {
  return c >= '0' && c <= '9';
}
// Letters change case by the code page (text.h); the entry screen works on bytes.
std::uint8_t UpperByte(std::uint8_t c) {
  return static_cast<std::uint8_t>(ToUpper(static_cast<char>(c)));
}

// Decimal digits needed for `value`.
int Digits(std::int64_t value) {
  int n = 1;
  // The sign is not counted: -32768 gives 5, and AddField adds the column for the minus.
  for (value = value < 0 ? -value : value; value >= 10; value /= 10) ++n;
  return n;
}

// Which characters a picture position takes, for text fields.
bool MaskAllows(char mask, std::uint8_t c) {
  // '9' insists on a digit, while '#', 'I' and 'L' also take a blank, a sign or a point. '1' and
  // 'H' take hexadecimal digits.
  switch (mask) {
    case 'A':
    case 'a':
      return IsLetter(c) || c == ' ';
    case '9':
      return IsDigit(c);
    case '#':
    case 'I':
    case 'L':
      return IsDigit(c) || c == ' ' || c == '+' || c == '-' || c == '.';
    case '1':
    case 'H':
      return std::isxdigit(c) != 0;
    default:  // 'X', '!'
      return true;
  }
}
// 'a' accepts the same characters as 'A' but leaves their case alone.
bool MaskUpper(char mask) {
  return mask == '!' || mask == 'A' || mask == '1' || mask == 'H';
}

// Fills the run of `letter` in a template with the last digits of `value`.
void PutRun(std::string& text, const std::string& picture, char letter, int value) {
  // Only the first run of the letter is used, and a picture without it leaves the text alone.
  std::size_t first = picture.find(letter);
  if (first == std::string::npos) return;
  std::size_t last = first;
  while (last + 1 < picture.size() && picture[last + 1] == letter) ++last;
  // Fills from the right, so the value 7 in "mm" writes '7' and then '0', giving "07". Digits that
  // do not fit on the left are dropped.
  for (std::size_t i = last + 1; i-- > first;) {
    text[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
}

// Reads the run of `letter` from a template: -1 when absent, -2 when not all digits.
int GetRun(const std::string& text, const std::string& picture, char letter) {
  std::size_t first = picture.find(letter);
  if (first == std::string::npos) return -1;
  int value = 0;
  for (std::size_t i = first; i < picture.size() && picture[i] == letter; ++i) {
    const std::uint8_t c = static_cast<std::uint8_t>(text[i]);
    // A blank is no digit, so a half-filled run such as "1 " is reported as -2 and not read as 1.
    if (!IsDigit(c)) return -2;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Colours and messages

EntryColours EntryColours::FromBytes(std::span<const std::uint8_t, kSize> bytes) {
  // The order of the bytes is the contract here; moving an index would swap colours on the screen.
  EntryColours c;
  c.prompt = bytes[0];
  c.window = bytes[1];
  c.title = bytes[2];
  c.field = bytes[3];
  c.protect = bytes[4];
  c.current = bytes[5];
  c.button = bytes[6];
  c.message = bytes[7];
  return c;
}

std::string_view EntryErrorText(EntryError error) {
  switch (error) {
    case EntryError::kNone:
      return "";
    case EntryError::kBadNumber:
      return "Invalid number format.";
    case EntryError::kNumberRange:
      return "Number is out of range.";
    case EntryError::kBadDate:
      return "Invalid date.";
    case EntryError::kDateRange:
      return "Date not in valid range.";
    case EntryError::kBadTime:
      return "Invalid time.";
    case EntryError::kTimeRange:
      return "Time not in valid range.";
    case EntryError::kIllegalChar:
      return "Illegal character entered.";
    case EntryError::kRequired:
      return "Field is required.";
    case EntryError::kTooManyFields:
      return "Too many edit fields.";
    case EntryError::kNoMemory:
      return "Insufficient memory";
  }
  return "";
}

ChoiceProc WordChoice(std::vector<std::string> words, int direction) {
  // Measured before the words move into the closure, which needs the width later to blank out the
  // field.
  std::size_t widest = 0;
  for (const std::string& w : words) widest = std::max(widest, w.size());
  return [words = std::move(words), direction, widest](
             std::uint8_t& value, int step, std::uint8_t letter) -> std::optional<std::string> {
    // Step 0 with letter 0 just asks for the text of the present value; Load depends on that. A
    // nullopt result means the letter was refused and the value is unchanged.
    const int n = static_cast<int>(words.size());
    if (n == 0) return std::string();
    if (letter != 0) {
      // Search after the current word, so typing the same letter again moves on to the
      // next word that starts with it.
      const int start = value < n ? value : n - 1;
      bool found = false;
      // Running to n includes the current word as the last candidate. With three words and start 1
      // the order is 2, 0, 1.
      for (int k = 1; k <= n && !found; ++k) {
        const int i = (start + k) % n;
        const std::string& w = words[static_cast<std::size_t>(i)];
        if (!w.empty() && UpperByte(static_cast<std::uint8_t>(w[0])) == UpperByte(letter)) {
          value = static_cast<std::uint8_t>(i);
          found = true;
        }
      }
      if (!found) return std::nullopt;
    } else if (step != 0) {
      const int current = value < n ? value : 0;
      // The second remainder brings a negative result back into range: from 0, one step back among
      // three words gives -1, then 2.
      value = static_cast<std::uint8_t>((((current + direction * step) % n) + n) % n);
    }
    // A value beyond the list is shown as blanks and is not corrected, so merely opening the form
    // leaves the variable alone.
    if (value >= n) return std::string(widest, ' ');
    return words[value];
  };
}

// A step toggles whatever its direction, and any nonzero value counts as yes. "NO " is padded to
// the three columns of "YES".
ChoiceProc YesNoChoice() {
  return [](std::uint8_t& value, int step, std::uint8_t letter) -> std::optional<std::string> {
    if (letter != 0) {
      const std::uint8_t c = UpperByte(letter);
      if (c == 'Y') {
        value = 1;
      } else if (c == 'N') {
        value = 0;
      } else {
        return std::nullopt;
      }
    } else if (step != 0) {
      value = value != 0 ? 0 : 1;
    }
    return std::string(value != 0 ? "YES" : "NO ");
  };
}

// ---------------------------------------------------------------------------------------
// Fields

struct EntryScreen::Field {
  FieldKind kind = FieldKind::kString;
  EntryAt at;
  std::string prompt;
  // When max_len is larger than width, the text scrolls sideways inside the field.
  int width = 1;    // columns shown
  int max_len = 1;  // characters held
  std::string picture;
  // While this is set, text keeps the length of the picture, and typing replaces characters
  // instead of shifting them.
  bool in_place = false;  // edited position by position around fixed characters
  std::uint16_t help = 0;
  bool protect = false;
  bool required = false;
  bool trim = false;
  bool upper = false;
  bool password = false;
  bool first_clear = false;
  bool first_end = false;
  std::string valid_chars;
  std::optional<Attr> prompt_attr;
  std::optional<Attr> field_attr;
  std::function<void(EntryScreen&, FieldId)> on_enter;
  std::function<void(EntryScreen&, FieldId)> on_leave;

  // The bound variable: a string, or a number reached through get/set.
  std::string* str = nullptr;
  // These closures, like str, refer to the caller's own variable, which therefore has to outlive
  // the screen.
  std::function<std::int64_t()> get;
  std::function<void(std::int64_t)> set;
  // Both limits are inclusive and are checked in Store for numbers, dates and times.
  std::int64_t low = 0;
  std::int64_t high = 0;
  ChoiceProc proc;
  EntryCommand command = kEntryNone;

  // Taken at the start of Run and put back by Restore when a cancel is to undo the edits.
  std::string saved_str;
  std::int64_t saved_num = 0;

  // Editing state.
  std::string text;
  // An index into text, not a screen column; scroll is the index of the first character shown. In
  // a field that is not edited in place the cursor may stand one past the last character.
  int cursor = 0;
  int scroll = 0;
  bool fresh = false;

  // The editable letters depend on the kind: 'm' is a month in a date and minutes in a time, but
  // plain fixed text in a string picture.
  bool Editable(std::size_t i) const {
    if (!in_place) return true;
    if (i >= picture.size()) return false;
    const char p = picture[i];
    switch (kind) {
      case FieldKind::kDate:
        return p == 'm' || p == 'd' || p == 'y';
      case FieldKind::kTime:
        return p == 'h' || p == 'm' || p == 's' || p == 't';
      default:
        return kMaskChars.find(p) != std::string_view::npos;
    }
  }

  char MaskAt(std::size_t i) const {
    if (picture.empty()) return 'X';
    // A one-character picture applies to the whole field, however long the text gets.
    if (picture.size() == 1) return picture[0];
    return i < picture.size() ? picture[i] : 'X';
  }

  // The blank form of an in-place field: fixed characters in place, blanks elsewhere.
  std::string BlankTemplate() const {
    std::string t(picture.size(), ' ');
    for (std::size_t i = 0; i < picture.size(); ++i) {
      // In a time picture 'e' is the fixed second letter after 't', so "te" is shown as "am" or
      // "pm".
      if (!Editable(i)) t[i] = (kind == FieldKind::kTime && picture[i] == 'e') ? 'm' : picture[i];
    }
    return t;
  }

  int FirstEditable() const {
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (Editable(i)) return static_cast<int>(i);
    }
    return 0;
  }
  int LastEditable() const {
    for (std::size_t i = text.size(); i-- > 0;) {
      if (Editable(i)) return static_cast<int>(i);
    }
    return 0;
  }
  // The next (direction 1) or previous (-1) editable position, or -1.
  int NextEditable(int from, int direction) const {
    // The starting position itself is not considered, and -1 tells the caller to leave the cursor
    // where it is.
    for (int i = from + direction; i >= 0 && i < static_cast<int>(text.size()); i += direction) {
      if (Editable(static_cast<std::size_t>(i))) return i;
    }
    return -1;
  }

  bool Empty() const {
    // Fixed characters do not count, so a date showing only its slashes is empty.
    if (in_place) {
      for (std::size_t i = 0; i < text.size(); ++i) {
        if (Editable(i) && text[i] != ' ') return false;
      }
      return true;
    }
    return TrimBlanks(text).empty();
  }

  void Load() {
    switch (kind) {
      case FieldKind::kString:
        if (in_place) {
          text = BlankTemplate();
          // String and picture match by index, so the variable is expected to hold the fixed
          // characters too. With "999-9999" the digits after the dash are read from index 4 on. A
          // shorter string leaves blanks.
          for (std::size_t i = 0; i < text.size() && i < str->size(); ++i) {
            if (Editable(i)) text[i] = (*str)[i];
          }
        } else {
          text = str->substr(0, static_cast<std::size_t>(max_len));
        }
        break;
      case FieldKind::kNumber:
        text = std::to_string(get());
        break;
      case FieldKind::kDate: {
        text = BlankTemplate();
        int y = 0, m = 0, d = 0;
        // A day number that cannot be split leaves the template blank, which Store later reads as
        // no date.
        if (SplitDayNumber(static_cast<DayNumber>(get()), y, m, d)) {
          const bool long_year = picture.find("yyyy") != std::string::npos;
          PutRun(text, picture, 'm', m);
          PutRun(text, picture, 'd', d);
          // Without "yyyy" only the last two digits are shown, so 1995 appears as 95.
          PutRun(text, picture, 'y', long_year ? y : y % 100);
        }
        break;
      }
      case FieldKind::kTime: {
        text = BlankTemplate();
        const std::int64_t v = get();
        // A value outside the day leaves the field blank.
        if (v >= 0 && v < 86400) {
          int hour = static_cast<int>(v / 3600);
          const std::size_t t = picture.find('t');
          if (t != std::string::npos) {
            text[t] = hour >= 12 ? 'p' : 'a';
            // On the 12-hour clock hour 0 is shown as 12 with 'a', and hour 13 as 01 with 'p'.
            hour %= 12;
            if (hour == 0) hour = 12;
          }
          PutRun(text, picture, 'h', hour);
          // For 3725 seconds this gives hour 1, 62 % 60 = 2 minutes and 5 seconds, shown as
          // "01:02:05".
          PutRun(text, picture, 'm', static_cast<int>(v / 60 % 60));
          PutRun(text, picture, 's', static_cast<int>(v % 60));
        }
        break;
      }
      case FieldKind::kChoice: {
        std::uint8_t value = static_cast<std::uint8_t>(get());
        std::optional<std::string> shown = proc(value, 0, 0);
        // The variable is written only when the choice procedure changed the value while producing
        // its text.
        if (value != static_cast<std::uint8_t>(get())) set(value);
        text = shown.value_or(std::string());
        break;
      }
      case FieldKind::kButton:
        break;
    }
    if (kind != FieldKind::kButton && kind != FieldKind::kChoice && !in_place) {
      // The new text may be shorter than the old one, so the cursor is pulled back to its end at
      // most.
      cursor = std::min(cursor, static_cast<int>(text.size()));
    } else if (in_place && !Editable(static_cast<std::size_t>(cursor))) {
      cursor = FirstEditable();
    }
  }

  // Writes the text into the variable after checking it.
  EntryError Store() {
    // The variable is written only after all checks have passed, so an error leaves the old value
    // in place.
    switch (kind) {
      case FieldKind::kString: {
        std::string value = trim ? std::string(TrimBlanks(text)) : text;
        if (in_place && trim) {
          // Keep the fixed characters; only the blanks at the end go.
          value = text;
          while (!value.empty() && value.back() == ' ') value.pop_back();
        }
        *str = value;
        return EntryError::kNone;
      }
      case FieldKind::kNumber: {
        std::string t(TrimBlanks(text));
        // A blank number means 0 and still has to pass the range check, so a field with a low
        // limit of 1 refuses it.
        std::int64_t value = 0;
        if (!t.empty()) {
          const char* first = t.data();
          const char* last = t.data() + t.size();
          // from_chars accepts a minus sign but no plus sign, so the plus is stepped over.
          if (*first == '+') ++first;
          const std::size_t digits = static_cast<std::size_t>(last - first) - (*first == '-');
          // Twelve digits always fit in 64 bits. Longer input is reported as out of range here,
          // before conversion could overflow.
          if (digits == 0 || digits > 12) {
            return digits == 0 ? EntryError::kBadNumber : EntryError::kNumberRange;
          }
          auto [ptr, ec] = std::from_chars(first, last, value);
          // A pointer short of the end means something follows the digits, as in "12 3".
          if (ec != std::errc() || ptr != last) return EntryError::kBadNumber;
        }
        if (value < low || value > high) return EntryError::kNumberRange;
        set(value);
        return EntryError::kNone;
      }
      case FieldKind::kDate: {
        // A blank date is stored as no date without looking at the limits; a field that must be
        // filled needs Required.
        if (Empty()) {
          set(kNoDate);
          return EntryError::kNone;
        }
        const int m = GetRun(text, picture, 'm');
        const int d = GetRun(text, picture, 'd');
        int y = GetRun(text, picture, 'y');
        if (m == -2 || d == -2 || y == -2) return EntryError::kBadDate;
        // A picture without a year takes the current one.
        if (y == -1) {
          int ty = 0, tm = 0, td = 0;
          SplitDayNumber(Today(), ty, tm, td);
          y = ty;
        } else if (picture.find("yyyy") == std::string::npos) {
          // Two-digit years from 80 up belong to the 1900s and the rest to the 2000s: 80 gives
          // 1980 and 79 gives 2079.
          y += y >= 80 ? 1900 : 2000;
        }
        // A month or day that the picture lacks counts as 1, so "mm/yy" stands for the first of
        // the month.
        const DayNumber value = MakeDayNumber(y, m < 0 ? 1 : m, d < 0 ? 1 : d);
        if (value == kNoDate) return EntryError::kBadDate;
        if (value < low || value > high) return EntryError::kDateRange;
        set(value);
        return EntryError::kNone;
      }
      case FieldKind::kTime: {
        if (Empty()) {
          set(kNoTime);
          return EntryError::kNone;
        }
        int h = GetRun(text, picture, 'h');
        const int m = GetRun(text, picture, 'm');
        const int s = GetRun(text, picture, 's');
        if (h == -2 || m == -2 || s == -2) return EntryError::kBadTime;
        const std::size_t t = picture.find('t');
        if (t != std::string::npos) {
          const std::uint8_t half = UpperByte(static_cast<std::uint8_t>(text[t]));
          if (h < 1 || h > 12 || (half != 'A' && half != 'P')) return EntryError::kBadTime;
          // Turns the 12-hour clock into 24 hours: 12 with 'a' becomes 0, 12 with 'p' stays 12,
          // and 1 with 'p' becomes 13.
          h = (h % 12) + (half == 'P' ? 12 : 0);
        }
        if (h < 0) h = 0;
        if (h > 23 || m > 59 || s > 59) return EntryError::kBadTime;
        // Minutes or seconds missing from the picture come back from GetRun as -1 and count as 0.
        const std::int64_t value = h * 3600 + std::max(m, 0) * 60 + std::max(s, 0);
        if (value < low || value > high) return EntryError::kTimeRange;
        set(value);
        return EntryError::kNone;
      }
      case FieldKind::kChoice:
      case FieldKind::kButton:
        return EntryError::kNone;
    }
    return EntryError::kNone;
  }

  void Snapshot() {
    if (str != nullptr) {
      saved_str = *str;
    } else if (get) {
      saved_num = get();
    }
  }
  // A button has neither a string nor a setter and is passed over.
  void Restore() {
    if (str != nullptr) {
      *str = saved_str;
    } else if (set) {
      set(saved_num);
    }
  }

  // What the field shows in its columns.
  std::string Shown() const {
    std::string visible;
    if (kind == FieldKind::kButton) return " " + text + " ";
    const std::size_t from = static_cast<std::size_t>(std::max(0, scroll));
    if (from < text.size()) visible = text.substr(from, static_cast<std::size_t>(width));
    // Masking comes before the padding, so the stars reach no further than the text.
    if (password)
      std::replace_if(
          visible.begin(), visible.end(), [](char c) { return c != ' '; }, '*');
    // Padding to the full width lets a redraw wipe out characters left from a longer value.
    visible.resize(static_cast<std::size_t>(width), ' ');
    return visible;
  }

  // Keeps the cursor inside the shown columns.
  void Scroll() {
    if (kind == FieldKind::kChoice || kind == FieldKind::kButton) {
      scroll = 0;
      return;
    }
    // In a full field the cursor stands one past the last character; the limit keeps that from
    // scrolling the text by one more column.
    const int c = std::min(cursor, std::max(0, max_len - 1));
    if (c < scroll) scroll = c;
    // With width 10 and no scroll, moving to index 10 sets scroll to 1, which puts the cursor in
    // the last column.
    if (c - scroll >= width) scroll = c - width + 1;
    scroll = std::max(0, scroll);
  }
};

// ---------------------------------------------------------------------------------------
// Field handles

#define POREAD_FIELD_SETTER(Name, Param, Body)                     \
  FieldRef& FieldRef::Name(Param) {                                \
    if (EntryScreen::Field* f = screen_->Get(id_); f != nullptr) { \
      Body;                                                        \
    }                                                              \
    return *this;                                                  \
  }

// Each setter looks the field up by its id and does nothing when there is none. A field refused by
// AddField has id 0, so a chain of setters on it is harmless.
POREAD_FIELD_SETTER(Help, std::uint16_t index, f->help = index)
POREAD_FIELD_SETTER(Protect, bool on, f->protect = on)
POREAD_FIELD_SETTER(Required, bool on, f->required = on)
POREAD_FIELD_SETTER(Trim, bool on, f->trim = on)
POREAD_FIELD_SETTER(ValidChars, std::string_view set, f->valid_chars = std::string(set))
POREAD_FIELD_SETTER(Upper, bool on, f->upper = on)
POREAD_FIELD_SETTER(Password, bool on, f->password = on)
POREAD_FIELD_SETTER(FirstClear, bool on, f->first_clear = on)
POREAD_FIELD_SETTER(FirstEnd, bool on, f->first_end = on)
POREAD_FIELD_SETTER(OnEnter, std::function<void(EntryScreen&, FieldId)> hook,
                    f->on_enter = std::move(hook))
POREAD_FIELD_SETTER(OnLeave, std::function<void(EntryScreen&, FieldId)> hook,
                    f->on_leave = std::move(hook))

#undef POREAD_FIELD_SETTER

FieldRef& FieldRef::Colours(Attr prompt, Attr field) {
  if (EntryScreen::Field* f = screen_->Get(id_); f != nullptr) {
    f->prompt_attr = prompt;
    f->field_attr = field;
  }
  return *this;
}

FieldRef& FieldRef::Picture(std::string_view mask) {
  EntryScreen::Field* f = screen_->Get(id_);
  // Numbers, dates and times get their picture when they are added; this call leaves them alone.
  if (f == nullptr || f->kind != FieldKind::kString || mask.empty()) return *this;
  f->picture = std::string(mask);
  // A picture with fixed characters, or one that gives positions different classes, is
  // edited in place over exactly its length.
  bool uniform = true;
  bool fixed = false;
  for (char c : mask) {
    if (kMaskChars.find(c) == std::string_view::npos) fixed = true;
    if (c != mask[0]) uniform = false;
  }
  // "999" is one class throughout and stays free text, while "999-9999" has a fixed dash and "A99"
  // mixes classes, so both are edited in place.
  f->in_place = mask.size() > 1 && (fixed || !uniform);
  if (f->in_place) {
    f->max_len = static_cast<int>(mask.size());
    f->width = std::min(f->width, f->max_len);
    if (f->width <= 0) f->width = f->max_len;
  }
  // The text must be rebuilt, because an in-place field needs it in the shape of the template.
  f->Load();
  return *this;
}

// ---------------------------------------------------------------------------------------
// Building

EntryScreen::EntryScreen(Kit& kit, const ScreenRect& window, std::string_view title,
                         const EntryColours& colours)
    : kit_(kit), window_rect_(window), title_(title), colours_(colours) {
  // Default keys. BindKey can give them another command or remove them.
  bindings_[kKeyF10] = kEntryAccept;
  bindings_[kKeyF3] = kEntryCancel;
  bindings_[kKeyEsc] = kEntryCancel;
  bindings_[kKeyF2] = kEntryPickList;
}

// Defined here, where Field is a complete type, because destroying the unique_ptrs to it requires
// that.
EntryScreen::~EntryScreen() = default;

// Ids start at 1, one above the vector index. Id 0 yields nullptr, and the rest of the code uses
// it for "no field".
EntryScreen::Field* EntryScreen::Get(FieldId id) {
  if (id < 1 || id > static_cast<int>(fields_.size())) return nullptr;
  return fields_[static_cast<std::size_t>(id - 1)].get();
}
const EntryScreen::Field* EntryScreen::Get(FieldId id) const {
  if (id < 1 || id > static_cast<int>(fields_.size())) return nullptr;
  return fields_[static_cast<std::size_t>(id - 1)].get();
}

FieldRef EntryScreen::AddField(std::unique_ptr<Field> field) {
  // For a range of -100 to 5 the low end needs 3 + 1 columns and the high end one, so the field is
  // four wide.
  if (field->kind == FieldKind::kNumber) {
    // The picture gives the width; without one, room for the widest number of the range.
    const int digits = std::max(Digits(field->low) + (field->low < 0 ? 1 : 0), Digits(field->high));
    field->width = field->max_len =
        field->picture.empty() ? digits : static_cast<int>(field->picture.size());
  }
  if (static_cast<int>(fields_.size()) >= kMaxEntryFields) {
    // The surplus field is dropped, and Run later reports the problem and cancels instead of
    // showing an incomplete form.
    overflow_ = true;
    return FieldRef(this, 0);
  }
  // Row 0 means that the value stands on the same row as its prompt.
  if (field->at.field_row == 0) field->at.field_row = field->at.row;
  // Loading reads the bound variable and the picture, so the Add methods must have set these
  // before they come here.
  field->Load();
  fields_.push_back(std::move(field));
  return FieldRef(this, static_cast<FieldId>(fields_.size()));
}

FieldRef EntryScreen::AddString(EntryAt at, std::string_view prompt, std::string& value,
                                int max_len, int width) {
  auto f = std::make_unique<Field>();
  f->kind = FieldKind::kString;
  f->at = at;
  f->prompt = prompt;
  f->max_len = std::clamp(max_len, 1, 255);
  // A width of zero or less shows the whole length without scrolling.
  f->width = width > 0 ? width : f->max_len;
  f->str = &value;
  return AddField(std::move(f));
}

FieldRef EntryScreen::AddByte(EntryAt at, std::string_view prompt, std::uint8_t& value,
                              std::uint8_t low, std::uint8_t high, std::string_view picture) {
  auto f = std::make_unique<Field>();
  f->kind = FieldKind::kNumber;
  f->at = at;
  f->prompt = prompt;
  f->get = [&value] { return static_cast<std::int64_t>(value); };
  f->set = [&value](std::int64_t v) { value = static_cast<std::uint8_t>(v); };
  // Equal limits mean no limits, so the full range of the type applies. The other number, date and
  // time methods follow the same convention.
  f->low = low == high ? 0 : low;
  f->high = low == high ? 255 : high;
  f->picture = picture;
  return AddField(std::move(f));
}

FieldRef EntryScreen::AddInteger(EntryAt at, std::string_view prompt, std::int16_t& value,
                                 std::int16_t low, std::int16_t high, std::string_view picture) {
  auto f = std::make_unique<Field>();
  f->kind = FieldKind::kNumber;
  f->at = at;
  f->prompt = prompt;
  f->get = [&value] { return static_cast<std::int64_t>(value); };
  f->set = [&value](std::int64_t v) { value = static_cast<std::int16_t>(v); };
  f->low = low == high ? std::numeric_limits<std::int16_t>::min() : low;
  f->high = low == high ? std::numeric_limits<std::int16_t>::max() : high;
  f->picture = picture;
  return AddField(std::move(f));
}

FieldRef EntryScreen::AddWord(EntryAt at, std::string_view prompt, std::uint16_t& value,
                              std::uint16_t low, std::uint16_t high, std::string_view picture) {
  auto f = std::make_unique<Field>();
  f->kind = FieldKind::kNumber;
  f->at = at;
  f->prompt = prompt;
  f->get = [&value] { return static_cast<std::int64_t>(value); };
  f->set = [&value](std::int64_t v) { value = static_cast<std::uint16_t>(v); };
  f->low = low == high ? 0 : low;
  f->high = low == high ? std::numeric_limits<std::uint16_t>::max() : high;
  f->picture = picture;
  return AddField(std::move(f));
}

FieldRef EntryScreen::AddDate(EntryAt at, std::string_view prompt, DayNumber& value, DayNumber low,
                              DayNumber high, std::string_view picture) {
  auto f = std::make_unique<Field>();
  f->kind = FieldKind::kDate;
  f->at = at;
  f->prompt = prompt;
  f->picture = picture.empty() ? std::string("mm/dd/yy") : std::string(picture);
  // Dates and times are edited over their separators, so their length is that of the picture.
  f->in_place = true;
  f->max_len = f->width = static_cast<int>(f->picture.size());
  f->get = [&value] { return static_cast<std::int64_t>(value); };
  f->set = [&value](std::int64_t v) { value = static_cast<DayNumber>(v); };
  f->low = low == high ? 0 : low;
  f->high = low == high ? std::numeric_limits<DayNumber>::max() : high;
  return AddField(std::move(f));
}

FieldRef EntryScreen::AddTime(EntryAt at, std::string_view prompt, SecondsOfDay& value,
                              SecondsOfDay low, SecondsOfDay high, std::string_view picture) {
  auto f = std::make_unique<Field>();
  f->kind = FieldKind::kTime;
  f->at = at;
  f->prompt = prompt;
  f->picture = picture.empty() ? std::string("hh:mm:ss") : std::string(picture);
  f->in_place = true;
  f->max_len = f->width = static_cast<int>(f->picture.size());
  f->get = [&value] { return static_cast<std::int64_t>(value); };
  f->set = [&value](std::int64_t v) { value = static_cast<SecondsOfDay>(v); };
  f->low = low == high ? 0 : low;
  // 86399 is the last second of the day, 23:59:59.
  f->high = low == high ? 86399 : high;
  return AddField(std::move(f));
}

FieldRef EntryScreen::AddChoice(EntryAt at, std::string_view prompt, std::uint8_t& value, int width,
                                ChoiceProc proc) {
  auto f = std::make_unique<Field>();
  f->kind = FieldKind::kChoice;
  f->at = at;
  f->prompt = prompt;
  f->width = f->max_len = std::max(1, width);
  f->get = [&value] { return static_cast<std::int64_t>(value); };
  f->set = [&value](std::int64_t v) { value = static_cast<std::uint8_t>(v); };
  f->proc = std::move(proc);
  return AddField(std::move(f));
}

FieldRef EntryScreen::AddYesNo(EntryAt at, std::string_view prompt, std::uint8_t& value) {
  return AddChoice(at, prompt, value, 3, YesNoChoice());
}

FieldRef EntryScreen::AddYesNo(EntryAt at, std::string_view prompt, bool& value) {
  auto f = std::make_unique<Field>();
  f->kind = FieldKind::kChoice;
  f->at = at;
  f->prompt = prompt;
  f->width = f->max_len = 3;
  f->get = [&value] { return static_cast<std::int64_t>(value ? 1 : 0); };
  // Choice procedures work on a byte, so the bool is carried to and from them as 0 or 1.
  f->set = [&value](std::int64_t v) { value = v != 0; };
  f->proc = YesNoChoice();
  return AddField(std::move(f));
}

FieldRef EntryScreen::AddWords(EntryAt at, std::string_view prompt, std::uint8_t& value,
                               std::vector<std::string> words, int direction) {
  // Starts at 1 so that an empty list still gives a visible field, and is measured before the
  // words are moved away.
  std::size_t widest = 1;
  for (const std::string& w : words) widest = std::max(widest, w.size());
  return AddChoice(at, prompt, value, static_cast<int>(widest),
                   WordChoice(std::move(words), direction));
}

FieldRef EntryScreen::AddButton(WindowPos at, std::string_view label, EntryCommand command) {
  auto f = std::make_unique<Field>();
  f->kind = FieldKind::kButton;
  // A button has no prompt, so the prompt position and the field position are the same.
  f->at = EntryAt{at.row, at.col, at.col, at.row};
  // The label goes straight into text, since Load leaves buttons untouched.
  f->text = label;
  // The two extra columns are the blanks that Shown puts around the label.
  f->width = f->max_len = static_cast<int>(label.size()) + 2;
  f->command = command;
  f->help = kEntryButtonHelp;
  return AddField(std::move(f));
}

void EntryScreen::AddOkCancel(int row, int ok_col, int cancel_col) {
  if (ok_col <= 0 || cancel_col <= 0) {
    // " OK " and " CANCEL " centred with four columns between them.
    const int inner = OuterRect().Width() - (framed_ ? 2 : 0);
    // The widths of the two buttons plus the gap, 16 in all. With 40 inner columns OK starts at
    // (40 - 16) / 2 + 1 = 13 and CANCEL at 21. Whether the window is framed must be settled before
    // this call, since the frame takes two columns.
    const int total = 4 + 4 + 8;
    ok_col = std::max(1, (inner - total) / 2 + 1);
    cancel_col = ok_col + 8;
  }
  AddButton(WindowPos{row, ok_col}, "OK", kEntryAccept);
  AddButton(WindowPos{row, cancel_col}, "CANCEL", kEntryCancel);
}

void EntryScreen::AddText(WindowPos at, std::string_view text) {
  texts_.push_back(FixedText{at, std::string(text)});
}

void EntryScreen::BindKey(Key key, EntryCommand command) {
  if (command == kEntryNone) {
    // An unbound key goes back to whatever Run does with it by default.
    bindings_.erase(key);
  } else {
    bindings_[key] = command;
  }
}

// ---------------------------------------------------------------------------------------
// Running

bool EntryScreen::Editable(const Field& f) const {
  // Buttons count as editable too, so the cursor stops on them like on other fields.
  return !f.protect;
}

FieldId EntryScreen::Step(FieldId from, int direction) const {
  const int n = FieldCount();
  if (n == 0) return 0;
  FieldId id = from;
  for (int k = 0; k < n; ++k) {
    // Ids are shifted to start at 0 for the wrap-around. With three fields, forward from 3 gives 1
    // and back from 1 gives 3.
    id = ((id - 1 + direction) % n + n) % n + 1;
    if (Editable(*Get(id))) return id;
  }
  // Reached only when no field can be entered.
  return from;
}

FieldId EntryScreen::FirstEditable() const {
  for (FieldId id = 1; id <= FieldCount(); ++id) {
    if (Editable(*Get(id))) return id;
  }
  return 0;
}

FieldId EntryScreen::LastEditable() const {
  for (FieldId id = FieldCount(); id >= 1; --id) {
    if (Editable(*Get(id))) return id;
  }
  return 0;
}

ScreenRect EntryScreen::OuterRect() const {
  ScreenRect r = window_rect_;
  // A bottom row of 0 means fit the height to the content. With the top at 3, five rows and a
  // frame, the bottom is 3 + 5 - 1 + 2 = 9.
  if (r.bottom == 0) {
    int rows = 1;
    for (const auto& f : fields_) rows = std::max({rows, f->at.row, f->at.field_row});
    for (const FixedText& t : texts_) rows = std::max(rows, t.pos.row);
    r.bottom = r.top + rows - 1 + (framed_ ? 2 : 0);
  }
  return r;
}

void EntryScreen::DrawField(const Field& f) {
  // The window exists only during Run, so changes made while the form is being built draw nothing.
  if (window_ == nullptr) return;
  Painter p = window_->Paint();
  const bool is_current = Get(current_) == &f;
  if (!f.prompt.empty()) {
    p.Write(WindowPos{f.at.row, f.at.col}, f.prompt, f.prompt_attr.value_or(colours_.prompt));
  }
  // Later lines win: the current field's colour beats the protected one, which beats the button
  // and field colours.
  Attr attr = f.field_attr.value_or(colours_.field);
  if (f.kind == FieldKind::kButton) attr = colours_.button;
  if (f.protect) attr = colours_.protect;
  if (is_current) attr = colours_.current;
  p.Write(WindowPos{f.at.field_row, f.at.field_col}, f.Shown(), attr);
}

void EntryScreen::DrawAll() {
  if (window_ == nullptr) return;
  // Without a frame the form is drawn over what is already on the screen, so nothing is cleared.
  if (framed_) window_->Clear();
  Painter p = window_->Paint();
  for (const FixedText& t : texts_) p.Write(t.pos, t.text, colours_.prompt);
  for (const auto& f : fields_) DrawField(*f);
  if (framed_ && !subtitle_.empty()) {
    // The subtitle lies on the bottom frame line, outside the window's inner area, so it is
    // written in screen coordinates.
    const ScreenRect outer = window_->Outer();
    std::string text =
        subtitle_.substr(0, static_cast<std::size_t>(std::max(0, outer.Width() - 4)));
    const int col = outer.left + (outer.Width() - static_cast<int>(text.size())) / 2;
    kit_.screen().Write(ScreenPos{outer.bottom, col}, text, colours_.title);
  }
  PlaceCursor();
}

void EntryScreen::PlaceCursor() {
  Screen& screen = kit_.screen();
  const Field* f = Get(current_);
  if (window_ == nullptr || f == nullptr) {
    screen.SetCursorShape(CursorShape::kHidden);
    return;
  }
  int offset = 0;
  if (f->kind == FieldKind::kButton) {
    // Skips the blank in front of the label.
    offset = 1;
  } else if (f->kind != FieldKind::kChoice) {
    offset = std::clamp(f->cursor - f->scroll, 0, f->width - 1);
  }
  window_->SetCursor(WindowPos{f->at.field_row, f->at.field_col + offset});
  const bool text_kind = f->kind != FieldKind::kChoice && f->kind != FieldKind::kButton;
  // In text fields a block cursor stands for overwriting and an underline for inserting. Choices
  // and buttons have the underline in both modes.
  screen.SetCursorShape(text_kind && !insert_ ? CursorShape::kBlock : CursorShape::kUnderline);
}

void EntryScreen::Enter(FieldId id) {
  Field* f = Get(id);
  if (f == nullptr) return;
  const FieldId before = current_;
  // Changed before the old field is redrawn, since DrawField picks the highlight by comparing with
  // current_.
  current_ = id;
  if (Field* old = Get(before); old != nullptr && old != f) DrawField(*old);
  f->fresh = f->first_clear;
  if (f->in_place) {
    f->cursor = f->first_end ? f->LastEditable() : f->FirstEditable();
  } else {
    f->cursor = f->first_end ? static_cast<int>(f->text.size()) : 0;
  }
  f->scroll = 0;
  f->Scroll();
  DrawField(*f);
  PlaceCursor();
  // Uses the shown form, so a password is passed on as stars and not as its text.
  std::string value = f->kind == FieldKind::kButton ? f->text : f->Shown();
  while (!value.empty() && value.back() == ' ') value.pop_back();
  // A talk hook takes the place of the built-in speech instead of adding to it.
  if (on_talk_) {
    on_talk_(f->prompt, value);
  } else if (kit_.Speaking()) {
    Talk(*f, value, before == 0);
  }
  // Runs last, when the field is already drawn and current. A MoveTo made in the hook is carried
  // out by the loop in Run.
  if (f->on_enter) f->on_enter(*this, id);
}

void EntryScreen::Talk(const Field& f, std::string_view value, bool first) {
  const KitSpeech& speech = kit_.speech();
  // Buttons speak their label whether or not speech for forms is on.
  if (f.kind == FieldKind::kButton) {
    kit_.Speak(TrimBlanks(value));
    return;
  }
  // The first field of a screen speaks even with the talking cursor for forms off.
  if (!speech.forms && !first) return;
  kit_.Speak(TrimBlanks(f.prompt));
  if (!value.empty()) kit_.Speak(value);
  if (f.kind == FieldKind::kChoice && !speech.choice_prompt.empty()) {
    kit_.Speak(speech.choice_prompt);
  }
}

EntryError EntryScreen::Commit() {
  Field* f = Get(current_);
  // Choices wrote their value when the key was pressed, and buttons have none.
  if (f == nullptr || f->kind == FieldKind::kButton || f->kind == FieldKind::kChoice) {
    return EntryError::kNone;
  }
  EntryError error = f->Store();
  if (error == EntryError::kNone) {
    const int cursor = f->cursor;
    // Shows the value in its stored form: "007" typed into a number field becomes "7".
    f->Load();
    f->cursor = std::min(cursor, static_cast<int>(f->text.size()));
    // An in-place text keeps its length, so the old cursor position is still valid.
    if (f->in_place) f->cursor = cursor;
    DrawField(*f);
  }
  return error;
}

bool EntryScreen::Leave() {
  EntryError error = Commit();
  // The caller must not change fields after a false result, so the user stays with the refused
  // value.
  if (error != EntryError::kNone) {
    ShowError(error);
    return false;
  }
  Field* f = Get(current_);
  if (f != nullptr && f->on_leave) {
    f->on_leave(*this, current_);
    // The hook may have changed the variable behind this field, so the text is read again.
    Reload(current_);
  }
  return true;
}

void EntryScreen::Go(FieldId target) {
  if (target == 0) return;
  if (!Leave()) return;
  // A move requested by the leave hook overrides the target the user chose. Taking it here keeps
  // Run from carrying it out a second time.
  if (pending_ != 0) {
    target = pending_;
    pending_ = 0;
  }
  Enter(target);
}

void EntryScreen::MoveTo(FieldId field) {
  if (Get(field) == nullptr) return;
  // Before Run the request picks the starting field; while the form is open it waits for the loop.
  if (window_ == nullptr) {
    start_ = field;
  } else {
    pending_ = field;
  }
}

void EntryScreen::Reload(FieldId id) {
  Field* f = Get(id);
  if (f == nullptr || f->kind == FieldKind::kButton) return;
  // Text that has not been committed is replaced by the variable's value, which is why
  // HandleCommand commits before it reloads.
  f->Load();
  f->Scroll();
  DrawField(*f);
  if (id == current_) PlaceCursor();
}

void EntryScreen::ReloadAll() {
  for (FieldId id = 1; id <= FieldCount(); ++id) Reload(id);
}

void EntryScreen::SetProtected(FieldId id, bool on) {
  Field* f = Get(id);
  if (f == nullptr) return;
  f->protect = on;
  DrawField(*f);
}

// Returns the text as it stands in the editor, which may not have been checked or stored yet.
std::string EntryScreen::FieldText(FieldId id) const {
  const Field* f = Get(id);
  return f == nullptr ? std::string() : f->text;
}

std::string EntryScreen::Prompt(FieldId id) const {
  const Field* f = Get(id);
  return f == nullptr ? std::string() : f->prompt;
}

void EntryScreen::ShowMessage(std::string_view text) {
  // An earlier message goes first; otherwise the row saved below would contain that message
  // instead of the screen beneath it.
  ClearMessage();
  Screen& screen = kit_.screen();
  const int row = screen.Rows();
  SavedRegion saved = screen.Save(ScreenRect{row, 1, row, kScreenCols});
  message_saved_ = std::move(saved.cells);
  std::string line = " " + std::string(text.substr(0, kScreenCols - 2)) + " ";
  const int col = (kScreenCols - static_cast<int>(line.size())) / 2 + 1;
  screen.Write(ScreenPos{row, col}, line, colours_.message);
  screen.Bell();
  message_shown_ = true;
}

void EntryScreen::ClearMessage() {
  if (!message_shown_) return;
  Screen& screen = kit_.screen();
  const int row = screen.Rows();
  screen.Restore(SavedRegion{ScreenRect{row, 1, row, kScreenCols}, message_saved_});
  message_shown_ = false;
}

// Only the columns of the value react to the mouse, not the prompt. Both positions count from 1,
// so with the inner area starting at row 5, field row 1 is screen row 5.
FieldId EntryScreen::FieldAt(ScreenPos pos) const {
  if (window_ == nullptr) return 0;
  const ScreenRect inner = window_->Inner();
  for (FieldId id = 1; id <= FieldCount(); ++id) {
    const Field& f = *Get(id);
    const int row = inner.top + f.at.field_row - 1;
    const int left = inner.left + f.at.field_col - 1;
    if (pos.row == row && pos.col >= left && pos.col < left + f.width) return id;
  }
  return 0;
}

void EntryScreen::HandleMouse(Key key) {
  if (key == kKeyMouseRight) return;  // handled as cancel by the caller
  if (key != kKeyMouseLeft) return;
  const ScreenPos pos = kit_.mouse().pos;
  const FieldId id = FieldAt(pos);
  Field* f = Get(id);
  if (f == nullptr || !Editable(*f)) return;
  Go(id);
  // The field being left may have refused its value, and then the click has no further effect.
  if (current_ != id) return;
  if (f->kind == FieldKind::kButton) {
    // Only noted here; Run executes the command once this method has returned.
    pending_command_ = f->command;
  } else if (f->kind != FieldKind::kChoice && !f->in_place && window_ != nullptr) {
    const int left = window_->Inner().left + f->at.field_col - 1;
    // Turns the column into a text index: with scroll 5, a click on the third column gives 5 + 2 =
    // 7, limited to the end of the text.
    f->cursor = std::min(static_cast<int>(f->text.size()), f->scroll + pos.col - left);
    PlaceCursor();
  }
}

void EntryScreen::HandleFieldKey(Field& f, Key key) {
  const bool printable = IsCharKey(key) && key != 0x7F;
  if (f.kind == FieldKind::kButton) {
    // Enter on a button does not get here, as Run handles it.
    if (key == kKeySpace) pending_command_ = f.command;
    return;
  }
  if (f.kind == FieldKind::kChoice) {
    int step = 0;
    std::uint8_t letter = 0;
    const std::uint8_t c = KeyChar(key);
    if (key == kKeySpace || key == kKeyRight || key == kKeyGreyPlus || (printable && c == '+')) {
      step = 1;
    } else if (key == kKeyLeft || key == kKeyBackspace || key == kKeyGreyMinus ||
               (printable && c == '-')) {
      step = -1;
    } else if (printable && (IsLetter(c) || IsDigit(c))) {
      letter = c;
    } else {
      if (printable) kit_.screen().Bell();
      return;
    }
    // The procedure works on a copy, so a refused letter leaves the variable as it was.
    std::uint8_t value = static_cast<std::uint8_t>(f.get());
    std::optional<std::string> shown = f.proc(value, step, letter);
    if (!shown) {
      kit_.screen().Bell();
      return;
    }
    // Written at once, without waiting for the field to be left. Going back then depends on the
    // snapshot.
    f.set(value);
    f.text = *shown;
    DrawField(f);
    return;
  }

  const int size = static_cast<int>(f.text.size());
  if (printable) {
    std::uint8_t c = KeyChar(key);
    if (f.fresh && !f.in_place) {
      f.text.clear();
      f.cursor = 0;
    } else if (f.fresh) {
      f.text = f.BlankTemplate();
      f.cursor = f.FirstEditable();
    }
    f.fresh = false;
    bool allowed = true;
    switch (f.kind) {
      case FieldKind::kNumber:
        // Blanks are let through here: Store trims them at the ends and refuses them between
        // digits. A minus is accepted only when the range goes below zero.
        allowed = IsDigit(c) || (c == '-' && f.low < 0) || c == ' ';
        break;
      case FieldKind::kDate:
        allowed = IsDigit(c);
        break;
      case FieldKind::kTime:
        if (f.picture[static_cast<std::size_t>(f.cursor)] == 't') {
          // The half of the day is kept in lower case, matching what Load writes.
          c = static_cast<std::uint8_t>(ToLower(static_cast<char>(c)));
          allowed = c == 'a' || c == 'p';
        } else {
          allowed = IsDigit(c);
        }
        break;
      default: {
        const char mask = f.MaskAt(static_cast<std::size_t>(f.cursor));
        allowed = MaskAllows(mask, c);
        if (allowed && (MaskUpper(mask) || f.upper)) c = UpperByte(c);
        break;
      }
    }
    // Checked after the change of case, so a field that forces capitals needs capitals in its set
    // of valid characters.
    if (allowed && !f.valid_chars.empty() &&
        f.valid_chars.find(static_cast<char>(c)) == std::string::npos) {
      allowed = false;
    }
    if (!allowed) {
      ShowError(EntryError::kIllegalChar);
      return;
    }
    if (f.in_place) {
      f.text[static_cast<std::size_t>(f.cursor)] = static_cast<char>(c);
      // At the last editable position there is no next one, so the cursor stays and a further
      // character overwrites it.
      const int next = f.NextEditable(f.cursor, 1);
      if (next >= 0) f.cursor = next;
    } else if (insert_) {
      if (size >= f.max_len) {
        kit_.screen().Bell();
        return;
      }
      f.text.insert(static_cast<std::size_t>(f.cursor), 1, static_cast<char>(c));
      ++f.cursor;
    } else {
      if (f.cursor < size) {
        f.text[static_cast<std::size_t>(f.cursor)] = static_cast<char>(c);
      } else if (size < f.max_len) {
        f.text.push_back(static_cast<char>(c));
      } else {
        kit_.screen().Bell();
        return;
      }
      ++f.cursor;
    }
  } else {
    // A cursor or editing key ends the state in which typing would start the field afresh.
    f.fresh = false;
    if (f.in_place) {
      int to = -1;
      if (key == kKeyLeft) to = f.NextEditable(f.cursor, -1);
      if (key == kKeyRight) to = f.NextEditable(f.cursor, 1);
      if (key == kKeyHome) to = f.FirstEditable();
      if (key == kKeyEnd) to = f.LastEditable();
      if (to >= 0) f.cursor = to;
      if (key == kKeyBackspace) {
        const int prev = f.NextEditable(f.cursor, -1);
        // On the first editable position there is nothing before it, so that position itself is
        // blanked.
        if (prev >= 0) f.cursor = prev;
        f.text[static_cast<std::size_t>(f.cursor)] = ' ';
      } else if (key == kKeyDel) {
        f.text[static_cast<std::size_t>(f.cursor)] = ' ';
      } else if (key == kKeyCtrlY) {
        f.text = f.BlankTemplate();
        f.cursor = f.FirstEditable();
      } else if (key == kKeyIns) {
        // The mode belongs to the screen and carries over to other fields, though typing in place
        // overwrites in either mode.
        insert_ = !insert_;
      }
    } else if (key == kKeyLeft) {
      if (f.cursor > 0) --f.cursor;
    } else if (key == kKeyRight) {
      if (f.cursor < size) ++f.cursor;
    } else if (key == kKeyHome) {
      f.cursor = 0;
    } else if (key == kKeyEnd) {
      f.cursor = size;
    } else if (key == kKeyCtrlLeft) {
      // Skips blanks first and then the word: from the end of "one two" the cursor goes from 7 to
      // 4.
      int i = f.cursor;
      while (i > 0 && f.text[static_cast<std::size_t>(i - 1)] == ' ') --i;
      while (i > 0 && f.text[static_cast<std::size_t>(i - 1)] != ' ') --i;
      f.cursor = i;
    } else if (key == kKeyCtrlRight) {
      // Skips the rest of the word and then the blanks: from 0 in "one two" it stops at 4.
      int i = f.cursor;
      while (i < size && f.text[static_cast<std::size_t>(i)] != ' ') ++i;
      while (i < size && f.text[static_cast<std::size_t>(i)] == ' ') ++i;
      f.cursor = i;
    } else if (key == kKeyBackspace) {
      if (f.cursor > 0) {
        f.text.erase(static_cast<std::size_t>(f.cursor - 1), 1);
        --f.cursor;
      }
    } else if (key == kKeyDel) {
      if (f.cursor < size) f.text.erase(static_cast<std::size_t>(f.cursor), 1);
    } else if (key == kKeyCtrlY) {
      f.text.clear();
      f.cursor = 0;
    } else if (key == kKeyIns) {
      insert_ = !insert_;
    }
  }
  // Scrolling has to be settled before drawing, because both the visible text and the cursor
  // column depend on it.
  f.Scroll();
  DrawField(f);
  PlaceCursor();
}

// A result of kEntryNone keeps the form open; any other value ends the loop in Run and becomes its
// result.
EntryCommand EntryScreen::HandleCommand(EntryCommand command) {
  if (command == kEntryCancel) {
    if (restore_on_cancel_) {
      // All bound variables go back, including those of choices and of fields committed earlier.
      for (auto& f : fields_) f->Restore();
    } else {
      // The edits are kept, the one under the cursor too when it is valid.
      Commit();
    }
    return kEntryCancel;
  }
  // The field under the cursor must be valid before any command other than cancel goes on.
  if (EntryError error = Commit(); error != EntryError::kNone) {
    ShowError(error);
    return kEntryNone;
  }
  if (command == kEntryAccept) {
    for (FieldId id = 1; id <= FieldCount(); ++id) {
      const Field& f = *Get(id);
      // Protected fields are exempt, since the user has no way to fill them.
      if (f.required && !f.protect && f.Empty()) {
        ShowError(EntryError::kRequired);
        Enter(id);
        return kEntryNone;
      }
    }
    if (accept_check_) {
      const FieldId back = accept_check_(*this);
      // The check may have altered variables, so all fields are read again before the form goes
      // on.
      ReloadAll();
      // A nonzero result names the field to return to and keeps the form open.
      if (back != 0) {
        kit_.screen().Bell();
        Enter(back);
        return kEntryNone;
      }
    }
    return kEntryAccept;
  }
  if (!on_command_) {
    // Without a command handler a pick list has nothing to offer and only sounds the bell, while
    // other commands close the form.
    if (command == kEntryPickList) {
      kit_.screen().Bell();
      return kEntryNone;
    }
    return command;
  }
  const EntryReaction reaction = on_command_(*this, command);
  ReloadAll();
  return reaction == EntryReaction::kExit ? command : kEntryNone;
}

EntryCommand EntryScreen::Run() {
  if (overflow_) {
    ShowError(EntryError::kTooManyFields);
    kit_.WaitKey();
    ClearMessage();
    return kEntryCancel;
  }
  for (auto& f : fields_) {
    f->Snapshot();
    // Variables may have changed since the fields were added, so the texts are built anew for each
    // run.
    if (f->kind != FieldKind::kButton) f->Load();
  }
  const std::uint8_t flags = framed_ ? (kWinFrame | kWinClear | kWinSaveBeneath) : kWinSaveBeneath;
  ScopedWindow window(kit_.windows(), OuterRect(), flags,
                      WindowColors{colours_.window, colours_.window, colours_.title}, title_);
  const ScreenPos saved_cursor = kit_.screen().Cursor();
  const CursorShape saved_shape = kit_.screen().Shape();
  window_ = &window.get();
  // No field is current during the first full drawing, and Enter recognises the first field of the
  // form by this zero.
  current_ = 0;
  pending_ = 0;
  pending_command_ = kEntryNone;
  DrawAll();
  FieldId first = start_ != 0 && Editable(*Get(start_)) ? start_ : FirstEditable();
  // The starting field is used once; a later Run begins at the first editable field unless MoveTo
  // is called again.
  start_ = 0;
  Enter(first);

  bool has_buttons = false;
  for (const auto& f : fields_) has_buttons = has_buttons || f->kind == FieldKind::kButton;

  EntryCommand result = kEntryNone;
  while (result == kEntryNone) {
    // Moves requested by hooks are carried out before the next key is read, so the user does not
    // type into the wrong field.
    if (pending_ != 0) {
      const FieldId target = pending_;
      pending_ = 0;
      if (Get(target) != nullptr && Editable(*Get(target))) {
        if (current_ == target) {
          // The field is already current, so it is entered again without a commit or a call to its
          // leave hook.
          Enter(target);
        } else {
          Go(target);
        }
      }
      continue;
    }
    const Key key = kit_.WaitKey();
    // A message stays on the screen until the next key arrives.
    ClearMessage();
    Field* f = Get(current_);
    // Bindings are looked up first, so binding a key such as Tab takes away its usual meaning in
    // the form.
    if (auto it = bindings_.find(key); it != bindings_.end()) {
      result = HandleCommand(it->second);
    } else if (key == kKeyMouseRight) {
      result = HandleCommand(kEntryCancel);
    } else if (key == kKeyF1) {
      if (on_help_) on_help_(f != nullptr ? f->help : 0);
    } else if (IsMouseKey(key)) {
      HandleMouse(key);
    } else if (f == nullptr) {
      // With nothing editable, Enter accepts the form.
      if (key == kKeyEnter) result = HandleCommand(kEntryAccept);
    } else if (key == kKeyEnter && f->kind == FieldKind::kButton) {
      result = HandleCommand(f->command);
    } else if (key == kKeyEnter && !has_buttons && current_ == LastEditable()) {
      // A form without buttons is accepted by Enter on its last field. With buttons, Enter moves
      // on until it reaches one.
      result = HandleCommand(kEntryAccept);
    } else if (key == kKeyTab || key == kKeyDown || key == kKeyEnter) {
      Go(Step(current_, 1));
    } else if (key == kKeyShiftTab || key == kKeyUp) {
      Go(Step(current_, -1));
    } else {
      HandleFieldKey(*f, key);
    }
    if (result == kEntryNone && pending_command_ != kEntryNone) {
      const EntryCommand command = pending_command_;
      // Cleared before the command runs, so that one click or press cannot trigger it twice.
      pending_command_ = kEntryNone;
      result = HandleCommand(command);
    }
  }
  ClearMessage();
  // Cleared before the window goes, so that later calls to the drawing methods find no window and
  // do nothing.
  window_ = nullptr;
  window.Erase();
  kit_.screen().SetCursor(saved_cursor);
  kit_.screen().SetCursorShape(saved_shape);
  return result;
}

}  // namespace poread::platform
