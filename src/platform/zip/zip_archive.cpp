#include "platform/zip/zip_archive.h"

#include <fcntl.h>
#include <libdeflate.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "platform/os/dos_files.h"
#include "platform/os/system_info.h"
#include "platform/text/text.h"

namespace poread::platform {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kCopyChunk = 64 * 1024;
// Members up to this size are inflated in one piece in memory; larger ones stream.
constexpr std::uint64_t kWholeMemberLimit = 512ull * 1024 * 1024;
// The deflated bytes of members up to this size are read into memory kept from member to
// member.
constexpr std::size_t kKeptStoredBytes = 4 * 1024 * 1024;

// ---------------------------------------------------------------------------------------
// Names and masks

// The name a member is written under: the last component of its stored name, with "/"
// and "\" both taken as separators. Empty for directory entries and for names that
// would mean a directory (".", "..").
std::string FlatName(std::string_view stored) {
  const std::size_t cut = stored.find_last_of("/\\");
  std::string_view last = cut == std::string_view::npos ? stored : stored.substr(cut + 1);
  if (last == "." || last == "..") return {};
  return std::string(last);
}

std::string_view MaskName(std::string_view mask) {
  const std::size_t cut = mask.find_last_of('/');
  return cut == std::string_view::npos ? mask : mask.substr(cut + 1);
}

bool MatchesAny(const std::vector<std::string>& masks, std::string_view name) {
  return std::any_of(masks.begin(), masks.end(),
                     [&](const std::string& mask) { return WildcardMatch(MaskName(mask), name); });
}

// ---------------------------------------------------------------------------------------
// Status codes from the world outside

int StatusFromErrno(int err) {
  switch (err) {
    case 0:
      return kZipOk;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kZipDiskFull;
    case ENOENT:
      return kZipFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
    case EINVAL:
      return kZipBadPathName;
    case ENOMEM:
      return kZipOutOfMemory;
    case ENXIO:
    case ENODEV:
    case EIO:
      return kZipDriveNotReady;
    default:
      return kZipAccessDenied;
  }
}

int StatusFromZipError(zip_error_t* error) {
  const int system = zip_error_code_system(error);
  switch (zip_error_code_zip(error)) {
    case ZIP_ER_OK:
      return kZipOk;
    case ZIP_ER_MEMORY:
      return kZipOutOfMemory;
    case ZIP_ER_NOENT:
      return kZipFileNotFound;
    case ZIP_ER_NOZIP:
      return kZipNotZipFile;
    case ZIP_ER_CANCELLED:
      return kZipCanceled;
    case ZIP_ER_COMPNOTSUPP:
      return kZipUnknownMethod;
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
      return kZipEncrypted;
    case ZIP_ER_OPEN:
    case ZIP_ER_READ:
    case ZIP_ER_WRITE:
    case ZIP_ER_CLOSE:
    case ZIP_ER_RENAME:
    case ZIP_ER_TMPOPEN:
    case ZIP_ER_REMOVE:
      if (zip_error_system_type(error) == ZIP_ET_SYS && system != 0) {
        return StatusFromErrno(system);
      }
      return kZipAccessDenied;
    default:
      return kZipBadFormat;
  }
}

// What opening an archive gave: the handle or the status.
struct Opened {
  zip_t* archive = nullptr;
  int status = kZipOk;
};

Opened OpenZip(const fs::path& path, int flags) {
  int code = 0;
  zip_t* archive = zip_open(path.c_str(), flags, &code);
  if (archive != nullptr) return {archive, kZipOk};
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  const int saved_errno = errno;
  int status = StatusFromZipError(&error);
  if (status == kZipAccessDenied && saved_errno != 0) status = StatusFromErrno(saved_errno);
  zip_error_fini(&error);
  return {nullptr, status};
}

// ---------------------------------------------------------------------------------------
// Writing one member

// Writes all of `data` to `fd`; 0 or the errno of the failure.
int WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

int MemberReadFailure(zip_file_t* file) {
  zip_error_t* error = zip_file_get_error(file);
  const int status = StatusFromZipError(error);
  if (status == kZipUnknownMethod || status == kZipEncrypted) return status;
  return kZipBadCrc;  // the member's data cannot be read back as it was stored
}

// A folder of the extraction's own inside the output directory, made on first use and
// removed at the end, where each member is written before it is renamed to its name.
// A large output directory makes every name added to it or taken out of it costly; this
// way each member adds only its own name there, and a member cut off half-way never
// stands under a name of the packet. An interrupted run leaves it behind under the
// temporary prefix.
class UnpackFolder {
 public:
  explicit UnpackFolder(const fs::path& dir) : dir_(dir) {}
  ~UnpackFolder() {
    if (!path_.empty()) {
      ::unlink(MemberPath().c_str());
      ::rmdir(path_.c_str());
    }
  }
  UnpackFolder(const UnpackFolder&) = delete;
  UnpackFolder& operator=(const UnpackFolder&) = delete;

