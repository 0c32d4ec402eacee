#pragma once
// DOS-style file services over POSIX.
//
// The reader was designed for a file system that ignores case and understands DOS
// wildcards. Every file the program looks up by a fixed name (CONTROL.DAT, MAIL.FDX,
// POLANG.DEF, ...) and every packet pattern ("*.Q??", "!*.*") is matched here without
// regard to case and with DOS wildcard meaning. Paths are POSIX paths; the path separator
// is "/" and a "directory with a trailing separator" ends in "/". Names are byte strings
// (code page 437 as far as the program is concerned).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace poread::platform {

// DOS attribute bits as reported by FindFiles.
inline constexpr std::uint8_t kAttrReadOnly = 0x01;
inline constexpr std::uint8_t kAttrHidden = 0x02;
inline constexpr std::uint8_t kAttrSystem = 0x04;
inline constexpr std::uint8_t kAttrVolume = 0x08;
inline constexpr std::uint8_t kAttrDirectory = 0x10;
inline constexpr std::uint8_t kAttrArchive = 0x20;

/// One entry of a directory listing.
struct DirEntry {
  std::string name;               ///< the name as stored on disk
  std::uint8_t attributes = 0;    ///< kAttr* bits (directories carry kAttrDirectory)
  std::uint64_t size = 0;         ///< bytes; 0 for directories
  std::uint32_t packed_time = 0;  ///< DOS packed date (high word) and time (low word)
};

/// DOS wildcard match of one file name (no directory part) against one pattern, without
/// regard to case. Pattern and name are split into base name and extension at their last
/// "."; the parts are matched separately. "*" matches the rest of a name part (anything
/// after it in the same part is ignored), "?" one character or none at the end of a name
/// part, so "*.*" also matches names without a dot, while a pattern without a dot
/// ("BLT-*") matches only names without an extension, as DOS does.
bool WildcardMatch(std::string_view pattern, std::string_view name);

/// The entry of `dir` whose name equals `name` without regard to case (an exact-case
/// match wins). Empty when there is none or the directory cannot be read.
std::optional<std::filesystem::path> FindNoCase(const std::filesystem::path& dir,
                                                std::string_view name);

/// Resolves a path whose last component may differ in case from the name on disk: the
/// path itself when it exists, else the case-insensitive match in its directory, else
/// empty.
std::optional<std::filesystem::path> ResolveNoCase(const std::filesystem::path& file);

/// Find-first/find-next as one call: the entries of `dir` matching `pattern`, files only
/// or files and directories ("." and ".." are never listed), sorted by name without regard
/// to case. Symbolic links count as what they point to; other special files are left out.
/// Read-only means the owner may not write; hidden means the name starts with ".". Time
/// stamps before 1980 read as 1980-01-01 00:00:00, after 2107 as 2107-12-31 23:59:58.
/// Empty when the directory cannot be read.
std::vector<DirEntry> FindFiles(const std::filesystem::path& dir, std::string_view pattern,
                                bool with_directories = false);

/// A path split the DOS way: directory with its trailing "/" (may be empty), base name,
/// extension with its leading "." (may be empty). The extension starts at the last "."
/// of the file-name part; "." and ".." have none.
struct PathParts {
  std::string dir;
  std::string name;
  std::string ext;
};
PathParts SplitPath(std::string_view path);

/// The full, absolute form of `path` against `base` (the current directory when empty):
/// "." and ".." resolved textually, no symlinks followed. A trailing "/" is kept.
std::string FullExpand(std::string_view path, std::string_view base = {});

/// `name` with `ext` (without dot) appended when its file-name part has no extension
/// ("NAME." has an empty one and stays as it is; a name ending in "/" stays too).
std::string DefaultExtension(std::string_view name, std::string_view ext);
/// `name` with its extension replaced by `ext` (without dot); an empty `ext` removes the
/// extension and its dot.
std::string ForceExtension(std::string_view name, std::string_view ext);
/// True when the file-name part (after the last "/") contains a "." ("." and ".." do
/// not count), as SplitPath decides it.
bool HasExtension(std::string_view name);
/// `dir` with exactly one trailing "/" (an empty `dir` stays empty).
std::string WithTrailingSlash(std::string_view dir);
/// True when a regular file exists at `path`.
bool FileExists(const std::filesystem::path& path);
/// True when a directory exists at `path`.
bool DirectoryExists(const std::filesystem::path& path);
/// The current working directory with a trailing "/"; empty when it cannot be
/// determined (removed while we are in it).
std::string CurrentDirectory();

}  // namespace poread::platform
