/*
 * Writes new contents to a temporary file beside the destination and renames it into place, so a
 * failed copy or write leaves the old destination as it was. Both entry points open the temporary,
 * fill it, set its mode and end in CommitTemporary, which closes the descriptor and removes the
 * temporary after an error. Errors travel as errno values, with 0 for success.
 */
#include "intake/archives/file_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace poread::intake {
namespace {

mode_t NewFileMode() {
  // The mask can only be read by setting it, so it is put back at once; 022 gives mode 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

int WriteBytes(int out, const char* p, std::size_t left) {
  while (left > 0) {
    const ssize_t w = ::write(out, p, left);
    if (w < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // A write may take only part of the bytes; the loop goes on with what is left.
    p += w;
    left -= static_cast<std::size_t>(w);
  }
  return 0;
}

int CopyBytes(int in, int out) {
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    const ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return 0;
    if (const int err = WriteBytes(out, buffer.data(), static_cast<std::size_t>(n))) return err;
  }
}

// A hidden temporary file beside `to`; its descriptor, or -1 with errno set.
int OpenTemporary(const std::string& to, std::string& temp) {
  const std::size_t cut = to.find_last_of('/');
  // Kept in the destination's directory because rename cannot cross file systems.
  temp = (cut == std::string::npos ? std::string() : to.substr(0, cut + 1)) + ".poread-copy-XXXXXX";
  return ::mkstemp(temp.data());
}

// Finishes a temporary file whose contents were written with `err` (0 when all went
// well): flushed to the disk and renamed over `to`, or removed.
int CommitTemporary(int out, const std::string& temp, const std::string& to, int err) {
  // Flushed before the rename, so the new name does not appear ahead of its data; the first error
  // is the one kept.
  if (err == 0 && ::fsync(out) != 0) err = errno;
  if (::close(out) != 0 && err == 0) err = errno;
  if (err == 0 && ::rename(temp.c_str(), to.c_str()) != 0) err = errno;
  if (err != 0) ::unlink(temp.c_str());
  return err;
}

}  // namespace

int CopyFileSafely(const std::string& from, const std::string& to) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return errno;
  struct stat st {};
  const int stat_err = ::fstat(in, &st) != 0 ? errno : (S_ISREG(st.st_mode) ? 0 : EINVAL);
  if (stat_err != 0) {
    ::close(in);
    return stat_err;
  }

  std::string temp;
  const int out = OpenTemporary(to, temp);
  if (out < 0) {
    // Saved first, since close may change errno.
    const int err = errno;
    ::close(in);
    return err;
  }
  int err = CopyBytes(in, out);
  ::close(in);
  if (err == 0 && ::fchmod(out, NewFileMode()) != 0) err = errno;
  if (err == 0) {
    // Set after the copying, because each write would move the modification time again.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (::futimens(out, times) != 0) err = errno;
  }
  return CommitTemporary(out, temp, to, err);
}

int WriteFileSafely(const std::string& to, std::span<const std::uint8_t> bytes) {
  std::string temp;
  const int out = OpenTemporary(to, temp);
  if (out < 0) return errno;
  int err = WriteBytes(out, reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (err == 0 && ::fchmod(out, NewFileMode()) != 0) err = errno;
  return CommitTemporary(out, temp, to, err);
}

}  // namespace poread::intake
