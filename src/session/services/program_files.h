#pragma once
// Where the reader's own files and the external programs it runs are found.
//
// The program files (language strings, configuration, menus, colours, archiver
// definitions, help, problem reports, pick lists) may live in the current directory, in
// the "Pondra System Path    :" directory, or anywhere along `_searchpath`. Every lookup of
// a named file ignores case; the name returned is the one on disk when a file was found.
// A leading "@" (a pick-list file) is kept through every lookup. Paths are POSIX paths;
// directories are returned with a trailing "/".
//
// The work directory is emptied whenever a packet is left, so a file found there is never
// taken as a program file, and no program is ever run from there.
//
// The program's own directory is never written: an installed program's directory is not
// the user's. Files the program writes for the user (configuration, colours, log, edited
// pick lists, nodelist updates) go to the user's directory: the directory of the
// configuration file given with -C, or the start-up directory.

#include <span>
#include <string>
#include <string_view>

namespace poread::session {

/// The session values the lookups read. Directories may be given with or without a
/// trailing "/".
struct ProgramFileContext {
  std::string startup_path;  ///< the current directory at start
  std::string program_path;  ///< the directory that holds the program
  std::string user_dir;      ///< where the user's own files are written
  std::string search_path;   ///< `_searchpath`: directories joined with ";"
  std::string system_path;   ///< the "Pondra System Path    :" setting; may be empty
  std::string work_dir;      ///< the work directory in use; may be empty
  std::string current_dir;   ///< the directory searched first; empty = the process's one
};

/// Locates a program file at start. When `switch_text` is not empty and a parameter
/// matches it as a prefix switch, the file is the switch value with the extension of
/// `default_name` added when it has none, taken in the current directory without any
/// search. Otherwise `default_name` is searched for (SearchFile); when that finds nothing
/// the file is `dir` + `default_name`.
std::string LocateProgramFile(const ProgramFileContext& ctx, std::span<const std::string> args,
                              std::string_view switch_text, std::string_view default_name,
                              std::string_view dir);

/// Searches for `name`: the current directory first, then the system path, then each
/// directory of `_searchpath`. Returns the full path of the first match; when nothing
/// matches, the system path + the file name, or "" when the system path is empty. A
/// result inside the work directory is moved to `startup_path`.
std::string SearchFile(const ProgramFileContext& ctx, std::string_view name);

/// Resolves a file name the user typed, without searching: fully expanded against the
/// current directory; a name in the work directory is moved to `fallback_dir`
/// (`startup_path` when empty). An empty name stays empty.
std::string ResolveUserFile(const ProgramFileContext& ctx, std::string_view name,
                            std::string_view fallback_dir = {});

/// The outcome of FindProgram.
struct ProgramLookup {
  bool found = false;
  /// Found: the run-mode marker ("!", "#" or "$", when given) + the program's full path.
  /// Not found: the marker + the program name as given.
  std::string path;
};

/// Whether `path` names a file in the work directory (directories compared in full form,
/// without regard to case; a relative path is taken against the current directory).
bool InWorkDir(const ProgramFileContext& ctx, std::string_view path);

/// Finds the program of a command line: its first word, less a run-mode marker. The name
/// as given is tried first, then the name with ".exe", ".com" and ".bat" (".bat" not
/// for a marked name with a directory part); a name without a directory part is looked
/// for in the current directory and along `_searchpath`. Only an executable regular file
/// counts, and never one in the work directory.
ProgramLookup FindProgram(const ProgramFileContext& ctx, std::string_view command);

/// Where a file at `path` is written: `path` itself, or, when it lies in the program's own
/// directory (and that is not the user's directory), the file of the same name in
/// `user_dir`. A leading "@" is kept.
std::string WritablePlace(const ProgramFileContext& ctx, std::string_view path);

/// Locates a file named by a BBS information file: in the name's own directory when it
/// has one, otherwise in `program_path`; `default_ext` (without ".") is added when the
/// name has no extension.
std::string LocateBbsFile(const ProgramFileContext& ctx, std::string_view name,
                          std::string_view default_ext);

}  // namespace poread::session
