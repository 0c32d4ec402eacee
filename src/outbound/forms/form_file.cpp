/*
 * Turns a form's text into a FormDef plus a list of problems, and offers the helpers that work out
 * field pictures and window corners and clear scratch files. ReadFormFile opens the form and hands
 * the stream to a Reader, whose loop passes one keyword line at a time to a table of setters.
 * Setters for field and internal blocks pull further lines from the same stream, so the loop
 * resumes after the block. Storage-related keywords act on the newest storage entry, which makes
 * the order of lines in a form matter. Errors inside a form are noted and reading goes on; a form
 * that cannot be opened leaves ok false.
 */
#include "outbound/forms/form_file.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <functional>
#include <system_error>

#include "config/scripts/script_windows.h"
#include "platform/text/text.h"

namespace poread::outbound {
namespace {

namespace fs = std::filesystem;
namespace pf = platform;

constexpr std::size_t kLineLength = 255;
constexpr std::string_view kCommentStarts = "!#$:;";
// Used by position when blocks are written (0 prolog, 1 epilog, 2 choice list) and as a whole when
// scratch files are cleared, so the order must stay and a new mark is cleared without further
// change.
constexpr std::string_view kScratchMarks[] = {"$PROLOG$", "$EPILOG$", "$CHLIST$"};

// A line's first word in capitals and the trimmed rest.
std::pair<std::string, std::string_view> SplitKeyword(std::string_view trimmed) {
  const std::size_t blank = trimmed.find_first_of(" \t");
  // A keyword standing alone gets an empty value, which the attribute words and FIELD rely on.
  if (blank == std::string_view::npos) return {pf::Upper(trimmed), {}};
  return {pf::Upper(trimmed.substr(0, blank)), pf::TrimBlanksAndTabs(trimmed.substr(blank))};
}

// Expects a line already trimmed, so an indented "#" still counts. The empty test must come first
// because front() on an empty view is undefined.
bool IsComment(std::string_view line) {
  return line.empty() || kCommentStarts.find(line.front()) != std::string_view::npos;
}

// Reads the leading digits and ignores what follows: "12abc" gives 12. Empty text, text without a
// leading number and a value too large for int all give 0.
int Number(std::string_view text) {
  text = pf::TrimBlanks(text);
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  (void)end;
  return error == std::errc() ? value : 0;
}

// Splits at blanks, commas and tabs. Runs of separators count as one, so "X,,10" gives two pieces,
// "X" and "10", and a position cannot be left empty to skip it.
std::vector<std::string> Pieces(std::string_view text) {
  std::vector<std::string> pieces;
  std::string piece;
  for (const char c : text) {
    if (c == ' ' || c == ',' || c == '\t') {
      if (!piece.empty()) pieces.push_back(std::move(piece));
      // Needed after the move as well, since a moved-from string has no guaranteed content.
      piece.clear();
    } else {
      piece += c;
    }
  }
  if (!piece.empty()) pieces.push_back(std::move(piece));
  return pieces;
}

std::string Capped(std::string_view text, std::size_t width) {
  return std::string(text.substr(0, width));
}

int NumberOrColour(std::string_view piece) {
  return config::ScriptNumberOrColour(pf::Upper(pf::TrimBlanks(piece)));
}

// A file a form names is looked for, and written, only beside the form: a form that came
// with a message must not reach files elsewhere.
std::string PlainName(std::string_view name) {
  name = pf::TrimBlanks(name);
  // Cuts at both slash kinds and at the colon, whatever the platform: "C:\dir\a.txt", "../a.txt"
  // and "C:a.txt" all end as "a.txt". A name ending in a separator becomes empty, which callers
  // treat as no name.
  const std::size_t cut = name.find_last_of("/\\:");
  if (cut != std::string_view::npos) name = name.substr(cut + 1);
  if (name == "." || name == "..") return {};
  return std::string(name);
}

// Holds the state of one pass over one form. Run moves the result out at the end, so a Reader
// serves for a single call.
class Reader {
 public:
  Reader(std::istream& in, fs::path storage_dir, fs::path form_dir, fs::path scratch_dir)
      : in_(in),
        storage_dir_(std::move(storage_dir)),
        form_dir_(std::move(form_dir)),
        scratch_dir_(std::move(scratch_dir)) {}

