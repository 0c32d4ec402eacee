/*
 * Builds the command strings, configuration record and zip archives that tests use before
 * launching the reader; setup failures are recorded as gtest failures in the running test, not
 * returned to the caller.
 */
#include "e2e/reader_setup.h"

#include <gtest/gtest.h>

#include "platform/zip/zip_archive.h"

namespace poread::test {

const std::string& ReaderProgram() {
  static const std::string program = std::string(POREAD_BINARY_DIR) + "/poread";
  return program;
}

std::string ReaderCommand(const std::string& args) {
  return ReaderProgram() + " " + args + "; echo POREAD-EXIT=$?; sleep 60";
}

config::ConfigRecord FolderConfig(const std::filesystem::path& dir) {
  config::ConfigRecord record;
  // EXPECT, since ASSERT's bare return does not compile in a function returning a value.
  EXPECT_TRUE(record.Set(config::kInboundMailDirectory, (dir / "in").string()));
  EXPECT_TRUE(record.Set(config::kOutboundMailDirectory, (dir / "out").string()));
  EXPECT_TRUE(record.Set(config::kTemporaryWorkDirectory, dir.string()));
  record.Set(config::kUseMouseIfAvailable, false);
  return record;
}

void ZipFolder(const std::filesystem::path& files, const std::filesystem::path& archive,
               const std::vector<std::string>& masks) {
  platform::ZipArchive zip;
  // A failed ASSERT leaves only this function; the caller carries on.
  ASSERT_EQ(zip.Create(archive), platform::kZipOk);
  zip.SetOutputPath(files);
  ASSERT_EQ(zip.Compress(masks), platform::kZipOk);
}

}  // namespace poread::test
