#pragma once
// The colour record: the colour scheme as one fixed 154-byte image (POREAD.CLR; other
// schemes are files of the same layout with the extension "CLR").
//
// Layout, 0-based byte offsets:
//   0        reserved (255 in a new record)
//   1..8     ColourVersion, length-prefixed text of at most 7 characters ("CO4.01")
//   9..58    description, text ended by a zero byte (at most 49 characters)
//   59..151  attribute bytes (foreground + 16 x background); inside them the kit's colour
//            sets: pick list 108..114, menu 116..123, entry screen 127..134, and the
//            desktop's backdrop character at 141
//   152      WindowShadows: 1 = every window gets a shadow
//   153      SolidFrames: 1 = frames and scroll bars show only their background colour
//
// Screens reach their colours by role, never by offset: `rec.Get(kReaderTextColour)` for
// one attribute, `rec.Get(kDialogColours)` for a window's text, frame and title, and
// `rec.Get(kMenuColours)` for a kit colour set. Where the written layout names no use for
// a byte, the role's offset was chosen to match the look of the named ones; a few bytes
// serve two roles (a screen reuses another screen's colour). ColourFields() lists every
// role in file order with its label for the colour screens, and the spare bytes no screen
// uses yet; together they cover the image.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/kit/window.h"

namespace poread::platform {
struct PickColours;
struct MenuColours;
struct EntryColours;
}  // namespace poread::platform

namespace poread::config {

inline constexpr std::size_t kColourRecordSize = 154;
/// The version tag of this layout; every save writes it.
inline constexpr std::string_view kCurrentColourVersion = "CO4.01";

// ---------------------------------------------------------------------------------------
// Roles

/// One attribute byte.
struct ColourRole {
  std::uint8_t offset;
};
/// A byte holding a character rather than an attribute.
struct ColourCharRole {
  std::uint8_t offset;
};
/// The text (inside), frame and title attributes of a window.
struct WindowColourRoles {
  ColourRole text;
  ColourRole frame;
  ColourRole title;
};
/// A run of `N` attribute bytes a kit part takes whole as its `Set` (which provides
/// `kSize` and `FromBytes`).
template <typename Set, std::size_t N>
struct ColourSetRole {
  std::uint8_t offset;
  static constexpr std::size_t kWidth = N;
};

// The kit's colour sets.
inline constexpr ColourSetRole<platform::PickColours, 7> kPickListColours{108};
/// Its last byte is also the attribute of dialog buttons.
inline constexpr ColourSetRole<platform::MenuColours, 8> kMenuColours{116};
inline constexpr ColourSetRole<platform::EntryColours, 8> kEntryScreenColours{127};

// Questions, notices and small status windows of every screen.
inline constexpr WindowColourRoles kDialogColours{{135}, {143}, {136}};

// The desktop.
inline constexpr ColourRole kDesktopStatusColour{64};
inline constexpr ColourRole kDesktopTitleColour{138};
inline constexpr ColourRole kDesktopBackdropColour{139};
inline constexpr ColourCharRole kDesktopBackdropChar{141};
/// The markers of a new-files list and of new bulletins (colour entries 19 and 20).
inline constexpr ColourRole kNewFilesMarkerColour{77};
inline constexpr ColourRole kBulletinsMarkerColour{78};

// The message reader.
inline constexpr ColourRole kReaderLabelColour{69};      ///< "FROM:", "TO:", "SUBJECT:"
inline constexpr ColourRole kReaderNameColour{81};       ///< the header values
inline constexpr ColourRole kReaderRightHalfColour{71};  ///< area, number and date, place
inline constexpr ColourRole kReaderFlagsColour{80};      ///< the flag line
inline constexpr ColourRole kReaderRepliedColour{76};    ///< "YOU REPLIED", "HELD REPLY "
inline constexpr ColourRole kReaderTextColour{74};
inline constexpr ColourRole kReaderQuoteColour{75};
inline constexpr ColourRole kReaderKludgeColour{83};
inline constexpr ColourRole kReaderHighlightColour{91};  ///< keywords found
inline constexpr ColourRole kReaderButtonBarColour{105};
inline constexpr ColourRole kReaderButtonColour{102};
inline constexpr ColourRole kReaderSelectedButtonColour{94};  ///< the button clicked once

// The small message editor.
inline constexpr WindowColourRoles kEditorWindowColours{{99}, {100}, {101}};
inline constexpr ColourRole kEditorBlockColour{94};    ///< the marked block
inline constexpr ColourRole kEditorStatusColour{95};   ///< the status line
inline constexpr ColourRole kEditorMessageColour{97};  ///< the message row
inline constexpr ColourRole kEditorHeaderColour{105};  ///< the message header rows above it

// The text viewer.
inline constexpr ColourRole kViewerTextColour{142};
inline constexpr ColourRole kViewerTitleColour{143};  ///< the top row
inline constexpr ColourRole kViewerBarColour{144};    ///< the bottom row
inline constexpr ColourRole kViewerBarItemColour{145};

/// The framed window of a shelled command's window form.
inline constexpr WindowColourRoles kShellWindowColours{{136}, {135}, {137}};

/// What a byte of the image holds.
enum class ColourFieldKind : std::uint8_t {
  kReserved,     ///< no use; carried unchanged
  kVersion,      ///< ColourVersion, a length-prefixed text
  kDescription,  ///< text ended by a zero byte
  kAttribute,    ///< one attribute of a role
  kColourSet,    ///< a kit colour set
  kCharacter,    ///< a character of a role
  kSwitch,       ///< 0 or 1
  kSpare,        ///< attribute bytes no screen uses yet
};

/// One entry of the image: a role, a switch, a text or a run of spare bytes.
struct ColourFieldInfo {
  std::string_view name;  ///< the role's name without its "k" ("DialogColours.frame")
  ColourFieldKind kind;
  std::uint8_t offset;
  std::uint8_t width;
  std::string_view label;  ///< what a colour screen shows for it; empty for spare bytes
};

/// Every entry in file order. Entries either cover the same bytes (a byte serving two
/// roles) or none in common, and together they cover the 154 bytes.
std::span<const ColourFieldInfo> ColourFields();

// ---------------------------------------------------------------------------------------
// The record

class ColourRecord {
 public:
  static constexpr std::size_t kSize = kColourRecordSize;
  static constexpr std::size_t kFirstAttribute = 59;
  static constexpr std::size_t kWindowShadows = 152;
  static constexpr std::size_t kSolidFrames = 153;
  using Image = std::array<std::uint8_t, kSize>;

