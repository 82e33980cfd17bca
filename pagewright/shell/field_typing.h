// The typing of one property field as one undo step. Each keystroke applies
// at once, so the objects show the value being typed; the step is recorded
// once, as the typing ends, from the objects before its first keystroke to
// the objects after its last. A typing that leaves them as they were records
// nothing, so the redo branch stays.
//
// Every ending settles it: Enter, Tab or the focus leaving the field, the
// page losing the activation, another field or control, any other change or
// step, a selection change, and, through the document callback it holds
// while open, the host's Undo, Redo, Save and Close.
#pragma once

#include <cstdint>
#include <memory>

#include "pagewright/host/host_types.h"
#include "pagewright/shell/selection_change.h"

namespace pagewright {

class CPagewrightApp;
class CPW_PageState;

class FieldTyping {
 public:
  FieldTyping();
  ~FieldTyping();
  FieldTyping(const FieldTyping&) = delete;
  FieldTyping& operator=(const FieldTyping&) = delete;

  // Marks the changes made while it lives as a keystroke of the field (a
  // page and a control of it).
  class Keystroke {
   public:
    Keystroke(CPagewrightApp* app, const void* page, int32_t field);
    ~Keystroke();
    Keystroke(const Keystroke&) = delete;
    Keystroke& operator=(const Keystroke&) = delete;

   private:
    FieldTyping* typing_;
  };

  bool InKeystroke() const { return keystroke_page_ != nullptr; }
  bool open() const { return before_ != nullptr; }

  // A keystroke's change, applied: `before` and `after` are the selection
  // around it. The first opens the typing, keeping `before` as its start
  // (a typing of another field or view ends first); each keeps `after` as
  // its end. Answers false, taking nothing, when another edit holds the
  // document: the caller then records the keystroke's own step.
  bool Follow(CPagewrightApp* app, ZPD_PageView view, uint32_t title, const SameObject& same,
              std::unique_ptr<CPW_PageState>* before, std::unique_ptr<CPW_PageState>* after);
  // Ends the open typing: its one step is pushed when the objects differ
  // from what they were before it.
  void End(CPagewrightApp* app);
  // Forgets the open typing without a step, giving the document's callback
  // back (the plug-in's exit).
  void Abandon();

 private:
  const void* keystroke_page_ = nullptr;
  int32_t keystroke_field_ = 0;

  const void* page_ = nullptr;
  int32_t field_ = 0;
  ZPD_PageView view_ = nullptr;
  ZPD_Document document_ = nullptr;
  uint32_t title_ = 0;
  SameObject same_;
  std::unique_ptr<CPW_PageState> before_;
  std::unique_ptr<CPW_PageState> after_;
};

// Ends the application object's open field typing (see FieldTyping::End).
void EndFieldTyping(CPagewrightApp* app);

}  // namespace pagewright