  FormRead Run() {
    std::string line;
    while (Next(line)) {
      const std::string_view trimmed = pf::TrimBlanksAndTabs(line);
      if (IsComment(trimmed)) continue;
      // The value is a view into this loop's line. Setters that read on use a line buffer of their
      // own, which keeps the view valid.
      const auto [keyword, value] = SplitKeyword(trimmed);
      Keyword(keyword, value);
    }
    result_.ok = true;
    return std::move(result_);
  }

 private:
  // Every line is taken through here, including those inside blocks, so that the line count in
  // problem reports stays right. The carriage return goes before the length is cut, because the
  // stream is binary and keeps it.
  bool Next(std::string& line) {
    if (!std::getline(in_, line)) return false;
    ++line_number_;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > kLineLength) line.resize(kLineLength);
    return true;
  }

  // Names the line read last. A bad field type is therefore reported at its ENDFIELD line, and an
  // unclosed block at the last line of the file.
  void Problem(std::string text) {
    result_.problems.push_back("line " + std::to_string(line_number_) + ": " + std::move(text));
  }

  // Null until the first STORAGE line, so a TEXT, PROLOG or EPILOG before it is dropped. The
  // pointer holds only until another entry is added, which may move the vector's elements.
  FormStorage* Storage() {
    return result_.form.storages.empty() ? nullptr : &result_.form.storages.back();
  }

  // The file a PROLOG, EPILOG or CHOICELIST value names; INTERNAL copies the block.
  std::string FileValue(std::string_view value, std::string_view mark) {
    if (!pf::EqualNoCase(value, "INTERNAL")) {
      const std::string name = PlainName(value);
      return name.empty() ? std::string() : (form_dir_ / name).string();
    }
    // The number is the count of storage entries so far: a prolog under the second STORAGE goes to
    // "$PROLOG$.2", and a choice list ahead of any STORAGE goes to "$CHLIST$.0".
    const fs::path scratch =
        scratch_dir_ / (std::string(mark) + "." + std::to_string(result_.form.storages.size()));
    std::ofstream out(scratch, std::ios::binary | std::ios::trunc);
    std::string line;
    bool ended = false;
    // Runs even when the scratch file could not be opened, so the block's lines are used up and
    // not taken for keywords. Comment and empty lines are copied like the others.
    while (Next(line)) {
      std::string packed;
      for (const char c : line) {
        // Blanks and case do not matter in the closing line: "End Block" ends the block too.
        if (c != ' ' && c != '\t') packed += pf::ToUpper(c);
      }
      if (packed == "ENDBLOCK") {
        ended = true;
        break;
      }
      out << line << "\r\n";
    }
    if (!ended) Problem("the file ends inside an internal block (no ENDBLOCK)");
    return out ? scratch.string() : std::string();
  }

