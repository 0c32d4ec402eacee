/*
 * Holds at most one read-only memory mapping, with an empty span standing for none. Construction
 * fails quietly into that empty state, moves hand the mapping over, and Release unmaps it once.
 */
#include "platform/os/file_mapping.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <utility>

namespace poread::platform {

FileMapping::FileMapping(int fd, std::int64_t size) {
  if (fd < 0 || size <= 0 ||
      static_cast<std::uint64_t>(size) > std::numeric_limits<std::size_t>::max()) {
    return;
  }
  const auto length = static_cast<std::size_t>(size);
  void* at = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, 0);
  if (at == MAP_FAILED) return;
  bytes_ = std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(at), length);
}

void FileMapping::Prefetch(std::size_t offset, std::size_t length) const {
#ifdef MADV_POPULATE_READ
  if (offset >= bytes_.size()) return;
  static const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  // madvise needs a page-aligned start: with 4096-byte pages, offset 5000 is moved back to 4096.
  const std::size_t start = offset - offset % page;
  // Cutting length to the mapping size first keeps a huge length from overflowing the sum.
  const std::size_t end = std::min(bytes_.size(), offset + std::min(length, bytes_.size()));
  ::madvise(const_cast<std::uint8_t*>(bytes_.data()) + start, end - start, MADV_POPULATE_READ);
#else
  (void)offset;
  (void)length;
#endif
}

FileMapping::~FileMapping() {
  Release();
}

FileMapping::FileMapping(FileMapping&& other) noexcept : bytes_(std::exchange(other.bytes_, {})) {}

FileMapping& FileMapping::operator=(FileMapping&& other) noexcept {
  // Without this test a self-move would unmap the object's own bytes.
  if (this != &other) {
    Release();
    bytes_ = std::exchange(other.bytes_, {});
  }
  return *this;
}

void FileMapping::Release() {
  if (!bytes_.empty()) {
    ::munmap(const_cast<std::uint8_t*>(bytes_.data()), bytes_.size());
    bytes_ = {};
  }
}

}  // namespace poread::platform
