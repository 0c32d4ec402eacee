#include "intake/lifecycle/packet_close.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "intake/archives/file_copy.h"
#include "intake/lifecycle/packet_open.h"
#include "intake/lifecycle/packet_session.h"
#include "platform/kit/notice.h"
#include "platform/os/dos_files.h"
#include "session/services/problem_ids.h"
#include "session/services/text_ids.h"
#include "store/messages/mail_fdx.h"

namespace poread::intake {
namespace {

namespace fs = std::filesystem;

// A packing step that failed before any archiver ran: problem 6 with the system error.
void PackingProblem(IntakeEnv& env, int err) {
  ShowProblem(env, session::problem::kPackRepliesFailed, "0", std::to_string(err),
              OperationLogName(ArchiveOperation::kAdd));
}

bool IsRegularFile(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool Present(const std::string& work, std::string_view masks) {
  return !NamesMatching(masks, work).empty();
}

// The names of the files of the work directory matching the masks, each once.
std::vector<std::string> Names(const std::string& work, std::string_view masks) {
  std::vector<std::string> names;
  for (const SpecWord& word : NamesMatching(masks, work)) {
    if (IsRegularFile(fs::path(work) / word.text)) names.push_back(word.text);
  }
  return names;
}

void AddOnce(std::vector<std::string>& names, const std::vector<std::string>& more) {
  for (const std::string& name : more) {
    bool seen = false;
    for (const std::string& n : names) seen = seen || n == name;
    if (!seen) names.push_back(name);
  }
}

// An archive built under a temporary name from links in a staging directory, put in
// place by Commit. Until then nothing outside the staging directory and the temporary
// archive is changed; a builder that is not committed removes both.
class ArchiveBuilder {
 public:
  ArchiveBuilder(IntakeEnv& env, std::string final_path)
      : env_(env),
        work_(platform::WithTrailingSlash(env.session.work_dir)),
        final_(std::move(final_path)),
        temp_(TemporaryArchivePath(final_)) {}
  ~ArchiveBuilder() {
    if (!committed_) ::unlink(temp_.c_str());
    if (!stage_.empty()) {
      std::error_code ec;
      fs::remove_all(stage_, ec);
    }
  }
  ArchiveBuilder(const ArchiveBuilder&) = delete;
  ArchiveBuilder& operator=(const ArchiveBuilder&) = delete;

  // Makes the staging directory; 0 or an errno.
  int Begin() {
    // A temporary archive left by an interrupted run is ours to replace.
    ::unlink(temp_.c_str());
    std::string pattern = work_ + ".poread-pack-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) return errno;
    stage_ = pattern + "/";
    return 0;
  }

  // Puts a file of the work directory into the staging directory; 0 or an errno.
  int Stage(const std::string& name) {
    const std::string from = work_ + name;
    const std::string to = stage_ + name;
    if (::link(from.c_str(), to.c_str()) != 0) {
      if (const int err = CopyFileSafely(from, to)) return err;
    }
    staged_.push_back(name);
    return 0;
  }

  // Adds staged files to the temporary archive.
  ArchiveOutcome Add(const std::vector<std::string>& names, std::string message, int problem) {
    ArchiveRequest request;
    request.operation = ArchiveOperation::kAdd;
    request.archive = temp_;
    for (const std::string& name : names) request.spec.push_back(LiteralName(name));
    request.message = std::move(message);
    request.problem = problem;
    request.directory = stage_;
    return RunArchiveOperation(env_, request);
  }

  // Renames the temporary archive over the final name, then removes from the work
  // directory the files the archiver moved into the archive. 0 or an errno.
  int Commit() {
    if (!platform::FileExists(temp_)) return ENOENT;
    if (::rename(temp_.c_str(), final_.c_str()) != 0) return errno;
    committed_ = true;
    for (const std::string& name : staged_) {
      struct stat st {};
      if (::lstat((stage_ + name).c_str(), &st) != 0 && errno == ENOENT) {
        ::unlink((work_ + name).c_str());
      }
    }
    return 0;
  }

 private:
  IntakeEnv& env_;
  std::string work_;
  std::string final_;
  std::string temp_;
  std::string stage_;
  std::vector<std::string> staged_;
  bool committed_ = false;
};

// The upload list's first words, in order.
std::vector<std::string> UploadNames(const fs::path& list) {
  std::vector<std::string> names;
  std::ifstream in(list, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos) continue;
    const std::size_t end = line.find_first_of(" \t\r", first);
    names.push_back(line.substr(first, end == std::string::npos ? std::string::npos : end - first));
  }
  return names;
}

// What goes into one archive.
struct PackJob {
  std::string name;                ///< the archive's name in the reply directory
  const char* backup_extension;    ///< "R$$" or "H$$"
  std::vector<std::string> names;  ///< files of the work directory
  bool outgoing = false;           ///< something is to be sent
  bool uploads = false;            ///< POFILE.FAT is to be worked through
  int message = 0;
};

// Packs one archive; false when packing failed (and nothing was deleted).
bool Pack(IntakeEnv& env, const PackJob& job) {
  IntakeSession& s = env.session;
  if (job.name.empty()) return true;
  const std::string work = platform::WithTrailingSlash(s.work_dir);
  const fs::path wanted = fs::path(s.reply_dir) / job.name;
  const std::string final_path = platform::ResolveNoCase(wanted).value_or(wanted).string();
  const bool old_exists = IsRegularFile(final_path);

  if (old_exists && s.config.Get(config::kBackupLastReplyFile)) {
    const std::string backup = platform::ForceExtension(final_path, job.backup_extension);
    if (const int err = CopyFileSafely(final_path, backup)) {
      PackingProblem(env, err);
      return false;
    }
  }
  if (!job.outgoing) {
    // Nothing to send: the old archive's replies were all brought back into the work
    // directory (or deleted by the user), so it goes.
    if (old_exists) ::unlink(final_path.c_str());
    return true;
  }

  ArchiveBuilder builder(env, final_path);
  if (const int err = builder.Begin()) {
    PackingProblem(env, err);
    return false;
  }
  std::vector<std::string> names = job.names;
  if (job.uploads) {
    const std::optional<fs::path> list = platform::FindNoCase(work, "POFILE.FAT");
    for (const std::string& upload : list ? UploadNames(*list) : std::vector<std::string>{}) {
      const std::string source = upload.front() == '/' ? upload : s.startup_path + upload;
      const std::string base = platform::SplitPath(upload).name + platform::SplitPath(upload).ext;
      if (base.empty() || !platform::FileExists(source)) {
        platform::TimedNotice(env.kit, TextWith(s, session::text::kUploadFileMissing, upload), 0);
        continue;
      }
      int err = CopyFileSafely(source, work + base);
      if (err == 0) err = builder.Stage(base);
      if (err != 0) {
        ShowProblem(env, session::problem::kUploadAddFailed, "0", base, job.name);
        continue;
      }
      const ArchiveOutcome added =
          builder.Add({base}, TextWith(s, session::text::kAddingUploadFile, base), 0);
      if (!added.ok) {
        ShowProblem(env, session::problem::kUploadAddFailed,
                    std::to_string(added.library ? added.zip_status : added.run.exit_code), base,
                    job.name);
      }
    }
    AddOnce(names, Names(work, "*.fat"));
  }

  for (const std::string& name : names) {
    if (const int err = builder.Stage(name)) {
      PackingProblem(env, err);
      return false;
    }
  }
  const ArchiveOutcome outcome =
      builder.Add(names, s.Text(job.message), session::problem::kPackRepliesFailed);
  if (!outcome.ok) return false;
  if (const int err = builder.Commit()) {
    PackingProblem(env, err);
    return false;
  }
  return true;
}

bool PackReplies(IntakeEnv& env, const PacketCloseState& state, const std::string& msg_file) {
  const IntakeSession& s = env.session;
  const std::string work = platform::WithTrailingSlash(s.work_dir);
  PackJob job;
  job.name = s.reply_file;
  job.backup_extension = "R$$";
  job.message = session::text::kPackingReplies;
  bool replies = false;
  if (state.qwk_reply) {
    const std::optional<fs::path> msg = platform::FindNoCase(work, msg_file);
    if (msg && IsRegularFile(*msg)) {
      job.names.push_back(msg->filename().string());
      replies = true;
    }
  } else {
    AddOnce(job.names, Names(work, "!*.*"));
    replies = !job.names.empty();
    if (platform::FindNoCase(work, "POAREAS.ADX")) AddOnce(job.names, Names(work, "*.adx"));
  }
  for (const char* masks : {"rusr*.*", "*.req", "o*.cfg", "*.edi"}) {
    AddOnce(job.names, Names(work, masks));
  }
  job.uploads = platform::FindNoCase(work, "POFILE.FAT").has_value();
  job.outgoing = replies || Present(work, "rusr*.*") || Present(work, "pof*.req") ||
                 Present(work, "pof*.fat") || Present(work, "*.edi") || Present(work, "off*.cfg");
  return Pack(env, job);
}

bool PackHeld(IntakeEnv& env) {
  const IntakeSession& s = env.session;
  PackJob job;
  job.name = s.hold_file;
  job.backup_extension = "H$$";
  job.message = session::text::kPackingHeldReplies;
  job.names = Names(platform::WithTrailingSlash(s.work_dir), "$*.*");
  job.outgoing = !job.names.empty();
  return Pack(env, job);
}

// The sentence for a reading state that stays in the work folder, with its cause.
std::string StateKeptText(const std::string& cause) {
  return cause + ": your reading state is kept in the work folder and stored next time";
}

// Why the packet cannot take its files back now, before the archiver is asked to try:
// empty when nothing stands in the way.
std::string StoreObstacle(const std::string& packet, std::uintmax_t incoming) {
  const fs::path file(packet);
  const std::string dir = file.has_parent_path() ? file.parent_path().string() : ".";
  if (::access(dir.c_str(), W_OK) != 0 && (errno == EROFS || errno == EACCES || errno == EPERM)) {
    return "The inbound folder is read-only";
  }
  if (::access(packet.c_str(), W_OK) != 0 && errno != ENOENT) {
    return "The packet " + packet + " cannot be written (" + std::strerror(errno) + ")";
  }
  // The archive is rewritten beside the old one before it replaces it.
  std::error_code size_error;
  std::error_code space_error;
  const std::uintmax_t size = fs::file_size(file, size_error);
  const fs::space_info space = fs::space(dir, space_error);
  const std::uintmax_t needed = (size_error ? 0 : size) + incoming;
  if (!space_error && space.available < needed) return "The inbound disk is full";
  return {};
}

// Puts the reader's index, and the mail files rewritten by mail removal, back into the
// packet, or takes the mail out of it when all of it was removed. Returns what went wrong
// (the sentence for the user; empty when done or when nothing needed storing).
std::string StoreIntoPacket(IntakeEnv& env, const PacketCloseState& state) {
  IntakeSession& s = env.session;
  const bool tracking = s.config.Get(config::kAreaListTracking) != 0;
  if (!state.mail_removed && !(state.index_changed && tracking)) return {};
  const std::string work = platform::WithTrailingSlash(s.work_dir);

  ArchiveRequest request;
  request.archive = s.packet_dir + s.packet_file;
  request.directory = work;
  if (state.all_mail_removed && s.message_base_missing) {
    if (std::string obstacle = StoreObstacle(request.archive, 0); !obstacle.empty()) {
      return StateKeptText(obstacle);
    }
    request.operation = ArchiveOperation::kDelete;
    request.spec = ProgramMasks(state.qwk_packet ? "MESSA*.DAT *.NDX" : "MAIL*.*");
    if (!RunArchiveOperation(env, request).ok) {
      return StateKeptText("The mail could not be taken out of " + request.archive);
    }
    return {};
  }
  const store::MessageIndex& index = s.packet.index;
  if (!state.mail_removed && (!index.exists() || index.MsgCount() == 0)) return {};
  errno = 0;
  if (!SaveMessageIndex(s)) {
    const int err = errno;
    return "The reading state could not be written to the work folder (" +
           std::string(err != 0 ? std::strerror(err) : "write failed") +
           "): the work folder is kept with the state saved last";
  }
  std::string masks = store::kMailFdxName;
  if (state.mail_removed) masks += state.qwk_packet ? " MES*.DAT HEADERS.DAT" : " MAIL*.* BRD*.DAT";
  std::uintmax_t incoming = 0;
  for (const SpecWord& word : NamesMatching(masks, work)) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(fs::path(work) / word.text, ec);
    if (!ec) incoming += size;
  }
  if (std::string obstacle = StoreObstacle(request.archive, incoming); !obstacle.empty()) {
    return StateKeptText(obstacle);
  }
  request.operation = ArchiveOperation::kAdd;
  request.spec = ProgramMasks(masks);
  request.message = s.Text(session::text::kStoringIndexInPacket);
  request.keep_date = true;
  request.deflate_level = kStateDeflateLevel;
  if (!RunArchiveOperation(env, request).ok) {
    return StateKeptText("The reading state could not be stored in " + request.archive);
  }
  if (!state.mail_removed || !state.qwk_packet) return {};
  // The removal deleted the NDX files, which no longer match the rewritten MESSAGES.DAT;
  // the packet's copies go too (it is read again through MAIL.FDX).
  request.operation = ArchiveOperation::kDelete;
  request.spec = ProgramMasks("*.NDX");
  request.message.clear();
  if (!RunArchiveOperation(env, request).ok) {
    return StateKeptText("The old message indexes could not be taken out of " + request.archive);
  }
  return {};
}

}  // namespace