  // Opens the member file afresh for writing, with the mode new files get; the
  // descriptor, or -1 with errno set.
  int OpenMember() {
    if (path_.empty()) {
      std::string pattern = (dir_ / (std::string(kTemporaryPrefix) + "unzip-XXXXXX")).string();
      if (::mkdtemp(pattern.data()) == nullptr) return -1;
      path_ = pattern;
      member_ = (fs::path(path_) / "member").string();
    }
    return ::open(member_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
  }
  const std::string& MemberPath() const { return member_; }

 private:
  fs::path dir_;
  std::string path_;
  std::string member_;
};

// The member file of the unpack folder while it is written; renamed to the member's name
// once complete, removed when the member fails.
class TempOutput {
 public:
  explicit TempOutput(UnpackFolder& folder) : folder_(folder) {
    fd_ = folder.OpenMember();
    error_ = fd_ < 0 ? errno : 0;
  }
  ~TempOutput() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_ && error_ == 0) ::unlink(folder_.MemberPath().c_str());
  }
  TempOutput(const TempOutput&) = delete;
  TempOutput& operator=(const TempOutput&) = delete;

  int fd() const { return fd_; }
  int error() const { return error_; }

  // Sets the times, closes and renames over `target`; 0 or an errno.
  int Commit(const fs::path& target, std::optional<std::time_t> mtime) {
    if (mtime) {
      const struct timespec times[2] = {{*mtime, 0}, {*mtime, 0}};
      ::futimens(fd_, times);
    }
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0) return errno;
    if (::rename(folder_.MemberPath().c_str(), target.c_str()) != 0) return errno;
    committed_ = true;
    return 0;
  }

 private:
  UnpackFolder& folder_;
  int fd_ = -1;
  int error_ = 0;
  bool committed_ = false;
};

int StatusFromWriteErrno(int err) {
  const int status = StatusFromErrno(err);
  return status == kZipDiskFull ? kZipDiskFull : kZipCannotCreate;
}

// Reports per-member progress in whole percents, once per change.
class ProgressReporter {
 public:
  explicit ProgressReporter(const ZipCallbacks& callbacks) : callbacks_(callbacks) {}
  // False when the reader asked to cancel.
  bool Report(int percent) {
    if (!callbacks_.show_progress || percent == last_) return true;
    last_ = percent;
    return callbacks_.show_progress(percent);
  }
  void Reset() { last_ = -1; }

 private:
  const ZipCallbacks& callbacks_;
  int last_ = -1;
};

// The inflater whole members are expanded with; one per extraction.
struct InflaterFree {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};
using Inflater = std::unique_ptr<libdeflate_decompressor, InflaterFree>;

// True for a member that is read whole and inflated in memory: deflated, with its sizes
// and check value known and small enough to hold. Stored members stream: there is nothing
// to inflate.
bool ReadsWhole(const zip_stat_t& st, int method) {
  constexpr zip_uint64_t kNeeded = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC;
  return method == kZipMethodDeflated && (st.valid & kNeeded) == kNeeded &&
         st.size <= kWholeMemberLimit && st.comp_size <= kWholeMemberLimit;
}

