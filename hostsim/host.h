// The simulated host editor: it binds a plug-in the way the real host does,
// serves its host operations through the accessor, keeps the documents,
// registries, undo lists, preferences and message boxes, and reports every
// fault of the plug-in it can see (a destroyed handle used, a record of the
// wrong size, a call after exit, a handle or a pending callback left behind).
//
// One host is current at a time, the one made last; the host operations reach
// it through Host::Current().
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "hostsim/document.h"
#include "hostsim/fault_options.h"
#include "hostsim/handles.h"
#include "hostsim/keyboard.h"
#include "hostsim/message_boxes.h"
#include "hostsim/pane_pictures.h"
#include "hostsim/pdf_fonts.h"
#include "hostsim/plugin_library.h"
#include "hostsim/popup_menus.h"
#include "hostsim/dialog_log.h"
#include "hostsim/preferences.h"
#include "hostsim/registries.h"
#include "hostsim/ribbon.h"
#include "hostsim/run_inputs.h"
#include "hostsim/text_objects.h"
#include "hostsim/user_interface.h"
#include "pagewright/host/plugin_binding.h"
#include "platform/desktop.h"
#include "platform/registry_tree.h"

namespace platform {
class DeviceContext;
class Surface;
}

namespace hostsim {

class PageImageStore;

enum class UserInterfaceMode { Ribbon, Classic };
enum class PropertyPanelPresence { Shown, Absent };
enum class FormatBarPresence { Present, Absent };
enum class StandardFontPresence { Present, Absent };

struct HostOptions {
  UserInterfaceMode ui = UserInterfaceMode::Ribbon;
  PropertyPanelPresence property_panel = PropertyPanelPresence::Shown;
  FormatBarPresence format_bar = FormatBarPresence::Present;
  // Absent: a system without the standard faces, as tests of the fallbacks want.
  StandardFontPresence standard_fonts = StandardFontPresence::Present;
  // The most items HostTextObjectSetText takes. Lower, a test reaches the
  // host's refusal with a short line, where a full one costs seconds to lay
  // out and paint in the sanitizer build.
  size_t most_text_items = kMostTextItems;
};

enum class PlugInState { None, Binding, Bound, Initialised, Exiting, Exited };

// Objects the host made at the plug-in's request, the plug-in's until it gives
// them back: paths, graphic states, render devices, read streams, bitmaps.
struct PlugInObject {
  virtual ~PlugInObject() = default;
};
struct FreePath : PlugInObject {
  PathData path;
};
struct FreeGraphState : PlugInObject {
  GraphState state;
};
// A text or colour state the plug-in made and has not attached yet: an
// object that holds only that state.
struct FreeObjectState : PlugInObject {
  PageObject object;
};
struct RenderDevice : PlugInObject {
  platform::DeviceContext* dc = nullptr;  // null for a bitmap device without its bitmap
  int32_t saved_states = 0;
};
struct FreeByteString : PlugInObject {
  std::string text;
};
struct WideStringArray : PlugInObject {
  std::vector<std::u16string> items;
};
struct FileReadStream : PlugInObject {
  FileReadCallbacks callbacks{};
  // A file the host read (HostFileReadOpen): its bytes, and no callbacks.
  bool host_file = false;
  std::vector<unsigned char> bytes;
};
struct HostBitmap;
// Keeps the pixel bytes of the live bitmaps counted, and the most they held
// at once, so a test can see how many copies of an image a road keeps.
class BitmapTally {
 public:
  explicit BitmapTally(const HostBitmap* owner);
  ~BitmapTally();
  BitmapTally(const BitmapTally&) = delete;
  // A bitmap given another's pixels stays the same bitmap.
  BitmapTally& operator=(const BitmapTally&) { return *this; }

