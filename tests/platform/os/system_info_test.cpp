/*
 * Checks free memory, disk space and file handles by bounds and differences, since the real
 * figures depend on the machine.
 */
#include "platform/os/system_info.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "support/test_support.h"

namespace poread::platform {
namespace {

TEST(SystemInfo, FreeMemoryIsCappedAtTheOldFigure) {
  const std::uint64_t free = FreeMemory();
  EXPECT_GT(free, 0u);
  // 655360 is 640 * 1024, the 640 KB of DOS conventional memory.
  EXPECT_LE(free, 655360u);
}

TEST(SystemInfo, FreeDiskSpaceOfAMissingPathIsZero) {
  test::ScratchDir dir;
  EXPECT_GT(FreeDiskSpace(dir.path()), 0u);
  EXPECT_EQ(FreeDiskSpace(dir / "missing" / "deeper"), 0u);
}

TEST(SystemInfo, AnOpenFileTakesOneHandle) {
  // Other descriptors are already open, so only the difference counts.
  const int before = FreeFileHandles();
  const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(FreeFileHandles(), before - 1);
  ::close(fd);
  EXPECT_EQ(FreeFileHandles(), before);
  EXPECT_GT(before, 0);
}

}  // namespace
}  // namespace poread::platform
