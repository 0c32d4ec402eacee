/*
 * Turns the speech file into optional texts and then into switches. LoadSpeechFile splits the file
 * into lines, ParseSpeechFile assigns the lines after each known name to a field, and
 * ApplySpeechFile later reads the words of two of those fields. Absent and empty differ
 * throughout: an absent field leaves its switches alone, an empty one turns them off.
 */
#include "platform/speech/speech_file.h"

#include <algorithm>
#include <fstream>

namespace poread::platform {
namespace {

constexpr std::size_t kLineLimit = 255;
constexpr std::size_t kPacketLoaderLines = 4;

// The one-line sections and where their value goes.
struct Section {
  std::string_view name;
  std::optional<std::string> SpeechFile::*value;
};

// Each row ties a name to a member pointer, so a further one-line section needs a field and a row
// but no new parsing code.
constexpr Section kSections[] = {
    {"[TITLE]", &SpeechFile::title},
    {"[YES NO PROMPT]", &SpeechFile::yes_no_prompt},
    {"[CHOICE PROMPT]", &SpeechFile::choice_prompt},
    {"[MESSAGE LIST]", &SpeechFile::message_list},
    {"[READER HEADER]", &SpeechFile::reader_header},
    {"[AUTO BULLETIN]", &SpeechFile::auto_bulletin},
    {"[NEW FILES]", &SpeechFile::new_files},
    {"[OPTIONAL BULLETIN]", &SpeechFile::optional_bulletin},
    {"[SELECTED AREA]", &SpeechFile::selected_area},
    {"[QUOTER PROMPT]", &SpeechFile::quoter_prompt},
    {"[TALKING CURSOR]", &SpeechFile::talking_cursor},
    {"[READER TEXT]", &SpeechFile::reader_text},
};

constexpr std::string_view kPacketLoader = "[PACKET LOADER]";

// A value line as kept: without the carriage return a DOS line end leaves, at most one
// file line long.
std::string ValueLine(const std::string& line) {
  std::string_view text = line;
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.remove_suffix(1);
  return std::string(text.substr(0, kLineLimit));
}

// The words count anywhere in the line, as the file's authors write them ("MENU FORM",
// "MENU,FORM").
bool HasWord(std::string_view line, std::string_view word) {
  return line.find(word) != std::string_view::npos;
}

}  // namespace

SpeechFile ParseSpeechFile(const std::vector<std::string>& lines) {
  SpeechFile file;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string name = ValueLine(lines[i]);
    if (name == kPacketLoader) {
      // A repeated section replaces the earlier lines instead of adding to them.
      file.packet_loader.clear();
      // The lines are taken unseen, so one that looks like a section name is still loader text.
      for (std::size_t k = 1; k <= kPacketLoaderLines && i + 1 < lines.size(); ++k) {
        file.packet_loader.push_back(ValueLine(lines[++i]));
      }
      continue;
    }
    const auto section = std::find_if(std::begin(kSections), std::end(kSections),
                                      [&name](const Section& s) { return s.name == name; });
    // A name on the last line has no value, and its field stays as it was.
    if (section != std::end(kSections) && i + 1 < lines.size()) {
      // Advancing i uses up the value line, so it is never tested as a name; a repeated section
      // keeps its last value.
      file.*(section->value) = ValueLine(lines[++i]);
    }
  }
  return file;
}

std::optional<SpeechFile> LoadSpeechFile(const std::string& path) {
  // Binary mode leaves carriage returns in the lines; ValueLine strips them.
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(std::move(line));
  return ParseSpeechFile(lines);
}

void ApplySpeechFile(const SpeechFile& file, SpeechSwitches& switches) {
  // For "MENU,FORM" menus and forms go on and the other three go off; help is not touched.
  if (file.talking_cursor) {
    const std::string& words = *file.talking_cursor;
    switches.menus = HasWord(words, "MENU");
    switches.pick_lists = HasWord(words, "PICK_LIST");
    switches.message_list = HasWord(words, "MESSAGE_LIST");
    switches.reader = HasWord(words, "READER");
    switches.forms = HasWord(words, "FORM");
  }
  if (file.reader_text) {
    const std::string& words = *file.reader_text;
    switches.scroll_top = HasWord(words, "SCROLL_TOP");
    switches.first_page = HasWord(words, "FULL_PAGE");
  }
}

}  // namespace poread::platform
