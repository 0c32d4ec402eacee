// Unpacking a packet of 20,000 small members (and of 10,000) through the ZIP library, as
// the reader does when it opens a packet: each member is checked against the names of the
// work directory regardless of case, so the cost must grow with the member count, not
// with its square. Target: 20,000 members in under 2 seconds. The summary after the table
// prints the time per member at both sizes; it should stay about the same.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zip.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "platform/zip/zip_archive.h"

namespace fs = std::filesystem;
using namespace poread;

namespace {

fs::path g_root;
std::map<int, double> g_seconds;

void RemoveRoot() {
  std::error_code ec;
  if (!g_root.empty()) fs::remove_all(g_root, ec);
}

const fs::path& Root() {
  if (g_root.empty()) {
    std::string pattern = (fs::temp_directory_path() / "poread-zip-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    g_root = pattern;
    std::atexit(RemoveRoot);
  }
  return g_root;
}

// An archive of `count` deflated members of about 300 bytes each, made on first use.
fs::path ArchiveOf(int count) {
  const fs::path path = Root() / ("M" + std::to_string(count) + ".ZIP");
  if (fs::exists(path)) return path;
  int err = 0;
  zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (za == nullptr) std::abort();
  std::string text;
  for (int i = 0; i < 10; ++i) text += "A line of a message, as mail packets carry them.\r\n";
  for (int i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "F%07d.TXT", i);
    void* copy = std::malloc(text.size());
    std::memcpy(copy, text.data(), text.size());
    zip_source_t* src = zip_source_buffer(za, copy, text.size(), 1);
    const zip_int64_t idx = zip_file_add(za, name, src, ZIP_FL_ENC_CP437);
    if (idx < 0) std::abort();
    zip_set_file_compression(za, static_cast<zip_uint64_t>(idx), ZIP_CM_DEFLATE, 6);
  }
  if (zip_close(za) != 0) std::abort();
  return path;
}

void BM_ExtractMembers(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const fs::path archive = ArchiveOf(count);
  const fs::path out = Root() / "out";
  double total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(out);
    fs::create_directory(out);
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    platform::ZipArchive zip;
    if (zip.Open(archive) != platform::kZipOk) std::abort();
    zip.SetOutputPath(out);
    if (zip.Extract({"*.*"}) != platform::kZipOk) std::abort();
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  g_seconds[count] = total / static_cast<double>(state.iterations());
  state.counters["members"] = count;
}
BENCHMARK(BM_ExtractMembers)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const auto& [count, seconds] : g_seconds) {
    std::printf("%6d members: %.3f s (%.1f us per member)%s\n", count, seconds,
                seconds * 1e6 / count, count == 20000 && seconds >= 2.0 ? "  OVER 2 s" : "");
  }
  return 0;
}
