/*
 * Checks DOS-style file functions against a real file system: wildcard matching, lookup regardless
 * of case, directory listing and the splitting and expanding of paths. The matching and path tests
 * are mostly tables of input and expected result. Lookup and listing need real files, because
 * their results depend on names, modes, times and links on disk, so those tests fill a scratch
 * directory first.
 */
#include "platform/os/dos_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include "platform/os/dos_time.h"
#include "support/test_support.h"

namespace poread::platform {
namespace {

namespace fs = std::filesystem;
using test::ScratchDir;
using test::WriteText;

struct WildcardCase {
  const char* pattern;
  const char* name;
  bool match;
};

TEST(WildcardMatch, DosRules) {
  const WildcardCase cases[] = {
      {"*.*", "README", true},  // "*.*" takes names without a dot
      {"*.*", "BBS.QWK", true},
      {"*.*", ".hidden", true},
      {"*", "README", true},
      {"*", "BBS.QWK", false},  // no dot in the pattern: no extension allowed
      {"*.", "README", true},
      {"*.", "READ.ME", false},
      {"*.Q??", "bbs.qwk", true},
      {"*.Q??", "BBS.Q1", true},  // "?" at the end matches nothing
      {"*.Q??", "BBS.Q", true},
      {"*.Q??", "BBS.QWKX", false},
      {"*.Q??", "BBS.REP", false},
      {"*.Q??", "BBS", false},
      {"!*.*", "!R12.001", true},
      {"!*.*", "!N3", true},
      {"!*.*", "$R12.001", false},
      {"*.0?", "MAIL.01", true},
      {"*.0?", "MAIL.0", true},
      {"*.0?", "MAIL.1", false},
      {"*.0?", "MAIL.012", false},
      {"PRECEIPT.D??", "preceipt.d01", true},
      {"PRECEIPT.D??", "PRECEIPT.DAT", true},
      {"PRECEIPT.D??", "PRECEIPT.D", true},
      {"PRECEIPT.D??", "PRECEIPTX.D01", false},
      {"PRECEIPT.D??", "PRECEIP.D01", false},
      {"BLT-*", "blt-news", true},
      {"BLT-*", "BLT-0.1", false},
      {"BLT-*.*", "blt-0.1", true},
      {"BLT-*.*", "BULLETIN.LST", false},
      {"JH?.REP", "jh1.rep", true},
      {"JH?.REP", "JH.REP", true},
      {"A?B.TXT", "AB.TXT", false},  // "?" inside a part needs a character
      {"A?B.TXT", "aXb.txt", true},
      {"*AB.TXT", "XYZ.TXT", true},  // the rest of the part after "*" is ignored
      {"CONTROL.DAT", "control.dat", true},
      {"CONTROL.DAT", "CONTROL.DA", false},
      {"CONTROL.DAT", "CONTROL.DATX", false},
      {"*.gz", "foo.tar.gz", true},  // the extension follows the last dot
      {"*.NDX", "000.ndx", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.match) << c.pattern << " vs " << c.name;
  }
}

// "a" and "A" must exist side by side, so this needs a file system that tells case apart.
TEST(FindNoCase, FindsNamesOfAnyCaseAndPrefersTheExactOne) {
  ScratchDir dir;
  WriteText(dir / "Control.Dat", "x");
  WriteText(dir / "a", "x");
  WriteText(dir / "A", "x");
  WriteText(dir / "bB", "x");
  WriteText(dir / "Bb", "x");

  EXPECT_EQ(FindNoCase(dir.path(), "CONTROL.DAT"), dir / "Control.Dat");
  EXPECT_EQ(FindNoCase(dir.path(), "a"), dir / "a");
  EXPECT_EQ(FindNoCase(dir.path(), "A"), dir / "A");
  // Neither file is spelled "BB", so byte order decides: "B" is 0x42 and "b" is 0x62, which puts
  // "Bb" before "bB".
  EXPECT_EQ(FindNoCase(dir.path(), "BB"), dir / "Bb");  // ties go by name order
  EXPECT_EQ(FindNoCase(dir.path(), "MESSAGES.DAT"), std::nullopt);
  EXPECT_EQ(FindNoCase(dir / "missing", "a"), std::nullopt);
  EXPECT_EQ(FindNoCase(dir.path(), ""), std::nullopt);

  EXPECT_EQ(ResolveNoCase(dir / "control.DAT"), dir / "Control.Dat");
  EXPECT_EQ(ResolveNoCase(dir / "Control.Dat"), dir / "Control.Dat");
  EXPECT_EQ(ResolveNoCase(dir / "mail.fdx"), std::nullopt);
}

// Gives each test a fresh directory with one entry per listing rule: hidden, read-only,
// subdirectory, live link and dangling link. The tests compare whole lists, so a new matching name
// here changes what they expect.
class FindFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteText(dir_ / "b.qwk", "12345");
    WriteText(dir_ / "A.QWK", "");
    WriteText(dir_ / "c.txt", "");
    WriteText(dir_ / ".hidden.qwk", "");
    WriteText(dir_ / "RO.QWK", "");
    ::chmod((dir_ / "RO.QWK").c_str(), 0444);
    fs::create_directory(dir_ / "SUB.QWK");
    fs::create_symlink(dir_ / "nowhere", dir_ / "dangling.qwk");
    fs::create_symlink(dir_ / "c.txt", dir_ / "link.qwk");
  }
  // Sets access and modification time alike. ASSERT_EQ returns from the function it stands in, so
  // this helper must return void.
  void SetTime(const std::string& name, const DateTime& dt) {
    const std::time_t t = ToTimeT(dt);
    utimbuf times{t, t};
    ASSERT_EQ(::utime((dir_ / name).c_str(), &times), 0);
  }
  static std::vector<std::string> Names(const std::vector<DirEntry>& entries) {
    std::vector<std::string> names;
    for (const auto& e : entries) names.push_back(e.name);
    return names;
  }

