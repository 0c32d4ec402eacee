#pragma once
// The program's list of strings: message lines, keyword lists, carbon-copy lists and pick
// lists.
//
// Each item holds a string, an optional second string (the item's key) and a 16-bit tag
// word, and carries a 1-based item number. Append numbers an item with its position;
// InsertOrdered numbers it with the position it would have had when appended (the count
// after insertion), so item numbers and positions differ after ordered inserts until
// Renumber makes them agree again. Find looks items up by number. Positions used by
// operator[] are 0-based. The list owns copies of its strings.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace poread::platform {

struct StringItem {
  std::string text;                ///< the first string
  std::optional<std::string> key;  ///< the second string, when the item has one
  std::uint16_t tag = 0;           ///< free for the list's owner
  std::uint32_t number = 0;        ///< 1-based item number
};

/// Longest line taken from a list file; the rest of a longer line is dropped.
inline constexpr std::size_t kListFileLineMax = 255;

class StringList {
 public:
  /// Three-way comparison of two items: negative, zero (equal) or positive.
  using Compare = std::function<int(const StringItem&, const StringItem&)>;

  /// Adds an item at the end. Always succeeds on this platform (the result is kept so
  /// callers that handle a refused item keep working).
  bool Append(std::string text, std::optional<std::string> key = std::nullopt,
              std::uint16_t tag = 0);
  /// Inserts an item before the first item that compares greater. An item comparing equal
  /// to one already in the list is refused (false) and the list is unchanged.
  bool InsertOrdered(const Compare& compare, std::string text,
                     std::optional<std::string> key = std::nullopt, std::uint16_t tag = 0);

  /// The item with this number, or nullptr.
  StringItem* Find(std::uint32_t number);
  const StringItem* Find(std::uint32_t number) const;
  /// Replace the first or the second string of the item with this number; false when
  /// there is no such item.
  bool ReplaceText(std::uint32_t number, std::string text);
  bool ReplaceKey(std::uint32_t number, std::optional<std::string> key);

  /// Removes the last item; false when the list is empty.
  bool DeleteLast();
  std::uint32_t Count() const { return static_cast<std::uint32_t>(items_.size()); }
  bool Empty() const { return items_.empty(); }
  /// Numbers the items 1..n in list order.
  void Renumber();
  /// Removes every item.
  void Clear() { items_.clear(); }

  /// Appends one item per line of a text file. Lines end in LF or CR LF; a line longer
  /// than kListFileLineMax characters is cut to that length; a Ctrl-Z ends the text, as in
  /// DOS text files. True when at least one line was read; false when the file cannot be
  /// opened or holds no line.
  bool ReadListFile(const std::filesystem::path& file);

  /// The item at 0-based position `index` (asserted to be in range).
  const StringItem& operator[](std::size_t index) const;
  StringItem& operator[](std::size_t index);
  std::vector<StringItem>::const_iterator begin() const { return items_.begin(); }
  std::vector<StringItem>::const_iterator end() const { return items_.end(); }

 private:
  std::vector<StringItem> items_;
};

/// Byte-wise comparison of the items' first strings, for InsertOrdered.
int CompareText(const StringItem& a, const StringItem& b);
/// Byte-wise comparison of the items' keys (an item without a key sorts first).
int CompareKey(const StringItem& a, const StringItem& b);

}  // namespace poread::platform
