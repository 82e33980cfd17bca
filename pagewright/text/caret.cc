/*
 * Keeps a blinking caret as a segment between two points. The constructor hands the host timer a
 * pointer to this object, and each tick calls CaretTimerProc, which flips the visible flag and
 * asks the notifier to repaint. SetCaret stores new points and shows the caret at once. Draw
 * strokes the segment only while visible. Release deletes the object, and the destructor releases
 * the timer, so ticks stop with the caret.
 */
#include "pagewright/text/caret.h"

#include <new>

#include "pagewright/host/host_calls.h"
#include "pagewright/host/host_owned.h"

namespace pagewright {

CTE_Caret::CTE_Caret(IApp* app, ICaret_Notify* notify) : app_(app), notify_(notify) {
  // The timer runs for the caret's whole life.
  timer_ = app_ != nullptr ? app_->CreateTimer(&CTE_Caret::CaretTimerProc, this) : nullptr;
  if (timer_ != nullptr) timer_->Start(500);
}

CTE_Caret::~CTE_Caret() {
  if (timer_ != nullptr) timer_->Release();
}

void CTE_Caret::CaretTimerProc(void* data) {
  auto* caret = static_cast<CTE_Caret*>(data);
  if (caret == nullptr) return;
  // Each tick flips between 0 and 1 and repaints at the last points SetCaret stored.
  caret->visible_ = caret->visible_ != 0 ? 0 : 1;
  if (caret->notify_ != nullptr) caret->notify_->InvalidateCaret(caret->head_, caret->foot_);
}

void CTE_Caret::SetCaret(const CVTPoint& head, const CVTPoint& foot) {
  head_ = head;
  foot_ = foot;
  // A move always shows the caret, so it never vanishes right after typing or clicking.
  visible_ = 1;
  if (notify_ != nullptr) notify_->InvalidateCaret(head, foot);
}

void CTE_Caret::Draw(ZPD_RenderDevice device, const HostMatrixRecord& matrix) {
  if (visible_ == 0 || device == nullptr) return;
  HostOwned<HostPathDestroy> path(HostPathNew());
  if (!path) return;
  HostPathSetPointCount(path.get(), 2);
  // The flags 6 and 2 are the host's move-to and line-to, making one segment from head to foot.
  HostPathSetPoint(path.get(), 0, head_.x, head_.y, 6);
  HostPathSetPoint(path.get(), 1, foot_.x, foot_.y, 2);
  HostOwned<HostGraphStateDestroy> state(HostGraphStateNew());
  if (!state) return;
  HostGraphStateSetLineWidth(state.get(), line_width_);
  HostRenderDrawPath(device, path.get(), matrix, state.get(), 0, 0xFF000000u, 1, 0, 0, 0);
}

// With nothrow, running out of memory gives null rather than an exception.
ICaret* CreateCaret(IApp* app, ICaret_Notify* notify) { return new (std::nothrow) CTE_Caret(app, notify); }

}  // namespace pagewright
