// Importing a 60,000-message QWK packet: the NDX road and the scan road, against the time
// of reading MESSAGES.DAT once sequentially. The scan road should stay within twice that
// time; the summary after the benchmark table prints both figures and the ratio, and how
// many blocks each road read per message (the import reads each header block once and
// nothing else).
//
// Packets are generated into a temporary directory: 60,000 messages in 20 conferences,
// texts of one block or of one to four blocks, in two layouts: each conference's messages
// together ("grouped") and the conferences mixed through MESSAGES.DAT in short runs, as
// real packets have them ("mixed"). The NDX road reads the file once in either layout.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "bench/index_import.h"
#include "intake/qwk/qwk_import.h"
#include "platform/os/dos_files.h"
#include "support/qwk_packet_gen.h"

namespace fs = std::filesystem;
using namespace poread;

namespace {

constexpr std::int32_t kMessages = 60000;
constexpr std::int32_t kConferences = 20;
constexpr const char* kUser = bench::kBenchUser;

struct GeneratedPacket {
  fs::path dir;
  std::int64_t bytes = 0;
};

fs::path g_root;

void RemoveRoot() {
  std::error_code ec;
  if (!g_root.empty()) fs::remove_all(g_root, ec);
}

using Layout = test::QwkPacketGen::Layout;

const char* LayoutName(Layout layout) {
  return layout == Layout::kMixed ? "mixed" : "grouped";
}

// The packet whose texts take 1 to `max_text_blocks` blocks, generated on first use.
const GeneratedPacket& PacketOf(std::int32_t max_text_blocks, Layout layout) {
  static std::map<std::pair<std::int32_t, Layout>, GeneratedPacket> packets;
  const auto key = std::make_pair(max_text_blocks, layout);
  auto it = packets.find(key);
  if (it != packets.end()) return it->second;
  if (g_root.empty()) {
    std::string pattern = (fs::temp_directory_path() / "poread-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    g_root = pattern;
    std::atexit(RemoveRoot);
  }
  GeneratedPacket p;
  p.dir = g_root / ("packet" + std::to_string(max_text_blocks) + LayoutName(layout));
  fs::create_directories(p.dir);
  test::QwkPacketGen::Uniform(kMessages, kConferences, 50, max_text_blocks, layout).Write(p.dir);
  p.bytes = static_cast<std::int64_t>(fs::file_size(p.dir / "MESSAGES.DAT"));
  return packets.emplace(key, p).first->second;
}

std::uint64_t ReadSequentially(const fs::path& file) {
  static std::vector<char> buffer(64 * 1024);
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) std::abort();
  std::uint64_t total = 0;
  ssize_t n = 0;
  while ((n = ::read(fd, buffer.data(), buffer.size())) > 0) total += static_cast<std::uint64_t>(n);
  ::close(fd);
  return total;
}

intake::QwkIndexReport Import(const fs::path& dir, bool scan) {
  return bench::ImportIndexOf(dir, kConferences, scan);
}

// Counts the block reads of a road.
class CountingBlocks final : public intake::QwkBlockSource {
 public:
  explicit CountingBlocks(intake::QwkBlockSource& inner) : inner_(inner) {}
  std::int64_t BlockCount() const override { return inner_.BlockCount(); }
  bool Read(std::int64_t block, std::span<std::uint8_t, store::kQwkBlockSize> out) override {
    ++reads;
    return inner_.Read(block, out);
  }
  std::int64_t reads = 0;

