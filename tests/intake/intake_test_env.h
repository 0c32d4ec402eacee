#pragma once
// The session's values as the intake sees them (owned by the test), with its directories,
// the shipped archiver definitions and language texts, a headless kit and a report view
// that records what it was asked to show, for the tests of archive operations, unpacking
// and packing. Problems are recorded by number (the
// report file is left out on purpose, so each report arrives as its one-line notice).

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "intake/archives/archive_operation.h"
#include "intake/archives/intake_env.h"
#include "platform/kit/headless.h"
#include "platform/zip/zip_archive.h"
#include "session/services/problem_report.h"
#include "support/test_support.h"

namespace poread::intake::testenv {

namespace fs = std::filesystem;

/// The values the intake reads and changes, as the session would hold them, and the
/// services the session's wiring would give it, built from them.
struct SessionValues {
  config::ConfigRecord config;
  config::ColourRecord colours;
  session::LanguageTable language;
  session::ActivityLog log;
  ArchiverTable archivers;
  config::TickerTape ticker;
  std::string startup_path, program_path, user_dir, search_path, poert_file;
  std::string inbound_dir, outbound_dir, work_dir;
  std::string cfg_file, def_cfg_file, menu_file, def_menu_file;
  std::string packet_dir, packet_file, reply_dir, reply_file, hold_file, bif_file;
  store::Packet packet;
  bool packet_open = false;
  bool message_base_missing = true;
  ArchiverChoice archiver_choice = ArchiverChoice::kUndecided;
  bool reply_deflate = false;
  int archive_dos_error = 0;
  int archive_exit_code = 0;
  bool quit = false, patterns_overridden = false, direct_open = false, keep_work = false,
       archiver_pause = false, speech = false, long_qwk_limits = false, scan_qwk = false,
       bbs_file_first = false;

  const std::string& Text(int number) const { return language.Fetch(number); }

  IntakeSession Bind() {
    return IntakeSession{config,
                         colours,
                         language,
                         log,
                         archivers,
                         ticker,
                         startup_path,
                         program_path,
                         user_dir,
                         inbound_dir,
                         outbound_dir,
                         work_dir,
                         cfg_file,
                         def_cfg_file,
                         menu_file,
                         def_menu_file,
                         packet_dir,
                         packet_file,
                         reply_dir,
                         reply_file,
                         hold_file,
                         bif_file,
                         packet,
                         packet_open,
                         message_base_missing,
                         archiver_choice,
                         reply_deflate,
                         archive_dos_error,
                         archive_exit_code,
                         quit,
                         patterns_overridden,
                         direct_open,
                         keep_work,
                         archiver_pause,
                         speech,
                         long_qwk_limits,
                         scan_qwk,
                         bbs_file_first};
  }

  session::ProgramFileContext Files() const {
    session::ProgramFileContext ctx;
    ctx.startup_path = startup_path;
    ctx.program_path = program_path;
    ctx.user_dir = user_dir;
    ctx.search_path = search_path;
    ctx.system_path = config.Get(config::kPondraSystemPath);
    ctx.work_dir = work_dir;
    return ctx;
  }

  session::ReportSettings Reports() const {
    session::ReportSettings settings;
    settings.poert_file = poert_file;
    settings.current_dir = startup_path;
    settings.speech = speech;
    return settings;
  }

  IntakeEnv Env(platform::Kit& kit, session::ReportView& reports) {
    return IntakeEnv{Bind(),
                     kit,
                     reports,
                     [this] { return Reports(); },
                     [this] { return Files(); },
                     [this, &kit] {
                       config::RunContext ctx;
                       ctx.kit = &kit;
                       ctx.config = &config;
                       ctx.colours = &colours;
                       ctx.files = Files();
                       ctx.reports = Reports();
                       ctx.log = &log;
                       ctx.startup_path = startup_path;
                       ctx.archiver_pause = archiver_pause;
                       return ctx;
                     }};
  }
};

/// Records every notice; problem notices also by number.
class RecordingView final : public session::ReportView {
 public:
  void Notice(const std::string& text, int) override {
    notices.push_back(text);
    const std::string prefix = "PROBLEM # ";
    if (text.rfind(prefix, 0) == 0) problems.push_back(std::atoi(text.c_str() + prefix.size()));
  }
  void Open(const session::ReportWindow&) override {}
  void Line(int, const std::string&) override {}
  void WaitKey() override {}
  void ClearBody() override {}
  void Close() override {}
  void Speak(const std::string&) override {}

