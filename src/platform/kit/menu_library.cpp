/*
 * Turns the text of a menu library into Menu trees, or into one error with its line. Run checks
 * the signature line and hands each later line to Directive, which dispatches on the keyword. A
 * stack of open menus tells the handlers where an entry belongs: MENU and SUBMENU push, END pops.
 * The first error sets a flag that ends the reading, and the menus gathered so far are thrown
 * away. ReadMenuLibrary feeds the parser from a file, and LoadMenu copies a single named menu out
 * of the result.
 */
#include "platform/kit/menu_library.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/text/text.h"

namespace poread::platform {
namespace {

// Splits off the first blank-separated word.
std::string_view NextWord(std::string_view& rest) {
  rest = TrimFileLine(rest);
  std::size_t end = rest.find_first_of(" \t");
  std::string_view word = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view{} : TrimFileLine(rest.substr(end));
  return word;
}

// A decimal or "0x" hexadecimal number without sign, at most `max`.
std::optional<std::uint64_t> ParseNumber(std::string_view s, std::uint64_t max) {
  int base = 10;
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  }
  // Ten digits at most keep the sum far below 64 bits (16^10 is 2^40), so `value` cannot overflow
  // before it is compared with `max`. A bare "0x" stays in base 10 and fails at the x.
  if (s.empty() || s.size() > 10) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : s) {
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (base == 16 && AsciiUpper(c) >= 'A' && AsciiUpper(c) <= 'F') {
      digit = AsciiUpper(c) - 'A' + 10;
    } else {
      return std::nullopt;
    }
    value = value * base + static_cast<std::uint64_t>(digit);
  }
  if (value > max) return std::nullopt;
  return value;
}

class Parser {
 public:
  explicit Parser(std::string_view source) { result_.error.source = std::string(source); }

  MenuLibraryResult Run(std::string_view text) {
    std::size_t pos = 0;
    int line_no = 0;
    bool signed_ok = false;
    while (pos <= text.size() && !failed_) {
      std::size_t end = text.find('\n', pos);
      std::string_view line =
          text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
      pos = end == std::string_view::npos ? text.size() + 1 : end + 1;
      ++line_no;
      line_ = line_no;
      if (!signed_ok) {
        if (TrimFileLine(line) != kMenuLibrarySignature) {
          Error("the file does not start with the menu library signature " +
                std::string(kMenuLibrarySignature));
        }
        signed_ok = true;
        continue;
      }
      Directive(TrimFileLine(line));
    }
    if (!failed_ && !stack_.empty()) {
      // A last entry with key 0 is reported first, at its own line, and Error then ignores the
      // missing END. Otherwise the line given is the one where the innermost open menu began.
      CheckPendingKey();
      line_ = stack_.back().opened_at;
      Error("this menu has no END");
    }
    if (failed_) {
      result_.ok = false;
      result_.library.menus.clear();
    } else {
      result_.ok = true;
    }
    return std::move(result_);
  }

 private:
  // One menu still waiting for its END. The pointer stays good because a new MENU, which can move
  // the top-level vector, is refused while the stack is not empty, and pull-downs live on the
  // heap.
  struct Open {
    Menu* menu;
    int opened_at;
    int depth;
  };

  // Keeps the first fault only; later ones are consequences of it.
  void Error(std::string message) {
    if (failed_) return;
    failed_ = true;
    result_.error.line = line_;
    result_.error.message = std::move(message);
  }

  // An entry with key 0 must open a pull-down: the directive after it has to be SUBMENU.
  void CheckPendingKey() {
    if (pending_zero_key_line_ == 0) return;
    // The fault shows only at the directive after the entry, so the report goes back to the
    // entry's own line.
    line_ = pending_zero_key_line_;
    pending_zero_key_line_ = 0;
    Error("an entry without a pull-down needs a command key other than 0");
  }

