/*
 * Carries a mail packet through its work directory: extraction, a resumable session record, the
 * password check and the way out again. A run starts in ResumeOrChoose, which either takes a saved
 * record back or calls the caller's choice function; a newly chosen packet then goes through
 * UnpackPacket. The state they share is the IntakeSession inside IntakeEnv, above all work_dir,
 * startup_path and packet_open, together with the process's current directory. The current
 * directory must be back at the start path before the work directory can be removed, so the exit
 * functions change directory first. Deleting the contents of the work directory is guarded by
 * MayEmpty at each place where it happens.
 */
#include "intake/lifecycle/packet_session.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include "config/runner/command_runner.h"
#include "intake/archives/file_copy.h"
#include "platform/kit/notice.h"
#include "platform/kit/question.h"
#include "platform/os/dos_files.h"
#include "platform/text/text.h"
#include "platform/zip/zip_archive.h"
#include "session/services/problem_ids.h"
#include "session/services/program_files.h"
#include "session/services/text_ids.h"

namespace poread::intake {
namespace {

namespace fs = std::filesystem;

// Splits at "\n" and drops one "\r" before it, so DOS and Unix lists read alike. A file that
// cannot be opened gives an empty list; blank lines stay in and are turned away later by WorkFile.
std::vector<std::string> ReadLines(const fs::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// An existing record is found in any letter case, otherwise the standard spelling is used.
// Writing, deleting and testing go through this one path, so they agree on the file even where
// letter case matters. An empty start path means the current directory.
std::string SessionFilePath(const IntakeSession& s) {
  const fs::path dir = s.startup_path.empty() ? fs::path(".") : fs::path(s.startup_path);
  return platform::FindNoCase(dir, kSessionFileName).value_or(dir / kSessionFileName).string();
}

// A file of the work directory by its DOS name, as a regular file (never a link).
std::optional<fs::path> WorkFile(const std::string& work, std::string_view name) {
  // Names come from inside the packet, so one with a slash is refused: "../x" would otherwise
  // point outside the work directory.
  if (name.empty() || name.find('/') != std::string_view::npos) return std::nullopt;
  const std::optional<fs::path> found = platform::FindNoCase(work, name);
  if (!found) return std::nullopt;
  struct stat st {};
  // lstat looks at the entry itself, so a symbolic link fails the regular-file test whatever it
  // points to.
  if (::lstat(found->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return found;
}

// Whether the work directory may be emptied: never the start, program or root directory.
bool MayEmpty(const IntakeSession& s, const std::string& work) {
  // The comparison is by text, so both sides are first expanded to full paths ending in a slash; a
  // relative and an absolute spelling of one directory then match.
  const std::string dir = platform::WithTrailingSlash(platform::FullExpand(work));
  return !work.empty() && dir != "/" &&
         dir != platform::WithTrailingSlash(platform::FullExpand(s.startup_path)) &&
         dir != platform::WithTrailingSlash(platform::FullExpand(s.program_path));
}

// Temporary archives of a run killed while it wrote into the packet folders.
void RemoveOwnTemporaries(IntakeSession& s) {
  std::vector<std::string> dirs;
  for (const std::string* dir : {&s.inbound_dir, &s.outbound_dir, &s.packet_dir, &s.reply_dir}) {
    if (dir->empty()) continue;
    const std::string full = platform::WithTrailingSlash(platform::FullExpand(*dir));
    // Several settings may name the same folder; each distinct one is swept once and logged at
    // most once.
    if (std::find(dirs.begin(), dirs.end(), full) == dirs.end()) dirs.push_back(full);
  }
  for (const std::string& dir : dirs) {
    if (const int removed = platform::RemoveStaleTemporaries(dir); removed > 0) {
      s.log.Write("LEFT-OVER TEMPORARY ARCHIVES REMOVED FROM " + dir + ": " +
                  std::to_string(removed));
    }
  }
}

bool DirectoryIsEmpty(const std::string& dir) {
  std::error_code ec;
  // On an error this constructor yields the end iterator, so a directory that cannot be read or
  // does not exist counts as empty.
  return fs::directory_iterator(dir, ec) == fs::directory_iterator();
}

// Removes everything inside `dir` (links themselves, never what they point to). Returns
// 0 or the errno of the first failure.
int EmptyDirectory(const std::string& dir) {
  std::error_code ec;
  int first_error = 0;
  // The names are gathered before anything is deleted, because whether a running directory
  // iterator notices removals is unspecified.
  std::vector<fs::path> entries;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    entries.push_back(it->path());
  }
  if (ec) return ec.value();
  // A failure does not stop the loop: the remaining entries are still removed, and only the first
  // error is kept for the caller.
  for (const fs::path& entry : entries) {
    std::error_code remove_ec;
    fs::remove_all(entry, remove_ec);
    if (remove_ec && first_error == 0) first_error = remove_ec.value();
  }
  return first_error;
}

// The waiting reply (or hold) file: deleted on Yes, extracted into the work directory
// on No.
void OldArchive(IntakeEnv& env, const std::string& dir, const std::string& name, int question) {
  // With an empty name the joined path would be the reply directory itself.
  if (name.empty()) return;
  const std::optional<fs::path> old = platform::ResolveNoCase(fs::path(dir) / name);
  if (!old || !platform::FileExists(*old)) return;
  IntakeSession& s = env.session;
  env.kit.screen().Bell();
  env.kit.screen().Bell();
  // The false makes No the default answer, the one that keeps the old replies.
  if (platform::AskYesNo(env.kit, TextWith(s, question, name), false,
                         config::DialogColours(s.colours))) {
    std::error_code ec;
    fs::remove(*old, ec);
    return;
  }
  ArchiveRequest request;
  request.operation = ArchiveOperation::kExtract;
  request.archive = old->string();
  request.spec = ProgramMasks("*.*");
  request.problem = session::problem::kUnpackFailed;
  request.directory = platform::WithTrailingSlash(s.work_dir);
  if (!RunArchiveOperation(env, request).ok) {
    // Its replies are not back in the work directory, and packing would replace it: keep
    // a copy under the backup name.
    const std::string backup = platform::ForceExtension(
        old->string(), question == session::text::kOldReplyQuestion ? "R$$" : "H$$");
    CopyFileSafely(old->string(), backup);
  }
}

// Asks whether a file that came with the packet moves to the attach directory.
bool ConfirmMove(IntakeEnv& env, const std::string& name) {
  IntakeSession& s = env.session;
  const platform::WindowColors colours = config::DialogColours(s.colours);
  // The window is 40 columns wide, or the name plus 6 when that is more, which leaves room for the
  // frame and blanks: a 12-character name gives 40, a 50-character name 56.
  const int width = std::max<int>(40, static_cast<int>(name.size()) + 6);
  const int left = (platform::kScreenCols - width) / 2 + 1;
  const int top = env.kit.screen().Rows() / 2 - 4;
  // The window object lives until the function returns, so the file name stays on the screen while
  // the question is asked.
  platform::ScopedWindow frame(
      env.kit.windows(), platform::ScreenRect{top, left, top + 2, left + width - 1},
      platform::kWinFrame | platform::kWinClear | platform::kWinSaveBeneath, colours,
      s.Text(session::text::kAttachedFileTitle));
  frame->Write(platform::WindowPos{1, 2}, name);
  return platform::AskYesNo(env.kit, TextWith(s, session::text::kMoveAttachedFileQuestion, name),
                            true, colours);
}

// Runs one delete operation for the whole list. Its outcome is not handed back, so the callers go
// on in the same way whether or not the archive could be changed.
void DeleteFromPacket(IntakeEnv& env, const std::string& packet, const FileSpec& names) {
  if (names.empty()) return;
  ArchiveRequest request;
  request.operation = ArchiveOperation::kDelete;
  request.archive = packet;
  request.spec = names;
  request.directory = platform::WithTrailingSlash(env.session.work_dir);
  RunArchiveOperation(env, request);
}

// POFILE.LST: files that came with the packet move to the attach directory and leave the
// packet, so that they do not come back at the next opening.
void MoveAttachedFiles(IntakeEnv& env, const std::string& packet) {
  IntakeSession& s = env.session;
  const std::string work = platform::WithTrailingSlash(s.work_dir);
  const std::optional<fs::path> list = WorkFile(work, "POFILE.LST");
  if (!list) return;
  std::string target_dir = s.config.Get(config::kAttachFilePath);
  if (target_dir.empty()) target_dir = s.startup_path;
  target_dir = platform::WithTrailingSlash(target_dir);

  FileSpec moved;
  // Decides whether POFILE.LST itself leaves the packet. If one of three listed files is declined,
  // the other two go but the list stays; at the next opening those two are no longer found and are
  // skipped, and only the third is asked about again.
  bool all_moved = true;
  for (const std::string& line : ReadLines(*list)) {
    const std::optional<fs::path> file =
        WorkFile(work, std::string(platform::TrimWhitespace(line)));
    if (!file) continue;  // not with this packet
    const std::string name = file->filename().string();
    if (!ConfirmMove(env, name)) {
      all_moved = false;
      continue;
    }
    const std::string target = target_dir + name;
    // Copying and then removing also works when the target is on another file system, where a
    // rename would fail. The source is deleted only after the copy has succeeded.
    if (CopyFileSafely(file->string(), target) != 0) {
      ShowProblem(env, session::problem::kAttachedFileCopyFailed, file->string(), target);
      all_moved = false;
      continue;
    }
    std::error_code ec;
    fs::remove(*file, ec);
    moved.push_back(LiteralName(name));
  }
  if (all_moved) moved.push_back(LiteralName(list->filename().string()));
  DeleteFromPacket(env, packet, moved);
}

// PONLV2.DAT and PONLV2.IDX: a nodelist update brought by the packet.
void InstallNodelist(IntakeEnv& env, const std::string& packet) {
  IntakeSession& s = env.session;
  const std::string work = platform::WithTrailingSlash(s.work_dir);
  const std::optional<fs::path> data = WorkFile(work, "PONLV2.DAT");
  // The data file decides: an index that comes alone is ignored, while data without an index is
  // installed by itself.
  if (!data) return;
  const std::optional<fs::path> index = WorkFile(work, "PONLV2.IDX");
  std::string target_dir = s.config.Get(config::kPondraNodelistPath);
  if (target_dir.empty()) target_dir = s.user_dir;
  target_dir = platform::WithTrailingSlash(target_dir);

  // The copies keep the spelling the program gives the files.
  const std::pair<std::optional<fs::path>, const char*> files[] = {{data, "PONLV2.DAT"},
                                                                   {index, "PONLV2.IDX"}};
  FileSpec names;
  // Copying and removing are separate passes. If the index cannot be copied after the data file
  // was, both are still in the work directory and in the packet, and the pair can be installed
  // together later.
  for (const auto& [file, fixed_name] : files) {
    if (!file) continue;
    const std::string target = target_dir + fixed_name;
    if (CopyFileSafely(file->string(), target) != 0) {
      // Left in the packet, so the update is offered again next time.
      ShowProblem(env, session::problem::kAttachedFileCopyFailed, file->string(), target);
      return;
    }
    // The archive entry is named with the spelling found on disk, not the fixed spelling used for
    // the target.
    names.push_back(LiteralName(file->filename().string()));
  }
  for (const auto& [file, fixed_name] : files) {
    std::error_code ec;
    if (file) fs::remove(*file, ec);
  }
  s.log.Write("Pondra NodeList Updated");
  DeleteFromPacket(env, packet, names);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// PSESSION.DAT

SessionRecord SessionRecordOf(const IntakeSession& s) {
  SessionRecord r;
  // Joined without a separator, which relies on the directories ending in "/". ApplySessionRecord
  // splits the two paths again.
  r.packet_path = s.packet_dir + s.packet_file;
  r.reply_path = s.reply_dir + s.reply_file;
  r.hold_file = s.hold_file;
  r.bif_file = s.bif_file;
  r.extract_command = s.config.Get(config::kExpansionCommand);
  r.compress_command = s.config.Get(config::kCompressionCommand);
  r.delete_command = s.config.Get(config::kDeletionCommand);
  r.view_command = s.config.Get(config::kViewCommand);
  r.work_dir = s.work_dir;
  return r;
}

namespace {

// One line of the record: the member it fills, its longest length and the words for an error
// notice. Writer and reader both walk the same table, so they cannot disagree on order or limits.
struct Line {
  std::string SessionRecord::*field;
  std::size_t limit;
  const char* what;
};

// The order here is the file format, since the lines carry no labels. Swapping two entries would
// load existing records into the wrong members.
constexpr Line kLines[] = {
    {&SessionRecord::packet_path, kSessionPathLimit, "the packet path"},
    {&SessionRecord::reply_path, kSessionPathLimit, "the reply path"},
    {&SessionRecord::hold_file, kSessionPathLimit, "the hold file name"},
    {&SessionRecord::bif_file, kSessionPathLimit, "the BIF file name"},
    {&SessionRecord::extract_command, kSessionCommandLimit, "the extract command"},
    {&SessionRecord::compress_command, kSessionCommandLimit, "the compress command"},
    {&SessionRecord::delete_command, kSessionCommandLimit, "the delete command"},
    {&SessionRecord::view_command, kSessionCommandLimit, "the view command"},
    {&SessionRecord::work_dir, kSessionPathLimit, "the work directory"},
};

}  // namespace

// Builds the text line by line and gives up at the first value that does not fit. An empty result
// is a clear sign of failure, because a good record has at least its nine line ends. A path of 79
// characters is taken, one of 80 is not.
std::string SessionFileText(const SessionRecord& record, std::string* error) {
  std::string text;
  for (const Line& line : kLines) {
    const std::string& value = record.*line.field;
    // A line break inside, or a carriage return at the end, would not read back.
    if (value.size() > line.limit || value.find('\n') != std::string::npos ||
        (!value.empty() && value.back() == '\r')) {
      if (error != nullptr) {
        *error = std::string(line.what) + " is longer than " + std::to_string(line.limit) +
                 " characters";
      }
      return {};
    }
    text += value;
    text += '\n';
  }
  return text;
}

std::optional<SessionRecord> ParseSessionFile(std::string_view text) {
  SessionRecord record;
  std::size_t pos = 0;
  for (const Line& line : kLines) {
    // Too few lines end here: for "a\n" the first pass leaves pos at 2, the size of the text, and
    // the second pass returns nullopt. An empty line in the middle is fine, since its "\n" is
    // still there to be found. Text after the ninth line is ignored.
    if (pos >= text.size()) return std::nullopt;
    std::size_t end = text.find('\n', pos);
    // The last line may lack its "\n".
    if (end == std::string_view::npos) end = text.size();
    std::string value(text.substr(pos, end - pos));
    // The "\r" goes before the length test, so a line of exactly the allowed length still passes
    // when it ends in "\r\n".
    if (!value.empty() && value.back() == '\r') value.pop_back();
    if (value.size() > line.limit) return std::nullopt;
    record.*line.field = std::move(value);
    pos = end + 1;
  }
  return record;
}

void ApplySessionRecord(IntakeSession& s, const SessionRecord& r) {
  const platform::PathParts packet = platform::SplitPath(r.packet_path);
  s.packet_dir = packet.dir;
  // The name and extension are put together again, so packet_dir plus packet_file gives the
  // recorded path.
  s.packet_file = packet.name + packet.ext;
  const platform::PathParts reply = platform::SplitPath(r.reply_path);
  s.reply_dir = reply.dir;
  s.reply_file = reply.name + reply.ext;
  s.hold_file = r.hold_file;
  s.bif_file = r.bif_file;
  // The recorded commands replace the configured ones in memory, so the resumed packet goes on
  // with the commands it was opened with.
  s.config.Set(config::kExpansionCommand, r.extract_command);
  s.config.Set(config::kCompressionCommand, r.compress_command);
  s.config.Set(config::kDeletionCommand, r.delete_command);
  s.config.Set(config::kViewCommand, r.view_command);
  s.work_dir = r.work_dir;
}

bool WriteSessionFile(IntakeEnv& env) {
  std::string error;
  const std::string text = SessionFileText(SessionRecordOf(env.session), &error);
  if (text.empty()) {
    platform::TimedNotice(env.kit, std::string(kSessionFileName) + " not written: " + error +
                                       ", so this session cannot be resumed after a crash");
    return false;
  }
  const std::string path = SessionFilePath(env.session);
  // The temporary file lies beside the real one because rename replaces a file in a single step
  // only within one file system. A crash in the middle of writing leaves the former record
  // untouched.
  std::string temp = path + ".XXXXXX";
  int err = 0;
  // mkstemp overwrites the six X characters in place, so from here on temp holds the real name
  // that rename and unlink need.
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    err = errno;
  } else {
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0 && err == 0) {
      // write may take only part of the data, so the pointer and the count move on by what was
      // accepted. An interrupted call is simply repeated; other errors end the loop.
      const ssize_t n = ::write(fd, p, left);
      if (n < 0 && errno != EINTR) err = errno;
      if (n > 0) {
        p += n;
        left -= static_cast<std::size_t>(n);
      }
    }
    // The mask can only be read by setting it, so it is set to 0 and put back at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // mkstemp creates the file for its owner alone. This gives it the mode an ordinary new file
    // would have: with a mask of 022, 0644.
    if (err == 0 && ::fchmod(fd, 0666 & ~mask) != 0) err = errno;
    // close can report a write error that was held back until now. An error found earlier takes
    // precedence.
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err == 0 && ::rename(temp.c_str(), path.c_str()) == 0) return true;
    // errno is saved before unlink, which could change it.
    if (err == 0) err = errno;
    ::unlink(temp.c_str());
  }
  platform::TimedNotice(env.kit, std::string(kSessionFileName) + " could not be written (error " +
                                     std::to_string(err) + ")");
  return false;
}

bool DeleteSessionFile(const IntakeSession& s) {
  const std::string path = SessionFilePath(s);
  // On a file system that tells letter case apart, a second spelling of the name may remain after
  // the first is removed, so the search runs again. A file that was not there counts as success.
  if (::unlink(path.c_str()) == 0) return !SessionFileExists(s);
  return errno == ENOENT;
}

bool SessionFileExists(const IntakeSession& s) {
  return platform::FileExists(SessionFilePath(s));
}

// ---------------------------------------------------------------------------------------
// Unpacking, resuming, opening

bool UnpackPacket(IntakeEnv& env) {
  IntakeSession& s = env.session;
  const std::string work = platform::WithTrailingSlash(s.work_dir);
  // An existing entry is accepted here; if it is not a directory, the chdir below fails and
  // reports it.
  if (::mkdir(work.c_str(), 0777) != 0 && errno != EEXIST) {
    ShowProblem(env, session::problem::kWorkDirUnavailable, std::to_string(errno), work);
    return false;
  }
  if (::chdir(work.c_str()) != 0) {
    ShowProblem(env, session::problem::kWorkDirUnavailable, std::to_string(errno), work);
    return false;
  }
  // Files left by a run that ended before its session record was written belong to
  // another packet: unpacking among them would mix the two.
  if (MayEmpty(s, work) && !DirectoryIsEmpty(work)) {
    s.log.Write("WORK FOLDER HELD FILES OF AN EARLIER PACKET: REMOVED BEFORE UNPACKING");
    // Only the contents go. The directory is already the current one and has to survive.
    if (const int err = EmptyDirectory(work)) {
      ShowProblem(env, session::problem::kWorkDirNotRemoved, std::to_string(err), work,
                  s.startup_path);
      if (::chdir(s.startup_path.c_str()) != 0) {
        ShowProblem(env, session::problem::kStartDirUnavailable, std::to_string(errno), work,
                    s.startup_path);
      }
      return false;
    }
  }

  // Archiver choice and error codes belong to one packet. HandleNoControlFile later shows the two
  // codes, so values from an earlier packet must not linger.
  s.archiver_choice = ArchiverChoice::kUndecided;
  s.archive_dos_error = s.archive_exit_code = 0;
  const std::string packet = s.packet_dir + s.packet_file;
  ArchiveRequest request;
  request.operation = ArchiveOperation::kExtract;
  request.archive = packet;
  request.spec = ProgramMasks("*.*");
  request.message = s.Text(session::text::kUnpackingPacket);
  request.problem = session::problem::kUnpackFailed;
  request.directory = work;
  const ArchiveOutcome outcome = RunArchiveOperation(env, request);
  if (!outcome.ok) {
    // What was extracted before the failure stays in the work directory; the next UnpackPacket
    // clears it when MayEmpty allows.
    if (::chdir(s.startup_path.c_str()) != 0) {
      ShowProblem(env, session::problem::kStartDirUnavailable, std::to_string(errno), work,
                  s.startup_path);
    }
    return false;
  }
  s.reply_deflate = outcome.deflate_used;

  // These steps need the packet extracted first: MoveAttachedFiles and InstallNodelist look in the
  // work directory for files it brought. Old replies are extracted there too.
  OldArchive(env, s.reply_dir, s.reply_file, session::text::kOldReplyQuestion);
  OldArchive(env, s.reply_dir, s.hold_file, session::text::kOldHoldQuestion);
  MoveAttachedFiles(env, packet);
  InstallNodelist(env, packet);
  // Set last, so the early returns above do not mark the packet open.
  s.packet_open = true;
  return true;
}

// Offers an interrupted session before a new choice. An empty `new_choice` counts as nothing
// chosen and gives -1.
int ResumeOrChoose(IntakeEnv& env, const std::function<int()>& new_choice) {
  IntakeSession& s = env.session;
  RemoveOwnTemporaries(s);
  if (s.direct_open || !SessionFileExists(s)) return new_choice ? new_choice() : -1;

  const std::string path = SessionFilePath(s);
  std::ifstream in(path, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // Parsed before the question but judged after it, so that an unreadable record can still be
  // discarded by answering Yes.
  const std::optional<SessionRecord> record = ParseSessionFile(text);

  const bool discard = platform::AskYesNo(env.kit, s.Text(session::text::kDiscardSessionQuestion),
                                          false, config::DialogColours(s.colours));
  if (discard) {
    DeleteSessionFile(s);
    // The directory emptied is the one the session already has. The record has not been applied at
    // this point, so a path read from the file does not decide what is deleted.
    const std::string work = platform::WithTrailingSlash(s.work_dir);
    if (MayEmpty(s, work) && platform::DirectoryExists(work)) {
      if (const int err = EmptyDirectory(work)) {
        ShowProblem(env, session::problem::kWorkDirNotRemoved, std::to_string(err), work,
                    s.startup_path);
      }
    }
    return new_choice ? new_choice() : -1;
  }
  if (!record) {
    platform::TimedNotice(env.kit, std::string(kSessionFileName) +
                                       " cannot be read; the packet must be chosen again");
    return new_choice ? new_choice() : -1;
  }

  ApplySessionRecord(s, *record);
  const std::string work = platform::WithTrailingSlash(s.work_dir);
  if (!platform::DirectoryExists(work) || ::chdir(work.c_str()) != 0) {
    // If the directory does not exist, chdir was not called and errno says nothing about it, so
    // ENOENT is reported instead.
    const int err = platform::DirectoryExists(work) ? errno : ENOENT;
    ShowProblem(env, session::problem::kWorkDirUnavailable, std::to_string(err), work);
    return -1;
  }
  s.archiver_choice = ArchiverChoice::kUndecided;
  // Nothing is extracted again: the files are used as the interrupted run left them.
  s.packet_open = true;
  return 1;
}

std::string DecodePacketPassword(std::string_view stored) {
  std::string plain;
  for (const char c : stored) {
    // The unsigned cast makes the shift bring in a zero bit. "A" is 0x41 and stored as 0x82;
    // shifted back it is 0x41 again, while a signed char would give 0xC1.
    plain.push_back(static_cast<char>(static_cast<unsigned char>(c) >> 1));
  }
  return plain;
}

bool PacketPasswordAccepted(IntakeEnv& env, std::string_view stored) {
  if (stored.empty()) return true;
  std::string answer;
  if (!platform::AskLine(env.kit, "Enter Password : ", 20, answer,
                         config::DialogColours(env.session.colours))) {
    return false;
  }
  // Only the typed answer is upper-cased, so "abc" matches a stored "ABC". Cancelling the entry
  // has already returned false.
  for (char& c : answer) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return answer == DecodePacketPassword(stored);
}

void HandleNoControlFile(IntakeEnv& env) {
  IntakeSession& s = env.session;
  const std::string command = s.config.Get(config::kExpansionCommand);
  const std::string program = config::ProgramWord(command);
  const session::ProgramLookup lookup = session::FindProgram(env.file_context(), program);
  // With no extract command configured the program word is empty, and that too is reported as a
  // missing program.
  if (!program.empty() && lookup.found) {
    ShowProblem(env, session::problem::kNoControlFile, command, s.packet_file,
                std::to_string(s.archive_exit_code) +
                    " Exec Error: " + std::to_string(s.archive_dos_error));
  } else {
    ShowProblem(env, session::problem::kExtractProgramMissing, command);
  }
  // A packet opened directly leaves its work directory as it is; otherwise LeaveWorkDirectory may
  // delete it.
  if (s.direct_open) {
    ReturnToStartDirectory(env);
  } else {
    LeaveWorkDirectory(env);
  }
}

void ReturnToStartDirectory(IntakeEnv& env) {
  IntakeSession& s = env.session;
  if (::chdir(s.startup_path.c_str()) != 0) {
    ShowProblem(env, session::problem::kStartDirUnavailable, std::to_string(errno), s.work_dir,
                s.startup_path);
  }
  // The packet is marked closed even when the directory change failed, unlike in
  // LeaveWorkDirectory, which then returns with packet_open unchanged.
  s.packet_open = false;
}

bool LeaveWorkDirectory(IntakeEnv& env) {
  IntakeSession& s = env.session;
  const std::string work = platform::WithTrailingSlash(s.work_dir);
  MessageWindow message(env.kit, config::DialogColours(s.colours),
                        s.Text(session::text::kLeavingWorkDirectory));
  // This has to come before the removal: deleting the current directory would leave the process
  // without a valid one. If it fails, nothing is deleted.
  if (::chdir(s.startup_path.c_str()) != 0) {
    ShowProblem(env, session::problem::kStartDirUnavailable, std::to_string(errno), work,
                s.startup_path);
    return false;
  }
  if (!s.keep_work && MayEmpty(s, work) && platform::DirectoryExists(work)) {
    int err = EmptyDirectory(work);
    // rmdir is tried only on an emptied directory, so the error shown is the one that really
    // stopped the removal.
    if (err == 0 && ::rmdir(work.c_str()) != 0) err = errno;
    if (err != 0) {
      ShowProblem(env, session::problem::kWorkDirNotRemoved, std::to_string(err), work,
                  s.startup_path);
    }
  }
  // A failed removal has been shown but does not count as failure: the start directory was
  // reached, so the packet is closed and the result is true.
  s.packet_open = false;
  return true;
}

}  // namespace poread::intake
