// The layers of the source tree, checked: a file may include headers of its own layer and
// of the layers below it, never of a layer above. From the bottom:
//   platform -> session/services -> config -> store -> output -> intake -> outbound
//   -> session/app, session/screens, session/wiring -> main.cpp
// A header's layer is named by its path under src/. The check reads every source file's
// quoted includes, so a new file is covered the moment it exists.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kSourceRoot = fs::path(POREAD_SOURCE_DIR) / "src";

struct Layer {
  std::string prefix;  // path under src/, with a trailing "/" for folders
  int rank;
};

// Longest prefix first, so "session/services/" wins over "session/".
const std::vector<Layer> kLayers = {
    {"session/services/", 1}, {"platform/", 0}, {"config/", 2},  {"store/", 3},   {"output/", 4},
    {"intake/", 5},           {"outbound/", 6}, {"session/", 7}, {"main.cpp", 8},
};

int RankOf(const std::string& relative) {
  for (const Layer& layer : kLayers) {
    if (relative.rfind(layer.prefix, 0) == 0) return layer.rank;
  }
  return -1;
}

struct Violation {
  std::string file;
  int line;
  std::string header;
};

std::vector<Violation> UpwardIncludes() {
  static const std::regex include_line(R"(^\s*#\s*include\s+"([^"]+)\")");
  std::vector<Violation> found;
  for (const auto& entry : fs::recursive_directory_iterator(kSourceRoot)) {
    if (!entry.is_regular_file()) continue;
    const std::string ext = entry.path().extension().string();
    if (ext != ".h" && ext != ".cpp") continue;
    const std::string relative = fs::relative(entry.path(), kSourceRoot).generic_string();
    const int own = RankOf(relative);
    std::ifstream in(entry.path());
    std::string text;
    int number = 0;
    while (std::getline(in, text)) {
      ++number;
      std::smatch match;
      if (!std::regex_search(text, match, include_line)) continue;
      const int theirs = RankOf(match[1]);
      if (theirs > own) found.push_back({relative, number, match[1]});
    }
  }
  return found;
}

TEST(Layering, EveryFileHasALayer) {
  for (const auto& entry : fs::recursive_directory_iterator(kSourceRoot)) {
    if (!entry.is_regular_file()) continue;
    const std::string ext = entry.path().extension().string();
    if (ext != ".h" && ext != ".cpp") continue;
    const std::string relative = fs::relative(entry.path(), kSourceRoot).generic_string();
    EXPECT_GE(RankOf(relative), 0) << relative << " is in no layer";
  }
}

TEST(Layering, NoFileIncludesALayerAboveIt) {
  for (const Violation& v : UpwardIncludes()) {
    ADD_FAILURE() << v.file << ":" << v.line << " includes " << v.header
                  << " from a layer above its own";
  }
}

TEST(Layering, TheCheckSeesAnUpwardInclude) {
  // The ranks the check compares: a store file including the desktop must count as upward.
  EXPECT_GT(RankOf("session/app/desktop.h"), RankOf("store/reader/message_reader.cpp"));
  EXPECT_GT(RankOf("config/record/config_record.h"), RankOf("session/services/log.cpp"));
  EXPECT_LT(RankOf("platform/kit/screen.h"), RankOf("session/services/program_files.h"));
}

}  // namespace