 private:
  const HostBitmap* owner_;
};
struct BitmapMemory {
  int64_t live_bitmaps = 0;
  int64_t live_bytes = 0;
  int64_t peak_bytes = 0;  // since the last ResetBitmapPeak
};
BitmapMemory CountBitmapMemory();
// The peak starts again from the bytes live now.
void ResetBitmapPeak();
struct HostBitmap : PlugInObject {
  HostBitmap() = default;
  HostBitmap(const HostBitmap& other);  // a bitmap of its own in the tally
  HostBitmap& operator=(const HostBitmap&) = default;
  HostBitmap& operator=(HostBitmap&&) = default;
  int32_t width = 0;
  int32_t height = 0;
  int32_t format = 544;  // 1, 8, 24, 32, 257 and 264 (masks), 544 (blue, green, red, alpha)
  std::vector<uint8_t> pixels;    // rows top first, BitmapPitch bytes apart
  std::vector<uint32_t> palette;  // 0xAARRGGBB entries; empty for none
  // A bitmap device's bitmap is drawn into this surface; its rows are read
  // from it when asked for.
  platform::Surface* surface = nullptr;
  BitmapTally tally{this};
};
// Bytes a pixel of a format a bitmap device draws into; 0 for another.
int32_t BitmapBytesPerPixel(int32_t format);

// A render device drawing into a bitmap of its own.
struct BitmapDevice : RenderDevice {
  BitmapDevice();
  ~BitmapDevice() override;
  HostBitmap bitmap;
  uintptr_t bitmap_handle = 0;  // 0 before HostBitmapDeviceCreate
  HostBitmap* attached = nullptr;  // a bitmap of the plug-in's (HostBitmapDeviceAttach)
  // The bitmap drawn into.
  HostBitmap* target() { return attached != nullptr ? attached : &bitmap; }
  std::unique_ptr<platform::Surface> surface;
  std::unique_ptr<platform::DeviceContext> own_dc;
};

// One HostRenderDrawPath, as the host drew it.
struct RenderCall {
  uintptr_t device;
  std::vector<PathPoint> points;  // as the path held them, before the matrix
  HostMatrixRecord matrix;
  GraphState state;
  uint32_t fill_argb;
  uint32_t stroke_argb;
  int32_t fill_mode;
};

// One HostRenderDrawText, as the host drew it.
struct TextCall {
  uintptr_t device;
  float x, y;  // the device point of the first glyph's origin
  uintptr_t font;
  float size;
  HostMatrixRecord matrix;
  std::string bytes;  // the encoded text
  uint32_t fill_argb;
  uint32_t stroke_argb;
  float line_width;  // the graphic state's
  int32_t option_flags;
  int32_t option_mode;
};

// One read the host made through a plug-in's read stream.
struct FileReadCall {
  uintptr_t stream;
  uint32_t offset;
  uint32_t count;
  int answer;
};

// What a person does with the mouse, and the keys held meanwhile.
enum class MouseEvent { LButtonDown, LButtonUp, LButtonDblClk, MouseMove, RButtonDown, RButtonUp };
// Who received a mouse event.
enum class MouseReceiver { Nobody, ChildWindow, Tool, ObjectHandler, CaptureHandler };
// What a person does with a key, and who received it.
enum class KeyEvent { KeyDown, KeyUp };
// Accelerator: the key-down was one of the host's accelerators (Ctrl+C,
// Ctrl+X, Ctrl+V), which ran its command and went no further.
enum class KeyReceiver { Nobody, Tool, SelectionHandler, Accelerator, FocusWindow };
// Whether the documents close before the plug-in's exit (as the host closes)
// or stay open over it.
enum class ExitOrder { DocumentsFirst, PlugInFirst };

class Host {
 public:
  explicit Host(HostOptions options = {});
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  static Host* Current();
  const HostOptions& options() const { return options_; }

