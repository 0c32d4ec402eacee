/*
 * Runs ZipArchive against real files in scratch folders and checks three things after an
 * operation: the status it returned, the files left on disk, and what the callbacks recorded. The
 * helpers build input archives without going through ZipArchive: libzip writes member names
 * exactly as given, and byte patches alter headers or data afterwards. A typical test opens or
 * creates an archive, sets the output path, sets callbacks, then extracts, compresses or deletes
 * by mask. The output path serves both directions: files to compress are looked up there, and
 * extracted members are written there.
 */
#include "platform/zip/zip_archive.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <ctime>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace poread::platform {
namespace {

namespace fs = std::filesystem;
using test::ScratchDir;

// Turns calendar fields into a time_t in the machine's own zone. std::tm counts years from 1900
// and months from 0, so February 2001 is stored as 101 and 1.
std::time_t LocalTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  // With -1, mktime works out for itself whether daylight saving applies on that date; a fixed 0
  // or 1 could shift the result by an hour.
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

// Sets access and modification time alike, with zero nanoseconds so that a later comparison in
// whole seconds is exact. A failed ASSERT here returns from this helper alone; the calling test is
// marked failed but keeps running.
void SetMtime(const fs::path& file, std::time_t t) {
  const struct timespec times[2] = {{t, 0}, {t, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

// Uses lstat, so for a symbolic link this is the link's own time, not its target's. The zeroed
// struct makes a failed call return 0 instead of garbage.
std::time_t Mtime(const fs::path& file) {
  struct stat st {};
  EXPECT_EQ(::lstat(file.c_str(), &st), 0) << file;
  return st.st_mtime;
}

// Lists one level without descending, and names subdirectories along with files. The set makes
// comparisons independent of the order in which the file system returns entries, and it also
// exposes leftover files a test did not expect.
std::set<std::string> FilesIn(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// Sorted, so that callers compare which members exist and not their order in the archive.
std::vector<std::string> MemberNames(ZipArchive& zip) {
  std::vector<std::string> names;
  for (const ZipMember& m : zip.Members()) names.push_back(m.name);
  std::sort(names.begin(), names.end());
  return names;
}

// Writes an archive holding the given members exactly as named, stored or deflated.
void WriteRawZip(const fs::path& file,
                 const std::vector<std::pair<std::string, std::string>>& members,
                 bool deflate = false) {
  int err = 0;
  zip_t* za = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  ASSERT_NE(za, nullptr);
  for (const auto& [name, data] : members) {
    // The last argument, 0, tells libzip not to free the buffer. It reads the bytes only when the
    // archive is closed, so the strings in `members` must stay alive and unchanged until zip_close
    // below.
    zip_source_t* src = zip_source_buffer(za, data.data(), data.size(), 0);
    const zip_int64_t idx = zip_file_add(za, name.c_str(), src, ZIP_FL_ENC_CP437);
    ASSERT_GE(idx, 0) << name;
    zip_set_file_compression(za, static_cast<zip_uint64_t>(idx),
                             deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, deflate ? 9 : 0);
  }
  // libzip writes the file at this call; before it nothing has reached the disk, so most write
  // errors would show up here.
  ASSERT_EQ(zip_close(za), 0);
}

// Changes one member's method and flags in both of its headers, found by its name.
void PatchMember(const fs::path& file, const std::string& name, std::uint16_t method,
                 std::uint16_t flag_bits) {
  std::vector<std::uint8_t> b = test::ReadBytes(file);
  // ZIP header fields are little-endian: the low byte comes first.
  auto put16 = [&](std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v & 0xFF);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
  };
  auto get16 = [&](std::size_t at) { return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8)); };
  int patched = 0;
  // Tries every byte offset instead of stepping from record to record. The 46 is the fixed size of
  // a central directory header, so the signature and the fixed fields read below stay inside the
  // buffer for either kind of header.
  for (std::size_t i = 0; i + 46 < b.size(); ++i) {
    if (b[i] != 'P' || b[i + 1] != 'K') continue;
    std::size_t flags = 0, name_at = 0, name_len = 0;
    // PK 3 4 starts a local header: flags at offset 6, name length at 26, name at 30. PK 1 2
    // starts a central directory header, with the same fields at 8, 28 and 46.
    if (b[i + 2] == 3 && b[i + 3] == 4) {
      flags = i + 6;
      name_len = get16(i + 26);
      name_at = i + 30;
    } else if (b[i + 2] == 1 && b[i + 3] == 2) {
      flags = i + 8;
      name_len = get16(i + 28);
      name_at = i + 46;
    } else {
      continue;
    }
    if (std::string(b.begin() + name_at, b.begin() + name_at + name_len) != name) continue;
    // The bits are ORed in, so flags already set survive and passing 0 changes nothing.
    put16(flags, get16(flags) | flag_bits);
    // The method follows the flags directly in both headers: offset 8 in the local one, 10 in the
    // central one.
    put16(flags + 2, method);
    ++patched;
  }
  // One local and one central header must have matched. Any other count means the name is absent
  // or occurs more than once, and the file is then left unwritten.
  ASSERT_EQ(patched, 2);
  test::WriteBytes(file, b);
}

TEST(ZipArchiveTest, AddListExtractFreshenDelete) {
  ScratchDir dir;
  const fs::path src = dir / "src";
  const fs::path out = dir / "out";
  fs::create_directories(src);
  fs::create_directories(out);
  // The seconds are even because a ZIP header's DOS time counts in steps of two seconds; an odd
  // value could not come back from it unchanged. That time is also local, hence LocalTime.
  const std::time_t when = LocalTime(2001, 2, 3, 4, 5, 6);
  // 001.NDX is built with an explicit length of 5 because its data starts with a NUL byte, where a
  // plain C string would already end.
  const std::vector<std::pair<std::string, std::string>> files = {
      {"CONTROL.DAT", "Test BBS\r\nSomewhere\r\n"},
      {"MESSAGES.DAT", std::string(1000, 'm')},
      {"001.NDX", std::string("\x00\x00\x00\x82\x00", 5)},
      {"WELCOME", "Hello\r\n"},
  };
  for (const auto& [name, data] : files) {
    test::WriteText(src / name, data);
    SetMtime(src / name, when);
  }
  // Matches none of the masks below, so the count of four shows that the masks really select.
  test::WriteText(src / "notes.txt", "not in the packet");

  ZipArchive zip;
  ASSERT_EQ(zip.Create(dir / "BBS.QWK"), kZipOk);
  // Create only names the archive; the file appears once Compress has something to put in it.
  EXPECT_FALSE(fs::exists(dir / "BBS.QWK"));
  zip.SetOutputPath(src);
  zip.SetCompressionMode(ZipCompression::kImplode);  // written deflated
  zip.SetDeflateLevel(9);
  std::vector<std::string> compressed;
  ZipCallbacks callbacks;
  callbacks.compress_success = [&](const std::string& name, int status) {
    EXPECT_EQ(status, kZipOk);
    compressed.push_back(name);
  };
  zip.SetCallbacks(callbacks);
  // Masks ignore case: "*.dat" takes CONTROL.DAT and MESSAGES.DAT, and "welcome" takes WELCOME.
  // With 001.NDX that makes four members.
  ASSERT_EQ(zip.Compress({"*.dat", "*.NDX", "welcome"}), kZipOk);
  EXPECT_EQ(compressed.size(), 4u);

  ZipArchive reader;
  ASSERT_EQ(reader.Open(dir / "BBS.QWK"), kZipOk);
  const std::vector<ZipMember> members = reader.Members();
  ASSERT_EQ(members.size(), 4u);
  for (const ZipMember& m : members) {
    SCOPED_TRACE(m.name);
    EXPECT_EQ(m.method, kZipMethodDeflated);
    EXPECT_EQ(m.mtime, when);
    EXPECT_FALSE(m.encrypted);
  }
  // Deflated whole by libdeflate: libzip's own inflater reads every member back whole and
  // checks its CRC, and the repeated MESSAGES.DAT is smaller than it was.
  {
    int err = 0;
    zip_t* za = zip_open((dir / "BBS.QWK").c_str(), ZIP_RDONLY, &err);
    ASSERT_NE(za, nullptr);
    for (const auto& [name, data] : files) {
      SCOPED_TRACE(name);
      zip_file_t* f = zip_fopen(za, name.c_str(), 0);
      ASSERT_NE(f, nullptr);
      // Ten bytes more than expected, so a member that came out too long would be caught by the
      // comparison instead of being cut to the right size.
      std::string back(data.size() + 10, '\0');
      const zip_int64_t n = zip_fread(f, back.data(), back.size());
      EXPECT_EQ(zip_fread(f, back.data(), 1), 0);  // the end, its CRC checked
      zip_fclose(f);
      // zip_fread returns -1 on error. Clamping it to 0 keeps the resize valid, and the comparison
      // then fails on an empty string.
      back.resize(static_cast<std::size_t>(std::max<zip_int64_t>(n, 0)));
      EXPECT_EQ(back, data);
    }
    zip_stat_t st;
    ASSERT_EQ(zip_stat(za, "MESSAGES.DAT", 0, &st), 0);
    EXPECT_LT(st.comp_size, 100u);
    // Closes the archive without writing anything, which suits a read-only handle.
    zip_discard(za);
  }

  // Extract by mask, any case.
  std::vector<std::string> shown;
  ZipCallbacks ext;
  ext.show_method = [&](ZipAction action, int method, const std::string& name) {
    shown.push_back(MethodText(action, method, name));
  };
  reader.SetCallbacks(ext);
  reader.SetOutputPath(out);
  ASSERT_EQ(reader.Extract({"*.ndx", "control.dat"}), kZipOk);
  EXPECT_TRUE(reader.deflate_used());
  EXPECT_EQ(FilesIn(out), (std::set<std::string>{"001.NDX", "CONTROL.DAT"}));
  EXPECT_EQ(test::ReadText(out / "CONTROL.DAT"), files[0].second);
  EXPECT_EQ(test::ReadText(out / "001.NDX"), files[2].second);
  EXPECT_EQ(Mtime(out / "CONTROL.DAT"), when);
  // CONTROL.DAT comes first although its mask is second: members are handled in the archive's
  // order, not in the order of the masks.
  EXPECT_EQ(shown,
            (std::vector<std::string>{"  Inflating: CONTROL.DAT  ", "  Inflating: 001.NDX  "}));
  EXPECT_EQ(reader.Extract({"*.xyz"}), kZipNoMatchingFiles);
  ASSERT_EQ(reader.Extract(MaskListFromSpec("")), kZipOk);
  EXPECT_EQ(FilesIn(out).size(), 4u);  // "*.*" takes WELCOME too

  // Freshen replaces only the member whose file is newer; the name keeps its spelling.
  fs::rename(src / "CONTROL.DAT", src / "control.dat");
  test::WriteText(src / "control.dat", "Newer BBS\r\n");
  // One hour past the time stored for the member, which makes this the one file that is newer than
  // its member; the other three still carry exactly `when`.
  SetMtime(src / "control.dat", when + 3600);
  // The callback only appends, so the four names from Compress have to go first.
  compressed.clear();
  zip.SetCallbacks(callbacks);
  ASSERT_EQ(zip.Freshen({"*.*"}), kZipOk);
  // The callback reports the file's spelling on disk, control.dat, while the member list below
  // still has CONTROL.DAT.
  EXPECT_EQ(compressed, (std::vector<std::string>{"control.dat"}));
  // The first freshen left the member as new as its file, so a second one finds nothing to do.
  // That has its own status, which still counts as success.
  EXPECT_EQ(zip.Freshen({"*.*"}), kZipNothingToCompress);
  EXPECT_TRUE(IsSuccess(zip.status()));
  EXPECT_EQ(MemberNames(reader),
            (std::vector<std::string>{"001.NDX", "CONTROL.DAT", "MESSAGES.DAT", "WELCOME"}));
  reader.SetOutputPath(out);
  ASSERT_EQ(reader.Extract({"CONTROL.DAT"}), kZipOk);
  EXPECT_EQ(test::ReadText(out / "CONTROL.DAT"), "Newer BBS\r\n");

  // Delete by mask.
  std::vector<std::string> deleted;
  ZipCallbacks del;
  del.show_method = [&](ZipAction action, int method, const std::string& name) {
    deleted.push_back(MethodText(action, method, name));
  };
  zip.SetCallbacks(del);
  ASSERT_EQ(zip.Delete({"MESSA*.DAT", "*.NDX"}), kZipOk);
  EXPECT_EQ(deleted, (std::vector<std::string>{"Deleting: MESSAGES.DAT", "Deleting: 001.NDX"}));
  // `reader` was opened before the deletion and is not reopened, so Members has to reflect the
  // archive as it is on disk now, not as it was at Open.
  EXPECT_EQ(MemberNames(reader), (std::vector<std::string>{"CONTROL.DAT", "WELCOME"}));
  EXPECT_EQ(zip.Delete({"*.NDX"}), kZipNoMatchingFiles);
  EXPECT_EQ(zip.Compress({"*.xyz"}), kZipNothingToCompress);
  // After every rewrite only the archive and the two folders remain: no working copy is left
  // beside it.
  EXPECT_EQ(FilesIn(dir.path()), (std::set<std::string>{"BBS.QWK", "out", "src"}));
}

// Each member is written under the last part of its name, directly in the output folder, with
// backslashes counting as separators too: "sub/../../evil2" becomes evil2 and "sub\..\win.txt"
// becomes win.txt. Names with no usable last part, "dir/" and "..", produce no file and do not
// make the extraction fail.
TEST(ZipArchiveTest, MemberNamesNeverReachOutsideTheOutputDirectory) {
  ScratchDir dir;
  const fs::path out = dir / "work";
  fs::create_directories(out);
  // A file already at this path would make the check after extraction meaningless.
  ASSERT_FALSE(fs::exists("/abs-poread-evil"));
  WriteRawZip(dir / "evil.zip", {
                                    {"../evil", "1"},
                                    {"/abs-poread-evil", "2"},
                                    {"sub/../../evil2", "3"},
                                    {"sub\\..\\win.txt", "4"},
                                    {"a/b/NESTED.TXT", "5"},
                                    {"dir/", ""},
                                    {"..", "6"},
                                });
  // A symbolic link at a member's target is replaced, not written through.
  test::WriteText(dir / "outside.txt", "keep");
  // The link's name equals the last part of "a/b/NESTED.TXT". If extraction opened it for writing,
  // the 5 would land in outside.txt and the "keep" check below would fail.
  fs::create_symlink(dir / "outside.txt", out / "NESTED.TXT");

  ZipArchive zip;
  ASSERT_EQ(zip.Open(dir / "evil.zip"), kZipOk);
  zip.SetOutputPath(out);
  EXPECT_EQ(zip.Extract({"*.*"}), kZipOk);
  // Taken literally, "../evil" and "sub/../../evil2" would both create files in this parent
  // folder, so its exact listing is what rules that out.
  EXPECT_EQ(FilesIn(dir.path()), (std::set<std::string>{"evil.zip", "outside.txt", "work"}));
  EXPECT_FALSE(fs::exists("/abs-poread-evil"));
  EXPECT_EQ(FilesIn(out),
            (std::set<std::string>{"evil", "abs-poread-evil", "evil2", "win.txt", "NESTED.TXT"}));
  EXPECT_EQ(test::ReadText(out / "evil"), "1");
  EXPECT_EQ(test::ReadText(out / "win.txt"), "4");
  EXPECT_FALSE(fs::is_symlink(out / "NESTED.TXT"));
  EXPECT_EQ(test::ReadText(out / "NESTED.TXT"), "5");
  EXPECT_EQ(test::ReadText(dir / "outside.txt"), "keep");
}

// A member matches an existing file regardless of case and takes over that file's spelling, so
// CONTROL.DAT is written into control.dat and no second file appears. The ok_to_write callback is
// asked with that final path, and a refusal keeps the old file while Extract still returns kZipOk.
TEST(ZipArchiveTest, ExistingFileDifferingInCaseIsReplacedAndOkToWriteCanKeepIt) {
  ScratchDir dir;
  WriteRawZip(dir / "a.zip", {{"CONTROL.DAT", "new"}, {"NEWS", "news"}});
  test::WriteText(dir / "control.dat", "old");
  test::WriteText(dir / "NEWS", "old news");
  ZipArchive zip;
  ASSERT_EQ(zip.Open(dir / "a.zip"), kZipOk);
  zip.SetOutputPath(dir.path());
  std::vector<fs::path> asked;
  ZipCallbacks cb;
  cb.ok_to_write = [&](const fs::path& target, std::time_t) {
    asked.push_back(target);
    // Returning false refuses the write for NEWS alone.
    return target.filename() != "NEWS";
  };
  zip.SetCallbacks(cb);
  ASSERT_EQ(zip.Extract({"*.*"}), kZipOk);
  EXPECT_EQ(asked, (std::vector<fs::path>{dir / "control.dat", dir / "NEWS"}));
  EXPECT_EQ(test::ReadText(dir / "control.dat"), "new");
  EXPECT_EQ(FilesIn(dir.path()), (std::set<std::string>{"a.zip", "control.dat", "NEWS"}));
  EXPECT_EQ(test::ReadText(dir / "NEWS"), "old news");
}

// "sub/NEWS" loses its folder and becomes NEWS, which differs from the "news" just written only by
// case. The later member wins on content and the earlier one on spelling: three members give two
// files.
TEST(ZipArchiveTest, MembersDifferingInCaseFromEarlierMembersReplaceThem) {
  ScratchDir dir;
  fs::create_directory(dir / "out");
  WriteRawZip(dir / "a.zip", {{"news", "first"}, {"sub/NEWS", "second"}, {"Other", "x"}});
  ZipArchive zip;
  ASSERT_EQ(zip.Open(dir / "a.zip"), kZipOk);
  zip.SetOutputPath(dir / "out");
  ASSERT_EQ(zip.Extract({"*.*"}), kZipOk);
  EXPECT_EQ(FilesIn(dir / "out"), (std::set<std::string>{"news", "Other"}));
  EXPECT_EQ(test::ReadText(dir / "out" / "news"), "second");
}

TEST(ZipArchiveTest, ArchivesUnpackingToMoreThanTheLimitAreRefusedWhole) {
  ScratchDir dir;
  fs::create_directory(dir / "out");
  // Three members of 100 000 zeros each deflate to a few hundred bytes.
  const std::string zeros(100000, '\0');
  WriteRawZip(dir / "bomb.zip", {{"A", zeros}, {"B", zeros}, {"C", zeros}}, true);
  ZipArchive zip;
  ASSERT_EQ(zip.Open(dir / "bomb.zip"), kZipOk);
  zip.SetOutputPath(dir / "out");
  // The archive is small: its own limit is the default one.
  EXPECT_EQ(zip.SizeLimit(), kDefaultUnpackLimit);
  // The three members total 300 000 bytes. Two of them would fit under 250 000, yet the folder
  // stays empty: the total is judged before the first file is written.
  zip.SetSizeLimit(250000);
  EXPECT_EQ(zip.Extract({"*.*"}), kZipTooLarge);
  EXPECT_TRUE(FilesIn(dir / "out").empty());
  EXPECT_EQ(StatusReport(kZipTooLarge, 0),
            "Error (9965) Refused: the members would unpack to more than a mail packet can hold");
  // Exactly the total, so the limit is inclusive: only a larger sum is refused.
  zip.SetSizeLimit(300000);
  EXPECT_EQ(zip.Extract({"*.*"}), kZipOk);
  EXPECT_EQ(FilesIn(dir / "out"), (std::set<std::string>{"A", "B", "C"}));
}

// The user's setting raises the limit in whole megabytes; anything else is no setting.
TEST(ZipArchiveTest, UnpackLimitSettingIsWholeMegabytes) {
  const std::string variable(kUnpackLimitVariable);
  // "2048" gives 2048 << 20 = 2 147 483 648 bytes. Signs, leading spaces and trailing letters are
  // all refused, though strtoull alone would accept them. A number too large for 64 bits gives the
  // largest whole number of megabytes that fits, not a wrapped value. A result of 0 means no
  // setting.
  const struct {
    const char* value;
    std::uint64_t bytes;
  } cases[] = {
      {nullptr, 0},
      {"", 0},
      {"2048", 2048ull << 20},
      {"0", 0},
      {"12abc", 0},
      {"-5", 0},
      {" 10", 0},
      {"99999999999999999999999", (std::numeric_limits<std::uint64_t>::max() >> 20) << 20},
  };
  for (const auto& c : cases) {
    // A null value stands for a variable that is not set at all, as opposed to one set to an empty
    // text. setenv replaces the value of the previous case because its last argument is 1.
    if (c.value == nullptr) {
      ::unsetenv(variable.c_str());
    } else {
      ::setenv(variable.c_str(), c.value, 1);
    }
    EXPECT_EQ(UnpackLimitFromEnvironment(), c.bytes) << (c.value ? c.value : "(unset)");
  }
  ::unsetenv(variable.c_str());
}

TEST(ZipArchiveTest, MembersWithOverlongNamesArePassedOver) {
  ScratchDir dir;
  fs::create_directory(dir / "out");
  // Longer than the 255 bytes that common file systems allow for one name. The length that counts
  // is that of the last part, after "dir/" is dropped.
  const std::string long_name(300, 'N');
  WriteRawZip(dir / "a.zip", {{"A.TXT", "a"}, {"dir/" + long_name, "x"}, {"B.TXT", "b"}});
  ZipArchive zip;
  ASSERT_EQ(zip.Open(dir / "a.zip"), kZipOk);
  zip.SetOutputPath(dir / "out");
  std::vector<std::pair<std::string, int>> results;
  ZipCallbacks cb;
  cb.extract_success = [&](const std::string& name, int status) {
    results.emplace_back(name, status);
  };
  zip.SetCallbacks(cb);
  // A member passed over for its name does not make the whole extraction fail; only the
  // extract_success callback tells of it.
  EXPECT_EQ(zip.Extract({"*.*"}), kZipOk);
  EXPECT_EQ(FilesIn(dir / "out"), (std::set<std::string>{"A.TXT", "B.TXT"}));
  // Guards the index below. Results come in the archive's order, so the long name is entry 1,
  // reported with its folder part.
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(results[1], (std::pair<std::string, int>{"dir/" + long_name, kZipNameTooLong}));
  EXPECT_EQ(ExtractFailureText(kZipNameTooLong), "Name too long: member passed over");
}

TEST(ZipArchiveTest, WritingLeavesNoTemporariesAndStaleOnesAreRemoved) {
  ScratchDir dir;
  test::WriteText(dir / "MAIL.FDX", "index");
  test::WriteText(dir / "NEWS", "news");
  ZipArchive zip;
  ASSERT_EQ(zip.Create(dir / "PACKET.ZIP"), kZipOk);
  zip.SetOutputPath(dir.path());
  ASSERT_EQ(zip.Compress({"MAIL.FDX", "NEWS"}), kZipOk);
  // Adding a name that is already a member replaces it; the member list below would otherwise show
  // MAIL.FDX twice.
  ASSERT_EQ(zip.Compress({"MAIL.FDX"}), kZipOk);
  ASSERT_EQ(zip.Delete({"NEWS"}), kZipOk);
  EXPECT_EQ(FilesIn(dir.path()), (std::set<std::string>{"MAIL.FDX", "NEWS", "PACKET.ZIP"}));
  EXPECT_EQ(MemberNames(zip), (std::vector<std::string>{"MAIL.FDX"}));
  // Deleting the last member removes the archive, not only the name it was changed under.
  ASSERT_EQ(zip.Delete({"MAIL.FDX"}), kZipOk);
  EXPECT_EQ(FilesIn(dir.path()), (std::set<std::string>{"MAIL.FDX", "NEWS"}));

  // What a killed run leaves: the working name and libzip's temporary beside it. Files of
  // other names (a user's copy of a packet) and directories stay.
  test::WriteText(dir / ".poread-PACKET.QWK", "old packet");
  test::WriteText(dir / ".poread-PACKET.QWK.a1B2c3", "half written");
  test::WriteText(dir / "PACKET.QWK", "packet");
  test::WriteText(dir / "PACKET.QWK.backup", "a copy");
  fs::create_directory(dir / ".poread-pack-x");
  // Counts the files removed: the working name and the one with a random suffix. The directory
  // shares their prefix but is not a file, so it stays.
  EXPECT_EQ(RemoveStaleTemporaries(dir.path()), 2);
  EXPECT_EQ(FilesIn(dir.path()), (std::set<std::string>{".poread-pack-x", "MAIL.FDX", "NEWS",
                                                        "PACKET.QWK", "PACKET.QWK.backup"}));
}

TEST(ZipArchiveTest, UnreadableMembersFailWithTheirCodeAndTheRestIsExtracted) {
  ScratchDir dir;
  WriteRawZip(dir / "old.zip",
              {{"IMPLODED.DAT", "aaaa"}, {"SECRET.DAT", "bbbb"}, {"PLAIN.DAT", "cccc"}});
  // Only the headers are altered. The data is still four plain stored bytes, so the failures come
  // from what the headers claim.
  PatchMember(dir / "old.zip", "IMPLODED.DAT", kZipMethodImploded, 0);
  // Bit 0 of the flags marks a member as encrypted.
  PatchMember(dir / "old.zip", "SECRET.DAT", kZipMethodStored, 0x0001);

  ZipArchive zip;
  ASSERT_EQ(zip.Open(dir / "old.zip"), kZipOk);
  const fs::path out = dir / "out";
  fs::create_directories(out);
  zip.SetOutputPath(out);
  std::vector<std::string> lines;
  ZipCallbacks cb;
  cb.show_method = [&](ZipAction a, int m, const std::string& n) {
    lines.push_back(MethodText(a, m, n));
  };
  cb.extract_success = [&](const std::string& n, int status) {
    lines.push_back(n + " " + std::to_string(status) + " " + ExtractFailureText(status));
  };
  zip.SetCallbacks(cb);
  const int status = zip.Extract({"*.*"});
  // The result is the status of IMPLODED.DAT, the first to fail, and neither the later encryption
  // failure nor the success of PLAIN.DAT replaces it.
  EXPECT_EQ(status, kZipUnknownMethod);
  EXPECT_TRUE(NeedsExternalExtractor(status));
  EXPECT_FALSE(IsSuccess(status));
  // None of the members is marked as deflated, so the flag stays off.
  EXPECT_FALSE(zip.deflate_used());
  // Each member gives two lines: show_method announces it before it is tried, then extract_success
  // reports how it went, despite its name also for failures.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "  Exploding: IMPLODED.DAT  ",
                       "IMPLODED.DAT 9960 Unknown compression method used",
                       " Extracting: SECRET.DAT  ",
                       "SECRET.DAT 9961 Cannot extract encrypted file",
                       " Extracting: PLAIN.DAT  ",
                       "PLAIN.DAT 0 ",
                   }));
  EXPECT_EQ(FilesIn(out), (std::set<std::string>{"PLAIN.DAT"}));
}

