/*
 * Reads mail bundles and single stored message files through POSIX file descriptors. An open
 * bundle keeps a descriptor, its family and its own byte position; reads and writes pass explicit
 * offsets, so the kernel's file position plays no part. Open must succeed before the bundle's
 * reads can deliver data. ReadHeader and ReadMessage then start from the lead-in or the header
 * block, depending on the family, and report failures as a code with its notice. The stored-file
 * functions use a descriptor of their own and touch no bundle.
 */
#include "store/messages/message_bundle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>

#include "platform/data/byte_io.h"
#include "platform/os/dos_files.h"

namespace poread::store {
namespace {

// Sizes the vector to `size` zero bytes; false when the memory is not there.
bool TryAllocate(std::vector<std::uint8_t>& data, std::size_t size) {
  try {
    // The zero fill means that bytes a short read does not reach are 0.
    data.assign(size, 0);
    return true;
  } catch (const std::bad_alloc&) {
    data.clear();
    data.shrink_to_fit();
    return false;
  }
}

BundleResult Failure(int code, NoticeKind notice, std::string text) {
  return BundleResult{code, notice, std::move(text)};
}

std::string SeekNotice(std::int16_t conference, std::uint16_t msg_number) {
  return "GM: ERROR SEEKING NUM.AREA = " + std::to_string(msg_number) + "." +
         std::to_string(conference);
}

std::string ReadNotice(std::int16_t conference, std::uint16_t msg_number) {
  return "ERROR READING MAIL: " + std::to_string(conference) + "/" + std::to_string(msg_number);
}

// Reads up to out.size() bytes from `fd` at `offset`; `got` is what arrived.
bool PreadAll(int fd, std::int64_t offset, std::span<std::uint8_t> out, std::size_t& got) {
  got = 0;
  while (got < out.size()) {
    // A read may deliver less than was asked for, so each pass requests only the rest, from the
    // offset already reached.
    ssize_t n = ::pread(fd, out.data() + got, out.size() - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    // The end of the file is not an error: the result is still true with a smaller `got`, so a
    // caller that needs the full length must compare it.
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

// Fields are picked by byte offset, not by copying the struct, so the struct's padding does not
// matter. EncodeLeadIn uses the same offsets; change both together.
MsgLeadIn DecodeLeadIn(std::span<const std::uint8_t, kLeadInSize> bytes) {
  MsgLeadIn l;
  l.MsgNumber = platform::GetU16(bytes, 0);
  l.Conference = platform::GetI16(bytes, 2);
  l.Length = platform::GetU16(bytes, 4);
  l.DoorByte = bytes[6];
  l.MailKind = static_cast<char>(bytes[7]);
  std::copy_n(bytes.begin() + 8, 6, l.DoorData.begin());
  return l;
}

std::array<std::uint8_t, kLeadInSize> EncodeLeadIn(const MsgLeadIn& lead_in) {
  std::array<std::uint8_t, kLeadInSize> out{};
  platform::SetU16(out, 0, lead_in.MsgNumber);
  platform::SetI16(out, 2, lead_in.Conference);
  platform::SetU16(out, 4, lead_in.Length);
  out[6] = lead_in.DoorByte;
  out[7] = static_cast<std::uint8_t>(lead_in.MailKind);
  std::copy_n(lead_in.DoorData.begin(), 6, out.begin() + 8);
  return out;
}

MessageBundle::~MessageBundle() {
  if (fd_ >= 0) ::close(fd_);
}

int MessageBundle::Open(BundleFamily family, const std::filesystem::path& dir, bool create) {
  // Checked before anything is closed, so a refused family leaves a bundle that is already open as
  // it was.
  if (family != BundleFamily::kOpp && family != BundleFamily::kQwk) return kBundleBadFamily;
  // From here on the old bundle is gone, even when opening the new one fails.
  if (fd_ >= 0) Close();
  const char* name = family == BundleFamily::kQwk ? kQwkBundleName : kOppBundleName;
  std::filesystem::path path = dir / name;
  if (auto found = platform::FindNoCase(dir, name)) path = *found;
  int fd = create ? ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)
                  : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno != 0 ? errno : EIO;
  // Opening a directory for reading succeeds, so the type is checked separately; anything but a
  // regular file is reported as EISDIR. The members are set only after this check.
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return EISDIR;
  }
  fd_ = fd;
  family_ = family;
  pos_ = 0;
  return 0;
}

BundleResult MessageBundle::Close() {
  if (fd_ < 0) return {};
  int rc = ::close(fd_);
  // The descriptor is forgotten before the result is looked at, so a failed close is not tried
  // again by the destructor.
  fd_ = -1;
  pos_ = 0;
  if (rc != 0)
    return Failure(errno != 0 ? errno : EIO, NoticeKind::kPlainLine, "Error Closing Bundle");
  return {};
}

std::int64_t MessageBundle::Size() const {
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return 0;
  return static_cast<std::int64_t>(st.st_size);
}

bool MessageBundle::Seek(std::int64_t offset) {
  if (fd_ < 0 || offset < 0) return false;
  // Only the number is stored. An offset beyond the end of the file is accepted here and shows up
  // as a short read later.
  pos_ = offset;
  return true;
}

bool MessageBundle::ReadAt(std::int64_t offset, std::span<std::uint8_t> out,
                           std::size_t& got) const {
  got = 0;
  if (fd_ < 0 || offset < 0) return false;
  return PreadAll(fd_, offset, out, got);
}

bool MessageBundle::ReadLeadIn(MsgLeadIn& lead_in) {
  std::array<std::uint8_t, kLeadInSize> raw{};
  std::size_t got = 0;
  // On failure both the position and `lead_in` keep their old values.
  if (family_ != BundleFamily::kOpp || !ReadAt(pos_, raw, got) || got != raw.size()) {
    return false;
  }
  pos_ += static_cast<std::int64_t>(got);
  lead_in = DecodeLeadIn(raw);
  return true;
}

bool MessageBundle::ReadBlock(std::int32_t record, std::span<std::uint8_t, kQwkBlockSize> block) {
  std::size_t got = 0;
  // The record number is widened before multiplying, because record 20000000 starts at byte
  // 2560000000, which does not fit 32 bits.
  if (record < 0 || !ReadAt(std::int64_t{record} * kQwkBlockSize, block, got) ||
      got != block.size()) {
    // A partly read block is wiped, so the caller gets either a whole record or zeros.
    std::fill(block.begin(), block.end(), std::uint8_t{0});
    return false;
  }
  // Leaves the position at the record that follows: after record 5 it is 768.
  pos_ = (std::int64_t{record} + 1) * kQwkBlockSize;
  return true;
}

std::size_t MessageBundle::ReadRecords(std::int32_t first, std::span<std::uint8_t> out) const {
  std::size_t got = 0;
  if (first < 0 || !ReadAt(std::int64_t{first} * kQwkBlockSize, out, got)) return 0;
  return got;
}

bool MessageBundle::Write(std::span<const std::uint8_t> bytes) {
  if (fd_ < 0) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done,
                         static_cast<off_t>(pos_ + static_cast<std::int64_t>(done)));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  // The position moves only once all bytes are written; after a failure it still marks the start
  // of this write, though part of it may be in the file.
  pos_ += static_cast<std::int64_t>(done);
  return true;
}

// Each family has its own way to the header, and both end in the same failure notice and date
// fill. A failed call hands back a default header, so no fields of an earlier message survive.
BundleResult MessageBundle::ReadHeader(std::int16_t conference, std::uint16_t msg_number,
                                       std::int32_t bundle_pos, MsgHeader& header) {
  if (fd_ < 0) {
    header = MsgHeader{};
    return Failure(kBundleNotOpen, NoticeKind::kTimed, SeekNotice(conference, msg_number));
  }
  bool ok = false;
  if (family_ == BundleFamily::kOpp) {
    MsgLeadIn lead_in;
    std::array<std::uint8_t, kStoredHeaderSize> raw{};
    std::size_t got = 0;
    // The order matters, since ReadLeadIn moves `pos_` to the header that follows. With
    // `bundle_pos` 1000 the lead-in is at 1000, the stored header at 1014, and the position ends
    // at 1204, where the text begins.
    if (Seek(bundle_pos) && ReadLeadIn(lead_in) && ReadAt(pos_, raw, got) && got == raw.size()) {
      pos_ += static_cast<std::int64_t>(got);
      header = DecodeStoredHeader(raw);
      ok = true;
    }
  } else {
    std::array<std::uint8_t, kQwkBlockSize> block{};
    if (ReadBlock(bundle_pos, block)) {
      header = ConvertQwkHeader(UnpackQwkHeader(block));
      ok = true;
    }
  }
  if (!ok) {
    header = MsgHeader{};
    return Failure(kBundleReadFailed, NoticeKind::kTimed, SeekNotice(conference, msg_number));
  }
  FillDateWritten(header);
  return {};
}

BundleResult MessageBundle::ReadMessage(std::int32_t bundle_pos, std::int16_t conference,
                                        std::uint16_t msg_number, MsgBuffer& buffer) {
  // Emptied first, so every early failure return leaves the caller without the previous message.
  buffer.Free();
  if (fd_ < 0) {
    return Failure(kBundleNotOpen, NoticeKind::kTimed, ReadNotice(conference, msg_number));
  }
  std::int64_t start = 0;
  std::size_t length = 0;
  if (family_ == BundleFamily::kOpp) {
    MsgLeadIn lead_in;
    if (!Seek(bundle_pos) || !ReadLeadIn(lead_in)) {
      return Failure(kBundleReadFailed, NoticeKind::kTimed, ReadNotice(conference, msg_number));
    }
    // ReadLeadIn has moved the position past the 14 bytes, so the buffer starts with the stored
    // header and not with the lead-in.
    start = pos_;
    length = lead_in.Length;
  } else {
    std::array<std::uint8_t, kQwkBlockSize> block{};
    if (!ReadBlock(bundle_pos, block)) {
      return Failure(kBundleReadFailed, NoticeKind::kTimed, ReadNotice(conference, msg_number));
    }
    // The header block is read again as the first block of the message.
    start = std::int64_t{bundle_pos} * kQwkBlockSize;
    // The clamp keeps the size between one block and the maximum: a count of 0 gives 128 bytes,
    // and 600 is cut to 511 blocks, 65408 bytes.
    std::int32_t blocks = std::clamp(QwkBlockCount(UnpackQwkHeader(block)), 1, kQwkMaxBlocks);
    length = static_cast<std::size_t>(blocks) * kQwkBlockSize;
  }
  if (!TryAllocate(buffer.data, length)) {
    buffer.Free();
    return Failure(kBundleNoMemory, NoticeKind::kLowMemory, "MSGTOOLS READ BUNDLE");
  }
  std::size_t got = 0;
  if (!ReadAt(start, buffer.data, got)) {
    buffer.Free();
    return Failure(kBundleReadFailed, NoticeKind::kTimed, ReadNotice(conference, msg_number));
  }
  // QWK messages count in whole records.
  if (family_ == BundleFamily::kQwk) got -= got % kQwkBlockSize;
  // May be smaller than `data.size()` when the file ends early, so the message has to be taken
  // through `bytes()`.
  buffer.bytes_read = static_cast<std::uint32_t>(got);
  buffer.position = 0;
  // Stands after the bytes that were counted, which for an uncut OPP message is the next lead-in.
  pos_ = start + static_cast<std::int64_t>(got);
  return {};
}

BundleResult ReadStoredMessage(const std::filesystem::path& file, MsgHeader& header,
                               MsgBuffer& buffer) {
  buffer.Free();
  header = MsgHeader{};
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Failure(errno != 0 ? errno : EIO, NoticeKind::kNone, {});
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Failure(EIO, NoticeKind::kNone, {});
  }
  const std::size_t size = static_cast<std::size_t>(st.st_size);
  // Checked before allocating, so the header decode below has its full 190 bytes.
  if (size < kStoredHeaderSize) {
    ::close(fd);
    return Failure(kBundleTooShort, NoticeKind::kNone, {});
  }
  // The buffer counts its bytes in 32 bits; a bigger file is no stored message of ours.
  if (st.st_size > 0xFFFFFFFF || !TryAllocate(buffer.data, size)) {
    ::close(fd);
    buffer.Free();
    return Failure(kBundleNoMemory, NoticeKind::kLowMemory, "READ SDM");
  }
  std::size_t got = 0;
  bool ok = PreadAll(fd, 0, buffer.data, got);
  ::close(fd);
  // The size came from an earlier call and the file may have shrunk since, so the bytes that
  // really arrived are checked again.
  if (!ok || got < kStoredHeaderSize) {
    buffer.Free();
    return Failure(kBundleReadFailed, NoticeKind::kNone, {});
  }
  buffer.bytes_read = static_cast<std::uint32_t>(got);
  // The header stays in the buffer, and reading continues at the first byte of text.
  buffer.position = kStoredHeaderSize;
  header = DecodeStoredHeader(
      std::span<const std::uint8_t, kStoredHeaderSize>(buffer.data.data(), kStoredHeaderSize));
  return {};
}

bool ReadStoredHeader(const std::filesystem::path& file, MsgHeader& header) {
  header = MsgHeader{};
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::array<std::uint8_t, kStoredHeaderSize> raw{};
  std::size_t got = 0;
  bool ok = PreadAll(fd, 0, raw, got);
  ::close(fd);
  // A file shorter than a stored header fails here, with `header` left at its defaults.
  if (!ok || got != raw.size()) return false;
  header = DecodeStoredHeader(raw);
  return true;
}

}  // namespace poread::store
