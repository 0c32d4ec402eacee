/*
 * Gives tests private directories, whole-file reads and writes, and a way to run a check without
 * root's rights. Under root, that check runs in a forked child, so the parent keeps its rights and
 * learns the outcome only from the exit status.
 */
#include "support/test_support.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace poread::test {

ScratchDir::ScratchDir() {
  std::random_device rd;
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = std::filesystem::temp_directory_path() /
                     ("poread-test-" + std::to_string(rd()) + "-" + std::to_string(attempt));
    std::error_code ec;
    // False means an error or a name already taken, so only a directory made here is kept and
    // later deleted.
    if (std::filesystem::create_directory(candidate, ec)) {
      path_ = candidate;
      return;
    }
  }
  std::abort();
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

// A file that cannot be opened yields an empty vector.
std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string ReadText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

void WriteText(const std::filesystem::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
}

void AsOrdinaryUser(const std::filesystem::path& tree, const std::function<void()>& body) {
  if (::geteuid() != 0) {
    body();
    return;
  }
  constexpr uid_t kNobody = 65534;
  std::error_code ec;
  ::lchown(tree.c_str(), kNobody, kNobody);
  for (std::filesystem::recursive_directory_iterator it(tree, ec), end; !ec && it != end;
       it.increment(ec)) {
    ::lchown(it->path().c_str(), kNobody, kNobody);
  }
  // Output still buffered at the fork would be printed by both processes.
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The user ID goes last: after it changes, the process may no longer change its groups.
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
      std::fprintf(stderr, "could not become an ordinary user\n");
      ::_exit(2);
    }
    body();
    // _exit skips stdio flushing and destructors, so the child flushes by hand and leaves the
    // parent's ScratchDir in place.
    std::fflush(nullptr);
    ::_exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // The message prints the raw wait status: on Linux, exit code 1 shows as 256.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the part run as an ordinary user failed (status " << status << ")";
}

std::filesystem::path SharedFixtures() {
  std::filesystem::path p = POREAD_SHARED_FIXTURES;
  std::error_code ec;
  if (std::filesystem::is_directory(p, ec)) return p;
  return {};
}

}  // namespace poread::test