// Where a member's parts lie in an archive file: its local header, its data, its central
// directory entry.
struct MemberPlace {
  // A zero means not found for `data` and `central`, which cannot be 0 in a real archive. `local`
  // can, since the first member's header starts the file, so callers test the other two.
  std::size_t local = 0;
  std::size_t data = 0;
  std::size_t central = 0;
};

// Scans for the same signatures as PatchMember, and a later match would overwrite an earlier one,
// so names should be unique in the archive.
MemberPlace FindMember(const std::vector<std::uint8_t>& b, const std::string& name) {
  auto get16 = [&](std::size_t at) { return static_cast<std::size_t>(b[at] | (b[at + 1] << 8)); };
  MemberPlace place;
  for (std::size_t i = 0; i + 46 < b.size(); ++i) {
    if (b[i] != 'P' || b[i + 1] != 'K') continue;
    if (b[i + 2] == 3 && b[i + 3] == 4 &&
        std::string(b.begin() + static_cast<long>(i) + 30,
                    b.begin() + static_cast<long>(i + 30 + get16(i + 26))) == name) {
      place.local = i;
      // The data follows the 30 fixed bytes, the name and the extra field. For BIG.DAT at offset 0
      // without an extra field that is 30 + 7 = 37. The lengths come from the local header because
      // the central one may have a different extra field.
      place.data = i + 30 + get16(i + 26) + get16(i + 28);
    } else if (b[i + 2] == 1 && b[i + 3] == 2 &&
               std::string(b.begin() + static_cast<long>(i) + 46,
                           b.begin() + static_cast<long>(i + 46 + get16(i + 28))) == name) {
      place.central = i;
    }
  }
  return place;
}

