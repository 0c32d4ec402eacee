/*
 * Checks the colour scheme record, a byte image of fixed size that is also the file format. Typed
 * fields read and write bytes at set offsets, a table describes those fields, and LoadColours and
 * SaveColours move the whole image to and from disk. Loading adjusts schemes with an older version
 * tag, and saving puts in the current one. ReadColourFileInfo looks at the head alone, to tell
 * schemes from other files.
 */
#include "config/record/colour_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kit/window.h"
#include "support/test_support.h"

namespace poread::config {
namespace {

using test::ReadBytes;
using test::ScratchDir;
using test::WriteBytes;

// The 95 bytes that follow the 59-byte head, 154 in all. Entry i is record offset 59 + i: the
// backdrop character at offset 141 is entry 82, which is 0xB1.
const std::vector<std::uint8_t> kDefault95{
    0x70, 0x70, 0x00, 0x00, 0xFF, 0x30, 0x3F, 0x30, 0x0E, 0x70, 0x0E, 0x0E, 0x0E, 0x0E, 0x0E, 0x03,
    0x0A, 0x0C, 0x5F, 0x4F, 0x02, 0x0E, 0x0F, 0x02, 0x0D, 0x02, 0x09, 0x01, 0x0F, 0x0E, 0x0E, 0x0F,
    0x4F, 0x4F, 0x1F, 0x3F, 0x1E, 0x2F, 0x4F, 0x2F, 0x1F, 0x1F, 0x3F, 0x1F, 0x1F, 0x1F, 0x17, 0x2F,
    0x4F, 0x03, 0x0F, 0x03, 0x1E, 0x0B, 0x03, 0x07, 0x07, 0x31, 0x3F, 0x3E, 0x1F, 0x31, 0x34, 0x31,
    0x1F, 0x4F, 0x07, 0x07, 0x0B, 0x03, 0x0F, 0x1F, 0x0B, 0x1E, 0x1F, 0x1B, 0x1F, 0x1E, 0x1F, 0x1F,
    0x10, 0xFF, 0xB1, 0x03, 0x1B, 0x1B, 0x3F, 0x4F, 0x2F, 0x1F, 0x3F, 0x5F, 0x7F, 0x01, 0x00};

// Lays out the start of a scheme: 255, the length of the version, the version from byte 2 and the
// description from byte 9, with zeros up to 59 bytes. A version over 7 characters would be partly
// overwritten by the description. A description over 50 characters makes the head longer than 59.
std::vector<std::uint8_t> Head(std::string_view version, std::string_view description) {
  std::vector<std::uint8_t> head(std::max<std::size_t>(59, 9 + description.size()), 0);
  head[0] = 255;
  head[1] = static_cast<std::uint8_t>(version.size());
  std::copy(version.begin(), version.end(), head.begin() + 2);
  std::copy(description.begin(), description.end(), head.begin() + 9);
  return head;
}

TEST(ColourRecord, NewRecordIsTheDefaultScheme) {
  const ColourRecord rec;
  std::vector<std::uint8_t> expected = Head("CO4.01", "Default colors by Moravel");
  expected.insert(expected.end(), kDefault95.begin(), kDefault95.end());
  // Must hold before the comparison, which reads as many bytes of the image as expected has.
  ASSERT_EQ(expected.size(), kColourRecordSize);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), rec.image().begin()));

  EXPECT_EQ(rec.ColourVersion(), "CO4.01");
  EXPECT_EQ(rec.Description(), "Default colors by Moravel");
  EXPECT_TRUE(rec.WindowShadows());
  EXPECT_FALSE(rec.SolidFrames());
  EXPECT_EQ(rec.Bytes(kPickListColours)[0], 0x03);
  EXPECT_EQ(rec.Bytes(kPickListColours)[6], 0x07);
  EXPECT_EQ(rec.Bytes(kMenuColours)[0], 0x31);
  EXPECT_EQ(rec.Bytes(kMenuColours)[7], 0x1F);
  EXPECT_EQ(rec.Bytes(kEntryScreenColours)[0], 0x0B);
  EXPECT_EQ(rec.Bytes(kEntryScreenColours)[7], 0x1B);
  EXPECT_EQ(rec.Get(kViewerTextColour), 0x03);
  EXPECT_EQ(rec.Get(kDesktopBackdropChar), 0xB1);
}

