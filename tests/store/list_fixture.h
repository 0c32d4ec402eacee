#pragma once
// A small open QWK packet for the message-list tests: messages.dat written block by block
// in a scratch work directory, the bundle opened on it, the index, the conference table
// and the counters built through the store's own APIs, a headless kit, and a list
// environment whose reader records every call and answers from a script.

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/kit/headless.h"
#include "session/services/language_table.h"
#include "store/lists/message_list.h"
#include "support/test_support.h"

namespace poread::store::testing {

/// One message of the fixture packet.
struct FixtureMessage {
  std::int16_t conference = 1;
  std::uint16_t number = 1;
  std::string from = "SYSOP";
  std::string to = "ALL";
  std::string subject = "Hello";
  std::string date = "01-11-96";  ///< mm-dd-yy
  std::string time = "10:00";     ///< hh:mm
  char kind = ' ';
  std::uint8_t status = 0;
  std::uint8_t marks = 0;
  std::string text = "Hello there.";
};

/// The texts the list code shows, as the fixture's language file holds them.
inline constexpr const char* kFixtureLanguage =
    "MSG054 Reading message headers...\n"
    "MSG055 Sorting messages...\n"
    "MSG213 No messages to read in this conference.\n"
    "MSG214 No personal mail to read.\n"
    "MSG215 No keyword mail to read.\n"
    "MSG216 No search hits to read.\n"
    "MSG220 '  Area Total  Read  Name'\n";

/// Writes `messages` as messages.dat in `dir`, opens the bundle of `packet` on it and
/// builds the index (one entry per message in the given order), then tallies the
/// counters (made by the caller with the conference table).
inline void FillPacket(const std::filesystem::path& dir,
                       const std::vector<FixtureMessage>& messages, Packet& packet) {
  std::vector<std::uint8_t> bytes(128, ' ');
  std::vector<std::int32_t> positions;
  for (const FixtureMessage& m : messages) {
    positions.push_back(static_cast<std::int32_t>(bytes.size() / 128));
    const std::size_t text_blocks = (m.text.size() + 127) / 128;
    std::array<std::uint8_t, 128> h{};
    h.fill(' ');
    auto put = [&h](std::size_t at, std::size_t width, const std::string& s) {
      for (std::size_t i = 0; i < width && i < s.size(); ++i) {
        h[at + i] = static_cast<std::uint8_t>(s[i]);
      }
    };
    put(1, 7, std::to_string(m.number));
    put(8, 8, m.date);
    put(16, 5, m.time);
    put(21, 25, m.to);
    put(46, 25, m.from);
    put(71, 25, m.subject);
    put(116, 6, std::to_string(text_blocks + 1));
    h[122] = 0xE1;
    h[123] = static_cast<std::uint8_t>(m.conference & 0xFF);
    h[124] = static_cast<std::uint8_t>((m.conference >> 8) & 0xFF);
    bytes.insert(bytes.end(), h.begin(), h.end());
    std::string text = m.text;
    text.resize(text_blocks * 128, ' ');
    bytes.insert(bytes.end(), text.begin(), text.end());
  }
  test::WriteBytes(dir / "MESSAGES.DAT", bytes);
  packet.description.PacketType = kPacketQwk;
  packet.bundle.Open(BundleFamily::kQwk, dir, false);
  packet.index.Create(static_cast<std::int32_t>(messages.size()));
  for (std::size_t i = 0; i < messages.size(); ++i) {
    IndexEntry e;
    e.Conference = messages[i].conference;
    e.MsgNumber = messages[i].number;
    e.MailKind = messages[i].kind;
    e.Status = messages[i].status;
    e.Marks = messages[i].marks;
    e.BundlePos = positions[i];
    packet.index.Put(static_cast<std::int32_t>(i) + 1, e);
  }
  Tally(packet.index, packet.counters);
}

/// Makes the conference table and counters of `packet` (conferences in table order).
inline void FillConferences(const std::vector<std::pair<std::int16_t, std::string>>& conferences,
                            Packet& packet) {
  packet.conferences.Create(static_cast<std::int32_t>(conferences.size()));
  packet.counters.Create(static_cast<std::int32_t>(conferences.size()));
  for (std::size_t i = 0; i < conferences.size(); ++i) {
    ConferenceRec rec;
    rec.ConfNumber = conferences[i].first;
    rec.Title = conferences[i].second;
    rec.CounterSlot = static_cast<std::int16_t>(i + 2);
    packet.conferences.Put(static_cast<std::int32_t>(i), rec);
    packet.counters.SetSlot(static_cast<std::int32_t>(i + 2), conferences[i].first);
  }
}

class ListFixture {
 public:
  explicit ListFixture(int rows = 25) : hk_(rows) {
    test::WriteText(dir_ / "POLANG.DEF", kFixtureLanguage);
    language_.Load((dir_ / "POLANG.DEF").string());
    packet_.description.PacketType = kPacketQwk;
    packet_.description.UserName = "TEST USER";
    packet_.description.UserNameUpper = "TEST USER";
    env_ = std::make_unique<ListEnvironment>(hk_.kit(), packet_, config_, language_, dir_.path());
    env_->read_message = [this](MessageList& list, std::int32_t position, bool personal) {
      reads.push_back({position, list.ListCount(), personal, list.At(position).MsgNumber});
      ListEntry& e = list.At(position);
      e.ListFlags = static_cast<std::uint8_t>(e.ListFlags | stRead);
      IndexEntry ie;
      packet_.index.Get(e.IndexNo, ie);
      ie.Status = static_cast<std::uint8_t>(ie.Status | stRead);
      packet_.index.Put(e.IndexNo, ie);
      if (outcomes.empty()) return ReadOutcome{kLeftList, position};
      ReadOutcome next = outcomes.front();
      outcomes.pop_front();
      if (next.position == 0) next.position = position;
      return next;
    };
  }

  /// Conferences in table order.
  void Conferences(const std::vector<std::pair<std::int16_t, std::string>>& conferences) {
    FillConferences(conferences, packet_);
  }

  /// Writes messages.dat, opens the bundle and builds the index (one entry per message in
  /// the given order), then tallies.
  void Messages(const std::vector<FixtureMessage>& messages) {
    FillPacket(dir_.path(), messages, packet_);
  }

  IndexEntry Entry(std::int32_t n) const {
    IndexEntry e;
    packet_.index.Get(n, e);
    return e;
  }

  struct ReadCall {
    std::int32_t position;
    std::int32_t count;
    bool personal;
    std::uint16_t number;
  };

  platform::HeadlessBackend& backend() { return hk_.backend(); }
  platform::Kit& kit() { return hk_.kit(); }
  ListEnvironment& env() { return *env_; }
  Packet& packet() { return packet_; }
  config::ConfigRecord& config() { return config_; }
  const std::filesystem::path& dir() const { return dir_.path(); }

  /// What the reader was asked for, in order.
  std::vector<ReadCall> reads;
  /// What the reader answers, in order; position 0 = the position it was given.
  std::deque<ReadOutcome> outcomes;

 private:
  test::ScratchDir dir_;
  platform::HeadlessKit hk_;
  Packet packet_;
  config::ConfigRecord config_;
  session::LanguageTable language_;
  std::unique_ptr<ListEnvironment> env_;
};

}  // namespace poread::store::testing
