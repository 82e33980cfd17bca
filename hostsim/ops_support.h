// Helpers shared by the host operations.
#pragma once

#include <cstring>
#include <string>

#include "hostsim/host.h"

namespace hostsim::ops {

// Operations are reached only through the accessor, which answers nothing
// without a current host.
inline Host& CurrentHost() { return *Host::Current(); }

// Copies a record the plug-in hands over. Its word 0 must hold the record's
// size; anything else is a fault and the record is refused.
template <class Record>
bool CopyRecord(const Record* in, Record* out, const char* op) {
  Host& host = CurrentHost();
  if (in == nullptr) {
    host.Error(std::string(op) + ": no record");
    return false;
  }
  uintptr_t size;
  std::memcpy(&size, in, sizeof size);
  if (size != sizeof(Record)) {
    host.Error(std::string(op) + ": record of " + std::to_string(size) + " bytes, the host expects " +
               std::to_string(sizeof(Record)));
    return false;
  }
  std::memcpy(out, in, sizeof(Record));
  return true;
}

// Gives back an object the plug-in made (HostPathNew, HostGraphStateNew...);
// one of the host's (a path object's own path) is a fault.
template <class T, class H>
void DestroyMade(H handle, HandleKind kind, const char* op) {
  Host& host = CurrentHost();
  if (host.Resolve<void>(handle, kind, op) == nullptr) return;
  if (host.FindPlugInObjectAs<T>(FromHandle(handle)) == nullptr) {
    host.Error(std::string(op) + ": the " + HandleKindName(kind) + " is the host's, not one the plug-in made");
    return;
  }
  host.DestroyPlugInObject(FromHandle(handle));
}

// A name the plug-in passes; null or empty is a fault.
inline bool CheckName(const char* name, const char* op) {
  if (name != nullptr && *name != '\0') return true;
  CurrentHost().Error(std::string(op) + ": no name");
  return false;
}

inline std::string Quote(const std::string& text) { return "\"" + text + "\""; }

// An out pointer the plug-in passes; null is a fault.
template <class T>
bool CheckOut(T* out, const char* op) {
  if (out != nullptr) return true;
  CurrentHost().Error(std::string(op) + ": no place for the result");
  return false;
}

// A getter's answer: the field of the record a handle resolved to, or 0 for
// a handle that resolved to none (the fault is logged already).
template <class Record, class Value>
Value FieldOrZero(const Record* record, Value Record::*field) {
  return record != nullptr ? record->*field : Value{};
}

// A row of the bitmap: a device's bitmap is read from what was drawn, each
// format as its bytes lie (colours composited over black).
uint8_t* BitmapRow(HostBitmap* bitmap, int32_t row);

inline HostBitmap* ResolveBitmap(ZPD_Bitmap handle, const char* op) {
  return CurrentHost().Resolve<HostBitmap>(handle, HandleKind::Bitmap, op);
}

// Hands a new bitmap to the plug-in.
ZPD_Bitmap AddBitmap(std::unique_ptr<HostBitmap> bitmap);

inline PageObject* ResolveObject(ZPD_PageObject handle, const char* op) {
  return CurrentHost().Resolve<PageObject>(handle, HandleKind::PageObject, op);
}

inline PathData* ResolvePath(ZPD_Path handle, const char* op) {
  return CurrentHost().Resolve<PathData>(handle, HandleKind::Path, op);
}

inline GraphState* ResolveGraphState(ZPD_GraphState handle, const char* op) {
  return CurrentHost().Resolve<GraphState>(handle, HandleKind::GraphState, op);
}

// A page object that must be of one type; another type is a fault.
inline PageObject* ResolveTyped(ZPD_PageObject handle, ObjectType type, const char* op) {
  PageObject* object = ResolveObject(handle, op);
  if (object == nullptr || object->type() == type) return object;
  CurrentHost().Error(std::string(op) + ": a " + ObjectTypeName(object->type()) + " object where a " +
                      ObjectTypeName(type) + " object is expected");
  return nullptr;
}

// The handle of an object in a page or a form, given (as the host's) when
// the object is first handed out.
inline ZPD_PageObject HandOut(PageObject* object) {
  return ToHandle<ZPD_PageObject>(object->GiveHandle(&CurrentHost().handles(), HandleOwner::Host));
}

}  // namespace hostsim::ops
