/*
 * Builds an archiver's command line from a template and a list of words. The flag in a SpecWord
 * tells ShellWord whether to rewrite the word as a mask or keep it as a name. The words are quoted
 * and joined first, and Substitute then puts them in place of the markers. The display variant
 * shares that last step but skips the quoting.
 */
#include "intake/archives/archive_command.h"

#include <algorithm>

#include "config/runner/shell_words.h"
#include "platform/os/dos_files.h"
#include "platform/text/text.h"

namespace poread::intake {
namespace {

std::string ShellWord(const SpecWord& word) {
  if (word.program_mask) return ShellQuote(UnixMask(word.text));
  // The name "-x.txt" becomes './-x.txt', which is still the same file. Masks return above and get
  // no such prefix.
  if (!word.text.empty() && word.text.front() == '-') return ShellQuote("./" + word.text);
  return ShellQuote(word.text);
}

// The substitution itself. Positions are taken from the template, so text put in for
// "%1" is never searched for "%2".
std::string Substitute(std::string_view tmpl, std::string_view archive, std::string_view spec) {
  const std::size_t p2 = tmpl.find("%2");
  const std::size_t p1 = tmpl.find("%1");
  std::string out;
  if (p2 != std::string_view::npos && p2 >= 1) {
    std::size_t pos = 0;
    // npos is the largest position, so a missing "%1" sorts second and the loop skips it.
    const std::size_t first = std::min(p1, p2);
    const std::size_t second = std::max(p1, p2);
    for (const std::size_t at : {first, second}) {
      if (at == std::string_view::npos) continue;
      out.append(tmpl.substr(pos, at - pos));
      out.append(at == p1 ? archive : spec);
      pos = at + 2;
    }
    out.append(tmpl.substr(pos));
    return out;
  }
  if (p1 == std::string_view::npos) return std::string(tmpl);
  out.append(tmpl.substr(0, p1));
  out.append(archive);
  // An empty specification must not leave an extra blank after the archive.
  if (!spec.empty()) {
    out.push_back(' ');
    out.append(spec);
  }
  out.append(tmpl.substr(p1 + 2));
  return out;
}

}  // namespace

FileSpec ProgramMasks(std::string_view masks) {
  FileSpec spec;
  for (const std::string_view w : platform::SplitAtBlanksAndTabs(masks))
    spec.push_back({std::string(w), true});
  return spec;
}

SpecWord LiteralName(std::string_view name) {
  return {std::string(name), false};
}

FileSpec NamesMatching(std::string_view masks, const std::filesystem::path& dir) {
  FileSpec spec;
  for (const std::string_view mask : platform::SplitAtBlanksAndTabs(masks)) {
    for (const platform::DirEntry& entry : platform::FindFiles(dir, mask)) {
      // With the masks "*.DAT A*" the file A.DAT is found twice and keeps its first place.
      const bool seen = std::any_of(spec.begin(), spec.end(),
                                    [&](const SpecWord& w) { return w.text == entry.name; });
      if (!seen) spec.push_back(LiteralName(entry.name));
    }
  }
  return spec;
}

std::string ShellQuote(std::string_view text) {
  return config::SingleQuoted(text);
}

std::string UnixMask(std::string_view dos_mask) {
  // The length is tested first because substr throws when the start lies past the end. "A.*" does
  // not end in "*.*" and stays unchanged.
  if (dos_mask.size() >= 3 && dos_mask.substr(dos_mask.size() - 3) == "*.*") {
    dos_mask.remove_suffix(2);
  }
  return std::string(dos_mask);
}

std::string SubstituteArchiveCommand(std::string_view command_template,
                                     std::string_view archive_path, const FileSpec& spec) {
  std::string spec_text;
  for (const SpecWord& word : spec) {
    if (!spec_text.empty()) spec_text.push_back(' ');
    spec_text.append(ShellWord(word));
  }
  return Substitute(command_template, ShellQuote(archive_path), spec_text);
}

std::string SubstituteForDisplay(std::string_view command_template, std::string_view archive_path,
                                 std::string_view spec) {
  return Substitute(command_template, archive_path, spec);
}

}  // namespace poread::intake
