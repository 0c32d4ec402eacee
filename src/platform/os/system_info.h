#pragma once
// What the system can spare: memory, disk space, file handles.

#include <cstdint>
#include <filesystem>

namespace poread::platform {

/// Available memory in bytes as the system reports it (MemAvailable), capped at 655360
/// so that screens sized for the old figures stay readable.
std::uint64_t FreeMemory();
/// Free bytes on the file system holding `path` (0 when it cannot be asked).
std::uint64_t FreeDiskSpace(const std::filesystem::path& path);
/// The soft limit of open files minus the descriptors open now.
int FreeFileHandles();

}  // namespace poread::platform
