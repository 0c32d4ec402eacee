/*
 * Rewrites a packet's mail files without the killed messages, or deletes them all.
 * RemoveKilledMessages counts the marks, then hands over to the rewriter for the packet's format,
 * which copies the kept messages into work files and fills a new index with their new places. Only
 * after every work file is finished are they renamed over the old ones, and only after that does
 * the packet in memory take over the new index, reopen its bundle and recount. The rewriters read
 * from the open bundle and leave the packet's own index alone, so a message that cannot be read
 * ends the run before anything is replaced.
 */
#include "store/removal/mail_removal.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/data/crc.h"
#include "platform/os/dos_files.h"
#include "platform/text/text.h"
#include "store/messages/mail_fdx.h"
#include "store/messages/raw_messages.h"

namespace poread::store {
namespace {

namespace fs = std::filesystem;

// The stages of the failure report.
constexpr int kStageReadHeader = 1;
constexpr int kStageNoText = 2;
constexpr int kStageReadText = 4;
constexpr int kStageWriteQwk = 5;
constexpr int kStageWriteMail = 6;
constexpr int kStageWriteBrdInfo = 7;
constexpr int kStageWriteMailIdx = 10;
constexpr int kStageWriteIndex = 11;
constexpr int kStageReplace = 12;
/// The code of a QWK header that counts no text blocks.
constexpr int kNoTextBlocksCode = 7;

constexpr const char* kMailIdxName = "mail.idx";
constexpr const char* kBrdInfoName = "brdinfo.dat";
constexpr std::size_t kMailIdxRecordSize = 14;
// brdinfo.dat: the auto-bulletin count at 742, 13-byte names after it, then the
// conference count and 86-byte conference records.
constexpr std::size_t kBulletinCountAt = 742;
constexpr std::size_t kBulletinNameSize = 13;
constexpr std::size_t kConferenceRecordSize = 86;

// Carries a stage and code out of the helpers; they return an empty optional for success.
struct Failure {
  int stage = 0;
  int code = 0;
};

// A work file written through a buffer and flushed to disk before it counts as written.
class WorkFile {
 public:
  WorkFile(const WorkFile&) = delete;
  WorkFile& operator=(const WorkFile&) = delete;
  ~WorkFile() {
    if (fd_ >= 0) ::close(fd_);
  }

  explicit WorkFile(fs::path path) : path_(std::move(path)) {}
  // 0 or errno.
  int Create() {
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    return fd_ < 0 ? errno : 0;
  }
  int Append(std::span<const std::uint8_t> bytes) {
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
    // Counts bytes still in the buffer too, so size() is always the offset at which the next
    // Append will land. The rewriters rely on this to work out message places.
    size_ += bytes.size();
    return buffer_.size() >= kFlushAt ? Flush() : 0;
  }
  // Writes what is buffered, syncs and closes; 0 or errno.
  int Finish() {
    // The descriptor is closed even when flushing or syncing fails, and the first error is the one
    // returned. Setting `fd_` to -1 keeps the destructor from closing it a second time.
    int err = Flush();
    if (err == 0 && ::fsync(fd_) != 0) err = errno;
    if (::close(fd_) != 0 && err == 0) err = errno;
    fd_ = -1;
    return err;
  }
  std::uint64_t size() const { return size_; }
  const fs::path& path() const { return path_; }

 private:
  static constexpr std::size_t kFlushAt = 1u << 20;
  int Flush() {
    std::size_t done = 0;
    // write() may take only part of the buffer, so the loop goes on from `done`. An interrupted
    // call is retried, and a result of 0 is treated as a full disk so that the loop cannot spin
    // forever.
    while (done < buffer_.size()) {
      const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return n < 0 ? errno : ENOSPC;
      done += static_cast<std::size_t>(n);
    }
    buffer_.clear();
    return 0;
  }