  void Keyword(const std::string& keyword, std::string_view value) {
    FormDef& form = result_.form;
    using Setter = std::function<void(std::string_view)>;
    // The word alone sets its bit and its value is not looked at. Bits add up: PRIVATE and
    // CRASHMAIL together give 0x0003.
    const auto flag = [&](std::uint16_t bit) {
      return [&form, bit](std::string_view) { form.attributes |= bit; };
    };
    // The setters hold references to the form and this call's locals, so the table is built for
    // each call and must not be kept beyond it.
    const std::pair<std::string_view, Setter> rows[] = {
        {"AREANUM", [&](std::string_view v) { form.conference = Capped(v, 20); }},
        {"STORAGE",
         [&](std::string_view v) {
           if (static_cast<int>(form.storages.size()) >= kMaxFormStorages) {
             Problem("more than " + std::to_string(kMaxFormStorages) +
                     " storage entries; this one is left out");
             return;
           }
           std::string name = PlainName(v);
           if (name.empty()) name = std::string(kDefaultFormStorage);
           form.storages.push_back(FormStorage{(storage_dir_ / name).string(), {}, {}, {}});
         }},
        {"TEXT",
         [&](std::string_view v) {
           if (FormStorage* s = Storage()) s->text = std::string(v);
         }},
        {"PROLOG",
         [&](std::string_view v) {
           // Comes before the storage check on purpose: an internal block has to be read past even
           // when there is no entry to receive it.
           const std::string file = FileValue(v, kScratchMarks[0]);
           if (FormStorage* s = Storage()) s->prolog = file;
         }},
        {"EPILOG",
         [&](std::string_view v) {
           const std::string file = FileValue(v, kScratchMarks[1]);
           if (FormStorage* s = Storage()) s->epilog = file;
         }},
        {"STORAGETYPE",
         [&](std::string_view v) {
           form.storage_type =
               pf::EqualNoCase(v, "FIDO") ? FormStorageType::kFido : FormStorageType::kText;
         }},
        {"MAILTYPE",
         [&](std::string_view v) {
           form.mail_type = pf::EqualNoCase(v, "ECHO")  ? FormMailType::kEcho
                            : pf::EqualNoCase(v, "NET") ? FormMailType::kNet
                                                        : FormMailType::kNone;
         }},
        {"DEST_NETMAIL", [&](std::string_view v) { form.dest_address = pf::Upper(Capped(v, 20)); }},
        {"ORIG_NETMAIL", [&](std::string_view v) { form.orig_address = pf::Upper(Capped(v, 20)); }},
        {"TO_WHOM", [&](std::string_view v) { form.to = Capped(v, 35); }},
        {"FROM_WHOM", [&](std::string_view v) { form.from = Capped(v, 35); }},
        {"SUBJECT", [&](std::string_view v) { form.subject = Capped(v, 72); }},
        {"PRIVATE", flag(kFormPrivate)},
        {"CRASHMAIL", flag(kFormCrash)},
        {"ATTACHFILE", flag(kFormAttach)},
        {"KILLSEND", flag(kFormKillSent)},
        {"HOLDMAIL", flag(kFormHold)},
        {"REQUESTFILE", flag(kFormRequest)},
        {"DIRECTMAIL", [&](std::string_view) { form.direct = true; }},
        {"IMMEDMAIL", [&](std::string_view) { form.immediate = true; }},
        {"FORCEINTL", [&](std::string_view) { form.force_intl = true; }},
        {"WINDOW", [&](std::string_view v) { form.window = std::string(v); }},
        {"OUTLINE",
         [&](std::string_view v) {
           const std::string name = PlainName(v);
           form.outline = name.empty() ? std::string() : (form_dir_ / name).string();
         }},
        {"TITLE", [&](std::string_view v) { form.title = std::string(v); }},
        {"HELPFILE",
         [&](std::string_view v) {
           const std::string name = PlainName(v);
           form.help_file = name.empty() ? std::string() : (form_dir_ / name).string();
         }},
        {"CHOICELIST",
         [&](std::string_view v) { form.choice_file = FileValue(v, kScratchMarks[2]); }},
        {"FIELD", [&](std::string_view) { Field(); }},
    };
    for (const auto& [name, set] : rows) {
      if (name == keyword) {
        set(value);
        return;
      }
    }
  }

