#include "form4_port.h"

#include <utility>

#include "form4_view.h"
#include "message_boxes.h"
#include "text/action_texts.h"
#include "text/notices.h"
#include "text/tr.h"

namespace sealdoor::ui {

std::string Form4Port::Password() const { return view_.Text1(); }
void Form4Port::ShowFile(Action action, std::string_view nopath) {
  SetCaption(Caption::Label18, text::Tr(text::TextsOf(action).operation));
  SetCaption(Caption::Label16, nopath);
}
// A window that paints every change (no frame to wait for) gets each at once.
void Form4Port::SetCaption(Caption which, std::string_view text) {
  if (frame_ == std::chrono::milliseconds::zero()) return view_.SetCaption(which, text);
  HeldCaption& c = captions_[static_cast<std::size_t>(which)];
  c.text.assign(text);
  c.held = true;
}
void Form4Port::SetBarWidth(Bar which, int twips) {
  if (frame_ == std::chrono::milliseconds::zero()) return view_.SetBarWidth(which, twips);
  bars_[static_cast<std::size_t>(which)] = twips;
}
void Form4Port::Flush() {
  for (std::size_t i = 0; i < captions_.size(); ++i)
    if (std::exchange(captions_[i].held, false)) view_.SetCaption(static_cast<Caption>(i), captions_[i].text);
  for (std::size_t i = 0; i < bars_.size(); ++i)
    if (const auto twips = std::exchange(bars_[i], std::nullopt)) view_.SetBarWidth(static_cast<Bar>(i), *twips);
}
void Form4Port::ShowProgress() {
  if (std::exchange(panelShown_, true)) return;
  // The panel appears with its file, and is painted at the next pause.
  Flush();
  view_.SetProgressVisible(true);
  last_ = {};
}
void Form4Port::Report(const Notice& notice) {
  Flush();  // the box comes up over the file it speaks of
  const text::NoticeText described = text::Describe(notice);
  const text::Message& m = described.message;
  if (!several_) {
    messages_.Show(m.text, m.style);
    return;
  }
  // In a list, and in a box among several files, each message names its file.
  const std::string named = described.namesFile ? m.text : text::NamedFile(notice.path, m.text);
  const bool first = failures_.empty() && notes_.empty();
  (notice.LeftAsItWas() ? failures_ : notes_).push_back(text::OneLine(named));
  if (first) messages_.Show(named, m.style);
}

std::optional<text::BatchSummary> Form4Port::TakeSummary(Action action, std::size_t done, std::size_t files) {
  if (failures_.size() + notes_.size() < 2) return std::nullopt;
  auto summary = text::Summary(action, done, files, failures_, notes_);
  failures_.clear();
  notes_.clear();
  return summary;
}
void Form4Port::Restart(bool severalFiles) {
  last_ = {};
  frame_ = view_.FrameInterval();
  for (auto& c : captions_) c.held = false;
  bars_ = {};
  panelShown_ = false;
  several_ = severalFiles;
  failures_.clear();
  notes_.clear();
}

void Form4Port::Yield() {
  const auto now = std::chrono::steady_clock::now();
  if (last_ != std::chrono::steady_clock::time_point{} && now - last_ < frame_) return;
  last_ = now;
  Flush();
  view_.Yield();
}

}  // namespace sealdoor::ui
