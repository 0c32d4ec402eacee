/*
 * Checks the search for a person's addresses in a nodelist, from the hash of the name to the
 * window that offers the matches. The fixture writes a data file of records sorted by hash and an
 * index that leads from the top four bits of a hash to the first record with that key.
 * SearchNodelist goes through both files and SearchNodelistBytes does the same on bytes in memory,
 * which allows damaged input to be tried. NodelistLookup adds the screen: one match is taken at
 * once, several are listed, and a notice tells of none or of files that can't be opened.
 */
#include "store/nodelist/nodelist.h"

#include <gtest/gtest.h>

#include "platform/data/byte_io.h"
#include "platform/kit/headless.h"
#include "support/test_support.h"

namespace poread::store {
namespace {

namespace pf = platform;

// The first word moves behind the rest, so a middle name stays with the family name; a single word
// gets no comma. Runs of blanks shrink to one. The long row comes out at 32 characters: "Smith, "
// takes 7 and leaves 25 letters of the first name.
TEST(NodelistNameTest, FamilyNameFirst) {
  const std::pair<const char*, const char*> cases[] = {
      {"JOHN SMITH", "Smith, John"},
      {"anne marie-louise dupont", "Marie-Louise Dupont, Anne"},
      {"  bob  ", "Bob"},
      {"mary  ann LEE", "Ann Lee, Mary"},
      {"abcdefghijklmnopqrstuvwxyzabc smith", "Smith, Abcdefghijklmnopqrstuvwxy"},
      {"", ""},
  };
  for (const auto& [name, form] : cases) EXPECT_EQ(NodelistName(name), form) << name;
}

// The register itself ("123456789" gives 0x340BC6D9) is checked with the CRC module.
TEST(NodelistHashTest, ZipCrcWithoutFinalInversion) {
  // The hash ignores case, and it is signed: the third value is negative, which matters for the
  // order of the records and for taking the key from the top bits.
  EXPECT_EQ(NodelistHash("JOHN SMITH"), 807248668);
  EXPECT_EQ(NodelistHash("John Smith"), 807248668);
  EXPECT_EQ(NodelistHash("anne marie-louise dupont"), -1518306222);
  EXPECT_EQ(NodelistHash("bob"), 846792799);
}

// A small nodelist: two addresses of Anne (a negative hash, sorting first), one of John
// and one of Bob (both key 3), and an unrelated record between them.
class NodelistFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::int32_t anne = NodelistHash("Anne Dupont");
    const std::int32_t john = NodelistHash("John Smith");
    const std::int32_t bob = NodelistHash("Bob");
    // The fields are zone, net, node, point, cost and hash. The hash john + 1 shares the key 3
    // with its neighbours, so a search by key alone would take a wrong record.
    records = {{2, 250, 10, 0, 5, anne},
               {2, 250, 11, 3, 0, anne},
               {1, 2, 3, 0, 12, john},
               {1, 2, 4, 0, 9, john + 1},
               {1, 3, 5, 0, 1, bob}};
    // The records have to be in ascending order of the signed hash. These checks stop the set-up
    // if the hashes no longer fit the order written above.
    ASSERT_LT(anne, john);
    ASSERT_LT(john + 1, bob);
    std::vector<std::uint8_t> data;
    for (const NodelistEntry& e : records) {
      const std::vector<std::uint8_t> bytes = EncodeNodelistEntry(e);
      data.insert(data.end(), bytes.begin(), bytes.end());
    }
    // The index lists John's key first although its records come after Anne's.
    std::vector<std::uint8_t> index;
    // An index record has five bytes: the key and a 32-bit record number counted from 0.
    pf::ByteWriter w(index);
    // The cast to unsigned comes before the shift so that a negative hash gives a key from 0 to 15
    // instead of copies of the sign bit.
    w.U8(static_cast<std::uint8_t>(static_cast<std::uint32_t>(john) >> 28));
    w.I32(2);
    w.U8(static_cast<std::uint8_t>(static_cast<std::uint32_t>(anne) >> 28));
    w.I32(0);
    test::WriteBytes(dir / "PONLV2.DAT", data);
    test::WriteBytes(dir / "ponlv2.idx", index);
    test::WriteText(dir / "POLANG.DEF",
                    "MSG205 The nodelist is not available.\n"
                    "MSG206 No nodelist entry was found for %s.\n");
    language.Load((dir / "POLANG.DEF").string());
  }

  // Runs the whole lookup to its end, so the keys it needs must be queued before the call.
  NodelistChoice Lookup(std::string_view name) {
    return NodelistLookup(hk.kit(), language, pf::PickColours{}, dir.path(), "Addresses", name);
  }

  test::ScratchDir dir;
  pf::HeadlessKit hk{25};
  session::LanguageTable language;
  std::vector<NodelistEntry> records;
};

