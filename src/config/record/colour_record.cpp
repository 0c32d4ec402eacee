/*
 * Keeps a colour scheme as one 154-byte image and describes that image byte by byte. The default
 * image is put together at compile time, copied into a newly constructed record, and then
 * overwritten by whatever LoadColours reads. Roles carry the offsets, so accessors index straight
 * into the image and the field table takes its rows from the same roles. Loading corrects the two
 * switches of older schemes, and saving stamps the current version tag, so a scheme saved once is
 * not corrected again. ReadColourFileInfo needs no record and reads only the head of a file.
 */
#include "config/record/colour_record.h"

#include <algorithm>

#include "config/record/record_file.h"
#include "platform/data/byte_io.h"
#include "platform/kit/window.h"

namespace poread::config {
namespace {

constexpr std::size_t kVersionOffset = 1;
// Counts characters only; the length byte at offset 1 comes on top, so the tag takes bytes 1 to 8
// and the description can start at 9.
constexpr std::size_t kVersionCapacity = 7;
constexpr std::size_t kDescriptionOffset = 9;
constexpr std::size_t kDescriptionWidth = 50;  // 49 characters and the zero byte
// Readers stop after 49 characters, so byte 58 is not taken as text even when a file holds
// something other than zero there.
constexpr std::size_t kDescriptionLength = kDescriptionWidth - 1;

constexpr std::string_view kDefaultDescription = "Default colors by Moravel";

// Offsets 59..153 of the default scheme.
constexpr std::array<std::uint8_t, ColourRecord::kSize - ColourRecord::kFirstAttribute>
    kDefaultAttributes{0x70, 0x70, 0x00, 0x00, 0xFF, 0x30, 0x3F, 0x30, 0x0E, 0x70, 0x0E, 0x0E,
                       0x0E, 0x0E, 0x0E, 0x03, 0x0A, 0x0C, 0x5F, 0x4F, 0x02, 0x0E, 0x0F, 0x02,
                       0x0D, 0x02, 0x09, 0x01, 0x0F, 0x0E, 0x0E, 0x0F, 0x4F, 0x4F, 0x1F, 0x3F,
                       0x1E, 0x2F, 0x4F, 0x2F, 0x1F, 0x1F, 0x3F, 0x1F, 0x1F, 0x1F, 0x17, 0x2F,
                       0x4F, 0x03, 0x0F, 0x03, 0x1E, 0x0B, 0x03, 0x07, 0x07, 0x31, 0x3F, 0x3E,
                       0x1F, 0x31, 0x34, 0x31, 0x1F, 0x4F, 0x07, 0x07, 0x0B, 0x03, 0x0F, 0x1F,
                       0x0B, 0x1E, 0x1F, 0x1B, 0x1F, 0x1E, 0x1F, 0x1F, 0x10, 0xFF, 0xB1, 0x03,
                       0x1B, 0x1B, 0x3F, 0x4F, 0x2F, 0x1F, 0x3F, 0x5F, 0x7F, 0x01, 0x00};

// Starts from an image of zeros and relies on it: no step writes the description's closing zero
// byte or the unused end of the version text. With the tag "CO4.01", byte 1 becomes 6, bytes 2 to
// 7 hold the characters and byte 8 stays 0.
constexpr ColourRecord::Image BuildNewRecord() {
  ColourRecord::Image image{};
  image[0] = 255;
  image[kVersionOffset] = static_cast<std::uint8_t>(kCurrentColourVersion.size());
  for (std::size_t i = 0; i < kCurrentColourVersion.size(); ++i) {
    image[kVersionOffset + 1 + i] = static_cast<std::uint8_t>(kCurrentColourVersion[i]);
  }
  for (std::size_t i = 0; i < kDefaultDescription.size(); ++i) {
    image[kDescriptionOffset + i] = static_cast<std::uint8_t>(kDefaultDescription[i]);
  }
  // The table has 154 - 59 = 95 values, so this loop fills the image to its last byte, both window
  // switches included.
  for (std::size_t i = 0; i < kDefaultAttributes.size(); ++i) {
    image[ColourRecord::kFirstAttribute + i] = kDefaultAttributes[i];
  }
  return image;
}

constexpr ColourRecord::Image kNewRecord = BuildNewRecord();
// A description of 50 characters would fill bytes 9 to 58 and leave no zero byte to end it.
static_assert(kDefaultDescription.size() < kDescriptionWidth);
// Guards the alignment of the attribute table, whose last two values land on 152 and 153. If one
// value were dropped, the 1 would move to 151 and the 0 to 152, and the build would stop here.
static_assert(kNewRecord[ColourRecord::kWindowShadows] == 1 &&
              kNewRecord[ColourRecord::kSolidFrames] == 0);

using K = ColourFieldKind;

// Offset and width are narrowed to one byte each, which is enough for a 154-byte image.
constexpr ColourFieldInfo Field(std::string_view name, ColourFieldKind kind, std::size_t offset,
                                std::size_t width, std::string_view label = {}) {
  return {name, kind, static_cast<std::uint8_t>(offset), static_cast<std::uint8_t>(width), label};
}
// The offset comes from the role itself, so a table row and the screens using that role cannot
// drift apart.
constexpr ColourFieldInfo Attr(std::string_view name, ColourRole role, std::string_view label) {
  return Field(name, K::kAttribute, role.offset, 1, label);
}
// N is deduced from the role's type, so the row is as wide as the set: kMenuColours, with offset
// 116 and N = 8, covers bytes 116 to 123.
template <typename Set, std::size_t N>
constexpr ColourFieldInfo SetOf(std::string_view name, ColourSetRole<Set, N> role,
                                std::string_view label) {
  return Field(name, K::kColourSet, role.offset, N, label);
}
// Both ends are inclusive: Spare(59, 63) is 5 bytes wide and Spare(70, 70) is one.
constexpr ColourFieldInfo Spare(std::size_t first, std::size_t last) {
  return Field("Spare", K::kSpare, first, last - first + 1);
}

// Every byte in file order; rows on the same byte are one attribute serving two roles.
constexpr std::array kFields{
    Field("Reserved", K::kReserved, 0, 1),
    Field("ColourVersion", K::kVersion, kVersionOffset, kVersionCapacity + 1),
    Field("Description", K::kDescription, kDescriptionOffset, kDescriptionWidth, "Description"),
    Spare(59, 63),
    Attr("DesktopStatusColour", kDesktopStatusColour, "Desktop status line"),
    Spare(65, 68),
    Attr("ReaderLabelColour", kReaderLabelColour, "Reader header labels"),
    Spare(70, 70),
    Attr("ReaderRightHalfColour", kReaderRightHalfColour, "Reader area, number and date"),
    Spare(72, 73),
    Attr("ReaderTextColour", kReaderTextColour, "Reader message text"),
    Attr("ReaderQuoteColour", kReaderQuoteColour, "Reader quoted lines"),
    Attr("ReaderRepliedColour", kReaderRepliedColour, "Reader reply marks"),
    Attr("NewFilesMarkerColour", kNewFilesMarkerColour, "New files marker"),
    Attr("BulletinsMarkerColour", kBulletinsMarkerColour, "New bulletins marker"),
    Spare(79, 79),
    Attr("ReaderFlagsColour", kReaderFlagsColour, "Reader flag line"),
    Attr("ReaderNameColour", kReaderNameColour, "Reader header names"),
    Spare(82, 82),
    Attr("ReaderKludgeColour", kReaderKludgeColour, "Reader kludge lines"),
    Spare(84, 90),
    Attr("ReaderHighlightColour", kReaderHighlightColour, "Reader found keywords"),
    Spare(92, 93),
    Attr("ReaderSelectedButtonColour", kReaderSelectedButtonColour, "Reader pressed button"),
    Attr("EditorBlockColour", kEditorBlockColour, "Editor marked block"),
    Attr("EditorStatusColour", kEditorStatusColour, "Editor status line"),
    Spare(96, 96),
    Attr("EditorMessageColour", kEditorMessageColour, "Editor message row"),
    Spare(98, 98),
    Attr("EditorWindowColours.text", kEditorWindowColours.text, "Editor text"),
    Attr("EditorWindowColours.frame", kEditorWindowColours.frame, "Editor frame"),
    Attr("EditorWindowColours.title", kEditorWindowColours.title, "Editor title"),
    Attr("ReaderButtonColour", kReaderButtonColour, "Reader buttons"),
    Spare(103, 104),
    Attr("ReaderButtonBarColour", kReaderButtonBarColour, "Reader button bar"),
    Attr("EditorHeaderColour", kEditorHeaderColour, "Editor message header"),
    Spare(106, 107),
    SetOf("PickListColours", kPickListColours, "Pick lists"),
    Spare(115, 115),
    SetOf("MenuColours", kMenuColours, "Menus"),
    Spare(124, 126),
    SetOf("EntryScreenColours", kEntryScreenColours, "Entry screens"),
    Attr("DialogColours.text", kDialogColours.text, "Dialog text"),
    Attr("ShellWindowColours.frame", kShellWindowColours.frame, "Shell window frame"),
    Attr("DialogColours.title", kDialogColours.title, "Dialog title"),
    Attr("ShellWindowColours.text", kShellWindowColours.text, "Shell window text"),
    Attr("ShellWindowColours.title", kShellWindowColours.title, "Shell window title"),
    Attr("DesktopTitleColour", kDesktopTitleColour, "Desktop title line"),
    Attr("DesktopBackdropColour", kDesktopBackdropColour, "Desktop background"),
    Spare(140, 140),
    Field("DesktopBackdropChar", K::kCharacter, kDesktopBackdropChar.offset, 1,
          "Desktop background character"),
    Attr("ViewerTextColour", kViewerTextColour, "Viewer text"),
    Attr("ViewerTitleColour", kViewerTitleColour, "Viewer title row"),
    Attr("DialogColours.frame", kDialogColours.frame, "Dialog frame"),
    Attr("ViewerBarColour", kViewerBarColour, "Viewer bottom row"),
    Attr("ViewerBarItemColour", kViewerBarItemColour, "Viewer bottom row items"),
    Spare(146, 151),
    Field("WindowShadows", K::kSwitch, ColourRecord::kWindowShadows, 1, "Window Shadows"),
    Field("SolidFrames", K::kSwitch, ColourRecord::kSolidFrames, 1, "Solid Frames"),
};

// Text of at most `count` bytes from `bytes`, ended early by a zero byte.
std::string ZeroEndedText(std::span<const std::uint8_t> bytes, std::size_t count) {
  count = std::min(count, bytes.size());
  // Without a zero byte the search returns the end of its range, and the text is then all `count`
  // bytes.
  auto end = std::find(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count), 0);
  return std::string(bytes.begin(), end);
}

}  // namespace