// Reads the member's deflated bytes whole into `stored`; 0 or the member's failure.
// Progress follows the reading.
int ReadDeflated(zip_t* archive, zip_uint64_t index, const zip_stat_t& st,
                 ProgressReporter& progress, std::vector<std::uint8_t>& stored) {
  zip_file_t* file = zip_fopen_index(archive, index, ZIP_FL_COMPRESSED);
  if (file == nullptr) {
    const int status = StatusFromZipError(zip_get_error(archive));
    return (status == kZipUnknownMethod || status == kZipEncrypted) ? status : kZipBadCrc;
  }
  stored.resize(static_cast<std::size_t>(st.comp_size));
  std::size_t got = 0;
  int status = kZipOk;
  while (got < stored.size()) {
    const std::size_t want = std::min(stored.size() - got, 4 * kCopyChunk);
    const zip_int64_t n = zip_fread(file, stored.data() + got, want);
    if (n < 0) {
      status = MemberReadFailure(file);
      break;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
    // The inflation that follows takes about as long as the reading.
    if (!progress.Report(static_cast<int>(got * 50 / stored.size()))) {
      status = kZipCanceled;
      break;
    }
  }
  zip_fclose(file);
  if (status != kZipOk) return status;
  return got == stored.size() ? kZipOk : kZipBadCrc;
}

// Inflates `stored` into `out` (exactly `size` bytes) and checks the CRC-32. The check
// value is libdeflate's own, which runs at memory speed over members of many megabytes
// (platform::Crc32 is the table-driven one for the program's small records).
bool Inflate(libdeflate_decompressor* inflater, const std::vector<std::uint8_t>& stored,
             std::uint8_t* out, std::size_t size, std::uint32_t crc) {
  std::size_t produced = 0;
  const libdeflate_result result =
      libdeflate_deflate_decompress(inflater, stored.data(), stored.size(), out, size, &produced);
  return result == LIBDEFLATE_SUCCESS && produced == size && libdeflate_crc32(0, out, size) == crc;
}

// Memory for a whole member. Small members share one block kept for the whole
// extraction; a large one gets memory from the system directly, so that it comes in huge
// pages where the kernel offers them (fewer page faults), given back at once.
class MemberBuffer {
 public:
  MemberBuffer(std::size_t size, std::vector<std::uint8_t>& shared) : size_(size) {
    if (size_ == 0) return;
    if (size_ <= kSharedLimit) {
      try {
        if (shared.size() < size_) shared.resize(size_);
        data_ = shared.data();
      } catch (const std::bad_alloc&) {
        data_ = nullptr;
      }
      return;
    }
    void* p = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return;
    ::madvise(p, size_, MADV_HUGEPAGE);
    data_ = static_cast<std::uint8_t*>(p);
    mapped_ = true;
  }
  ~MemberBuffer() {
    if (mapped_) ::munmap(data_, size_);
  }
  MemberBuffer(const MemberBuffer&) = delete;
  MemberBuffer& operator=(const MemberBuffer&) = delete;

  bool ok() const { return size_ == 0 || data_ != nullptr; }
  std::uint8_t* data() { return data_; }
  std::size_t size() const { return size_; }

 private:
  static constexpr std::size_t kSharedLimit = 4 * 1024 * 1024;
  std::size_t size_;
  std::uint8_t* data_ = nullptr;
  bool mapped_ = false;
};

// Inflates a whole member into `data` and writes it to `fd`; 0 or the member's failure.
int InflateInto(int fd, libdeflate_decompressor* inflater, const std::vector<std::uint8_t>& stored,
                const zip_stat_t& st, MemberBuffer& data) {
  if (!Inflate(inflater, stored, data.data(), data.size(), static_cast<std::uint32_t>(st.crc))) {
    return kZipBadCrc;
  }
  if (const int err = WriteAll(fd, reinterpret_cast<const char*>(data.data()), data.size())) {
    return StatusFromWriteErrno(err);
  }
  return kZipOk;
}

// What an extraction may still write, and where it stands.
struct ExtractBudget {
  std::uint64_t limit = 0;    // bytes in all the members may unpack to
  std::uint64_t written = 0;  // bytes written so far
};

// Copies the member through libzip's streaming reader (which inflates and checks it) to
// `out`; 0 or the member's failure.
int StreamMember(zip_t* archive, zip_uint64_t index, const zip_stat_t& st, int out_fd,
                 ProgressReporter& progress, ExtractBudget& budget) {
  zip_file_t* file = zip_fopen_index(archive, index, 0);
  if (file == nullptr) {
    const int status = StatusFromZipError(zip_get_error(archive));
    return (status == kZipUnknownMethod || status == kZipEncrypted) ? status : kZipBadCrc;
  }
  std::vector<char> buffer(kCopyChunk);
  const std::uint64_t expected = (st.valid & ZIP_STAT_SIZE) != 0 ? st.size : 0;
  std::uint64_t done = 0;
  int status = kZipOk;
  for (;;) {
    const zip_int64_t n = zip_fread(file, buffer.data(), buffer.size());
    if (n < 0) {
      status = MemberReadFailure(file);
      break;
    }
    if (n == 0) break;
    // More than the member declared, or more than the extraction may write: stop here.
    budget.written += static_cast<std::uint64_t>(n);
    if (budget.written > budget.limit) {
      status = kZipTooLarge;
      break;
    }
    if (expected != 0 && done + static_cast<std::uint64_t>(n) > expected) {
      status = kZipBadCrc;
      break;
    }
    if (const int err = WriteAll(out_fd, buffer.data(), static_cast<std::size_t>(n))) {
      status = StatusFromWriteErrno(err);
      break;
    }
    done += static_cast<std::uint64_t>(n);
    const int percent =
        expected == 0 ? 100 : static_cast<int>(std::min<std::uint64_t>(100, done * 100 / expected));
    if (!progress.Report(percent)) {
      status = kZipCanceled;
      break;
    }
  }
  zip_fclose(file);
  if (status != kZipOk) return status;
  if ((st.valid & ZIP_STAT_SIZE) != 0 && done != expected) return kZipBadCrc;
  return kZipOk;
}

// The names of the output directory, listed once per extraction, for finding the file a
// member replaces regardless of case (FindNoCase's answer without a listing per member).
class NameIndex {
 public:
  explicit NameIndex(const fs::path& dir) : dir_(dir) {
    std::error_code ec;
    const fs::path list_dir = dir.empty() ? fs::path(".") : dir;
    for (fs::directory_iterator it(list_dir, ec), end; !ec && it != end; it.increment(ec)) {
      Add(it->path().filename().string());
    }
  }

  // The file `name` replaces: itself when it exists, else the first name in name order
  // that differs only in case, else a new file.
  fs::path Target(const std::string& name) const {
    if (exact_.contains(name)) return dir_ / name;
    const auto found = folded_.find(AsciiUpper(name));
    return dir_ / (found == folded_.end() ? name : found->second);
  }

  // Whether the directory holds `name` exactly, as far as this extraction knows.
  bool Holds(const std::string& name) const { return exact_.contains(name); }

  void Add(const std::string& name) {
    exact_.insert(name);
    auto [it, added] = folded_.try_emplace(AsciiUpper(name), name);
    if (!added && AsciiNameLess(name, it->second)) it->second = name;
  }

 private:
  fs::path dir_;
  std::unordered_set<std::string> exact_;
  std::unordered_map<std::string, std::string> folded_;
};

// Whether the disk holding `dir` has room for `bytes` more.
bool RoomFor(const fs::path& dir, std::uint64_t bytes) {
  std::error_code ec;
  const fs::space_info space = fs::space(dir.empty() ? fs::path(".") : dir, ec);
  return ec || space.available >= bytes;
}

// What one extraction keeps from member to member.
struct Extraction {
  Extraction(const fs::path& dir, const ZipCallbacks& zip_callbacks, std::uint64_t limit)
      : out_dir(dir), callbacks(zip_callbacks), progress(zip_callbacks), names(dir), folder(dir) {
    budget.limit = limit;
  }
  const fs::path& out_dir;
  const ZipCallbacks& callbacks;
  ProgressReporter progress;
  // Without an inflater (no memory for one) every member streams through libzip.
  Inflater inflater{libdeflate_alloc_decompressor()};
  NameIndex names;
  ExtractBudget budget;
  UnpackFolder folder;
  std::vector<std::uint8_t> stored;    // a whole member's deflated bytes
  std::vector<std::uint8_t> inflated;  // and what they inflate to, for small members
};

int ExtractMember(zip_t* archive, zip_uint64_t index, const zip_stat_t& st,
                  const std::string& flat_name, Extraction& x) {
  const ZipCallbacks& callbacks = x.callbacks;
  ProgressReporter& progress = x.progress;
  NameIndex& names = x.names;
  ExtractBudget& budget = x.budget;
  if ((st.valid & ZIP_STAT_COMP_METHOD) != 0 &&
      zip_compression_method_supported(st.comp_method, 0) == 0) {
    return kZipUnknownMethod;
  }
  if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 && st.encryption_method != ZIP_EM_NONE) {
    return kZipEncrypted;
  }

  // An existing file whose name differs only in case is the one the member replaces.
  const fs::path target = names.Target(flat_name);
  // Only a name the directory holds is looked at: a large directory makes every look
  // costly.
  struct stat existing {};
  if (names.Holds(target.filename().string()) && ::lstat(target.c_str(), &existing) == 0) {
    if (S_ISDIR(existing.st_mode)) return kZipCannotCreate;
    const std::time_t member_time = (st.valid & ZIP_STAT_MTIME) != 0 ? st.mtime : 0;
    if (callbacks.ok_to_write && !callbacks.ok_to_write(target, member_time)) return kZipOk;
  }

  // A member without a declared size streams under the budget's watch.
  const std::uint64_t declared = (st.valid & ZIP_STAT_SIZE) != 0 ? st.size : 0;
  if (declared > budget.limit - std::min(budget.limit, budget.written)) return kZipTooLarge;
  // The room for all of them was there at the start; a large member looks again.
  constexpr std::uint64_t kLargeMember = 1024 * 1024;
  if (declared >= kLargeMember && !RoomFor(x.out_dir, declared)) return kZipDiskFull;

  progress.Reset();
  const int method = (st.valid & ZIP_STAT_COMP_METHOD) != 0 ? st.comp_method : kZipMethodStored;
  // A whole member's deflated bytes are read before the output exists.
  const bool whole_member = x.inflater != nullptr && ReadsWhole(st, method);
  if (whole_member) {
    if (const int status = ReadDeflated(archive, index, st, progress, x.stored)) return status;
  }
  TempOutput out(x.folder);
  if (out.fd() < 0) return StatusFromWriteErrno(out.error());
  // Without the memory for it, a member streams after all.
  MemberBuffer data(whole_member ? static_cast<std::size_t>(st.size) : 0, x.inflated);
  if (whole_member && data.ok()) {
    if (const int status = InflateInto(out.fd(), x.inflater.get(), x.stored, st, data))
      return status;
  } else if (const int status = StreamMember(archive, index, st, out.fd(), progress, budget)) {
    return status;
  }
  if (whole_member && data.ok()) budget.written += data.size();
  if (!progress.Report(100)) return kZipCanceled;

  std::optional<std::time_t> mtime;
  if ((st.valid & ZIP_STAT_MTIME) != 0) mtime = st.mtime;
  if (const int err = out.Commit(target, mtime)) return StatusFromWriteErrno(err);
  names.Add(target.filename().string());
  return kZipOk;
}

