/*
 * An array too big for one block is split into pages, and these tests pin that split, the two file
 * forms built from it and the error codes. Most cases create an array, put elements in, turn it
 * into bytes and load those into a second array. Images with altered headers or cut ends must be
 * refused with a specific code and leave the target as it was. The index error mode is shared by
 * all arrays, so its test resets it afterwards.
 */
#include "platform/data/large_array.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/data/byte_io.h"
#include "support/test_support.h"

namespace poread::platform {
namespace {

struct PagingCase {
  std::uint32_t rows, cols, element_size;
  int code;
  std::uint32_t rows_per_page, row_pages, cols_per_page, col_pages, page_bytes;
};

TEST(LargeArray, PagingRule) {
  // Pages are kept even: 40000 rows at 5956 to a page need 7 pages, so each gets 40000 / 7 rounded
  // up, 5715 rows or 62865 bytes. In the 3 x 10000 case one row is 110000 bytes, so the columns
  // are halved to 5000 (55000 bytes) and each page then holds a single row.
  const PagingCase cases[] = {
      {5956, 1, 11, kArrayOk, 5956, 1, 1, 1, 65516},  // the largest single page of entries
      {5957, 1, 11, kArrayOk, 2979, 2, 1, 1, 32769},  // one more needs two pages
      {40000, 1, 11, kArrayOk, 5715, 7, 1, 1, 62865},
      {3, 1, 11, kArrayOk, 3, 1, 1, 1, 33},
      {0, 1, 11, kArrayOk, 0, 1, 1, 1, 0},
      {354, 1, 185, kArrayOk, 354, 1, 1, 1, 65490},
      {355, 1, 185, kArrayOk, 178, 2, 1, 1, 32930},
      {3, 10000, 11, kArrayOk, 1, 3, 5000, 2, 55000},  // columns paged first
      {100000000, 1, 11, kArrayTooManyPages, 0, 0, 0, 0, 0},
      {1, 1, 65520, kArrayElementTooLarge, 0, 0, 0, 0, 0},
      {1, 0, 11, kArrayBadDimensions, 0, 0, 0, 0, 0},
      {1, 1, 0, kArrayBadDimensions, 0, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.rows) + "x" + std::to_string(c.cols) + "x" +
                 std::to_string(c.element_size));
    ArrayPaging p;
    ASSERT_EQ(ComputePaging(c.rows, c.cols, c.element_size, p), c.code);
    // A refused size has no paging to compare.
    if (c.code != kArrayOk) continue;
    EXPECT_EQ(p.rows_per_page, c.rows_per_page);
    EXPECT_EQ(p.row_pages, c.row_pages);
    EXPECT_EQ(p.cols_per_page, c.cols_per_page);
    EXPECT_EQ(p.col_pages, c.col_pages);
    EXPECT_EQ(p.page_bytes, c.page_bytes);
  }
  // The page limit itself: 16374 pages of 5956 entries still fit, one entry more does not.
  ArrayPaging p;
  EXPECT_EQ(ComputePaging(16374u * 5956u, 1, 11, p), kArrayOk);
  EXPECT_EQ(p.page_count(), 16374u);
  EXPECT_EQ(ComputePaging(16374u * 5956u + 1, 1, 11, p), kArrayTooManyPages);
}

TEST(LargeArray, ErrorTextsAreSeventeenDistinctTexts) {
  std::set<std::string> texts;
  // The set drops duplicates, so a size of 17 proves that no two codes share a text.
  for (int code = 1; code <= 17; ++code) texts.insert(std::string(ArrayErrorText(code)));
  EXPECT_EQ(texts.size(), 17u);
  EXPECT_EQ(ArrayErrorText(kArrayRowOutOfRange), "Row index out of range");
  EXPECT_EQ(ArrayErrorText(kArrayNoMemory), "Insufficient memory to allocate array");
  EXPECT_EQ(ArrayErrorText(18), "Unknown array error");
}

// A 2-row array of 3-byte elements in the plain form, written out by hand.
TEST(LargeArray, RarrayFormByteForByte) {
  LargeArray a;
  ASSERT_EQ(a.Create(2, 1, 3), kArrayOk);
  const std::uint8_t e0[] = {1, 2, 3}, e1[] = {0xFD, 0xFE, 0xFF};
  ASSERT_EQ(a.Put(0, 0, e0), kArrayOk);
  ASSERT_EQ(a.Put(1, 0, e1), kArrayOk);
  // clang-format off
  const std::vector<std::uint8_t> expected = {
      2, 0, 1, 0, 1, 0, 1, 0, 3, 0, 6, 0, 1, 0,  // R, C, P, Pc, size, page bytes, pages
      6, 'R', 'A', 'R', 'R', 'A', 'Y',           // signature
      1, 2, 3, 0xFD, 0xFE, 0xFF};
  // clang-format on
  EXPECT_EQ(a.ToBytes(ArrayFileForm::kRarray), expected);

  LargeArray b;
  // The last argument is the element size the caller expects, here the 3 stored in the header.
  ASSERT_EQ(b.FromBytes(expected, ArrayFileForm::kRarray, 3), kArrayOk);
  EXPECT_EQ(b.rows(), 2u);
  std::uint8_t got[3];
  ASSERT_EQ(b.Get(1, 0, got), kArrayOk);
  EXPECT_EQ(std::vector<std::uint8_t>(got, got + 3), std::vector<std::uint8_t>(e1, e1 + 3));
}

TEST(LargeArray, SignatureIsChecked) {
  LargeArray a;
  ASSERT_EQ(a.Create(4, 1, 11), kArrayOk);
  const auto v = a.ToBytes(ArrayFileForm::kVarray);
  const auto r = a.ToBytes(ArrayFileForm::kRarray);
  LargeArray b;
  EXPECT_EQ(b.FromBytes(v, ArrayFileForm::kRarray, 0), kArrayFileSignature);
  EXPECT_EQ(b.FromBytes(r, ArrayFileForm::kVarray, 0), kArrayFileSignature);
  auto bad = v;
  // In this form a 32-bit total size follows the 14 header bytes, which puts the signature's
  // length at offset 18 and its letters at 19 to 24.
  bad[18] = 5;  // length byte
  EXPECT_EQ(b.FromBytes(bad, ArrayFileForm::kVarray, 0), kArrayFileSignature);
  bad = v;
  bad[24] = 'X';
  EXPECT_EQ(b.FromBytes(bad, ArrayFileForm::kVarray, 0), kArrayFileSignature);
  EXPECT_FALSE(b.allocated());
  // The image holds 11-byte elements, so a caller expecting 185 is refused even though the image
  // itself is sound.
  EXPECT_EQ(b.FromBytes(v, ArrayFileForm::kVarray, 185), kArrayElementSizeMismatch);
  EXPECT_EQ(b.FromBytes(v, ArrayFileForm::kVarray, 11), kArrayOk);
}

TEST(LargeArray, PageBoundaryInTheVarrayForm) {
  LargeArray a;
  ASSERT_EQ(a.Create(5957, 1, 11), kArrayOk);
  std::uint8_t last[11] = {0xAA, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0xBB};
  std::uint8_t first_of_second[11] = {0xCC};
  ASSERT_EQ(a.Put(5956, 0, last), kArrayOk);
  ASSERT_EQ(a.Put(2979, 0, first_of_second), kArrayOk);
  const auto bytes = a.ToBytes(ArrayFileForm::kVarray);
  const std::size_t page = 2979 * 11;
  // The fixed part is 14 header bytes, 4 for the total size and 7 for the signature, 25 in all.
  // Each page adds its data and a 4-byte entry in the offset table, so with two pages the data
  // starts at 25 + 8 = 33.
  ASSERT_EQ(bytes.size(), 2 * (page + 4) + 25);
  EXPECT_EQ(GetU16(bytes, 0), 2979);
  EXPECT_EQ(GetU16(bytes, 4), 2);
  EXPECT_EQ(GetU16(bytes, 10), page);
  EXPECT_EQ(GetU16(bytes, 12), 2);
  EXPECT_EQ(GetU32(bytes, 14), bytes.size());
  EXPECT_EQ(GetU32(bytes, 25), 33u);
  EXPECT_EQ(GetU32(bytes, 29), 33u + page);
  EXPECT_EQ(bytes[33 + page], 0xCC);              // entry 2980 opens the second page
  // Index 5956 less the 2979 rows of the first page is slot 2977 of the second.
  EXPECT_EQ(bytes[33 + page + 2977 * 11], 0xAA);  // entry 5957
  EXPECT_EQ(bytes[33 + page + 2977 * 11 + 10], 0xBB);
  for (std::size_t i = 33 + 2 * page - 11; i < bytes.size(); ++i) {
    ASSERT_EQ(bytes[i], 0) << "the spare slot of the last page is zero";
  }
  LargeArray b;
  ASSERT_EQ(b.FromBytes(bytes, ArrayFileForm::kVarray, 11), kArrayOk);
  // The header gives rows per page and number of pages, so the 5957 rows created come back as 2 x
  // 2979 = 5958.
  EXPECT_EQ(b.rows(), 5958u);  // every slot of both pages
  EXPECT_EQ(b.ToBytes(ArrayFileForm::kVarray), bytes);
}

TEST(LargeArray, LyingHeadersAreRefusedBeforeAnyAllocation) {
  // 16374 pages of 65516 bytes announced by a 100-byte image.
  std::vector<std::uint8_t> v(100, 0);
  SetU16(v, 0, 5956);
  SetU16(v, 2, 1);
  SetU16(v, 4, 16374);
  SetU16(v, 6, 1);
  SetU16(v, 8, 11);
  SetU16(v, 10, 65516);
  SetU16(v, 12, 16374);
  v[18] = 6;
  std::copy_n("VARRAY", 6, v.begin() + 19);
  LargeArray a;
  EXPECT_EQ(a.FromBytes(v, ArrayFileForm::kVarray, 11), kArrayFileTruncated);
  // The same header with one real page that every offset points at.
  v.resize(25 + 4 * 16374 + 65516, 0);
  // Each offset is now in range by itself, but the image still holds one page's data where 16374
  // are announced.
  for (std::size_t i = 0; i < 16374; ++i) SetU32(v, 25 + 4 * i, 25 + 4 * 16374);
  EXPECT_EQ(a.FromBytes(v, ArrayFileForm::kVarray, 11), kArrayFileTruncated);

  LargeArray small;
  ASSERT_EQ(small.Create(2, 1, 11), kArrayOk);
  auto good = small.ToBytes(ArrayFileForm::kVarray);
  auto bad = good;
  // Two rows of 11 bytes make 22, so 23 contradicts the other header fields.
  SetU16(bad, 10, 23);  // page size that does not match R x size
  EXPECT_EQ(a.FromBytes(bad, ArrayFileForm::kVarray, 11), kArrayFileHeader);
  bad = good;
  // The image is 25 + 4 + 22 = 51 bytes long, and a 22-byte page at offset 40 would run to 62.
  SetU32(bad, 25, 40);  // page starts past the end
  EXPECT_EQ(a.FromBytes(bad, ArrayFileForm::kVarray, 11), kArrayFileTruncated);
  bad = good;
  bad.pop_back();
  EXPECT_EQ(a.FromBytes(bad, ArrayFileForm::kVarray, 11), kArrayFileTruncated);
  // Twenty bytes end inside the signature, before the offset table.
  EXPECT_EQ(a.FromBytes(std::span(good).first(20), ArrayFileForm::kVarray, 11),
            kArrayFileTruncated);
}

// Puts the default index error mode back after the test, because the mode outlives the test body
// while its callbacks refer to vectors local to it.
class IndexErrorModeTest : public ::testing::Test {
 protected:
  void TearDown() override { SetIndexErrorMode({}); }
};

TEST_F(IndexErrorModeTest, IndexErrorsAreCaughtReportedOrHalt) {
  LargeArray a;
  ASSERT_EQ(a.Create(3, 2, 4), kArrayOk);
  std::uint8_t out[4] = {9, 9, 9, 9};
  // Default: the error is returned quietly and nothing is read.
  EXPECT_EQ(a.Get(3, 0, out), kArrayRowOutOfRange);
  // The buffer held nines, so the zero shows that a failed Get clears the caller's element.
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(a.Put(0, 2, out), kArrayColumnOutOfRange);

  std::vector<std::string> reported, halted;
  IndexErrorMode woe;
  woe.report_errors = true;
  woe.report = [&](int, std::string_view t) { reported.emplace_back(t); };
  woe.halt = [&](int, std::string_view t) { halted.emplace_back(t); };
  SetIndexErrorMode(woe);
  EXPECT_EQ(a.Get(7, 0, out), kArrayRowOutOfRange);
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0], "Row index out of range");
  EXPECT_TRUE(halted.empty());

  IndexErrorMode hoe = woe;
  hoe.report_errors = false;
  hoe.halt_on_error = true;
  SetIndexErrorMode(hoe);
  // The halt callback returns here, so the call goes on to hand back its error code as usual.
  EXPECT_EQ(a.Put(0, 5, out), kArrayColumnOutOfRange);
  ASSERT_EQ(halted.size(), 1u);
  EXPECT_EQ(halted[0], "Column index out of range");
  EXPECT_EQ(reported.size(), 1u);
  // Good indexes never call out.
  EXPECT_EQ(a.Get(2, 1, out), kArrayOk);
  EXPECT_EQ(halted.size(), 1u);
}

