#pragma once
// Changing single colours of the scheme in force, by role: a list of every colour the
// screens use, by its name ("Reader: message text"), with the colour it has now; the
// chosen role then gets one of the 128 foreground-on-background pairs from a second list,
// which starts on the present one. The change is in force at once (`applied` redraws);
// the record reaches POREAD.CLR with the next save of the settings.
//
// The kit's colour sets (menus, pick lists, entry screens) are listed byte by byte under
// their set's name.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "config/record/colour_record.h"
#include "platform/kit/kit.h"

namespace poread::config {

/// One colour that can be changed: its label and its byte in the record.
struct ColourRoleEntry {
  std::string label;
  std::uint8_t offset = 0;
};

/// Every attribute role of ColourFields() with a label, and each byte of the colour sets,
/// in file order; a byte serving two roles is listed once, under its first label.
std::vector<ColourRoleEntry> EditableColourRoles();

/// "White on Blue": the name of an attribute (blink bit ignored).
std::string ColourName(std::uint8_t attribute);

/// Runs the role list until Esc; `applied` runs after each change. Returns whether any
/// colour changed.
bool EditColoursByRole(platform::Kit& kit, ColourRecord& colours,
                       const std::function<void()>& applied);

}  // namespace poread::config