// ---------------------------------------------------------------------------------------
// Writing the archive

// Ties libzip's progress and cancel hooks to the reader's progress callback while an
// archive is written.
struct CloseProgress {
  explicit CloseProgress(const ZipCallbacks& callbacks) : reporter(callbacks) {}
  ProgressReporter reporter;
  bool canceled = false;

  void Install(zip_t* archive) {
    zip_register_progress_callback_with_state(
        archive, 0.01,
        [](zip_t*, double fraction, void* state) {
          auto* self = static_cast<CloseProgress*>(state);
          if (!self->reporter.Report(static_cast<int>(fraction * 100.0))) self->canceled = true;
        },
        nullptr, this);
    zip_register_cancel_callback_with_state(
        archive,
        [](zip_t*, void* state) { return static_cast<CloseProgress*>(state)->canceled ? 1 : 0; },
        nullptr, this);
  }
};

// Writes the archive's changes; on failure the archive is left as it was.
int CloseZip(zip_t* archive, const ZipCallbacks& callbacks) {
  CloseProgress progress(callbacks);
  progress.Install(archive);
  if (zip_close(archive) == 0) return kZipOk;
  const int status = progress.canceled ? kZipCanceled : StatusFromZipError(zip_get_error(archive));
  zip_discard(archive);
  return status == kZipOk ? kZipBadFormat : status;
}

// An archive is changed under a name of ours beside it (the temporary prefix + its name;
// a link to the archive until the change is written) and renamed over it once written, so
// that whatever an interrupted run leaves behind (libzip's own temporary file takes the
// name it is given plus a suffix) starts with the prefix and is removed at the next start.
// Where no link can be made the archive is changed under its own name.
class WorkingCopy {
 public:
  WorkingCopy(const fs::path& archive, bool exists) : archive_(archive) {
    fs::path candidate =
        archive.parent_path() / (std::string(kTemporaryPrefix) + archive.filename().string());
    ::unlink(candidate.c_str());
    if (!exists || ::link(archive.c_str(), candidate.c_str()) == 0) path_ = std::move(candidate);
  }
  ~WorkingCopy() {
    if (!path_.empty() && !committed_) ::unlink(path_.c_str());
  }
  WorkingCopy(const WorkingCopy&) = delete;
  WorkingCopy& operator=(const WorkingCopy&) = delete;

