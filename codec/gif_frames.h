// Every frame of a GIF held in memory, read through the GIF module: each
// frame's palette indices and control values, and the frames composed on the
// logical screen as a viewer shows them (RGBA, never-written pixels
// transparent; disposal 2 clears to transparent, 3 restores). A convenience
// for the callers of the module: the decode tool, the tests, the benchmark.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "codec/gif_module.h"
#include "codec/image_attributes.h"
#include "codec/progressive_feeder.h"

struct CCodec_GifFrameData {
  CCodec_GifRect rect = {};
  std::vector<uint8_t> palette;  // R, G, B; the global palette when the frame has none
  int32_t delay = 0;
  int32_t transparent = -1;
  int32_t disposal = 0;
  bool interlaced = false;
  std::vector<uint8_t> indices;  // width x height
  std::vector<int32_t> row_order;  // rows in the order they arrived
  bool decoded = false;
  CCodec_ImageAttributes attributes;
};

struct CCodec_GifImage {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> global_palette;
  int32_t background = 0;
  std::vector<CCodec_GifFrameData> frames;
  // The first failure: the step ("header", "scan", "frame N") and the text.
  std::string error;
};

class CCodec_GifFrameReader {
 public:
  // Reads with pieces of `piece` bytes; frames of more than `max_pixels`
  // pixels are not decoded (the frame fails).
  CCodec_GifImage Read(CCodec_GifModule* module, const uint8_t* data, uint32_t size, uint32_t piece,
                       uint64_t max_pixels = 1ull << 28) {
    CCodec_GifImage image;
    CCodec_ProgressiveFeeder feeder(data, size, piece);
    Caller caller{&feeder, &image, -1, max_pixels, {}};
    module->position_callback = Position;
    module->palette_buffer_callback = PaletteBuffer;
    module->frame_start_callback = FrameStart;
    module->row_callback = Row;
    CCodec_GifContext* context = module->Start(&caller);
    if (!context) {
      image.error = "start: out of memory";
      return image;
    }
    int32_t entries = 0;
    const uint8_t* palette = nullptr;
    int result = feeder.Run(module, context, [&] {
      return module->ReadHeader(context, &image.width, &image.height, &entries, &palette, &image.background);
    });
    if (result != 1) return Fail(module, context, image, "header");
    image.global_palette.assign(palette, palette + entries * 3);
    int32_t count = 0;
    result = feeder.Run(module, context, [&] { return module->LoadFrameInfo(context, &count); });
    // Data that ends before the trailer leaves the frames scanned so far,
    // which the module then refuses to decode.
    if (result != 1 && !feeder.Exhausted()) return Fail(module, context, image, "scan");
    image.frames.resize(static_cast<size_t>(count));
    for (size_t i = 0; i < caller.local_palettes.size() && i < image.frames.size(); ++i) {
      image.frames[i].palette = caller.local_palettes[i];
    }
    for (int32_t i = 0; i < count; ++i) {
      caller.frame = i;
      CCodec_GifFrameData& frame = image.frames[static_cast<size_t>(i)];
      if (frame.palette.empty()) frame.palette = image.global_palette;
      result = feeder.Run(module, context, [&] { return module->LoadFrame(context, i, &frame.attributes); });
      if (result != 1) return Fail(module, context, image, "frame " + std::to_string(i));
      frame.decoded = true;
    }
    module->Finish(context);
    return image;
  }