  fs::path path_;
  int fd_ = -1;
  std::vector<std::uint8_t> buffer_;
  std::uint64_t size_ = 0;
};

// Low byte first, whatever the byte order of the machine: 0x1234 is stored as 34 12.
void PutU16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// The file `name` of `dir` as it is spelt there, or `dir` / `name`.
fs::path Existing(const fs::path& dir, std::string_view name) {
  // Using the spelling found on disk lets a later rename replace that file; on a case-sensitive
  // file system another spelling would create a second file beside it.
  if (auto found = platform::FindNoCase(dir, name)) return *found;
  return dir / std::string(name);
}

std::optional<std::vector<std::uint8_t>> ReadWhole(const fs::path& file, int& err) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    err = errno != 0 ? errno : ENOENT;
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  if (in.bad()) {
    err = EIO;
    return std::nullopt;
  }
  return bytes;
}

// Bytes of brdinfo.dat before its first message record; nothing when it is cut short.
std::optional<std::size_t> BrdInfoHeadSize(std::span<const std::uint8_t> bytes) {
  if (bytes.size() <= kBulletinCountAt) return std::nullopt;
  // With 2 bulletins and 3 conferences the conference count is at 742 + 1 + 2 * 13 = 769, and the
  // head is 769 + 1 + 3 * 86 = 1028 bytes long. Each count byte is checked to lie inside the file
  // before it is read. A file that ends exactly at the head is accepted, since it merely has no
  // message records.
  const std::size_t conferences_at =
      kBulletinCountAt + 1 + bytes[kBulletinCountAt] * kBulletinNameSize;
  if (bytes.size() <= conferences_at) return std::nullopt;
  const std::size_t head = conferences_at + 1 + bytes[conferences_at] * kConferenceRecordSize;
  if (bytes.size() < head) return std::nullopt;
  return head;
}

// The work files of one removal; deleted unless they were put in place.
class WorkFiles {
 public:
  ~WorkFiles() {
    std::error_code ec;
    for (const fs::path& p : paths_) fs::remove(p, ec);
  }
  WorkFile& Add(const fs::path& path) {
    paths_.push_back(path);
    files_.push_back(std::make_unique<WorkFile>(path));
    return *files_.back();
  }
  // Called once the renames have succeeded; from then on the destructor has nothing to delete.
  void Placed() { paths_.clear(); }