// Members are inflated whole and checked against the directory's size and CRC-32 before
// their file is written: a bad member leaves no file behind, not even a partial one.
TEST(ZipArchiveTest, WholeMembersAreCheckedBeforeTheyAreWritten) {
  ScratchDir dir;
  std::string big;
  // The numbers jump about (0, 7919, 5831, ...) so that the text does not deflate to almost
  // nothing and stays long enough to damage at byte 100. About 30 000 lines are needed, which
  // keeps i * 7919 well within an int.
  for (int i = 0; big.size() < 300000; ++i)
    big += "line " + std::to_string(i * 7919 % 10007) + "\n";
  const std::vector<std::pair<std::string, std::string>> members = {
      {"BIG.DAT", big}, {"EMPTY.DAT", ""}, {"ONE.DAT", "x"}};
  for (const bool deflate : {true, false}) {
    SCOPED_TRACE(deflate ? "deflated" : "stored");
    WriteRawZip(dir / "good.zip", members, deflate);
    ZipArchive zip;
    ASSERT_EQ(zip.Open(dir / "good.zip"), kZipOk);
    const fs::path out = dir / (deflate ? "out-deflated" : "out-stored");
    fs::create_directories(out);
    zip.SetOutputPath(out);
    std::vector<int> percents;
    ZipCallbacks cb;
    cb.show_progress = [&percents](int p) {
      percents.push_back(p);
      // True lets the work go on; false would cancel it.
      return true;
    };
    zip.SetCallbacks(cb);
    ASSERT_EQ(zip.Extract({"*.*"}), kZipOk);
    EXPECT_EQ(zip.deflate_used(), deflate);
    for (const auto& [name, data] : members) EXPECT_EQ(test::ReadText(out / name), data) << name;
    EXPECT_EQ(percents.back(), 100);

    // The CRC changed in both headers, then a byte of the data changed.
    const std::vector<std::uint8_t> good = test::ReadBytes(dir / "good.zip");
    const MemberPlace place = FindMember(good, "BIG.DAT");
    ASSERT_GT(place.data, 0u);
    ASSERT_GT(place.central, 0u);
    std::vector<std::uint8_t> bad_crc = good;
    // The CRC-32 sits at offset 14 of the local header and 16 of the central one. Changing both
    // the same way keeps the headers in agreement, so only the comparison with the data can fail.
    // An XOR with a nonzero value is certain to change the byte.
    bad_crc[place.local + 14] ^= 0x55;
    bad_crc[place.central + 16] ^= 0x55;
    std::vector<std::uint8_t> bad_data = good;
    // In a deflated member this may break the stream itself instead of only the sum; both are
    // expected to be reported as kZipBadCrc.
    bad_data[place.data + 100] ^= 0x55;
    for (const auto& damaged : {bad_crc, bad_data}) {
      test::WriteBytes(dir / "bad.zip", damaged);
      const fs::path bad_out = dir / "bad-out";
      // Cleared for each round, since files from the previous one would hide a missing or unwanted
      // result.
      fs::remove_all(bad_out);
      fs::create_directories(bad_out);
      ZipArchive bad;
      ASSERT_EQ(bad.Open(dir / "bad.zip"), kZipOk);
      bad.SetOutputPath(bad_out);
      EXPECT_EQ(bad.Extract({"*.*"}), kZipBadCrc);
      // The damage to BIG.DAT, the first member, does not stop the two after it.
      EXPECT_EQ(FilesIn(bad_out), (std::set<std::string>{"EMPTY.DAT", "ONE.DAT"}));
    }
  }
}

