/*
 * Connects the session to the code that writes outgoing mail. OutboundContextOf gathers settings,
 * texts, colours and the open packet into one context and adds callbacks for problems, node
 * lookups and programs. For QWK packets, SplitBackEarlierReplies turns a reply file into stored
 * replies and BuildQwkReplyFile converts stored replies into a reply file. Both take the packet
 * ID, conference number width, line break character and reply style from the same session fields,
 * which keeps the two directions in step. AddReplyFileHooks hands both to the packet lifecycle.
 */
#include "session/wiring/outbound_services.h"

#include "config/record/colour_record.h"
#include "config/runner/command_runner.h"
#include "intake/archives/archive_operation.h"
#include "outbound/qwk/qwk_reply_file.h"
#include "outbound/replies/reply_files.h"
#include "platform/text/text.h"
#include "session/services/problem_ids.h"
#include "session/services/problem_window.h"
#include "session/services/text_ids.h"
#include "session/wiring/session_contexts.h"
#include "store/nodelist/nodelist.h"

namespace poread::session {
namespace {

// The trimmed copy serves the test alone: a setting that is empty or blank falls back to the
// program directory, while another value is returned exactly as entered.
std::string NodelistDirectory(const Session& s) {
  std::string dir = s.config.Get(config::kPondraNodelistPath);
  if (platform::TrimControlsAndBlanks(dir).empty()) dir = s.program_path;
  return dir;
}

// The nodelist's answer for a netmail carbon copy: nothing when it does not know the
// name (the writer then says so), the address chosen otherwise.
std::optional<std::string> FindNode(Session& s, platform::Kit& kit, std::string_view name) {
  // This search runs without a window and only tells whether the name is known. A name with
  // matches is looked up again by LookUpNode, so nullopt means either an unknown name or a lookup
  // that ended without an address.
  if (store::SearchNodelist(NodelistDirectory(s), name).matches.empty()) return std::nullopt;
  return LookUpNode(s, kit, name);
}

}  // namespace

std::optional<std::string> LookUpNode(Session& s, platform::Kit& kit, std::string_view name) {
  const std::string dir = NodelistDirectory(s);
  // The window object is named so that it lives until the function returns and spans the whole
  // lookup; an unnamed temporary would be gone before the search began.
  intake::MessageWindow searching(kit, config::DialogColours(s.colours),
                                  s.language.Format(text::kNodelistSearching, name));
  const store::NodelistChoice choice =
      store::NodelistLookup(kit, s.language, s.colours.Get(config::kPickListColours), dir,
                            s.Text(text::kNodelistPickTitle), name);
  if (choice.address.empty()) return std::nullopt;
  return choice.address;
}

outbound::OutboundContext OutboundContextOf(Session& s, platform::Kit& kit, ReportView& reports) {
  // The values are matched to the context's fields by position, so their order must follow the
  // struct. The services start empty and are filled in below.
  outbound::OutboundContext ctx{
      config::PickListEnv{kit, s.colours.Get(config::kPickListColours), FileContextOf(s), {}},
      s.config,
      s.language,
      s.packet,
      s.work_dir,
      config::DialogColours(s.colours),
      s.stolen_tagline,
      {}};
  ctx.services.problem = [&s, &reports](int number, const std::string& t1, const std::string& t2) {
    ShowProblem(reports, ReportSettingsOf(s), number, t1, t2);
  };
  ctx.services.find_node = [&s, &kit](std::string_view name) { return FindNode(s, kit, name); };
  ctx.services.run_program = [&s, &kit](const std::string& command) {
    config::RunCommand(RunContextOf(s, kit), command);
  };
  return ctx;
}

// What the packet's door takes beyond the classic reply file.
outbound::QwkReplyStyle ReplyStyleOf(const store::PacketDescription& d) {
  return outbound::QwkReplyStyle{d.Qwke, d.MixedCase};
}

intake::QwkReplyResult BuildQwkReplyFile(const Session& s, const std::string& msg_file) {
  (void)msg_file;  // named after the packet ID, as the conversion names it
  const store::PacketDescription& d = s.packet.description;
  const outbound::QwkConversion done =
      outbound::ConvertRepliesToQwk(s.work_dir, d.PacketId, d.WideConfNumbers, s.line_break_char,
                                    platform::Now(), ReplyStyleOf(d));
  // A failure is neither shown nor logged here; the failed file and the error travel to the
  // lifecycle in the result.
  return intake::QwkReplyResult{done.ok, done.failed_file, done.error};
}

int SplitBackEarlierReplies(Session& s, platform::Kit& kit, const std::string& msg_file) {
  (void)msg_file;  // found again by the packet ID, in any letter case
  store::PacketDescription& d = s.packet.description;
  const outbound::SplitBackResult back = outbound::SplitBackReplies(
      s.work_dir, d.PacketId, d.WideConfNumbers, s.line_break_char, ReplyStyleOf(d));
  // Logged before the code is examined, so replies recovered from a damaged file are counted in
  // the log as well.
  if (!back.made.empty()) {
    s.log.Write("REPLIES   : " + std::to_string(back.made.size()) + " brought back from " +
                back.file);
  }
  // Code -1 passes through without a window here. A positive code such as 5 takes the second
  // branch, and the problem text carries "5".
  if (back.code == outbound::kSplitDamaged || back.code > 0) {
    KitReportView view(kit);
    if (back.code == outbound::kSplitDamaged) {
      ShowProblem(view, ReportSettingsOf(s), problem::kEarlierRepliesDamaged, back.file,
                  std::to_string(back.made.size()), std::to_string(back.lost_bytes));
    } else {
      ShowProblem(view, ReportSettingsOf(s), problem::kStoredMessageWriteFailed,
                  std::to_string(back.code));
    }
  }
  return back.code;
}

void AddReplyFileHooks(intake::LifecycleHooks& hooks, Session& s, platform::Kit& kit) {
  // The hooks hold references to the session and the kit, so both must live for as long as the
  // lifecycle may call them.
  hooks.split_qwk_reply = [&s, &kit](const std::string& msg_file) {
    return SplitBackEarlierReplies(s, kit, msg_file);
  };
  hooks.build_qwk_reply = [&s](const std::string& msg_file) {
    return BuildQwkReplyFile(s, msg_file);
  };
}

}  // namespace poread::session