  // Reads up to ENDFIELD and checks the type only then, since the keywords may come in any order.
  // A block cut short by the end of the file is still kept, with the values read so far.
  void Field() {
    FormField field;
    bool ended = false;
    std::string line;
    while (Next(line)) {
      const std::string_view trimmed = pf::TrimBlanksAndTabs(line);
      if (IsComment(trimmed)) continue;
      const auto [keyword, raw] = SplitKeyword(trimmed);
      if (keyword == "ENDFIELD") {
        ended = true;
        break;
      }
      FieldKeyword(field, keyword, raw);
    }
    if (!ended) Problem("the file ends inside a field block (no ENDFIELD)");
    if (field.type != 'X' && kFormFieldTypes.find(field.type) == std::string_view::npos) {
      Problem(std::string("unknown field type \"") + field.type + "\", taken as any character");
      field.type = 'X';
    }
    // Tested after the block is read, so a surplus field's lines are consumed and do not reach the
    // outer keyword table. The flag limits the report to one for the whole form.
    if (static_cast<int>(result_.form.fields.size()) >= kMaxFormFields) {
      if (!too_many_)
        Problem("more than " + std::to_string(kMaxFormFields) + " fields; the rest are left out");
      too_many_ = true;
      return;
    }
    result_.form.fields.push_back(std::move(field));
  }

  void FieldKeyword(FormField& f, const std::string& keyword, std::string_view raw) {
    const std::string upper = pf::Upper(raw);
    // Only the word TRUE, in any case, switches an option on; another value or none switches it
    // off.
    const auto yes = [&] { return upper == "TRUE"; };
    if (keyword == "PROMPT") {
      // The appended blank counts towards the 80, so a prompt of 80 characters loses it.
      f.prompt = Capped(std::string(raw) + " ", 80);
    } else if (keyword == "PXPOS") {
      f.prompt_col = Number(upper);
    } else if (keyword == "PYPOS") {
      f.prompt_row = Number(upper);
    } else if (keyword == "XPOS") {
      f.col = Number(upper);
    } else if (keyword == "YPOS") {
      f.row = Number(upper);
    } else if (keyword == "FIELDTYPE") {
      const std::vector<std::string> pieces = Pieces(raw);
      // Taken from the raw text because case matters: "A" and "a" are different types. A type of
      // several characters becomes "?", which is not a known type, so Field reports it and falls
      // back to "X".
      if (!pieces.empty()) f.type = pieces[0].size() == 1 ? pieces[0][0] : '?';
      if (pieces.size() > 1) f.length = Number(pieces[1]);
      if (pieces.size() > 2) f.width = Number(pieces[2]);
      if (pieces.size() > 3) f.limits[0] = Number(pieces[3]);
      if (pieces.size() > 4) f.limits[1] = Number(pieces[4]);
      // Zero passes because it means no length was given. Both -5 and 200 become 80.
      if (f.length < 0 || f.length > kMaxFormFieldLength) {
        Problem("field length " + std::to_string(f.length) + " out of range, taken as " +
                std::to_string(kMaxFormFieldLength));
        f.length = kMaxFormFieldLength;
      }
      if (f.width < 0) f.width = 0;
    } else if (keyword == "ATTRIBUTE") {
      const std::vector<std::string> pieces = Pieces(raw);
      for (std::size_t i = 0; i < pieces.size() && i < f.colours.size(); ++i) {
        f.colours[i] = NumberOrColour(pieces[i]);
      }
      f.has_colours = !pieces.empty();
    } else if (keyword == "CHOICEATTRIBUTES") {
      f.autopop = upper.find("AUTOPOP") != std::string::npos;
    } else if (keyword == "PATTERN") {
      f.pattern = Capped(upper, 80);
    } else if (keyword == "MATCH") {
      f.match = Capped(upper, 13);
    } else if (keyword == "FORCE") {
      f.force = yes();
    } else if (keyword == "READONLY") {
      f.read_only = yes();
    } else if (keyword == "WRAP") {
      f.wrap = yes();
    } else if (keyword == "FIRSTCLEAR") {
      f.first_clear = yes();
    } else if (keyword == "FIRSTEND") {
      f.first_end = yes();
    } else if (keyword == "HASH") {
      f.hash = yes();
    } else if (keyword == "PASSWORD") {
      f.password = yes();
    } else if (keyword == "HELPKEY") {
      f.help_key = Capped(upper, 30);
    } else if (keyword == "CHOICEKEY") {
      f.choice_key = Capped(upper, 30);
    } else if (keyword == "HELPINDEX") {
      f.help_index = Number(upper);
    } else if (keyword == "PREFIX") {
      f.prefix = Capped(upper, 25);
    } else if (keyword == "VALIDCHARS") {
      f.valid_chars = upper;
    } else if (keyword == "DEFAULT") {
      f.default_value = Capped(raw, 80);
    }
  }

