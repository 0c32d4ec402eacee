/*
 * Offers the colour files found beside the session's current one and loads the user's pick. The
 * directory is scanned anew on each call, and a file is listed only if its description can be
 * read. The session's colours change only after a successful load.
 */
#include "session/screens/colour_choice.h"

#include "config/record/colour_record.h"
#include "platform/kit/pick_list.h"
#include "platform/os/dos_files.h"

namespace poread::session {

std::vector<ColourFileEntry> ListColourFiles(const std::string& dir) {
  std::vector<ColourFileEntry> entries;
  for (const platform::DirEntry& e : platform::FindFiles(dir, "*.CLR")) {
    std::string path = platform::WithTrailingSlash(dir) + e.name;
    if (auto info = config::ReadColourFileInfo(path)) {
      entries.push_back({path, e.name, info->description});
    }
  }
  return entries;
}

std::string ColourListLine(const ColourFileEntry& entry) {
  std::string name = entry.name;
  // Only short names are resized: "BLUE.CLR" gains four blanks, while a name over 12 characters
  // would be cut by the same call.
  if (name.size() < 12) name.resize(12, ' ');
  return name + " - " + entry.description;
}

ColourChoice ChooseColourFile(platform::Kit& kit, Session& s) {
  std::string dir = platform::SplitPath(s.color_file).dir;
  if (dir.empty()) dir = s.startup_path;
  std::vector<ColourFileEntry> files = ListColourFiles(dir);
  if (files.empty()) return {ColourChoice::kNoFiles, {}};

  platform::PickListSpec spec;
  spec.count = static_cast<std::int32_t>(files.size());
  spec.item_text = [&files](std::int32_t index) {
    // The pick list counts from 1, the vector from 0.
    return " " + ColourListLine(files[static_cast<std::size_t>(index - 1)]) + " ";
  };
  spec.title = " Colour Schemes ";
  spec.help = 39;
  platform::PickPosition pos;
  platform::PickResult r =
      platform::RunPickList(kit, spec, s.colours.Get(config::kPickListColours), pos);
  if (r.outcome != platform::PickOutcome::kChosen) return {ColourChoice::kCancelled, {}};

  const std::string& path = files[static_cast<std::size_t>(r.index - 1)].path;
  // Loading goes into a copy, so a file that fails halfway cannot leave the session with mixed
  // colours.
  config::ColourRecord loaded = s.colours;
  if (config::LoadColours(loaded, path) != 0) return {ColourChoice::kLoadFailed, path};
  s.colours = loaded;
  return {ColourChoice::kLoaded, path};
}

}  // namespace poread::session
