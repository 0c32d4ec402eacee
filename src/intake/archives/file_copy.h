#pragma once
// Copying a file into place without ever following a link or leaving half a file.
//
// The copy is written to a temporary file in the target's directory and renamed over
// the target when complete: a symbolic link standing at the target is replaced, never
// written through, and a failure leaves the target as it was. The copy keeps the
// source's modification time and gets the usual mode for new files.

#include <string>

namespace poread::intake {

/// Copies `from` to `to`. Returns 0, or the errno of the failure.
int CopyFileSafely(const std::string& from, const std::string& to);

}  // namespace poread::intake
