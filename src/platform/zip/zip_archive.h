#pragma once
// The ZIP archive library the reader packs and unpacks packets with, over libzip.
//
// A ZipArchive names one archive file (Open for an existing one, Create for a new one)
// and runs the library operations on it: extract the members matching a mask list into
// the output directory, compress (add) files matching a mask list, freshen members from
// newer files, delete members. Every operation returns a status code (the kZip* values
// below, 0 for success) and leaves it in status(); StatusText gives the sentence the
// reader shows for it. Masks are DOS wildcards matched without regard to case against
// member and file names without their directory part.
//
// Members are written flat: a member lands in the output directory under the last
// component of its name ("/" and "\" both separate), so names with directory parts,
// ".." or an absolute path never reach outside it; entries for directories are skipped.
// Each member is written to a temporary file in the output directory and renamed over
// the target, so a failed member leaves no half file and a symbolic link standing at
// the target is replaced, never followed. An existing file whose name differs only in
// case is the one replaced. Members keep their date and time. Deflated members of up to
// 512 MB are inflated whole in memory with libdeflate (several times faster than zlib's
// streaming inflater), their size and CRC-32 checked against the directory before they are
// written; other members stream through libzip, which checks them
// as it reads.
//
// Changes to an archive are written to a temporary file beside it and renamed into
// place when complete, so a failure or a cancellation leaves the old archive as it was.
// Every temporary name starts with kTemporaryPrefix (the archive is changed under
// the prefix + its name, and libzip adds its suffix to that), so RemoveStaleTemporaries
// can clear what a killed run left behind. New members are always deflated: the
// implode mode is accepted and written deflated. Files of up to 512 MB are deflated whole
// with libdeflate at the level set and handed to libzip ready to store; larger ones libzip
// deflates itself. Names are bytes (code page 437) and are stored and read back
// unconverted.

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace poread::platform {

// Status codes of the library operations.
inline constexpr int kZipOk = 0;
inline constexpr int kZipFileNotFound = 2;
inline constexpr int kZipBadPathName = 3;
inline constexpr int kZipAccessDenied = 5;
inline constexpr int kZipOutOfMemory = 8;
inline constexpr int kZipInvalidDrive = 15;
inline constexpr int kZipDiskFull = 101;
inline constexpr int kZipDriveNotReady = 152;
inline constexpr int kZipCanceled = 2926;
inline constexpr int kZipNoMatchingFiles = 9906;
// Per-member extraction failures (also the overall status of an extraction in which a
// member failed).
inline constexpr int kZipUnknownMethod = 9960;
inline constexpr int kZipEncrypted = 9961;
inline constexpr int kZipBadCrc = 9962;
inline constexpr int kZipCannotCreate = 9963;
inline constexpr int kZipBadFormat = 9964;
inline constexpr int kZipNotZipFile = 9966;
/// The members would unpack to more than the extraction's size limit (a zip bomb).
inline constexpr int kZipTooLarge = 9965;
/// A member's name is longer than any file name may be: the member is passed over (it
/// is reported through extract_success, and is no failure of the extraction).
inline constexpr int kZipNameTooLong = 9959;
inline constexpr int kZipNothingToCompress = 9967;

/// The longest member name (without its directory part) that is extracted.
inline constexpr std::size_t kLongestMemberName = 255;
/// What an extraction may unpack to unless told otherwise: 1 GB, or 200 times the
/// archive's size when that is more.
inline constexpr std::uint64_t kDefaultUnpackLimit = 1024ull * 1024 * 1024;
inline constexpr std::uint64_t kUnpackRatioLimit = 200;
/// The environment variable that raises the unpack limit for packets that need more: a
/// whole number of megabytes.
inline constexpr std::string_view kUnpackLimitVariable = "PONDRA_UNPACK_LIMIT_MB";
/// The limit kUnpackLimitVariable asks for, in bytes; 0 when it is unset or not a whole
/// number above 0.
std::uint64_t UnpackLimitFromEnvironment();

// ZIP compression method numbers the reader names.
inline constexpr int kZipMethodStored = 0;
inline constexpr int kZipMethodShrunk = 1;
inline constexpr int kZipMethodImploded = 6;
inline constexpr int kZipMethodDeflated = 8;

/// The sentence for a status code: the text after "Error (" code ") ". The out-of-memory
/// text carries the free memory in bytes (FreeMemory() unless given); 0 gives an empty
/// text.
std::string StatusText(int code);
std::string StatusText(int code, std::uint64_t free_memory);
/// "Error (" code ") " followed by the status text.
std::string StatusReport(int code);
std::string StatusReport(int code, std::uint64_t free_memory);
/// True for 0 and for the two codes that count as success after their message (8 and
/// 9967).
bool IsSuccess(int code);
/// True when an extraction failed because a member uses a method or an encryption the
/// library cannot read; an external unzip may still manage those members.
bool NeedsExternalExtractor(int code);
/// The sentence for a per-member extraction failure (9960 to 9963); empty otherwise.
std::string ExtractFailureText(int code);

enum class ZipAction : std::uint8_t { kExtract, kCompress, kDelete };

/// The method line for a member: "Deleting: " + name while deleting; otherwise the
/// method name (" Extracting" stored, "UnShrinking" 1, "  Expanding" 2 to 5,
/// "  Exploding" 6, "  Inflating" 8) + ": " + name + two blanks.
std::string MethodText(ZipAction action, int method, std::string_view name);

/// The reader's hooks into the library. Every one may be left empty.
struct ZipCallbacks {
  /// Before a member is extracted, compressed or deleted: what happens, its method, its
  /// name as stored.
  std::function<void(ZipAction action, int method, const std::string& name)> show_method;
  /// After each member's extraction: 0, or the member's failure (9960 to 9963, 101 for
  /// a full disk, 2926 when canceled).
  std::function<void(const std::string& name, int status)> extract_success;
  /// Progress of the member being extracted, or of writing the archive, in percent;
  /// returning false cancels the operation (status 2926).
  std::function<bool(int percent)> show_progress;
  /// The archive's comment, when it has one, before extraction starts.
  std::function<void(const std::string& comment)> show_comments;
  /// Before an existing file is overwritten: the file and the member's time. Returning
  /// false keeps the file (the member is skipped without failure).
  std::function<bool(const std::filesystem::path& target, std::time_t member_time)> ok_to_write;
  /// Before a file is added; returning false leaves it out.
  std::function<bool(const std::string& name)> ok_to_compress;
  /// After the archive was written: each added member with the operation's status.
  std::function<void(const std::string& name, int status)> compress_success;
};

enum class ZipCompression : std::uint8_t { kDeflate, kImplode };

/// One member as listed.
struct ZipMember {
  std::string name;  ///< as stored (bytes, no conversion)
  int method = 0;
  std::uint64_t size = 0;
  std::uint64_t compressed_size = 0;
  std::time_t mtime = 0;  ///< the member's DOS date and time as local time
  bool encrypted = false;
};

/// How the names of the temporary files written beside an archive begin.
inline constexpr std::string_view kTemporaryPrefix = ".poread-";
/// Removes the regular files of `dir` whose names begin with kTemporaryPrefix (left by a
/// run that was killed while it wrote an archive). Returns how many went.
int RemoveStaleTemporaries(const std::filesystem::path& dir);

/// A blank-separated mask specification as a mask list; "*.*" when it holds none.
std::vector<std::string> MaskListFromSpec(std::string_view spec);

class ZipArchive {
 public:
  ZipArchive();
  ~ZipArchive();
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  /// Names an existing archive and checks that it is a readable ZIP file. Returns the
  /// status (2 missing, 5 unreadable, 9966 not a ZIP file, 9964 damaged).
  int Open(const std::filesystem::path& archive);
  /// Names a new archive; it is written by the first operation that adds members and
  /// replaces any file of that name only then. Returns 3 when its directory is missing.
  int Create(const std::filesystem::path& archive);
  /// Forgets the archive.
  void Close();

  /// Where extraction writes, and where relative masks of compress and freshen look
  /// for files. Empty means the current directory.
  void SetOutputPath(const std::filesystem::path& dir) { output_path_ = dir; }
  void SetCallbacks(ZipCallbacks callbacks) { callbacks_ = std::move(callbacks); }
  /// The method for new members. Implode is written deflated.
  void SetCompressionMode(ZipCompression mode) { compression_ = mode; }
  /// Deflate level 1 (fast) to 9 (small); 0 takes the library's default.
  void SetDeflateLevel(int level) { deflate_level_ = level; }
  /// The most an extraction may write in all, in bytes; 0 (the default) means
  /// kDefaultUnpackLimit or kUnpackRatioLimit times the archive's size, whichever is more.
  void SetSizeLimit(std::uint64_t bytes) { size_limit_ = bytes; }
  std::uint64_t SizeLimit() const;

  /// Extracts every member whose name matches a mask. Clears the deflate flag first and
  /// sets it for every matching member stored with method 8. Nothing is extracted when
  /// the members declare more than the size limit in all (9965) or more than the output
  /// disk has free (101); a member that turns out larger than it declared, or writes past
  /// the limit, or finds the disk too full for it, stops the extraction there. Members
  /// whose names are too long are passed over (kZipNameTooLong through extract_success).
  /// The status is the first member failure, 9906 when no member matched, else 0.
  int Extract(const std::vector<std::string>& masks);
  /// Adds the files matching the masks; a member of the same name (any case) is
  /// replaced. 9967 when no file was added.
  int Compress(const std::vector<std::string>& masks);
  /// Replaces the members (any case) for which a matching file is newer; adds nothing.
  /// 9967 when nothing was newer.
  int Freshen(const std::vector<std::string>& masks);
  /// Deletes the members matching the masks; 9906 when none matched. An archive left
  /// without members is removed.
  int Delete(const std::vector<std::string>& masks);

  /// The members of the archive (empty on failure, with the status set).
  std::vector<ZipMember> Members();

  int status() const { return status_; }
  /// Set when a member extracted since the last Extract used the deflate method.
  bool deflate_used() const { return deflate_used_; }
  const std::filesystem::path& path() const { return path_; }

 private:
  int Update(const std::vector<std::string>& masks, bool freshen_only);
  int Finish(int status) { return status_ = status; }

  std::filesystem::path path_;
  bool exists_ = false;
  std::filesystem::path output_path_;
  ZipCallbacks callbacks_;
  ZipCompression compression_ = ZipCompression::kDeflate;
  int deflate_level_ = 0;
  std::uint64_t size_limit_ = 0;
  int status_ = kZipOk;
  bool deflate_used_ = false;
};

}  // namespace poread::platform
