// The clipboard of the user-interface stand-in: one per process, shared by
// every program part that runs in it (a host and its plug-ins), as the
// system's clipboard is shared by the programs of a session.
//
// It follows the system's rules that callers rely on: formats registered by
// name answer numbers from 0xC000 up, the same number for the same name in
// any case; data is read and written only while the clipboard is open, and
// only by the window that opened it; memory formats hand over global memory
// blocks (platform/global_memory.h), CF_BITMAP a bitmap handle
// (platform/user_objects.h), and a successful put makes the clipboard the
// owner of the data (the block or bitmap it replaces is freed), while a
// refused put leaves it with the caller. Text in CF_UNICODETEXT is offered as
// CF_TEXT too (in the ANSI code page), and a bitmap as CF_DIB and the other
// way round, made when first asked for. Every failure sets the thread's last
// error, which ClipboardErrorText turns into the system's text.
//
// Tests set it up: it can be emptied and closed whatever state a test left,
// and opens and puts can be refused as the system refuses them when another
// program holds the clipboard or memory runs out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/com.h"
#include "platform/desktop.h"
#include "platform/user_objects.h"

namespace platform {

// Standard formats.
enum : uint32_t {
  kClipboardText = 1,          // CF_TEXT
  kClipboardBitmap = 2,        // CF_BITMAP
  kClipboardDib = 8,           // CF_DIB
  kClipboardUnicodeText = 13,  // CF_UNICODETEXT
};

// Last-error values the clipboard sets.
enum : uint32_t {
  kErrorSuccess = 0,
  kErrorAccessDenied = 5,
  kErrorNotEnoughMemory = 8,
  kErrorInvalidParameter = 87,
  kErrorInvalidWindowHandle = 1400,
  kErrorClipboardNotOpen = 1418,
  kErrorClipboardFormatNotFound = 1799,  // not a system value: no data in that format
};

// The thread's last error (GetLastError / SetLastError).
uint32_t GetLastErrorCode();
void SetLastErrorCode(uint32_t error);
// The system's text for an error, as FormatMessageW from the system gives it
// (ending in ".\r\n"); empty for a value it has no text for.
std::u16string SystemErrorText(uint32_t error);

class Clipboard {
 public:
  // The process's clipboard.
  static Clipboard& System();

  Clipboard();
  ~Clipboard();
  Clipboard(const Clipboard&) = delete;
  Clipboard& operator=(const Clipboard&) = delete;

  // RegisterClipboardFormatW: 0 for an empty name or one past 255 units.
  uint32_t RegisterFormat(const std::u16string& name);
  // The name of a registered format; empty for a standard or unknown one.
  std::u16string FormatName(uint32_t format) const;
  // The number of a standard format's name ("CF_UNICODETEXT") or of a
  // registered one; 0 when it is neither.
  uint32_t FormatByName(const std::u16string& name) const;

  // OpenClipboard: false while another window holds it open, for a window
  // that is not alive (null is allowed: no owner), or when refused.
  bool Open(WindowHandle owner);
  // CloseClipboard: false when it was not open.
  bool Close();
  // EmptyClipboard: frees every format; the opener becomes the owner.
  bool Empty();
  // SetClipboardData: an HGLOBAL for memory formats, a BitmapHandle for
  // CF_BITMAP. Answers the data (the clipboard's now), null when refused
  // (the caller keeps it then). Null data is refused too: delayed rendering
  // is not offered.
  void* SetData(uint32_t format, void* data);
  // GetClipboardData: the clipboard's data, valid until it is emptied or the
  // format replaced; null when it is not open or holds no such data.
  void* GetData(uint32_t format);
  // IsClipboardFormatAvailable: needs no opening.
  bool IsFormatAvailable(uint32_t format) const;
  // The formats put on it, in the order put (EnumClipboardFormats without
  // the offered conversions).
  std::vector<uint32_t> Formats() const;
  // Bytes of a memory format's block, or of a bitmap as a DIB; 0 without.
  size_t DataSize(uint32_t format) const;
  bool is_open() const { return open_; }
  WindowHandle open_window() const { return open_window_; }

  // ---- For tests
  // The next `count` opens (puts) are refused with that last error.
  void RefuseOpens(int count, uint32_t error = kErrorAccessDenied);
  void RefusePuts(int count, uint32_t error = kErrorNotEnoughMemory);
  // Closes it and frees every format (registrations stay, as the system
  // keeps them for the session); refusals are cancelled.
  void Reset();

 private:
  struct Entry {
    uint32_t format;
    com::HGLOBAL block = nullptr;  // memory formats
    BitmapHandle bitmap = nullptr;   // CF_BITMAP
    bool synthesized = false;       // made from another format on demand
  };
  Entry* Find(uint32_t format);
  const Entry* Find(uint32_t format) const;
  void FreeEntry(Entry* entry);
  void FreeAll();
  // The source format from which the format is offered, 0 when none.
  uint32_t OfferedFrom(uint32_t format) const;
  bool Synthesize(uint32_t format);

  std::vector<Entry> entries_;
  std::map<uint32_t, std::u16string> registered_;
  uint32_t next_format_ = 0xC000;
  bool open_ = false;
  WindowHandle open_window_ = nullptr;
  WindowHandle owner_ = nullptr;
  int refused_opens_ = 0;
  uint32_t open_error_ = kErrorAccessDenied;
  int refused_puts_ = 0;
  uint32_t put_error_ = kErrorNotEnoughMemory;
};

// The system clipboard opened for the scope of one exchange, closed when the
// scope ends if it opened.
class OpenClipboard {
 public:
  explicit OpenClipboard(WindowHandle owner) : open_(Clipboard::System().Open(owner)) {}
  ~OpenClipboard() {
    if (open_) Clipboard::System().Close();
  }
  OpenClipboard(const OpenClipboard&) = delete;
  OpenClipboard& operator=(const OpenClipboard&) = delete;
  bool is_open() const { return open_; }

 private:
  bool open_;
};

// The UTF-16 text of a memory block up to its first null unit, within the
// block's size.
std::u16string GlobalBlockText(com::HGLOBAL block);
// A block holding a copy of the bytes; null when memory is exhausted.
com::HGLOBAL GlobalBlockOf(const void* bytes, size_t size);

// A device-independent bitmap (BITMAPINFOHEADER, then 24- or 32-bit rows
// bottom up) of a bitmap, and back; false for a DIB this layer does not read
// (other depths, compression, sizes past its bytes or 16384 pixels a side).
std::vector<uint8_t> BitmapToDib(const Bitmap& bitmap);
bool DibToPicture(const uint8_t* data, size_t size, Picture* out);

}  // namespace platform
