/*
 * Checks key waiting, timing, the mouse, line modes and suspending on a headless backend, and then
 * the key codes and their names. Tests queue keys, clicks or idle steps first, and the waiting
 * calls take them in order; a wait on an empty script gets Esc, so it cannot hang. Drawing goes to
 * the kit's own screen, while the backend holds the frame last presented. A wait or a Refresh has
 * to come between the two before a check on the backend can see a change.
 */
#include "platform/kit/kit.h"

#include <gtest/gtest.h>

#include "platform/kit/headless.h"

namespace poread::platform {
namespace {

TEST(KitTest, WaitKeyDeliversTheScriptThenEsc) {
  HeadlessKit hk;
  hk.backend().PushKeys({kKeyF1, kKeyAltX});
  hk.backend().PushText("a\n");
  EXPECT_EQ(hk.kit().WaitKey(), kKeyF1);
  EXPECT_EQ(hk.kit().WaitKey(), kKeyAltX);
  EXPECT_EQ(hk.kit().WaitKey(), CharKey('a'));
  EXPECT_EQ(hk.kit().WaitKey(), kKeyEnter);
  // Counts waits that ran past the end of the script. The poll below finds nothing without adding
  // to it; only the wait after it raises it to 1.
  EXPECT_EQ(hk.backend().ExhaustedReads(), 0);
  EXPECT_EQ(hk.kit().PollKey(), kKeyNone);  // looking finds nothing
  EXPECT_EQ(hk.kit().WaitKey(), kKeyEsc);   // waiting gets Esc
  EXPECT_EQ(hk.backend().ExhaustedReads(), 1);
}

TEST(KitTest, WaitShowsTheScreenFirst) {
  HeadlessKit hk;
  hk.kit().screen().Write(ScreenPos{2, 3}, "shown", 0x1F);
  hk.kit().screen().SetCursor(ScreenPos{2, 8});
  hk.kit().screen().Bell();
  std::string seen;
  // Runs while the kit is waiting, so it proves the text was presented before the key was taken.
  // Column 3 is offset 2 in the row string.
  hk.backend().OnPoll([&](HeadlessBackend& b) { seen = b.RowText(2).substr(2, 5); });
  hk.backend().PushKey(kKeyEnter);
  hk.kit().WaitKey();
  EXPECT_EQ(seen, "shown");
  EXPECT_EQ(hk.backend().At(2, 3), (Cell{'s', 0x1F}));
  EXPECT_EQ(hk.backend().Cursor(), (ScreenPos{2, 8}));
  EXPECT_EQ(hk.backend().Bells(), 1);
}

TEST(KitTest, IdleProcedureRunsWhileWaitingButNotInsideItself) {
  HeadlessKit hk;
  int idle_calls = 0;
  Key nested = kKeyNone;
  hk.kit().SetIdleProc([&](Kit& kit) {
    ++idle_calls;
    // Like the screen saver: waits for a key from inside the idle procedure.
    if (idle_calls == 2) nested = kit.WaitKey();
  });
  hk.backend().PushIdle(2);
  hk.backend().PushIdle(3);            // the nested wait must not re-enter the idle procedure
  hk.backend().PushKey(CharKey('s'));  // taken by the nested wait
  hk.backend().PushKey(CharKey('k'));
  EXPECT_EQ(hk.kit().WaitKey(), CharKey('k'));
  EXPECT_EQ(nested, CharKey('s'));
  EXPECT_EQ(idle_calls, 2);
}

TEST(KitTest, KeyHookSeesEveryKeyAndMayConsumeOrChangeIt) {
  HeadlessKit hk;
  std::vector<Key> seen;
  hk.kit().SetKeyHook([&](Kit&, Key key) -> Key {
    seen.push_back(key);
    // Returning kKeyNone swallows the key, and the wait goes on to the next one instead of
    // returning empty-handed.
    if (key == kKeyAltJ) return kKeyNone;     // a global hot key, handled here
    if (key == CharKey('x')) return kKeyF10;  // a translation
    return key;
  });
  hk.backend().PushKeys({kKeyAltJ, CharKey('x'), kKeyDown});
  EXPECT_EQ(hk.kit().WaitKey(), kKeyF10);
  // Polling passes through the hook as well, which is why kKeyDown is in the list below. That list
  // holds the keys as they came in, 'x' and not the F10 it became.
  EXPECT_EQ(hk.kit().PollKey(), kKeyDown);
  EXPECT_EQ(seen, (std::vector<Key>{kKeyAltJ, CharKey('x'), kKeyDown}));
}

TEST(KitTest, TimedWaitRunsOutOnTheClockNotOnKeys) {
  HeadlessKit hk;
  hk.backend().PushIdle(100);
  const std::uint32_t start = hk.kit().Ticks();
  EXPECT_EQ(hk.kit().WaitKeyFor(18), kKeyNone);  // about one second
  const std::uint32_t waited = hk.kit().Ticks() - start;
  EXPECT_GE(waited, 18u);
  EXPECT_LE(waited, 20u);
  // Each idle step moves the clock on, so a wait of 18 ticks uses up fewer than 20 of the 100
  // steps and leaves the rest queued.
  EXPECT_GT(hk.backend().Pending(), 80u);

  hk.backend().PushKey(kKeyEsc);
  HeadlessKit keyed;
  keyed.backend().PushIdle(3);
  keyed.backend().PushKey(kKeyPgDn);
  // A key ends the wait early: it comes after three idle steps, well before the 18 ticks are over.
  EXPECT_EQ(keyed.kit().WaitKeyFor(18), kKeyPgDn);
}

TEST(KitTest, MouseClicksBecomeKeysAndState) {
  HeadlessKit hk;
  hk.backend().PushClick(ScreenPos{7, 33}, kKeyMouseRight);
  hk.backend().PushKey(kKeyEnter);
  EXPECT_EQ(hk.kit().WaitKey(), kKeyMouseRight);
  EXPECT_EQ(hk.kit().mouse().pos, (ScreenPos{7, 33}));
  EXPECT_EQ(hk.kit().mouse().buttons, kMouseButtonRight);
  EXPECT_EQ(hk.kit().WaitKey(), kKeyEnter);  // the release passes silently
  EXPECT_EQ(hk.kit().mouse().buttons, 0);

  hk.kit().EnableMouse(false);
  hk.backend().PushClick(ScreenPos{1, 1});
  hk.backend().PushKey(kKeyTab);
  EXPECT_EQ(hk.kit().WaitKey(), kKeyTab);
  // With the mouse off, the click gives no key and does not move the stored position, which stays
  // where the first click left it.
  EXPECT_EQ(hk.kit().mouse().pos, (ScreenPos{7, 33}));
}

TEST(KitTest, SoftMouseCursorIsDrawnOnTheFrameOnly) {
  HeadlessKit hk;
  Kit& kit = hk.kit();
  kit.screen().Put(ScreenPos{3, 4}, Cell{'A', 0x17});
  hk.backend().PushClick(ScreenPos{3, 4});
  // Taking the click is what places the mouse at row 3, column 4, where the cursor is drawn below.
  kit.WaitKey();
  // The cell is treated as one word with the attribute in the high byte, ANDed with the first mask
  // and XORed with the second. 'A' on 0x17 is 0x1741; the AND leaves 0x1700 and the XOR gives
  // 0x1804, which is character 0x04 with attribute 0x18.
  kit.SetSoftCursor(0xFF00, 0x0F04);
  kit.ShowMouse();
  kit.Refresh();
  EXPECT_EQ(hk.backend().At(3, 4), (Cell{0x04, 0x18}));
  // The kit's screen keeps the original cell, so hiding the cursor only takes a new frame.
  EXPECT_EQ(kit.screen().At(ScreenPos{3, 4}), (Cell{'A', 0x17}));
  kit.HideMouse();
  kit.Refresh();
  EXPECT_EQ(hk.backend().At(3, 4), (Cell{'A', 0x17}));
}

TEST(KitTest, TallModeTakesTheLargestRowCountTheDeviceShows) {
  struct Case {
    int device_rows;
    int tall_rows;
  };
  // Tall mode chooses from 50, 43 and 25 rows and never exceeds the device: 49 rows give 43, and
  // 42 give only 25. The screen buffer must follow the count returned.
  for (const Case c :
       {Case{60, 50}, Case{50, 50}, Case{49, 43}, Case{43, 43}, Case{42, 25}, Case{25, 25}}) {
    HeadlessKit hk(c.device_rows);
    EXPECT_EQ(hk.kit().SetLineMode(LineMode::kTall), c.tall_rows) << c.device_rows;
    EXPECT_EQ(hk.kit().screen().Rows(), c.tall_rows);
    EXPECT_EQ(hk.kit().SetLineMode(LineMode::k25), 25);
    EXPECT_EQ(hk.kit().screen().Rows(), 25);
  }
}

TEST(KitTest, SuspendAndResumeRedraw) {
  HeadlessKit hk;
  hk.kit().Suspend();
  EXPECT_TRUE(hk.backend().Suspended());
  // Taken after Suspend, so the check below counts only what Resume presents: exactly one frame.
  const int presents = hk.backend().Presents();
  hk.kit().Resume();
  EXPECT_FALSE(hk.backend().Suspended());
  EXPECT_EQ(hk.backend().Presents(), presents + 1);
}

TEST(KeysTest, BiosValuesAndNames) {
  EXPECT_EQ(FunctionKey(1), kKeyF1);
  EXPECT_EQ(FunctionKey(12), kKeyF12);
  EXPECT_EQ(ShiftFunctionKey(10), kKeyShiftF10);
  EXPECT_EQ(CtrlFunctionKey(11), kKeyCtrlF11);
  EXPECT_EQ(AltFunctionKey(9), kKeyAltF9);
  EXPECT_EQ(AltKey('x'), kKeyAltX);
  // Alt with a digit has its scan code in the high byte and no character in the low one. The codes
  // follow the key row, where 0 comes after 9: 0x78 for '1', then nine further on 0x81 for '0'.
  EXPECT_EQ(AltKey('1'), 0x7800u);
  EXPECT_EQ(AltKey('0'), 0x8100u);
  // A character without an Alt code gives kKeyNone, and in the other direction AltKeyLetter gives
  // 0 for a key that is not an Alt letter.
  EXPECT_EQ(AltKey('!'), kKeyNone);
  EXPECT_EQ(AltKeyLetter(kKeyAltQ), 'Q');
  EXPECT_EQ(AltKeyLetter(kKeyF1), 0);
  EXPECT_EQ(CtrlKey('a'), kKeyCtrlA);
  EXPECT_EQ(CtrlKey('Z'), kKeyCtrlZ);
  EXPECT_EQ(KeyChar(kKeyEnter), 0x0D);
  EXPECT_EQ(KeyScan(kKeyEnter), 0x1C);

  const Key named[] = {kKeyF1,       kKeyShiftF12,  kKeyCtrlF5,   kKeyAltF10, kKeyAltX,
                       kKeyCtrlPgDn, kKeyAltLeft,   kKeyGreyPlus, kKeyEsc,    kKeyShiftTab,
                       kKeyCtrlW,    kKeyMouseLeft, AltKey('7'),  kKeySpace,  CharKey('q')};
  for (Key key : named) {
    // Going from key to name and back must return the same key, so no two of these keys may share
    // a name.
    EXPECT_EQ(KeyFromName(KeyName(key)), key) << KeyName(key);
  }
  EXPECT_EQ(KeyName(kKeyCtrlPgDn), "Ctrl-PgDn");
  EXPECT_EQ(KeyFromName("alt-x"), kKeyAltX);
  EXPECT_EQ(KeyFromName("no such key"), kKeyNone);
}

}  // namespace
}  // namespace poread::platform
