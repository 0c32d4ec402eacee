/*
 * Opens the screens that belong to a packet: its news, bulletin list, new-files list and desktop
 * markers. ViewerContextOf prepares the viewer with callbacks into the session, and the three show
 * functions build that context, speak a sound file's text if one is set, and hand over to the
 * output layer with the work directory. Without an open packet the lists show a timed notice,
 * while the news screens and markers do nothing.
 */
#include "session/wiring/packet_screens.h"

#include "config/record/config_record.h"
#include "output/bulletins/bulletins.h"
#include "platform/kit/notice.h"
#include "platform/kit/pick_list.h"
#include "platform/kit/window.h"
#include "session/services/text_ids.h"
#include "session/wiring/output_services.h"
#include "session/wiring/speech_wiring.h"

namespace poread::session {
namespace {

constexpr int kNoListSeconds = 10;

}  // namespace

output::ViewerContext ViewerContextOf(Session& s, platform::Kit& kit) {
  output::ViewerContext context(kit, s.colours, s.language, s.ansi);
  context.bell = [&s, &kit] {
    if (s.config.Get(config::kStandardBellOn)) kit.screen().Bell();
  };
  // The viewer cannot see the session, so it signals through this flag when the status line must
  // be left alone.
  context.hold_status_line = [&s](bool hold) { s.status_line_held = hold; };
  // A help viewer without its file beeps.
  context.help = [&s, &kit](int topic) { s.help.Show(kit, static_cast<std::uint16_t>(topic)); };
  context.file_text = [&s, &kit](const std::vector<std::string>& lines) {
    FileViewedText(s, kit, lines);
  };
  context.print_text = [&s, &kit](const std::vector<std::string>& lines) {
    PrintViewedText(s, kit, lines);
  };
  // The speech members are set only while a speaker exists; otherwise they keep the context's own
  // initial values.
  if (s.speech) {
    context.speak = SpeakerOf(s);
    context.speak_first_page = s.speech_switches.first_page;
    context.talking_cursor = s.speech_switches.reader;
  }
  return context;
}

int ShowNewsScreens(Session& s, platform::Kit& kit, bool at_opening) {
  if (!s.packet_open) return 0;
  // This setting holds back the opening display only, so a later request from the desktop still
  // gets past it.
  if (at_opening && s.config.Get(config::kSkipAutoBulletins)) return 0;
  output::ViewerContext context = ViewerContextOf(s, kit);
  // New files are announced at the opening alone, and before the bulletins, as showing those may
  // occupy the user for some time.
  if (at_opening && output::FindDesktopMarkers(s.work_dir).new_files) {
    s.Speak(s.Text(text::kNewFilesAnnouncement));
  }
  if (s.sfi.auto_bulletin) s.Speak(*s.sfi.auto_bulletin);
  return output::ShowAutoBulletins(context, s.work_dir, s.packet.description.AutoBulletins);
}

void ShowBulletinList(Session& s, platform::Kit& kit) {
  if (!s.packet_open) {
    platform::TimedNotice(kit, s.Text(text::kNoBulletinList), kNoListSeconds);
    return;
  }
  output::ViewerContext context = ViewerContextOf(s, kit);
  if (s.sfi.optional_bulletin) s.Speak(*s.sfi.optional_bulletin);
  output::RunBulletinList(context, s.work_dir, s.colours.Get(config::kPickListColours));
}

void ShowNewFilesList(Session& s, platform::Kit& kit) {
  if (!s.packet_open) {
    platform::TimedNotice(kit, s.Text(text::kNoNewFilesList), kNoListSeconds);
    return;
  }
  output::ViewerContext context = ViewerContextOf(s, kit);
  if (s.sfi.new_files) s.Speak(*s.sfi.new_files);
  output::ShowNewFiles(context, s.work_dir);
}

void DrawPacketMarkers(const Session& s, platform::Kit& kit) {
  // The work directory is tested too, so that an empty path is never searched for marker files.
  if (!s.packet_open || s.work_dir.empty()) return;
  const output::DesktopMarkers markers = output::FindDesktopMarkers(s.work_dir);
  output::DrawDesktopMarkers(
      kit.screen(), s.colours, markers,
      s.plain_frames ? platform::FrameChars::Ascii() : platform::FrameChars::Single());
}

}  // namespace poread::session
