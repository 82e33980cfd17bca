// Undo steps of the path editing session: each single change of the edited
// path is one step "Edit Path" on the host's undo list, holding whole copies
// of the path before and after. The steps are the open session's passing
// ones: they leave the list when the session ends, whose own record holds
// what they did. A step acts only in the session it was recorded in.
#pragma once

#include <cstdint>
#include <memory>

#include "pagewright/host/host_types.h"
#include "pagewright/path/path_model.h"

namespace pagewright {

class CPAModule;

// The fixed title of every step (not a string resource, not translated).
inline constexpr char16_t kEditPathTitle[] = u"Edit Path";

struct PathEditStep {
  const void* module;  // the module that recorded it, compared while it lives
  uint64_t session;
  std::unique_ptr<CPA_Path> before;
  std::unique_ptr<CPA_Path> after;
};

// Hands a step to the host's undo list of the document; from then on the
// host owns it and both copies. A step the host refuses is freed here.
void PushPathEditUndo(ZPD_Document document, const char16_t* title, CPAModule* module,
                      std::unique_ptr<CPA_Path> before, std::unique_ptr<CPA_Path> after);

// The callbacks of the record handed to the host.
void PathEditUndo_Undo(void* step);
void PathEditUndo_Redo(void* step);
void PathEditUndo_Release(void* step);

}  // namespace pagewright