  const fs::path& path() const { return path_.empty() ? archive_ : path_; }

  // Puts the written archive in place; 0 or the status of the failure. An archive left
  // without members was removed by libzip: the original goes too.
  int Commit() {
    if (path_.empty()) return kZipOk;
    committed_ = true;
    struct stat st {};
    if (::lstat(path_.c_str(), &st) != 0) {
      return ::unlink(archive_.c_str()) == 0 || errno == ENOENT ? kZipOk : StatusFromErrno(errno);
    }
    if (::rename(path_.c_str(), archive_.c_str()) == 0) return kZipOk;
    const int status = StatusFromErrno(errno);
    ::unlink(path_.c_str());
    return status;
  }

 private:
  fs::path archive_;
  fs::path path_;
  bool committed_ = false;
};

struct SourceFile {
  fs::path path;
  std::string name;
  std::time_t mtime = 0;
};

// The regular files matching the masks, each once, in mask order and then name order.
// Relative masks look in `dir`. The archive itself is never among them.
std::vector<SourceFile> FilesMatching(const std::vector<std::string>& masks, const fs::path& dir,
                                      const fs::path& archive) {
  std::vector<SourceFile> files;
  std::error_code ec;
  const fs::path archive_abs = fs::absolute(archive, ec);
  for (const std::string& mask : masks) {
    const fs::path mask_path(mask);
    fs::path search = mask_path.parent_path();
    if (search.is_relative()) search = dir / search;
    for (const DirEntry& entry : FindFiles(search, MaskName(mask))) {
      SourceFile file{search / entry.name, entry.name, 0};
      struct stat st {};
      if (::stat(file.path.c_str(), &st) != 0) continue;
      file.mtime = st.st_mtime;
      if (fs::absolute(file.path, ec) == archive_abs) continue;
      const bool seen = std::any_of(files.begin(), files.end(),
                                    [&](const SourceFile& f) { return f.path == file.path; });
      if (!seen) files.push_back(std::move(file));
    }
  }
  return files;
}

// The flattened names of the archive's members, by index.
std::vector<std::string> MemberNames(zip_t* archive) {
  std::vector<std::string> names;
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    names.push_back(name != nullptr ? FlatName(name) : std::string());
  }
  return names;
}

std::optional<zip_uint64_t> FindMember(const std::vector<std::string>& names,
                                       std::string_view name) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!names[i].empty() && AsciiEqualNoCase(names[i], name)) return i;
  }
  return std::nullopt;
}

// A file deflated whole, handed to libzip as a source of ready deflated data: libzip
// stores it as it is (its stat names the method, sizes and CRC) instead of deflating it
// again. The state belongs to the source and is freed with it.
struct DeflatedFile {
  std::vector<std::uint8_t> deflated;
  std::uint64_t size = 0;
  std::uint32_t crc = 0;
  std::size_t pos = 0;
  zip_error_t error{};
};

