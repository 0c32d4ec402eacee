#include "outbound/door/door_settings.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "outbound/outbound_fixture.h"

namespace poread::outbound {
namespace {

namespace fs = std::filesystem;
namespace pf = platform;
using test_support::kEchoConference;
using test_support::kNetmailConference;
using test_support::OutboundFixture;

// The door's copy as a door writes it: reserved bytes and option bits that no field shows
// hold a pattern, so that anything the reader must carry is seen to be carried.
// Entries: conference 3 selected, conference 99 (not in the packet) selected, conference
// 7 not selected.
std::vector<std::uint8_t> DoorFile() {
  std::vector<std::uint8_t> b(kDoorHeaderSize);
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(0x40 + i % 50);
  b[0] = 0xA5;
  b[1] = 0x5A;
  b[2] = 'z';          // archiver code, lower case
  b[3] = 'Z';          // protocol code
  b[4] = 0x08 | 0x40;  // scan own mail; 0x40 is the door's
  b[5] = 0x04 | 0x80;  // new files; 0x80 is the door's
  b[6] = 0x10;         // IBM characters
  b[7] = 0x02;         // the door's
  b[8] = 3;            // three entries
  b[9] = 0;
  b[10] = 0;            // NOVICE
  b[11] = 0x01 | 0xF0;  // word wrapping; 0xF0 are the door's
  for (const std::uint8_t e : {3, 0, 1, 99, 0, 1, 7, 0, 0}) b.push_back(e);
  return b;
}

class DoorSettingsTest : public OutboundFixture {
 protected:
  DoorSettingsTest() {
    packet.description.PacketType = store::kPacketOpp;
    packet.description.OfflineConfigAllowed = true;
    hk.backend().OnPoll([this](pf::HeadlessBackend& b) {
      for (int r = 1; r <= b.FrameRows(); ++r) {
        if (first_frame.size() < static_cast<std::size_t>(b.FrameRows())) {
          first_frame.push_back(b.RowText(r));
        }
        seen.push_back(b.RowText(r));
      }
    });
  }
  /// True when a row of any frame shown since the last Forget holds `text`.
  bool Shown(std::string_view text) const {
    return std::any_of(seen.begin(), seen.end(), [text](const std::string& row) {
      return row.find(text) != std::string::npos;
    });
  }
  void Forget() {
    seen.clear();
    first_frame.clear();
  }
  fs::path Work() const { return work / "work"; }
  void WriteDoorFile(const std::vector<std::uint8_t>& bytes) {
    test::WriteBytes(Work() / "DUSRCFG.DAT", bytes);
  }
  std::vector<std::uint8_t> Changed() const { return test::ReadBytes(Work() / "RUSRCFG.DAT"); }

  // The screen row and column of a cell of the options window (window row and column
  // inside its frame).
  static int ScreenRow(int window_row) { return 4 + window_row; }
  static int ScreenCol(int window_col) { return 2 + window_col; }

