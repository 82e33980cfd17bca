// The JBIG2 module of the codec module set: whole JBIG2 files and embedded
// streams (with an optional block of global segments) decoded to a 1-bit
// page, in one call or progressively with pauses.
//
// Each decode allocates through callbacks of its own (in its state record),
// which bound all the memory it holds at once to
// CPDF_Jbig2Interface::kMaxDecodeBytes (400 MiB, four times the largest
// bitmap): dictionaries kept for later segments count as much as the page.
// Work is bounded by the page too: regions are decoded only as far down as
// the page reaches, and halftone grids with more cells than could touch
// their region are refused.
//
// Only the first page is decoded. A second page information segment before
// the first page's end replaces the page: the old page is released, then the
// new one made and filled with its default pixel, as if the first had not
// been. A page already handed to the caller during a paused file decode is
// not released under the caller: it is filled anew when the new page has its
// size, and the decode fails otherwise.
#pragma once

#include <cstdint>

#include "codec/jbig2/jbig2_module_interface.h"
#include "codec/scanline_decoder.h"
#include "core/memory.h"
#include "core/stream.h"

class CJBig2_Bitmap;
class CJBig2_DocDecoder;

// Results of the progressive operations.
enum JBig2ModuleStatus : int32_t {
  JBIG2_MODULE_PAUSED = 3,    // call ContinueDecode later
  JBIG2_MODULE_FINISHED = 4,
  JBIG2_MODULE_ERROR = -1,
  JBIG2_MODULE_NO_STATE = 10,  // the state record passed is null
};

// The state of one progressive decode; all zero when created.
struct CCodec_Jbig2DecodeState : public CZV_Object {
  int32_t width = 0;  // the embedded page's size
  int32_t height = 0;
  const uint8_t* source = nullptr;  // the embedded stream, or the file buffer (owned) of a file decode
  uint32_t source_size = 0;
  const uint8_t* global_data = nullptr;
  uint32_t global_size = 0;
  uint8_t* destination = nullptr;  // the caller's buffer of an embedded decode
  int32_t pitch = 0;
  bool file_mode = false;
  CJBig2_DocDecoder* decoder = nullptr;  // while a decode is under way
  CJBig2_Bitmap* page = nullptr;         // a file decode's page; its block is the caller's once handed out
  bool page_handed_out = false;
  // An embedded page whose caller's pitch is under the word-padded row is
  // decoded here and copied out when it is finished.
  uint8_t* internal_page = nullptr;
  int32_t internal_stride = 0;
  // What this decode allocates through, with the bound on what it holds.
  CPDF_Jbig2Interface callbacks;
};

class ICodec_Jbig2Module : public CZV_Object {
 public:
  virtual ~ICodec_Jbig2Module() = default;

  // A whole file: the first page's width, height, pitch (a multiple of 4)
  // and pixel block (1 bit a pixel, most significant bit first, 1 = black;
  // the caller frees it with ZV_Release). False when nothing was decoded.
  virtual bool DecodeFile(IZV_FileRead* file, int32_t* width, int32_t* height, int32_t* pitch, uint8_t** data,
                          void* unused) = 0;
  // An embedded stream into the caller's buffer (`pitch` bytes a row, at
  // least (width + 7) / 8), with 1 = white, 0 = black. False on failure.
  virtual bool DecodeEmbedded(int32_t width, int32_t height, const uint8_t* source, uint32_t source_size,
                              const uint8_t* global_data, uint32_t global_size, uint8_t* destination, int32_t pitch,
                              void* unused) = 0;
  // A new state (free it with DestroyDecodeState), or null.
  virtual CCodec_Jbig2DecodeState* CreateDecodeState() = 0;
  // The progressive forms: JBig2ModuleStatus values. A file decode that
  // pauses hands its page out at once (the block then fills as decoding goes
  // on); it pauses only once the page exists and its height is fixed.
  virtual int32_t StartDecodeFile(CCodec_Jbig2DecodeState* state, IZV_FileRead* file, int32_t* width,
                                  int32_t* height, int32_t* pitch, uint8_t** data, IZV_PauseCheck* pause,
                                  void* unused) = 0;
  virtual int32_t StartDecodeEmbedded(CCodec_Jbig2DecodeState* state, int32_t width, int32_t height,
                                      const uint8_t* source, uint32_t source_size, const uint8_t* global_data,
                                      uint32_t global_size, uint8_t* destination, int32_t pitch,
                                      IZV_PauseCheck* pause, void* user) = 0;
  // Goes on after status 3; -1 when no decode is paused in the state.
  virtual int32_t ContinueDecode(CCodec_Jbig2DecodeState* state, IZV_PauseCheck* pause) = 0;
  // Ends any decode still under way and frees the state; null is allowed.
  virtual void DestroyDecodeState(CCodec_Jbig2DecodeState* state) = 0;
};

class CCodec_Jbig2Module : public ICodec_Jbig2Module {
 public:
  bool DecodeFile(IZV_FileRead* file, int32_t* width, int32_t* height, int32_t* pitch, uint8_t** data,
                  void* unused) override;
  bool DecodeEmbedded(int32_t width, int32_t height, const uint8_t* source, uint32_t source_size,
                      const uint8_t* global_data, uint32_t global_size, uint8_t* destination, int32_t pitch,
                      void* unused) override;
  CCodec_Jbig2DecodeState* CreateDecodeState() override;
  int32_t StartDecodeFile(CCodec_Jbig2DecodeState* state, IZV_FileRead* file, int32_t* width, int32_t* height,
                          int32_t* pitch, uint8_t** data, IZV_PauseCheck* pause, void* unused) override;
  int32_t StartDecodeEmbedded(CCodec_Jbig2DecodeState* state, int32_t width, int32_t height, const uint8_t* source,
                              uint32_t source_size, const uint8_t* global_data, uint32_t global_size,
                              uint8_t* destination, int32_t pitch, IZV_PauseCheck* pause, void* user) override;
  int32_t ContinueDecode(CCodec_Jbig2DecodeState* state, IZV_PauseCheck* pause) override;
  void DestroyDecodeState(CCodec_Jbig2DecodeState* state) override;

 private:
  int32_t FileProgress(CCodec_Jbig2DecodeState* state, int32_t result, int32_t* width, int32_t* height,
                       int32_t* pitch, uint8_t** data, IZV_PauseCheck* pause);
  int32_t EmbeddedProgress(CCodec_Jbig2DecodeState* state, int32_t result);
  void EndDecode(CCodec_Jbig2DecodeState* state);
};