TEST_F(NodelistFixture, SearchFindsEveryRecordOfTheName) {
  NodelistSearch found = SearchNodelist(dir.path(), "JOHN SMITH");
  EXPECT_TRUE(found.files_open);
  EXPECT_EQ(found.matches, std::vector<NodelistEntry>{records[2]});
  found = SearchNodelist(dir.path(), "anne dupont");
  // Both records carry the same hash, and the search returns them in file order. The choice list
  // below counts on that order.
  EXPECT_EQ(found.matches, (std::vector<NodelistEntry>{records[0], records[1]}));
  EXPECT_TRUE(SearchNodelist(dir.path(), "Nobody Known").matches.empty());
  EXPECT_EQ(NodelistLine(records[1]), "2:250/11.3            cost = 0");
  EXPECT_EQ(NodelistLine(records[2]), "1:2/3                 cost = 12");
}

TEST_F(NodelistFixture, CorruptFilesFindNothingWithoutFailing) {
  const std::vector<std::uint8_t> data = test::ReadBytes(dir / "PONLV2.DAT");
  const std::int32_t john = NodelistHash("John Smith");
  // An index pointing past the end, a negative record number, a short data file.
  ASSERT_EQ(static_cast<std::uint32_t>(john) >> 28, 3u);
  // The four bytes after the key are the record number, low byte first: here 2147483647, which
  // would overflow 32 bits if it were multiplied by the record size.
  std::vector<std::uint8_t> index{3, 0xFF, 0xFF, 0xFF, 0x7F};
  EXPECT_TRUE(SearchNodelistBytes(data, index, john).empty());
  index = {3, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_TRUE(SearchNodelistBytes(data, index, john).empty());
  index = {3, 2, 0, 0};  // a short index record
  EXPECT_TRUE(SearchNodelistBytes(data, index, john).empty());
  index = {3, 2, 0, 0, 0};
  // Records are 14 bytes long, so 2 * 14 + 5 leaves records 0 and 1 whole and 5 bytes of record 2,
  // where the index points. The same index finds its match in the full data on the next line.
  EXPECT_EQ(SearchNodelistBytes(std::span(data).first(2 * 14 + 5), index, john).size(), 0u);
  EXPECT_EQ(SearchNodelistBytes(data, index, john).size(), 1u);
}

TEST_F(NodelistFixture, LookupTakesOneOffersManyAndTellsOfNone) {
  NodelistChoice choice = Lookup("John Smith");
  EXPECT_EQ(choice.result, 1);
  EXPECT_EQ(choice.address, "1:2/3");
  EXPECT_EQ(hk.backend().Presents(), 0);  // no window for a single match

  std::vector<std::string> frame;
  // Keeps the first frame polled while the vector is empty; clearing it later arms the hook again
  // for the next lookup. The hook holds a reference to a local, so nothing may poll after the test
  // body ends.
  hk.backend().OnPoll([&frame](pf::HeadlessBackend& b) {
    if (frame.empty()) {
      for (int r = 1; r <= 25; ++r) frame.push_back(b.RowText(r));
    }
  });
  hk.backend().PushKeys({pf::kKeyDown, pf::kKeyEnter});
  choice = Lookup("Anne Dupont");
  // The result is the place in the list counted from 1: Down moves to the second address and Enter
  // takes it.
  EXPECT_EQ(choice.result, 2);
  EXPECT_EQ(choice.address, "2:250/11.3");
  ASSERT_FALSE(frame.empty());
  // The list at column 10, row 20.
  EXPECT_EQ(static_cast<std::uint8_t>(frame[19][9]), 0xDA);
  EXPECT_NE(frame[19].find(" Addresses "), std::string::npos);
  // The vector counts rows from 0, so this is screen row 21, the first line inside the frame.
  // Offset 11 is column 12, two to the right of the border.
  EXPECT_EQ(frame[20].find("2:250/10              cost = 5"), 11u);

  hk.backend().PushKey(pf::kKeyEsc);
  EXPECT_EQ(Lookup("Anne Dupont").result, kNodelistNothingChosen);

  frame.clear();
  // The notice waits for a key, so one is queued although there is nothing to choose.
  hk.backend().PushKey(pf::kKeyEnter);
  choice = Lookup("Nobody Known");
  EXPECT_EQ(choice.result, kNodelistNothingChosen);
  EXPECT_TRUE(choice.address.empty());
  std::string shown;
  for (const std::string& row : frame) shown += row;
  EXPECT_NE(shown.find("No nodelist entry was found for Nobody Known."), std::string::npos);

  frame.clear();
  // The index alone is enough to make the nodelist unavailable. The result is the same as for an
  // unknown name; what differs is the notice.
  std::filesystem::remove(dir / "ponlv2.idx");
  hk.backend().PushKey(pf::kKeyEnter);
  EXPECT_EQ(Lookup("John Smith").result, kNodelistNothingChosen);
  shown.clear();
  for (const std::string& row : frame) shown += row;
  EXPECT_NE(shown.find("The nodelist is not available."), std::string::npos);
}

}  // namespace
}  // namespace poread::store
