/*
 * Turns the names of program files, user files and external programs into paths, using only the
 * directories in the ProgramFileContext the caller passes; it keeps no state between calls.
 * Relative names are expanded against CurrentDir, and directories are compared through SameDir, so
 * both sides of a test have the same form. LocateProgramFile relies on SearchFile unless a switch
 * names the file. SearchFile, ResolveUserFile and FindProgram all use InWorkDir to keep their
 * results out of the work directory. A returned path does not prove that the file exists: most
 * lookups fall back to a place where it would be.
 */
#include "session/services/program_files.h"

#include <unistd.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/os/dos_files.h"
#include "platform/text/text.h"
#include "session/services/command_line.h"

namespace poread::session {
namespace {

namespace pf = poread::platform;

std::string CurrentDir(const ProgramFileContext& ctx) {
  if (!ctx.current_dir.empty()) return pf::WithTrailingSlash(ctx.current_dir);
  return pf::CurrentDirectory();
}

// A directory in the full form with one trailing "/", relative ones taken against the
// current directory of the lookup.
std::string ExpandDir(const ProgramFileContext& ctx, std::string_view dir) {
  return pf::WithTrailingSlash(pf::FullExpand(pf::WithTrailingSlash(dir), CurrentDir(ctx)));
}

// Directories are compared without regard to case, as the work-directory check has always
// been made.
bool SameDir(const ProgramFileContext& ctx, std::string_view a, std::string_view b) {
  // An unset directory matches nothing, not even another unset one. With an empty work_dir,
  // InWorkDir is therefore false for each path.
  if (a.empty() || b.empty()) return false;
  return platform::AsciiEqualNoCase(ExpandDir(ctx, a), ExpandDir(ctx, b));
}

// The entry of `dir` named `file` without regard to case, when it is a regular file.
std::optional<std::string> FileIn(const std::string& dir, std::string_view file) {
  auto found = pf::FindNoCase(dir, file);
  if (!found || !pf::FileExists(*found)) return std::nullopt;
  return found->string();
}

// A path with its last component spelled as on disk when such a file exists.
std::string OnDiskSpelling(const std::string& path) {
  auto found = pf::ResolveNoCase(path);
  return found ? found->string() : path;
}

// X_OK alone would also accept a directory that may be entered, so the file test is needed too.
bool IsExecutable(const std::string& path) {
  return pf::FileExists(path) && ::access(path.c_str(), X_OK) == 0;
}

std::optional<std::string> ExecutableIn(const std::string& dir, std::string_view file) {
  auto found = pf::FindNoCase(dir, file);
  if (!found || !IsExecutable(found->string())) return std::nullopt;
  return found->string();
}

// Splits off a leading "@" (a pick-list file name).
bool TakeAt(std::string_view& name) {
  if (name.empty() || name.front() != '@') return false;
  name.remove_prefix(1);
  return true;
}

// The first word of a command line; leading blanks are passed over.
std::string_view FirstWord(std::string_view command) {
  std::size_t start = command.find_first_not_of(' ');
  if (start == std::string_view::npos) return {};
  command.remove_prefix(start);
  return command.substr(0, command.find(' '));
}

}  // namespace

// Expand a bare name before the call, as the callers here do: its directory part is empty, and
// SameDir then answers false.
bool InWorkDir(const ProgramFileContext& ctx, std::string_view path) {
  return SameDir(ctx, pf::SplitPath(path).dir, ctx.work_dir);
}

std::string LocateProgramFile(const ProgramFileContext& ctx, std::span<const std::string> args,
                              std::string_view switch_text, std::string_view default_name,
                              std::string_view dir) {
  if (!switch_text.empty()) {
    auto value = FindSwitch(args, switch_text, switch_text.size());
    // A switch without a file name names no file; the default is searched for instead.
    if (value && !value->empty()) {
      std::string ext = pf::SplitPath(default_name).ext;
      // SplitPath keeps the dot in the extension, while DefaultExtension takes it without one.
      // With a default name of "menu.cfg", ".cfg" becomes "cfg" and the switch value "my" becomes
      // "my.cfg".
      if (!ext.empty()) ext.erase(0, 1);
      std::string file = pf::DefaultExtension(*value, ext);
      return OnDiskSpelling(pf::FullExpand(file, CurrentDir(ctx)));
    }
  }
  // For a default name that is not empty, SearchFile returns "" only when nothing matched and no
  // system path is set. `dir` therefore serves only in that case; with a system path set, a
  // missing file is placed there.
  std::string found = SearchFile(ctx, default_name);
  if (!found.empty()) return found;
  return pf::WithTrailingSlash(dir) + std::string(default_name);
}

std::string SearchFile(const ProgramFileContext& ctx, std::string_view name) {
  bool at = TakeAt(name);
  if (name.empty()) return {};
  const pf::PathParts parts = pf::SplitPath(name);
  const std::string file = parts.name + parts.ext;
  const std::string current = CurrentDir(ctx);

  std::optional<std::string> found;
  // A name with a directory is first tried exactly there. On a miss only its file name goes on to
  // the search, so "lists/a.lst" is then looked for as "a.lst".
  if (!parts.dir.empty()) {
    std::string given = pf::FullExpand(name, current);
    if (auto on_disk = pf::ResolveNoCase(given); on_disk && pf::FileExists(*on_disk)) {
      found = on_disk->string();
    }
  }
  if (!found) {
    std::vector<std::string> dirs{current};
    for (std::string& dir : SplitSearchPath(ctx.system_path + ";" + ctx.search_path)) {
      dirs.push_back(std::move(dir));
    }
    for (const std::string& dir : dirs) {
      // The assignment also clears `found` on a miss, so after the loop it holds a path only if a
      // directory matched; the first match wins.
      if ((found = FileIn(ExpandDir(ctx, dir), file))) break;
    }
  }

  std::string result;
  if (found) {
    result = *found;
  } else if (ctx.system_path.empty()) {
    return {};
  } else {
    result = pf::WithTrailingSlash(ctx.system_path) + file;
  }
  result = pf::FullExpand(result, current);
  // The check comes after expansion and covers found files and the system path fallback alike.
  // Only the file name is kept: with work directory /w/ and start-up path /home/u/, /w/a.lst
  // becomes /home/u/a.lst, whether or not that file exists. The search does not resume in later
  // directories.
  if (InWorkDir(ctx, result)) {
    const std::string startup = ExpandDir(ctx, ctx.startup_path);
    const std::string moved_name = pf::SplitPath(result).name + pf::SplitPath(result).ext;
    result = FileIn(startup, moved_name).value_or(startup + moved_name);
  }
  return at ? "@" + result : result;
}

std::string ResolveUserFile(const ProgramFileContext& ctx, std::string_view name,
                            std::string_view fallback_dir) {
  std::string_view rest = name;
  bool at = TakeAt(rest);
  // Returns the name as given, so a lone "@" stays "@".
  if (rest.empty()) return std::string(name);
  std::string result = pf::FullExpand(rest, CurrentDir(ctx));
  if (InWorkDir(ctx, result)) {
    const pf::PathParts parts = pf::SplitPath(result);
    std::string_view dir = fallback_dir.empty() ? std::string_view(ctx.startup_path) : fallback_dir;
    result = ExpandDir(ctx, dir) + parts.name + parts.ext;
  }
  // The spelling is looked up last because the move above may have changed the directory.
  result = OnDiskSpelling(result);
  return at ? "@" + result : result;
}

ProgramLookup FindProgram(const ProgramFileContext& ctx, std::string_view command) {
  std::string_view name = FirstWord(command);
  std::string marker;
  // Only one marker is taken off, and it is put back in front of the result: "!edit a.txt" looks
  // for "edit" and returns "!" plus its full path. The arguments are not returned.
  if (!name.empty() && (name.front() == '!' || name.front() == '#' || name.front() == '$')) {
    marker = name.front();
    name.remove_prefix(1);
  }
  ProgramLookup result{false, marker + std::string(name)};
  if (name.empty()) return result;

  const bool has_dir = !pf::SplitPath(name).dir.empty();
  std::vector<std::string> candidates{std::string(name)};
  if (!pf::HasExtension(name)) {
    candidates.push_back(std::string(name) + ".exe");
    candidates.push_back(std::string(name) + ".com");
    if (!has_dir || marker.empty()) candidates.push_back(std::string(name) + ".bat");
  }

  const std::string current = CurrentDir(ctx);
  std::vector<std::string> dirs;
  if (!has_dir) {
    dirs.push_back(current);
    for (std::string& dir : SplitSearchPath(ctx.search_path)) dirs.push_back(std::move(dir));
    // Packets are unpacked into the work directory: nothing there is ever run.
    std::erase_if(dirs, [&ctx](const std::string& dir) { return SameDir(ctx, dir, ctx.work_dir); });
  }

  // Each spelling is tried in all directories before the next one. "tool.exe" in the last search
  // directory thus wins over "tool.com" in the current one.
  for (const std::string& candidate : candidates) {
    std::optional<std::string> found;
    if (has_dir) {
      std::string full = pf::FullExpand(candidate, current);
      std::string on_disk = OnDiskSpelling(full);
      // A name with its own directory never passes through the filtered `dirs` list, so the
      // work-directory rule is applied to its expanded path here.
      if (IsExecutable(on_disk) && !InWorkDir(ctx, on_disk)) found = on_disk;
    } else {
      for (const std::string& dir : dirs) {
        if ((found = ExecutableIn(ExpandDir(ctx, dir), candidate))) break;
      }
    }
    if (found) return {true, marker + *found};
  }
  return result;
}

std::string WritablePlace(const ProgramFileContext& ctx, std::string_view path) {
  std::string_view rest = path;
  const bool at = TakeAt(rest);
  const pf::PathParts parts = pf::SplitPath(rest);
  // A bare name has an empty directory part, which SameDir would never match, so "." stands in for
  // the current directory. When no move is needed, the path goes back exactly as given, "@"
  // included and not expanded.
  if (ctx.user_dir.empty() ||
      !SameDir(ctx, parts.dir.empty() ? "." : parts.dir, ctx.program_path) ||
      SameDir(ctx, ctx.program_path, ctx.user_dir)) {
    return std::string(path);
  }
  const std::string moved = ExpandDir(ctx, ctx.user_dir) + parts.name + parts.ext;
  return at ? "@" + moved : moved;
}

std::string LocateBbsFile(const ProgramFileContext& ctx, std::string_view name,
                          std::string_view default_ext) {
  const pf::PathParts parts = pf::SplitPath(name);
  // A relative directory in the name is taken against the current directory, not against
  // program_path. The name "info" with the default extension "txt" gives "info.txt" in
  // program_path, spelled as on disk if it is there.
  const std::string dir = ExpandDir(ctx, parts.dir.empty() ? ctx.program_path : parts.dir);
  const std::string file = pf::DefaultExtension(parts.name + parts.ext, default_ext);
  return FileIn(dir, file).value_or(dir + file);
}

}  // namespace poread::session
