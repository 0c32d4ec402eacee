#pragma once
// The "remove killed mail" command: asks, removes the killed messages of the open packet
// (mail_removal.h) with a status window listing each message as it goes, and says how it
// went.
//
//   1. No message killed: language text 127 as a timed notice; nothing changes.
//   2. The question (yes or no, default no): text 108 when some messages stay, text 118
//      when every message is killed. Anything but yes changes nothing.
//   3. Every message killed: the mail files and the index are deleted and text 111 is
//      shown; the packet has no mail any more.
//   4. Otherwise a status window (columns 10 to 70, rows 10 to 20) headed by text 110
//      (its "%s" the number removed, spoken with speech on) lists "Deleting Msg# ..." for
//      each killed message, then "TOTAL MESSAGES SHREDDED: " + the number and an empty
//      line; text 212, when not empty, is shown (and spoken) and a key awaited. A failure
//      closes the window and reports problem 109 with the stage and code; nothing changed.

#include <filesystem>
#include <functional>
#include <string_view>

#include "platform/kit/kit.h"
#include "platform/kit/window.h"
#include "session/services/language_table.h"
#include "store/messages/packet_description.h"

namespace poread::store {

/// What the command needs from the program around it.
struct KillMailEnvironment {
  platform::Kit& kit;
  Packet& packet;
  const session::LanguageTable& language;
  std::filesystem::path work_dir;
  platform::WindowColors dialog;
  /// Speech output; empty when speech is off.
  std::function<void(std::string_view text)> speak;
  /// Problem 109 with the stage and the error code.
  std::function<void(int stage, int code)> report_failure;
};

/// What the command did to the packet's mail.
struct KillMailOutcome {
  bool changed = false;      ///< mail was removed: closing stores the packet back
  bool all_removed = false;  ///< every message went: the packet has no mail
};

KillMailOutcome KillMail(KillMailEnvironment& env);

}  // namespace poread::store
