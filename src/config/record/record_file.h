#pragma once
// Whole-image file access for the fixed records (configuration and colours).
//
// A record file is the record's byte image and nothing else. Reading fills the image from
// its start with as many bytes as the file holds (at most the image's size); writing
// replaces the file with the complete image through a temporary file in the same
// directory that is renamed over the old one, so a crash or a full disk never leaves a
// half-written or missing file.

#include <cstdint>
#include <filesystem>
#include <span>

namespace poread::config {

/// Reads up to `image.size()` bytes of `path` into `image`, leaving the bytes a short file
/// does not reach as they were. Returns 0 when read, -1 when the file cannot be opened,
/// otherwise the system error code of the failed read.
std::int16_t ReadRecordFile(const std::filesystem::path& path, std::span<std::uint8_t> image);

/// Replaces `path` with exactly `image`. A symbolic link is followed and its target
/// replaced; an existing file keeps its permission bits. Returns 0 when written, -1 when
/// the file cannot be created, otherwise the system error code (the old file is then
/// untouched and no temporary file is left behind). A file without write permission (no
/// write bit, or not writable by this user) is not replaced: EACCES.
std::int16_t WriteRecordFile(const std::filesystem::path& path,
                             std::span<const std::uint8_t> image);

}  // namespace poread::config
