/*
 * Asks the operating system for free memory, disk space and file descriptors, and reduces each
 * answer to one number. The three queries share no state and work independently, and a source that
 * cannot be read leads to a fallback or to 0 rather than an error.
 */
#include "platform/os/system_info.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

namespace poread::platform {
namespace {

constexpr std::uint64_t kMemoryCap = 655360;

// MemAvailable in bytes, or nothing when /proc/meminfo does not say.
bool ReadMemAvailable(std::uint64_t& bytes) {
  std::FILE* file = std::fopen("/proc/meminfo", "re");
  if (file == nullptr) return false;
  char line[256];
  bool found = false;
  while (!found && std::fgets(line, sizeof line, file) != nullptr) {
    unsigned long long kib = 0;
    // The result is 1 only when the label matched and a number followed; the blank in the format
    // skips any run of spaces.
    if (std::sscanf(line, "MemAvailable: %llu kB", &kib) == 1) {
      bytes = static_cast<std::uint64_t>(kib) * 1024;
      found = true;
    }
  }
  std::fclose(file);
  return found;
}

// Descriptors open now: the entries of /proc/self/fd, or, without /proc, a probe of
// every descriptor number below the limit.
long CountOpenDescriptors(long limit) {
  long open_count = 0;
  if (DIR* fds = ::opendir("/proc/self/fd")) {
    while (const dirent* entry = ::readdir(fds)) {
      if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
      ++open_count;
    }
    ::closedir(fds);
    return open_count - 1;  // the listing's own descriptor, closed again now
  }
  // The cap bounds the number of probing calls under a very high limit; descriptors from 65536 up
  // are not counted.
  const long probe_limit = std::min(limit, 65536L);
  for (long fd = 0; fd < probe_limit; ++fd) {
    if (::fcntl(static_cast<int>(fd), F_GETFD) != -1) ++open_count;
  }
  return open_count;
}

}  // namespace

std::uint64_t FreeMemory() {
  std::uint64_t bytes = 0;
  if (!ReadMemAvailable(bytes)) {
    // Older kernels lack MemAvailable; free pages are the nearest figure.
    const long pages = ::sysconf(_SC_AVPHYS_PAGES);
    const long page_size = ::sysconf(_SC_PAGESIZE);
    if (pages > 0 && page_size > 0) {
      bytes = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size);
    }
  }
  // With neither source available bytes is still 0, and that is returned.
  return std::min(bytes, kMemoryCap);
}

std::uint64_t FreeDiskSpace(const std::filesystem::path& path) {
  struct statvfs fs {};
  if (::statvfs(path.c_str(), &fs) != 0) return 0;
  // f_bavail counts blocks open to unprivileged users, in units of f_frsize. Widening both first
  // keeps the product in 64 bits.
  return static_cast<std::uint64_t>(fs.f_bavail) * static_cast<std::uint64_t>(fs.f_frsize);
}

int FreeFileHandles() {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  const rlim_t soft = limit.rlim_cur == RLIM_INFINITY ? static_cast<rlim_t>(INT_MAX)
                                                      : std::min<rlim_t>(limit.rlim_cur, INT_MAX);

  const long open_count = CountOpenDescriptors(static_cast<long>(soft));
  const long free_count = static_cast<long>(soft) - open_count;
  // The limit can be lowered below the number already open, so a negative difference becomes 0.
  return static_cast<int>(std::clamp<long>(free_count, 0, INT_MAX));
}

}  // namespace poread::platform
