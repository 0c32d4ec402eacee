#pragma once
// Helpers shared by every test program: scratch directories and whole-file reads.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace poread::test {

/// A fresh empty directory under the system temp dir, removed when the object dies.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  /// Path of a file inside the directory.
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& file);
std::string ReadText(const std::filesystem::path& file);
void WriteBytes(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes);
void WriteText(const std::filesystem::path& file, const std::string& text);

/// Runs `body` with an ordinary user's rights, for faults that permissions make and that
/// do not bind the superuser: directly when the tests run as an ordinary user, else in a
/// child process that becomes `nobody` first, after everything under `tree` is given to it.
/// A failure in the child fails the calling test.
void AsOrdinaryUser(const std::filesystem::path& tree, const std::function<void()>& body);

/// The shared fixture folder (real packets from other programs), or empty when absent.
std::filesystem::path SharedFixtures();

}  // namespace poread::test
