// The blinking caret the text module draws over the page: two points in edit
// coordinates, shown by every move and toggled by a 500 ms timer.
#pragma once

#include <memory>

#include "pagewright/host/host_types.h"
#include "pagewright/shell/service_object.h"
#include "pagewright/text/text_records.h"

namespace pagewright {

class ICaret_Notify {
 public:
  // The caret's area must be repainted.
  virtual void InvalidateCaret(const CVTPoint& head, const CVTPoint& foot) = 0;

 protected:
  ~ICaret_Notify() = default;
};

class ICaret {
 public:
  virtual void Release() = 0;
  virtual void SetCaret(const CVTPoint& head, const CVTPoint& foot) = 0;
  virtual void Draw(ZPD_RenderDevice device, const HostMatrixRecord& matrix) = 0;
  virtual ~ICaret() = default;
};

class CTE_Caret final : public ICaret {
 public:
  CTE_Caret(IApp* app, ICaret_Notify* notify);
  ~CTE_Caret() override;
  CTE_Caret(const CTE_Caret&) = delete;
  CTE_Caret& operator=(const CTE_Caret&) = delete;

  void Release() override { delete this; }
  void SetCaret(const CVTPoint& head, const CVTPoint& foot) override;
  void Draw(ZPD_RenderDevice device, const HostMatrixRecord& matrix) override;

  int32_t visible() const { return visible_; }
  static void CaretTimerProc(void* caret);

 private:
  int32_t visible_ = 0;
  ITimer* timer_ = nullptr;
  CVTPoint head_;
  CVTPoint foot_;
  float line_width_ = 0;
  IApp* app_;
  ICaret_Notify* notify_;
};

// None when memory runs out.
ICaret* CreateCaret(IApp* app, ICaret_Notify* notify);

}  // namespace pagewright
