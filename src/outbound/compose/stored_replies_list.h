#pragma once
// The stored replies list: one line for every stored ("!") and then every held ("$")
// message of the work directory, and what can be done to each before the reply packet is
// built.
//
// The window takes rows 1 to 20 and columns 2 to 76: the heading (language text 71) on
// row 2, fifteen list lines from row 3, six buttons on row 19 at columns 6, 18, 30, 42, 54
// and 66 (labels: texts 72 to 77 up to their "|"; the first letter is the hot key). The
// buttons: modify (the modify flow of compose/composition.h), view (header block and
// text in the viewer), print, file in the cabinet, delete (after the question after the
// "|" of text 115), exit. Enter presses the button under the button bar (Left, Right, Tab
// and Shift-Tab move it), Esc leaves, "H" holds a stored reply or releases a held one.
//
// A line starts with a blank that becomes 'M' once the reply was modified or held or
// released, and 'K' once it was deleted (or vanished); lines stay until the list is
// closed. A reply whose file cannot be read when the list is built is left out; one that
// is damaged or gone later gets the notice "Error Finding Message File " + its name. The
// packet's reply counter follows every change.

#include "outbound/compose/composition.h"

namespace poread::outbound {

/// `ShowStoredReplies`: the list over the work directory of `env`; with no stored or held
/// reply there only the notice (text 114) is shown.
void ShowStoredReplies(CompositionEnv& env);

/// The name a stored reply is held under (`HeldFileName`; a new message takes the next
/// free "$N" number), or released under ("$" becomes "!", a new message the next free "!N"
/// number). Empty when that name is taken by another file.
std::string HoldOrReleaseName(const std::filesystem::path& work_dir, std::string_view name);

}  // namespace poread::outbound