 private:
  intake::QwkBlockSource& inner_;
};

std::vector<std::uint8_t> FileBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Blocks read per message by the NDX road and by the scan road.
std::pair<double, double> BlockReadsPerMessage(const fs::path& dir) {
  std::vector<std::vector<std::uint8_t>> contents;
  std::vector<intake::NdxFile> files;
  std::vector<std::uint8_t> personal;
  for (const auto& e : platform::FindFiles(dir, "*.NDX")) {
    if (e.name == "PERSONAL.NDX") {
      personal = FileBytes(dir / e.name);
      continue;
    }
    contents.push_back(FileBytes(dir / e.name));
  }
  for (std::size_t i = 0; i < contents.size(); ++i) {
    files.push_back({static_cast<std::int16_t>(i + 1), contents[i]});
  }
  intake::QwkFileBlocks file(dir / "MESSAGES.DAT");
  CountingBlocks ndx_blocks(file);
  store::MessageIndex index;
  const auto ndx = intake::ReadNdxFiles(files, personal, ndx_blocks, index);
  CountingBlocks scan_blocks(file);
  const auto scan =
      intake::ScanMessages(scan_blocks, kUser, dir / intake::kScanWorkFileName, index);
  return {static_cast<double>(ndx_blocks.reads) / std::max(ndx.good, 1),
          static_cast<double>(scan_blocks.reads) / std::max(scan.good, 1)};
}

const GeneratedPacket& PacketOf(const benchmark::State& state) {
  return PacketOf(static_cast<std::int32_t>(state.range(0)),
                  state.range(1) != 0 ? Layout::kMixed : Layout::kGrouped);
}

void BM_ReadMessagesDatOnce(benchmark::State& state) {
  const GeneratedPacket& p = PacketOf(state);
  for (auto _ : state) benchmark::DoNotOptimize(ReadSequentially(p.dir / "MESSAGES.DAT"));
  state.SetBytesProcessed(state.iterations() * p.bytes);
}

void BM_ImportThroughNdx(benchmark::State& state) {
  const GeneratedPacket& p = PacketOf(state);
  for (auto _ : state) {
    const auto report = Import(p.dir, false);
    if (report.total != kMessages || report.source != intake::QwkIndexSource::kNdxFiles) {
      state.SkipWithError("the NDX road did not import every message");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kMessages);
}

void BM_ImportThroughScan(benchmark::State& state) {
  const GeneratedPacket& p = PacketOf(state);
  for (auto _ : state) {
    const auto report = Import(p.dir, true);
    if (report.total != kMessages || report.source != intake::QwkIndexSource::kScan) {
      state.SkipWithError("the scan road did not import every message");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kMessages);
}

BENCHMARK(BM_ReadMessagesDatOnce)
    ->ArgNames({"max_text_blocks", "mixed"})
    ->ArgsProduct({{1, 4}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportThroughNdx)
    ->ArgNames({"max_text_blocks", "mixed"})
    ->ArgsProduct({{1, 4}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportThroughScan)
    ->ArgNames({"max_text_blocks", "mixed"})
    ->ArgsProduct({{1, 4}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// Asks the kernel to drop the packet's files from the page cache, so that the next run
// reads them from the disk as the first opening of a downloaded packet does.
void DropFromCache(const fs::path& dir) {
  for (const auto& e : fs::directory_iterator(dir)) {
    const int fd = ::open(e.path().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
  }
}

// The best of several runs, in milliseconds; `cold_dir` names a directory to drop from the
// page cache before each run (empty: the files stay cached).
double BestMs(const std::function<void()>& run, const fs::path& cold_dir = {}) {
  double best = 1e300;
  for (int i = 0; i < 9; ++i) {
    if (!cold_dir.empty()) DropFromCache(cold_dir);
    const auto start = std::chrono::steady_clock::now();
    run();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
  }
  return best;
}

void PrintRoads(const GeneratedPacket& p, const fs::path& cold_dir) {
  const double read_ms =
      BestMs([&] { benchmark::DoNotOptimize(ReadSequentially(p.dir / "MESSAGES.DAT")); }, cold_dir);
  const double ndx_ms = BestMs([&] { Import(p.dir, false); }, cold_dir);
  const double scan_ms = BestMs([&] { Import(p.dir, true); }, cold_dir);
  std::printf("      read MESSAGES.DAT once sequentially  %8.2f ms\n", read_ms);
  std::printf("      NDX road                             %8.2f ms  (%.2f x the read)\n", ndx_ms,
              ndx_ms / read_ms);
  std::printf("      scan road                            %8.2f ms  (%.2f x the read; %s 2 x)\n",
              scan_ms, scan_ms / read_ms, scan_ms <= 2 * read_ms ? "within" : "over");
}

void PrintSummary() {
  std::printf("\nImporting %d messages in %d conferences (best of 9 runs):\n", kMessages,
              kConferences);
  for (std::int32_t max_blocks : {1, 4}) {
    for (Layout layout : {Layout::kGrouped, Layout::kMixed}) {
      const GeneratedPacket& p = PacketOf(max_blocks, layout);
      const auto [ndx_reads, scan_reads] = BlockReadsPerMessage(p.dir);
      std::printf(
          "  texts of 1 to %d blocks, conferences %s, MESSAGES.DAT %.1f MB; blocks read per "
          "message: NDX road %.2f, scan road %.2f\n",
          max_blocks, LayoutName(layout), static_cast<double>(p.bytes) / 1e6, ndx_reads,
          scan_reads);
      std::printf("    files in the page cache:\n");
      PrintRoads(p, {});
      std::printf("    files dropped from the page cache before each run:\n");
      PrintRoads(p, p.dir);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintSummary();
  return 0;
}
