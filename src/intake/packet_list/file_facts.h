#pragma once
// What the packet screens need to know of one file on disk: where it is (its name may
// differ in case from the name asked for), its size and its packed DOS date and time.

#include <cstdint>
#include <filesystem>
#include <optional>

namespace poread::intake {

struct FileFacts {
  std::filesystem::path path;     ///< the file as found on disk
  std::uint64_t size = 0;         ///< bytes
  std::uint32_t packed_time = 0;  ///< DOS date (high word) and time, pinned to 1980..2107
};

/// The regular file `file` (its last component matched without regard to case), or
/// nothing when there is none.
std::optional<FileFacts> StatFile(const std::filesystem::path& file);

}  // namespace poread::intake
