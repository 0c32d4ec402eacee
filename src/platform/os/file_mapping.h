#pragma once
// A read-only view of a file's bytes through the page cache, for walks that read a whole
// file front to back and would otherwise copy every byte into a buffer of their own.

#include <cstdint>
#include <span>

namespace poread::platform {

class FileMapping {
 public:
  FileMapping() = default;
  /// Maps the first `size` bytes of the open file `fd` for reading. An empty mapping when
  /// `size` is 0 or the system refuses; callers then read the file the ordinary way.
  FileMapping(int fd, std::int64_t size);
  ~FileMapping();
  FileMapping(FileMapping&& other) noexcept;
  FileMapping& operator=(FileMapping&& other) noexcept;
  FileMapping(const FileMapping&) = delete;
  FileMapping& operator=(const FileMapping&) = delete;

  /// Asks the system to make the bytes from `offset` on (`length` of them, cut at the
  /// end) present, so that reading them takes no page faults one by one. Only a hint: a
  /// system without it reads them on first touch as usual.
  void Prefetch(std::size_t offset, std::size_t length) const;

  bool empty() const { return bytes_.empty(); }
  std::span<const std::uint8_t> bytes() const { return bytes_; }

 private:
  void Release();
  std::span<const std::uint8_t> bytes_;
};

}  // namespace poread::platform