TEST(ZipArchiveTest, DamagedArchivesFailCleanly) {
  ScratchDir dir;
  test::WriteText(dir / "text.qwk", "This is not an archive at all, just some text.\r\n");
  test::WriteText(dir / "empty.qwk", "");
  WriteRawZip(dir / "good.zip", {{"CONTROL.DAT", std::string(500, 'c')}});
  std::vector<std::uint8_t> half = test::ReadBytes(dir / "good.zip");
  // The archive is roughly 620 bytes, 500 of them data, so the cut falls inside the data: the
  // local header survives, but the central directory at the end is gone.
  half.resize(half.size() / 2);
  test::WriteBytes(dir / "half.qwk", half);

  ZipArchive zip;
  EXPECT_EQ(zip.Open(dir / "missing.qwk"), kZipFileNotFound);
  // After a failed Open, operations return the status of that Open; the same holds for Delete
  // further down.
  EXPECT_EQ(zip.Extract({"*.*"}), kZipFileNotFound);
  EXPECT_EQ(zip.Open(dir / "text.qwk"), kZipNotZipFile);
  EXPECT_EQ(zip.Open(dir / "empty.qwk"), kZipNotZipFile);
  const int half_status = zip.Open(dir / "half.qwk");
  // Either reading of a truncated file is accepted: not an archive at all, or a broken one.
  EXPECT_TRUE(half_status == kZipNotZipFile || half_status == kZipBadFormat) << half_status;
  EXPECT_EQ(zip.Delete({"*.*"}), half_status);
  // Create writes no file yet but already checks that the parent folder exists.
  EXPECT_EQ(zip.Create(dir / "no-such-dir" / "R.REP"), kZipBadPathName);
}

