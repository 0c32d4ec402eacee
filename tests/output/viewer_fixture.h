#pragma once
// A headless screen with the shipped language texts, the default colours and a viewer
// context over them, for the viewer and bulletin tests.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/record/colour_record.h"
#include "output/viewer/text_viewer.h"
#include "platform/kit/headless.h"
#include "session/services/language_table.h"
#include "support/test_support.h"

namespace poread::output {

class ViewerFixture : public ::testing::Test {
 protected:
  ViewerFixture() {
    texts_.Load(std::string(POREAD_SOURCE_DIR) + "/data/POLANG.DEF");
    context_.hold_status_line = [this](bool hold) { holds_.push_back(hold); };
  }

  platform::Kit& kit() { return hk_.kit(); }
  platform::HeadlessBackend& keys() { return hk_.backend(); }
  /// Records `rows` of the frame each time the program waits for input.
  void RecordRows(std::vector<int> rows) {
    keys().OnPoll([this, rows](platform::HeadlessBackend& b) {
      std::string frame;
      for (int r : rows) frame += b.RowText(r) + "\n";
      frames_.push_back(frame);
    });
  }
  /// A file of `count` lines "line 1" ... in the scratch directory.
  std::filesystem::path Lines(const std::string& name, int count) {
    std::string text;
    for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + "\r\n";
    test::WriteText(dir_ / name, text);
    return dir_ / name;
  }

  platform::HeadlessKit hk_{platform::kRows25};
  config::ColourRecord colours_;
  session::LanguageTable texts_;
  AnsiState ansi_;
  ViewerContext context_{hk_.kit(), colours_, texts_, ansi_};
  test::ScratchDir dir_;
  std::vector<bool> holds_;
  std::vector<std::string> frames_;
};

}  // namespace poread::output
