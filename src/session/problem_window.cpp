#include "session/problem_window.h"

#include "platform/notice.h"

namespace poread::session {

KitReportView::~KitReportView() { Close(); }

void KitReportView::Notice(const std::string& text, int seconds) {
  platform::TimedNotice(kit_, text, seconds);
}

void KitReportView::Open(const ReportWindow& w) {
  Close();
  const platform::Attr a = w.attribute;
  window_ = &kit_.windows().Open(
      platform::ScreenRect{w.top, w.left, w.bottom, w.right},
      platform::kWinFrame | platform::kWinClear | platform::kWinSaveBeneath,
      platform::WindowColors{a, a, a}, w.title);
  // The prompt sits on the bottom frame line, given in screen columns.
  kit_.screen().Write(platform::ScreenPos{w.prompt_row, w.prompt_column}, w.prompt, a);
}

void KitReportView::Line(int row, const std::string& text) {
  if (window_ != nullptr) window_->Write(platform::WindowPos{row, 1}, text);
}

void KitReportView::WaitKey() { kit_.WaitKey(); }

void KitReportView::ClearBody() {
  if (window_ != nullptr) window_->Clear();
}

void KitReportView::Close() {
  if (window_ == nullptr) return;
  if (kit_.windows().Top() == window_) kit_.windows().EraseTop();
  window_ = nullptr;
}

void KitReportView::Speak(const std::string&) {
  // Spoken output joins when the speech interface is wired to the desktop; the lines are
  // on the screen for a screen reader meanwhile.
}

}  // namespace poread::session
