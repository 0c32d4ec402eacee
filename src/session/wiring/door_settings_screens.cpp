/*
 * Opens the door settings screens with what they need from the session. Each screen function goes
 * through WithOutbound, which builds a problem view and an outbound context on the stack and
 * passes both to a lambda. The lambda adds the colours and help, the conference screens or the
 * editor environment that its screen takes.
 */
#include "session/wiring/door_settings_screens.h"

#include "config/record/colour_record.h"
#include "outbound/door/door_settings.h"
#include "session/services/problem_window.h"
#include "session/wiring/editor_services.h"
#include "session/wiring/mail_reading.h"
#include "session/wiring/outbound_services.h"

namespace poread::session {
namespace {

outbound::DoorScreens DoorScreensOf(Session& s, platform::Kit& kit) {
  outbound::DoorScreens screens;
  screens.entry_colours = s.colours.Get(config::kEntryScreenColours);
  screens.show_help = [&s, &kit](int topic) {
    s.help.Show(kit, static_cast<std::uint16_t>(topic));
  };
  return screens;
}

// Runs `op` with the session's outbound context and its problem reports.
template <typename Op>
void WithOutbound(Session& s, platform::Kit& kit, Op op) {
  // The context is built on the view, so the view must come first. Both end when `op` returns, so
  // `op` must not keep a reference to either.
  KitReportView view(kit);
  outbound::OutboundContext ctx = OutboundContextOf(s, kit, view);
  op(ctx, view);
}

}  // namespace

bool DoorSettingsOffered(const Session& s) {
  // The description counts only while a packet is open; without one the answer is false, whatever
  // the description still holds.
  return s.packet_open && s.packet.description.OfflineConfigAllowed;
}

void EditDoorOptions(Session& s, platform::Kit& kit) {
  WithOutbound(s, kit, [&](outbound::OutboundContext& ctx, ReportView&) {
    outbound::EditDoorOptions(ctx, DoorScreensOf(s, kit));
  });
}

void ChooseDoorArchiver(Session& s, platform::Kit& kit) {
  WithOutbound(s, kit, [&](outbound::OutboundContext& ctx, ReportView&) {
    outbound::ChooseDoorArchiver(ctx, DoorScreensOf(s, kit));
  });
}

void ChooseDoorProtocol(Session& s, platform::Kit& kit) {
  WithOutbound(s, kit, [&](outbound::OutboundContext& ctx, ReportView&) {
    outbound::ChooseDoorProtocol(ctx, DoorScreensOf(s, kit));
  });
}

void SelectDoorConferences(Session& s, platform::Kit& kit) {
  WithOutbound(s, kit, [&](outbound::OutboundContext& ctx, ReportView&) {
    // These screens arrive with the address of s.conference_list_position. Were it left in, moving
    // through the door's list would change where command 4 next opens.
    store::ConferenceScreens conferences = MakeConferenceScreens(s, kit);
    // The reading list keeps its own place.
    conferences.remembered = nullptr;
    outbound::SelectDoorConferences(ctx, conferences);
  });
}

void EditDoorKeywords(Session& s, platform::Kit& kit) {
  WithOutbound(s, kit, [&](outbound::OutboundContext& ctx, ReportView& view) {
    outbound::EditDoorKeywords(ctx, EditorEnvironmentOf(s, kit, view));
  });
}

}  // namespace poread::session
