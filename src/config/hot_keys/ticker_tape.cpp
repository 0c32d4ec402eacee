/*
 * Keeps a looping text and shows a slice of it on the screen's last row. Append fills the tape and
 * starts it, Step moves the slice once enough ticks have passed, and Reset stops and blanks it.
 */
#include "config/hot_keys/ticker_tape.h"

#include <fstream>

#include "platform/os/dos_files.h"

namespace poread::config {

void TickerTape::Reset(platform::Screen& screen) {
  tape_.clear();
  position_ = 0;
  active_ = false;
  Draw(screen);
}

bool TickerTape::Append(std::string_view line, std::uint32_t now) {
  // The trailing stops count too, so an empty tape takes a line of at most 980 bytes.
  if (line.empty() || tape_.size() + line.size() + kLineEnd.size() > kCapacity) return false;
  tape_.append(line);
  tape_.append(kLineEnd);
  active_ = true;
  last_step_ = now;
  return true;
}

int TickerTape::Load(const std::string& file, std::uint32_t now) {
  std::optional<std::filesystem::path> path = platform::ResolveNoCase(file);
  if (!path) return 0;
  std::ifstream in(*path, std::ios::binary);
  int added = 0;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (Append(line, now)) ++added;
  }
  return added;
}

std::string TickerTape::FieldText() const {
  std::string text;
  if (tape_.empty() || position_ == 0) return std::string(kFieldWidth, ' ');
  // Turns the 1-based position into an index. With a 40-byte tape and position 30 the field shows
  // characters 30 to 40, then 1 to 18.
  std::size_t at = position_ - 1;
  for (int i = 0; i < kFieldWidth; ++i) {
    text += tape_[at];
    at = (at + 1) % tape_.size();
  }
  return text;
}

void TickerTape::Draw(platform::Screen& screen) const {
  screen.Write(platform::ScreenPos{screen.Rows(), kFieldColumn}, FieldText(), kFieldAttr);
}

void TickerTape::Step(platform::Screen& screen, std::uint32_t now) {
  if (!active_ || tape_.empty()) return;
  if (now - last_step_ < static_cast<std::uint32_t>(delay_)) return;
  last_step_ = now;
  position_ = position_ >= tape_.size() ? 1 : position_ + 1;
  Draw(screen);
}

}  // namespace poread::config
