#pragma once
// Large two-dimensional arrays of fixed-size elements and their paged file forms.
//
// An array holds rows x cols elements of `element_size` bytes each, zero-filled when
// created. Rows and columns are 0-based here; callers that number from 1 subtract. The
// whole array lives in memory (the old EMS and disk tiers are not needed), but its
// geometry is still cut into pages of at most 65519 bytes, because the file forms store
// the array page by page:
//
//   paging along the rows: when rows x w <= 65519 (w = bytes of one row inside a page)
//   there is one page holding every row; otherwise the page count P starts at
//   ceil(rows x w / 65519) and grows until R = ceil(rows / P) rows fit, R x w <= 65519.
//   Columns are paged the same way first (normally all columns fit one page, so w is
//   cols x element_size). At most 16374 pages in all. Slots of the last pages beyond the
//   array's own rows are zero in the file.
//
// Inside a page, elements are stored row by row; page (i, j) along the row and column
// dimensions is page number j x P + i in the file.
//
// Two file forms:
//   "VARRAY": 14-byte geometry header (R, C, P, Pc, element size, page size, page count as
//     uint16), int32 total file size, the 7-byte string 06 "VARRAY", one int32 absolute
//     file offset per page, then the pages.
//   "RARRAY": the same 14-byte geometry header, the 7-byte string 06 "RARRAY", then the
//     pages directly.
// All integers are little-endian. A loaded array has R x P rows and C x Pc columns; the
// caller knows how many of them it uses.
//
// Every failure is one of the codes 1..17 below, with a fixed text (ArrayErrorText).
// Index errors are always caught; what else happens with them is the program-wide
// IndexErrorMode (the /WOE and /HOE switches).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace poread::platform {

/// Largest page of an array, in bytes.
inline constexpr std::uint32_t kArrayPageBytes = 65519;
/// Largest number of pages of one array.
inline constexpr std::uint32_t kArrayMaxPages = 16374;

/// Result codes of the array facility; 0 is success.
enum ArrayError : int {
  kArrayOk = 0,
  kArrayRowOutOfRange = 1,
  kArrayColumnOutOfRange = 2,
  kArrayNoMemory = 3,
  kArrayBadDimensions = 4,
  kArrayElementTooLarge = 5,
  kArrayTooManyPages = 6,
  kArrayNotAllocated = 7,
  kArrayElementSizeMismatch = 8,
  kArrayFileCreate = 9,
  kArrayFileWrite = 10,
  kArrayFileClose = 11,
  kArrayFileOpen = 12,
  kArrayFileRead = 13,
  kArrayFileSignature = 14,
  kArrayFileHeader = 15,
  kArrayFileTruncated = 16,
  kArrayFileReplace = 17,
};

/// The fixed text of an array result code ("Row index out of range", ...); an unknown code
/// gives "Unknown array error".
std::string_view ArrayErrorText(int code);

/// The two file forms.
enum class ArrayFileForm { kVarray, kRarray };

/// What happens on an index error besides the returned code. The program sets this once at
/// start from its switches; the defaults report nothing.
struct IndexErrorMode {
  /// /WOE: show the error text in a message window through `report`.
  bool report_errors = false;
  /// /HOE: stop the program through `halt` (the callback is expected not to return; when
  /// it does, the operation still fails with its code).
  bool halt_on_error = false;
  std::function<void(int code, std::string_view text)> report;
  std::function<void(int code, std::string_view text)> halt;
};

/// Replaces the program-wide index error mode.
void SetIndexErrorMode(IndexErrorMode mode);
/// The mode in force.
const IndexErrorMode& GetIndexErrorMode();

/// The page geometry of an array, as it is written to the file header.
struct ArrayPaging {
  std::uint32_t rows_per_page = 0;  ///< R
  std::uint32_t cols_per_page = 0;  ///< C
  std::uint32_t row_pages = 0;      ///< P, pages along the rows
  std::uint32_t col_pages = 0;      ///< pages along the columns
  std::uint32_t page_bytes = 0;     ///< R x C x element size
  std::uint32_t page_count() const { return row_pages * col_pages; }
};

/// Computes the paging of a rows x cols array of `element_size` bytes (the rule above).
/// Returns kArrayOk, kArrayBadDimensions (cols or element size 0), kArrayElementTooLarge or
/// kArrayTooManyPages. A zero-row array has one empty page.
int ComputePaging(std::uint32_t rows, std::uint32_t cols, std::uint32_t element_size,
                  ArrayPaging& paging);

/// A rows x cols array of fixed-size elements held in memory. Move-only.
class LargeArray {
 public:
  LargeArray() = default;
  LargeArray(LargeArray&&) noexcept = default;
  LargeArray& operator=(LargeArray&&) noexcept = default;
  LargeArray(const LargeArray&) = delete;
  LargeArray& operator=(const LargeArray&) = delete;

  /// Allocates a zero-filled array, replacing any previous contents. Zero rows are
  /// allowed (an empty array). On failure the array is left unallocated.
  int Create(std::uint32_t rows, std::uint32_t cols, std::uint32_t element_size);
  /// Releases the memory; the array becomes unallocated.
  void Free();

  bool allocated() const { return allocated_; }
  std::uint32_t rows() const { return rows_; }
  std::uint32_t cols() const { return cols_; }
  std::uint32_t element_size() const { return element_size_; }
  /// The paging of the array's current geometry.
  const ArrayPaging& paging() const { return paging_; }

  /// Copies element (row, col) into `out`, which must be element_size() bytes. On an
  /// index error `out` is zero-filled and the code is returned after the IndexErrorMode
  /// has been applied.
  int Get(std::uint32_t row, std::uint32_t col, std::span<std::uint8_t> out) const;
  /// Stores `in` (element_size() bytes) as element (row, col).
  int Put(std::uint32_t row, std::uint32_t col, std::span<const std::uint8_t> in);
  /// Zero-fills every element.
  void Clear();
  /// Changes the number of rows keeping the elements of the rows that stay; new rows are
  /// zero. On failure the array is unchanged.
  int ResizeRows(std::uint32_t rows);

  /// The file image of the array in the given form.
  std::vector<std::uint8_t> ToBytes(ArrayFileForm form) const;
  /// Writes the file image to `path` through a temporary file renamed over the old file.
  int Store(const std::filesystem::path& path, ArrayFileForm form) const;

  /// Replaces the array from a file image. `expected_element_size` 0 accepts any element
  /// size. The header values are taken as written, never recomputed; the image must hold
  /// every page it announces, so a short or lying header cannot make the array larger than
  /// its file. On failure the array is unchanged.
  int FromBytes(std::span<const std::uint8_t> bytes, ArrayFileForm form,
                std::uint32_t expected_element_size);
  /// Reads the file and loads it as FromBytes does.
  int Load(const std::filesystem::path& path, ArrayFileForm form,
           std::uint32_t expected_element_size);

 private:
  struct FreeDeleter {
    void operator()(std::uint8_t* p) const { std::free(p); }
  };
  /// Byte offset of element (row, col) in data_; indexes already checked.
  std::size_t Offset(std::uint32_t row, std::uint32_t col) const;
  int CheckIndex(std::uint32_t row, std::uint32_t col) const;

  std::unique_ptr<std::uint8_t, FreeDeleter> data_;
  bool allocated_ = false;
  std::uint32_t rows_ = 0;
  std::uint32_t cols_ = 0;
  std::uint32_t element_size_ = 0;
  ArrayPaging paging_;
};

}  // namespace poread::platform
