#include "pagewright/path/path_edit_undo.h"

#include "pagewright/host/host_calls.h"
#include "pagewright/path/path_module.h"

namespace pagewright {
namespace {

// The steps pass while the session is open and leave the host's list when it
// ends: the session's own record then holds them all, so no later Undo of
// the list is one that changes nothing.
constexpr int32_t kPassingEditStep = 2;

// The module whose open session recorded the step; none once that session
// has ended or the module is gone.
CPAModule* SessionOf(const PathEditStep& step) {
  CPAModule* module = CPAModule::Live(step.module);
  return module != nullptr && module->IsSessionOpen(step.session) ? module : nullptr;
}

}  // namespace

void PushPathEditUndo(ZPD_Document document, const char16_t* title, CPAModule* module,
                      std::unique_ptr<CPA_Path> before, std::unique_ptr<CPA_Path> after) {
  if (module == nullptr || !before || !after) return;
  // A press that moved nothing is no step: pushing it would cut the redo branch.
  if (SamePath(*before, *after)) return;
  auto step = std::make_unique<PathEditStep>(
      PathEditStep{module, module->session(), std::move(before), std::move(after)});
  UndoItemCallbacks callbacks{};
  callbacks.size = sizeof callbacks;
  callbacks.item = step.get();
  callbacks.Undo = &PathEditUndo_Undo;
  callbacks.Redo = &PathEditUndo_Redo;
  callbacks.Release = &PathEditUndo_Release;
  if (HostAppPushUndoItem(title, document, kPassingEditStep, &callbacks) != 0) step.release();  // the host's now
}

void PathEditUndo_Undo(void* step) {
  const auto* edit = static_cast<const PathEditStep*>(step);
  if (CPAModule* module = SessionOf(*edit)) module->ReplaceEditedPath(*edit->before);
}

void PathEditUndo_Redo(void* step) {
  const auto* edit = static_cast<const PathEditStep*>(step);
  if (CPAModule* module = SessionOf(*edit)) module->ReplaceEditedPath(*edit->after);
}

void PathEditUndo_Release(void* step) { delete static_cast<PathEditStep*>(step); }

}  // namespace pagewright
