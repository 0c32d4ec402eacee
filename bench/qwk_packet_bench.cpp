// Opening and leaving a 200,000-message QWK packet, measured against two yardsticks taken in
// the same run, and importing its index with the conferences mixed through MESSAGES.DAT
// against the same packet sorted by conference. Prints the figures and three ratios, each
// with the target it must hold:
//   open   unpacking and opening the packet (extraction, CONTROL.DAT, the index from the
//          NDX files, HEADERS.DAT, the conference table: everything before the conference
//          list shows) against `unzip -o` of the same packet alone          at most 0.6 x
//   quit   leaving the packet after one message was read (the index saved and stored
//          back into the packet, the work directory emptied) against the import of
//          that packet's index                                               at most 1.5 x
//   mixed  importing the index of the packet whose conferences are mixed through
//          MESSAGES.DAT against the same messages sorted by conference       at most 1.2 x
// The opening and the leaving run the reader's own packet lifecycle in this process, bound
// to a session by the program's own wiring, on a headless screen, with the internal ZIP
// library (the shipped archiver definitions and language texts are read from the source
// tree); the welcome and news screens are left out. Every figure is the best of several runs
// with the files in the page cache; the packet is copied afresh before each opening, so
// every opening imports the NDX files, as the first opening of a downloaded packet does.
//   qwk_packet_bench [MESSAGES [CONFERENCES [RUNS]]]    (default 200000 20 5)
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>

#include "bench/index_import.h"
#include "intake/lifecycle/packet_lifecycle.h"
#include "intake/lifecycle/packet_session.h"
#include "intake/qwk/qwk_import.h"
#include "platform/kit/headless.h"
#include "platform/zip/zip_archive.h"
#include "session/app/session_state.h"
#include "session/services/problem_report.h"
#include "session/wiring/session_contexts.h"
#include "store/messages/mail_fdx.h"
#include "support/qwk_packet_gen.h"

namespace fs = std::filesystem;
using namespace poread;

