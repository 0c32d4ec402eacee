#pragma once
// Problem reports shown in their coloured window of the kit.

#include <string>

#include "platform/kit/kit.h"
#include "session/services/problem_report.h"

namespace poread::session {

/// A ReportView drawing the report window on the kit's screen: the window in the kind's
/// colour around the report's area, its title in the top frame, body lines from the
/// area's first row and the key prompt on its last, a key wait per page. One-line notices
/// use the kit's timed notice.
class KitReportView final : public ReportView {
 public:
  explicit KitReportView(platform::Kit& kit) : kit_(kit) {}
  ~KitReportView() override;

  void Notice(const std::string& text, int seconds) override;
  void Open(const ReportWindow& window) override;
  void Line(int row, const std::string& text) override;
  void WaitKey() override;
  void ClearBody() override;
  void Close() override;
  void Speak(const std::string& text) override;

 private:
  void DrawPrompt();

  platform::Kit& kit_;
  ReportWindow prompt_;
  platform::Window* window_ = nullptr;
};

}  // namespace poread::session
