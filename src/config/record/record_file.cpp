#include "config/record/record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace poread::config {
namespace {

std::int16_t ErrorCode(int err) {
  // Every errno value fits; 0 would read as success, so a missing code becomes EIO.
  if (err <= 0 || err > 0x7FFF) return EIO;
  return static_cast<std::int16_t>(err);
}

// Writes all of `bytes`, retrying short writes and interruptions.
int WriteAll(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

// The file a write really replaces: the target of a symbolic link, else the path itself.
std::filesystem::path ReplacedFile(const std::filesystem::path& path) {
  std::error_code ec;
  if (std::filesystem::is_symlink(path, ec)) {
    std::filesystem::path target = std::filesystem::weakly_canonical(path, ec);
    if (!ec) return target;
  }
  return path;
}

}  // namespace

std::int16_t ReadRecordFile(const std::filesystem::path& path, std::span<std::uint8_t> image) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  std::size_t done = 0;
  int err = 0;
  while (done < image.size()) {
    ssize_t n = ::read(fd, image.data() + done, image.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      break;
    }
    if (n == 0) break;  // a short file: the rest of the image stays as it was
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return err == 0 ? 0 : ErrorCode(err);
}

std::int16_t WriteRecordFile(const std::filesystem::path& path,
                             std::span<const std::uint8_t> image) {
  const std::filesystem::path target = ReplacedFile(path);
  const std::string temp = target.string() + ".tmp" + std::to_string(::getpid());

  // A file made read-only stays as it is: the rename below would replace it regardless.
  struct stat old_file {};
  const bool exists = ::stat(target.c_str(), &old_file) == 0;
  if (exists && S_ISREG(old_file.st_mode) &&
      ((old_file.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
       ::access(target.c_str(), W_OK) != 0)) {
    return ErrorCode(EACCES);
  }

  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0 && errno == EEXIST) {
    // Left over from a run that died mid-save; it is ours to replace.
    ::unlink(temp.c_str());
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  }
  if (fd < 0) return -1;

  if (exists && S_ISREG(old_file.st_mode)) {
    ::fchmod(fd, old_file.st_mode & 07777);
  }

  int err = WriteAll(fd, image);
  if (err == 0 && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && ::rename(temp.c_str(), target.c_str()) != 0) err = errno;
  if (err != 0) {
    ::unlink(temp.c_str());
    return ErrorCode(err);
  }
  return 0;
}

}  // namespace poread::config