zip_int64_t DeflatedFileSource(void* state, void* data, zip_uint64_t length,
                               zip_source_cmd_t command) {
  auto* file = static_cast<DeflatedFile*>(state);
  switch (command) {
    case ZIP_SOURCE_OPEN:
      file->pos = 0;
      return 0;
    case ZIP_SOURCE_READ: {
      const std::size_t n =
          std::min(static_cast<std::size_t>(length), file->deflated.size() - file->pos);
      std::copy_n(file->deflated.data() + file->pos, n, static_cast<std::uint8_t*>(data));
      file->pos += n;
      return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_CLOSE:
      return 0;
    case ZIP_SOURCE_STAT: {
      auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &file->error);
      if (st == nullptr) return -1;
      zip_stat_init(st);
      st->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC |
                  ZIP_STAT_ENCRYPTION_METHOD;
      st->size = file->size;
      st->comp_size = file->deflated.size();
      st->comp_method = ZIP_CM_DEFLATE;
      st->crc = file->crc;
      st->encryption_method = ZIP_EM_NONE;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&file->error, data, length);
    case ZIP_SOURCE_FREE:
      zip_error_fini(&file->error);
      delete file;
      return 0;
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                            ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
      zip_error_set(&file->error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

// Reads `path` whole and deflates it at `level` (1..9); empty when the file cannot be read
// whole (it is then added the ordinary way, which reports what is wrong with it).
std::unique_ptr<DeflatedFile> DeflateFile(const fs::path& path, int level) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  std::vector<std::uint8_t> bytes;
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
            static_cast<std::uint64_t>(st.st_size) <= kWholeMemberLimit;
  if (ok) {
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (got < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    ok = got == bytes.size();
  }
  ::close(fd);
  if (!ok) return nullptr;
  libdeflate_compressor* deflater = libdeflate_alloc_compressor(level);
  if (deflater == nullptr) return nullptr;
  auto file = std::make_unique<DeflatedFile>();
  zip_error_init(&file->error);
  file->size = bytes.size();
  file->crc = static_cast<std::uint32_t>(libdeflate_crc32(0, bytes.data(), bytes.size()));
  file->deflated.resize(libdeflate_deflate_compress_bound(deflater, bytes.size()));
  const std::size_t n = libdeflate_deflate_compress(deflater, bytes.data(), bytes.size(),
                                                    file->deflated.data(), file->deflated.size());
  libdeflate_free_compressor(deflater);
  if (n == 0) {
    zip_error_fini(&file->error);
    return nullptr;
  }
  file->deflated.resize(n);
  return file;
}

// The source for a file to add: deflated whole when it can be, else libzip's file source.
zip_source_t* SourceFor(zip_t* archive, const fs::path& path, int level) {
  if (std::unique_ptr<DeflatedFile> file = DeflateFile(path, level)) {
    zip_source_t* source = zip_source_function(archive, DeflatedFileSource, file.get());
    if (source != nullptr) {
      static_cast<void>(file.release());  // the source owns it now
      return source;
    }
  }
  return zip_source_file(archive, path.c_str(), 0, 0);
}

// DOS times keep even seconds only.
std::time_t DosRounded(std::time_t t) {
  return t - (((t % 2) + 2) % 2);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Texts

std::string StatusText(int code, std::uint64_t free_memory) {
  switch (code) {
    case kZipOk:
      return {};
    case kZipFileNotFound:
      return "Failed because a file in the list wasn't found";
    case kZipBadPathName:
      return "Failed because a file in the list had a bad path name";
    case kZipAccessDenied:
      return "Failed because a file in the list couldn't be read (access denied)";
    case kZipOutOfMemory:
      return "Failed due to out of memory (" + std::to_string(free_memory) + ")";
    case kZipInvalidDrive:
      return "Failed because a file in the list specified an invalid drive";
    case kZipDiskFull:
      return "Failed due to insufficient disk space";
    case kZipDriveNotReady:
      return "Drive not ready";
    case kZipCanceled:
      return "Canceled on request, old archive was restored";
    case kZipNoMatchingFiles:
      return "No matching file(s) found";
    case kZipBadFormat:
      return "Bad Archive file format";
    case kZipNotZipFile:
      return "Not a Zip File";
    case kZipTooLarge:
      return "Refused: the members would unpack to more than a mail packet can hold";
    case kZipUnknownMethod:
      return "A member uses a compression method that cannot be read";
    case kZipEncrypted:
      return "Refused: the packet has encrypted members (they need a password)";
    case kZipBadCrc:
      return "A member is damaged (its check value does not match)";
    case kZipCannotCreate:
      return "A member's file could not be created in the work folder";
    case kZipNothingToCompress:
      return "No files to compress";
    default:
      return "Call Moravel";
  }
}

std::string StatusText(int code) {
  return StatusText(code, FreeMemory());
}

std::string StatusReport(int code) {
  return StatusReport(code, FreeMemory());
}

std::string StatusReport(int code, std::uint64_t free_memory) {
  return "Error (" + std::to_string(code) + ") " + StatusText(code, free_memory);
}

bool IsSuccess(int code) {
  return code == kZipOk || code == kZipOutOfMemory || code == kZipNothingToCompress;
}

bool NeedsExternalExtractor(int code) {
  return code == kZipUnknownMethod || code == kZipEncrypted;
}

std::string ExtractFailureText(int code) {
  switch (code) {
    case kZipUnknownMethod:
      return "Unknown compression method used";
    case kZipEncrypted:
      return "Cannot extract encrypted file";
    case kZipBadCrc:
      return "BAD CRC";
    case kZipCannotCreate:
      return "Cannot create output file";
    case kZipNameTooLong:
      return "Name too long: member passed over";
    case kZipTooLarge:
      return "Refused: too large for a mail packet";
    case kZipDiskFull:
      return "Not enough free disk space";
    default:
      return {};
  }
}

std::string MethodText(ZipAction action, int method, std::string_view name) {
  if (action == ZipAction::kDelete) return "Deleting: " + std::string(name);
  std::string text;
  if (method == kZipMethodShrunk) {
    text = "UnShrinking";
  } else if (method >= 2 && method <= 5) {
    text = "  Expanding";
  } else if (method == kZipMethodImploded) {
    text = "  Exploding";
  } else if (method == kZipMethodDeflated) {
    text = "  Inflating";
  } else {
    text = " Extracting";
  }
  text.append(": ");
  text.append(name);
  text.append("  ");
  return text;
}

std::uint64_t UnpackLimitFromEnvironment() {
  const char* value = std::getenv(std::string(kUnpackLimitVariable).c_str());
  if (value == nullptr || *value == '\0') return 0;
  constexpr std::uint64_t kMegabyte = 1024 * 1024;
  constexpr std::uint64_t kMostMegabytes = std::numeric_limits<std::uint64_t>::max() / kMegabyte;
  std::uint64_t megabytes = 0;
  for (const char* c = value; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return 0;
    megabytes = std::min(kMostMegabytes, megabytes * 10 + static_cast<std::uint64_t>(*c - '0'));
  }
  return megabytes * kMegabyte;
}

int RemoveStaleTemporaries(const fs::path& dir) {
  int removed = 0;
  std::vector<fs::path> stale;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().filename().string().starts_with(kTemporaryPrefix)) stale.push_back(it->path());
  }
  for (const fs::path& path : stale) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (::unlink(path.c_str()) == 0) ++removed;
  }
  return removed;
}

std::vector<std::string> MaskListFromSpec(std::string_view spec) {
  std::vector<std::string> masks;
  std::size_t pos = 0;
  while (pos < spec.size()) {
    while (pos < spec.size() && spec[pos] == ' ') ++pos;
    std::size_t end = pos;
    while (end < spec.size() && spec[end] != ' ') ++end;
    if (end > pos) masks.emplace_back(spec.substr(pos, end - pos));
    pos = end;
  }
  if (masks.empty()) masks.emplace_back("*.*");
  return masks;
}

// ---------------------------------------------------------------------------------------
// ZipArchive

ZipArchive::ZipArchive() = default;
ZipArchive::~ZipArchive() = default;

int ZipArchive::Open(const fs::path& archive) {
  Close();
  struct stat st {};
  if (::stat(archive.c_str(), &st) != 0) return Finish(StatusFromErrno(errno));
  if (S_ISDIR(st.st_mode)) return Finish(kZipAccessDenied);
  if (st.st_size == 0) return Finish(kZipNotZipFile);
  const Opened opened = OpenZip(archive, ZIP_RDONLY);
  if (opened.archive == nullptr) return Finish(opened.status);
  zip_discard(opened.archive);
  path_ = archive;
  exists_ = true;
  return Finish(kZipOk);
}

int ZipArchive::Create(const fs::path& archive) {
  Close();
  const fs::path dir = archive.has_parent_path() ? archive.parent_path() : fs::path(".");
  if (!DirectoryExists(dir)) return Finish(kZipBadPathName);
  path_ = archive;
  exists_ = false;
  return Finish(kZipOk);
}

void ZipArchive::Close() {
  path_.clear();
  exists_ = false;
}

int ZipArchive::Extract(const std::vector<std::string>& masks) {
  deflate_used_ = false;
  if (path_.empty() || !exists_) return Finish(status_ != kZipOk ? status_ : kZipFileNotFound);
  const Opened opened = OpenZip(path_, ZIP_RDONLY);
  if (opened.archive == nullptr) return Finish(opened.status);
  zip_t* archive = opened.archive;

  if (callbacks_.show_comments) {
    int length = 0;
    const char* comment = zip_get_archive_comment(archive, &length, ZIP_FL_ENC_RAW);
    if (comment != nullptr && length > 0) {
      callbacks_.show_comments(std::string(comment, static_cast<std::size_t>(length)));
    }
  }

  const fs::path out_dir = output_path_.empty() ? fs::path(".") : output_path_;
  // The members to extract, and what they declare they unpack to.
  struct Wanted {
    zip_uint64_t index;
    zip_stat_t st;
    std::string stored;
    std::string flat;
  };
  std::vector<Wanted> wanted;
  std::uint64_t declared = 0;
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive, index, ZIP_FL_ENC_RAW, &st) != 0 || st.name == nullptr) continue;
    std::string stored = st.name;
    std::string flat = FlatName(stored);
    if (flat.empty() || !MatchesAny(masks, flat)) continue;
    if ((st.valid & ZIP_STAT_SIZE) != 0) declared += st.size;
    wanted.push_back({index, st, std::move(stored), std::move(flat)});
  }

  const std::uint64_t limit = SizeLimit();
  int status = kZipOk;
  if (declared > limit) {
    status = kZipTooLarge;
  } else if (!RoomFor(out_dir, declared)) {
    status = kZipDiskFull;
  }
  if (status != kZipOk) {
    zip_discard(archive);
    return Finish(status);
  }

  Extraction x(out_dir, callbacks_, limit);
  for (Wanted& member : wanted) {
    const zip_stat_t& st = member.st;
    const int method = (st.valid & ZIP_STAT_COMP_METHOD) != 0 ? st.comp_method : 0;
    if (method == kZipMethodDeflated) deflate_used_ = true;
    if (callbacks_.show_method) callbacks_.show_method(ZipAction::kExtract, method, member.stored);
    // A name no file system takes is passed over; the rest of the archive still comes.
    if (member.flat.size() > kLongestMemberName) {
      if (callbacks_.extract_success) callbacks_.extract_success(member.stored, kZipNameTooLong);
      continue;
    }
    const int member_status = ExtractMember(archive, member.index, st, member.flat, x);
    // A large member's deflated bytes are not kept for the small ones that follow.
    if (x.stored.capacity() > kKeptStoredBytes) std::vector<std::uint8_t>().swap(x.stored);
    if (callbacks_.extract_success) callbacks_.extract_success(member.stored, member_status);
    if (member_status != kZipOk && status == kZipOk) status = member_status;
    if (member_status == kZipCanceled || member_status == kZipTooLarge ||
        member_status == kZipDiskFull) {
      break;
    }
  }
  const bool matched = !wanted.empty();
  zip_discard(archive);
  if (status == kZipOk && !matched) status = kZipNoMatchingFiles;
  return Finish(status);
}

