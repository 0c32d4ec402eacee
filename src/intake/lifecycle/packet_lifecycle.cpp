/*
 * Carries a packet from choice to close. SelectAndOpen closes the open packet, resumes or chooses
 * another and unpacks it if new, while OpenDirect enters a work directory that is unpacked
 * already; both end in Open. Open recognises the packet, checks its password and records how the
 * message index stood, and Close measures the index against that record to tell ClosePacket what
 * must be stored. KeepReadingState saves the index in between by a separate change count, so its
 * saves do not hide a change from Close.
 */
#include "intake/lifecycle/packet_lifecycle.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

#include "config/record/config_record.h"
#include "intake/lifecycle/packet_open.h"
#include "intake/lifecycle/packet_session.h"
#include "intake/packet_list/bbs_info.h"
#include "intake/packet_list/packet_selection.h"
#include "platform/kit/notice.h"
#include "platform/os/dos_files.h"
#include "session/services/problem_ids.h"
#include "session/services/program_files.h"
#include "store/messages/mail_fdx.h"

namespace poread::intake {
namespace {

namespace pf = poread::platform;

// The BBS-file step of packet selection: the packet's BIF file may name a configuration
// file, which replaces the running configuration (the archiver commands fixed for this
// packet stay in force). Returns what was read of the BIF file.
BbsInfoRead TakeBbsConfiguration(IntakeEnv& env) {
  IntakeSession& s = env.session;
  BbsInfoRead bif = ReadBbsInfo(s.packet_dir + s.bif_file);
  if (!bif.ok()) return bif;
  s.cfg_file = s.def_cfg_file;
  if (bif.record.ConfigFile.empty()) return bif;
  s.cfg_file = session::LocateBbsFile(env.file_context(), bif.record.ConfigFile, "CFG");
  // Loading replaces the whole record, so the packet's archiver commands are set aside here and
  // put back afterwards.
  std::array<std::string, kArchiverCommandFields.size()> commands;
  for (std::size_t i = 0; i < commands.size(); ++i) {
    commands[i] = s.config.Get(kArchiverCommandFields[i]);
  }
  // Loaded into a copy, so a file that cannot be read leaves the running configuration as it was.
  config::ConfigRecord loaded = s.config;
  if (config::LoadConfig(loaded, s.cfg_file) == 0) {
    s.config = loaded;
    for (std::size_t i = 0; i < commands.size(); ++i) {
      s.config.Set(kArchiverCommandFields[i], commands[i]);
    }
  } else {
    pf::TimedNotice(env.kit, "The configuration file " + s.cfg_file + " could not be read.");
  }
  return bif;
}

}  // namespace

bool PacketLifecycle::SelectAndOpen(IntakeEnv& env, bool bbs_file_step,
                                    const ChooserSpeech* speech) {
  IntakeSession& s = env.session;
  if (s.direct_open) {
    session::ShowWarning(env.reports, env.report_settings(), session::problem::kDirectPacketFixed);
    return s.packet_open;
  }
  // Closing must come before choosing: ClosePacket clears packet_file and would wipe out a new
  // choice.
  if (s.packet_open) Close(env);

  const int chosen = ResumeOrChoose(env, [&env, speech] { return NewPacketChoice(env, speech); });
  if (chosen < 0) return false;
  const bool resumed = chosen == 1;
  if (!resumed) {
    if (!UnpackPacket(env)) return false;
    // From here a session that is killed is offered back at the next start.
    WriteSessionFile(env);
  }

  // Taken before Open, which already reads settings from the configuration, such as the ticker
  // tape switch.
  const BbsInfoRead bif = bbs_file_step ? TakeBbsConfiguration(env) : BbsInfoRead{};
  s.packet_open = Open(env, resumed);
  // A new packet that did not open has left the work directory: nothing to resume.
  if (!s.packet_open && !resumed) DeleteSessionFile(s);
  if (s.packet_open && bif.ok() && !bif.record.MenuFile.empty()) {
    s.menu_file = session::LocateBbsFile(env.file_context(), bif.record.MenuFile, "LIB");
  }
  return s.packet_open;
}

bool PacketLifecycle::OpenDirect(IntakeEnv& env) {
  IntakeSession& s = env.session;
  const std::string work = pf::WithTrailingSlash(s.work_dir);
  if (!pf::DirectoryExists(work) || ::chdir(work.c_str()) != 0) {
    ShowProblem(env, session::problem::kWorkDirUnavailable,
                pf::DirectoryExists(work) ? std::to_string(errno) : "3", work);
    s.packet_open = false;
    return false;
  }
  if (s.packet_dir.empty()) s.packet_dir = s.startup_path;
  if (s.reply_dir.empty()) s.reply_dir = s.startup_path;
  s.packet_open = true;
  // Passed as resumed, so a refused password ends in ReturnToStartDirectory and the unpacked files
  // stay.
  s.packet_open = Open(env, true);
  return s.packet_open;
}

bool PacketLifecycle::Open(IntakeEnv& env, bool resumed) {
  IntakeSession& s = env.session;
  const RecognitionResult result = RecognisePacket(env, resumed, hooks_.split_qwk_reply);
  switch (result.outcome) {
    case Recognition::kNotOpened:
      s.packet_open = false;
      return false;
    case Recognition::kNoControlFile:
      HandleNoControlFile(env);
      return false;
    case Recognition::kOpened:
      break;
  }
  // The stored password is known only after recognition, so a refusal has to release the packet
  // again.
  if (!PacketPasswordAccepted(env, result.stored_password)) {
    ReleasePacket(s);
    if (resumed || s.direct_open) {
      // The work directory may hold replies of the interrupted session: it stays, and so
      // does PSESSION.DAT.
      ReturnToStartDirectory(env);
    } else {
      LeaveWorkDirectory(env);
    }
    return false;
  }

  FinishPacketOpening(s);
  // After a resume the packet still holds the index of before the interrupted session.
  index_at_open_ = resumed ? std::vector<std::uint8_t>{} : store::MailFdxBytes(s.packet.index);
  // KeepReadingState compares this count, Close the bytes in index_at_open_.
  index_saved_changes_ = s.packet.index.Changes();
  index_saved_at_ = env.kit.Ticks();
  index_save_failed_ = false;
  mail_removed_ = all_mail_removed_ = false;
  // Runs after the index was recorded, so a change the hook makes to it counts as one to store.
  if (hooks_.after_open) hooks_.after_open();
  if (!s.config.Get(config::kTurnOffTickerTape)) {
    s.ticker.Reset(env.kit.screen());
    s.ticker.Load(s.work_dir + kTickerTapeName, env.kit.Ticks());
  }
  s.packet_open = true;
  WriteSessionFile(env);
  return true;
}

CloseOutcome PacketLifecycle::Close(IntakeEnv& env) {
  IntakeSession& s = env.session;
  if (!s.packet_open) return {};
  // Runs before the state is gathered, so what the hook changes in the index is still seen below.
  if (hooks_.before_close) hooks_.before_close();

  // The state must be filled before ClosePacket, which closes the message base and releases the
  // packet.
  const store::PacketDescription& d = s.packet.description;
  PacketCloseState state;
  state.qwk_packet = d.PacketType == store::kPacketQwk;
  state.qwk_reply = d.ReplyFormat == store::kPacketQwk;
  state.packet_id = d.PacketId;
  state.mail_removed = mail_removed_;
  state.all_mail_removed = all_mail_removed_;
  state.index_changed = IndexChanged(s.packet.index);
  const CloseOutcome closed = ClosePacket(env, state, hooks_.build_qwk_reply);
  index_at_open_.clear();
  mail_removed_ = all_mail_removed_ = false;
  return closed;
}

// Once set, "all" survives later calls: false, true, false leaves both flags set until the next
// Open or Close.
void PacketLifecycle::NoteMailRemoved(bool all) {
  mail_removed_ = true;
  all_mail_removed_ = all_mail_removed_ || all;
}

// After a resume the recorded bytes are empty, so an index that yields any bytes counts as
// changed.
bool PacketLifecycle::IndexChanged(const store::MessageIndex& index) const {
  return store::MailFdxBytes(index) != index_at_open_;
}

std::string PacketLifecycle::KeepReadingState(const store::MessageIndex& index,
                                              const std::string& work_dir, std::uint32_t now) {
  constexpr std::uint32_t kTicksPerSecond = 18;
  // With the last attempt at tick 100, a changed index waits at 117 (17 ticks) and is saved at
  // 118.
  if (index.Changes() == index_saved_changes_ || now - index_saved_at_ < kTicksPerSecond) return {};
  if (!index.exists() || index.MsgCount() == 0) return {};
  // Set before the attempt, so a failing save also waits; the change count moves only on success,
  // which keeps the retry alive.
  index_saved_at_ = now;
  errno = 0;
  if (store::SaveMailFdx(index, work_dir) == 0) {
    index_saved_changes_ = index.Changes();
    index_save_failed_ = false;
    return {};
  }
  const int err = errno;
  // Only the first of a run of failures returns a sentence; a successful save rearms it.
  if (index_save_failed_) return {};
  index_save_failed_ = true;
  return "The reading state could not be saved in the work folder " + work_dir + " (" +
         (err != 0 ? std::string(std::strerror(err)) : std::string("write failed")) +
         "): it is kept in memory and saved again as you read";
}

}  // namespace poread::intake
