#pragma once
// Upgrading a configuration written by an older version of the reader.
//
// A record loaded from an older file carries the older version tag. Each layout change
// since version "PO3.01" has one step that gives the fields it introduced or redefined
// their present values; the steps whose tag sorts above the loaded tag run in order, each
// announced by one printed line, and the record is then tagged "PO4.01P". Some steps also
// set entries of the colour record, so an upgraded pair of records matches new ones.

#include <cstddef>
#include <functional>
#include <string_view>

#include "config/record/colour_record.h"
#include "config/record/config_record.h"

namespace poread::config {

// Colour entries the upgrade steps set. The steps name only the values; we use the
// entries whose values in the default scheme are exactly those, so an upgraded scheme
// agrees with a new one:
//  - "PO3.02" sets 0x31. The menu set (116..123) holds 0x31 at 116, 120 and 122; we take
//    122, its next-to-last byte, leaving the set's leading bytes as the scheme has them.
//  - "PO4.00" sets 0x70. Of the entries holding 0x70 (59, 60, 68) we take 68, the lone
//    0x70 among a run of 0x0E entries; 59 and 60 are the first pair of screen attributes.
//    Start-up also restores it whenever a scheme has it at 0 (ApplyStartupColourRule).
//  - "PO4.01" sets 0x4F and 0x2F. 146 and 147 are the only neighbouring entries with
//    those values in that order, the last attributes before the two window switches.
inline constexpr ColourRole kColourSetByPO302{122};
inline constexpr ColourRole kColourSetByPO400{68};
inline constexpr ColourRole kColoursSetByPO401[2] = {{146}, {147}};

struct UpgradeOutcome {
  bool upgraded = false;       ///< at least one step ran and the record is now "PO4.01P"
  bool setup_pending = false;  ///< the record predates "PO4.00": run the first-time setup
};

/// Upgrades `config` (and the colour entries named above in `colours`) when its
/// ConfigVersion sorts below "PO4.01P". `program_path` becomes "Pondra System Path    :"
/// when the "PO4.00" step runs; a path longer than that field holds leaves the field
/// empty, with a line saying so. `print_line` receives each line to show, in order. A tag
/// equal to or above "PO4.01P" leaves both records untouched and prints nothing.
UpgradeOutcome UpgradeConfig(ConfigRecord& config, ColourRecord& colours,
                             std::string_view program_path,
                             const std::function<void(std::string_view)>& print_line);

/// The start-up rule for schemes older than "PO4.00": the entry that step sets to 0x70 is
/// set to 0x70 whenever it holds 0.
void ApplyStartupColourRule(ColourRecord& colours);

}  // namespace poread::config