std::span<const ColourFieldInfo> ColourFields() {
  return kFields;
}

ColourRecord::ColourRecord() : image_(kNewRecord) {}

std::string ColourRecord::ColourVersion() const {
  return platform::GetPString(image_, kVersionOffset, kVersionCapacity);
}

void ColourRecord::SetColourVersion(std::string_view version) {
  platform::SetPString(image_, kVersionOffset, kVersionCapacity, version);
}

std::string ColourRecord::Description() const {
  return ZeroEndedText(std::span(image_).subspan(kDescriptionOffset), kDescriptionLength);
}

// Looks up each part by its own role, because the three bytes need not be neighbours: a dialog's
// text, frame and title lie at 135, 143 and 136.
platform::WindowColors ColourRecord::Get(const WindowColourRoles& roles) const {
  return platform::WindowColors{Get(roles.text), Get(roles.frame), Get(roles.title)};
}

// Reads straight into the record's image, so bytes that a short file lacks keep what the record
// held before. Pass a new record to have the defaults there.
std::int16_t LoadColours(ColourRecord& record, const std::filesystem::path& path) {
  const std::int16_t status = ReadRecordFile(path, record.image());
  // The tags compare as text: "CO3.50" sorts below "CO4.01" and is corrected, while "CO4.01"
  // itself is not. An empty tag sorts lowest and is corrected too. The tag stays as read until
  // SaveColours replaces it.
  if (status == 0 && std::string_view(record.ColourVersion()) < kCurrentColourVersion) {
    // Schemes older than this layout predate the two window switches.
    record.SetWindowShadows(true);
    record.SetSolidFrames(false);
  }
  return status;
}

