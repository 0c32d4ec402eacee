#include "config/screens/colour_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "platform/kit/headless.h"

namespace poread::config {
namespace {

using platform::HeadlessBackend;

TEST(ColourScreen, RolesAreNamedAndEachByteListedOnce) {
  const auto roles = EditableColourRoles();
  std::set<int> offsets;
  for (const auto& role : roles) {
    EXPECT_FALSE(role.label.empty());
    EXPECT_GE(role.offset, ColourRecord::kFirstAttribute);
    EXPECT_LT(role.offset, ColourRecord::kWindowShadows);
    EXPECT_TRUE(offsets.insert(role.offset).second) << role.label;
  }
  for (std::uint8_t offset : {kReaderTextColour.offset, kDesktopStatusColour.offset,
                              kMenuColours.offset, kEntryScreenColours.offset}) {
    EXPECT_EQ(offsets.count(offset), 1u) << int(offset);
  }
  EXPECT_EQ(offsets.count(kDesktopBackdropChar.offset), 0u);  // a character, not a colour
  EXPECT_EQ(ColourName(0x1F), "White on Blue");
  EXPECT_EQ(ColourName(0xCE), "Yellow on Red");  // the blink bit is not a colour
}

// A role is picked by name, its colour from the pairs list (which starts on the present
// colour); only that byte changes, the change is applied at once, and Esc leaves.
TEST(ColourScreen, ChangesTheChosenRoleOnly) {
  platform::HeadlessKit hk{platform::kRows25};
  HeadlessBackend& keys = hk.backend();
  ColourRecord colours;
  const ColourRecord before = colours;
  const auto roles = EditableColourRoles();
  const auto text_role = std::find_if(roles.begin(), roles.end(), [](const ColourRoleEntry& r) {
    return r.offset == kReaderTextColour.offset;
  });
  ASSERT_NE(text_role, roles.end());
  const int steps = static_cast<int>(text_role - roles.begin());

  for (int i = 0; i < steps; ++i) keys.PushKey(platform::kKeyDown);
  keys.PushKeys({platform::kKeyEnter, platform::kKeyDown, platform::kKeyEnter, platform::kKeyEsc});
  int applied = 0;
  EXPECT_TRUE(EditColoursByRole(hk.kit(), colours, [&applied] { ++applied; }));
  EXPECT_EQ(applied, 1);
  const std::uint8_t old_value = before.Get(kReaderTextColour);
  EXPECT_EQ(colours.Get(kReaderTextColour), static_cast<std::uint8_t>(old_value + 1));
  ColourRecord rest = colours;
  rest.Set(kReaderTextColour, old_value);
  EXPECT_EQ(rest, before);

  // Cancelling the pairs list or choosing the same colour changes nothing.
  colours = before;
  keys.PushKeys({platform::kKeyEnter, platform::kKeyEsc, platform::kKeyEnter, platform::kKeyEnter,
                 platform::kKeyEsc});
  EXPECT_FALSE(EditColoursByRole(hk.kit(), colours, {}));
  EXPECT_EQ(colours, before);
}

}  // namespace
}  // namespace poread::config
