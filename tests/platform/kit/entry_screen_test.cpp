/*
 * Scripted keys and clicks drive a form of edit fields on a headless screen, and the tests then
 * check the bound variables, the command Run returns and the messages shown. Input is queued
 * before Run, which reads it until a command ends the form. Poll callbacks run while the form
 * waits for input, so they see the screen as the user would. The screens of one test share a key
 * queue, so a key left unread by one case must be taken out before the next.
 */
#include "platform/kit/entry_screen.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/kit/headless.h"

namespace poread::platform {
namespace {

// Window at column 5, row 5, 56 columns wide, as high as its rows.
constexpr ScreenRect kWindow{5, 5, 0, 60};

// Holds the headless screen and collects the messages from its bottom row. Each test builds its
// own EntryScreen over the shared kit, bound to local variables that the edits write to.
class EntryScreenTest : public ::testing::Test {
 protected:
  EntryScreenTest() {
    // Every message shown on the bottom row while the screen waits for a key.
    keys().OnPoll([this](HeadlessBackend& b) {
      std::string row = b.RowText(25);
      const std::size_t first = row.find_first_not_of(' ');
      if (first == std::string::npos) return;
      row = row.substr(first, row.find_last_not_of(' ') - first + 1);
      // A message stays up over several polls, so it is recorded only when it differs from the
      // last one.
      if (messages_.empty() || messages_.back() != row) messages_.push_back(row);
    });
  }

  Kit& kit() { return hk_.kit(); }
  HeadlessBackend& keys() { return hk_.backend(); }
  // Compares the whole message without its outer blanks; a part of it does not match.
  bool Saw(const std::string& message) const {
    for (const std::string& m : messages_) {
      if (m == message) return true;
    }
    return false;
  }
  // The text shown at window row `row`, columns `col` .. col + width - 1 (inside the frame).
  std::string Cells(int row, int col, int width) {
    // Window columns count from one inside the frame while the row string counts from zero. With
    // the window at column 5, window column 10 is screen column 15, which is index 14.
    return keys()
        .RowText(kWindow.top + row)
        .substr(static_cast<std::size_t>(kWindow.left + col - 1), static_cast<std::size_t>(width));
  }

