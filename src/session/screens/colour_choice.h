#pragma once
// Choosing a colour scheme: the *.CLR files beside the colour file, listed with their
// descriptions; the chosen one is loaded into the session's colour record.

#include <string>
#include <vector>

#include "platform/kit/kit.h"
#include "session/app/session_state.h"

namespace poread::session {

/// One colour file that may be offered.
struct ColourFileEntry {
  std::string path;
  std::string name;
  std::string description;
};

/// The qualifying colour files (version text beginning "CO") of `dir`, sorted by name.
std::vector<ColourFileEntry> ListColourFiles(const std::string& dir);

/// The pick-list line of an entry: the file name padded to 12, " - ", the description.
std::string ColourListLine(const ColourFileEntry& entry);

struct ColourChoice {
  enum Outcome { kLoaded, kCancelled, kNoFiles, kLoadFailed } outcome = kCancelled;
  std::string file;  ///< the file chosen
};

/// Lists the colour files in the directory of the session's colour file and loads the
/// one the user picks into `session.colours` (the record is left as it was when loading
/// fails). The caller applies the colours and redraws.
ColourChoice ChooseColourFile(platform::Kit& kit, Session& session);

}  // namespace poread::session