  void Directive(std::string_view line) {
    // Blank and comment lines return before the pending check, so they may stand between a key 0
    // entry and its SUBMENU.
    if (line.empty() || line.front() == ';') return;
    std::string_view rest = line;
    std::string_view keyword = NextWord(rest);
    if (EqualNoCase(keyword, "SUBMENU")) {
      pending_zero_key_line_ = 0;
    } else {
      int here = line_;
      CheckPendingKey();
      if (failed_) return;
      line_ = here;
    }
    if (EqualNoCase(keyword, "MENU")) return StartMenu(rest);
    if (stack_.empty()) return Error("\"" + std::string(keyword) + "\" outside a MENU");
    if (EqualNoCase(keyword, "TITLE")) return Title(rest);
    if (EqualNoCase(keyword, "ITEM")) return Item(rest);
    if (EqualNoCase(keyword, "SEPARATOR")) return Separator(rest);
    if (EqualNoCase(keyword, "SUBMENU")) return StartSub(rest);
    if (EqualNoCase(keyword, "END")) return End(rest);
    Error("unknown directive \"" + std::string(keyword) + "\"");
  }

  // Reads "BAR|BOX [row col]" into `menu`.
  bool Layout(std::string_view rest, Menu& menu) {
    std::string_view kind = NextWord(rest);
    if (EqualNoCase(kind, "BAR")) {
      menu.orientation = MenuOrientation::kBar;
    } else if (EqualNoCase(kind, "BOX")) {
      menu.orientation = MenuOrientation::kBox;
    } else {
      Error("expected BAR or BOX, found \"" + std::string(kind) + "\"");
      return false;
    }
    if (rest.empty()) return true;
    std::string_view row = NextWord(rest);
    std::string_view col = NextWord(rest);
    auto r = ParseNumber(row, 50);
    auto c = ParseNumber(col, 80);
    // A row without a column fails too: the missing word is empty, and ParseNumber refuses that.
    if (!r || !c || !rest.empty()) {
      Error("the position must be a row (0..50) and a column (0..80)");
      return false;
    }
    menu.row = static_cast<int>(*r);
    menu.col = static_cast<int>(*c);
    return true;
  }

  void StartMenu(std::string_view rest) {
    if (!stack_.empty()) return Error("MENU inside another menu (END missing?)");
    std::string_view name = NextWord(rest);
    if (name.empty()) return Error("MENU needs a name");
    if (name.size() > 32) return Error("the menu name is longer than 32 characters");
    if (result_.library.Find(name) != nullptr) {
      return Error("menu \"" + std::string(name) + "\" is defined twice");
    }
    Menu menu;
    menu.name = std::string(name);
    if (!Layout(rest, menu)) return;
    result_.library.menus.push_back(std::move(menu));
    stack_.push_back({&result_.library.menus.back(), line_, 1});
  }

  void StartSub(std::string_view rest) {
    Open& top = stack_.back();
    if (top.menu->items.empty() || top.menu->items.back().separator) {
      return Error("SUBMENU must follow the ITEM that opens it");
    }
    MenuItem& parent = top.menu->items.back();
    if (parent.sub) return Error("this entry already has a pull-down");
    // MENU counts as depth 1, so with a limit of 4 three SUBMENUs may be open inside it and a
    // fourth is refused.
    if (top.depth >= kMaxMenuDepth) return Error("menus are nested too deeply");
    Menu sub;
    // The layout is read into a temporary, so a bad line leaves the parent without a pull-down.
    if (!Layout(rest, sub)) return;
    Menu& made = Menu::AddSub(parent, sub.orientation, sub.row, sub.col);
    stack_.push_back({&made, line_, top.depth + 1});
  }

  void Title(std::string_view rest) {
    if (rest.size() > kMaxMenuLabel) return Error("the title is too long");
    stack_.back().menu->title = std::string(rest);
  }

  void Separator(std::string_view rest) {
    if (!rest.empty()) return Error("SEPARATOR takes nothing after it");
    Menu& menu = *stack_.back().menu;
    if (menu.orientation == MenuOrientation::kBox && menu.items.size() >= kMaxBoxEntries) {
      return Error("too many entries for one box");
    }
    menu.AddSeparator();
  }

