#pragma once
// Copying a file, or writing bytes, into place without ever following a link or leaving
// half a file.
//
// The copy (or the bytes) is written to a temporary file in the target's directory and renamed over
// the target when complete: a symbolic link standing at the target is replaced, never
// written through, and a failure leaves the target as it was. The copy keeps the
// source's modification time and gets the usual mode for new files.

#include <cstdint>
#include <span>
#include <string>

namespace poread::intake {

/// Copies `from` to `to`. Returns 0, or the errno of the failure.
int CopyFileSafely(const std::string& from, const std::string& to);

/// Replaces (or creates) `to` with exactly `bytes`, with the usual mode for new files.
/// The temporary file is hidden (its name starts with "."), so no DOS pattern of the
/// program ("!*.*", "*.*") ever finds it. Returns 0, or the errno of the failure (`to`
/// is then as it was).
int WriteFileSafely(const std::string& to, std::span<const std::uint8_t> bytes);

}  // namespace poread::intake
