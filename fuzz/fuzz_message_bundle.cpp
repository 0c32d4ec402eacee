// Feeds arbitrary bytes as messages.dat, mail.dat and a stored message file, and walks
// them the way the importers and the reader do.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>

#include "store/messages/message_bundle.h"

namespace fs = std::filesystem;
using namespace poread::store;

namespace {

// The scratch directory of this run, removed at exit. Held in a plain array so that it
// is still there when the exit handler runs.
char g_work_dir[4096];

void RemoveWorkDir() {
  std::error_code ec;
  fs::remove_all(g_work_dir, ec);
}

fs::path WorkDir() {
  if (g_work_dir[0] == 0) {
    // A memory file system keeps the file writes of every run cheap.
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

void WriteFile(const fs::path& path, std::span<const std::uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// The scan of a QWK bundle: header after header until the end block or the file's end.
void WalkQwk(MessageBundle& bundle) {
  std::array<std::uint8_t, kQwkBlockSize> block{};
  std::int32_t record = 1;
  for (int guard = 0; guard < 4096 && bundle.ReadBlock(record, block); ++guard) {
    if (IsQwkEndBlock(block)) break;
    QwkHeaderRec rec = UnpackQwkHeader(block);
    MsgHeader header;
    bundle.ReadHeader(static_cast<std::int16_t>(rec.Conference),
                      static_cast<std::uint16_t>(QwkMessageNumber(rec)), record, header);
    MsgBuffer buffer;
    BundleResult r = bundle.ReadMessage(record, 0, 0, buffer);
    if (r.ok() && buffer.bytes_read > buffer.data.size()) std::abort();
    std::int32_t blocks = QwkBlockCount(rec);
    record += blocks < 1 ? 1 : (blocks > kQwkMaxBlocks ? kQwkMaxBlocks : blocks);
  }
}

// The walk of an OPP bundle: lead-in after lead-in, each message read whole.
void WalkOpp(MessageBundle& bundle) {
  MsgLeadIn lead;
  for (int guard = 0; guard < 4096; ++guard) {
    const std::int64_t at = bundle.Position();
    if (!bundle.ReadLeadIn(lead)) break;
    MsgHeader header;
    bundle.ReadHeader(lead.Conference, lead.MsgNumber, static_cast<std::int32_t>(at), header);
    MsgBuffer buffer;
    BundleResult r = bundle.ReadMessage(static_cast<std::int32_t>(at), 0, 0, buffer);
    if (r.ok() && buffer.bytes_read > buffer.data.size()) std::abort();
    bundle.Seek(at + static_cast<std::int64_t>(kLeadInSize) + lead.Length);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path dir = WorkDir();
  std::span<const std::uint8_t> bytes(data, size);
  WriteFile(dir / kQwkBundleName, bytes);
  WriteFile(dir / kOppBundleName, bytes);

  MessageBundle bundle;
  if (bundle.Open(BundleFamily::kQwk, dir, false) == 0) WalkQwk(bundle);
  if (bundle.Open(BundleFamily::kOpp, dir, false) == 0) WalkOpp(bundle);
  bundle.Close();

  MsgHeader header;
  MsgBuffer buffer;
  ReadStoredMessage(dir / kOppBundleName, header, buffer);
  ReadStoredHeader(dir / kOppBundleName, header);
  return 0;
}