  // ---- The plug-in
  // Loads the shared library and binds and initialises the plug-in; false,
  // with errors() saying why, when any step fails.
  bool LoadPlugIn(const std::string& library_path);
  // The same for a plug-in linked into this program.
  bool LoadPlugIn(PlugInMainFn main);
  // The two halves of loading: PlugInMain, PlugInSetup and the handshake; then
  // the init function.
  bool BindPlugIn(PlugInMainFn main);
  bool InitPlugIn();
  // Closes the documents (releasing their undo steps) and the property panel
  // (releasing its providers), calls the exit function, then checks that the
  // plug-in left no handle and nothing the host would still have to call.
  // With ExitOrder::PlugInFirst the documents stay open over the exit (the
  // host closes them when it goes, without calling the plug-in).
  void UnloadPlugIn(ExitOrder order = ExitOrder::DocumentsFirst);

  PlugInState plugin_state() const { return state_; }
  const std::string& plugin_name() const { return plugin_name_; }
  uint32_t plugin_version_value() const { return version_value_; }
  uintptr_t plugin_id() const { return plugin_id_; }
  static const HostAccessor* accessor();
  // The set-up table handed to PlugInSetup.
  static const HostSetupTable* setup_table();

  // Calls a function of the plug-in, unless the plug-in is gone (then it is a
  // fault and the default value is answered). A null callback answers the
  // default too: the word has no callback.
  template <class R, class... P, class... A>
  R CallPlugIn(R (*callback)(P...), A&&... args);
  bool CanCallPlugIn() const;

  // ---- Documents
  // A new, empty document; it becomes the active one.
  Document* NewDocument(std::string name);
  Document* active_document() const { return active_document_; }
  void SetActiveDocument(Document* document);
  // Repaints the whole view's window now (PaintView); the pixels are the
  // window's surface (desktop().SurfaceOf). False for a dead window.
  bool PaintDocView(DocView* view);
  // What the host paints in a view's window: the pages and their objects,
  // then each page-view handler's drawing (word 16) on the same device
  // context.
  void PaintView(DocView* view, platform::DeviceContext& dc);
  // Paints every window with something to repaint, as the message loop does
  // when it runs dry.
  void PaintPending() { desktop_.PaintPending(); }
  // Writes a PNG of what the person sees of the active document's front view
  // now: the view painted whole, with every shown window over it (the tip,
  // an open popup menu). False with the reason when it cannot, or when the
  // path is one of the run's inputs.
  bool WritePicture(const std::string& path, std::string* why);
  // The files the run reads, which no output of the host replaces.
  RunInputs& inputs() { return inputs_; }
  const RunInputs& inputs() const { return inputs_; }

