#include "config/screens/config_screens.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "platform/kit/headless.h"
#include "support/test_support.h"

namespace poread::config {
namespace {

using platform::HeadlessBackend;
using K = ScreenFieldKind;

const ConfigFieldInfo* FieldAt(std::uint16_t offset) {
  for (const ConfigFieldInfo& f : ConfigFields()) {
    if (f.offset == offset && f.kind != FieldKind::kReserved) return &f;
  }
  return nullptr;
}

// The largest number a picture of 9s can show.
std::int32_t PictureMax(std::string_view picture) {
  std::int32_t max = 0;
  for (const char c : picture) {
    if (c != '9') return -1;
    max = max * 10 + 9;
  }
  return max;
}

std::set<int> HelpTopics() {
  std::ifstream in(std::string(POREAD_SOURCE_DIR) + "/data/POREAD.HLP");
  static const std::regex topic(R"(^#TOPIC (\d+) )");
  std::set<int> topics;
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (std::regex_search(line, m, topic)) topics.insert(std::stoi(m[1]));
  }
  return topics;
}

// Every row of every screen against the record field it names: the prompt is the field's
// label, the kind fits the field's type, texts fit the capacity, pictures can show the
// whole range, the row fits its window, and F1 finds a topic.
TEST(ConfigScreenTables, EveryRowMatchesItsRecordField) {
  const std::set<int> topics = HelpTopics();
  std::set<std::uint16_t> on_screen;
  for (const ConfigScreen& screen : ConfigScreens()) {
    SCOPED_TRACE(screen.title);
    EXPECT_LE(screen.col + screen.width + 1, 80);
    std::set<std::uint16_t> fields;
    int last_row = 0;
    for (const ScreenField& row : screen.fields) {
      SCOPED_TRACE(row.prompt);
      const ConfigFieldInfo* f = FieldAt(row.offset);
      ASSERT_NE(f, nullptr);
      EXPECT_TRUE(row.prompt == f->label || row.prompt == f->alt_label) << f->label;
      EXPECT_TRUE(fields.insert(row.offset).second) << "twice on one screen";
      on_screen.insert(row.offset);
      int width = 0;
      switch (row.kind) {
        case K::kText:
          ASSERT_EQ(f->kind, FieldKind::kString);
          EXPECT_LE(row.typed, f->width - 1);
          EXPECT_LE(row.shown, row.typed);
          width = row.shown;
          break;
        case K::kYesNo:
          EXPECT_EQ(f->kind, FieldKind::kYesNo);
          width = 3;
          break;
        case K::kChoice: {
          ASSERT_EQ(f->kind, FieldKind::kChoice);
          std::size_t longest = 0;
          for (std::string_view w : f->choices) longest = std::max(longest, w.size());
          EXPECT_EQ(row.picture.size(), longest);
          width = static_cast<int>(row.picture.size());
          break;
        }
        case K::kNumber:
          EXPECT_TRUE(f->kind == FieldKind::kByte || f->kind == FieldKind::kInt16);
          EXPECT_EQ(f->format, NumberFormat::kDecimal);
          EXPECT_GE(PictureMax(row.picture), f->max);
          EXPECT_GE(f->min, 0);
          width = static_cast<int>(row.picture.size());
          break;
        case K::kHex:
          EXPECT_EQ(f->kind, FieldKind::kInt16);
          EXPECT_EQ(f->format, NumberFormat::kHex4);
          width = 4;
          break;
      }
      EXPECT_LT(row.prompt_col + static_cast<int>(row.prompt.size()), row.field_col + 1);
      EXPECT_LE(row.field_col + width - 1, screen.width);
      EXPECT_TRUE(topics.contains(screen.help_base + row.help))
          << "no help topic " << screen.help_base + row.help;
      last_row = std::max(last_row, row.row);
    }
    // Frame, rows, a blank row and the buttons, with the subtitle on the frame.
    EXPECT_LE(screen.row + last_row + 3, 25);
  }
  for (const ConfigFieldInfo& f : ConfigFields()) {
    if (!f.label.empty()) {
      EXPECT_TRUE(on_screen.contains(f.offset)) << f.label << " on no screen";
    }
  }
  EXPECT_TRUE(topics.contains(401));
}

class ConfigScreenTest : public ::testing::Test {
 protected:
  ConfigScreenTest() {
    keys().OnPoll([this](HeadlessBackend& b) {
      const std::string row = b.RowText(b.FrameRows());
      const auto first = row.find_first_not_of(' ');
      if (first != std::string::npos)
        bottom_.insert(row.substr(first, row.find_last_not_of(' ') - first + 1));
    });
  }
  platform::Kit& kit() { return hk_.kit(); }
  HeadlessBackend& keys() { return hk_.backend(); }
  ConfigScreenContext Context() {
    ConfigScreenContext ctx{kit(), cfg_};
    ctx.startup_path = dir_.path().string() + "/";
    ctx.help = [this](std::uint16_t base, std::uint16_t index) { help_.push_back(base + index); };
    ctx.text = [](int number) {
      const std::map<int, std::string> texts = {
          {259, "Make %s?"}, {260, "Cannot make %s"}, {261, "Cannot write %s"}};
      return texts.contains(number) ? texts.at(number) : std::string();
    };
    return ctx;
  }
  bool Run(ConfigScreenId id) { return RunConfigScreen(Context(), id); }
  // The row of the screen where a prompt shows, and the text after it.
  std::string Shown(const std::string& prompt) {
    for (int r = 1; r <= keys().FrameRows(); ++r) {
      const std::string text = keys().RowText(r);
      const auto at = text.find(prompt);
      if (at != std::string::npos) return text.substr(at + prompt.size());
    }
    return "(not shown)";
  }