  ScratchDir dir_;
};

// The order ignores case, which puts "link.qwk" before "RO.QWK"; the indexes below rely on it.
// c.txt does not fit the pattern and SUB.QWK is a directory.
TEST_F(FindFilesTest, ListsMatchingFilesSortedWithAttributes) {
  SetTime("b.qwk", DateTime{1995, 3, 7, 14, 5, 10});
  SetTime("A.QWK", DateTime{1975, 6, 1, 12, 0, 0});

  const auto entries = FindFiles(dir_.path(), "*.Q??");
  ASSERT_EQ(Names(entries),
            (std::vector<std::string>{".hidden.qwk", "A.QWK", "b.qwk", "link.qwk", "RO.QWK"}));
  EXPECT_EQ(entries[0].attributes, kAttrHidden);
  EXPECT_EQ(entries[1].attributes, 0);
  // The DOS date starts at 1980, so a file from 1975 gets the packed default DateTime instead.
  EXPECT_EQ(entries[1].packed_time, PackDosDateTime(DateTime{}));  // before 1980
  EXPECT_EQ(entries[2].size, 5u);
  EXPECT_EQ(entries[2].packed_time, 0x1E6770A5u);
  EXPECT_EQ(entries[4].attributes, kAttrReadOnly);
}

TEST_F(FindFilesTest, ListsDirectoriesOnlyWhenAsked) {
  const auto files = FindFiles(dir_.path(), "S*.*");
  EXPECT_TRUE(files.empty());
  const auto with_dirs = FindFiles(dir_.path(), "S*.*", true);
  ASSERT_EQ(Names(with_dirs), (std::vector<std::string>{"SUB.QWK"}));
  EXPECT_EQ(with_dirs[0].attributes, kAttrDirectory);
  EXPECT_EQ(with_dirs[0].size, 0u);
}

TEST(FindFiles, UnreadableDirectoryGivesNothing) {
  ScratchDir dir;
  EXPECT_TRUE(FindFiles(dir / "missing", "*.*").empty());
}