TEST(LargeArray, ResizeKeepsRowsAndStoreReplacesTheFile) {
  LargeArray a;
  ASSERT_EQ(a.Create(2, 1, 2), kArrayOk);
  const std::uint8_t e[] = {7, 8};
  ASSERT_EQ(a.Put(1, 0, e), kArrayOk);
  // Growing from 2 to 5 rows keeps the old elements, and the added rows read as zero.
  ASSERT_EQ(a.ResizeRows(5), kArrayOk);
  std::uint8_t got[2];
  ASSERT_EQ(a.Get(1, 0, got), kArrayOk);
  EXPECT_EQ(got[0], 7);
  ASSERT_EQ(a.Get(4, 0, got), kArrayOk);
  EXPECT_EQ(got[0], 0);

  test::ScratchDir dir;
  test::WriteText(dir / "A.ARR", "old contents");
  ASSERT_EQ(a.Store(dir / "A.ARR", ArrayFileForm::kVarray), kArrayOk);
  EXPECT_EQ(test::ReadBytes(dir / "A.ARR"), a.ToBytes(ArrayFileForm::kVarray));
  std::size_t files = 0;
  // Counting the directory entries shows that the replaced file is the only one there after Store.
  for ([[maybe_unused]] const auto& f : std::filesystem::directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, 1u) << "no temporary file is left behind";
  LargeArray b;
  ASSERT_EQ(b.Load(dir / "A.ARR", ArrayFileForm::kVarray, 2), kArrayOk);
  EXPECT_EQ(b.rows(), 5u);
  EXPECT_EQ(b.Load(dir / "missing", ArrayFileForm::kVarray, 2), kArrayFileOpen);
  EXPECT_EQ(b.rows(), 5u) << "a failed load leaves the array as it was";
  EXPECT_EQ(a.Store(dir / "no-such-dir" / "A.ARR", ArrayFileForm::kVarray), kArrayFileCreate);
}

}  // namespace
}  // namespace poread::platform
