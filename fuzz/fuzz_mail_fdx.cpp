// Feeds arbitrary bytes to the MAIL.FDX loader and the plain array form: a loaded image
// must survive being written out and read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/data/large_array.h"
#include "store/messages/mail_fdx.h"

using poread::platform::ArrayFileForm;
using poread::platform::kArrayOk;
using poread::platform::LargeArray;
using poread::store::BundleFamily;
using poread::store::MailFdxBytes;
using poread::store::MailFdxFromBytes;
using poread::store::MessageIndex;

// The same input is tried under both families and then both array forms; a refusal only skips to
// the next one, since the round trip is checked just for images that load.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> bytes(data, size);
  for (BundleFamily family : {BundleFamily::kQwk, BundleFamily::kOpp}) {
    MessageIndex index;
    if (MailFdxFromBytes(bytes, family, 100, index) != kArrayOk) continue;
    MessageIndex again;
    if (MailFdxFromBytes(MailFdxBytes(index), family, 100, again) != kArrayOk) std::abort();
    // Compares the second writing with the first, not with the input, so bytes that load but are
    // written back differently still pass.
    if (MailFdxBytes(again) != MailFdxBytes(index)) std::abort();
  }
  for (ArrayFileForm form : {ArrayFileForm::kRarray, ArrayFileForm::kVarray}) {
    LargeArray array;
    if (array.FromBytes(bytes, form, 0) != kArrayOk) continue;
    LargeArray again;
    if (again.FromBytes(array.ToBytes(form), form, 0) != kArrayOk) std::abort();
    // Only the dimensions are compared here; a changed element value would go unnoticed.
    if (again.rows() != array.rows() || again.cols() != array.cols()) std::abort();
  }
  return 0;
}