TEST(ColourFields, CoverTheRecordOnceWithNamedRoles) {
  std::size_t next = 0;
  const ColourFieldInfo* previous = nullptr;
  std::set<std::string_view> names, labels;
  std::vector<std::size_t> shared;
  // Here next is the end of the bytes covered so far, so a gap or a partial overlap fails at the
  // field that causes it. A second role for the same bytes must stand directly after the first in
  // the table, because only the previous entry is compared.
  for (const ColourFieldInfo& f : ColourFields()) {
    ASSERT_GT(f.width, 0) << f.name;
    if (previous != nullptr && f.offset == previous->offset) {
      // A byte serving a second role: the same bytes exactly, never part of them.
      EXPECT_EQ(f.width, previous->width) << f.name;
      EXPECT_EQ(f.kind, ColourFieldKind::kAttribute) << f.name;
      shared.push_back(f.offset);
    } else {
      EXPECT_EQ(f.offset, next) << f.name;
      next = f.offset + std::size_t{f.width};
    }
    previous = &f;
    // Spare and reserved runs have no label, and their names may repeat.
    if (f.kind == ColourFieldKind::kSpare || f.kind == ColourFieldKind::kReserved) {
      EXPECT_TRUE(f.label.empty()) << f.name;
      continue;
    }
    EXPECT_TRUE(names.insert(f.name).second) << f.name;
    if (f.kind != ColourFieldKind::kVersion) {
      EXPECT_TRUE(labels.insert(f.label).second) << f.name;
      EXPECT_FALSE(f.label.empty()) << f.name;
    }
  }
  EXPECT_EQ(next, kColourRecordSize);
  // The bytes that colour two things; every other byte has one use or none yet.
  EXPECT_EQ(shared, (std::vector<std::size_t>{94, 105, 135, 136, 143}));
}

TEST(ColourFields, RolesReadTheirBytes) {
  ColourRecord rec;
  // Every byte holds its own offset, so a value read through a field tells where that field lies.
  // This works because the 154 offsets fit in a byte.
  for (std::size_t i = 0; i < kColourRecordSize; ++i) {
    rec.image()[i] = static_cast<std::uint8_t>(i);
  }
  EXPECT_EQ(rec.Get(kReaderTextColour), 74);
  EXPECT_EQ(rec.Get(kDesktopStatusColour), 64);
  EXPECT_EQ(rec.Get(kNewFilesMarkerColour), 77);
  EXPECT_EQ(rec.Get(kViewerBarItemColour), 145);
  EXPECT_EQ(rec.Get(kDesktopBackdropChar), 141);
  const auto menu = rec.Bytes(kMenuColours);
  EXPECT_EQ(menu.front(), 116);
  EXPECT_EQ(menu.back(), 123);
  EXPECT_EQ(rec.Bytes(kPickListColours).back(), 114);
  EXPECT_EQ(rec.Bytes(kEntryScreenColours).front(), 127);
  const platform::WindowColors dialog = rec.Get(kDialogColours);
  EXPECT_EQ(dialog.window, 135);
  EXPECT_EQ(dialog.frame, 143);
  EXPECT_EQ(dialog.title, 136);
  // The two windows share bytes: 135 is the dialog's window and the shell's frame, 136 the
  // dialog's title and the shell's window. Changing one changes the other.
  const platform::WindowColors shell = rec.Get(kShellWindowColours);
  EXPECT_EQ(shell.window, 136);
  EXPECT_EQ(shell.frame, 135);
  EXPECT_EQ(shell.title, 137);
}

TEST(ColourRecord, OlderSchemesGetShadowsOnWhenLoaded) {
  struct Case {
    std::string version;
    bool older;
  };
  // The results agree with plain text order against "CO4.01": "CO4.0" and the empty tag sort
  // before it and count as older, "CO4.01a" sorts after it.
  const Case cases[] = {{"CO3.02", true},  {"CO4.0", true},    {"", true},
                        {"CO4.01", false}, {"CO4.01a", false}, {"CO5", false}};
  ScratchDir dir;
  for (const Case& c : cases) {
    ColourRecord file;
    file.SetColourVersion(c.version);
    // Both switches are set opposite to what an older scheme should load with, so an adjustment
    // shows in each.
    file.SetWindowShadows(false);
    file.SetSolidFrames(true);
    // Written as raw bytes because SaveColours would replace the version under test.
    WriteBytes(dir / "old.clr", {file.image().begin(), file.image().end()});

    ColourRecord rec;
    ASSERT_EQ(LoadColours(rec, dir / "old.clr"), 0) << c.version;
    EXPECT_EQ(rec.ColourVersion(), c.version);
    EXPECT_EQ(rec.WindowShadows(), c.older) << c.version;
    EXPECT_EQ(rec.SolidFrames(), !c.older) << c.version;
  }
}