  DoorScreens screens;
  std::vector<std::string> seen;
};

TEST_F(DoorSettingsTest, FileLengthMustFitItsCount) {
  const std::vector<std::uint8_t> good = DoorFile();
  struct Case {
    const char* what;
    std::size_t size;
    bool ok;
  };
  const Case cases[] = {
      {"whole", good.size(), true},
      {"header only, cut", kDoorHeaderSize - 1, false},
      {"an entry cut short", good.size() - 1, false},
      {"an entry missing", good.size() - kDoorEntrySize, false},
      {"empty", 0, false},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> bytes(good.begin(), good.begin() + static_cast<long>(c.size));
    EXPECT_EQ(ParseDoorSettings(bytes).has_value(), c.ok) << c.what;
  }
  std::vector<std::uint8_t> longer = good;
  longer.push_back(0);
  EXPECT_FALSE(ParseDoorSettings(longer).has_value());
  // Another layout: the count no longer describes what follows.
  std::vector<std::uint8_t> other = good;
  other[8] = 0xFF;
  EXPECT_FALSE(ParseDoorSettings(other).has_value());

  const std::optional<DoorSettings> parsed = ParseDoorSettings(good);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->entries, (std::vector<DoorConferenceEntry>{{3, 1}, {99, 1}, {7, 0}}));
  EXPECT_EQ(DoorSettingsBytes(*parsed), good);
}

TEST_F(DoorSettingsTest, OptionsScreenSavesTheChangedCopyAndDropsTheDoorsOne) {
  WriteDoorFile(DoorFile());
  OutboundContext ctx = Context();
  // Ansi graphics on, down to the help level and G, down to IBM characters and off.
  hk.backend().PushKeys({pf::kKeySpace, pf::kKeyDown, pf::kKeyDown, pf::kKeyDown, pf::kKeyDown,
                         pf::kKeyDown, pf::kKeyDown, pf::kKeyDown});
  hk.backend().PushText("G");
  hk.backend().PushKeys({pf::kKeyDown, pf::kKeySpace, pf::kKeyF10});
  EXPECT_TRUE(EditDoorOptions(ctx, screens));

  std::vector<std::uint8_t> expected = DoorFile();
  expected[4] = 0x01 | 0x08 | 0x40;
  expected[6] = 0x00;
  expected[10] = 2;
  EXPECT_EQ(Changed(), expected);
  EXPECT_FALSE(fs::exists(Work() / "DUSRCFG.DAT"));

  // The layout as the door's users know it.
  EXPECT_TRUE(Shown("[ Remote BBS Mail Door Options ]"));
  const std::string row1 = first_frame.at(static_cast<std::size_t>(ScreenRow(1) - 1));
  EXPECT_EQ(row1.substr(static_cast<std::size_t>(ScreenCol(2) - 1), 27),
            "Use Door Ansi Graphics    :");
  EXPECT_EQ(row1.substr(static_cast<std::size_t>(ScreenCol(30) - 1), 3), "NO ");
  EXPECT_EQ(row1.substr(static_cast<std::size_t>(ScreenCol(40) - 1), 27),
            "Use Flex Assistant        :");
  const std::string row8 = first_frame.at(static_cast<std::size_t>(ScreenRow(8) - 1));
  EXPECT_EQ(row8.substr(static_cast<std::size_t>(ScreenCol(2) - 1), 35),
            "Door Menu Help Level      : NOVICE ");
  EXPECT_EQ(row8.substr(static_cast<std::size_t>(ScreenCol(40) - 1), 31),
            "QWK: Send NDX index files : NO ");
  EXPECT_TRUE(Shown(language.Fetch(241)));

  // The changed copy is worked on from now on; leaving the screen writes nothing.
  hk.backend().PushKeys({pf::kKeySpace, pf::kKeyEsc});
  EXPECT_FALSE(EditDoorOptions(ctx, screens));
  EXPECT_EQ(Changed(), expected);
}

TEST_F(DoorSettingsTest, BlueWavePacketsChangeOnlyTheFirstOptionsAndTheHelpLevel) {
  packet.description.PacketType = 4;
  WriteDoorFile(DoorFile());
  OutboundContext ctx = Context();
  // Ansi graphics on; three steps down pass over the protected options straight to the
  // help level (EXPERT); one more wraps round past the rest to the first option again,
  // whose second change turns it back off.
  hk.backend().PushKeys({pf::kKeySpace, pf::kKeyDown, pf::kKeyDown, pf::kKeyDown, pf::kKeySpace,
                         pf::kKeyDown, pf::kKeySpace, pf::kKeyF10});
  EXPECT_TRUE(EditDoorOptions(ctx, screens));
  std::vector<std::uint8_t> expected = DoorFile();
  expected[10] = 1;
  EXPECT_EQ(Changed(), expected);
}

TEST_F(DoorSettingsTest, ArchiverFromTheDoorsList) {
  WriteDoorFile(DoorFile());
  test::WriteText(Work() / "archiver.lst", "A  ARJ\r\nZ  ZIP\r\n\r\nL  LHA\r\n");
  OutboundContext ctx = Context();
  // The bar starts on ZIP (the stored code in another case); one down is LHA.
  hk.backend().PushKeys({pf::kKeyDown, pf::kKeyEnter});
  EXPECT_TRUE(ChooseDoorArchiver(ctx, screens));
  EXPECT_TRUE(Shown("Archiver"));
  std::vector<std::uint8_t> expected = DoorFile();
  expected[2] = 'L';
  EXPECT_EQ(Changed(), expected);

  hk.backend().PushKeys({pf::kKeyEsc});
  EXPECT_FALSE(ChooseDoorArchiver(ctx, screens));
  EXPECT_EQ(Changed(), expected);
}

TEST_F(DoorSettingsTest, MissingProtocolListSaysWhichListIsMissing) {
  WriteDoorFile(DoorFile());
  OutboundContext ctx = Context();
  hk.backend().PushKey(pf::kKeyEnter);
  EXPECT_FALSE(ChooseDoorProtocol(ctx, screens));
  EXPECT_TRUE(Shown("The door sent no Protocol list with this packet."));
  EXPECT_FALSE(fs::exists(Work() / "RUSRCFG.DAT"));
  EXPECT_EQ(test::ReadBytes(Work() / "DUSRCFG.DAT"), DoorFile());
}

TEST_F(DoorSettingsTest, UnusableSettingsFilesAreRefusedAndLeftAlone) {
  std::vector<std::uint8_t> longer = DoorFile();
  longer.push_back(0);
  std::vector<std::uint8_t> shorter = DoorFile();
  shorter.pop_back();
  std::vector<std::uint8_t> header_cut = DoorFile();
  header_cut.resize(100);
  struct Case {
    const char* what;
    std::optional<std::vector<std::uint8_t>> bytes;
    const char* shown;
  };
  const Case cases[] = {
      {"longer", longer, "DUSRCFG.DAT is damaged or was written by another door version"},
      {"shorter", shorter, "DUSRCFG.DAT is damaged or was written by another door version"},
      {"header cut", header_cut, "DUSRCFG.DAT is damaged or was written by another door"},
      {"missing", std::nullopt, "This packet has no offline door settings."},
  };
  for (const Case& c : cases) {
    fs::remove(Work() / "DUSRCFG.DAT");
    if (c.bytes) WriteDoorFile(*c.bytes);
    Forget();
    OutboundContext ctx = Context();
    hk.backend().PushKey(pf::kKeyEnter);
    EXPECT_FALSE(EditDoorOptions(ctx, screens)) << c.what;
    EXPECT_TRUE(Shown(c.shown)) << c.what;
    EXPECT_FALSE(fs::exists(Work() / "RUSRCFG.DAT")) << c.what;
    if (c.bytes) {
      EXPECT_EQ(test::ReadBytes(Work() / "DUSRCFG.DAT"), *c.bytes) << c.what;
    }
  }
}

TEST_F(DoorSettingsTest, SaveProblemKeepsTheDoorsCopy) {
  WriteDoorFile(DoorFile());
  // Something that is no file stands where the changed copy goes.
  fs::create_directories(Work() / "RUSRCFG.DAT" / "in the way");
  OutboundContext ctx = Context();
  hk.backend().PushKeys({pf::kKeySpace, pf::kKeyF10, pf::kKeyEnter});
  EXPECT_FALSE(EditDoorOptions(ctx, screens));
  EXPECT_TRUE(Shown("Problem Saving Off-Line Data"));
  EXPECT_EQ(test::ReadBytes(Work() / "DUSRCFG.DAT"), DoorFile());
}

class DoorConferencesTest : public DoorSettingsTest {
 protected:
  store::ConferenceScreens Conferences() {
    return store::ConferenceScreens{hk.kit(),           packet, config, language, pf::PickColours{},
                                    pf::EntryColours{}, false,  {},     {},       nullptr};
  }
  std::uint8_t Mark(std::int16_t number) const {
    return packet.conferences.at(*packet.conferences.Find(number)).DoorSelected;
  }
};

TEST_F(DoorConferencesTest, AcceptedMarksRewriteTheEntriesOfKnownConferences) {
  WriteDoorFile(DoorFile());
  OutboundContext ctx = Context();
  store::ConferenceScreens conferences = Conferences();
  // The list shows 3 (selected at the door) and 7: drop 3, select 7, accept.
  hk.backend().PushKeys({pf::kKeySpace, pf::kKeyDown, pf::kKeySpace, pf::kKeyEnter});
  EXPECT_TRUE(SelectDoorConferences(ctx, conferences));
  std::vector<std::uint8_t> expected = DoorFile();
  expected[kDoorHeaderSize + 2] = 0;  // 3
  expected[kDoorHeaderSize + 5] = 1;  // 99 is not in the packet: as it was
  expected[kDoorHeaderSize + 8] = 1;  // 7
  EXPECT_EQ(Changed(), expected);
  EXPECT_EQ(Mark(kEchoConference), 0);
  EXPECT_EQ(Mark(kNetmailConference), 1);
}

TEST_F(DoorConferencesTest, LeavingTheListKeepsFileAndMarks) {
  WriteDoorFile(DoorFile());
  OutboundContext ctx = Context();
  store::ConferenceScreens conferences = Conferences();
  hk.backend().PushKeys({pf::kKeySpace, pf::kKeyDown, pf::kKeySpace, pf::kKeyEsc});
  EXPECT_FALSE(SelectDoorConferences(ctx, conferences));
  EXPECT_FALSE(fs::exists(Work() / "RUSRCFG.DAT"));
  EXPECT_EQ(test::ReadBytes(Work() / "DUSRCFG.DAT"), DoorFile());
  EXPECT_EQ(Mark(kEchoConference), 1);
  EXPECT_EQ(Mark(kNetmailConference), 0);
}

class DoorKeywordsTest : public DoorSettingsTest {
 protected:
  config::EditorEnvironment Editors() {
    config::EditorEnvironment env;
    env.kit = &hk.kit();
    env.config = &config;
    env.colours = &colours;
    env.texts = config::EditorTexts::From(language);
    env.run_command = [this](const std::string& command) {
      commands.push_back(command);
      return config::RunResult{};
    };
    return env;
  }
  config::ColourRecord colours;
  std::vector<std::string> commands;
};

TEST_F(DoorKeywordsTest, TheDoorsKeywordsAreEditedAsTheChangedCopy) {
  test::WriteText(Work() / "dusrcfg.kw", "apple\r\nmango\r\n");
  OutboundContext ctx = Context();
  hk.backend().PushKey(pf::kKeyCtrlEnd);
  hk.backend().PushText("kiwi");
  hk.backend().PushKeys({pf::kKeyEnter, pf::kKeyF10});
  EditDoorKeywords(ctx, Editors());
  EXPECT_EQ(test::ReadText(Work() / "RUSRCFG.KW"), "apple\r\nmango\r\nkiwi\r\n");
  EXPECT_EQ(test::ReadText(Work() / "dusrcfg.kw"), "apple\r\nmango\r\n");
  // The editor's copy of the earlier text stays out of the reply packet.
  EXPECT_FALSE(fs::exists(Work() / "RUSRCFG.BAK"));

  // The configured keyword editor gets the changed copy.
  config.Set(config::kDoorKeywordEditor, std::string("kwedit %1 -n"));
  EditDoorKeywords(ctx, Editors());
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0], config::CommandWithFile("kwedit %1 -n", (Work() / "RUSRCFG.KW").string()));
}

TEST_F(DoorKeywordsTest, ANewListLeftEmptyIsNotSent) {
  OutboundContext ctx = Context();
  hk.backend().PushKey(pf::kKeyEsc);
  EditDoorKeywords(ctx, Editors());
  EXPECT_FALSE(fs::exists(Work() / "RUSRCFG.KW"));

  hk.backend().PushText("ham radio");
  hk.backend().PushKeys({pf::kKeyEnter, pf::kKeyF10});
  EditDoorKeywords(ctx, Editors());
  EXPECT_EQ(test::ReadText(Work() / "RUSRCFG.KW"), "ham radio\r\n");
}

}  // namespace
}  // namespace poread::outbound