  // The screen after each decoded frame, RGBA.
  static std::vector<std::vector<uint8_t>> Compose(const CCodec_GifImage& image) {
    std::vector<std::vector<uint8_t>> screens;
    const size_t bytes = static_cast<size_t>(image.width) * image.height * 4;
    std::vector<uint8_t> canvas(bytes, 0), saved;
    const CCodec_GifFrameData* previous = nullptr;
    for (const CCodec_GifFrameData& frame : image.frames) {
      if (!frame.decoded) break;
      if (previous && previous->disposal == 2) Fill(image, canvas, previous->rect);
      if (previous && previous->disposal == 3 && !saved.empty()) canvas = saved;
      if (frame.disposal == 3) saved = canvas;
      const int32_t width = frame.rect.right - frame.rect.left;
      for (int32_t y = frame.rect.top; y < frame.rect.bottom; ++y) {
        for (int32_t x = frame.rect.left; x < frame.rect.right; ++x) {
          const uint8_t index =
              frame.indices[static_cast<size_t>(y - frame.rect.top) * width + (x - frame.rect.left)];
          if (index == frame.transparent || static_cast<size_t>(index) * 3 + 2 >= frame.palette.size()) continue;
          uint8_t* pixel = &canvas[(static_cast<size_t>(y) * image.width + x) * 4];
          std::memcpy(pixel, &frame.palette[index * 3u], 3);
          pixel[3] = 255;
        }
      }
      screens.push_back(canvas);
      previous = &frame;
    }
    return screens;
  }

 private:
  struct Caller {
    CCodec_ProgressiveFeeder* feeder;
    CCodec_GifImage* image;
    int32_t frame;
    uint64_t max_pixels;
    std::vector<std::vector<uint8_t>> local_palettes;
  };

  static CCodec_GifImage& Fail(CCodec_GifModule* module, CCodec_GifContext* context, CCodec_GifImage& image,
                               const std::string& step) {
    image.error = step + ": " + module->GetLastError();
    module->Finish(context);
    return image;
  }
  static void Fill(const CCodec_GifImage& image, std::vector<uint8_t>& canvas, const CCodec_GifRect& rect) {
    for (int32_t y = rect.top; y < rect.bottom; ++y) {
      std::memset(&canvas[(static_cast<size_t>(y) * image.width + rect.left) * 4], 0,
                  static_cast<size_t>(rect.right - rect.left) * 4);
    }
  }
  static int Position(void* context, uint32_t* position) {
    *position = static_cast<Caller*>(context)->feeder->Position();
    return 1;
  }
  static uint8_t* PaletteBuffer(void* context, int32_t frame, uint32_t size) {
    auto* caller = static_cast<Caller*>(context);
    if (frame < 0) return nullptr;
    if (caller->local_palettes.size() <= static_cast<size_t>(frame)) caller->local_palettes.resize(frame + 1u);
    caller->local_palettes[static_cast<size_t>(frame)].assign(size, 0);
    return caller->local_palettes[static_cast<size_t>(frame)].data();
  }
  static int FrameStart(void* context, uint32_t position, const CCodec_GifRect* rect, int32_t, const uint8_t*,
                        int32_t delay, int, int32_t transparent, int32_t disposal, int interlaced) {
    auto* caller = static_cast<Caller*>(context);
    CCodec_GifFrameData& frame = caller->image->frames[static_cast<size_t>(caller->frame)];
    const uint64_t pixels =
        static_cast<uint64_t>(rect->right - rect->left) * static_cast<uint64_t>(rect->bottom - rect->top);
    if (pixels > caller->max_pixels || !caller->feeder->Seek(position)) return 0;
    frame.rect = *rect;
    frame.delay = delay;
    frame.transparent = transparent;
    frame.disposal = disposal;
    frame.interlaced = interlaced != 0;
    frame.indices.assign(pixels, 0);
    frame.row_order.clear();
    return 1;
  }
  static void Row(void* context, int32_t row, const uint8_t* indices) {
    auto* caller = static_cast<Caller*>(context);
    CCodec_GifFrameData& frame = caller->image->frames[static_cast<size_t>(caller->frame)];
    const int32_t width = frame.rect.right - frame.rect.left;
    frame.row_order.push_back(row);
    if (row < 0 || row >= frame.rect.bottom - frame.rect.top) return;
    std::memcpy(&frame.indices[static_cast<size_t>(row) * width], indices, static_cast<size_t>(width));
  }
};
