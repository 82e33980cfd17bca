// Every frame of a GIF held in memory, read through the GIF module: each
// frame's palette indices and control values, all kept or one at a time, and
// the frames composed on the logical screen as a viewer shows them (RGBA,
// never-written pixels transparent; disposal 2 clears to transparent, 3
// restores). A convenience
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
  // pixels are not decoded (the frame fails). Every frame is kept.
  CCodec_GifImage Read(CCodec_GifModule* module, const uint8_t* data, uint32_t size, uint32_t piece,
                       uint64_t max_pixels = 1ull << 28) {
    auto all = [](const CCodec_GifImage&, int32_t, const CCodec_GifFrameData&) { return true; };
    return Decode(module, data, size, piece, max_pixels, true, all);
  }

  // Decodes the frames one at a time: `each` (image so far, frame number,
  // frame) sees each decoded frame, whose pixels and palette are dropped after it, so memory
  // holds one frame however many the file has; `each` answers false to stop
  // there. The image keeps every frame's control values; frames not reached
  // stay undecoded.
  template <typename Each>
  CCodec_GifImage ReadEach(CCodec_GifModule* module, const uint8_t* data, uint32_t size, uint32_t piece,
                           uint64_t max_pixels, Each each) {
    return Decode(module, data, size, piece, max_pixels, false, each);
  }

 private:
  template <typename Each>
  CCodec_GifImage Decode(CCodec_GifModule* module, const uint8_t* data, uint32_t size, uint32_t piece,
                         uint64_t max_pixels, bool keep, Each& each) {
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
      image.frames[i].palette = std::move(caller.local_palettes[i]);
    }
    std::vector<std::vector<uint8_t>>().swap(caller.local_palettes);
    for (int32_t i = 0; i < count; ++i) {
      caller.frame = i;
      CCodec_GifFrameData& frame = image.frames[static_cast<size_t>(i)];
      if (frame.palette.empty()) frame.palette = image.global_palette;
      result = feeder.Run(module, context, [&] { return module->LoadFrame(context, i, &frame.attributes); });
      if (result != 1) return Fail(module, context, image, "frame " + std::to_string(i));
      frame.decoded = true;
      const bool more = each(static_cast<const CCodec_GifImage&>(image), i, static_cast<const CCodec_GifFrameData&>(frame));
      if (!keep) {
        std::vector<uint8_t>().swap(frame.indices);
        std::vector<uint8_t>().swap(frame.palette);
        std::vector<int32_t>().swap(frame.row_order);
      }
      if (!more) break;
    }
    module->Finish(context);
    return image;
  }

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

// The logical screen as a viewer shows it, one frame at a time: each frame
// is drawn over what the previous frame's disposal left, and the screen holds
// (with the copy disposal 3 restores) at most two screens of RGBA whatever the
// frame count. The caller checks the screen's size before making one.
class CCodec_GifScreen {
 public:
  CCodec_GifScreen(int32_t width, int32_t height)
      : width_(width), canvas_(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0) {}

  // The screen after `frame`, RGBA; valid until the next Add.
  const std::vector<uint8_t>& Add(const CCodec_GifFrameData& frame) {
    if (previous_disposal_ == 2) Clear(previous_rect_);
    if (previous_disposal_ == 3 && !saved_.empty()) canvas_ = saved_;
    if (frame.disposal == 3) saved_ = canvas_;
    const int32_t width = frame.rect.right - frame.rect.left;
    for (int32_t y = frame.rect.top; y < frame.rect.bottom; ++y) {
      for (int32_t x = frame.rect.left; x < frame.rect.right; ++x) {
        const uint8_t index =
            frame.indices[static_cast<size_t>(y - frame.rect.top) * width + (x - frame.rect.left)];
        if (index == frame.transparent || static_cast<size_t>(index) * 3 + 2 >= frame.palette.size()) continue;
        uint8_t* pixel = &canvas_[(static_cast<size_t>(y) * width_ + x) * 4];
        std::memcpy(pixel, &frame.palette[index * 3u], 3);
        pixel[3] = 255;
      }
    }
    previous_rect_ = frame.rect;
    previous_disposal_ = frame.disposal;
    return canvas_;
  }

 private:
  void Clear(const CCodec_GifRect& rect) {
    for (int32_t y = rect.top; y < rect.bottom; ++y) {
      std::memset(&canvas_[(static_cast<size_t>(y) * width_ + rect.left) * 4], 0,
                  static_cast<size_t>(rect.right - rect.left) * 4);
    }
  }

  int32_t width_;
  std::vector<uint8_t> canvas_;
  std::vector<uint8_t> saved_;
  CCodec_GifRect previous_rect_ = {};
  int32_t previous_disposal_ = 0;
};
