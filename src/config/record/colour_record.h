#pragma once
// The colour record: the colour scheme as one fixed 154-byte image (POREAD.CLR; other
// schemes are files of the same layout with the extension "CLR").
//
// Layout, 0-based byte offsets:
//   0        reserved (255 in a new record)
//   1..8     ColourVersion, length-prefixed text of at most 7 characters ("CO4.01")
//   9..58    description, text ended by a zero byte (at most 49 characters)
//   59..151  attribute bytes (foreground + 16 x background); inside them the kit's colour
//            sets: pick list 108..114, menu 116..123, entry screen 127..134
//   152      WindowShadows: 1 = every window gets a shadow
//   153      SolidFrames: 1 = frames and scroll bars show only their background colour
// The screens read their attributes by offset through Attribute(); which screen uses
// which offset is stated where that screen is drawn.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/kit/window.h"

namespace poread::config {

inline constexpr std::size_t kColourRecordSize = 154;
/// The version tag of this layout; every save writes it.
inline constexpr std::string_view kCurrentColourVersion = "CO4.01";

class ColourRecord {
 public:
  static constexpr std::size_t kSize = kColourRecordSize;
  static constexpr std::size_t kFirstAttribute = 59;
  static constexpr std::size_t kPickListSet = 108;
  static constexpr std::size_t kPickListSetSize = 7;
  static constexpr std::size_t kMenuSet = 116;
  static constexpr std::size_t kMenuSetSize = 8;
  static constexpr std::size_t kEntryScreenSet = 127;
  static constexpr std::size_t kEntryScreenSetSize = 8;
  static constexpr std::size_t kWindowShadows = 152;
  static constexpr std::size_t kSolidFrames = 153;
  using Image = std::array<std::uint8_t, kSize>;

  /// The new record: the built-in default scheme.
  ColourRecord();

  std::string ColourVersion() const;
  void SetColourVersion(std::string_view version);
  /// The description up to its zero byte (at most 49 characters).
  std::string Description() const;

  /// The attribute byte at `offset` (59..153).
  std::uint8_t Attribute(std::size_t offset) const;
  void SetAttribute(std::size_t offset, std::uint8_t value);

  /// The kit's colour sets, handed over unchanged.
  std::span<const std::uint8_t, kPickListSetSize> PickListColours() const;
  std::span<std::uint8_t, kPickListSetSize> PickListColours();
  /// The menu set; its last byte is also the attribute of dialog buttons.
  std::span<const std::uint8_t, kMenuSetSize> MenuColours() const;
  std::span<std::uint8_t, kMenuSetSize> MenuColours();
  std::span<const std::uint8_t, kEntryScreenSetSize> EntryScreenColours() const;
  std::span<std::uint8_t, kEntryScreenSetSize> EntryScreenColours();

  bool WindowShadows() const { return image_[kWindowShadows] != 0; }
  void SetWindowShadows(bool on) { image_[kWindowShadows] = on ? 1 : 0; }
  bool SolidFrames() const { return image_[kSolidFrames] != 0; }
  void SetSolidFrames(bool on) { image_[kSolidFrames] = on ? 1 : 0; }

  const Image& image() const { return image_; }
  Image& image() { return image_; }

  bool operator==(const ColourRecord&) const = default;

 private:
  Image image_;
};

/// The colours of the windows that ask or tell something (questions, notices, progress and
/// message windows): text 135, frame 143, title 136. Every screen's dialogs take them from
/// here, so they look alike.
platform::WindowColors DialogColours(const ColourRecord& colours);

/// Reads `path` into `record` as LoadConfig does (a short file fills only its first bytes,
/// a longer one gives its first 154). After a successful read, a record whose
/// ColourVersion sorts below "CO4.01" (an older scheme) gets shadows on and solid frames
/// off. Returns 0 when read, -1 when the file cannot be opened, otherwise the system error
/// code of the failed read.
std::int16_t LoadColours(ColourRecord& record, const std::filesystem::path& path);

/// Sets ColourVersion to "CO4.01" and writes the whole record through a temporary file
/// renamed into place. Returns 0 when written, -1 when the file cannot be created,
/// otherwise the system error code.
std::int16_t SaveColours(ColourRecord& record, const std::filesystem::path& path);

/// What the colour-scheme chooser shows of a colour file.
struct ColourFileInfo {
  std::string version;      ///< the tag from offset 1
  std::string description;  ///< up to 49 characters from offset 9, ended by a zero byte
};

/// Reads only the head of a colour file. Empty when the file cannot be read or is not a
/// colour scheme (its tag does not begin with "CO").
std::optional<ColourFileInfo> ReadColourFileInfo(const std::filesystem::path& path);

}  // namespace poread::config
