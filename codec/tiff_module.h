// The TIFF module: multi-frame TIFF files read into bitmaps and bitmaps
// written as multi-page TIFF files, over the core's streams (read at and
// write at an offset). libtiff does the format work through client
// procedures of ours. CMYK frames are converted by the module itself: through
// the frame's ICC profile when it has one, else the built-in CMYK grid.
//
// Limits: stream offsets beyond INT32_MAX are refused; libtiff allocates at
// most 256 MiB in one block for a file.
#pragma once

#include <cstdint>

#include "core/memory.h"

class CZV_DIBitmap;
class CZV_DIBSource;
class ICodec_IccModule;
class IZV_FileRead;
class IZV_FileWrite;
struct CCodec_ImageAttributes;
struct CCodec_TiffContext;

class ICodec_TiffModule : public CZV_Object {
 public:
  virtual ~ICodec_TiffModule() = default;
  // Opens the stream (not owned; it outlives the context) for reading; null
  // when it is no TIFF libtiff can open.
  virtual CCodec_TiffContext* CreateDecoder(IZV_FileRead* stream) = 0;
  // The number of frames (directories), also stored through `count`.
  virtual int32_t GetFrameCount(CCodec_TiffContext* context, int32_t* count) = 0;
  // Selects the frame and gives its size, samples per pixel and bits per
  // sample; the attributes (when given) receive its resolution and, in their
  // extras' image tags, Orientation, XResolution, YResolution,
  // ImageDescription, Make and Model. False when the frame cannot be
  // selected.
  virtual bool LoadFrameInfo(CCodec_TiffContext* context, int32_t frame, int32_t* width, int32_t* height,
                             int32_t* components, int32_t* bits_per_component,
                             CCodec_ImageAttributes* attributes) = 0;
  // Decodes the selected frame into a bitmap of its size: a 32-bit bitmap
  // takes any frame (B, G, R, A, rows as stored); a 1-bit bitmap a 1-bit
  // palette frame, an 8-bit bitmap a 4- or 8-bit palette frame, a 24-bit
  // bitmap an 8-bit RGB frame.
  virtual bool DecodeFrame(CCodec_TiffContext* context, CZV_DIBitmap* bitmap) = 0;
  virtual void DestroyDecoder(CCodec_TiffContext* context) = 0;
  // Writes the bitmaps as pages of one file; false at the first failure.
  virtual bool EncodeFrames(IZV_FileWrite* stream, const CZV_DIBSource* const* bitmaps, int32_t count,
                            const CCodec_ImageAttributes* const* attributes) = 0;
  // A context for writing `total` frames one by one, or null.
  virtual CCodec_TiffContext* CreateEncoder(IZV_FileWrite* stream, int32_t total) = 0;
  // Appends one frame; on failure the context is closed and freed.
  virtual bool EncodeFrame(CCodec_TiffContext* context, const CZV_DIBSource* bitmap,
                           const CCodec_ImageAttributes* attributes) = 0;
  // Finishes the file and frees the context; null is allowed.
  virtual void DestroyEncoder(CCodec_TiffContext* context) = 0;
};

class CCodec_TiffModule : public ICodec_TiffModule {
 public:
  // The ICC module converts CMYK frames with a profile; without one they go
  // through the built-in grid.
  explicit CCodec_TiffModule(ICodec_IccModule* icc_module = nullptr) : icc_module_(icc_module) {}

  CCodec_TiffContext* CreateDecoder(IZV_FileRead* stream) override;
  int32_t GetFrameCount(CCodec_TiffContext* context, int32_t* count) override;
  bool LoadFrameInfo(CCodec_TiffContext* context, int32_t frame, int32_t* width, int32_t* height,
                     int32_t* components, int32_t* bits_per_component, CCodec_ImageAttributes* attributes) override;
  bool DecodeFrame(CCodec_TiffContext* context, CZV_DIBitmap* bitmap) override;
  void DestroyDecoder(CCodec_TiffContext* context) override;
  bool EncodeFrames(IZV_FileWrite* stream, const CZV_DIBSource* const* bitmaps, int32_t count,
                    const CCodec_ImageAttributes* const* attributes) override;
  CCodec_TiffContext* CreateEncoder(IZV_FileWrite* stream, int32_t total) override;
  bool EncodeFrame(CCodec_TiffContext* context, const CZV_DIBSource* bitmap,
                   const CCodec_ImageAttributes* attributes) override;
  void DestroyEncoder(CCodec_TiffContext* context) override;

 private:
  ICodec_IccModule* icc_module_;
};
