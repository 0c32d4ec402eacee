/*
 * Lets the user recolour the screen role by role. EditableColourRoles turns the labelled fields of
 * the colour record into a list of byte offsets, and EditColoursByRole alternates between two pick
 * lists, one of roles and one of colour pairs, writing each choice straight into the record's
 * image. Leaving the pair list returns to the roles; leaving the role list ends the edit and
 * reports whether any byte changed.
 */
#include "config/screens/colour_screen.h"

#include <algorithm>
#include <array>
#include <set>
#include <string_view>

#include "platform/kit/pick_list.h"

namespace poread::config {
namespace {

constexpr std::array<std::string_view, 16> kColourNames{
    "Black",     "Blue",          "Green",     "Cyan",       "Red",         "Magenta",
    "Brown",     "Light grey",    "Dark grey", "Light blue", "Light green", "Light cyan",
    "Light red", "Light magenta", "Yellow",    "White",
};

constexpr int kLabelWidth = 40;
constexpr std::int32_t kPairs = 128;  // 16 foregrounds on 8 backgrounds

// Index 1 is 0x00, 31 is 0x1E and 128 is 0x7F, so bit 7 is never set.
std::uint8_t PairAttribute(std::int32_t index) {  // 1-based, background by background
  return static_cast<std::uint8_t>(index - 1);
}

}  // namespace

std::vector<ColourRoleEntry> EditableColourRoles() {
  std::vector<ColourRoleEntry> roles;
  std::set<std::uint8_t> seen;
  for (const ColourFieldInfo& f : ColourFields()) {
    if (f.label.empty()) continue;
    if (f.kind == ColourFieldKind::kAttribute) {
      // One offset is listed once, under the first label found for it, whichever kind of field
      // that was.
      if (seen.insert(f.offset).second) roles.push_back({std::string(f.label), f.offset});
    } else if (f.kind == ColourFieldKind::kColourSet) {
      for (int i = 0; i < f.width; ++i) {
        const auto offset = static_cast<std::uint8_t>(f.offset + i);
        if (!seen.insert(offset).second) continue;
        roles.push_back({std::string(f.label) + ", colour " + std::to_string(i + 1), offset});
      }
    }
  }
  return roles;
}

// The low four bits are the foreground and the next three the background; bit 7 is ignored. 0x1E
// reads "Yellow on Blue".
std::string ColourName(std::uint8_t attribute) {
  return std::string(kColourNames[attribute & 0x0F]) + " on " +
         std::string(kColourNames[(attribute >> 4) & 0x07]);
}

bool EditColoursByRole(platform::Kit& kit, ColourRecord& colours,
                       const std::function<void()>& applied) {
  const std::vector<ColourRoleEntry> roles = EditableColourRoles();
  bool changed = false;
  platform::PickPosition role_pos;
  for (;;) {
    platform::PickListSpec spec;
    spec.count = static_cast<std::int32_t>(roles.size());
    spec.item_text = [&roles, &colours](std::int32_t index) {
      const ColourRoleEntry& role = roles[static_cast<std::size_t>(index - 1)];
      std::string label = role.label.substr(0, kLabelWidth);
      label.resize(kLabelWidth, ' ');
      return " " + label + " " + ColourName(colours.image()[role.offset]) + " ";
    };
    spec.title = " Colours by Role ";
    spec.hot_first_letter = true;
    const platform::PickResult r =
        platform::RunPickList(kit, spec, colours.Get(kPickListColours), role_pos);
    if (r.outcome != platform::PickOutcome::kChosen) return changed;

    const ColourRoleEntry& role = roles[static_cast<std::size_t>(r.index - 1)];
    std::uint8_t& byte = colours.image()[role.offset];
    platform::PickListSpec pairs;
    pairs.count = kPairs;
    pairs.item_text = [](std::int32_t index) {
      return " " + ColourName(PairAttribute(index)) + " ";
    };
    pairs.title = " " + role.label.substr(0, kLabelWidth) + " ";
    platform::PickPosition pair_pos;
    // The inverse of PairAttribute: the list opens on the present pair, 0x1E or 0x9E both at entry
    // 31.
    pair_pos.current = (byte & 0x7F) + 1;
    pair_pos.top = pair_pos.current;
    const platform::PickResult p =
        platform::RunPickList(kit, pairs, colours.Get(kPickListColours), pair_pos);
    if (p.outcome != platform::PickOutcome::kChosen) continue;
    // Bit 7 is outside the choice and is carried over: 0x9E with entry 32 (0x1F) becomes 0x9F.
    const auto value = static_cast<std::uint8_t>((byte & 0x80) | PairAttribute(p.index));
    if (value == byte) continue;
    byte = value;
    changed = true;
    // Called after the byte is stored, so the callback already finds the new colour in the record.
    if (applied) applied();
  }
}

}  // namespace poread::config
