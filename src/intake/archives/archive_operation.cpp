#include "intake/archives/archive_operation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "platform/kit/notice.h"
#include "platform/kit/window.h"
#include "platform/os/dos_files.h"
#include "platform/text/text.h"
#include "platform/zip/zip_archive.h"
#include "session/services/problem_ids.h"

namespace poread::intake {
namespace {

namespace fs = std::filesystem;
using platform::ZipAction;
using platform::ZipArchive;

// The library's stand-in for a command line, shown in the log.
constexpr const char* kLibraryTemplate = "%1  SPEC: %2";

std::string SpecText(const FileSpec& spec) {
  std::string text;
  for (const SpecWord& word : spec) {
    if (!text.empty()) text.push_back(' ');
    text.append(word.text);
  }
  return text;
}

// The configured command of an operation; freshen, which no archiver command does
// separately, adds.
std::string ConfiguredCommand(const config::ConfigRecord& config, ArchiveOperation op) {
  switch (op) {
    case ArchiveOperation::kAdd:
    case ArchiveOperation::kFreshen:
      return config.Get(config::kCompressionCommand);
    case ArchiveOperation::kExtract:
      return config.Get(config::kExpansionCommand);
    case ArchiveOperation::kDelete:
      return config.Get(config::kDeletionCommand);
    case ArchiveOperation::kView:
      return config.Get(config::kViewCommand);
  }
  return {};
}

ArchiveOperation CommandOperation(ArchiveOperation op) {
  return op == ArchiveOperation::kFreshen ? ArchiveOperation::kAdd : op;
}

// The system's own account of why an archive could not be read or changed, naming the
// file or folder: empty when nothing in its way can be seen.
std::string SystemCause(const std::string& archive, bool changing) {
  if (::access(archive.c_str(), changing ? R_OK | W_OK : R_OK) != 0 && errno != ENOENT) {
    return archive + ": " + std::strerror(errno);
  }
  if (!changing) return {};
  const fs::path parent = fs::path(archive).parent_path();
  const std::string dir = parent.empty() ? "." : parent.string();
  if (::access(dir.c_str(), W_OK) != 0) return dir + ": " + std::strerror(errno);
  struct statvfs vfs {};
  // Less room than a packet's change needs: the disk is as good as full.
  constexpr unsigned long long kLittleRoom = 64 * 1024;
  if (::statvfs(dir.c_str(), &vfs) == 0 &&
      static_cast<unsigned long long>(vfs.f_bavail) * vfs.f_frsize < kLittleRoom) {
    return dir + ": " + std::strerror(ENOSPC);
  }
  return {};
}

bool IsAdd(ArchiveOperation op) {
  return op == ArchiveOperation::kAdd || op == ArchiveOperation::kFreshen;
}

// DOS execution errors that mean the program itself could not be run.
bool IsExecError(int dos_error) {
  return (dos_error >= 4 && dos_error <= 11) || dos_error == 21 || dos_error == 22;
}

// Program masks replaced by the names of the files they match in `dir`; literal names
// stay. External archivers do not look for files on disk themselves.
FileSpec NamesToAdd(const FileSpec& spec, const std::string& dir) {
  FileSpec names;
  auto add = [&names](const SpecWord& word) {
    const bool seen = std::any_of(names.begin(), names.end(),
                                  [&](const SpecWord& w) { return w.text == word.text; });
    if (!seen) names.push_back(word);
  };
  for (const SpecWord& word : spec) {
    if (!word.program_mask) {
      add(word);
      continue;
    }
    for (const SpecWord& found : NamesMatching(word.text, dir)) add(found);
  }
  return names;
}

std::optional<struct timespec> ModificationTime(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return st.st_mtim;
}

void RestoreModificationTime(const std::string& path, const struct timespec& mtime) {
  const struct timespec times[2] = {{0, UTIME_OMIT}, mtime};
  ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// The library's window: a title, then one line per member and the status, scrolled when
// full.
class ProgressWindow {
 public:
  ProgressWindow(platform::Kit& kit, const platform::WindowColors& colours,
                 const std::string& title)
      : kit_(kit),
        window_(kit.windows(), platform::ScreenRect{5, 3, kit.screen().Rows() - 5, 78},
                platform::kWinFrame | platform::kWinClear | platform::kWinSaveBeneath, colours,
                title) {
    kit.Refresh();
  }

  void Line(const std::string& text) {
    if (row_ >= window_->Rows()) {
      window_->Scroll(1);
    } else {
      ++row_;
    }
    window_->Write(platform::WindowPos{row_, 1}, text);
    column_ = static_cast<int>(text.size()) + 1;
    RefreshNow();
  }

  // The percentage written over the previous one at the end of the current line.
  void Percent(int percent) {
    if (row_ == 0) return;
    std::string text = std::to_string(percent) + "%";
    if (text.size() < 4) text.insert(0, 4 - text.size(), ' ');
    window_->Write(platform::WindowPos{row_, column_}, text);
    RefreshNow();
  }

  // True when the user pressed Esc since the last look (looked at once a clock tick).
  bool EscPressed() {
    const std::uint32_t now = kit_.Ticks();
    if (now == last_key_look_) return false;
    last_key_look_ = now;
    // Other keys are kept for whoever waits next.
    std::vector<platform::Key> others;
    bool esc = false;
    for (platform::Key key = kit_.PollKey(); key != platform::kKeyNone; key = kit_.PollKey()) {
      if (key == platform::kKeyEsc) {
        esc = true;
        break;
      }
      others.push_back(key);
    }
    for (const platform::Key key : others) kit_.KeepKey(key);
    return esc;
  }

 private:
  // The terminal is brought up to date at most once a clock tick, so that a packet of
  // thousands of members is not held up by drawing; the last state is shown when the
  // window waits or closes.
  void RefreshNow() {
    const std::uint32_t now = kit_.Ticks();
    if (now == last_refresh_) return;
    last_refresh_ = now;
    kit_.Refresh();
  }

  std::uint32_t last_refresh_ = 0xFFFFFFFFu;
  std::uint32_t last_key_look_ = 0xFFFFFFFFu;
  platform::Kit& kit_;
  platform::ScopedWindow window_;
  int row_ = 0;
  int column_ = 1;
};

const char* LibraryTitle(ArchiveOperation op) {
  switch (op) {
    case ArchiveOperation::kAdd:
    case ArchiveOperation::kFreshen:
      return "Compressing. Please Wait";
    case ArchiveOperation::kDelete:
      return "Deleting. Please Wait";
    case ArchiveOperation::kExtract:
    case ArchiveOperation::kView:
      return "Uncompressing. Please Wait";
  }
  return "";
}

// Runs an external command in `dir` with the log line, the message window, the -AP wait
// and the caller's problem.
ArchiveOutcome RunExternal(IntakeEnv& env, ArchiveOperation op, const std::string& command,
                           const std::string& dir, const std::string& message, int problem) {
  IntakeSession& s = env.session;
  ArchiveOutcome out;
  out.command = command;
  s.log.Write(platform::PadRight(OperationLogName(op), 10) + ": " + command);

  // The archiver must not write through a link left in the directory.
  if (op == ArchiveOperation::kExtract) RemoveSymlinks(dir);
  MessageWindow window(env.kit, config::DialogColours(s.colours), message);
  config::RunOptions options;
  options.directory = dir;
  // The archiver never reads the terminal the reader owns (a password prompt would hang).
  out.run = config::RunCommand(env.run_context(), command + " </dev/null >/dev/null", options);
  s.archive_dos_error = out.run.dos_error;
  s.archive_exit_code = out.run.exit_code;
  if (s.archiver_pause) platform::TimedNotice(env.kit, "", 0);
  window.Close();

  out.ok = out.run.Ok();
  if (!out.ok && problem != 0) {
    ShowProblem(
        env, IsExecError(out.run.dos_error) ? session::problem::kProgramStartFailed : problem,
        std::to_string(out.run.exit_code), std::to_string(out.run.dos_error), OperationLogName(op));
  }
  if (op == ArchiveOperation::kExtract) RemoveSymlinks(dir);
  return out;
}

// The library's side of an operation.
class LibraryRun {
 public:
  LibraryRun(IntakeEnv& env, const ArchiveRequest& request, const std::string& dir)
      : env_(env),
        request_(request),
        dir_(dir),
        window_(env.kit, config::DialogColours(env.session.colours),
                LibraryTitle(request.operation)) {}

  ArchiveOutcome Run() {
    ArchiveOutcome out;
    out.library = true;
    int status = platform::kZipOk;
    switch (request_.operation) {
      case ArchiveOperation::kExtract:
        status = Extract(out);
        break;
      case ArchiveOperation::kView:
        status = View();
        break;
      case ArchiveOperation::kAdd:
      case ArchiveOperation::kFreshen:
      case ArchiveOperation::kDelete:
        status = Update();
        break;
    }
    if (status != platform::kZipOk) window_.Line(platform::StatusReport(status));
    out.zip_status = status;
    out.ok = platform::IsSuccess(status);
    // A listing stays up until it was read.
    if (!out.ok || env_.session.archiver_pause || request_.operation == ArchiveOperation::kView) {
      env_.kit.WaitKey();
    }
    return out;
  }

 private:
  platform::ZipCallbacks Callbacks() {
    platform::ZipCallbacks cb;
    cb.show_method = [this](ZipAction action, int method, const std::string& name) {
      window_.Line(platform::MethodText(action, method, name));
    };
    cb.extract_success = [this](const std::string& name, int status) {
      if (status == platform::kZipOk) return;
      const std::string text = platform::ExtractFailureText(status);
      if (status == platform::kZipNameTooLong) {
        // The rest of the packet opens without it.
        env_.session.log.Write(
            "EXTRACT   : member passed over, its name is too long: " + name.substr(0, 60) + "...");
        window_.Line(text);
        return;
      }
      // An encrypted member would make the external extractor ask for a password: it is
      // refused here instead.
      if (status == platform::kZipUnknownMethod) {
        unreadable_.push_back(name);
      } else if (other_failure_ == platform::kZipOk) {
        other_failure_ = status;
      }
      if (status == platform::kZipEncrypted) {
        env_.session.log.Write("EXTRACT   : encrypted member refused: " + name);
      }
      if (!text.empty()) window_.Line(text);
    };
    // Esc stops the work between two pieces of a member.
    cb.show_progress = [this](int percent) {
      window_.Percent(percent);
      return !window_.EscPressed();
    };
    cb.show_comments = [this](const std::string& comment) {
      std::size_t pos = 0;
      while (pos <= comment.size()) {
        const std::size_t end = comment.find_first_of("\r\n", pos);
        const std::string line =
            comment.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        if (!line.empty()) window_.Line(line);
        if (end == std::string::npos) break;
        pos = end + 1;
      }
    };
    return cb;
  }

  // Opens the archive for reading; prints why when it cannot be opened.
  int OpenForReading(ZipArchive& zip) {
    const int status = zip.Open(request_.archive);
    if (status == platform::kZipNotZipFile || status == platform::kZipBadFormat) {
      window_.Line(request_.archive + " is not a valid ZIP file");
    } else if (status != platform::kZipOk) {
      window_.Line("Unable to open " + request_.archive);
    }
    return status;
  }

  int Extract(ArchiveOutcome& out) {
    ZipArchive zip;
    const int opened = OpenForReading(zip);
    if (opened != platform::kZipOk) return opened;
    zip.SetOutputPath(dir_);
    zip.SetCallbacks(Callbacks());
    // The user may allow more than the limit a mail packet is held to.
    if (const std::uint64_t raised = platform::UnpackLimitFromEnvironment();
        raised > zip.SizeLimit()) {
      zip.SetSizeLimit(raised);
    }
    const int status = zip.Extract(platform::MaskListFromSpec(SpecText(request_.spec)));
    out.deflate_used = zip.deflate_used();
    if (status != platform::kZipUnknownMethod || unreadable_.empty()) return status;

    // Members the library cannot read go to the ZIP archiver's own extractor.
    const ArchiverDef* zip_def = env_.session.archivers.Definition(1);
    if (zip_def == nullptr || zip_def->extract_command.empty()) return status;
    FileSpec names;
    for (const std::string& name : unreadable_) names.push_back(LiteralName(name));
    const std::string command =
        SubstituteArchiveCommand(zip_def->extract_command, request_.archive, names);
    const ArchiveOutcome fallback =
        RunExternal(env_, ArchiveOperation::kExtract, command, dir_, {}, 0);
    if (!fallback.ok) return status;
    window_.Line("Extracted with " + zip_def->title + " archiver: " + std::to_string(names.size()) +
                 " file(s)");
    return other_failure_;
  }

  int View() {
    ZipArchive zip;
    const int opened = OpenForReading(zip);
    if (opened != platform::kZipOk) return opened;
    const std::vector<platform::ZipMember> members = zip.Members();
    for (const platform::ZipMember& m : members) {
      window_.Line(platform::PadRight(std::to_string(m.size), 10) + " " +
                   platform::MethodText(ZipAction::kExtract, m.method, m.name));
    }
    return zip.status();
  }

  int Update() {
    const std::string path = platform::DefaultExtension(request_.archive, "ZIP");
    ZipArchive zip;
    int status = platform::kZipOk;
    if (platform::FileExists(path)) {
      status = zip.Open(path);
    } else if (request_.operation == ArchiveOperation::kDelete) {
      status = platform::kZipFileNotFound;
    } else {
      status = zip.Create(path);
    }
    if (status != platform::kZipOk) {
      window_.Line("File: " + path);
      window_.Line("Failed to open " + path + ", error was " + std::to_string(status));
      return status;
    }
    zip.SetOutputPath(dir_);
    zip.SetCallbacks(Callbacks());
    zip.SetCompressionMode(env_.session.reply_deflate ? platform::ZipCompression::kDeflate
                                                      : platform::ZipCompression::kImplode);
    zip.SetDeflateLevel(request_.deflate_level);
    const std::vector<std::string> masks = platform::MaskListFromSpec(SpecText(request_.spec));
    switch (request_.operation) {
      case ArchiveOperation::kAdd:
        return zip.Compress(masks);
      case ArchiveOperation::kFreshen:
        return zip.Freshen(masks);
      default:
        return zip.Delete(masks);
    }
  }

  IntakeEnv& env_;
  const ArchiveRequest& request_;
  std::string dir_;
  ProgressWindow window_;
  std::vector<std::string> unreadable_;
  int other_failure_ = platform::kZipOk;
};

}  // namespace

MessageWindow::MessageWindow(platform::Kit& kit, const platform::WindowColors& colours,
                             std::string_view text)
    : kit_(kit) {
  if (text.empty()) return;
  const int width = std::min<int>(static_cast<int>(text.size()) + 4, platform::kScreenCols);
  const int left = (platform::kScreenCols - width) / 2 + 1;
  const int top = kit.screen().Rows() / 2 - 1;
  window_.emplace(kit.windows(), platform::ScreenRect{top, left, top + 2, left + width - 1},
                  platform::kWinFrame | platform::kWinClear | platform::kWinSaveBeneath, colours);
  (*window_)->Write(platform::WindowPos{1, 2}, text);
  kit.Refresh();
}

MessageWindow::~MessageWindow() {
  Close();
}

void MessageWindow::Close() {
  if (!window_) return;
  window_.reset();
  kit_.Refresh();
}

const char* OperationLogName(ArchiveOperation operation) {
  switch (operation) {
    case ArchiveOperation::kAdd:
      return "ADD";
    case ArchiveOperation::kExtract:
      return "EXPAND";
    case ArchiveOperation::kDelete:
      return "DELETE";
    case ArchiveOperation::kView:
      return "VIEW";
    case ArchiveOperation::kFreshen:
      return "FRESHEN";
  }
  return "";
}

void ShowProblem(IntakeEnv& env, int number, std::string_view t1, std::string_view t2,
                 std::string_view t3) {
  session::ShowProblem(env.reports, env.report_settings(), number, t1, t2, t3);
}

std::string TextWith(const IntakeSession& s, int number, std::string_view value) {
  return s.language.Format(number, value);
}

int RemoveSymlinks(const std::string& dir) {
  int removed = 0;
  std::error_code ec;
  for (fs::directory_iterator it(dir.empty() ? fs::path(".") : fs::path(dir), ec), end;
       !ec && it != end; it.increment(ec)) {
    std::error_code link_ec;
    if (it->is_symlink(link_ec) && fs::remove(it->path(), link_ec)) ++removed;
  }
  return removed;
}

ArchiveOutcome RunArchiveOperation(IntakeEnv& env, const ArchiveRequest& request) {
  IntakeSession& s = env.session;
  const ArchiveOperation op = request.operation;
  const std::string dir =
      request.directory.empty() ? platform::CurrentDirectory() : request.directory;

  // Who runs it.
  int identified = 0;
  if (s.config.Get(config::kUseArchiverDetector)) {
    if (s.archiver_choice == ArchiverChoice::kUndecided ||
        s.archiver_choice == ArchiverChoice::kExternal) {
      const bool internal_zip = s.config.Get(config::kUseInternalZipper);
      identified = s.archivers.Identify(request.archive, internal_zip);
      if (identified == -1) {
        ShowProblem(env, session::problem::kArchiveNotRecognised, request.archive);
        ArchiveOutcome refused;
        refused.refused = true;
        return refused;
      }
      s.archiver_choice =
          internal_zip && identified == 1 ? ArchiverChoice::kInternal : ArchiverChoice::kUndecided;
    }
  } else {
    s.archiver_choice = ArchiverChoice::kExternal;
  }

  const std::optional<struct timespec> date =
      request.keep_date ? ModificationTime(request.archive) : std::nullopt;
  ArchiveOutcome out;
  if (s.archiver_choice == ArchiverChoice::kInternal) {
    out.command = SubstituteForDisplay(kLibraryTemplate, request.archive, SpecText(request.spec));
    s.log.Write(platform::PadRight(OperationLogName(op), 10) + ": " + out.command);
    LibraryRun run(env, request, dir);
    const std::string command = out.command;
    out = run.Run();
    out.command = command;
    if (!out.ok) {
      std::string text = platform::StatusText(out.zip_status);
      const std::string cause = SystemCause(
          request.archive, op != ArchiveOperation::kExtract && op != ArchiveOperation::kView);
      if (!cause.empty()) text += " (" + cause + ")";
      s.log.Write(platform::PadRight(OperationLogName(op), 10) + ": status " +
                  std::to_string(out.zip_status) + " " + text);
      ShowProblem(env, session::problem::kZipLibraryError, request.archive,
                  std::to_string(out.zip_status), text);
    }
  } else {
    std::string tmpl = ConfiguredCommand(s.config, op);
    if (identified > 1) tmpl = s.archivers.Command(identified, CommandOperation(op));
    FileSpec spec = IsAdd(op) ? NamesToAdd(request.spec, dir) : request.spec;
    if (IsAdd(op) && spec.empty()) {
      out.ok = true;  // nothing to add, as the library's "No files to compress"
    } else if (tmpl.empty()) {
      s.log.Write(platform::PadRight(OperationLogName(op), 10) + ": " + "no command for " +
                  request.archive);
      out.refused = true;
    } else {
      out = RunExternal(env, op, SubstituteArchiveCommand(tmpl, request.archive, spec), dir,
                        request.message, request.problem);
    }
  }
  if (date) RestoreModificationTime(request.archive, *date);
  return out;
}

}  // namespace poread::intake