TEST(ColourRecord, SaveWritesTheCurrentTagAndReloadsIdentically) {
  ScratchDir dir;
  ColourRecord rec;
  rec.SetColourVersion("CO3.00");
  rec.Set(kEditorWindowColours.frame, 0x4E);
  rec.Bytes(kMenuColours)[2] = 0x12;
  rec.image()[0] = 0x77;  // reserved byte carried through
  ASSERT_EQ(SaveColours(rec, dir / "POREAD.CLR"), 0);
  const auto on_disk = ReadBytes(dir / "POREAD.CLR");
  ASSERT_EQ(on_disk.size(), kColourRecordSize);
  EXPECT_EQ(on_disk[1], 6);
  EXPECT_EQ(std::string(on_disk.begin() + 2, on_disk.begin() + 8), "CO4.01");

  ColourRecord reloaded;
  // Zeros make sure that the equality below comes from the file and not from defaults that happen
  // to match.
  reloaded.image().fill(0);
  ASSERT_EQ(LoadColours(reloaded, dir / "POREAD.CLR"), 0);
  // Equal although rec was tagged "CO3.00", so saving updates the tag in memory as well as on
  // disk.
  EXPECT_EQ(reloaded, rec);
  EXPECT_EQ(LoadColours(reloaded, dir / "missing.clr"), -1);
  // A failed load leaves the record as it was.
  EXPECT_EQ(reloaded, rec);
}

TEST(ColourFileInfo, ListsOnlyColourSchemes) {
  ScratchDir dir;
  const std::string long_text(60, 'D');
  WriteBytes(dir / "A.CLR", Head("CO4.01", "Blue night"));
  // The 60 characters run past the 50 bytes the head has for a description, and 49 of them are
  // read back.
  WriteBytes(dir / "B.CLR", Head("CO3.02", long_text));
  WriteBytes(dir / "C.CLR", Head("XX4.01", "not colours"));
  WriteBytes(dir / "D.CLR", {255, 2, 'C', 'O'});  // a scheme head cut short

  auto a = ReadColourFileInfo(dir / "A.CLR");
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(a->version, "CO4.01");
  EXPECT_EQ(a->description, "Blue night");
  auto b = ReadColourFileInfo(dir / "B.CLR");
  ASSERT_TRUE(b.has_value());
  EXPECT_EQ(b->description, std::string(49, 'D'));
  EXPECT_FALSE(ReadColourFileInfo(dir / "C.CLR").has_value());
  // Four bytes are enough to be recognised by the "CO" tag; the description they lack comes back
  // empty.
  auto d = ReadColourFileInfo(dir / "D.CLR");
  ASSERT_TRUE(d.has_value());
  EXPECT_EQ(d->description, "");
  EXPECT_FALSE(ReadColourFileInfo(dir / "E.CLR").has_value());
}

// The shipped schemes: POREAD.CLR holds the built-in colours byte for byte from the
// attributes on, so a fresh install looks as it does without the file; DARK.CLR is a
// second scheme of the same size for the chooser.
TEST(ColourRecord, ShippedSchemes) {
  const std::filesystem::path data = std::filesystem::path(POREAD_SOURCE_DIR) / "data";
  const ColourRecord built_in;
  for (const char* name : {"POREAD.CLR", "DARK.CLR"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(std::filesystem::file_size(data / name), kColourRecordSize);
    ColourRecord rec;
    rec.image().fill(0);
    ASSERT_EQ(LoadColours(rec, data / name), 0);
    EXPECT_EQ(rec.ColourVersion(), kCurrentColourVersion);
    EXPECT_EQ(rec.image()[0], 255);
    EXPECT_FALSE(rec.Description().empty());
    EXPECT_EQ(rec.WindowShadows(), built_in.WindowShadows());
    EXPECT_EQ(rec.Get(kDesktopBackdropChar), built_in.Get(kDesktopBackdropChar));
    // Compares from the first attribute on, so a different description in the head does not count.
    const bool same =
        std::equal(rec.image().begin() + ColourRecord::kFirstAttribute, rec.image().end(),
                   built_in.image().begin() + ColourRecord::kFirstAttribute);
    EXPECT_EQ(same, std::string_view(name) == "POREAD.CLR");
  }
}

}  // namespace
}  // namespace poread::config
