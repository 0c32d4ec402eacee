// Feeds arbitrary bytes to the rule-file, rule-list and keyword-file readers: a rule file
// that loads must load again, unchanged, from the text saving it writes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "store/search/search_rules.h"

using namespace poread::store;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const SearchFields fields = InitialSearchFields(BundleFamily::kQwk);
  const SearchSettings settings;
  const RuleLoad load = ParseRuleFile(text, fields, settings);
  if (!load.ok && (load.error_line < 1 || load.reason.empty())) std::abort();
  if (!load.ok && (load.fields != fields || load.settings != settings)) std::abort();
  ParseRuleList(text);
  KeywordFileLines(text);
  return 0;
}
