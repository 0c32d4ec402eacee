#include "config/record/saved_settings.h"

#include <gtest/gtest.h>

namespace poread::config {
namespace {

// Leaving offers to save only when a record differs from what was last saved: nothing
// remembered yet (a failed first save) counts as changed, an edit undone again does not.
TEST(SavedSettings, ChangedSinceTheLastSave) {
  ConfigRecord config;
  ColourRecord colours;
  SavedSettings saved;
  EXPECT_TRUE(saved.Changed(config, colours));

  saved.Remember(config, colours);
  EXPECT_FALSE(saved.Changed(config, colours));

  config.Set(kReplyHeader, "@MINE");
  EXPECT_TRUE(saved.Changed(config, colours));
  config.Set(kReplyHeader, ConfigRecord().Get(kReplyHeader));
  EXPECT_FALSE(saved.Changed(config, colours));

  colours.Set(kReaderTextColour, 0x1F);
  EXPECT_TRUE(saved.Changed(config, colours));
  saved.Remember(config, colours);
  EXPECT_FALSE(saved.Changed(config, colours));

  saved.Forget();
  EXPECT_TRUE(saved.Changed(config, colours));
}

}  // namespace
}  // namespace poread::config
