// Feeds arbitrary bytes as two conference NDX files, PERSONAL.NDX and MESSAGES.DAT, and
// builds the index through the NDX files.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "intake/qwk/qwk_import.h"

using namespace poread;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  // Each length is drawn first and caps the bytes taken, so a file holds at most 64 bytes: twelve
  // whole 5-byte records with four bytes over.
  const auto first = in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<std::size_t>(0, 64));
  const auto second = in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<std::size_t>(0, 64));
  const auto personal =
      in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<std::size_t>(0, 32));
  const auto conference = in.ConsumeIntegral<std::int16_t>();
  const std::vector<std::uint8_t> messages = in.ConsumeRemainingBytes<std::uint8_t>();

  // The first file's conference number is arbitrary and may also be 1, in which case both files
  // name the same conference.
  const std::vector<intake::NdxFile> files = {{conference, first}, {1, second}};
  intake::QwkMemoryBlocks blocks(messages);
  store::MessageIndex index;
  const intake::QwkIndexBuild build = intake::ReadNdxFiles(files, personal, blocks, index);
  if (build.good != index.MsgCount()) std::abort();
  // Once one message is indexed, the bundle must have at least one block more than there are
  // messages.
  if (build.good > 0 && build.good >= blocks.BlockCount()) std::abort();
  // Every record is either a message or a bad one.
  if (build.good + build.bad != static_cast<std::int32_t>(first.size() / 5 + second.size() / 5)) {
    std::abort();
  }
  for (std::int32_t n = 1; n <= index.MsgCount(); ++n) {
    store::IndexEntry e;
    index.Get(n, e);
    if (e.BundlePos < 0 || e.BundlePos >= blocks.BlockCount()) std::abort();
    if (e.MailKind != 'D' && e.MailKind != ' ') std::abort();
  }
  return 0;
}
