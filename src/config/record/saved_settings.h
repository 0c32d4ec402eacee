#pragma once
// What the settings files hold: the configuration and colour records as they were last
// saved (or taken as they stand at start-up), so the program can tell whether the records
// in memory changed since and whether leaving should offer to save them.
//
// Until something is remembered every record counts as changed: a first-time setup whose
// save failed still asks at the end.

#include <optional>

#include "config/record/colour_record.h"
#include "config/record/config_record.h"

namespace poread::config {

class SavedSettings {
 public:
  /// The records are what the files hold now (just saved, or taken as saved).
  void Remember(const ConfigRecord& config, const ColourRecord& colours) {
    config_ = config;
    colours_ = colours;
  }
  /// Nothing counts as saved any more.
  void Forget() {
    config_.reset();
    colours_.reset();
  }
  /// Whether either record differs from what was remembered (true when nothing was).
  bool Changed(const ConfigRecord& config, const ColourRecord& colours) const {
    return !config_ || !colours_ || *config_ != config || *colours_ != colours;
  }

 private:
  std::optional<ConfigRecord> config_;
  std::optional<ColourRecord> colours_;
};

}  // namespace poread::config