 private:
  std::vector<fs::path> paths_;
  std::vector<std::unique_ptr<WorkFile>> files_;
};

// Renames each (work file, target) pair; a failure is stage 12 with its errno.
std::optional<Failure> PutInPlace(const std::vector<std::pair<fs::path, fs::path>>& moves) {
  for (const auto& [from, to] : moves) {
    if (::rename(from.c_str(), to.c_str()) != 0) return Failure{kStageReplace, errno};
  }
  return std::nullopt;
}

std::optional<Failure> WriteIndex(WorkFile& file, const MessageIndex& index) {
  const std::vector<std::uint8_t> bytes = MailFdxBytes(index);
  if (int err = file.Append(bytes); err != 0) return Failure{kStageWriteIndex, err};
  if (int err = file.Finish(); err != 0) return Failure{kStageWriteIndex, err};
  return std::nullopt;
}

// Errors are ignored: a file that cannot be deleted does not make the removal fail.
void DeleteMatching(const fs::path& dir, std::string_view pattern) {
  std::error_code ec;
  for (const platform::DirEntry& e : platform::FindFiles(dir, pattern))
    fs::remove(dir / e.name, ec);
}

// Makes one pass over the index, building three things side by side: the new mail file, its
// conference index and the message records of brdinfo.dat. `kept_index` must already have room for
// every kept message.
std::optional<Failure> RewriteOpp(Packet& packet, const fs::path& work, MessageIndex& kept_index,
                                  const RemovalProgress& progress) {
  int err = 0;
  const fs::path brdinfo = Existing(work, kBrdInfoName);
  const auto info = ReadWhole(brdinfo, err);
  if (!info) return Failure{kStageReadHeader, err};
  const std::optional<std::size_t> head = BrdInfoHeadSize(*info);
  if (!head) return Failure{kStageReadHeader, kShortReadError};

  WorkFiles work_files;
  WorkFile& new_brdinfo = work_files.Add(work / "$brdinfo.dat");
  if ((err = new_brdinfo.Create()) != 0) return Failure{kStageNoText, err};
  WorkFile& new_mail = work_files.Add(work / "$mail.dat");
  if ((err = new_mail.Create()) != 0) return Failure{kStageWriteMail, err};
  WorkFile& new_idx = work_files.Add(work / "$mail.idx");
  if ((err = new_idx.Create()) != 0) return Failure{kStageWriteMailIdx, err};
  WorkFile& new_fdx = work_files.Add(work / "$mail.fdx");
  if ((err = new_fdx.Create()) != 0) return Failure{kStageWriteIndex, err};

  // Starts as a copy of the old head and gains 5 bytes for each kept message. It stays in memory
  // until the loop ends because its first four bytes depend on everything after them.
  std::vector<std::uint8_t> tail_part(info->begin(),
                                      info->begin() + static_cast<std::ptrdiff_t>(*head));
  RawMessageReader reader(packet.bundle);
  const MessageIndex& index = packet.index;
  std::int32_t kept = 0;
  std::optional<std::int16_t> previous_conference;
  for (std::int32_t n = 1; n <= index.MsgCount(); ++n) {
    IndexEntry e;
    index.Get(n, e);
    const RawMessage raw = reader.Read(e.BundlePos);
    // The checks run from the header outwards, and the lead-in is decoded only once they have
    // passed. They apply to killed messages too, so an unreadable killed message also stops the
    // removal.
    if (raw.status == RawMessage::Status::kHeaderUnreadable)
      return Failure{kStageReadHeader, raw.error};
    if (raw.length == 0) return Failure{kStageNoText, 0};
    if (raw.status == RawMessage::Status::kBodyShort) return Failure{kStageReadText, raw.error};
    const MsgLeadIn lead_in = DecodeLeadIn(raw.bytes.first<kLeadInSize>());
    if ((e.Marks & mkKilled) != 0) {
      if (progress) progress(DeletingLine(lead_in.MsgNumber, lead_in.Conference));
      continue;
    }
    e.Marks = static_cast<std::uint8_t>(e.Marks & ~mkKilled);
    // Must be taken before the Append below, while the size is still the start of this message.
    // Kept messages of 100 and 250 bytes get offsets 0 and 100, and a third would start at 350.
    e.BundlePos = static_cast<std::int32_t>(new_mail.size());
    kept_index.Put(++kept, e);
    if ((err = new_mail.Append(raw.bytes)) != 0) return Failure{kStageWriteMail, err};
    PutU16(tail_part, lead_in.MsgNumber);
    PutU16(tail_part, static_cast<std::uint16_t>(lead_in.Conference));
    tail_part.push_back(static_cast<std::uint8_t>(e.MailKind));
    // A record is written only where the conference changes: kept messages in conferences 1, 1, 3,
    // 1 give three records, each with the offset of the first message of its run. The optional
    // marks "no message yet", since any number could be a real conference.
    if (!previous_conference || *previous_conference != lead_in.Conference) {
      std::vector<std::uint8_t> record;
      PutU16(record, static_cast<std::uint16_t>(lead_in.Conference));
      PutU32(record, static_cast<std::uint32_t>(e.BundlePos));
      // Conference and offset fill 6 bytes; the resize adds the 8 zero bytes that complete the
      // record.
      record.resize(kMailIdxRecordSize, 0);
      if ((err = new_idx.Append(record)) != 0) return Failure{kStageWriteMailIdx, err};
      previous_conference = lead_in.Conference;
    }
  }
  // The check value over everything after it: CRC in the low word, 0 in the high word.
  const std::uint16_t crc =
      platform::Crc16Ccitt(std::span<const std::uint8_t>(tail_part).subspan(4));
  // A CRC of 0xBEEF is stored as EF BE 00 00. These bytes exist in any case, because
  // BrdInfoHeadSize accepts no head shorter than 744 bytes.
  tail_part[0] = static_cast<std::uint8_t>(crc & 0xFF);
  tail_part[1] = static_cast<std::uint8_t>(crc >> 8);
  tail_part[2] = tail_part[3] = 0;
  // The || stops at the first failing call, so `err` holds that call's error.
  if ((err = new_brdinfo.Append(tail_part)) != 0 || (err = new_brdinfo.Finish()) != 0) {
    return Failure{kStageWriteBrdInfo, err};
  }
  if ((err = new_mail.Finish()) != 0) return Failure{kStageWriteMail, err};
  if ((err = new_idx.Finish()) != 0) return Failure{kStageWriteMailIdx, err};
  if (auto failed = WriteIndex(new_fdx, kept_index)) return failed;

  // All four files have been synced and closed by now. Renaming any of them earlier would expose
  // the old packet to a later write error.
  if (auto failed = PutInPlace({{new_mail.path(), Existing(work, kOppBundleName)},
                                {new_idx.path(), Existing(work, kMailIdxName)},
                                {new_brdinfo.path(), brdinfo},
                                {new_fdx.path(), MailFdxPath(work)}})) {
    return failed;
  }
  work_files.Placed();
  // Changed only after the renames, so a failed removal leaves the old count in the description.
  packet.description.MessageRecords = kept;
  return std::nullopt;
}

// Does the same for the block-based format, where places are counted in blocks instead of bytes.
// It also keeps a map from old to new places, which the header sections need afterwards.
std::optional<Failure> RewriteQwk(Packet& packet, const fs::path& work, MessageIndex& kept_index,
                                  const RemovalProgress& progress) {
  int err = 0;
  WorkFiles work_files;
  WorkFile& new_mess = work_files.Add(work / "$mess.dat");
  if ((err = new_mess.Create()) != 0) return Failure{kStageWriteQwk, err};
  WorkFile& new_fdx = work_files.Add(work / "$mail.fdx");
  if ((err = new_fdx.Create()) != 0) return Failure{kStageWriteIndex, err};

  std::array<std::uint8_t, kQwkBlockSize> record0{};
  std::size_t got = 0;
  // Cleared so that a plain short read, which sets no errno, can be told from a system error and
  // gets kShortReadError.
  errno = 0;
  if (!packet.bundle.ReadAt(0, record0, got) || got != record0.size()) {
    return Failure{kStageReadHeader, errno != 0 ? errno : kShortReadError};
  }
  // Record 0 goes first and takes up block 0, so the first kept message starts at block 1.
  if ((err = new_mess.Append(record0)) != 0) return Failure{kStageWriteQwk, err};

  RawMessageReader reader(packet.bundle);
  const MessageIndex& index = packet.index;
  std::unordered_map<std::int32_t, std::int32_t> moved;  // old header block -> new one
  std::int32_t kept = 0;
  for (std::int32_t n = 1; n <= index.MsgCount(); ++n) {
    IndexEntry e;
    index.Get(n, e);
    const RawMessage raw = reader.Read(e.BundlePos);
    if (raw.status == RawMessage::Status::kHeaderUnreadable)
      return Failure{kStageReadHeader, raw.error};
    // The block count includes the header block, so 1 means a header without text.
    if (raw.blocks <= 1) return Failure{kStageNoText, kNoTextBlocksCode};
    if (raw.status == RawMessage::Status::kBodyShort) return Failure{kStageReadText, raw.error};
    if ((e.Marks & mkKilled) != 0) {
      if (progress) progress(DeletingLine(e.MsgNumber, e.Conference));
      continue;
    }
    // Like the byte offset, this is taken before the message is appended. If the first kept
    // message spans 5 blocks, it starts at block 1 and the next one at block 6.
    const auto position = static_cast<std::int32_t>(new_mess.size() / kQwkBlockSize);
    // The old place is the key, so this has to come before `BundlePos` is overwritten.
    moved[e.BundlePos] = position;
    e.Marks = static_cast<std::uint8_t>(e.Marks & ~mkKilled);
    e.BundlePos = position;
    kept_index.Put(++kept, e);
    if ((err = new_mess.Append(raw.bytes)) != 0) return Failure{kStageWriteQwk, err};
  }
  if ((err = new_mess.Finish()) != 0) return Failure{kStageWriteQwk, err};
  if (auto failed = WriteIndex(new_fdx, kept_index)) return failed;

  std::vector<std::pair<fs::path, fs::path>> moves = {
      {new_mess.path(), Existing(work, kQwkBundleName)}, {new_fdx.path(), MailFdxPath(work)}};
  // HEADERS.DAT names its sections by the messages' places: they move with them.
  if (auto headers = platform::FindNoCase(work, kHeadersDatName)) {
    const auto old_bytes = ReadWhole(*headers, err);
    if (!old_bytes) return Failure{kStageReadHeader, err};
    const std::vector<std::uint8_t> bytes =
        MoveHeaderSections(*old_bytes, [&moved](std::int32_t block) -> std::optional<std::int32_t> {
          auto it = moved.find(block);
          // Killed messages were never entered in the map, so a section at such a place has no new
          // one.
          if (it == moved.end()) return std::nullopt;
          return it->second;
        });
    WorkFile& new_headers = work_files.Add(work / "$headers.dat");
    if ((err = new_headers.Create()) != 0 || (err = new_headers.Append(bytes)) != 0 ||
        (err = new_headers.Finish()) != 0) {
      return Failure{kStageWriteQwk, err};
    }
    // Added to the same list of moves, so the headers are replaced only after their own work file
    // is complete.
    moves.emplace_back(new_headers.path(), *headers);
  }
  if (auto failed = PutInPlace(moves)) return failed;
  work_files.Placed();
  // Left until the renames have succeeded, so that a failed run keeps the files belonging to the
  // old messages.
  DeleteMatching(work, "*.NDX");
  return std::nullopt;
}

}  // namespace

