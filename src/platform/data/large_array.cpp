/*
 * Keeps a two-dimensional array in one contiguous row-major block and converts it to and from a
 * file image cut into pages. Page geometry is computed when the array is created or resized, or
 * taken from the header when it is loaded, and it matters only to the file image, not to element
 * access. Store builds the image and swaps it in by rename; Load reads a file into memory and
 * hands it to FromBytes, which checks it before touching the array. Element access goes through
 * one index check that also applies the program-wide error mode.
 */
#include "platform/data/large_array.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "platform/data/byte_io.h"

namespace poread::platform {
namespace {

// Indexed directly by ArrayError, so the order and count must follow that enum.
constexpr std::array<std::string_view, 18> kErrorTexts = {
    "No error",
    "Row index out of range",
    "Column index out of range",
    "Insufficient memory to allocate array",
    "Invalid array dimensions",
    "Element size too large for an array page",
    "Array needs more than 16374 pages",
    "Array not allocated",
    "Element size does not match the array",
    "Unable to create array file",
    "Error writing array file",
    "Error closing array file",
    "Unable to open array file",
    "Error reading array file",
    "Not an array file of the expected kind",
    "Array file header is invalid",
    "Array file is truncated",
    "Unable to replace the old array file",
};

// Seven uint16 fields. The signature below is a length byte plus six characters, and the VARRAY
// form adds an int32 total size between the two.
constexpr std::size_t kGeometryBytes = 14;
constexpr std::size_t kSignatureBytes = 7;
constexpr std::size_t kVarrayHeaderBytes = kGeometryBytes + 4 + kSignatureBytes;  // 25
constexpr std::size_t kRarrayHeaderBytes = kGeometryBytes + kSignatureBytes;      // 21
// The largest file either form can describe; anything bigger is not one of ours.
constexpr std::uint64_t kLargestArrayFile =
    kVarrayHeaderBytes + std::uint64_t{kArrayMaxPages} * (4 + kArrayPageBytes);

IndexErrorMode& Mode() {
  // A function-local static is built on first use, so the mode can be used even during static
  // initialisation elsewhere.
  static IndexErrorMode mode;
  return mode;
}

std::string_view SignatureText(ArrayFileForm form) {
  // Both names must stay six characters long, because the writer uses a field of capacity 6 and
  // the loader insists on length 6.
  return form == ArrayFileForm::kVarray ? "VARRAY" : "RARRAY";
}

std::uint64_t CeilDiv(std::uint64_t a, std::uint64_t b) {
  return (a + b - 1) / b;
}

// Pages along one dimension of `count` items of `item_bytes` each: the number of pages and
// the items per page. False when the page count would exceed `page_limit`.
bool PageDimension(std::uint64_t count, std::uint64_t item_bytes, std::uint64_t page_limit,
                   std::uint32_t& pages, std::uint32_t& per_page) {
  // A count of 0 also ends here, giving one page with zero items.
  if (count * item_bytes <= kArrayPageBytes) {
    pages = 1;
    per_page = static_cast<std::uint32_t>(count);
    return true;
  }
  // The quotient is a lower bound, since items may not be split across pages. For 3 items of 40000
  // bytes it is 2, but two items on a page need 80000 bytes, so p grows to 3 with one item each.
  // The loop relies on item_bytes fitting a page: at p = count a single item is left per page.
  std::uint64_t p = CeilDiv(count * item_bytes, kArrayPageBytes);
  while (p <= page_limit && CeilDiv(count, p) * item_bytes > kArrayPageBytes) ++p;
  if (p > page_limit) return false;
  pages = static_cast<std::uint32_t>(p);
  per_page = static_cast<std::uint32_t>(CeilDiv(count, p));
  return true;
}

void ApplyIndexErrorMode(int code) {
  const IndexErrorMode& mode = Mode();
  std::string_view text = ArrayErrorText(code);
  // Halting takes precedence over reporting. If halting is on but no callback is set, the report
  // branch still gets its chance.
  if (mode.halt_on_error && mode.halt) {
    mode.halt(code, text);
  } else if (mode.report_errors && mode.report) {
    mode.report(code, text);
  }
}

// Writes all of `bytes` to `fd`; false on any failure.
bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // write may accept fewer bytes than offered, so the loop continues from where it stopped.
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The permission bits a replacement file gets: those of the file it replaces, else the
// usual ones for a new file.
mode_t ReplacementMode(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) return st.st_mode & 07777;
  // The umask can be read only by setting it, hence the immediate restore. A mask of 022 gives
  // 0644.
  mode_t mask = ::umask(0);
  ::umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

}  // namespace

std::string_view ArrayErrorText(int code) {
  if (code < 0 || code >= static_cast<int>(kErrorTexts.size())) return "Unknown array error";
  return kErrorTexts[static_cast<std::size_t>(code)];
}

void SetIndexErrorMode(IndexErrorMode mode) {
  Mode() = std::move(mode);
}

const IndexErrorMode& GetIndexErrorMode() {
  return Mode();
}

// Columns are paged first because the width of a row inside a page depends on the columns per
// page. For 1000 rows of 100 four-byte elements, a row is 400 bytes, 400000 bytes need 7 pages,
// and each holds 143 rows, or 57200 bytes. The output is written only on success.
int ComputePaging(std::uint32_t rows, std::uint32_t cols, std::uint32_t element_size,
                  ArrayPaging& paging) {
  if (cols == 0 || element_size == 0) return kArrayBadDimensions;
  if (element_size > kArrayPageBytes) return kArrayElementTooLarge;
  ArrayPaging p;
  if (!PageDimension(cols, element_size, kArrayMaxPages, p.col_pages, p.cols_per_page)) {
    return kArrayTooManyPages;
  }
  std::uint64_t row_bytes = std::uint64_t{p.cols_per_page} * element_size;
  // Dividing the limit by the column pages keeps the product of both counts within kArrayMaxPages.
  // With 2 column pages, at most 8187 row pages are allowed.
  if (!PageDimension(rows, row_bytes, kArrayMaxPages / p.col_pages, p.row_pages, p.rows_per_page)) {
    return kArrayTooManyPages;
  }
  p.page_bytes = static_cast<std::uint32_t>(p.rows_per_page * row_bytes);
  paging = p;
  return kArrayOk;
}

int LargeArray::Create(std::uint32_t rows, std::uint32_t cols, std::uint32_t element_size) {
  // The old contents go first, so they are lost even when the new dimensions are refused.
  Free();
  ArrayPaging paging;
  if (int rc = ComputePaging(rows, cols, element_size, paging); rc != kArrayOk) return rc;
  // ComputePaging has bounded this: the elements fit in 16374 pages of 65519 bytes, a little over
  // 1 GB.
  std::size_t bytes = std::size_t{rows} * cols * element_size;
  // calloc(0) may legally return null; an empty array still counts as allocated.
  std::uint8_t* mem = static_cast<std::uint8_t*>(std::calloc(bytes == 0 ? 1 : bytes, 1));
  if (mem == nullptr) return kArrayNoMemory;
  data_.reset(mem);
  allocated_ = true;
  rows_ = rows;
  cols_ = cols;
  element_size_ = element_size;
  paging_ = paging;
  return kArrayOk;
}

void LargeArray::Free() {
  data_.reset();
  allocated_ = false;
  rows_ = cols_ = element_size_ = 0;
  paging_ = {};
}

std::size_t LargeArray::Offset(std::uint32_t row, std::uint32_t col) const {
  // Widening row first makes the whole product a size_t calculation. Offset(rows_, 0) is therefore
  // the size of the block, which Clear and ResizeRows use.
  return (std::size_t{row} * cols_ + col) * element_size_;
}

int LargeArray::CheckIndex(std::uint32_t row, std::uint32_t col) const {
  // An unallocated array returns its code without applying the error mode; that is reserved for
  // bad indexes. When both indexes are bad, the row is the one reported.
  if (!allocated_) return kArrayNotAllocated;
  int code = kArrayOk;
  if (row >= rows_) {
    code = kArrayRowOutOfRange;
  } else if (col >= cols_) {
    code = kArrayColumnOutOfRange;
  }
  if (code != kArrayOk) ApplyIndexErrorMode(code);
  return code;
}

int LargeArray::Get(std::uint32_t row, std::uint32_t col, std::span<std::uint8_t> out) const {
  if (int rc = CheckIndex(row, col); rc != kArrayOk) {
    std::fill(out.begin(), out.end(), std::uint8_t{0});
    return rc;
  }
  if (out.size() != element_size_) {
    // The caller's buffer is cleared here too, whatever its size, so it holds no stale data after
    // a failed Get.
    std::fill(out.begin(), out.end(), std::uint8_t{0});
    return kArrayElementSizeMismatch;
  }
  std::memcpy(out.data(), data_.get() + Offset(row, col), element_size_);
  return kArrayOk;
}

int LargeArray::Put(std::uint32_t row, std::uint32_t col, std::span<const std::uint8_t> in) {
  if (int rc = CheckIndex(row, col); rc != kArrayOk) return rc;
  if (in.size() != element_size_) return kArrayElementSizeMismatch;
  std::memcpy(data_.get() + Offset(row, col), in.data(), element_size_);
  return kArrayOk;
}

void LargeArray::Clear() {
  if (allocated_ && rows_ != 0) std::memset(data_.get(), 0, Offset(rows_, 0));
}

int LargeArray::ResizeRows(std::uint32_t rows) {
  if (!allocated_) return kArrayNotAllocated;
  // Returning early also keeps the paging as it is. Any other row count recomputes it, replacing
  // geometry that came from a file header.
  if (rows == rows_) return kArrayOk;
  ArrayPaging paging;
  if (int rc = ComputePaging(rows, cols_, element_size_, paging); rc != kArrayOk) return rc;
  std::size_t old_bytes = Offset(rows_, 0);
  std::size_t new_bytes = std::size_t{rows} * cols_ * element_size_;
  std::uint8_t* mem = static_cast<std::uint8_t*>(std::calloc(new_bytes == 0 ? 1 : new_bytes, 1));
  if (mem == nullptr) return kArrayNoMemory;
  // With the column count unchanged, each row keeps its byte offset, so one copy of the shared
  // prefix is enough. Rows added after it stay zero from calloc.
  std::memcpy(mem, data_.get(), std::min(old_bytes, new_bytes));
  data_.reset(mem);
  rows_ = rows;
  paging_ = paging;
  return kArrayOk;
}

std::vector<std::uint8_t> LargeArray::ToBytes(ArrayFileForm form) const {
  std::vector<std::uint8_t> out;
  // An unallocated array gives an empty image, which FromBytes would refuse as truncated.
  if (!allocated_) return out;
  const ArrayPaging& p = paging_;
  const std::uint32_t pages = p.page_count();
  const std::size_t header = form == ArrayFileForm::kVarray
                                 ? kVarrayHeaderBytes + 4 * std::size_t{pages}
                                 : kRarrayHeaderBytes;
  out.reserve(header + std::size_t{pages} * p.page_bytes);
  ByteWriter w(out);
  // Paging from ComputePaging fits these uint16 fields, as a page is at most 65519 bytes and there
  // are at most 16374 pages.
  w.U16(static_cast<std::uint16_t>(p.rows_per_page));
  w.U16(static_cast<std::uint16_t>(p.cols_per_page));
  w.U16(static_cast<std::uint16_t>(p.row_pages));
  w.U16(static_cast<std::uint16_t>(p.col_pages));
  w.U16(static_cast<std::uint16_t>(element_size_));
  w.U16(static_cast<std::uint16_t>(p.page_bytes));
  w.U16(static_cast<std::uint16_t>(pages));
  if (form == ArrayFileForm::kVarray) {
    w.I32(
        static_cast<std::int32_t>(std::uint64_t{pages} * (p.page_bytes + 4) + kVarrayHeaderBytes));
  }
  w.PString(SignatureText(form), 6);
  if (form == ArrayFileForm::kVarray) {
    for (std::uint32_t i = 0; i < pages; ++i) {
      // Offsets count from the start of the image. Two pages of 100 bytes give a header of 25 + 8
      // = 33 bytes and offsets 33 and 133.
      w.I32(static_cast<std::int32_t>(header + std::uint64_t{i} * p.page_bytes));
    }
  }
  // Pages: column pages outermost, then row pages; each page row by row.
  for (std::uint32_t cp = 0; cp < p.col_pages; ++cp) {
    for (std::uint32_t rp = 0; rp < p.row_pages; ++rp) {
      for (std::uint32_t r = 0; r < p.rows_per_page; ++r) {
        std::uint32_t row = rp * p.rows_per_page + r;
        for (std::uint32_t c = 0; c < p.cols_per_page; ++c) {
          std::uint32_t col = cp * p.cols_per_page + c;
          // Rounding up can leave slots past the array. 1000 rows in 7 pages of 143 make 1001
          // slots, so the last row is written as zeros, and loading the file gives 1001 rows.
          if (row < rows_ && col < cols_) {
            w.Bytes({data_.get() + Offset(row, col), element_size_});
          } else {
            out.insert(out.end(), element_size_, std::uint8_t{0});
          }
        }
      }
    }
  }
  return out;
}

int LargeArray::Store(const std::filesystem::path& path, ArrayFileForm form) const {
  if (!allocated_) return kArrayNotAllocated;
  std::vector<std::uint8_t> bytes = ToBytes(form);
  // The temporary file sits beside the target because rename cannot cross file systems. mkstemp
  // replaces the six X characters in place, so temp then holds the real name.
  std::string temp = path.string() + ".XXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) return kArrayFileCreate;
  ::fchmod(fd, ReplacementMode(path));
  // Syncing before the rename puts the data on disk before the final name points at it. On failure
  // the temporary file is removed and the old file stays as it was.
  if (!WriteAll(fd, bytes) || ::fsync(fd) != 0) {
    ::close(fd);
    ::unlink(temp.c_str());
    return kArrayFileWrite;
  }
  // close can report a late write error, so it is checked while the old file is still in place.
  if (::close(fd) != 0) {
    ::unlink(temp.c_str());
    return kArrayFileClose;
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    ::unlink(temp.c_str());
    return kArrayFileReplace;
  }
  return kArrayOk;
}

int LargeArray::FromBytes(std::span<const std::uint8_t> bytes, ArrayFileForm form,
                          std::uint32_t expected_element_size) {
  const bool varray = form == ArrayFileForm::kVarray;
  const std::size_t fixed = varray ? kVarrayHeaderBytes : kRarrayHeaderBytes;
  if (bytes.size() < fixed) return kArrayFileTruncated;
  ByteReader r(bytes);
  ArrayPaging p;
  // The size check above covers the fields up to and including the signature, so these reads
  // cannot run short.
  p.rows_per_page = r.U16();
  p.cols_per_page = r.U16();
  p.row_pages = r.U16();
  p.col_pages = r.U16();
  const std::uint32_t element_size = r.U16();
  p.page_bytes = r.U16();
  const std::uint32_t pages = r.U16();
  // Read just to move past the field; its value is not used.
  if (varray) r.I32();  // total size: the page offsets say where everything is
  const std::uint8_t sig_len = r.U8();
  const std::vector<std::uint8_t> sig = r.Bytes(6);
  // Tested before the geometry, so an image of the other form is reported as the wrong kind rather
  // than as a bad header.
  if (sig_len != 6 || std::string_view(reinterpret_cast<const char*>(sig.data()), sig.size()) !=
                          SignatureText(form)) {
    return kArrayFileSignature;
  }
  // Zero rows per page is accepted, since that is how an array without rows is written. The
  // product is taken in 64 bits so that it cannot wrap and match page_bytes by accident.
  if (element_size == 0 || p.cols_per_page == 0 || p.row_pages == 0 || p.col_pages == 0 ||
      pages != p.page_count() || pages > kArrayMaxPages ||
      std::uint64_t{p.rows_per_page} * p.cols_per_page * element_size != p.page_bytes) {
    return kArrayFileHeader;
  }
  if (expected_element_size != 0 && element_size != expected_element_size) {
    return kArrayElementSizeMismatch;
  }
  // Where each page starts in the image.
  std::vector<std::uint64_t> starts(pages);
  if (varray) {
    if (bytes.size() < fixed + 4 * std::size_t{pages}) return kArrayFileTruncated;
    for (std::uint32_t i = 0; i < pages; ++i) {
      std::int32_t at = r.I32();
      // A negative offset would turn into a huge unsigned one in the cast below.
      if (at < 0) return kArrayFileHeader;
      starts[i] = static_cast<std::uint64_t>(at);
    }
  } else {
    for (std::uint32_t i = 0; i < pages; ++i) starts[i] = fixed + std::uint64_t{i} * p.page_bytes;
  }
  // Pages may not share bytes: the image must hold every page it announces, so the array
  // is never larger than its file.
  const std::uint64_t table_end = varray ? fixed + 4 * std::uint64_t{pages} : fixed;
  // The subtraction cannot wrap, because the image was already found to be at least table_end
  // bytes long.
  if (std::uint64_t{pages} * p.page_bytes > bytes.size() - table_end) return kArrayFileTruncated;
  for (std::uint64_t at : starts) {
    // Offsets come from the file and may be in any order, so each page is checked against the end
    // of the image.
    if (at + p.page_bytes > bytes.size()) return kArrayFileTruncated;
  }

  // Built in a separate object and moved over at the end, so a failed allocation leaves the
  // current array intact.
  LargeArray loaded;
  const std::uint32_t rows = p.rows_per_page * p.row_pages;
  const std::uint32_t cols = p.cols_per_page * p.col_pages;
  const std::size_t total = std::size_t{rows} * cols * element_size;
  std::uint8_t* mem = static_cast<std::uint8_t*>(std::calloc(total == 0 ? 1 : total, 1));
  if (mem == nullptr) return kArrayNoMemory;
  loaded.data_.reset(mem);
  loaded.allocated_ = true;
  loaded.rows_ = rows;
  loaded.cols_ = cols;
  loaded.element_size_ = element_size;
  loaded.paging_ = p;
  for (std::uint32_t cp = 0; cp < p.col_pages; ++cp) {
    for (std::uint32_t rp = 0; rp < p.row_pages; ++rp) {
      const std::uint8_t* page = bytes.data() + starts[cp * p.row_pages + rp];
      for (std::uint32_t rr = 0; rr < p.rows_per_page; ++rr) {
        std::uint32_t row = rp * p.rows_per_page + rr;
        std::uint32_t col = cp * p.cols_per_page;
        // A page holds just a slice of each row when there are several column pages, so one slice
        // is copied at a time to its place in the full row.
        std::memcpy(mem + loaded.Offset(row, col),
                    page + std::size_t{rr} * p.cols_per_page * element_size,
                    std::size_t{p.cols_per_page} * element_size);
      }
    }
  }
  *this = std::move(loaded);
  return kArrayOk;
}

int LargeArray::Load(const std::filesystem::path& path, ArrayFileForm form,
                     std::uint32_t expected_element_size) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return kArrayFileOpen;
  struct stat st {};
  // Only a regular file has a size that can be relied on to dimension the buffer.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return kArrayFileOpen;
  }
  // Checked before the buffer is allocated, so an oversized file costs no memory.
  if (static_cast<std::uint64_t>(st.st_size) > kLargestArrayFile) {
    ::close(fd);
    return kArrayFileHeader;
  }
  std::vector<std::uint8_t> bytes;
  bytes.resize(static_cast<std::size_t>(st.st_size));
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A zero read means the file became shorter after fstat; the count check below turns that into
    // a read error. An empty file passes that check and FromBytes reports it as truncated.
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (done != bytes.size()) return kArrayFileRead;
  return FromBytes(bytes, form, expected_element_size);
}

}  // namespace poread::platform
