#pragma once
// The import of a generated packet's index as the benchmarks time it: the unpacked packet
// in `dir` (its conferences numbered 1..`conferences`), through its NDX files or, with
// `scan`, by scanning MESSAGES.DAT, into a fresh index, the counters tallied.

#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "intake/qwk/qwk_import.h"

namespace poread::bench {

/// The user of the generated packets (every 50th message is addressed to him).
inline constexpr const char* kBenchUser = "TEST USER";

inline intake::QwkIndexReport ImportIndexOf(const std::filesystem::path& dir,
                                            std::int32_t conferences, bool scan) {
  store::MessageBundle bundle;
  if (bundle.Open(store::BundleFamily::kQwk, dir, false) != 0) std::abort();
  store::MessageIndex index;
  store::ConfCounters counters;
  counters.Create(conferences);
  for (std::int32_t c = 1; c <= conferences; ++c) {
    counters.SetSlot(1 + c, static_cast<std::int16_t>(c));
  }
  intake::QwkIndexOptions options;
  options.scan_qwk = scan;
  options.user_name_upper = kBenchUser;
  return intake::ImportQwkIndex(dir, bundle, options, index, counters);
}

}  // namespace poread::bench
