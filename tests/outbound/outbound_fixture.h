#pragma once
// A work directory, a headless kit, settings, the shipped language texts and an open
// packet with two conferences, bound into an OutboundContext.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "outbound/support/outbound_context.h"
#include "platform/kit/headless.h"
#include "support/test_support.h"

namespace poread::outbound::test_support {

/// Conference numbers of the fixture's packet.
inline constexpr std::int16_t kEchoConference = 3;     ///< echo mail, taglines allowed
inline constexpr std::int16_t kNetmailConference = 7;  ///< netmail

class OutboundFixture : public ::testing::Test {
 protected:
  OutboundFixture() {
    language.Load(std::string(POREAD_SOURCE_DIR) + "/data/POLANG.DEF");
    store::PacketDescription& d = packet.description;
    d.UserName = "Mary Ann Smith";
    d.Alias = "Mazza";
    d.SysopName = "Sam Sysop";
    d.PacketId = "DEMOBBS";
    d.PacketType = store::kPacketQwk;
    d.ReplyFormat = store::kPacketQwk;
    d.Address = store::NetAddress{1, 100, 5, 0, ""};
    packet.conferences.Create(2);
    store::ConferenceRec echo;
    echo.ConfNumber = kEchoConference;
    echo.Title = "General";
    echo.PF = store::pfTaglines;
    packet.conferences.Put(0, echo);
    store::ConferenceRec net;
    net.ConfNumber = kNetmailConference;
    net.Title = "Netmail";
    net.PacketAttr = store::paNetmailArea;
    net.AN = store::anNet;
    packet.conferences.Put(1, net);
    files.startup_path = (work / "start").string() + "/";
    files.program_path = (work / "prog").string() + "/";
    files.search_path = files.program_path;
    files.current_dir = files.startup_path;
    std::filesystem::create_directories(work / "start");
    std::filesystem::create_directories(work / "prog");
    std::filesystem::create_directories(work / "work");
  }

  OutboundContext Context() {
    OutboundContext ctx{
        config::PickListEnv{hk.kit(), platform::PickColours{}, files,
                            [this](std::uint32_t n) { return std::min(next_random, n); }},
        config,
        language,
        packet,
        work / "work",
        platform::WindowColors{},
        stolen,
        {}};
    ctx.services.now = [] { return platform::DateTime{2024, 4, 7, 10, 59, 30}; };
    return ctx;
  }

  /// From now on, the rows of the frame shown when the first key is awaited go into
  /// `first_frame`.
  void CaptureFirstFrame() {
    first_frame.clear();
    hk.backend().OnPoll([this](platform::HeadlessBackend& b) {
      if (first_frame.empty()) {
        for (int r = 1; r <= b.FrameRows(); ++r) first_frame.push_back(b.RowText(r));
      }
    });
  }
  /// True when a row of `first_frame` holds `text`.
  bool FrameShows(std::string_view text) const {
    for (const std::string& row : first_frame) {
      if (row.find(text) != std::string::npos) return true;
    }
    return false;
  }

  test::ScratchDir work;
  platform::HeadlessKit hk{25};
  config::ConfigRecord config;
  session::LanguageTable language;
  store::Packet packet;
  session::ProgramFileContext files;
  PendingTagline stolen;
  std::uint32_t next_random = 1;
  std::vector<std::string> first_frame;
};

}  // namespace poread::outbound::test_support