  // ---- The person's input
  // The active tool: leaving one calls its word 5, taking one its word 4; the
  // active tool again changes nothing. Null makes no tool active.
  void ActivateTool(Tool* tool);
  Tool* active_tool() const { return registries_.active_tool; }
  // One mouse event at a device point of the view's window with those keys
  // held, routed as the host routes it: while a capture is held the capture
  // handler takes every event, over a child window too; a shown child window
  // under the point (the tip, an editing view) takes moves (asked for its
  // cursor first), left button-downs, -ups and double clicks; while the
  // active tool tracks, the
  // tool; over an object that the tool's object handler finds, the object
  // handler; over empty page area the tool. Outside every page and without a
  // capture or tracking tool, nobody.
  // While the view's window holds the platform's mouse capture, the tool
  // takes the events wherever the pointer is (with no page view off every
  // page) and child windows are passed over; while another window holds it,
  // that window takes them. The desktop's key state and message position
  // follow each event.
  MouseReceiver SendMouse(DocView* view, MouseEvent event, int32_t x, int32_t y,
                          KeyModifiers keys = KeyModifiers::None);
  // One key-down or key-up of the virtual key with the other keys held, as
  // the host routes it: to a shown window with the keyboard focus (a
  // plug-in's child window) first, else to the active tool's key word (6
  // down, 7 up);
  // when the tool answers 0 or has no such word, to the current selection
  // handler of the active document (words 18 and 19). The host's
  // accelerators come first: a key-down of C, X or V with Ctrl (without Alt)
  // runs the command copy, cut or paste (RunHostCommand) instead. A key-down of a key
  // already down is a repeat, as the system's auto-repeat sends it. The
  // desktop's key state follows.
  KeyReceiver SendKey(KeyEvent event, const KeyInfo& key, KeyModifiers keys = KeyModifiers::None);
  // Ctrl, Shift or Alt pressed (down) or released by itself: its key event
  // goes where keys go, and while it is held it is among the keys of every
  // mouse, key and wheel event.
  KeyReceiver PressModifier(KeyModifiers key, bool down);
  KeyModifiers held_modifiers() const { return held_modifiers_; }
  // A character a key-down translated to, with that key-down's flags: to
  // the active tool's word 8.
  KeyReceiver SendChar(uint32_t character, uint32_t flags);
  // The person picks one of the host's own commands: "selectall",
  // "selectnone", "delete", "copy", "cut" or "paste" go to the active
  // document's current selection handler, whose "can" word decides; a
  // number is a host command id, which the view pane the active document
  // shows filters (RunNumberedCommand). Each command and whether it ran go
  // to the events. False (nothing done) only for a name the host does not know.
  bool RunHostCommand(const std::string& name);
  // A host command id: the active document's shown view pane (word 6) is
  // asked for its state (phase -1; disabled ones do not run), then offered
  // it (phase 0); what it does not take is only noted, the host having no
  // such commands of its own.
  bool RunNumberedCommand(int32_t id);
  // A turn of the wheel (120 a notch, negative towards the person) with the
  // keys held: offered first to the active document's shown view pane (word
  // 16, key flags 8 for Ctrl and 4 for Shift), then sent to the window under
  // the pointer (the last mouse message's point) when it is a child of the
  // view's window, else to a shown window with the keyboard focus; the
  // host's own view only notes it.
  void SendWheel(int32_t delta, KeyModifiers keys);
  // Whether a mouse event is being handled: HostAppGetMessagePoint then
  // answers the desktop's message position.
  bool handling_mouse() const { return handling_mouse_; }
  // Tells the page-view handlers, releases the undo steps and drops it.
  void CloseDocument(Document* document);
  // What a close did, as the watcher below sees it: the document, told and
  // with its steps released but not yet freed, and where the events and the
  // message boxes of the close begin.
  struct DocumentClosing {
    const Document& document;
    size_t first_event;
    size_t first_message_box;
  };
  // Called by each close just before the document is freed; one watcher.
  void WatchClosingDocuments(std::function<void(const DocumentClosing&)> watcher) {
    closing_watcher_ = std::move(watcher);
  }
  void CloseAllDocuments();
  // Ends the plug-in's open edits of the document as closing it does: its
  // document callback, called once and cleared (the edits' own close path).
  // The document stays open. `why` goes to the events.
  void EndOpenEdits(Document* document, const std::string& why);
  // The person saves the document: its document callback first (as before
  // a close), then the page-view handlers' word 6.
  void SaveDocument(Document* document);
  // The person sets the view's zoom or rotation (degrees clockwise): the
  // page-view handlers' word 19 or 21 follows.
  void ZoomView(DocView* view, float zoom);
  void RotateView(DocView* view, float rotation);
  const std::vector<std::unique_ptr<Document>>& documents() const { return documents_; }
  Document* FindDocument(uintptr_t handle) const;

  // Undo and redo in the document; before a page record (flag 0) the
  // document callback is called, which ends an editing session that holds
  // objects out of the page.
  bool Undo(Document* document);
  bool Redo(Document* document);

  // The next this many HostPageObjectClone (HostPageObjectNew) calls are
  // refused (they answer 0), as a host short of memory refuses them.
  int clones_to_refuse = 0;
  int new_objects_to_refuse = 0;

