/*
 * A list of texts with optional keys and tags is filled by appending, by ordered insertion and
 * from text files. Items carry a number counted from one, which Find uses and which need not match
 * their position after an ordered insert. The file tests pin line ends, over-long lines and the
 * Ctrl-Z end mark.
 */
#include "platform/data/string_list.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace poread::platform {
namespace {

// Collects the texts in list order, which lets a test compare the whole sequence at once.
std::vector<std::string> Texts(const StringList& list) {
  std::vector<std::string> texts;
  for (const auto& item : list) texts.push_back(item.text);
  return texts;
}

TEST(StringList, AppendNumbersFromOne) {
  StringList list;
  EXPECT_TRUE(list.Empty());
  EXPECT_TRUE(list.Append("first"));
  EXPECT_TRUE(list.Append("second", "key2", 0xBEEF));
  ASSERT_EQ(list.Count(), 2u);
  EXPECT_EQ(list.Find(0), nullptr);
  EXPECT_EQ(list.Find(3), nullptr);
  ASSERT_NE(list.Find(1), nullptr);
  EXPECT_EQ(list.Find(1)->text, "first");
  EXPECT_FALSE(list.Find(1)->key.has_value());
  const StringItem* second = list.Find(2);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->key, "key2");
  EXPECT_EQ(second->tag, 0xBEEF);
  EXPECT_EQ(second->number, 2u);
  // The index operator counts from zero, unlike Find, so [1] is item number 2.
  EXPECT_EQ(list[1].text, "second");
}

TEST(StringList, InsertOrderedRefusesEqualItemsAndKeepsArrivalNumbers) {
  StringList list;
  EXPECT_TRUE(list.InsertOrdered(CompareText, "pear"));
  EXPECT_TRUE(list.InsertOrdered(CompareText, "apple"));
  EXPECT_TRUE(list.InsertOrdered(CompareText, "fig"));
  EXPECT_FALSE(list.InsertOrdered(CompareText, "apple"));
  EXPECT_EQ(Texts(list), (std::vector<std::string>{"apple", "fig", "pear"}));
  // "pear" came first and keeps number 1 although it now stands last; Renumber then numbers by
  // position, which makes "apple" 1 and "pear" 3.
  EXPECT_EQ(list.Find(1)->text, "pear");  // numbered as it arrived
  list.Renumber();
  EXPECT_EQ(list.Find(1)->text, "apple");
  EXPECT_EQ(list.Find(3)->text, "pear");
}

TEST(StringList, InsertOrderedByKey) {
  StringList list;
  EXPECT_TRUE(list.InsertOrdered(CompareKey, "b item", "b"));
  EXPECT_TRUE(list.InsertOrdered(CompareKey, "no key"));
  EXPECT_TRUE(list.InsertOrdered(CompareKey, "a item", "a"));
  // Only the keys are compared, so a different text does not save an item whose key is already
  // there. An item without a key sorts before the keyed ones.
  EXPECT_FALSE(list.InsertOrdered(CompareKey, "other b", "b"));
  EXPECT_EQ(Texts(list), (std::vector<std::string>{"no key", "a item", "b item"}));
}

TEST(StringList, ReplaceDeleteAndClear) {
  StringList list;
  list.Append("one");
  list.Append("two", "k");
  EXPECT_TRUE(list.ReplaceText(1, "uno"));
  EXPECT_TRUE(list.ReplaceKey(1, "key"));
  // Passing nullopt takes the key away, which differs from setting an empty one.
  EXPECT_TRUE(list.ReplaceKey(2, std::nullopt));
  EXPECT_FALSE(list.ReplaceText(5, "x"));
  EXPECT_FALSE(list.ReplaceKey(0, "x"));
  EXPECT_EQ(list.Find(1)->text, "uno");
  EXPECT_EQ(list.Find(1)->key, "key");
  EXPECT_FALSE(list.Find(2)->key.has_value());

  EXPECT_TRUE(list.DeleteLast());
  EXPECT_EQ(Texts(list), (std::vector<std::string>{"uno"}));
  EXPECT_TRUE(list.Append("again"));
  // Number 2 was freed by DeleteLast and is given out again.
  EXPECT_EQ(list.Find(2)->text, "again");
  list.Clear();
  EXPECT_EQ(list.Count(), 0u);
  EXPECT_FALSE(list.DeleteLast());
}

TEST(StringList, ReadListFile) {
  test::ScratchDir dir;
  const std::string long_line(300, 'x');
  const std::string just_fits(255, 'y');
  // The input mixes CR LF, LF alone and a final CR with no LF; none of them may end up in a text.
  // The 300-character line is cut to 255 and its rest dropped, not carried into another item,
  // while a line of exactly 255 stays whole.
  test::WriteText(dir / "list.txt", "one\r\ntwo\n\n" + long_line + "\n" + just_fits + "\r\nlast\r");
  StringList list;
  list.Append("kept");
  ASSERT_TRUE(list.ReadListFile(dir / "list.txt"));
  EXPECT_EQ(Texts(list), (std::vector<std::string>{"kept", "one", "two", "",
                                                   long_line.substr(0, 255), just_fits, "last"}));
  // Reading adds to the list, so numbering goes on after "kept".
  EXPECT_EQ(list.Find(2)->text, "one");
}

TEST(StringList, ReadListFileStopsAtCtrlZ) {
  test::ScratchDir dir;
  test::WriteText(dir / "dos.lis",
                  "a\r\nb\x1A"
                  "junk\r\n");
  StringList list;
  ASSERT_TRUE(list.ReadListFile(dir / "dos.lis"));
  // "b" has no line end of its own but still counts as a line, and nothing after the mark is read.
  EXPECT_EQ(Texts(list), (std::vector<std::string>{"a", "b"}));
}

TEST(StringList, ReadListFileReportsWhetherALineWasRead) {
  test::ScratchDir dir;
  test::WriteText(dir / "empty.lis", "");
  test::WriteText(dir / "blank.lis", "\n");
  StringList list;
  EXPECT_FALSE(list.ReadListFile(dir / "empty.lis"));
  EXPECT_FALSE(list.ReadListFile(dir / "missing.lis"));
  EXPECT_EQ(list.Count(), 0u);
  // One bare line end is an empty line and counts as read, whereas an empty file has no lines and
  // gives the same false as a missing one.
  EXPECT_TRUE(list.ReadListFile(dir / "blank.lis"));
  EXPECT_EQ(Texts(list), (std::vector<std::string>{""}));
}

}  // namespace
}  // namespace poread::platform