// In each row dir, name and ext joined give the path back. The extension starts at the last dot
// after the last slash, so "a.b/c" has none, and ".." counts as a name.
TEST(SplitPath, Cases) {
  struct Case {
    const char* path;
    const char* dir;
    const char* name;
    const char* ext;
  };
  const Case cases[] = {
      {"/work/mail/BBS.QWK", "/work/mail/", "BBS", ".QWK"},
      {"BBS.QWK", "", "BBS", ".QWK"},
      {"@SIGN.LIS", "", "@SIGN", ".LIS"},
      {"dir/", "dir/", "", ""},
      {"a.b/c", "a.b/", "c", ""},
      {"foo.tar.gz", "", "foo.tar", ".gz"},
      {"NAME.", "", "NAME", "."},
      {"../up", "../", "up", ""},
      {"..", "", "..", ""},
      {"", "", "", ""},
  };
  for (const auto& c : cases) {
    const PathParts parts = SplitPath(c.path);
    EXPECT_EQ(parts.dir, c.dir) << c.path;
    EXPECT_EQ(parts.name, c.name) << c.path;
    EXPECT_EQ(parts.ext, c.ext) << c.path;
  }
}

// From "/work/main", "../../.." needs two steps to reach "/" and the third stays there. A trailing
// slash in the input is kept, while an empty path gives the base unchanged.
TEST(FullExpand, ResolvesDotsTextually) {
  const std::pair<const char*, const char*> cases[] = {
      {"a/b/../c", "/work/main/a/c"},
      {"./x.txt", "/work/main/x.txt"},
      {"../../..", "/"},
      {"/abs//p/./q/", "/abs/p/q/"},
      {"sub/", "/work/main/sub/"},
      {"", "/work/main"},
      {"/..", "/"},
      {"@SIGN.LIS", "/work/main/@SIGN.LIS"},
  };
  for (const auto& [path, expected] : cases) {
    EXPECT_EQ(FullExpand(path, "/work/main"), expected) << path;
  }
  EXPECT_EQ(FullExpand("f", "/work/"), "/work/f");
  // Without a base the current directory is used, which already ends in a slash.
  EXPECT_EQ(FullExpand("x/../y"), CurrentDirectory() + "y");
}

// Only the part after the last slash is searched for a dot, so "dir.d/SIGN" still gets its
// extension. A bare final dot counts as an extension, so "NAME." stays unchanged.
TEST(PathHelpers, ExtensionsAndSlashes) {
  EXPECT_EQ(DefaultExtension("@SIGN", "LIS"), "@SIGN.LIS");
  EXPECT_EQ(DefaultExtension("SIGN.TXT", "LIS"), "SIGN.TXT");
  EXPECT_EQ(DefaultExtension("dir.d/SIGN", "LIS"), "dir.d/SIGN.LIS");
  EXPECT_EQ(DefaultExtension("NAME.", "LIS"), "NAME.");
  EXPECT_EQ(DefaultExtension("dir/", "LIS"), "dir/");

  EXPECT_EQ(ForceExtension("BBS.QWK", "REP"), "BBS.REP");
  EXPECT_EQ(ForceExtension("dir.x/BBS", "REP"), "dir.x/BBS.REP");
  EXPECT_EQ(ForceExtension("a.tar.gz", "zip"), "a.tar.zip");
  EXPECT_EQ(ForceExtension("BBS.QWK", ""), "BBS");

  EXPECT_TRUE(HasExtension("x/BBS.QWK"));
  EXPECT_FALSE(HasExtension("x.d/BBS"));
  EXPECT_FALSE(HasExtension(".."));

  // An empty path must stay empty, since a slash would turn it into the root.
  EXPECT_EQ(WithTrailingSlash(""), "");
  EXPECT_EQ(WithTrailingSlash("/a"), "/a/");
  EXPECT_EQ(WithTrailingSlash("/a//"), "/a/");
  EXPECT_EQ(WithTrailingSlash("/"), "/");
}

TEST(PathHelpers, ExistenceAndCurrentDirectory) {
  ScratchDir dir;
  WriteText(dir / "f", "");
  EXPECT_TRUE(FileExists(dir / "f"));
  EXPECT_FALSE(FileExists(dir.path()));
  EXPECT_FALSE(FileExists(dir / "g"));
  EXPECT_TRUE(DirectoryExists(dir.path()));
  EXPECT_FALSE(DirectoryExists(dir / "f"));
  EXPECT_EQ(CurrentDirectory(), WithTrailingSlash(fs::current_path().string()));
}

}  // namespace
}  // namespace poread::platform