  // ---- Page objects in no page: clones and objects taken out of a page.
  // They are the plug-in's until it inserts them into a page or destroys
  // them; whatever is left when the plug-in has exited is reported as leaked.
  // Takes the object and gives it a handle of the plug-in's (it keeps the one
  // it has).
  uintptr_t AddLooseObject(std::unique_ptr<PageObject> object);
  // Null when the handle names no object in no page.
  std::unique_ptr<PageObject> TakeLooseObject(uintptr_t handle);
  bool IsLooseObject(uintptr_t handle) const { return loose_objects_.count(handle) != 0; }
  size_t loose_object_count() const { return loose_objects_.size(); }

  // ---- Colour spaces and fonts, made on first need and kept by the host.
  // The colour space of a family; 0 for family 0 (no space).
  uintptr_t ColorSpaceHandle(int32_t family);
  // The host's font of a name (a standard font, or a face of the system's),
  // and that of an entry of a document's "fonts" table (the name alone when
  // the table has no such entry). The same name answers the same handle.
  uintptr_t FontHandle(const std::string& name);
  uintptr_t FontHandle(const std::shared_ptr<const FontTable>& table, const std::string& name);
  // The font of a text object: the handle the plug-in set while it lives,
  // else the font its description or name stands for (one handle for each).
  uintptr_t TextFontHandle(const TextData& text);

  // Fonts of PDF documents, page dictionaries and fonts loaded from them.
  PdfFontStore& pdf_fonts() { return pdf_fonts_; }
  // Dictionaries and progressive loads of the page images handed out.
  PageImageStore& page_images() { return *page_images_; }

  // ---- The property panel
  PropertyPanel* property_panel() { return panel_.get(); }
  Ribbon& ribbon() { return ribbon_; }
  // Asks a registered provider what the panel shows, as the panel does when
  // it refreshes; false when no provider has that id.
  bool QueryProvider(int32_t provider_id, PanelContents* contents);

  // ---- Objects made for the plug-in (kind and label for the handle table;
  // `target` is what the handle resolves to).
  uintptr_t AddPlugInObject(HandleKind kind, std::unique_ptr<PlugInObject> object, void* target, std::string label);
  // Null when the handle names no such object (or it was destroyed).
  PlugInObject* FindPlugInObject(uintptr_t handle) const;
  void DestroyPlugInObject(uintptr_t handle);
  template <class T>
  T* FindPlugInObjectAs(uintptr_t handle) const {
    return dynamic_cast<T*>(FindPlugInObject(handle));
  }

  // What the plug-in drew through render devices, kept as the call trace is
  // (below; callers ask `tracing_calls` before building a record), and read
  // through streams.
  void TraceRender(RenderCall call) { KeepTraced(&render_calls_, std::move(call)); }
  void TraceText(TextCall call) { KeepTraced(&text_calls_, std::move(call)); }
  std::vector<RenderCall>& render_calls() { return render_calls_; }
  std::vector<FileReadCall>& file_reads() { return file_reads_; }
  std::vector<TextCall>& text_calls() { return text_calls_; }

  // The windows and timers of the host's process.
  platform::Desktop& desktop() { return desktop_; }

  // ---- Host strings handed to callbacks
  uintptr_t NewWideString();
  const std::u16string* WideStringText(uintptr_t handle) const;
  uintptr_t NewByteStringArray();
  const std::vector<std::string>* ByteStringArrayItems(uintptr_t handle) const;
  void DeleteHostString(uintptr_t handle);

  // Words the host's spell checkers take as spelt right beside their
  // dictionary's (UTF-8), from the document's "host" object.
  std::vector<std::string>& spelling_words() { return spelling_words_; }
  // The host's registry key: under HKEY_CURRENT_USER of an in-memory
  // registry, the process's own while the host lives.
  static constexpr char16_t kRegistryPath[] = u"HKEY_CURRENT_USER\\Software\\Zelvo\\Editor";
  platform::TreeRegistry& registry() { return registry_; }

