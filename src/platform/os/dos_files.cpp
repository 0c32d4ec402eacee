/*
 * Gives POSIX directories and path strings DOS behaviour: lookup without regard to case, wildcard
 * listings, and textual splitting and expanding of paths. Lookup and listing turn a directory
 * error into an empty or shorter result. SplitName decides where an extension starts for both the
 * wildcard match and SplitPath, and through SplitPath for the extension helpers, so a change there
 * moves all of them. The string functions work on text alone, except that FullExpand may ask for
 * the current directory.
 */
#include "platform/os/dos_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>
#include <system_error>

#include "platform/os/dos_time.h"
#include "platform/text/text.h"

namespace poread::platform {
namespace {

namespace fs = std::filesystem;

// One name part (base name or extension) against one pattern part. A "*" ends the
// match successfully, whatever follows it in the part (DOS fills the rest of the part
// with "?"). A "?" past the end of the name matches nothing, as the blank padding of a
// DOS name would.
bool PartMatch(std::string_view pattern, std::string_view part) {
  std::size_t i = 0;
  for (; i < pattern.size(); ++i) {
    const char p = pattern[i];
    if (p == '*') return true;
    if (i >= part.size()) {
      if (p != '?') return false;
      continue;
    }
    if (p != '?' && AsciiUpper(p) != AsciiUpper(part[i])) return false;
  }
  return i >= part.size();
}

// Splits a bare file name at its last dot. "." and ".." have no extension.
void SplitName(std::string_view name, std::string_view& base, std::string_view& ext) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || name == "." || name == "..") {
    base = name;
    ext = {};
    return;
  }
  // A leading dot can be the last one too: ".profile" gets an empty base name and the extension
  // "profile".
  base = name.substr(0, dot);
  ext = name.substr(dot + 1);
}

