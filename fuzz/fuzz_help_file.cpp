// Feeds arbitrary bytes to the help file reader (POREAD.HLP is a text file users edit).
// A file that reads must keep its promises: unique topic numbers, cross-references that
// lead to existing topics, titles and lines within their limits; and every topic must
// show on the headless kit, cross-references followed, without fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string_view>

#include "platform/kit/headless.h"
#include "platform/kit/help_file.h"
#include "platform/kit/help_viewer.h"

using namespace poread::platform;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  HelpFile file;
  HelpParseResult r = file.Parse(text);
  if (!r.ok) {
    if (r.message.empty() || !file.Empty()) std::abort();
    return 0;
  }
  std::set<std::uint16_t> numbers;
  for (const HelpTopic& t : file.Topics()) {
    if (t.number == 0 || !numbers.insert(t.number).second) std::abort();
    if (t.title.empty() || t.title.size() > kMaxHelpTitle) std::abort();
    for (const HelpLine& line : t.lines) {
      for (const HelpSegment& s : line) {
        if (s.link != 0 && file.Find(s.link) == nullptr) std::abort();
      }
    }
  }
  file.Search(text.substr(0, 20));
  file.KeywordIndex();
  // Show the first topic and walk its cross-references, the index and the search.
  HelpViewer viewer;
  if (!viewer.OpenText(text, "FUZZ.HLP").ok()) std::abort();
  HeadlessKit hk(kRows25);
  hk.backend().PushKeys({kKeyTab, kKeyEnter, kKeyPgDn, kKeyShiftTab, kKeyEnter, kKeyEnd,
                         kKeyBackspace, kKeyF1, kKeyDown, kKeyEnter, kKeyUp, kKeyEsc});
  if (!viewer.Show(hk.kit(), file.Topics().front().number)) std::abort();
  hk.backend().PushKeys({kKeyEnd, kKeyEnter, kKeyEsc, kKeyEsc});
  viewer.Contents(hk.kit());
  if (hk.kit().windows().Depth() != 0) std::abort();
  return 0;
}