TEST(ZipArchiveTest, CancelingLeavesTheOldArchive) {
  ScratchDir dir;
  WriteRawZip(dir / "R.REP", {{"OLD.MSG", "old"}});
  const std::vector<std::uint8_t> before = test::ReadBytes(dir / "R.REP");
  test::WriteText(dir / "NEW.MSG", std::string(200000, 'n'));
  ZipArchive zip;
  ASSERT_EQ(zip.Open(dir / "R.REP"), kZipOk);
  zip.SetOutputPath(dir.path());
  ZipCallbacks cb;
  // Refuses at the first progress report, which cancels the operation.
  cb.show_progress = [](int) { return false; };
  zip.SetCallbacks(cb);
  EXPECT_EQ(zip.Compress({"NEW.MSG"}), kZipCanceled);
  // Compared byte for byte: a canceled change must leave the old archive untouched, not merely
  // readable.
  EXPECT_EQ(test::ReadBytes(dir / "R.REP"), before);
  EXPECT_EQ(FilesIn(dir.path()), (std::set<std::string>{"NEW.MSG", "R.REP"}));
}

TEST(ZipArchiveTest, SharedFixturesExtractOrFailCleanly) {
  const fs::path fixtures = test::SharedFixtures();
  if (fixtures.empty()) GTEST_SKIP() << "shared fixture folder is absent";
  ScratchDir dir;
  // Works on copies, so the shared folder is not written to.
  fs::copy_file(fixtures / "qwk/vision3/VISION3.QWK", dir / "VISION3.QWK");
  fs::copy_file(fixtures / "qwk/corrupt/zlib-in-deflate.qwk", dir / "corrupt.qwk");

  const fs::path work = dir / "work";
  fs::create_directories(work);
  ZipArchive zip;
  ASSERT_EQ(zip.Open(dir / "VISION3.QWK"), kZipOk);
  zip.SetOutputPath(work);
  ASSERT_EQ(zip.Extract(MaskListFromSpec("*.*")), kZipOk);
  EXPECT_TRUE(zip.deflate_used());
  EXPECT_EQ(FilesIn(work), (std::set<std::string>{"CONTROL.DAT", "DOOR.ID", "MESSAGES.DAT",
                                                  "001.NDX", "PERSONAL.NDX"}));
  EXPECT_EQ(fs::file_size(work / "CONTROL.DAT"), 135u);
  EXPECT_EQ(fs::file_size(work / "MESSAGES.DAT"), 640u);

  const fs::path bad = dir / "bad";
  fs::create_directories(bad);
  std::vector<int> member_status;
  ZipCallbacks cb;
  cb.extract_success = [&](const std::string&, int status) { member_status.push_back(status); };
  zip.SetCallbacks(cb);
  // The damaged packet may be refused at Open or only when its members are read. The test accepts
  // both, but the output folder must stay empty either way. The same ZipArchive object is reused,
  // with Open moving it to the new file.
  const int open_status = zip.Open(dir / "corrupt.qwk");
  if (open_status == kZipOk) {
    zip.SetOutputPath(bad);
    EXPECT_EQ(zip.Extract({"*.*"}), kZipBadCrc);
    EXPECT_EQ(member_status, (std::vector<int>{kZipBadCrc, kZipBadCrc}));
  } else {
    EXPECT_FALSE(IsSuccess(open_status));
  }
  EXPECT_TRUE(FilesIn(bad).empty());
}

