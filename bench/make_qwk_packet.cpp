// Writes a well-formed QWK packet of N messages in M conferences: CONTROL.DAT,
// MESSAGES.DAT, one NDX file per conference and PERSONAL.NDX.
//   make_qwk_packet DIR N M [MAX_TEXT_BLOCKS [LAYOUT]]        the files into directory DIR
//   make_qwk_packet NAME.QWK N M [MAX_TEXT_BLOCKS [LAYOUT]]   the files zipped into NAME.QWK
// Every 50th message is addressed to the packet's user; texts take 1 to MAX_TEXT_BLOCKS
// blocks (default 4). LAYOUT is "mixed" (the default: conferences mixed through
// MESSAGES.DAT in short runs, as real packets have them) or "grouped" (each conference's
// messages together).
//   make_qwk_packet DIR|NAME.QWK synchronet [FILLER]
// writes a packet in the style of a current Synchronet system instead
// (tests/support/synchronet_packet.h), with FILLER more messages (default 40).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/zip/zip_archive.h"
#include "support/qwk_packet_gen.h"
#include "support/synchronet_packet.h"

namespace fs = std::filesystem;

namespace {

bool EndsWithQwk(const std::string& name) {
  if (name.size() < 4) return false;
  std::string ext = name.substr(name.size() - 4);
  for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return ext == ".QWK";
}

// The generator the command line asks for; empty after a usage message.
std::optional<poread::test::QwkPacketGen> Generator(int argc, char** argv) {
  using Gen = poread::test::QwkPacketGen;
  if (argc >= 3 && std::string(argv[2]) == "synchronet") {
    const long filler = argc > 3 ? std::strtol(argv[3], nullptr, 10) : 40;
    if (filler < 0 || filler > 100000) {
      std::fprintf(stderr, "0 <= filler <= 100000\n");
      return std::nullopt;
    }
    Gen gen;
    poread::test::BuildSynchronetPacket(gen, static_cast<std::int32_t>(filler));
    return gen;
  }
  if (argc < 4) {
    std::fprintf(stderr,
                 "usage: %s DIR|NAME.QWK MESSAGES CONFERENCES [MAX_TEXT_BLOCKS [mixed|grouped]]\n"
                 "       %s DIR|NAME.QWK synchronet [FILLER]\n",
                 argv[0], argv[0]);
    return std::nullopt;
  }
  const long messages = std::strtol(argv[2], nullptr, 10);
  const long conferences = std::strtol(argv[3], nullptr, 10);
  const long max_blocks = argc > 4 ? std::strtol(argv[4], nullptr, 10) : 4;
  const std::string layout = argc > 5 ? argv[5] : "mixed";
  if (messages < 0 || conferences < 1 || conferences > 9999 || max_blocks < 1 || max_blocks > 500 ||
      (layout != "mixed" && layout != "grouped")) {
    std::fprintf(stderr,
                 "messages >= 0, 1 <= conferences <= 9999, 1 <= max text blocks <= 500, layout "
                 "mixed or grouped\n");
    return std::nullopt;
  }
  return Gen::Uniform(static_cast<std::int32_t>(messages), static_cast<std::int32_t>(conferences),
                      50, static_cast<std::int32_t>(max_blocks),
                      layout == "mixed" ? Gen::Layout::kMixed : Gen::Layout::kGrouped);
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<poread::test::QwkPacketGen> made = Generator(argc, argv);
  if (!made) return 2;
  const poread::test::QwkPacketGen& gen = *made;
  const std::string target = argv[1];
  std::error_code ec;
  if (!EndsWithQwk(target)) {
    fs::create_directories(target, ec);
    gen.Write(target);
    return 0;
  }
  const fs::path staging =
      fs::path(target).parent_path() / (fs::path(target).filename().string() + ".files");
  fs::create_directories(staging, ec);
  gen.Write(staging);
  poread::platform::ZipArchive zip;
  int status = zip.Create(target);
  if (status == poread::platform::kZipOk) {
    zip.SetOutputPath(staging);
    status = zip.Compress({"*.*"});
  }
  fs::remove_all(staging, ec);
  if (status != poread::platform::kZipOk) {
    std::fprintf(stderr, "%s: %s\n", target.c_str(), poread::platform::StatusText(status).c_str());
    return 1;
  }
  return 0;
}
