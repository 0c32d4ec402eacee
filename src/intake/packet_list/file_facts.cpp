/*
 * Finds a regular file whatever the case of its name and reports its size and packed modification
 * time.
 */
#include "intake/packet_list/file_facts.h"

#include <sys/stat.h>

#include "platform/os/dos_files.h"
#include "platform/os/dos_time.h"

namespace poread::intake {

std::optional<FileFacts> StatFile(const std::filesystem::path& file) {
  std::optional<std::filesystem::path> found = platform::ResolveNoCase(file);
  if (!found) return std::nullopt;
  struct stat st {};
  if (::stat(found->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  platform::DateTime dt = platform::FromTimeT(st.st_mtime);
  // A packed DOS year is 7 bits counted from 1980, so 2107 is the last; seconds go in steps of
  // two, hence 58.
  if (dt.year < 1980) {
    dt = platform::DateTime{1980, 1, 1, 0, 0, 0};
  } else if (dt.year > 2107) {
    dt = platform::DateTime{2107, 12, 31, 23, 59, 58};
  }
  return FileFacts{*found, static_cast<std::uint64_t>(st.st_size), platform::PackDosDateTime(dt)};
}

}  // namespace poread::intake