  std::istream& in_;
  fs::path storage_dir_;
  fs::path form_dir_;
  fs::path scratch_dir_;
  FormRead result_;
  int line_number_ = 0;
  bool too_many_ = false;
};

}  // namespace

// A given length wins. Otherwise a pattern of two or more characters sets it, so "999-9999" gives
// 8; a single character is only a mask to repeat and leaves the default of 20.
int FormField::Length() const {
  if (length > 0) return length;
  if (pattern.size() > 1)
    return static_cast<int>(std::min<std::size_t>(pattern.size(), kMaxFormFieldLength));
  return kDefaultFormFieldLength;
}

// With length 5, the pattern "999-9999" is cut to "999-9", the pattern "9" becomes "99999", and no
// pattern at all repeats the type character.
std::string FormField::Picture() const {
  const auto n = static_cast<std::size_t>(Length());
  if (pattern.size() > 1) return pattern.substr(0, n);
  if (pattern.size() == 1) return std::string(n, pattern[0]);
  return std::string(n, type);
}

FormRead ReadFormFile(const fs::path& file, const fs::path& storage_dir,
                      const fs::path& scratch_dir) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  // A bare file name has no parent path, so the current directory stands in for it.
  const fs::path form_dir = file.has_parent_path() ? file.parent_path() : fs::path(".");
  Reader reader(in, storage_dir.empty() ? form_dir : storage_dir, form_dir, scratch_dir);
  return reader.Run();
}

// Collects the names first and deletes afterwards, because it is unspecified whether a running
// directory iterator notices removals. A mark anywhere in the name is enough to match. A directory
// that cannot be read ends the search, and a file that cannot be removed does not stop the others.
void RemoveFormScratchFiles(const fs::path& dir) {
  std::vector<fs::path> scratch;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    for (const std::string_view mark : kScratchMarks) {
      if (name.find(mark) != std::string::npos) {
        scratch.push_back(it->path());
        break;
      }
    }
  }
  for (const fs::path& file : scratch) {
    std::error_code ignored;
    fs::remove(file, ignored);
  }
}

FormWindow ParseFormWindow(std::string_view text, int screen_rows) {
  FormWindow w;
  const std::vector<std::string> pieces = Pieces(text);
  const auto at = [&](std::size_t i, int fallback) {
    return i < pieces.size() ? NumberOrColour(pieces[i]) : fallback;
  };
  // Left and top are settled first because they are the lower bounds for right and bottom, which
  // keeps the window from turning inside out. On 25 rows "10,5,60" gives 10, 5, 60, 24, and
  // "70,5,20" gets a right edge of 70. The screen needs at least one row, as std::clamp is
  // undefined when its bounds cross.
  w.left = std::clamp(at(0, 1), 1, 80);
  w.top = std::clamp(at(1, 1), 1, screen_rows);
  w.right = std::clamp(at(2, 80), w.left, 80);
  // Without a bottom row the window stops above the desktop's status line.
  w.bottom = std::clamp(at(3, screen_rows - 1), w.top, screen_rows);
  for (std::size_t i = 0; i < w.colours.size(); ++i) w.colours[i] = at(4 + i, 0);
  return w;
}

}  // namespace poread::outbound