std::string_view FileNamePart(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::uint32_t PackedFileTime(const struct stat& st) {
  DateTime dt = FromTimeT(st.st_mtime);
  // A DOS date covers 1980 to 2107; anything outside is pinned to the nearest end.
  if (dt.year < 1980) {
    dt = DateTime{};
  } else if (dt.year > 2107) {
    // Seconds are packed in steps of two, so 58 is the last one that reads back unchanged.
    dt = DateTime{2107, 12, 31, 23, 59, 58};
  }
  return PackDosDateTime(dt);
}

// Stats a path without throwing; follows symbolic links.
bool StatPath(const fs::path& path, struct stat& st) {
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

bool WildcardMatch(std::string_view pattern, std::string_view name) {
  std::string_view pattern_base, pattern_ext, name_base, name_ext;
  SplitName(pattern, pattern_base, pattern_ext);
  SplitName(name, name_base, name_ext);
  // An empty pattern extension matches only an empty one: "README" finds "README" and "README."
  // but not "README.TXT".
  return PartMatch(pattern_base, name_base) && PartMatch(pattern_ext, name_ext);
}

std::optional<fs::path> FindNoCase(const fs::path& dir, std::string_view name) {
  if (name.empty()) return std::nullopt;
  // An empty path cannot be opened, so "." is listed instead; results are still built from dir and
  // carry no "./" prefix.
  const fs::path list_dir = dir.empty() ? fs::path(".") : dir;
  std::error_code ec;
  const fs::path exact = dir / std::string(name);
  // Links are not followed, so a dangling link counts as found. A failed query can give a type
  // other than not_found, hence the test of ec after the call.
  if (fs::symlink_status(exact, ec).type() != fs::file_type::not_found && !ec) return exact;

  std::optional<std::string> best;
  fs::directory_iterator it(list_dir, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::string candidate = it->path().filename().string();
    if (!AsciiEqualNoCase(candidate, name)) continue;
    // Several names may differ only in case; take the first in name order so the
    // answer does not depend on directory order.
    if (!best || AsciiNameLess(candidate, *best)) best = std::move(candidate);
  }
  if (!best) return std::nullopt;
  return dir / *best;
}

std::optional<fs::path> ResolveNoCase(const fs::path& file) {
  std::error_code ec;
  if (fs::symlink_status(file, ec).type() != fs::file_type::not_found && !ec) return file;
  const std::string name = file.filename().string();
  // A path ending in "/" has an empty last component, which leaves no name to search for.
  if (name.empty()) return std::nullopt;
  // The parent directory is used as spelled; only the last component is matched without regard to
  // case.
  return FindNoCase(file.parent_path(), name);
}

std::vector<DirEntry> FindFiles(const fs::path& dir, std::string_view pattern,
                                bool with_directories) {
  std::vector<DirEntry> found;
  const fs::path list_dir = dir.empty() ? fs::path(".") : dir;
  std::error_code ec;
  fs::directory_iterator it(list_dir, ec);
  // An error ends the loop: a directory that cannot be opened gives an empty list, a failure
  // partway keeps the entries already found.
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (!WildcardMatch(pattern, name)) continue;
    struct stat st {};
    if (!StatPath(it->path(), st)) continue;  // vanished or a dangling link
    const bool is_dir = S_ISDIR(st.st_mode);
    if (is_dir ? !with_directories : !S_ISREG(st.st_mode)) continue;

    DirEntry entry;
    // name is moved away here, so the lines below must read entry.name.
    entry.name = std::move(name);
    if (is_dir) entry.attributes |= kAttrDirectory;
    if ((st.st_mode & S_IWUSR) == 0) entry.attributes |= kAttrReadOnly;
    if (entry.name.front() == '.') entry.attributes |= kAttrHidden;
    entry.size = is_dir ? 0 : static_cast<std::uint64_t>(st.st_size);
    entry.packed_time = PackedFileTime(st);
    found.push_back(std::move(entry));
  }
  std::sort(found.begin(), found.end(),
            [](const DirEntry& a, const DirEntry& b) { return AsciiNameLess(a.name, b.name); });
  return found;
}

PathParts SplitPath(std::string_view path) {
  PathParts parts;
  const std::size_t slash = path.rfind('/');
  std::string_view file = path;
  if (slash != std::string_view::npos) {
    parts.dir = std::string(path.substr(0, slash + 1));
    file = path.substr(slash + 1);
  }
  std::string_view base, ext;
  SplitName(file, base, ext);
  parts.name = std::string(base);
  // SplitName drops the dot, so the extension is cut again from the end of the base name.
  // "A.TAR.GZ" gives "A.TAR" and ".GZ", and "NAME." gives ".", which still counts as an extension.
  if (base.size() < file.size()) parts.ext = std::string(file.substr(base.size()));
  return parts;
}

std::string FullExpand(std::string_view path, std::string_view base) {
  std::string joined;
  if (!path.empty() && path.front() == '/') {
    joined = std::string(path);
  } else {
    std::string start = base.empty() ? CurrentDirectory() : std::string(base);
    // A relative base is itself taken from the current directory. The doubled slashes this can
    // produce vanish below as empty segments.
    if (start.empty() || start.front() != '/') start = CurrentDirectory() + "/" + start;
    joined = start + "/" + std::string(path);
  }

  // The segments are views into joined, which must stay unchanged until result is built.
  // "../c/./d" against "/a/b" pushes a and b, drops b, then pushes c and d, giving "/a/c/d".
  std::vector<std::string_view> stack;
  std::string_view rest = joined;
  while (!rest.empty()) {
    const std::size_t slash = rest.find('/');
    const std::string_view segment = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
    if (segment.empty() || segment == ".") continue;
    if (segment == "..") {
      if (!stack.empty()) stack.pop_back();  // ".." above the root stays at the root
      continue;
    }
    stack.push_back(segment);
  }

  std::string result;
  for (const auto& segment : stack) {
    result += '/';
    result += segment;
  }
  // The root returns early, or a path of "/" would get a second slash below.
  if (result.empty()) return "/";
  // This tests path, not joined, because joined also ends in "/" when path is empty.
  if (!path.empty() && path.back() == '/') result += '/';
  return result;
}

std::string DefaultExtension(std::string_view name, std::string_view ext) {
  std::string result(name);
  // A dot in the directory does not count: "a.b/MAIL" with "DAT" becomes "a.b/MAIL.DAT".
  if (FileNamePart(name).empty() || HasExtension(name)) return result;
  result += '.';
  result += ext;
  return result;
}

std::string ForceExtension(std::string_view name, std::string_view ext) {
  const PathParts parts = SplitPath(name);
  // Both parts are empty only without a file name, as in "dir/". A name like ".profile" has just
  // an extension and goes on to have it replaced.
  if (parts.name.empty() && parts.ext.empty()) return std::string(name);
  std::string result = parts.dir + parts.name;
  if (!ext.empty()) {
    result += '.';
    result += ext;
  }
  return result;
}

bool HasExtension(std::string_view name) {
  return !SplitPath(name).ext.empty();
}

std::string WithTrailingSlash(std::string_view dir) {
  if (dir.empty()) return {};
  // For "/" the trimming leaves nothing, and the slash added afterwards makes it the root again.
  std::size_t end = dir.size();
  while (end > 0 && dir[end - 1] == '/') --end;
  std::string result(dir.substr(0, end));
  result += '/';
  return result;
}

bool FileExists(const fs::path& path) {
  struct stat st {};
  // A dangling link is reported as missing here, although ResolveNoCase returns its path.
  return StatPath(path, st) && S_ISREG(st.st_mode);
}

bool DirectoryExists(const fs::path& path) {
  struct stat st {};
  return StatPath(path, st) && S_ISDIR(st.st_mode);
}

std::string CurrentDirectory() {
  std::string buffer(PATH_MAX, '\0');
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return {};  // removed under us, or not reachable
    buffer.resize(buffer.size() * 2);
  }
  // Cuts the buffer at the terminator getcwd wrote, dropping the unused rest.
  buffer.resize(buffer.find('\0'));
  return WithTrailingSlash(buffer);
}

}  // namespace poread::platform
