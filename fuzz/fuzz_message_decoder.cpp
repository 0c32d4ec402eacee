// Decodes arbitrary bytes as a message of either family with options taken from the
// first bytes (QWK texts also as UTF-8, marked or to be recognised), and checks what every
// decoded line must be: no line-end or zero bytes inside a line (a converted UTF-8 text may
// hold the cells 0x8D and the line-end byte as characters), byte 1 only at the start of a
// kludge line, and no line beyond its room.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "store/messages/message_decoder.h"

using namespace poread::store;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::uint8_t flags = data[0];
  DecodeOptions options;
  options.family = (flags & 0x01) != 0 ? BundleFamily::kQwk : BundleFamily::kOpp;
  options.strip_mode = (flags & 0x02) != 0;
  options.show_seen_by = (flags & 0x04) != 0;
  options.hide_kludges = (flags & 0x08) != 0;
  options.tab_width = (flags & 0x10) != 0 ? 5 : 0;
  options.line_end_char = (flags & 0x20) != 0 ? data[2] : kDefaultLineEndChar;
  options.width = data[1];
  options.end_marker = (flags & 0x40) != 0 ? "[END]" : "";
  if ((flags & 0x80) != 0) {
    options.charset = (data[2] & 0x01) != 0 ? TextCharset::kUtf8 : TextCharset::kUtf8IfValid;
  }
  const bool cells = options.charset != TextCharset::kCp437;
  const std::span<const std::uint8_t> bytes(data + 3, size - 3);

  DecodedMessage message = DecodeMessageBytes(bytes, options);
  for (const MessageLine& line : message.lines) {
    if (line.kind == LineKind::kEndMarker) continue;
    if (options.tab_width == 0 && line.text.size() > kMaxLineLength) std::abort();
    for (std::size_t i = 0; i < line.text.size(); ++i) {
      const auto b = static_cast<std::uint8_t>(line.text[i]);
      if (b == 0 || b == 10 || b == 13 || (b == 0x8D && !cells)) std::abort();
      // The line-end byte never survives, except in the texts the decoder puts in itself.
      const bool own_text = line.text == kScannedByLine || (options.tab_width != 0 && b == ' ');
      if (b == options.line_end_char && !own_text && !cells) std::abort();
      if (b == 1 && i != 0) std::abort();
    }
    if (line.kind == LineKind::kKludge && (options.hide_kludges || line.text.size() <= 2)) {
      std::abort();
    }
  }
  for (const KludgeKindInfo& info : KludgeKinds()) {
    if (message.kludges.Get(info.kind).size() > kKludgeValueCapacity) std::abort();
  }
  return 0;
}
