// The GIF module: GIF87a and GIF89a images decoded progressively by our own
// decoder. The caller feeds input as it arrives; every operation finishes
// (1), fails (0, with the error text set) or asks for more input (2). Reading
// runs in three phases: the header, a scan of all blocks that records each
// frame and where its image data lies in the caller's stream, and the
// decoding of one frame, for which the caller re-positions its input at the
// recorded place. Rows of palette indices arrive through the row callback.
//
// Feeding: after a result of 2 the caller feeds again what GetAvailableInput
// still holds followed by new data, and tells through the position callback
// where in its stream the data it fed begins.
#pragma once

#include <cstdint>

#include "core/memory.h"

struct CCodec_ImageAttributes;
struct CCodec_GifContext;

// Left, top, left + width, top + height.
struct CCodec_GifRect {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};

// The stream position where the data currently fed begins; non-zero on
// success.
typedef int (*CCodec_GifPositionCallback)(void* context, uint32_t* position);
// A buffer of `size` bytes for the local palette of frame `frame`, or null.
typedef uint8_t* (*CCodec_GifPaletteBufferCallback)(void* context, int32_t frame, uint32_t size);
// Re-positions the caller's input at `position` and prepares the frame;
// non-zero to go on.
typedef int (*CCodec_GifFrameStartCallback)(void* context, uint32_t position, const CCodec_GifRect* rect,
                                            int32_t palette_entries, const uint8_t* palette, int32_t delay,
                                            int user_input, int32_t transparent_index, int32_t disposal,
                                            int interlaced);
// One decoded row of the frame, `row` counted from the frame's top.
typedef void (*CCodec_GifRowCallback)(void* context, int32_t row, const uint8_t* indices);

class ICodec_GifModule : public CZV_Object {
 public:
  virtual ~ICodec_GifModule() = default;
  virtual const char* GetLastError() = 0;
  // A decoding context, or null when memory runs out.
  virtual CCodec_GifContext* Start(void* context) = 0;
  virtual void Finish(CCodec_GifContext* context) = 0;
  // The bytes of the current input not yet consumed, and their address
  // (null when there are none).
  virtual uint32_t GetAvailableInput(CCodec_GifContext* context, const uint8_t** data) = 0;
  // Makes the data the current input; the caller keeps it alive until the
  // next feed.
  virtual void FeedInput(CCodec_GifContext* context, const uint8_t* data, uint32_t size) = 0;
  // The logical screen and the global palette (entries x 3 bytes, R, G, B;
  // owned by the context).
  virtual int ReadHeader(CCodec_GifContext* context, int32_t* width, int32_t* height, int32_t* palette_entries,
                         const uint8_t** palette, int32_t* background_index) = 0;
  // Scans the blocks up to the trailer. The frames recorded so far are
  // counted also when more input is wanted; frames cannot be decoded before
  // the scan has reached the trailer.
  virtual int LoadFrameInfo(CCodec_GifContext* context, int32_t* frame_count) = 0;
  // Decodes one frame; after success the attributes (when given) receive the
  // frame's position, the aspect ratio byte and the author and time of the
  // comment.
  virtual int LoadFrame(CCodec_GifContext* context, int32_t frame, CCodec_ImageAttributes* attributes) = 0;
};

class CCodec_GifModule : public ICodec_GifModule {
 public:
  CCodec_GifModule() = default;
  const char* GetLastError() override { return last_error_; }
  CCodec_GifContext* Start(void* context) override;
  void Finish(CCodec_GifContext* context) override;
  uint32_t GetAvailableInput(CCodec_GifContext* context, const uint8_t** data) override;
  void FeedInput(CCodec_GifContext* context, const uint8_t* data, uint32_t size) override;
  int ReadHeader(CCodec_GifContext* context, int32_t* width, int32_t* height, int32_t* palette_entries,
                 const uint8_t** palette, int32_t* background_index) override;
  int LoadFrameInfo(CCodec_GifContext* context, int32_t* frame_count) override;
  int LoadFrame(CCodec_GifContext* context, int32_t frame, CCodec_ImageAttributes* attributes) override;

  // Set by the user directly, all four before Start.
  CCodec_GifPositionCallback position_callback = nullptr;
  CCodec_GifPaletteBufferCallback palette_buffer_callback = nullptr;
  CCodec_GifFrameStartCallback frame_start_callback = nullptr;
  CCodec_GifRowCallback row_callback = nullptr;

  // The first 255 characters of the text become the error text.
  void SetError(const char* text);

 private:
  char last_error_[256] = {};
};