  platform::HeadlessKit hk_{platform::kRows25};
  test::ScratchDir dir_;
  ConfigRecord cfg_;
  std::vector<int> help_;
  std::set<std::string> bottom_;
  std::string mask_shown_;
};

// Five fields of the editor screen changed, then F3: all five as they were; the same
// changes with F10: all five stored.
TEST_F(ConfigScreenTest, CancelRestoresEveryFieldAndAcceptStoresThem) {
  for (const platform::Key end : {platform::kKeyF3, platform::kKeyF10}) {
    cfg_ = ConfigRecord();
    const ConfigRecord before = cfg_;
    keys().PushKey(platform::kKeyCtrlY);
    keys().PushText("$vi %1");
    keys().PushKeys({platform::kKeyTab, 'N', platform::kKeyTab, platform::kKeyCtrlY});
    keys().PushText("8");
    keys().PushKeys({platform::kKeyTab, platform::kKeyCtrlY});
    keys().PushText("3");
    keys().PushKeys({platform::kKeyTab, platform::kKeyCtrlY});
    keys().PushText("20");
    keys().PushKey(end);
    const bool accepted = Run(ConfigScreenId::kEditor);
    if (end == platform::kKeyF3) {
      EXPECT_FALSE(accepted);
      EXPECT_EQ(cfg_, before);
    } else {
      EXPECT_TRUE(accepted);
      EXPECT_EQ(cfg_.Get(kExternalEditorProgramFilename), "$vi %1");
      EXPECT_FALSE(cfg_.Get(kUseSmallMsgEditorAsDefault));
      EXPECT_EQ(cfg_.Get(kExternalEditorTabsExpansion), 8);
      EXPECT_EQ(cfg_.Get(kSmallEditorTopRowPosition), 3);
      EXPECT_EQ(cfg_.Get(kLeftColumnPosition), 20);
    }
  }
}

// How typed values are taken, field kind by field kind.
TEST_F(ConfigScreenTest, FieldKindsTakeWhatTheyShould) {
  // Y sets YES without the increment keys; Q beeps and leaves the value.
  cfg_.Set(kPondraMusicPlayerOn, false);
  cfg_.Set(kStandardBellOn, true);
  keys().PushKeys({'y', platform::kKeyTab, 'Q', platform::kKeyF10});
  const int bells = keys().Bells();
  ASSERT_TRUE(Run(ConfigScreenId::kSound));
  EXPECT_TRUE(cfg_.Get(kPondraMusicPlayerOn));
  EXPECT_TRUE(cfg_.Get(kStandardBellOn));
  EXPECT_GT(keys().Bells(), bells);

  // "Quote Characters" keeps a leading blank; the quote width goes up to 132; "When to
  // Quote" takes a first letter.
  keys().PushKeys({'A', platform::kKeyTab, platform::kKeyCtrlY});
  keys().PushText(" > ");
  keys().PushKeys({platform::kKeyTab, platform::kKeyCtrlY});
  keys().PushText("132");
  keys().PushKey(platform::kKeyF10);
  ASSERT_TRUE(Run(ConfigScreenId::kReplying));
  EXPECT_EQ(cfg_.Get(kWhenToQuote), WhenToQuote::kAlways);
  EXPECT_EQ(cfg_.Get(kQuoteCharacters), " > ");
  EXPECT_EQ(cfg_.Get(kQuoteWidth), 132);

  // The mouse masks typed as 00FF and 0F04 become 255 and 3844; they show in hex.
  keys().PushKeys({platform::kKeyTab, platform::kKeyCtrlY});
  keys().PushText("00ff");
  keys().PushKeys({platform::kKeyTab, platform::kKeyCtrlY});
  keys().PushText("0F04");
  keys().OnPoll([this](HeadlessBackend&) { mask_shown_ = Shown("Mouse Screen Mask (Hex) : "); });
  keys().PushKey(platform::kKeyF10);
  ASSERT_TRUE(Run(ConfigScreenId::kMouse));
  EXPECT_EQ(cfg_.Get(kMouseScreenMask), 255);
  EXPECT_EQ(cfg_.Get(kMouseCursorMask), 3844);
  EXPECT_EQ(mask_shown_.substr(1, 4), "00FF");
}

TEST_F(ConfigScreenTest, TextsStopAtTheirTypedLength) {
  keys().PushKeys({platform::kKeyTab, platform::kKeyTab, platform::kKeyTab, platform::kKeyTab,
                   platform::kKeyCtrlY});
  keys().PushText(std::string(90, 'r'));
  keys().PushKey(platform::kKeyF10);
  ASSERT_TRUE(Run(ConfigScreenId::kReplying));
  EXPECT_EQ(cfg_.Get(kReplyHeader), std::string(79, 'r'));

  keys().PushKeys({platform::kKeyTab, platform::kKeyTab, platform::kKeyTab, platform::kKeyCtrlY});
  keys().PushText(std::string(120, 's'));
  keys().PushKey(platform::kKeyF10);
  ASSERT_TRUE(Run(ConfigScreenId::kMailLocation));
  EXPECT_EQ(cfg_.Get(kSearchSpecification), std::string(100, 's'));
}

// The small editor's rows go to the screen's rows less one: 49 on a 50-row screen, 24 on
// 25 rows.
TEST_F(ConfigScreenTest, EditorRowLimitsFollowTheScreen) {
  for (const int rows : {25, 50}) {
    platform::HeadlessKit hk(rows == 50 ? platform::kRows50 : platform::kRows25);
    hk.kit().SetLineMode(rows == 50 ? platform::LineMode::kTall : platform::LineMode::k25);
    ConfigRecord cfg;
    ConfigScreenContext ctx{hk.kit(), cfg};
    hk.backend().PushKeys(
        {platform::kKeyTab, platform::kKeyTab, platform::kKeyTab, platform::kKeyCtrlY});
    hk.backend().PushText("49");
    hk.backend().PushKey(platform::kKeyF10);
    hk.backend().PushKey(platform::kKeyCtrlY);
    hk.backend().PushText("24");
    hk.backend().PushKey(platform::kKeyF10);
    ASSERT_TRUE(RunConfigScreen(ctx, ConfigScreenId::kEditor));
    EXPECT_EQ(cfg.Get(kSmallEditorTopRowPosition), rows == 50 ? 49 : 24) << rows;
  }
}

// The search defaults change the record as they are edited: a cancel keeps the edits
// but reports that the screen was not accepted.
TEST_F(ConfigScreenTest, SearchDefaultsKeepEditsOnCancel) {
  keys().PushKeys({'Y', platform::kKeyTab, platform::kKeyTab, platform::kKeyTab, platform::kKeyTab,
                   'D', platform::kKeyEsc});
  EXPECT_FALSE(Run(ConfigScreenId::kSearchDefaults));
  EXPECT_TRUE(cfg_.Get(kSkipMailAlreadyRead));
  EXPECT_EQ(cfg_.Get(kSortMethod), SortMethod::kDate);
}

// Without the archiver definitions the three switches cannot be changed; the work
// directory cannot while a packet is open.
TEST_F(ConfigScreenTest, ProtectedFieldsAreSkipped) {
  ConfigScreenContext ctx = Context();
  ctx.archivers_loaded = false;
  keys().PushKeys({'N', platform::kKeyCtrlY});
  keys().PushText("unzip %1");
  keys().PushKey(platform::kKeyF10);
  ASSERT_TRUE(RunConfigScreen(ctx, ConfigScreenId::kArchiver));
  EXPECT_TRUE(cfg_.Get(kUseArchiverDetector));
  EXPECT_EQ(cfg_.Get(kExpansionCommand), "unzip %1");

  ctx.packet_open = true;
  keys().PushKeys({platform::kKeyTab, platform::kKeyTab, platform::kKeyCtrlY});
  keys().PushText("*.QWK");
  keys().PushKey(platform::kKeyF10);
  ASSERT_TRUE(RunConfigScreen(ctx, ConfigScreenId::kMailLocation));
  EXPECT_EQ(cfg_.Get(kSearchSpecification), "*.QWK");
}

// Directory fields: a missing directory is offered for creation (yes makes it, no keeps
// the cursor there), one that cannot be made or written to is refused with a message,
// "NUL" turns the log off and passes.
TEST_F(ConfigScreenTest, DirectoriesAreCheckedBeforeAccepting) {
  keys().PushKey(platform::kKeyCtrlY);
  keys().PushText("mail/in");
  keys().PushKeys({platform::kKeyF10, 'N'});  // not made: back in the field
  keys().PushKeys({platform::kKeyF10, 'Y'});  // made
  ASSERT_TRUE(Run(ConfigScreenId::kMailLocation));
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "mail/in"));
  EXPECT_EQ(cfg_.Get(kInboundMailDirectory), "mail/in");

  test::WriteText(dir_ / "plain", "a file");
  keys().PushKeys({platform::kKeyTab, platform::kKeyCtrlY});
  keys().PushText("plain/log");
  keys().PushKeys({platform::kKeyF10, 'Y', platform::kKeyCtrlY});
  keys().PushText("NUL");
  keys().PushKey(platform::kKeyF10);
  ASSERT_TRUE(Run(ConfigScreenId::kFilePaths));
  EXPECT_TRUE(bottom_.contains("Cannot make plain/log"));
  EXPECT_EQ(cfg_.Get(kPoreadLogPath), "NUL");

  test::AsOrdinaryUser(dir_.path(), [&] {
    std::filesystem::create_directory(dir_ / "locked");
    ASSERT_EQ(::chmod((dir_ / "locked").c_str(), 0500), 0);
    keys().PushKeys({platform::kKeyTab, platform::kKeyTab, platform::kKeyCtrlY});
    keys().PushText("locked");
    keys().PushKeys({platform::kKeyF10, platform::kKeyCtrlY, platform::kKeyF10});
    ASSERT_TRUE(Run(ConfigScreenId::kFilePaths));
    EXPECT_TRUE(bottom_.contains("Cannot write locked"));
    EXPECT_EQ(cfg_.Get(kAttachFilePath), "");
    ::chmod((dir_ / "locked").c_str(), 0700);
  });
}

// F1 asks for the screen's base plus the field's number.
TEST_F(ConfigScreenTest, HelpAddsTheScreensBase) {
  keys().PushKeys({platform::kKeyF1, platform::kKeyTab, platform::kKeyF1, platform::kKeyEsc});
  Run(ConfigScreenId::kFilePaths);
  EXPECT_EQ(help_, (std::vector<int>{987, 981}));
}

}  // namespace
}  // namespace poread::config
