#include "intake/packet_list/packet_selection.h"

#include <array>

#include "intake/lifecycle/packet_close.h"
#include "intake/lifecycle/packet_session.h"
#include "intake/packet_list/bbs_info.h"
#include "intake/packet_list/file_facts.h"
#include "intake/packet_list/packet_names.h"
#include "platform/kit/notice.h"
#include "platform/os/dos_files.h"
#include "session/services/problem_ids.h"
#include "session/services/program_files.h"
#include "store/messages/packet_description.h"

namespace poread::intake {
namespace {

namespace pf = poread::platform;

// The four command settings of the configuration, in the order extract, add, delete,
// view.
constexpr std::array<config::StringField, 4> kCommandFields = {
    config::kExpansionCommand, config::kCompressionCommand, config::kDeletionCommand,
    config::kViewCommand};

session::ProgramFileContext FilesOf(const session::Session& s) {
  session::ProgramFileContext ctx;
  ctx.startup_path = s.startup_path;
  ctx.program_path = s.program_path;
  ctx.search_path = s.search_path;
  ctx.system_path = s.config.Get(config::kPondraSystemPath);
  ctx.work_dir = s.work_dir;
  return ctx;
}

// Puts the commands of archiver definition `number` into the configuration. A command
// too long for its setting is refused with a notice (false).
bool TakeCommands(IntakeEnv& env, int number) {
  session::Session& s = env.session;
  const std::array<ArchiveOperation, 4> ops = {ArchiveOperation::kExtract, ArchiveOperation::kAdd,
                                               ArchiveOperation::kDelete, ArchiveOperation::kView};
  for (std::size_t i = 0; i < ops.size(); ++i) {
    const std::string& command = s.archivers.Command(number, ops[i]);
    if (!config::ConfigRecord::Fits(kCommandFields[i], command)) {
      pf::TimedNotice(env.kit, "The archiver command \"" + command + "\" is longer than " +
                                   std::to_string(kCommandFields[i].capacity) +
                                   " characters; change it in the archiver definitions.");
      return false;
    }
  }
  for (std::size_t i = 0; i < ops.size(); ++i) {
    s.config.Set(kCommandFields[i], s.archivers.Command(number, ops[i]));
  }
  return true;
}

void ClosePacketFromDescription(IntakeEnv& env) {
  const store::PacketDescription& d = env.session.packet.description;
  PacketCloseState state;
  state.qwk_packet = d.PacketType == store::kPacketQwk;
  state.qwk_reply = d.ReplyFormat == store::kPacketQwk;
  state.packet_id = d.PacketId;
  ClosePacket(env, state, PacketCloseHooks{});
}

}  // namespace

int NewPacketChoice(IntakeEnv& env, const ChooserSpeech* speech) {
  session::Session& s = env.session;
  const std::string name = ChoosePacket(env, s.config.Get(config::kSearchSpecification), speech);
  if (name.empty() || s.quit) return -1;

  const bool rep_only = s.config.Get(config::kUseRepExtensionOnly);
  const CompanionNames names = CompanionsOf(name, rep_only);
  s.packet_file = name;
  s.reply_file = names.reply;
  s.hold_file = names.hold;
  s.bif_file = names.bif;

  if (!s.config.Get(config::kUseArchiverDetector)) return 0;
  const bool internal_zip = s.config.Get(config::kUseInternalZipper);
  const std::string packet_path = s.packet_dir + s.packet_file;
  const int archiver = s.archivers.Identify(packet_path, internal_zip);
  if (archiver < 1) {
    session::ShowProblem(env.reports, ReportSettingsOf(s), session::problem::kArchiveNotRecognised,
                         packet_path);
    s.packet_file.clear();
    return -1;
  }
  if (!TakeCommands(env, archiver)) {
    s.packet_file.clear();
    return -1;
  }
  if (const std::optional<FileFacts> reply = StatFile(s.reply_dir + s.reply_file)) {
    const int reply_archiver = s.archivers.Identify(reply->path, internal_zip);
    const std::string& add = s.archivers.Command(reply_archiver, ArchiveOperation::kAdd);
    if (reply_archiver >= 1 && config::ConfigRecord::Fits(config::kCompressionCommand, add)) {
      s.config.Set(config::kCompressionCommand, add);
    } else if (reply_archiver < 1) {
      session::ShowProblem(env.reports, ReportSettingsOf(s),
                           session::problem::kArchiveNotRecognised, reply->path.string());
    }
  }
  return 0;
}

bool SelectAndOpen(IntakeEnv& env, bool bbs_file_step, const SelectionHooks& hooks,
                   const ChooserSpeech* speech) {
  session::Session& s = env.session;
  if (s.direct_open) {
    session::ShowWarning(env.reports, ReportSettingsOf(s), session::problem::kDirectPacketFixed);
    return s.packet_open;
  }
  if (s.packet_open) {
    if (hooks.close_packet) {
      hooks.close_packet();
    } else {
      ClosePacketFromDescription(env);
    }
  }

  const int chosen = ResumeOrChoose(env, [&env, speech] { return NewPacketChoice(env, speech); });
  if (chosen < 0) return false;
  const bool resumed = chosen == 1;
  if (!resumed && !UnpackPacket(env)) return false;

  BbsInfoRead bif;
  if (bbs_file_step) {
    bif = ReadBbsInfo(s.packet_dir + s.bif_file);
    if (bif.ok()) {
      s.cfg_file = s.def_cfg_file;
      if (!bif.record.ConfigFile.empty()) {
        s.cfg_file = session::LocateBbsFile(FilesOf(s), bif.record.ConfigFile, "CFG");
        // The BBS's configuration replaces the running one; the archiver commands fixed
        // for this packet stay in force.
        std::array<std::string, 4> commands;
        for (std::size_t i = 0; i < commands.size(); ++i) {
          commands[i] = s.config.Get(kCommandFields[i]);
        }
        config::ConfigRecord loaded = s.config;
        if (config::LoadConfig(loaded, s.cfg_file) == 0) {
          s.config = loaded;
          for (std::size_t i = 0; i < commands.size(); ++i) {
            s.config.Set(kCommandFields[i], commands[i]);
          }
        } else {
          pf::TimedNotice(env.kit, "The configuration file " + s.cfg_file + " could not be read.");
        }
      }
    }
  }

  if (hooks.open_packet) {
    s.packet_open = hooks.open_packet(resumed);
  } else {
    s.packet_open = true;
    s.message_base_missing = true;
  }

  if (s.packet_open && bif.ok() && !bif.record.MenuFile.empty()) {
    s.menu_file = session::LocateBbsFile(FilesOf(s), bif.record.MenuFile, "LIB");
  }
  return s.packet_open;
}

}  // namespace poread::intake