  void Item(std::string_view rest) {
    // label | key | help [| command]; the command keeps any further "|".
    std::string_view fields[4];
    int count = 0;
    // At most three bars split the line: "~Run | 7 | 12 | a | b" gives "~Run", "7", "12" and the
    // command "a | b". With fewer than three fields the entry is refused below.
    while (count < 3) {
      std::size_t bar = rest.find('|');
      if (bar == std::string_view::npos) break;
      fields[count++] = TrimFileLine(rest.substr(0, bar));
      rest = rest.substr(bar + 1);
    }
    fields[count++] = TrimFileLine(rest);
    if (count < 3) return Error("ITEM needs a label, a command key and a help index");
    Menu& menu = *stack_.back().menu;
    auto key = ParseNumber(fields[1], 0xFFFFFFFFu);
    if (!key) return Error("the command key \"" + std::string(fields[1]) + "\" is not a number");
    auto help = ParseNumber(fields[2], 0xFFFF);
    if (!help) {
      return Error("the help index \"" + std::string(fields[2]) +
                   "\" is not a number from 0 to 65535");
    }
    if (count == 4 && fields[3].size() > kMaxCommandText) {
      return Error("the command text is longer than 255 characters");
    }
    std::string text;
    std::size_t hot;
    // A trial parse, so that the limits apply to the shown text without its markers; Add parses
    // the label again.
    ParseMarkedLabel(fields[0], text, hot);
    if (text.empty()) return Error("the entry has no label");
    if (text.size() > kMaxMenuLabel) return Error("the label is longer than 60 characters");
    if (menu.orientation == MenuOrientation::kBox && menu.items.size() >= kMaxBoxEntries) {
      return Error("too many entries for one box");
    }
    MenuItem& item =
        menu.Add(fields[0], static_cast<std::uint32_t>(*key), static_cast<std::uint16_t>(*help));
    if (count == 4) item.command = std::string(fields[3]);
    // Remembered until the next directive: SUBMENU clears it, anything else turns it into an
    // error.
    if (item.key == 0) pending_zero_key_line_ = line_;
    if (menu.orientation == MenuOrientation::kBar) {
      std::size_t width = 0;
      // The runner uses the same widths for bar cells: a label plus a blank on each side, or one
      // column for a divider. "Mail" and "Quit" with a divider between them take 6 + 1 + 6 = 13.
      for (const MenuItem& it : menu.items) width += it.separator ? 1 : it.text.size() + 2;
      if (width > kMaxBarWidth) return Error("the bar is wider than the screen");
    }
  }

  void End(std::string_view rest) {
    if (!rest.empty()) return Error("END takes nothing after it");
    Menu& menu = *stack_.back().menu;
    bool any = false;
    // Dividers alone do not count, so a menu read from a library has at least one real entry.
    for (const MenuItem& item : menu.items) any = any || !item.separator;
    if (!any) return Error("the menu ending here has no entries");
    stack_.pop_back();
  }

  MenuLibraryResult result_;
  std::vector<Open> stack_;
  int line_ = 0;
  int pending_zero_key_line_ = 0;
  bool failed_ = false;
};

}  // namespace

std::string MenuLibraryError::Text() const {
  if (line > 0) return source + " line " + std::to_string(line) + ": " + message;
  return source + ": " + message;
}

const Menu* MenuLibrary::Find(std::string_view name) const {
  for (const Menu& menu : menus) {
    if (EqualNoCase(menu.name, name)) return &menu;
  }
  return nullptr;
}

MenuLibraryResult ParseMenuLibrary(std::string_view text, std::string_view source) {
  return Parser(source).Run(text);
}

MenuLibraryResult ReadMenuLibrary(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    MenuLibraryResult result;
    result.error.source = file.string();
    result.error.message = std::string("cannot be opened: ") + std::strerror(errno);
    return result;
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) {
    MenuLibraryResult result;
    result.error.source = file.string();
    result.error.message = "cannot be read";
    return result;
  }
  return ParseMenuLibrary(text.str(), file.string());
}

MenuLoadResult LoadMenu(const std::filesystem::path& file, std::string_view name) {
  MenuLoadResult result;
  MenuLibraryResult lib = ReadMenuLibrary(file);
  if (!lib.ok) {
    result.error = std::move(lib.error);
    return result;
  }
  const Menu* menu = lib.library.Find(name);
  if (menu == nullptr) {
    result.error.source = file.string();
    result.error.message = "menu \"" + std::string(name) + "\" is not in the library";
    return result;
  }
  result.ok = true;
  // A deep copy, because the library it comes from ends with this function.
  result.menu = *menu;
  return result;
}

}  // namespace poread::platform