  HeadlessKit hk_{kRows25};
  EntryColours colours_;
  std::vector<std::string> messages_;
};

TEST(EntryColoursTest, RolesFollowTheRecordOrder) {
  // Eight different values make any swap of two roles show up.
  const std::uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  EntryColours c = EntryColours::FromBytes(std::span<const std::uint8_t, 8>(bytes));
  EXPECT_EQ(c.prompt, 1);
  EXPECT_EQ(c.window, 2);
  EXPECT_EQ(c.title, 3);
  EXPECT_EQ(c.field, 4);
  EXPECT_EQ(c.protect, 5);
  EXPECT_EQ(c.current, 6);
  EXPECT_EQ(c.button, 7);
  EXPECT_EQ(c.message, 8);
}

// Each number kind: what a typed text leads to. A value refused on F10 keeps the cursor
// in the field, and the 7 typed next is stored; a refused character is dropped and the
// rest is stored.
TEST_F(EntryScreenTest, NumberFieldsCheckFormatAndRange) {
  struct Case {
    const char* name;
    int kind;  // 0 byte, 1 integer, 2 word
    int low, high;
    const char* typed;
    const char* message;  // "" = none
    long long stored;     // the value after accepting
  };
  // A low and high of 0 set no range beyond that of the type, which is why "255" passes as a byte
  // with 0, 0.
  const Case cases[] = {
      {"byte 300", 0, 0, 0, "300", "Number is out of range.", 7},
      {"byte 255", 0, 0, 0, "255", "", 255},
      {"byte range", 0, 1, 8, "9", "Number is out of range.", 7},
      {"byte letter", 0, 0, 0, "1x", "Illegal character entered.", 1},
      {"integer -32768", 1, 0, 0, "-32768", "", -32768},
      {"integer -40000", 1, 0, 0, "-40000", "Number is out of range.", 7},
      {"integer 1-2", 1, 0, 0, "1-2", "Invalid number format.", 7},
      {"integer lone minus", 1, 0, 0, "-", "Invalid number format.", 7},
      {"integer range", 1, -5, 8, "-6", "Number is out of range.", 7},
      {"integer empty", 1, 0, 0, "", "", 0},
      {"word 65535", 2, 0, 0, "65535", "", 65535},
      {"word 65536", 2, 0, 0, "65536", "Number is out of range.", 7},
      {"word minus", 2, 0, 0, "-1", "Illegal character entered.", 1},
  };
  for (const Case& c : cases) {
    messages_.clear();
    std::uint8_t b = 42;
    std::int16_t i = 42;
    std::uint16_t w = 42;
    EntryScreen es(kit(), kWindow, "Numbers", colours_);
    if (c.kind == 0) {
      // The braces give the window row, the column of the prompt and the column of the field.
      es.AddByte({1, 2, 20}, "Byte:", b, static_cast<std::uint8_t>(c.low),
                 static_cast<std::uint8_t>(c.high));
    } else if (c.kind == 1) {
      es.AddInteger({1, 2, 20}, "Integer:", i, static_cast<std::int16_t>(c.low),
                    static_cast<std::int16_t>(c.high));
    } else {
      es.AddWord({1, 2, 20}, "Word:", w);
    }
    // Ctrl-Y clears the 42 first. If the typed text is refused, the form stays open and the second
    // round replaces it with 7, as for "300"; if it is accepted, Run ends at the first F10 and the
    // second round stays in the queue.
    keys().PushKey(kKeyCtrlY);
    keys().PushText(c.typed);
    keys().PushKey(kKeyF10);
    keys().PushKey(kKeyCtrlY);
    keys().PushText("7");
    keys().PushKey(kKeyF10);
    EXPECT_EQ(es.Run(), kEntryAccept) << c.name;
    const long long value = c.kind == 0 ? b : c.kind == 1 ? i : w;
    EXPECT_EQ(value, c.stored) << c.name;
    if (*c.message == '\0') {
      // The streamed text is evaluated only when the check fails, so front() is not called on an
      // empty list.
      EXPECT_TRUE(messages_.empty()) << c.name << ": " << messages_.front();
    } else {
      EXPECT_TRUE(Saw(c.message)) << c.name;
    }
    while (keys().Pending() > 0) kit().WaitKey();  // keys a first F10 did not need
  }
}

TEST_F(EntryScreenTest, StringFieldEditingKeys) {
  struct Case {
    const char* name;
    std::string start;
    std::vector<Key> keys;
    std::string result;
  };
  // A field starts with the cursor on its first character and in insert mode, so 'a' before "bc"
  // gives "abc". After Ins the typed characters replace what is there: 'x' and 'y' over "abc"
  // leave "xyc".
  const Case cases[] = {
      {"type at start inserts", "bc", {'a'}, "abc"},
      {"End then type appends", "ab", {kKeyEnd, 'c'}, "abc"},
      {"overwrite after Ins", "abc", {kKeyIns, 'x', 'y'}, "xyc"},
      {"Del removes under cursor", "abc", {kKeyRight, kKeyDel}, "ac"},
      {"Backspace removes before", "abc", {kKeyEnd, kKeyBackspace}, "ab"},
      {"Ctrl-Y clears", "abc", {kKeyCtrlY, 'z'}, "z"},
      {"Home after moves", "abc", {kKeyEnd, kKeyHome, 'x'}, "xabc"},
      {"Ctrl-Right to next word", "ab cd", {kKeyCtrlRight, 'x'}, "ab xcd"},
      {"full field refuses more", "abcdefgh", {'x'}, "abcdefgh"},
  };
  for (const Case& c : cases) {
    std::string value = c.start;
    EntryScreen es(kit(), kWindow, "Text", colours_);
    // The two eights are the longest text allowed and the width shown, so eight letters already
    // fill the field.
    es.AddString({1, 2, 10}, "Name:", value, 8, 8);
    for (Key k : c.keys) keys().PushKey(k);
    keys().PushKey(kKeyF10);
    EXPECT_EQ(es.Run(), kEntryAccept) << c.name;
    EXPECT_EQ(value, c.result) << c.name;
  }
}

TEST_F(EntryScreenTest, LongTextScrollsInsideItsWidth) {
  std::string value;
  EntryScreen es(kit(), kWindow, "Text", colours_);
  es.AddString({1, 2, 10}, "Path:", value, 30, 10);
  std::string shown;
  keys().PushText("abcdefghijklmnop");
  // Each poll overwrites the last, so what remains is the frame shown before F10 was read.
  keys().OnPoll([&](HeadlessBackend&) { shown = Cells(1, 10, 10); });
  keys().PushKey(kKeyF10);
  es.Run();
  EXPECT_EQ(value, "abcdefghijklmnop");
  // Of 16 letters in 10 cells only the last nine, "h" to "p", fit beside the cursor's blank cell.
  EXPECT_EQ(shown, "hijklmnop ");  // the cursor's cell after the text stays in view
}

TEST_F(EntryScreenTest, PicturesAndOptionsShapeTheText) {
  std::string upper, hex, trimmed = "  x  ", phone;
  EntryScreen es(kit(), kWindow, "Text", colours_);
  es.AddString({1, 2, 20}, "Upper:", upper, 10).Picture("!");
  // The picture also turns letters into capitals, so "0f0" and "4" are stored as "0F04".
  es.AddString({2, 2, 20}, "Hex:", hex, 4).Picture("1111");
  es.AddString({3, 2, 20}, "Trim:", trimmed, 10).Trim();
  es.AddString({4, 2, 20}, "Phone:", phone, 14).Picture("(999) 999-9999");
  keys().PushText("ab c");
  keys().PushKey(kKeyTab);
  keys().PushText("0f0g4");  // "g" is refused
  // Two Tabs lead from Hex past Trim to Phone. Nothing is typed in Trim, and its outer blanks are
  // still removed.
  keys().PushKeys({kKeyTab, kKeyTab});
  // Only the ten digits are typed; the brackets, the blank and the hyphen come from the picture.
  keys().PushText("5551234567");
  keys().PushKey(kKeyF10);
  EXPECT_EQ(es.Run(), kEntryAccept);
  EXPECT_EQ(upper, "AB C");
  EXPECT_EQ(hex, "0F04");
  EXPECT_EQ(trimmed, "x");
  EXPECT_EQ(phone, "(555) 123-4567");
  EXPECT_TRUE(Saw("Illegal character entered."));
}

TEST_F(EntryScreenTest, ChoiceFieldStepsBothWaysAndTakesALetter) {
  std::uint8_t when = 0;  // NEVER
  EntryScreen es(kit(), kWindow, "Choice", colours_);
  FieldId id = es.AddWords({1, 2, 20}, "When to Quote:", when, {"NEVER", "ALWAYS", "PROMPT"}).Id();
  std::vector<std::string> seen;
  // F2 calls this handler, which notes the field's text and keeps the form running, so one run can
  // sample the field after each step.
  es.SetCommandHandler([&](EntryScreen& s, EntryCommand) {
    seen.push_back(s.FieldText(id));
    return EntryReaction::kStay;
  });
  // From NEVER, the space and '+' step forward to ALWAYS and PROMPT, and the two minus keys step
  // back to NEVER. 'a' and 'P' jump to the word with that first letter in either case, and 'x'
  // fits no word, so PROMPT stays.
  const Key steps[] = {kKeySpace, '+', kKeyGreyMinus, '-', 'a', 'P', 'x'};
  for (Key k : steps) keys().PushKeys({k, kKeyF2});
  keys().PushKey(kKeyF10);
  EXPECT_EQ(es.Run(), kEntryAccept);
  const std::vector<std::string> expected = {"ALWAYS", "PROMPT", "ALWAYS", "NEVER",
                                             "ALWAYS", "PROMPT", "PROMPT"};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(when, 2);
  EXPECT_GE(keys().Bells(), 1);  // the refused "x"
}

TEST_F(EntryScreenTest, ReversedChoiceAndYesNo) {
  std::uint8_t sort = 0;
  std::uint8_t flag = 0;
  bool other = true;
  EntryScreen es(kit(), kWindow, "Choice", colours_);
  // The step of -1 reverses the direction: one space from entry 0 wraps round to entry 4, DATE.
  es.AddWords({1, 2, 20}, "Sort:", sort, {"NUMBER", "THREAD", "RECIPIENT", "AUTHOR", "DATE"}, -1);
  es.AddYesNo({2, 2, 20}, "Flag:", flag);
  es.AddYesNo({3, 2, 20}, "Other:", other);
  // The space works on Sort, 'y' and 'q' on Flag, and the last space turns Other from true to
  // false.
  keys().PushKeys({kKeySpace, kKeyTab, 'y', 'q', kKeyTab, kKeySpace, kKeyF10});
  EXPECT_EQ(es.Run(), kEntryAccept);
  EXPECT_EQ(sort, 4);  // stepping forward moves back through the list, wrapping round
  EXPECT_EQ(flag, 1);  // "q" beeped and changed nothing
  EXPECT_FALSE(other);
}

TEST_F(EntryScreenTest, CancelRestoresEveryField) {
  std::string name = "Ann";
  std::uint8_t width = 40;
  std::int16_t top = 3;
  std::uint8_t yes = 0;
  DayNumber day = MakeDayNumber(1996, 5, 1);
  SecondsOfDay at = 3600;
  // Both cancel keys are tried on the same variables, so the second pass also starts from what the
  // first one restored.
  for (Key cancel : {kKeyEsc, kKeyF3}) {
    EntryScreen es(kit(), kWindow, "All", colours_);
    es.AddString({1, 2, 20}, "Name:", name, 20);
    es.AddByte({2, 2, 20}, "Width:", width);
    es.AddInteger({3, 2, 20}, "Top:", top);
    es.AddYesNo({4, 2, 20}, "Yes:", yes);
    es.AddDate({5, 2, 20}, "Day:", day);
    es.AddTime({6, 2, 20}, "At:", at);
    // Every field is changed and then left by Tab, so the new values are past the checks on
    // leaving a field by the time the cancel key arrives.
    keys().PushKeys({kKeyCtrlY, 'B', kKeyTab, kKeyCtrlY, '9', kKeyTab, kKeyCtrlY, '7', kKeyTab,
                     kKeySpace, kKeyTab});
    keys().PushText("010297");
    keys().PushKey(kKeyTab);
    keys().PushText("120000");
    keys().PushKeys({kKeyTab, cancel});
    EXPECT_EQ(es.Run(), kEntryCancel);
    EXPECT_EQ(name, "Ann");
    EXPECT_EQ(width, 40);
    EXPECT_EQ(top, 3);
    EXPECT_EQ(yes, 0);
    EXPECT_EQ(day, MakeDayNumber(1996, 5, 1));
    EXPECT_EQ(at, 3600);
  }
  // Without restoring, the edits stay.
  EntryScreen es(kit(), kWindow, "All", colours_);
  es.AddString({1, 2, 20}, "Name:", name, 20);
  es.SetRestoreOnCancel(false);
  // Tab stores "B" before Esc. Run still returns the cancel command, but the stored edit is kept.
  keys().PushKeys({kKeyCtrlY, 'B', kKeyTab, kKeyEsc});
  EXPECT_EQ(es.Run(), kEntryCancel);
  EXPECT_EQ(name, "B");
}

TEST_F(EntryScreenTest, DatesAreChecked) {
  struct Case {
    const char* typed;
    const char* message;
  };
  // The digits are month, day and two-digit year. 1997 has no 29 February, there is no month 13,
  // and a blank inside the year is refused. The years 85 and 10 fall outside 1990 to 2009
  // whichever century they are taken to be in.
  const Case cases[] = {
      {"022996", ""},  // 29 February 1996
      {"022997", "Invalid date."},
      {"130196", "Invalid date."},
      {"0101 6", "Invalid date."},
      {"010185", "Date not in valid range."},
      {"010110", "Date not in valid range."},
  };
  for (const Case& c : cases) {
    messages_.clear();
    DayNumber day = MakeDayNumber(1996, 1, 1);
    EntryScreen es(kit(), kWindow, "Date", colours_);
    es.AddDate({1, 2, 20}, "When:", day, MakeDayNumber(1990, 1, 1), MakeDayNumber(2009, 12, 31));
    keys().PushKey(kKeyCtrlY);
    keys().PushText(c.typed);
    // A refused date keeps the form open, so the Esc then ends it with the cancel command; the
    // returned command alone tells whether F10 was accepted.
    keys().PushKeys({kKeyF10, kKeyEsc});
    const EntryCommand r = es.Run();
    if (*c.message == '\0') {
      EXPECT_EQ(r, kEntryAccept) << c.typed;
      EXPECT_EQ(day, MakeDayNumber(1996, 2, 29));
      kit().WaitKey();  // the Esc not needed
    } else {
      EXPECT_EQ(r, kEntryCancel) << c.typed;
      EXPECT_TRUE(Saw(c.message)) << c.typed;
    }
  }
}

TEST_F(EntryScreenTest, DatePicturesAndTheEmptyDate) {
  DayNumber a = MakeDayNumber(2003, 7, 4), b = kNoDate;
  EntryScreen es(kit(), kWindow, "Date", colours_);
  // Two zeros for the limits leave the date unrestricted, and this picture shows a four-digit year
  // with hyphens.
  es.AddDate({1, 2, 20}, "A:", a, 0, 0, "mm-dd-yyyy");
  es.AddDate({2, 2, 20}, "B:", b);
  std::string a_shown, b_shown;
  keys().OnPoll([&](HeadlessBackend&) {
    a_shown = Cells(1, 20, 10);
    b_shown = Cells(2, 20, 8);
  });
  // Tab puts the cursor in the empty date, so F10 has to accept a field that holds only its
  // separators.
  keys().PushKeys({kKeyTab, kKeyF10});
  EXPECT_EQ(es.Run(), kEntryAccept);
  EXPECT_EQ(a_shown, "07-04-2003");
  EXPECT_EQ(b_shown, "  /  /  ");
  EXPECT_EQ(b, kNoDate);
}

TEST_F(EntryScreenTest, TimesAreChecked) {
  struct Case {
    const char* picture;
    const char* typed;
    const char* message;
    SecondsOfDay stored;
  };
  // With the am/pm letter, "0930p" is 21:30 or 77400 seconds and "1200a" is midnight, 0, while an
  // hour of 13 is refused. The stored value matters only for accepted rows; the refused ones end
  // with Esc.
  const Case cases[] = {
      {"hh:mm:ss", "235959", "", 86399},
      {"hh:mm:ss", "240000", "Invalid time.", 0},
      {"hh:mm:ss", "126000", "Invalid time.", 0},
      {"hh:mm:ss", "050000", "Time not in valid range.", 0},
      {"hh:mmte", "0930p", "", 21 * 3600 + 30 * 60},
      {"hh:mmte", "1200a", "", 0},
      {"hh:mmte", "1300p", "Invalid time.", 0},
  };
  for (const Case& c : cases) {
    messages_.clear();
    SecondsOfDay at = 6 * 3600;
    EntryScreen es(kit(), kWindow, "Time", colours_);
    // Only this case gets limits, 6:00 to 20:00, which 5:00 misses; the others pass 0, 0 for none.
    const bool ranged = std::string(c.typed) == "050000";
    es.AddTime({1, 2, 20}, "At:", at, ranged ? 6 * 3600 : 0, ranged ? 20 * 3600 : 0, c.picture);
    keys().PushText(c.typed);
    keys().PushKeys({kKeyF10, kKeyEsc});
    const EntryCommand r = es.Run();
    if (*c.message == '\0') {
      EXPECT_EQ(r, kEntryAccept) << c.typed;
      EXPECT_EQ(at, c.stored) << c.typed;
      kit().WaitKey();
    } else {
      EXPECT_EQ(r, kEntryCancel) << c.typed;
      EXPECT_TRUE(Saw(c.message)) << c.typed;
    }
  }
  // The letter of am/pm accepts only "a" and "p".
  messages_.clear();
  SecondsOfDay at = 0;
  EntryScreen es(kit(), kWindow, "Time", colours_);
  es.AddTime({1, 2, 20}, "At:", at, 0, 0, "hh:mmte");
  // The four digits fill hours and minutes, so the 'x' lands on the place of the letter.
  keys().PushText("0100x");
  keys().PushKey(kKeyEsc);
  es.Run();
  EXPECT_TRUE(Saw("Illegal character entered."));
}

TEST_F(EntryScreenTest, ProtectedFieldsAreSkippedAndRequiredFieldsChecked) {
  std::string a = "a", b = "b", c;
  EntryScreen es(kit(), kWindow, "Order", colours_);
  es.AddString({1, 2, 20}, "A:", a, 10);
  es.AddString({2, 2, 20}, "B:", b, 10).Protect();
  es.AddString({3, 2, 20}, "C:", c, 10).Required();
  keys().PushKeys({kKeyCtrlY, 'x', kKeyF10});  // C is empty: refused, cursor to C
  // 'z' fills C, where the refusal left the cursor. Shift-Tab then goes straight back to A, and
  // End puts 'y' after the 'x'.
  keys().PushKeys({'z', kKeyShiftTab, kKeyEnd, 'y', kKeyF10});
  EXPECT_EQ(es.Run(), kEntryAccept);
  EXPECT_TRUE(Saw("Field is required."));
  EXPECT_EQ(a, "xy");  // Shift-Tab from C skipped the protected B
  EXPECT_EQ(b, "b");
  EXPECT_EQ(c, "z");
}

TEST_F(EntryScreenTest, ButtonsEnterAndCommandKeys) {
  // The blocks below share this variable, so each starts from what the one before left: "a", then
  // "ab", then "abc".
  std::string a = "a";
  {
    EntryScreen es(kit(), kWindow, "Buttons", colours_);
    es.AddString({1, 2, 20}, "A:", a, 10);
    es.AddOkCancel(3);
    keys().PushKeys({kKeyEnter, kKeyEnter});  // Enter moves to OK, Enter on OK accepts
    EXPECT_EQ(es.Run(), kEntryAccept);
  }
  {
    EntryScreen es(kit(), kWindow, "Buttons", colours_);
    es.AddString({1, 2, 20}, "A:", a, 10);
    es.AddOkCancel(3);
    // 'q' changes the field, two Tabs pass OK and reach CANCEL, and Enter there must undo the
    // change.
    keys().PushKeys({'q', kKeyTab, kKeyTab, kKeyEnter});  // CANCEL
    EXPECT_EQ(es.Run(), kEntryCancel);
    EXPECT_EQ(a, "a");
  }
  {
    // Without buttons Enter on the last field accepts.
    EntryScreen es(kit(), kWindow, "Plain", colours_);
    es.AddString({1, 2, 20}, "A:", a, 10);
    keys().PushKeys({kKeyEnd, 'b', kKeyEnter});
    EXPECT_EQ(es.Run(), kEntryAccept);
    EXPECT_EQ(a, "ab");
  }
  {
    // A caller's key ends the run with its command, the field stored.
    EntryScreen es(kit(), kWindow, "Keys", colours_);
    es.AddString({1, 2, 20}, "A:", a, 10);
    // Commands from kEntryUser up are the caller's own, and Run hands this one back unchanged.
    es.BindKey(kKeyF4, kEntryUser + 4);
    keys().PushKeys({kKeyEnd, 'c', kKeyF4});
    EXPECT_EQ(es.Run(), kEntryUser + 4);
    EXPECT_EQ(a, "abc");
  }
  {
    // F2 without a handler only beeps.
    EntryScreen es(kit(), kWindow, "Keys", colours_);
    es.AddString({1, 2, 20}, "A:", a, 10);
    // The count runs on over the whole test, so only the increase says anything about this block.
    const int bells = keys().Bells();
    keys().PushKeys({kKeyF2, kKeyF10});
    EXPECT_EQ(es.Run(), kEntryAccept);
    EXPECT_GT(keys().Bells(), bells);
  }
}

TEST_F(EntryScreenTest, PickListHandlerChangesTheVariableAndMovesTheCursor) {
  std::string to, subject;
  EntryScreen es(kit(), kWindow, "Header", colours_);
  const FieldId to_id = es.AddString({1, 2, 20}, "To:", to, 35).Id();
  const FieldId subject_id = es.AddString({2, 2, 20}, "Subject:", subject, 35).Id();
  // The handler writes to the bound variable while the form is open. The form must pick up the new
  // text and not store its old, empty one over it when the cursor leaves the field.
  es.SetCommandHandler([&](EntryScreen& s, EntryCommand command) {
    EXPECT_EQ(command, kEntryPickList);
    EXPECT_EQ(s.Current(), to_id);
    to = "John Doe";
    s.MoveTo(subject_id);
    return EntryReaction::kStay;
  });
  std::string shown;
  keys().PushKey(kKeyF2);
  // The last frame before F10 shows whether the name set by the handler was drawn.
  keys().OnPoll([&](HeadlessBackend&) { shown = Cells(1, 20, 8); });
  // This goes into Subject because the handler moved the cursor there.
  keys().PushText("Hi");
  keys().PushKey(kKeyF10);
  EXPECT_EQ(es.Run(), kEntryAccept);
  EXPECT_EQ(shown, "John Doe");
  EXPECT_EQ(to, "John Doe");
  EXPECT_EQ(subject, "Hi");
}

TEST_F(EntryScreenTest, AcceptCheckSendsTheCursorBack) {
  std::string from, to;
  EntryScreen es(kit(), kWindow, "Header", colours_);
  es.AddString({1, 2, 20}, "From:", from, 35);
  const FieldId to_id = es.AddString({2, 2, 20}, "To:", to, 35).Id();
  int checks = 0;
  // Returning a field id refuses the accept and moves the cursor to that field; 0 lets it through.
  // The first F10 finds To empty and sends the cursor there, and the second finds "b". The check
  // reads the variable itself, so the edits must be stored before it is called.
  es.SetAcceptCheck([&](EntryScreen&) {
    ++checks;
    return to.empty() ? to_id : 0;
  });
  keys().PushKeys({'a', kKeyF10, 'b', kKeyF10});
  EXPECT_EQ(es.Run(), kEntryAccept);
  EXPECT_EQ(checks, 2);
  EXPECT_EQ(from, "a");
  EXPECT_EQ(to, "b");
}

TEST_F(EntryScreenTest, HelpAndTalkHooks) {
  std::string a = "value";
  std::uint8_t yes = 1;
  EntryScreen es(kit(), kWindow, "Hooks", colours_);
  es.AddString({1, 2, 20}, "Name:", a, 10).Help(3);
  es.AddYesNo({2, 2, 20}, "Flag:", yes).Help(4);
  es.AddOkCancel(4);
  std::vector<std::uint16_t> helps;
  std::vector<std::string> talk;
  es.SetHelpHook([&](std::uint16_t i) { helps.push_back(i); });
  es.SetTalkHook([&](std::string_view p, std::string_view v) {
    talk.push_back(std::string(p) + " " + std::string(v));
  });
  // F1 is pressed on the name, the flag and the OK button, and Esc ends the run. The talk hook is
  // called for each stop, including the first field, to which no key had moved.
  keys().PushKeys({kKeyF1, kKeyTab, kKeyF1, kKeyTab, kKeyF1, kKeyEsc});
  es.Run();
  EXPECT_EQ(helps, (std::vector<std::uint16_t>{3, 4, kEntryButtonHelp}));
  // A button has no prompt, so only the joining blank comes before "OK".
  EXPECT_EQ(talk, (std::vector<std::string>{"Name: value", "Flag: YES", " OK"}));
}

TEST_F(EntryScreenTest, TooManyFieldsIsRefused) {
  // Sized in advance because the fields keep referring to these strings, and a growing vector
  // would move them.
  std::vector<std::string> values(kMaxEntryFields + 1);
  EntryScreen es(kit(), kWindow, "Many", colours_);
  for (int i = 0; i <= kMaxEntryFields; ++i) {
    FieldRef r = es.AddString({1, 2, 20}, "F:", values[static_cast<std::size_t>(i)], 5);
    // Ids count from 1, so 0 is free to mark the one field too many.
    EXPECT_EQ(r.Id(), i < kMaxEntryFields ? i + 1 : 0);
  }
  keys().PushKey(kKeyEnter);
  // Enter is the only key queued and would normally just move to the next field, so the cancel
  // comes from the failed setup.
  EXPECT_EQ(es.Run(), kEntryCancel);
  EXPECT_TRUE(Saw("Too many edit fields."));
}

TEST_F(EntryScreenTest, DrawsPromptsFieldsTitleAndLeavesTheScreenAsFound) {
  // The dots give the screen a known content that must come back after the form closes.
  kit().screen().Fill(kit().screen().Bounds(), '.', kAttrNormal);
  std::string a = "abc";
  std::uint8_t n = 5;
  EntryScreen es(kit(), kWindow, "[ Test ]", colours_);
  es.AddString({1, 2, 12}, "Name    :", a, 10);
  es.AddByte({2, 2, 12}, "Number  :", n, 0, 0, "99").Protect();
  es.AddText({3, 2}, "A fixed line");
  es.SetSubtitle("F10 to accept");
  std::vector<std::string> rows;
  keys().OnPoll([&](HeadlessBackend& b) {
    // Only the first frame is kept: the top border, three rows of content and the bottom border.
    if (rows.empty()) {
      for (int r = kWindow.top; r <= kWindow.top + 4; ++r) rows.push_back(b.RowText(r));
    }
  });
  keys().PushKey(kKeyEsc);
  es.Run();
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_NE(rows[0].find("[ Test ]"), std::string::npos);
  // Index 4 is screen column 5, the left edge of the frame. The field takes 10 cells, so "abc" is
  // followed by blanks up to its full width.
  EXPECT_EQ(rows[1].substr(4, 23), "\xB3 Name    : abc        ");
  EXPECT_EQ(rows[2].substr(5, 13), " Number  : 5 ");
  EXPECT_EQ(rows[3].substr(5, 13), " A fixed line");
  EXPECT_NE(rows[4].find("F10 to accept"), std::string::npos);
  // Attributes: the current field and a protected field.
  EXPECT_EQ(keys().At(kWindow.top + 1, kWindow.left + 12).attr, colours_.current);
  EXPECT_EQ(keys().At(kWindow.top + 2, kWindow.left + 12).attr, colours_.protect);
  // Brings the displayed screen up to date before the row is compared with the dots.
  kit().Refresh();
  EXPECT_EQ(keys().RowText(kWindow.top + 1), std::string(80, '.'));
}

TEST_F(EntryScreenTest, MouseMovesToFieldsAndPressesButtons) {
  std::string a = "a", b = "b", secret = "pw";
  EntryScreen es(kit(), kWindow, "Mouse", colours_);
  es.AddString({1, 2, 20}, "A:", a, 10);
  es.AddString({2, 2, 20}, "B:", b, 10);
  es.AddString({3, 2, 20}, "Secret:", secret, 10).Password();
  es.AddOkCancel(5, 10, 20);
  std::string shown;
  keys().OnPoll([&](HeadlessBackend&) { shown = Cells(3, 20, 4); });
  // Inside the frame: window row r is screen row top + r, window column c is left + c.
  keys().PushClick(ScreenPos{kWindow.top + 2, kWindow.left + 21});  // field B, after "b"
  keys().PushKey('x');
  // The buttons were placed at columns 10 and 20 of row 5, so column 11 falls on OK.
  keys().PushClick(ScreenPos{kWindow.top + 5, kWindow.left + 11});  // OK
  EXPECT_EQ(es.Run(), kEntryAccept);
  EXPECT_EQ(b, "bx");
  EXPECT_EQ(a, "a");
  // A password field shows one star for each character, two for "pw", and its unused cells stay
  // blank.
  EXPECT_EQ(shown, "**  ");
}

}  // namespace
}  // namespace poread::platform
