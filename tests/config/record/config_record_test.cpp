/*
 * Checks the configuration record, one byte image of fixed size that is written to disk as it
 * stands. Typed fields give access to parts of the image, and a table lists them in order with
 * their names, labels and limits. The tests pin the layout by raw offset, then read the same
 * defaults through the fields. The rest covers LoadConfig and SaveConfig: what a round trip keeps,
 * what files of the wrong length do, and what is left behind when an operation fails.
 */
#include "config/record/config_record.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace poread::config {
namespace {

using test::ReadBytes;
using test::ScratchDir;
using test::WriteBytes;

// Copies n bytes from the image. There is no range check, so offset + n must not pass the record
// size.
std::vector<std::uint8_t> Bytes(const ConfigRecord& rec, std::size_t offset, std::size_t n) {
  return {rec.image().begin() + static_cast<std::ptrdiff_t>(offset),
          rec.image().begin() + static_cast<std::ptrdiff_t>(offset + n)};
}

// Builds the stored form of a string, a length byte and then the characters with no terminator:
// "PO4.01P" becomes 8 bytes. The text may have at most 255 characters, as the length is cast to
// one byte.
std::vector<std::uint8_t> PString(std::string_view text) {
  std::vector<std::uint8_t> out{static_cast<std::uint8_t>(text.size())};
  out.insert(out.end(), text.begin(), text.end());
  return out;
}

TEST(ConfigFields, TileTheRecordWithUniqueNamesAndLabels) {
  std::size_t next = 0;
  std::set<std::string_view> names, labels;
  for (const ConfigFieldInfo& f : ConfigFields()) {
    // Each field must start where the one before ended, and the last must end at the record size.
    // A width changed alone therefore fails at the next field.
    EXPECT_EQ(f.offset, next) << f.name;
    next = f.offset + std::size_t{f.width};
    if (f.kind == FieldKind::kReserved) continue;
    EXPECT_TRUE(names.insert(f.name).second) << f.name;
    // Fields without a label are allowed, but their names must still be unique.
    if (!f.label.empty()) {
      EXPECT_TRUE(labels.insert(f.label).second) << f.label;
    }
  }
  EXPECT_EQ(next, kConfigRecordSize);
}

TEST(ConfigFields, FoundByLabelAndByName) {
  // A label is matched in full, spaces before the colon included; the same words without them find
  // nothing further down.
  const ConfigFieldInfo* inbound = FindConfigField("Inbound Mail Directory   :");
  ASSERT_NE(inbound, nullptr);
  EXPECT_EQ(inbound->offset, kInboundMailDirectory.offset);
  EXPECT_EQ(inbound->width, 80);
  const ConfigFieldInfo* rows = FindConfigField("Small Editor Top Row Position     :");
  ASSERT_NE(rows, nullptr);
  // The upper limit follows the height of the screen and is not a number in the table.
  EXPECT_EQ(rows->max_rule, RangeLimit::kScreenRowsLessOne);
  const ConfigFieldInfo* scroll = FindConfigField("Top Scroll Bar For New Messages     :");
  ASSERT_NE(scroll, nullptr);
  EXPECT_EQ(scroll->offset, kReaderScrollBarAtTop.offset);
  const ConfigFieldInfo* sort = FindConfigField("SortMethod");
  ASSERT_NE(sort, nullptr);
  EXPECT_EQ(sort->choices.size(), 5u);
  EXPECT_EQ(sort->choices[4], "DATE");
  EXPECT_EQ(FindConfigField("Inbound Mail Directory:"), nullptr);
  // Labels may be empty in the table, so an empty search text must not return such a field.
  EXPECT_EQ(FindConfigField(""), nullptr);
}

TEST(ConfigRecord, NewRecordHoldsTheDefaults) {
  const ConfigRecord rec;
  // Raw offsets are used on purpose. If a field moved, reading through its accessor would still
  // give the default, while the file layout would have changed unnoticed.
  EXPECT_EQ(rec.image()[0], 0);
  EXPECT_EQ(Bytes(rec, 1, 8), PString("PO4.01P"));
  EXPECT_EQ(rec.image()[14], 0);
  EXPECT_EQ(Bytes(rec, 42, 5), (std::vector<std::uint8_t>{1, 0, 0, 0, 0}));
  EXPECT_EQ(Bytes(rec, 199, 14), PString("pkunzip -o %1"));
  EXPECT_EQ(Bytes(rec, 756, 4), PString("NUL"));
  EXPECT_EQ(
      Bytes(rec, 1001, 23),
      (std::vector<std::uint8_t>{2,    80,   77,   0,    1,    1,    0,    5,  0,    2,    0, 0x01,
                                 0x00, 0x04, 0x00, 0x50, 0x00, 0x10, 0x00, 77, 0x96, 0x00, 0}));
  EXPECT_EQ(Bytes(rec, 1103, 9),
            (std::vector<std::uint8_t>{40, 0, 0, 1, 1, 0xD0, 0x07, 0x96, 0x00}));
  EXPECT_EQ(Bytes(rec, 1353, 9), PString("file.lis"));
  EXPECT_EQ(Bytes(rec, 1929, 4), (std::vector<std::uint8_t>{0, 0, 1, 0}));
  EXPECT_EQ(Bytes(rec, 2253, 20), PString("$c:\\spell\\ss.exe %1"));
  EXPECT_EQ(Bytes(rec, 2333, 5), (std::vector<std::uint8_t>{0x01, 0x01, 0x07, 0x0F, 0x00}));
  EXPECT_EQ(Bytes(rec, 2661, 12), PString("*.O?? *.Q??"));
  EXPECT_EQ(Bytes(rec, 3472, 4), (std::vector<std::uint8_t>{0x00, 0xFF, 0x04, 0x0F}));
  EXPECT_EQ(Bytes(rec, 3494, 22), PString("$p$g$_[PONDRA SHELL]>"));
  EXPECT_EQ(Bytes(rec, 4445, 12), PString("*.O?? *.Q??"));
  EXPECT_EQ(Bytes(rec, 4546, 15), (std::vector<std::uint8_t>{0, 0, 12, 'I', 'n', 't', 'e', 'r', 'n',
                                                             'e', 't', '.', 'l', 'i', 's'}));
  // A reserved run without a value in the notes stays zero, to the last byte.
  for (std::uint8_t b : rec.Get(kReserved3702)) EXPECT_EQ(b, 0);
  EXPECT_EQ(rec.image()[kConfigRecordSize - 1], 0);

  // The same defaults through the named accessors.
  EXPECT_EQ(rec.Get(kSignatureOrFileName), "@SIGN.LIS");
  EXPECT_EQ(rec.Get(kWhenToQuote), WhenToQuote::kPrompt);
  EXPECT_EQ(rec.Get(kUsePrintFormfeeds), PrintFormfeeds::kAfter);
  EXPECT_EQ(rec.Get(kMouseScreenMask), -256);
  EXPECT_TRUE(rec.Get(kUseMouseIfAvailable));
  EXPECT_EQ(rec.Get(kAreaListTracking), 1);
}

TEST(ConfigRecord, StringSetRefusesOverlongTextAndKeepsTrailingBytes) {
  ConfigRecord rec;
  EXPECT_TRUE(rec.Set(kFileCabinetExtension, "c"));
  // "cab" shrank to "c": the old characters past the length stay in the image.
  EXPECT_EQ(Bytes(rec, 1673, 4), (std::vector<std::uint8_t>{1, 'c', 'a', 'b'}));
  EXPECT_EQ(rec.Get(kFileCabinetExtension), "c");
  // The field holds three characters, so four are refused whole and not cut to fit.
  EXPECT_FALSE(rec.Set(kFileCabinetExtension, "text"));
  EXPECT_EQ(rec.Get(kFileCabinetExtension), "c");
  // Of the 80 bytes one is the length, which leaves 79 for text. The refused 80 characters leave
  // the earlier value in place.
  EXPECT_TRUE(rec.Set(kInboundMailDirectory, std::string(79, 'x')));
  EXPECT_FALSE(rec.Set(kInboundMailDirectory, std::string(80, 'y')));
  EXPECT_EQ(rec.Get(kInboundMailDirectory), std::string(79, 'x'));
}

TEST(ConfigRecord, SaveAndReloadIsByteIdenticalIncludingReservedBytes) {
  ScratchDir dir;
  ConfigRecord rec;
  // Odd values in every reserved run, a version that save must replace, and some fields.
  std::uint8_t odd = 0x5A;
  for (const ConfigFieldInfo& f : ConfigFields()) {
    if (f.kind != FieldKind::kReserved) continue;
    for (std::size_t i = 0; i < f.width; ++i) rec.image()[f.offset + i] = odd++;
  }
  rec.Set(kConfigVersion, "PO3.02");
  rec.Set(kInboundMailDirectory, "/home/me/mail/in/");
  rec.Set(kSortMethod, SortMethod::kThread);
  rec.Set(kStandardBellFrequency, -2);

  const auto path = dir / "POREAD.CFG";
  ASSERT_EQ(SaveConfig(rec, path), 0);
  // Saving sets the version in memory too; without that the comparison with the file below would
  // fail.
  EXPECT_EQ(rec.Get(kConfigVersion), "PO4.01P");
  const std::vector<std::uint8_t> on_disk = ReadBytes(path);
  ASSERT_EQ(on_disk.size(), kConfigRecordSize);
  EXPECT_TRUE(std::equal(on_disk.begin(), on_disk.end(), rec.image().begin()));
  EXPECT_EQ(Bytes(rec, 1, 8), PString("PO4.01P"));

  ConfigRecord reloaded;
  // None of these bytes may survive the load, or the records would differ.
  reloaded.image().fill(0xEE);
  ASSERT_EQ(LoadConfig(reloaded, path), 0);
  EXPECT_EQ(reloaded, rec);
  // Nothing but the record is left in the directory (no temporary file).
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST(ConfigRecord, ShortFileFillsOnlyItsBytesAndLongFileOnlyTheRecord) {
  ScratchDir dir;
  const ConfigRecord fresh;

  // A short file is no error. Its 2000 bytes replace the start of the record and the rest keeps
  // the defaults it had before the load.
  std::vector<std::uint8_t> short_file(2000, 0xA5);
  WriteBytes(dir / "short.cfg", short_file);
  ConfigRecord rec;
  ASSERT_EQ(LoadConfig(rec, dir / "short.cfg"), 0);
  EXPECT_EQ(Bytes(rec, 0, 2000), short_file);
  EXPECT_TRUE(
      std::equal(rec.image().begin() + 2000, rec.image().end(), fresh.image().begin() + 2000));

  // The extra 500 bytes must be ignored. The comparison runs over the length of the record, so it
  // stops before them.
  std::vector<std::uint8_t> long_file(kConfigRecordSize + 500);
  for (std::size_t i = 0; i < long_file.size(); ++i) long_file[i] = static_cast<std::uint8_t>(i);
  WriteBytes(dir / "long.cfg", long_file);
  ASSERT_EQ(LoadConfig(rec, dir / "long.cfg"), 0);
  EXPECT_TRUE(std::equal(rec.image().begin(), rec.image().end(), long_file.begin()));
}

TEST(ConfigRecord, FailuresReportAndLeaveTheRecord) {
  ScratchDir dir;
  ConfigRecord rec;
  rec.Set(kReplyHeader, "@MINE");
  const ConfigRecord before = rec;
  EXPECT_EQ(LoadConfig(rec, dir / "missing.cfg"), -1);
  EXPECT_EQ(rec, before);
  // Paths are used whole, never cut to 79 characters.
  const std::string deep = std::string(90, 'd');
  std::filesystem::create_directory(dir / deep);
  EXPECT_EQ(SaveConfig(rec, dir / deep / "POREAD.CFG"), 0);
  EXPECT_EQ(LoadConfig(rec, dir / deep / "POREAD.CFG"), 0);
  // Holds after a save because the record already had the current version, so replacing it changed
  // nothing.
  EXPECT_EQ(rec, before);
  // A directory that does not exist: the file cannot be created.
  EXPECT_EQ(SaveConfig(rec, dir / "nowhere" / "POREAD.CFG"), -1);
  // Reading a directory fails after opening: an I/O code, not -1 and not success.
  const std::int16_t status = LoadConfig(rec, dir.path());
  EXPECT_NE(status, 0);
  EXPECT_NE(status, -1);
}

// A configuration file made read-only is reported and stays exactly as it was, with no
// temporary file left beside it (also when running as the superuser).
TEST(ConfigRecord, ReadOnlyFileIsNotReplaced) {
  ScratchDir dir;
  ConfigRecord rec;
  const auto file = dir / "POREAD.CFG";
  ASSERT_EQ(SaveConfig(rec, file), 0);
  const std::vector<std::uint8_t> before = ReadBytes(file);
  // The directory itself stays writable. On POSIX systems that is enough to rename another file
  // over this one, so the refusal has to come from looking at the file's own permissions.
  std::filesystem::permissions(file, std::filesystem::perms::owner_read |
                                         std::filesystem::perms::group_read |
                                         std::filesystem::perms::others_read);
  rec.Set(kReplyHeader, "@CHANGED");
  // The system's error code comes back here, in contrast to the -1 for a file that cannot be
  // created in a directory that does not exist.
  EXPECT_EQ(SaveConfig(rec, file), EACCES);
  EXPECT_EQ(ReadBytes(file), before);
  // One entry is the configuration file itself; a temporary file left over would make it two.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);
}

}  // namespace
}  // namespace poread::config