  std::vector<std::string> notices;
  std::vector<int> problems;
};

inline bool HaveProgram(const char* name) {
  const std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

#define POREAD_NEED_PROGRAM(name)                                             \
  if (!::poread::intake::testenv::HaveProgram(name)) {                        \
    GTEST_SKIP() << name << " is not installed; install it to run this test"; \
  }

/// Runs a shell command in `dir`; true when it exited with 0.
inline bool Shell(const fs::path& dir, const std::string& command) {
  const std::string full = "cd '" + dir.string() + "' && " + command + " >/dev/null 2>&1";
  return std::system(full.c_str()) == 0;
}

/// The names in a directory (not recursive).
inline std::set<std::string> FilesIn(const fs::path& dir) {
  std::set<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    names.insert(it->path().filename().string());
  }
  return names;
}

/// The member names of a ZIP archive, sorted.
inline std::vector<std::string> ZipMembers(const fs::path& archive) {
  platform::ZipArchive zip;
  std::vector<std::string> names;
  if (zip.Open(archive) != platform::kZipOk) return names;
  for (const platform::ZipMember& m : zip.Members()) names.push_back(m.name);
  std::sort(names.begin(), names.end());
  return names;
}

/// Writes a ZIP archive with the members exactly as named; `deflate` picks the method.
inline void WriteZip(const fs::path& file,
                     const std::vector<std::pair<std::string, std::string>>& members,
                     bool deflate = true) {
  int err = 0;
  zip_t* za = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  ASSERT_NE(za, nullptr);
  for (const auto& [name, data] : members) {
    zip_source_t* src = zip_source_buffer(za, data.data(), data.size(), 0);
    const zip_int64_t idx = zip_file_add(za, name.c_str(), src, ZIP_FL_ENC_CP437);
    ASSERT_GE(idx, 0) << name;
    zip_set_file_compression(za, static_cast<zip_uint64_t>(idx),
                             deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
  }
  ASSERT_EQ(zip_close(za), 0);
}

/// The test's world: start, inbound, outbound and program directories under a scratch
/// directory, the work directory start/WORK/, the session set up for them, and the
/// process's current directory put back afterwards.
class IntakeTest : public ::testing::Test {
 protected:
  IntakeTest() {
    char buffer[4096];
    if (::getcwd(buffer, sizeof buffer) != nullptr) saved_cwd_ = buffer;
    start_ = root_.path() / "start";
    in_ = root_.path() / "in";
    out_ = root_.path() / "out";
    prog_ = root_.path() / "prog";
    for (const fs::path& d : {start_, in_, out_, prog_}) fs::create_directories(d);
    ::chdir(start_.c_str());

    s_.startup_path = start_.string() + "/";
    s_.program_path = prog_.string() + "/";
    s_.user_dir = s_.startup_path;
    std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    std::replace(path.begin(), path.end(), ':', ';');
    s_.search_path = s_.startup_path + ";" + path;
    s_.poert_file = (root_.path() / "no-report-file.dat").string();
    s_.work_dir = (start_ / "WORK").string() + "/";
    s_.packet_dir = in_.string() + "/";
    s_.reply_dir = out_.string() + "/";
    s_.language.Load(std::string(POREAD_SOURCE_DIR) + "/data/POLANG.DEF");
    s_.archivers.Load(std::string(POREAD_SOURCE_DIR) + "/data/ARCHIVER.DEF");
    s_.log.Open(LogPath().string(), "TEST", {});
    s_.config.Set(config::kUseArchiverDetector, true);
    s_.config.Set(config::kUseInternalZipper, true);
    s_.config.Set(config::kCheckProgramExistence, true);
    UseCommandsOf(1);
  }
  ~IntakeTest() override {
    s_.log.Stop();
    if (!saved_cwd_.empty()) ::chdir(saved_cwd_.c_str());
  }

  /// The four configured commands from an archiver definition of ARCHIVER.DEF.
  void UseCommandsOf(int number) {
    const ArchiverDef* def = s_.archivers.Definition(number);
    ASSERT_NE(def, nullptr);
    s_.config.Set(config::kExpansionCommand, def->extract_command);
    s_.config.Set(config::kCompressionCommand, def->add_command);
    s_.config.Set(config::kDeletionCommand, def->delete_command);
    s_.config.Set(config::kViewCommand, def->view_command);
  }

  /// Names the packet and its companions the way the chooser does.
  void ChoosePacket(const std::string& packet, const std::string& reply,
                    const std::string& hold = "") {
    s_.packet_file = packet;
    s_.reply_file = reply;
    s_.hold_file = hold;
    s_.bif_file = "BBS.BIF";
  }

  fs::path LogPath() const { return root_.path() / "poread.log"; }
  std::string LogText() {
    s_.log.Flush();
    return test::ReadText(LogPath());
  }
  fs::path Work() const { return start_ / "WORK"; }
  fs::path Cwd() const {
    char buffer[4096];
    return ::getcwd(buffer, sizeof buffer) != nullptr ? fs::path(buffer) : fs::path();
  }

  test::ScratchDir root_;
  fs::path start_, in_, out_, prog_;
  SessionValues s_;
  platform::HeadlessKit hk_{platform::kRows25};
  RecordingView view_;
  IntakeEnv env_ = s_.Env(hk_.kit(), view_);

 private:
  std::string saved_cwd_;
};

}  // namespace poread::intake::testenv
