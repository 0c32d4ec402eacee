#pragma once
// What the benchmarks share: a scratch directory removed at exit, and the sequential read
// of a file that their figures are measured against.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace poread::bench {

/// A fresh directory under the temporary directory, made on first use and removed when
/// the program ends.
inline const std::filesystem::path& ScratchRoot() {
  static const std::filesystem::path root = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "poread-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(ScratchRoot(), ec);
    });
    return std::filesystem::path(pattern);
  }();
  return root;
}

/// Reads `file` once from start to end in 64 KB pieces; the bytes read.
inline std::uint64_t ReadSequentially(const std::filesystem::path& file) {
  static std::vector<char> buffer(64 * 1024);
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) std::abort();
  std::uint64_t total = 0;
  ssize_t n = 0;
  while ((n = ::read(fd, buffer.data(), buffer.size())) > 0) total += static_cast<std::uint64_t>(n);
  ::close(fd);
  return total;
}

/// The benchmark program: the registered benchmarks, then `summary` (the figures the
/// benchmark's target is stated in).
inline int RunBenchmarks(int argc, char** argv, const std::function<void()>& summary) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  summary();
  return 0;
}

}  // namespace poread::bench