std::uint64_t ZipArchive::SizeLimit() const {
  if (size_limit_ != 0) return size_limit_;
  struct stat st {};
  const std::uint64_t packet =
      ::stat(path_.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
  return std::max(kDefaultUnpackLimit, packet * kUnpackRatioLimit);
}

int ZipArchive::Compress(const std::vector<std::string>& masks) {
  return Update(masks, false);
}

int ZipArchive::Freshen(const std::vector<std::string>& masks) {
  return Update(masks, true);
}

int ZipArchive::Update(const std::vector<std::string>& masks, bool freshen_only) {
  if (path_.empty()) return Finish(status_ != kZipOk ? status_ : kZipFileNotFound);
  if (freshen_only && !exists_) return Finish(kZipNothingToCompress);
  const fs::path dir = output_path_.empty() ? fs::path(".") : output_path_;
  const std::vector<SourceFile> files = FilesMatching(masks, dir, path_);
  if (files.empty()) return Finish(kZipNothingToCompress);

  WorkingCopy copy(path_, exists_);
  const Opened opened = OpenZip(copy.path(), exists_ ? 0 : (ZIP_CREATE | ZIP_TRUNCATE));
  if (opened.archive == nullptr) return Finish(opened.status);
  zip_t* archive = opened.archive;
  const std::vector<std::string> names = MemberNames(archive);

  // Implode cannot be written here; such archives are deflated instead.
  const zip_uint32_t level =
      deflate_level_ >= 1 && deflate_level_ <= 9 ? static_cast<zip_uint32_t>(deflate_level_) : 0;
  std::vector<std::string> added;
  for (const SourceFile& file : files) {
    const std::optional<zip_uint64_t> member = FindMember(names, file.name);
    if (freshen_only) {
      if (!member) continue;
      zip_stat_t st;
      zip_stat_init(&st);
      if (zip_stat_index(archive, *member, 0, &st) != 0) continue;
      if ((st.valid & ZIP_STAT_MTIME) != 0 && st.mtime >= DosRounded(file.mtime)) continue;
    }
    if (callbacks_.ok_to_compress && !callbacks_.ok_to_compress(file.name)) continue;
    if (callbacks_.show_method) {
      callbacks_.show_method(ZipAction::kCompress, kZipMethodDeflated, file.name);
    }

    zip_source_t* source = SourceFor(archive, file.path, level == 0 ? 6 : static_cast<int>(level));
    if (source == nullptr) {
      const int status = StatusFromZipError(zip_get_error(archive));
      zip_discard(archive);
      return Finish(status);
    }
    zip_int64_t index = -1;
    if (member) {
      if (zip_file_replace(archive, *member, source, 0) == 0)
        index = static_cast<zip_int64_t>(*member);
    } else {
      index = zip_file_add(archive, file.name.c_str(), source, ZIP_FL_ENC_CP437);
    }
    if (index < 0) {
      zip_source_free(source);
      const int status = StatusFromZipError(zip_get_error(archive));
      zip_discard(archive);
      return Finish(status);
    }
    const auto at = static_cast<zip_uint64_t>(index);
    zip_set_file_compression(archive, at, ZIP_CM_DEFLATE, level);
    zip_file_set_mtime(archive, at, file.mtime, 0);
    added.push_back(file.name);
  }
  if (added.empty()) {
    zip_discard(archive);
    return Finish(kZipNothingToCompress);
  }

  int status = CloseZip(archive, callbacks_);
  if (status == kZipOk) status = copy.Commit();
  if (status == kZipOk) exists_ = true;
  if (callbacks_.compress_success) {
    for (const std::string& name : added) callbacks_.compress_success(name, status);
  }
  return Finish(status);
}

int ZipArchive::Delete(const std::vector<std::string>& masks) {
  if (path_.empty() || !exists_) return Finish(status_ != kZipOk ? status_ : kZipFileNotFound);
  WorkingCopy copy(path_, true);
  const Opened opened = OpenZip(copy.path(), 0);
  if (opened.archive == nullptr) return Finish(opened.status);
  zip_t* archive = opened.archive;

  int matched = 0;
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive, index, ZIP_FL_ENC_RAW, &st) != 0 || st.name == nullptr) continue;
    const std::string stored = st.name;
    const std::string flat = FlatName(stored);
    if (flat.empty() || !MatchesAny(masks, flat)) continue;
    if (callbacks_.show_method) {
      const int method = (st.valid & ZIP_STAT_COMP_METHOD) != 0 ? st.comp_method : 0;
      callbacks_.show_method(ZipAction::kDelete, method, stored);
    }
    if (zip_delete(archive, index) != 0) {
      const int status = StatusFromZipError(zip_get_error(archive));
      zip_discard(archive);
      return Finish(status);
    }
    ++matched;
  }
  if (matched == 0) {
    zip_discard(archive);
    return Finish(kZipNoMatchingFiles);
  }
  int status = CloseZip(archive, callbacks_);
  if (status == kZipOk) status = copy.Commit();
  if (status == kZipOk && !FileExists(path_)) exists_ = false;
  return Finish(status);
}

std::vector<ZipMember> ZipArchive::Members() {
  std::vector<ZipMember> members;
  if (path_.empty() || !exists_) {
    Finish(status_ != kZipOk ? status_ : kZipFileNotFound);
    return members;
  }
  const Opened opened = OpenZip(path_, ZIP_RDONLY);
  if (opened.archive == nullptr) {
    Finish(opened.status);
    return members;
  }
  const zip_int64_t count = zip_get_num_entries(opened.archive, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(opened.archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW, &st) != 0) {
      continue;
    }
    ZipMember m;
    if (st.name != nullptr) m.name = st.name;
    if ((st.valid & ZIP_STAT_COMP_METHOD) != 0) m.method = st.comp_method;
    if ((st.valid & ZIP_STAT_SIZE) != 0) m.size = st.size;
    if ((st.valid & ZIP_STAT_COMP_SIZE) != 0) m.compressed_size = st.comp_size;
    if ((st.valid & ZIP_STAT_MTIME) != 0) m.mtime = st.mtime;
    m.encrypted =
        (st.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 && st.encryption_method != ZIP_EM_NONE;
    members.push_back(std::move(m));
  }
  zip_discard(opened.archive);
  Finish(kZipOk);
  return members;
}

}  // namespace poread::platform