TEST(ZipArchiveTest, StatusTexts) {
  const std::vector<std::pair<int, std::string>> texts = {
      {2, "Failed because a file in the list wasn't found"},
      {3, "Failed because a file in the list had a bad path name"},
      {5, "Failed because a file in the list couldn't be read (access denied)"},
      {8, "Failed due to out of memory (4096)"},
      {15, "Failed because a file in the list specified an invalid drive"},
      {101, "Failed due to insufficient disk space"},
      {152, "Drive not ready"},
      {2926, "Canceled on request, old archive was restored"},
      {9906, "No matching file(s) found"},
      {9964, "Bad Archive file format"},
      {9966, "Not a Zip File"},
      {9967, "No files to compress"},
      {9960, "A member uses a compression method that cannot be read"},
      {9961, "Refused: the packet has encrypted members (they need a password)"},
      {9962, "A member is damaged (its check value does not match)"},
      {9963, "A member's file could not be created in the work folder"},
      {9965, "Refused: the members would unpack to more than a mail packet can hold"},
      {42, "Call Moravel"},
  };
  // The second argument only appears in the text for code 8, as the number in brackets.
  for (const auto& [code, text] : texts) EXPECT_EQ(StatusText(code, 4096), text) << code;
  EXPECT_EQ(StatusReport(9966, 0), "Error (9966) Not a Zip File");
  // Without a number given, the one in brackets is not fixed here, so only the start is compared:
  // rfind with position 0 can match nowhere but at the beginning.
  EXPECT_EQ(StatusText(8).rfind("Failed due to out of memory (", 0), 0u);
  // Success is wider than zero, so callers should ask IsSuccess instead of comparing with 0.
  for (const int code : {0, 8, 9967}) EXPECT_TRUE(IsSuccess(code)) << code;
  for (const int code : {2, 2926, 9906, 9960, 9964}) EXPECT_FALSE(IsSuccess(code)) << code;
  EXPECT_EQ(ExtractFailureText(9962), "BAD CRC");
  EXPECT_EQ(ExtractFailureText(9963), "Cannot create output file");
  // Verbs are right-aligned to eleven characters, the width of "UnShrinking", so "Expanding" gets
  // two leading spaces and " Extracting" one. Lines for deletion have no such padding.
  EXPECT_EQ(MethodText(ZipAction::kExtract, 1, "A"), "UnShrinking: A  ");
  EXPECT_EQ(MethodText(ZipAction::kExtract, 4, "A"), "  Expanding: A  ");
}

}  // namespace
}  // namespace poread::platform
