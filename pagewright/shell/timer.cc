/*
 * Keeps one shared map from thread-timer id to CPA_Timer, so that the single static TimerProc can
 * send each elapse to its own timer's callback. Start stops a running timer before it registers
 * the new id. Stop unregisters the timer and zeroes its id, and the destructor calls Stop, so a
 * deleted timer does not stay in the map.
 */
#include "pagewright/shell/timer.h"

#include <map>

#include "platform/desktop.h"

namespace pagewright {
namespace {

// A function-local static, so the map is built on its first use, whatever order other statics
// start in.
std::map<uintptr_t, CPA_Timer*>& TimerMap() {
  static std::map<uintptr_t, CPA_Timer*> map;
  return map;
}

}  // namespace

CPA_Timer::~CPA_Timer() { Stop(); }

uintptr_t CPA_Timer::Start(uint32_t milliseconds) {
  if (id_ != 0) Stop();
  id_ = platform::Desktop::Current().SetThreadTimer(milliseconds, &CPA_Timer::TimerProc);
  TimerMap()[id_] = this;
  return id_;
}

void CPA_Timer::Stop() {
  if (id_ == 0) return;
  platform::Desktop::Current().KillThreadTimer(id_);
  TimerMap().erase(id_);
  id_ = 0;
}

bool CPA_Timer::IsInMap(uintptr_t id) { return TimerMap().count(id) != 0; }
size_t CPA_Timer::MapSize() { return TimerMap().size(); }

void CPA_Timer::TimerProc(uintptr_t id, uint32_t /*now*/) {
  auto it = TimerMap().find(id);
  if (it == TimerMap().end()) return;
  CPA_Timer* timer = it->second;
  // The callback may release the timer: nothing of it is touched afterwards.
  if (timer->callback_ != nullptr) timer->callback_(timer->user_data_);
}

}  // namespace pagewright