namespace {

constexpr double kOpenTarget = 0.6;
constexpr double kQuitTarget = 1.5;
constexpr double kMixedTarget = 1.2;

fs::path g_root;

void RemoveRoot() {
  std::error_code ec;
  if (!g_root.empty()) fs::remove_all(g_root, ec);
}

double Ms(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// The best of `runs` runs of `run`, in milliseconds; `prepare` runs untimed before each.
double BestMs(int runs, const std::function<void()>& run,
              const std::function<void()>& prepare = {}) {
  double best = 1e300;
  for (int i = 0; i < runs; ++i) {
    if (prepare) prepare();
    const auto start = std::chrono::steady_clock::now();
    run();
    best = std::min(best, Ms(std::chrono::steady_clock::now() - start));
  }
  return best;
}

// Writes the generated packet's files into `files` and zips them into `archive`.
void WritePacket(const test::QwkPacketGen& gen, const fs::path& files, const fs::path& archive) {
  fs::create_directories(files);
  gen.Write(files);
  platform::ZipArchive zip;
  int status = zip.Create(archive);
  if (status == platform::kZipOk) {
    zip.SetOutputPath(files);
    status = zip.Compress({"*.*"});
  }
  if (status != platform::kZipOk) {
    std::fprintf(stderr, "%s: %s\n", archive.c_str(), platform::StatusText(status).c_str());
    std::exit(1);
  }
}

// Imports the index of the unpacked packet in `dir` through its NDX files.
std::int32_t ImportIndex(const fs::path& dir, std::int32_t conferences) {
  const intake::QwkIndexReport report = bench::ImportIndexOf(dir, conferences, false);
  if (report.source != intake::QwkIndexSource::kNdxFiles) std::abort();
  return report.total;
}

// The reader's session around one packet in the inbound directory: directories under the
// bench's root, the shipped archiver definitions and language texts, the internal ZIP
// library, a headless screen.
class ReaderRun {
 public:
  ReaderRun(const fs::path& root, const fs::path& packet) : root_(root), pristine_(packet) {
    for (const char* d : {"start", "in", "out", "prog"}) fs::create_directories(root_ / d);
    s_.startup_path = (root_ / "start").string() + "/";
    s_.program_path = (root_ / "prog").string() + "/";
    s_.search_path = s_.startup_path;
    s_.poert_file = (root_ / "no-report-file.dat").string();
    s_.work_dir = (root_ / "start" / "WORK").string() + "/";
    s_.packet_dir = (root_ / "in").string() + "/";
    s_.reply_dir = (root_ / "out").string() + "/";
    s_.language.Load(std::string(POREAD_SOURCE_DIR) + "/data/POLANG.DEF");
    s_.archivers.Load(std::string(POREAD_SOURCE_DIR) + "/data/ARCHIVER.DEF");
    s_.config.Set(config::kUseArchiverDetector, true);
    s_.config.Set(config::kUseInternalZipper, true);
    s_.config.Set(config::kAreaListTracking, true);
    s_.config.Set(config::kTurnOffTickerTape, true);
    if (const intake::ArchiverDef* def = s_.archivers.Definition(1)) {
      s_.config.Set(config::kExpansionCommand, def->extract_command);
      s_.config.Set(config::kCompressionCommand, def->add_command);
      s_.config.Set(config::kDeletionCommand, def->delete_command);
      s_.config.Set(config::kViewCommand, def->view_command);
    }
  }

  // A fresh copy of the packet in the inbound directory, the start directory current.
  void Fresh() {
    fs::copy_file(pristine_, root_ / "in" / "BBS.QWK", fs::copy_options::overwrite_existing);
    if (::chdir(s_.startup_path.c_str()) != 0) std::abort();
    s_.packet_file = "BBS.QWK";
    s_.reply_file = "BBS.REP";
    s_.hold_file = "BBS.HLD";
    s_.bif_file = "BBS.BIF";
  }

  // Unpacks and opens the packet as the desktop does after packet selection; returns how
  // long the unpacking took.
  double Open() {
    const auto start = std::chrono::steady_clock::now();
    if (!intake::UnpackPacket(env_)) std::abort();
    const double unpack_ms = Ms(std::chrono::steady_clock::now() - start);
    if (!s_.lifecycle.Open(env_, false) || s_.packet.index.MsgCount() == 0) std::abort();
    return unpack_ms;
  }

  // The reader marks its first message read, and leaving its list saves MAIL.FDX.
  void ReadOneMessage() {
    store::IndexEntry e;
    s_.packet.index.Get(1, e);
    e.Status |= store::stRead;
    s_.packet.index.Put(1, e);
    if (store::SaveMailFdx(s_.packet.index, s_.work_dir) != 0) std::abort();
  }

  // Leaves the packet as the desktop's quit does.
  void Quit() {
    if (!s_.lifecycle.IndexChanged(s_.packet.index)) std::abort();
    const intake::CloseOutcome closed = s_.lifecycle.Close(env_);
    if (!closed.was_open || closed.packing_failed || !problems_.str().empty()) std::abort();
  }

  std::int32_t Messages() const { return s_.packet.index.MsgCount(); }

 private:
  fs::path root_;
  fs::path pristine_;
  session::Session s_;
  platform::HeadlessKit kit_{platform::kRows25};
  // Problems are written here; there must be none.
  std::ostringstream problems_;
  std::istringstream no_answers_;
  session::PlainReportView view_{problems_, no_answers_};
  intake::IntakeEnv env_ = session::IntakeEnvOf(s_, kit_.kit(), view_);
};

const char* Verdict(double ratio, double target) {
  return ratio <= target ? "holds" : "MISSED";
}

}  // namespace

int main(int argc, char** argv) {
  const std::int32_t messages = argc > 1 ? std::atoi(argv[1]) : 200000;
  const std::int32_t conferences = argc > 2 ? std::atoi(argv[2]) : 20;
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
  if (messages < 1 || conferences < 1 || conferences > 9999) {
    std::fprintf(stderr, "usage: %s [MESSAGES [CONFERENCES [RUNS]]]\n", argv[0]);
    return 2;
  }
  std::string pattern = (fs::temp_directory_path() / "poread-packet-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return 1;
  g_root = pattern;
  std::atexit(RemoveRoot);

  using Gen = test::QwkPacketGen;
  std::printf("Generating %d messages in %d conferences (texts of 1 to 4 blocks)...\n", messages,
              conferences);
  WritePacket(Gen::Uniform(messages, conferences, 50, 4, Gen::Layout::kMixed), g_root / "mixed",
              g_root / "MIXED.QWK");
  WritePacket(Gen::Uniform(messages, conferences, 50, 4, Gen::Layout::kGrouped), g_root / "grouped",
              g_root / "GROUPED.QWK");
  const auto packet_mb = static_cast<double>(fs::file_size(g_root / "MIXED.QWK")) / 1e6;
  const auto messages_mb =
      static_cast<double>(fs::file_size(g_root / "mixed" / "MESSAGES.DAT")) / 1e6;

  // The imports, on the unpacked files, taken in turns so that both meet the same load.
  double mixed_ms = 1e300;
  double grouped_ms = 1e300;
  for (int i = 0; i < runs * 3; ++i) {
    mixed_ms = std::min(mixed_ms, BestMs(1, [&] { ImportIndex(g_root / "mixed", conferences); }));
    grouped_ms =
        std::min(grouped_ms, BestMs(1, [&] { ImportIndex(g_root / "grouped", conferences); }));
  }

  // unzip -o of the packet alone.
  const fs::path unzipped = g_root / "unzipped";
  fs::create_directories(unzipped);
  const std::string unzip = "unzip -o -qq '" + (g_root / "MIXED.QWK").string() + "' -d '" +
                            unzipped.string() + "' >/dev/null 2>&1";
  const double unzip_ms = BestMs(runs, [&] {
    if (std::system(unzip.c_str()) != 0) std::abort();
  });
  fs::remove_all(unzipped);

  // Opening, reading one message and leaving, in the reader's own steps.
  ReaderRun reader(g_root / "reader", g_root / "MIXED.QWK");
  double open_ms = 1e300;
  double unpack_ms = 0;
  double quit_ms = 1e300;
  for (int i = 0; i < runs; ++i) {
    reader.Fresh();
    auto start = std::chrono::steady_clock::now();
    const double unpacked = reader.Open();
    const double opened = Ms(std::chrono::steady_clock::now() - start);
    if (opened < open_ms) {
      open_ms = opened;
      unpack_ms = unpacked;
    }
    if (reader.Messages() != messages) std::abort();
    reader.ReadOneMessage();
    start = std::chrono::steady_clock::now();
    reader.Quit();
    quit_ms = std::min(quit_ms, Ms(std::chrono::steady_clock::now() - start));
  }

  std::printf("Packet %.1f MB (MESSAGES.DAT %.1f MB); best of %d runs, files in the page cache:\n",
              packet_mb, messages_mb, runs);
  std::printf("  unzip -o of the packet                      %9.1f ms\n", unzip_ms);
  std::printf("  open (unpack and import)                    %9.1f ms  (unpacking %.1f ms)\n",
              open_ms, unpack_ms);
  std::printf("  import of the index, conferences mixed      %9.1f ms\n", mixed_ms);
  std::printf("  import of the index, sorted by conference   %9.1f ms\n", grouped_ms);
  std::printf("  quit after reading one message              %9.1f ms\n", quit_ms);
  const double open_ratio = open_ms / unzip_ms;
  const double quit_ratio = quit_ms / mixed_ms;
  const double mixed_ratio = mixed_ms / grouped_ms;
  std::printf("Ratios:\n");
  std::printf("  open  / unzip -o           %5.2f  (target at most %.1f: %s)\n", open_ratio,
              kOpenTarget, Verdict(open_ratio, kOpenTarget));
  std::printf("  quit  / import of index    %5.2f  (target at most %.1f: %s)\n", quit_ratio,
              kQuitTarget, Verdict(quit_ratio, kQuitTarget));
  std::printf("  mixed / sorted import      %5.2f  (target at most %.1f: %s)\n", mixed_ratio,
              kMixedTarget, Verdict(mixed_ratio, kMixedTarget));
  return 0;
}
