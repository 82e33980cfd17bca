// A host path the image editor owns, with one host call per helper.
#pragma once

#include <cstdint>

#include "pagewright/host/host_calls.h"

namespace pagewright {

class CIE_PathObject {
 public:
  CIE_PathObject() : path_(HostPathNew()) {}
  virtual ~CIE_PathObject() {
    if (path_ != nullptr) HostPathDestroy(path_);
  }
  CIE_PathObject(const CIE_PathObject&) = delete;
  CIE_PathObject& operator=(const CIE_PathObject&) = delete;

  ZPD_Path handle() const { return path_; }
  int32_t GetPointCount() const { return HostPathGetPointCount(path_); }
  void SetPointCount(int32_t count) { HostPathSetPointCount(path_, count); }
  void SetPoint(int32_t index, float x, float y, int32_t flag) { HostPathSetPoint(path_, index, x, y, flag); }
  float GetPointX(int32_t index) const { return HostPathGetPointX(path_, index); }
  float GetPointY(int32_t index) const { return HostPathGetPointY(path_, index); }
  int32_t GetPointFlag(int32_t index) const { return HostPathGetPointFlag(path_, index); }
  // Left, top, right, bottom as the host's box gives them.
  void GetBounds(float* left, float* top, float* right, float* bottom) const {
    HostPageRect box{};
    HostPathGetBoundingBox(&box, path_);
    *left = box.left, *top = box.top, *right = box.right, *bottom = box.bottom;
  }

 private:
  ZPD_Path path_;
};

// Path point flags.
inline constexpr int32_t kPathLineTo = 2;
inline constexpr int32_t kPathBezierTo = 4;
inline constexpr int32_t kPathMoveTo = 6;

}  // namespace pagewright
