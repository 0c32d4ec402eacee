/*
 * Keeps an ordered list of text items and fills it from code or from a text file. Append and
 * ReadListFile add at the end, while InsertOrdered places an item by a caller-supplied comparison
 * such as CompareText or CompareKey. Both number a new item from the count at that moment, and
 * Find, which the two Replace methods rely on, looks items up by that number and not by position.
 */
#include "platform/data/string_list.h"

#include <cassert>
#include <cstdio>

namespace poread::platform {
namespace {

constexpr char kEndOfText = 0x1A;  // Ctrl-Z, the end mark of DOS text files

// Bytes compare as unsigned values, so 0x80 sorts after 'z'. The result is reduced to -1, 0 or 1.
int CompareBytes(const std::string& a, const std::string& b) {
  const int result = a.compare(b);
  return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

}  // namespace

bool StringList::Append(std::string text, std::optional<std::string> key, std::uint16_t tag) {
  items_.push_back(StringItem{std::move(text), std::move(key), tag, Count() + 1});
  return true;
}

bool StringList::InsertOrdered(const Compare& compare, std::string text,
                               std::optional<std::string> key, std::uint16_t tag) {
  StringItem item{std::move(text), std::move(key), tag, Count() + 1};
  auto it = items_.begin();
  // The walk stops at the first greater item, so an equal one is noticed only if the list is
  // already sorted by this same comparison.
  for (; it != items_.end(); ++it) {
    const int order = compare(item, *it);
    if (order == 0) return false;
    if (order < 0) break;
  }
  // A third item that sorts first gives the numbers 3, 1, 2 until Renumber runs.
  items_.insert(it, std::move(item));
  return true;
}

StringItem* StringList::Find(std::uint32_t number) {
  const auto* self = this;
  return const_cast<StringItem*>(self->Find(number));
}

const StringItem* StringList::Find(std::uint32_t number) const {
  if (number == 0) return nullptr;
  // Numbers match positions unless ordered inserts have happened since the last Renumber.
  if (number <= items_.size() && items_[number - 1].number == number) return &items_[number - 1];
  for (const auto& item : items_) {
    if (item.number == number) return &item;
  }
  return nullptr;
}

bool StringList::ReplaceText(std::uint32_t number, std::string text) {
  StringItem* item = Find(number);
  if (item == nullptr) return false;
  item->text = std::move(text);
  return true;
}

bool StringList::ReplaceKey(std::uint32_t number, std::optional<std::string> key) {
  StringItem* item = Find(number);
  if (item == nullptr) return false;
  item->key = std::move(key);
  return true;
}

bool StringList::DeleteLast() {
  if (items_.empty()) return false;
  items_.pop_back();
  return true;
}

void StringList::Renumber() {
  std::uint32_t number = 0;
  for (auto& item : items_) item.number = ++number;
}

bool StringList::ReadListFile(const std::filesystem::path& file) {
  std::FILE* in = std::fopen(file.c_str(), "rbe");
  if (in == nullptr) return false;
  bool any_line = false;
  std::string line;
  bool line_started = false;
  for (int c = std::fgetc(in);; c = std::fgetc(in)) {
    if (c == EOF || c == kEndOfText) {
      // A last line without LF still counts, while a file ending in LF adds no empty item.
      if (line_started) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > kListFileLineMax) line.resize(kListFileLineMax);
        Append(std::move(line));
        any_line = true;
      }
      break;
    }
    if (c == '\n') {
      // The CR goes before the cut: 255 characters plus CR are held as 256 and come out as 255.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.size() > kListFileLineMax) line.resize(kListFileLineMax);
      Append(std::move(line));
      any_line = true;
      // The string was moved from, so it is emptied explicitly before reuse.
      line.clear();
      line_started = false;
      continue;
    }
    line_started = true;
    // Keep one character beyond the limit so a CR just past it is still recognised.
    if (line.size() <= kListFileLineMax) line.push_back(static_cast<char>(c));
  }
  std::fclose(in);
  return any_line;
}

const StringItem& StringList::operator[](std::size_t index) const {
  assert(index < items_.size());
  return items_[index];
}

StringItem& StringList::operator[](std::size_t index) {
  assert(index < items_.size());
  return items_[index];
}

int CompareText(const StringItem& a, const StringItem& b) {
  return CompareBytes(a.text, b.text);
}

int CompareKey(const StringItem& a, const StringItem& b) {
  // One missing key gives -1 or 1; two missing keys compare equal, so InsertOrdered refuses a
  // second item without a key.
  if (!a.key || !b.key) return (a.key ? 1 : 0) - (b.key ? 1 : 0);
  return CompareBytes(*a.key, *b.key);
}

}  // namespace poread::platform