std::string TemporaryArchivePath(const std::string& final_path) {
  const platform::PathParts parts = platform::SplitPath(final_path);
  return parts.dir + ".poread-" + parts.name + parts.ext;
}

CloseOutcome ClosePacket(IntakeEnv& env, const PacketCloseState& state,
                         const QwkReplyBuilder& build_qwk_reply) {
  IntakeSession& s = env.session;
  CloseOutcome out;
  if (!s.packet_open) return out;
  out.was_open = true;

  CloseMessageBase(s);
  bool failed = false;
  const std::string msg_file = state.packet_id + ".MSG";
  if (state.qwk_reply) {
    QwkReplyResult built;
    if (build_qwk_reply) {
      built = build_qwk_reply(msg_file);
    } else if (const std::vector<std::string> replies =
                   Names(platform::WithTrailingSlash(s.work_dir), "!*.*");
               !replies.empty()) {
      // Nothing can turn the stored replies into the reply file.
      built = QwkReplyResult{false, replies.front(), ENOENT};
    }
    if (!built.ok) {
      // The stored replies are not in the reply file: packing now would lose them.
      ShowProblem(env, session::problem::kQwkReplyFileFailed, built.failed_file,
                  std::to_string(built.error));
      failed = true;
    }
  }

  if (s.direct_open) {
    errno = 0;
    if (s.packet.index.exists() && s.packet.index.MsgCount() > 0 && !SaveMessageIndex(s)) {
      const int err = errno;
      const std::string text = "The reading state could not be written to the work folder (" +
                               std::string(err != 0 ? std::strerror(err) : "write failed") + ")";
      s.log.Write(text);
      platform::TimedNotice(env.kit, text);
    }
    ReturnToStartDirectory(env);
  } else {
    // The reading state goes into the packet first: when it cannot, nothing is packed
    // and the work directory stays whole (with PSESSION.DAT) for the next close to store.
    if (!failed) {
      if (const std::string kept = StoreIntoPacket(env, state); !kept.empty()) {
        s.log.Write(kept);
        platform::TimedNotice(env.kit, kept);
        failed = true;
      }
    }
    if (!failed) failed = !PackReplies(env, state, msg_file);
    if (!failed) failed = !PackHeld(env);
    if (!failed) {
      if (s.config.Get(config::kKeepBbsInformation)) SavePacketStatistics(s);
      LeaveWorkDirectory(env);
    } else {
      // Everything stays in the work directory for the next start to offer back.
      ReturnToStartDirectory(env);
    }
  }

  s.packet_file.clear();
  ReleasePacket(s);
  s.ticker.Reset(env.kit.screen());
  out.packing_failed = failed;
  if (!failed) DeleteSessionFile(s);
  return out;
}

}  // namespace poread::intake
