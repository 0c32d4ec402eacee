// Feeds arbitrary bytes as MESSAGES.DAT (after a user name) and scans it the way -SI does,
// through the work file.
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "intake/qwk/qwk_import.h"

namespace fs = std::filesystem;
using namespace poread;

namespace {

// The scratch directory of this run, removed at exit.
char g_work_dir[4096];

void RemoveWorkDir() {
  std::error_code ec;
  fs::remove_all(g_work_dir, ec);
}

fs::path WorkDir() {
  if (g_work_dir[0] == 0) {
    std::error_code ec;
    fs::path base =
        fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string pattern = (base / "poread-fuzz-XXXXXX").string();
    if (pattern.size() >= sizeof g_work_dir || ::mkdtemp(pattern.data()) == nullptr) std::abort();
    std::copy(pattern.begin(), pattern.end(), g_work_dir);
    std::atexit(RemoveWorkDir);
  }
  return fs::path(g_work_dir);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const std::string user = in.ConsumeRandomLengthString(35);
  const std::vector<std::uint8_t> messages = in.ConsumeRemainingBytes<std::uint8_t>();
  const fs::path work_file = WorkDir() / intake::kScanWorkFileName;

  intake::QwkMemoryBlocks blocks(messages);
  store::MessageIndex index;
  const intake::QwkIndexBuild build = intake::ScanMessages(blocks, user, work_file, index);
  if (!build.failure.empty() || build.good != index.MsgCount()) std::abort();
  if (build.good + build.bad > std::max<std::int64_t>(blocks.BlockCount() - 1, 0)) std::abort();
  std::int32_t previous = 0;
  for (std::int32_t n = 1; n <= index.MsgCount(); ++n) {
    store::IndexEntry e;
    index.Get(n, e);
    // Headers are met in bundle order, each after the one before.
    if (e.BundlePos <= previous || e.BundlePos >= blocks.BlockCount()) std::abort();
    previous = e.BundlePos;
  }
  std::error_code ec;
  if (fs::exists(work_file, ec)) std::abort();
  return 0;
}
