// Quotes arbitrary lines (message text after decoding): quoting must end, never write a
// kludge line, and never write a line of its own making longer than the quote width.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "store/reader/quoting.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const int width = 20 + data[0] % 120;
  std::vector<std::string> lines(1);
  for (std::size_t i = 1; i < size; ++i) {
    if (data[i] == '\n') {
      lines.emplace_back();
    } else if (lines.back().size() < 255) {
      lines.back().push_back(static_cast<char>(data[i]));
    }
  }
  const std::string prefix = poread::store::QuotePrefix("", "John Smith");
  for (const std::string& line : poread::store::QuoteLines(lines, width, prefix, "/EOF/")) {
    if (!line.empty() && line.front() == '\x01') std::abort();
    const bool kept_quote = line.substr(0, 7).find(">>") != std::string::npos;
    if (!kept_quote && line.size() > static_cast<std::size_t>(width)) std::abort();
  }
  return 0;
}
