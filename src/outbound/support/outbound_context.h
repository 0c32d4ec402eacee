#pragma once
// What the outbound layer needs from the program around it: the screen kit and pick-list
// reader, the settings, the language texts, the open packet, the work directory, and a
// few services of other parts. The wiring builds one per use; every reference must
// outlive the calls it is given to.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "config/picklists/pick_list_file.h"
#include "config/record/config_record.h"
#include "platform/kit/window.h"
#include "platform/os/dos_time.h"
#include "session/services/language_table.h"
#include "store/messages/packet_description.h"

namespace poread::outbound {

/// The tagline stolen from a message and not yet used: one for the run, empty when none.
struct PendingTagline {
  std::string text;
};

/// Services of other parts; each may be empty (see the comment of each).
struct OutboundServices {
  /// Shows numbered problem `number` with its texts (empty: nothing is shown).
  std::function<void(int number, const std::string& text1, const std::string& text2)> problem;
  /// Looks a netmail addressee up in the nodelist: the address text chosen, or nothing
  /// (the lookup shows its own search prompt and lists). Empty: no nodelist.
  std::function<std::optional<std::string>(std::string_view name)> find_node;
  /// Runs an outside program (the "Tag line Manager"); empty: it is not run.
  std::function<void(const std::string& command)> run_program;
  /// The local date and time (empty: the system clock).
  std::function<platform::DateTime()> now;
};

struct OutboundContext {
  config::PickListEnv lists;
  const config::ConfigRecord& config;
  const session::LanguageTable& language;
  store::Packet& packet;
  /// Where stored replies live (the work directory).
  std::filesystem::path work_dir;
  /// Questions and notices.
  platform::WindowColors dialog_colours;
  PendingTagline& stolen_tagline;
  OutboundServices services;

  platform::Kit& kit() { return lists.kit; }
  const std::string& Text(int number) const { return language.Fetch(number); }
  platform::DateTime Now() const { return services.now ? services.now() : platform::Now(); }
};

}  // namespace poread::outbound
