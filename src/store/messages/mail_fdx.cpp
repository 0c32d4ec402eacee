/*
 * Saves the message index to the work directory and loads it back. Both loaders, from bytes and
 * from a file, check the array's shape and then share one last step, which works out the message
 * count and trims the index to it. Saving and loading take their path from the same lookup, so
 * they agree on which file is meant.
 */
#include "store/messages/mail_fdx.h"

#include <utility>

#include "platform/data/large_array.h"
#include "platform/os/dos_files.h"

namespace poread::store {
namespace {

using platform::ArrayFileForm;
using platform::LargeArray;

// Finishes a load: the count comes from the loaded entries, then the array becomes the
// index with exactly that many entries.
int AdoptLoaded(LargeArray loaded, BundleFamily family, std::int32_t opp_message_records,
                MessageIndex& index) {
  // The work is done on a separate index, so the caller's index is either replaced by a complete
  // one or emptied, but not left half loaded.
  MessageIndex probe;
  std::int32_t held = static_cast<std::int32_t>(loaded.rows());
  int rc = probe.Adopt(std::move(loaded), held);
  if (rc != platform::kArrayOk) {
    index.Free();
    return rc;
  }
  std::int32_t count = RecoverMsgCount(probe, family, opp_message_records);
  // Cuts off the entries behind the recovered count, such as the zero entries that pad the last
  // page.
  rc = probe.Resize(count);
  if (rc != platform::kArrayOk) {
    index.Free();
    return rc;
  }
  index = std::move(probe);
  return platform::kArrayOk;
}

}  // namespace

std::filesystem::path MailFdxPath(const std::filesystem::path& work_dir) {
  if (auto found = platform::FindNoCase(work_dir, kMailFdxName)) return *found;
  return work_dir / kMailFdxName;
}

bool MailFdxExists(const std::filesystem::path& work_dir) {
  auto found = platform::FindNoCase(work_dir, kMailFdxName);
  return found && platform::FileExists(*found);
}

std::vector<std::uint8_t> MailFdxBytes(const MessageIndex& index) {
  return index.array().ToBytes(ArrayFileForm::kVarray);
}

int SaveMailFdx(const MessageIndex& index, const std::filesystem::path& work_dir) {
  return index.array().Store(MailFdxPath(work_dir), ArrayFileForm::kVarray);
}

std::int32_t RecoverMsgCount(const MessageIndex& loaded, BundleFamily family,
                             std::int32_t opp_message_records) {
  const std::int32_t held = loaded.MsgCount();
  if (family == BundleFamily::kOpp) {
    // A negative record count gives an empty index instead of reaching Resize.
    if (opp_message_records < 0) return 0;
    return opp_message_records < held ? opp_message_records : held;
  }
  if (family != BundleFamily::kQwk) return held;
  IndexEntry entry;
  // Entries are numbered from 1 and searched from the end, so a zero BundlePos in the middle does
  // not end the count: with positions 2, 0, 9, 0, 0 the result is 3.
  for (std::int32_t n = held; n >= 1; --n) {
    loaded.Get(n, entry);
    if (entry.BundlePos != 0) return n;
  }
  return 0;
}

int MailFdxFromBytes(std::span<const std::uint8_t> bytes, BundleFamily family,
                     std::int32_t opp_message_records, MessageIndex& index) {
  LargeArray loaded;
  int rc = loaded.FromBytes(bytes, ArrayFileForm::kVarray, kIndexEntrySize);
  // The index is a single column of entries, so an array that loads well but has another width is
  // rejected as a bad header.
  if (rc == platform::kArrayOk && loaded.cols() != 1) rc = platform::kArrayFileHeader;
  if (rc != platform::kArrayOk) {
    index.Free();
    return rc;
  }
  return AdoptLoaded(std::move(loaded), family, opp_message_records, index);
}

int LoadMailFdx(const std::filesystem::path& work_dir, BundleFamily family,
                std::int32_t opp_message_records, MessageIndex& index) {
  LargeArray loaded;
  int rc = loaded.Load(MailFdxPath(work_dir), ArrayFileForm::kVarray, kIndexEntrySize);
  if (rc == platform::kArrayOk && loaded.cols() != 1) rc = platform::kArrayFileHeader;
  if (rc != platform::kArrayOk) {
    index.Free();
    return rc;
  }
  return AdoptLoaded(std::move(loaded), family, opp_message_records, index);
}

}  // namespace poread::store
