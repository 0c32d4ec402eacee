/*
 * Fills an array of numbered texts from a line-based file and serves them by slot number. Load
 * empties the table first, then trims each line, splits it at the first space into key and text,
 * and stores the text under the number held in the key. Texts stored before a duplicate or a
 * too-high number stops the loading stay in the table. Fetch and Format read the same slots,
 * Format by way of Fetch.
 */
#include "session/services/language_table.h"

#include <fstream>

#include "platform/os/dos_files.h"
#include "platform/text/text.h"

namespace poread::session {
namespace {

bool IsComment(char first) {
  return first == '!' || first == '#' || first == ':' || first == ';';
}

// Characters 4 to 6 of the key in decimal; 0 when they are missing or not a number.
int SlotNumber(std::string_view key) {
  // "ABC012" gives 12, "ABC12X" gives 0, and "ABC1234" gives 123 because characters past the sixth
  // are not read.
  if (key.size() <= 3) return 0;
  std::string_view digits = key.substr(3, 3);
  int number = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    number = number * 10 + (c - '0');
  }
  return number;
}

std::string_view Unquote(std::string_view text) {
  if (!text.empty() && text.front() == '\'') {
    text.remove_prefix(1);
    if (!text.empty() && text.back() == '\'') text.remove_suffix(1);
  }
  return text;
}

// Fetch returns a reference, so its empty answer must be an object that outlives the call.
const std::string kEmpty;

}  // namespace

LanguageLoadResult LanguageTable::Load(const std::string& file) {
  Release();
  auto on_disk = platform::ResolveNoCase(file);
  std::ifstream in(on_disk ? *on_disk : std::filesystem::path(file), std::ios::binary);
  if (!in) return {kLanguageCannotOpen, {}};

  std::string raw;
  int line_number = 0;
  while (std::getline(in, raw)) {
    ++line_number;
    if (raw.size() > kMaxLine) raw.resize(kMaxLine);
    std::string_view line = platform::TrimControlsAndBlanks(raw);
    if (line.empty() || IsComment(line.front())) continue;

    std::size_t blank = line.find(' ');
    std::string_view key = line.substr(0, blank);
    std::string_view text = blank == std::string_view::npos
                                ? std::string_view()
                                : Unquote(platform::TrimControlsAndBlanks(line.substr(blank)));

    int number = SlotNumber(key);
    // Three digits can reach 999, so this test also keeps the index below inside slots_. The
    // result is still kLanguageLoaded.
    if (number > kSlots) break;
    if (number == 0) continue;
    // A slot counts as taken only when it holds text, so an entry without text can be followed by
    // another with the same number.
    if (!slots_[number].empty()) {
      return {kLanguageFatal, "Duplicate String at #" + std::to_string(number) + " at line# " +
                                  std::to_string(line_number)};
    }
    if (!text.empty()) {
      slots_[number] = std::string(text);
      ++count_;
    }
  }
  return {kLanguageLoaded, {}};
}

const std::string& LanguageTable::Fetch(int number) const {
  if (number < 1 || number > kSlots) return kEmpty;
  return slots_[number];
}

std::string LanguageTable::Format(int number, std::string_view value) const {
  return platform::FormatText(Fetch(number), value);
}

void LanguageTable::Release() {
  for (std::string& slot : slots_) {
    slot.clear();
    slot.shrink_to_fit();
  }
  count_ = 0;
}

}  // namespace poread::session
