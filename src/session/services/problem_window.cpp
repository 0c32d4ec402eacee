#include "session/services/problem_window.h"

#include "platform/kit/notice.h"

namespace poread::session {

KitReportView::~KitReportView() {
  Close();
}

void KitReportView::Notice(const std::string& text, int seconds) {
  platform::TimedNotice(kit_, text, seconds);
}

void KitReportView::Open(const ReportWindow& w) {
  Close();
  const platform::Attr a = w.attribute;
  // The corners name the inside of the window; the frame goes around them, so the body's
  // 21 lines and the key prompt on the last inside row all fit.
  window_ =
      &kit_.windows().Open(platform::ScreenRect{w.top - 1, w.left - 1, w.bottom + 1, w.right + 1},
                           platform::kWinFrame | platform::kWinClear | platform::kWinSaveBeneath,
                           platform::WindowColors{a, a, a}, w.title);
  prompt_ = w;
  DrawPrompt();
}

void KitReportView::Line(int row, const std::string& text) {
  if (window_ != nullptr) window_->Write(platform::WindowPos{row, 1}, text);
}

void KitReportView::WaitKey() {
  kit_.WaitKey();
}

void KitReportView::ClearBody() {
  if (window_ == nullptr) return;
  window_->Clear();
  DrawPrompt();
}

void KitReportView::DrawPrompt() {
  kit_.screen().Write(platform::ScreenPos{prompt_.prompt_row, prompt_.prompt_column},
                      prompt_.prompt, prompt_.attribute);
}

void KitReportView::Close() {
  if (window_ == nullptr) return;
  if (kit_.windows().Top() == window_) kit_.windows().EraseTop();
  window_ = nullptr;
}

void KitReportView::Speak(const std::string& text) {
  kit_.Speak(text);
}

}  // namespace poread::session
