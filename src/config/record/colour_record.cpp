#include "config/record/colour_record.h"

#include <algorithm>
#include <cassert>

#include "config/record/record_file.h"
#include "platform/data/byte_io.h"

namespace poread::config {
namespace {

constexpr std::size_t kVersionOffset = 1;
constexpr std::size_t kVersionCapacity = 7;
constexpr std::size_t kDescriptionOffset = 9;
constexpr std::size_t kDescriptionWidth = 50;  // 49 characters and the zero byte
constexpr std::size_t kDescriptionLength = kDescriptionWidth - 1;

// The dialog roles.
constexpr std::size_t kDialogText = 135;
constexpr std::size_t kDialogFrame = 143;
constexpr std::size_t kDialogTitle = 136;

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
  for (std::size_t i = 0; i < kDefaultAttributes.size(); ++i) {
    image[ColourRecord::kFirstAttribute + i] = kDefaultAttributes[i];
  }
  return image;
}

constexpr ColourRecord::Image kNewRecord = BuildNewRecord();
static_assert(kDefaultDescription.size() < kDescriptionWidth);
static_assert(kNewRecord[ColourRecord::kWindowShadows] == 1 &&
              kNewRecord[ColourRecord::kSolidFrames] == 0);

// Text of at most `count` bytes from `bytes`, ended early by a zero byte.
std::string ZeroEndedText(std::span<const std::uint8_t> bytes, std::size_t count) {
  count = std::min(count, bytes.size());
  auto end = std::find(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count), 0);
  return std::string(bytes.begin(), end);
}

}  // namespace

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

std::uint8_t ColourRecord::Attribute(std::size_t offset) const {
  assert(offset >= kFirstAttribute && offset < kSize);
  return image_[offset];
}

void ColourRecord::SetAttribute(std::size_t offset, std::uint8_t value) {
  assert(offset >= kFirstAttribute && offset < kSize);
  image_[offset] = value;
}

std::span<const std::uint8_t, ColourRecord::kPickListSetSize> ColourRecord::PickListColours()
    const {
  return std::span(image_).subspan<kPickListSet, kPickListSetSize>();
}
std::span<std::uint8_t, ColourRecord::kPickListSetSize> ColourRecord::PickListColours() {
  return std::span(image_).subspan<kPickListSet, kPickListSetSize>();
}
std::span<const std::uint8_t, ColourRecord::kMenuSetSize> ColourRecord::MenuColours() const {
  return std::span(image_).subspan<kMenuSet, kMenuSetSize>();
}
std::span<std::uint8_t, ColourRecord::kMenuSetSize> ColourRecord::MenuColours() {
  return std::span(image_).subspan<kMenuSet, kMenuSetSize>();
}
std::span<const std::uint8_t, ColourRecord::kEntryScreenSetSize> ColourRecord::EntryScreenColours()
    const {
  return std::span(image_).subspan<kEntryScreenSet, kEntryScreenSetSize>();
}
std::span<std::uint8_t, ColourRecord::kEntryScreenSetSize> ColourRecord::EntryScreenColours() {
  return std::span(image_).subspan<kEntryScreenSet, kEntryScreenSetSize>();
}

std::int16_t LoadColours(ColourRecord& record, const std::filesystem::path& path) {
  const std::int16_t status = ReadRecordFile(path, record.image());
  if (status == 0 && std::string_view(record.ColourVersion()) < kCurrentColourVersion) {
    // Schemes older than this layout predate the two window switches.
    record.SetWindowShadows(true);
    record.SetSolidFrames(false);
  }
  return status;
}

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
  if (!info.version.starts_with("CO")) return std::nullopt;
  info.description = ZeroEndedText(std::span(head).subspan(kDescriptionOffset), kDescriptionLength);
  return info;
}

platform::WindowColors DialogColours(const ColourRecord& colours) {
  return platform::WindowColors{colours.Attribute(kDialogText), colours.Attribute(kDialogFrame),
                                colours.Attribute(kDialogTitle)};
}

}  // namespace poread::config
