#pragma once
// What the end-to-end tests set up before they start the real program: its command line,
// a configuration that keeps every folder inside the test's scratch folder, and packets
// zipped from a folder of files.

#include <filesystem>
#include <string>
#include <vector>

#include "config/record/config_record.h"

namespace poread::test {

/// The reader under test.
const std::string& ReaderProgram();

/// The shell command that runs the reader with `args`, then prints its exit status as
/// "POREAD-EXIT=<status>"; the pane stays alive a minute after it, so that what the run
/// left on the screen (and the terminal's modes) can still be read.
std::string ReaderCommand(const std::string& args);

/// A configuration for a run in `dir`: packets come from dir/in, replies go to dir/out,
/// the work folder lies in `dir`, and the mouse is not used (tmux would send its reports).
config::ConfigRecord FolderConfig(const std::filesystem::path& dir);

/// Zips the files of `files` that match `masks` into a new archive `archive`.
void ZipFolder(const std::filesystem::path& files, const std::filesystem::path& archive,
               const std::vector<std::string>& masks = {"*.*"});

}  // namespace poread::test