  // ---- Parts of the host
  HandleTable& handles() { return handles_; }
  Registries& registries() { return registries_; }
  ClassicUi& classic_ui() { return classic_ui_; }
  Preferences& preferences() { return preferences_; }
  MessageBoxes& message_boxes() { return message_boxes_; }
  PopupMenus& popup_menus() { return popup_menus_; }
  DialogLog& dialog_log() { return dialog_log_; }
  // Faults made on purpose for the tests of a checker; none by default.
  FaultOptions& faults() { return faults_; }
  // While set, each bitmap a render device stretches is noted in it as a
  // picture (PaintPanePictures).
  std::vector<PanePicture>* noted_pictures() const { return noted_pictures_; }
  void set_noted_pictures(std::vector<PanePicture>* pictures) { noted_pictures_ = pictures; }

  // The object behind a live handle of that kind; otherwise null, reported as
  // a fault of the operation `op`.
  template <class T>
  T* Resolve(uintptr_t handle, HandleKind kind, const char* op);
  template <class T, class H>
  T* Resolve(H handle, HandleKind kind, const char* op) {
    return Resolve<T>(FromHandle(handle), kind, op);
  }

  // ---- Diagnostics
  // A fault of the plug-in: a test fails on it, `hostsim run` reports it.
  void Error(std::string message);
  // What happened, in order: binding steps, registrations, releases, undo.
  void Event(std::string text);
  // The host operations the plug-in fetched, in order, kept only while
  // tracing is on (a test that reads them turns it on; a new host keeps
  // none, since a long run would hold millions of names and every drawn
  // path). At most `limit` of each are kept: past it the older half goes.
  // Tests mark where they start counting with `call_position`, which counts
  // the dropped calls too, so a trim moves no mark and shortens no count.
  static constexpr size_t kCallTraceLimit = size_t{1} << 20;
  void TraceCall(const char* operation) {
    if (tracing_calls_) calls_dropped_ += KeepTraced(&calls_, std::string(operation));
  }
  size_t call_position() const { return calls_dropped_ + calls_.size(); }
  // The calls traced since the mark. When the trim has dropped some of them
  // the rest would read as a whole: that is reported as an error.
  std::vector<std::string> CallsSince(size_t position);
  bool tracing_calls() const { return tracing_calls_; }
  // Also keeps the desktop's log of each window's last paint.
  void SetCallTracing(bool on, size_t limit = kCallTraceLimit) {
    tracing_calls_ = on;
    desktop_.SetPaintLogging(on);
    call_trace_limit_ = std::max<size_t>(limit, 1);
  }
  const std::vector<std::string>& errors() const { return errors_; }
  // The MK_ bits of the mouse buttons held now.
  uint32_t mouse_buttons() const { return mouse_buttons_; }
  const std::vector<std::string>& events() const { return events_; }
  const std::vector<std::string>& calls() const { return calls_; }

  // Set-up table words, reached through the current host.
  void OnTakeHandshake(PlugInHandshakeFn handshake);
  void OnTakeVersion(uint32_t version);
  void OnGetAccessor();
  void OnGetPlugInId();

 private:
  void ClosePropertyPanel();
  // The desktop's state of Shift, Ctrl and Alt during an event.
  void HoldModifiers(KeyModifiers keys);
  KeyModifiers held_modifiers_ = KeyModifiers::None;  // by `PressModifier`
  void CheckPlugInLeftNothing();
  // Answers how many older entries it dropped to make room.
  template <class T>
  size_t KeepTraced(std::vector<T>* trace, T entry) {
    if (!tracing_calls_) return 0;
    size_t dropped = 0;
    if (trace->size() >= call_trace_limit_) {
      dropped = trace->size() - call_trace_limit_ / 2;
      trace->erase(trace->begin(), trace->begin() + static_cast<std::ptrdiff_t>(dropped));
    }
    trace->push_back(std::move(entry));
    return dropped;
  }
  void InvokeUndo(const UndoItemCallbacks& record, UndoList::Call call);
  // Calls the document callback before a page record is undone (or redone);
  // true when it was called.
  bool EndEditingBefore(Document* document, bool undo);