// The record is not const because its tag changes in memory too, before the write and whatever the
// write returns. Keeping an old tag in the file would make the next LoadColours reset the user's
// switches.
std::int16_t SaveColours(ColourRecord& record, const std::filesystem::path& path) {
  record.SetColourVersion(kCurrentColourVersion);
  return WriteRecordFile(path, record.image());
}

std::optional<ColourFileInfo> ReadColourFileInfo(const std::filesystem::path& path) {
  // Read into a zeroed buffer: a short file simply yields a shorter tag or description.
  std::array<std::uint8_t, kDescriptionOffset + kDescriptionWidth> head{};
  if (ReadRecordFile(path, head) != 0) return std::nullopt;
  ColourFileInfo info;
  info.version = platform::GetPString(head, kVersionOffset, kVersionCapacity);
  // Only the prefix is tested, so schemes of older versions pass as well. A file too short to hold
  // a tag leaves zeros in the buffer, which read as an empty tag and fail here.
  if (!info.version.starts_with("CO")) return std::nullopt;
  info.description = ZeroEndedText(std::span(head).subspan(kDescriptionOffset), kDescriptionLength);
  return info;
}

platform::WindowColors DialogColours(const ColourRecord& colours) {
  return colours.Get(kDialogColours);
}

}  // namespace poread::config