// Entries are numbered from 1, so the loop includes `total`; an empty index gives zero for both
// counts.
KillCounts CountKilled(const MessageIndex& index) {
  KillCounts counts;
  counts.total = index.MsgCount();
  for (std::int32_t n = 1; n <= counts.total; ++n) {
    IndexEntry e;
    index.Get(n, e);
    if ((e.Marks & mkKilled) != 0) ++counts.killed;
  }
  return counts;
}

std::string DeletingLine(std::uint16_t number, std::int16_t conference) {
  // Number 42 in conference 7 gives "Deleting Msg#    42 area# 7".
  return "Deleting Msg# " + platform::RightAlign(number, 5) + " area# " +
         std::to_string(conference);
}

RemovalResult RemoveKilledMessages(Packet& packet, const fs::path& work_dir,
                                   const RemovalProgress& progress) {
  const fs::path work = work_dir.empty() ? fs::path(".") : work_dir;
  const KillCounts counts = CountKilled(packet.index);
  RemovalResult result;
  MessageIndex kept_index;
  // The new index is created for exactly the number of messages kept. If none would be kept, or it
  // cannot be created, the call ends here with stage 3 and code 8 before any file is touched.
  if (counts.kept() <= 0 || kept_index.Create(counts.kept()) != 0) {
    result.stage = 3;
    result.code = 8;
    return result;
  }
  const BundleFamily family = packet.family();
  const std::optional<Failure> failed = family == BundleFamily::kQwk
                                            ? RewriteQwk(packet, work, kept_index, progress)
                                            : RewriteOpp(packet, work, kept_index, progress);
  if (failed) {
    result.stage = failed->stage;
    result.code = failed->code;
    return result;
  }
  // The new files are in place: the packet's state follows them.
  DeleteMatching(work, "*.mhi");
  packet.index = std::move(kept_index);
  // The open bundle still refers to the file that was renamed over, so it has to be closed and
  // opened again before the new places in the index can be used with it.
  packet.bundle.Close();
  packet.bundle.Open(family, work_dir, false);
  if (family == BundleFamily::kQwk) {
    // Needs the reopened bundle, because the block count passed in comes from its new size.
    packet.long_headers = QwkLongHeaders::Load(work_dir, packet.bundle.Size() / kQwkBlockSize);
  }
  // Zeroed before the recount so that the removed messages do not linger in the totals.
  packet.counters.ZeroAll();
  Tally(packet.index, packet.counters);
  result.ok = true;
  result.removed = counts.killed;
  result.kept = counts.kept();
  return result;
}

int RemoveAllMail(Packet& packet, const fs::path& work_dir) {
  const fs::path work = work_dir.empty() ? fs::path(".") : work_dir;
  const fs::path bundle =
      Existing(work, packet.family() == BundleFamily::kQwk ? kQwkBundleName : kOppBundleName);
  // Closed before the file is deleted, so the packet does not hold on to a bundle that is gone.
  packet.bundle.Close();
  std::error_code ec;
  int result = 0;
  // fs::remove also returns false when there was no such file, but then sets no error, so a
  // missing bundle counts as success. The code is saved now because the calls below reuse `ec`,
  // and their errors are not returned.
  if (!fs::remove(bundle, ec) && ec) result = ec.value();
  fs::remove(Existing(work, kMailIdxName), ec);
  fs::remove(MailFdxPath(work), ec);
  DeleteMatching(work, "*.mhi");
  packet.index.Free();
  packet.counters.Free();
  return result;
}

}  // namespace poread::store