  HostOptions options_;
  Host* previous_ = nullptr;  // current again when this host goes
  // First, so the documents' windows are made on it, and gone last.
  platform::Desktop desktop_;
  HandleTable handles_;
  Registries registries_;
  ClassicUi classic_ui_;
  Preferences preferences_;
  MessageBoxes message_boxes_;
  PopupMenus popup_menus_;
  DialogLog dialog_log_;
  FaultOptions faults_;
  RunInputs inputs_;
  std::vector<PanePicture>* noted_pictures_ = nullptr;
  platform::DialogHost* previous_dialog_host_ = nullptr;
  std::unique_ptr<PropertyPanel> panel_;
  std::vector<std::unique_ptr<Document>> documents_;
  Document* active_document_ = nullptr;
  std::vector<std::unique_ptr<WideStringObject>> wide_strings_;
  std::vector<std::unique_ptr<ByteStringArrayObject>> byte_string_arrays_;
  std::vector<std::string> spelling_words_;
  Ribbon ribbon_;
  std::map<uintptr_t, std::unique_ptr<PageObject>> loose_objects_;
  std::map<int32_t, std::unique_ptr<ColorSpaceObject>> color_spaces_;
  std::map<std::pair<const FontTable*, std::string>, std::unique_ptr<FontObject>> fonts_;
  std::map<std::string, std::unique_ptr<FontObject>> described_fonts_;  // by their written description
  std::map<uintptr_t, std::unique_ptr<PlugInObject>> plugin_objects_;
  PdfFontStore pdf_fonts_{&handles_};
  std::unique_ptr<PageImageStore> page_images_;
  std::vector<RenderCall> render_calls_;
  std::vector<FileReadCall> file_reads_;
  std::vector<TextCall> text_calls_;
  platform::TreeRegistry registry_;
  platform::ScopedSystemRegistry registry_scope_{&registry_};

  PlugInLibrary library_;
  PlugInState state_ = PlugInState::None;
  uintptr_t plugin_id_ = 0;
  PlugInHandshakeFn handshake_ = nullptr;
  PlugInInfoRecord info_{};
  std::string plugin_name_;
  uint32_t version_value_ = 0;
  int plugin_depth_ = 0;
  bool closing_all_ = false;
  uint32_t mouse_buttons_ = 0;  // the MK_ bits of the buttons held
  // Whether a mouse event (and whatever it opened) is being handled; a key
  // event or a command of the host's own clears it while it runs.
  bool handling_mouse_ = false;

  std::vector<std::string> errors_;
  std::vector<std::string> events_;
  std::function<void(const DocumentClosing&)> closing_watcher_;
  std::vector<std::string> calls_;
  size_t calls_dropped_ = 0;  // by the trim, since the host began
  bool tracing_calls_ = false;
  size_t call_trace_limit_ = kCallTraceLimit;
};

template <class R, class... P, class... A>
R Host::CallPlugIn(R (*callback)(P...), A&&... args) {
  if (callback == nullptr) return R();
  if (!CanCallPlugIn()) {
    Error("the host was about to call into the plug-in after it exited");
    return R();
  }
  ++plugin_depth_;
  if constexpr (std::is_void_v<R>) {
    callback(std::forward<A>(args)...);
    --plugin_depth_;
  } else {
    R result = callback(std::forward<A>(args)...);
    --plugin_depth_;
    return result;
  }
}

template <class T>
T* Host::Resolve(uintptr_t handle, HandleKind kind, const char* op) {
  void* object = nullptr;
  const HandleStatus status = handles_.Find(handle, kind, &object);
  if (status == HandleStatus::Ok) return static_cast<T*>(object);
  std::string message =
      std::string(op) + ": " + HandleStatusText(status) + " where a " + HandleKindName(kind) + " is expected";
  if (const HandleTable::Entry* entry = handles_.Lookup(handle)) message += " (" + entry->Label() + ")";
  Error(std::move(message));
  return nullptr;
}

}  // namespace hostsim
