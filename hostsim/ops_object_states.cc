// Host operations that hand one object's states to another (a path made from
// a text object takes the text's colours, general state and line style), the
// page's rectangle of a page view.
#include "hostsim/ops.h"
#include "hostsim/ops_support.h"

namespace hostsim::ops {

void HostPageObjectCopyStates(ZPD_PageObject object_handle, ZPD_PageObject source_handle) {
  PageObject* object = ResolveObject(object_handle, "HostPageObjectCopyStates");
  PageObject* source = ResolveObject(source_handle, "HostPageObjectCopyStates");
  if (object == nullptr || source == nullptr || object == source) return;
  object->opacity = source->opacity;
  object->stroke_opacity = source->stroke_opacity;
  object->clip_path = source->clip_path;
}

void HostPageObjectSetColorState(ZPD_PageObject object_handle, ZPD_ColorState state) {
  PageObject* object = ResolveObject(object_handle, "HostPageObjectSetColorState");
  auto* source = CurrentHost().Resolve<PageObject>(state, HandleKind::ColorState, "HostPageObjectSetColorState");
  if (object == nullptr || source == nullptr || object == source) return;
  object->fill_color = source->fill_color;
  object->stroke_color = source->stroke_color;
  // A state the plug-in made (HostColorStateNew) now belongs to the object.
  Host& host = CurrentHost();
  if (host.FindPlugInObjectAs<FreeObjectState>(FromHandle(state)) != nullptr) host.DestroyPlugInObject(FromHandle(state));
}

void HostPageObjectSetGraphState(ZPD_PageObject object_handle, ZPD_GraphState state) {
  PageObject* object = ResolveObject(object_handle, "HostPageObjectSetGraphState");
  GraphState* source = ResolveGraphState(state, "HostPageObjectSetGraphState");
  if (object == nullptr || source == nullptr || source == &object->graph_state) return;
  object->graph_state = *source;
}

HostPageRect* HostPageViewGetPageRect(ZPD_PageView view_handle, HostPageRect* out) {
  if (!CheckOut(out, "HostPageViewGetPageRect")) return out;
  auto* view = CurrentHost().Resolve<PageView>(view_handle, HandleKind::PageView, "HostPageViewGetPageRect");
  *out = view != nullptr ? HostPageRect{0, 0, view->page()->width, view->page()->height} : HostPageRect{};
  return out;
}

}  // namespace hostsim::ops
