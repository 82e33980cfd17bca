// The window timer the service object makes for the editing modules: a
// callback with user data, called each time the timer elapses.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pagewright {

using TimerCallback = void (*)(void* user_data);

class ITimer {
 public:
  // Starts (restarts, when running) the timer; answers its id.
  virtual uintptr_t Start(uint32_t milliseconds) = 0;
  virtual void Stop() = 0;
  // Deletes the timer.
  virtual void Release() = 0;
  virtual void ClearUserData() = 0;
  virtual void* GetUserData() = 0;
  // Stops the timer first.
  virtual ~ITimer() = default;
};

class CPA_Timer : public ITimer {
 public:
  CPA_Timer(TimerCallback callback, void* user_data) : callback_(callback), user_data_(user_data) {}
  ~CPA_Timer() override;
  CPA_Timer(const CPA_Timer&) = delete;
  CPA_Timer& operator=(const CPA_Timer&) = delete;

  uintptr_t Start(uint32_t milliseconds) override;
  void Stop() override;
  void Release() override { delete this; }
  void ClearUserData() override { user_data_ = nullptr; }
  void* GetUserData() override { return user_data_; }

  uintptr_t id() const { return id_; }

  // Every running timer by id, the one map all timers share.
  static bool IsInMap(uintptr_t id);
  static size_t MapSize();
  // The shared thread-timer procedure: calls the callback of the timer with
  // that id; an id without a timer does nothing.
  static void TimerProc(uintptr_t id, uint32_t now);

 private:
  uintptr_t id_ = 0;  // 0 when not running
  TimerCallback callback_;
  void* user_data_;
};

}  // namespace pagewright
