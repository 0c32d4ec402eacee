/*
 * Lets the user choose a packet and prepares the session for it. NewPacketChoice stores the packet
 * and companion names, identifies the archive and hands the archiver number to TakeCommands, which
 * copies the commands into the configuration. An existing reply archive is looked at last, because
 * its ADD command must replace the one just copied.
 */
#include "intake/packet_list/packet_selection.h"

#include <array>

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

// Puts the commands of archiver definition `number` into the configuration. A command
// too long for its setting is refused with a notice (false).
bool TakeCommands(IntakeEnv& env, int number) {
  IntakeSession& s = env.session;
  const std::array<ArchiveOperation, 4> ops = {ArchiveOperation::kExtract, ArchiveOperation::kAdd,
                                               ArchiveOperation::kDelete, ArchiveOperation::kView};
  // All four commands are checked before the first is stored, so a refusal leaves the
  // configuration as it was instead of mixing two archivers.
  for (std::size_t i = 0; i < ops.size(); ++i) {
    const std::string& command = s.archivers.Command(number, ops[i]);
    if (!config::ConfigRecord::Fits(kArchiverCommandFields[i], command)) {
      pf::TimedNotice(env.kit, "The archiver command \"" + command + "\" is longer than " +
                                   std::to_string(kArchiverCommandFields[i].capacity) +
                                   " characters; change it in the archiver definitions.");
      return false;
    }
  }
  for (std::size_t i = 0; i < ops.size(); ++i) {
    s.config.Set(kArchiverCommandFields[i], s.archivers.Command(number, ops[i]));
  }
  return true;
}

}  // namespace

int NewPacketChoice(IntakeEnv& env, const ChooserSpeech* speech) {
  IntakeSession& s = env.session;
  const std::string name = ChoosePacket(env, s.config.Get(config::kSearchSpecification), speech);
  // An empty name or a quit request leaves the session's file names untouched.
  if (name.empty() || s.quit) return -1;

  const bool rep_only = s.config.Get(config::kUseRepExtensionOnly);
  const CompanionNames names = CompanionsOf(name, rep_only);
  s.packet_file = name;
  s.reply_file = names.reply;
  s.hold_file = names.hold;
  s.bif_file = names.bif;

  // With the detector off, the commands already in the configuration stay in force.
  if (!s.config.Get(config::kUseArchiverDetector)) return 0;
  const bool internal_zip = s.config.Get(config::kUseInternalZipper);
  const std::string packet_path = s.packet_dir + s.packet_file;
  const int archiver = s.archivers.Identify(packet_path, internal_zip);
  if (archiver < 1) {
    ShowProblem(env, session::problem::kArchiveNotRecognised, packet_path);
    // The failed packet is cleared from the session; the companion names set above remain.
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
    // Replaces the compression command alone, so replies are added with the archiver their
    // existing archive was made for, while extraction still follows the packet.
    if (reply_archiver >= 1 && config::ConfigRecord::Fits(config::kCompressionCommand, add)) {
      s.config.Set(config::kCompressionCommand, add);
    } else if (reply_archiver < 1) {
      // An unrecognised reply archive is reported but does not undo the choice: the function still
      // returns 0.
      ShowProblem(env, session::problem::kArchiveNotRecognised, reply->path.string());
    }
  }
  return 0;
}

}  // namespace poread::intake
