// Feeds arbitrary bytes to the ZIP library as an archive: listing and extracting it must
// stay inside the output directory and within the extraction's size limit, whatever the
// member names, sizes and methods claim.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/zip/zip_archive.h"

namespace fs = std::filesystem;
using poread::platform::kZipOk;
using poread::platform::ZipArchive;

namespace {

constexpr std::uint64_t kLimit = 4 * 1024 * 1024;

// One scratch directory per run: the archive beside an output directory.
const fs::path& Scratch() {
  static const fs::path dir = [] {
    std::string pattern = (fs::temp_directory_path() / "fuzz-zip-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    fs::create_directory(fs::path(pattern) / "out");
    return fs::path(pattern);
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path archive = Scratch() / "PACKET.ZIP";
  const fs::path out = Scratch() / "out";
  {
    std::ofstream file(archive, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  ZipArchive zip;
  if (zip.Open(archive) == kZipOk) {
    static_cast<void>(zip.Members());
    zip.SetOutputPath(out);
    zip.SetSizeLimit(kLimit);
    static_cast<void>(zip.Extract({"*.*"}));
  }
  // Nothing may land beside the output directory, and the output stays within the limit.
  std::uintmax_t written = 0;
  for (const auto& entry : fs::directory_iterator(Scratch())) {
    const std::string name = entry.path().filename().string();
    if (name != "PACKET.ZIP" && name != "out") std::abort();
  }
  for (const auto& entry : fs::directory_iterator(out)) {
    if (entry.is_regular_file()) written += entry.file_size();
    fs::remove_all(entry.path());
  }
  if (written > kLimit) std::abort();
  return 0;
}