  /// The new record: the built-in default scheme.
  ColourRecord();

  std::string ColourVersion() const;
  void SetColourVersion(std::string_view version);
  /// The description up to its zero byte (at most 49 characters).
  std::string Description() const;

  /// The attribute of a role.
  std::uint8_t Get(ColourRole role) const { return image_[role.offset]; }
  void Set(ColourRole role, std::uint8_t value) { image_[role.offset] = value; }
  /// The character of a role.
  std::uint8_t Get(ColourCharRole role) const { return image_[role.offset]; }
  /// A window's colours.
  platform::WindowColors Get(const WindowColourRoles& roles) const;

  /// A kit colour set, as its kit part takes it (the caller includes that part's header).
  template <typename Set, std::size_t N>
  Set Get(ColourSetRole<Set, N> role) const {
    static_assert(Set::kSize == N);
    return Set::FromBytes(Bytes(role));
  }
  /// The bytes of a colour set, unchanged.
  template <typename Set, std::size_t N>
  std::span<const std::uint8_t, N> Bytes(ColourSetRole<Set, N> role) const {
    return std::span<const std::uint8_t, N>(image_.data() + role.offset, N);
  }
  template <typename Set, std::size_t N>
  std::span<std::uint8_t, N> Bytes(ColourSetRole<Set, N> role) {
    return std::span<std::uint8_t, N>(image_.data() + role.offset, N);
  }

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
/// message windows): the kDialogColours role. Every screen's dialogs take them from here,
/// so they look alike.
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
