// The GIF module on arbitrary data: header, block scan and every frame,
// once fed whole and once in random pieces, which must give the same rows.
// Rows are only counted and hashed, so frames of any size the format allows
// are decoded with the module's own limits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "codec/gif_module.h"
#include "codec/image_attributes.h"
#include "codec/progressive_feeder.h"
#include "fuzz/progressive_fuzz.h"

namespace {

using progressive_fuzz::Require;

// The context passed to Start; each static function is one of the module's callbacks and casts the
// context back to reach the feeder and the current frame's state.
struct Caller {
  CCodec_ProgressiveFeeder* feeder;
  int32_t width = 0;
  int32_t height = 0;
  int64_t rows = 0;
  uint64_t hash = progressive_fuzz::kHashStart;
  std::vector<uint8_t> palette;

  // Reports the feeder's read position and always returns 1.
  static int Position(void* context, uint32_t* position) {
    *position = static_cast<Caller*>(context)->feeder->Position();
    return 1;
  }
  static uint8_t* PaletteBuffer(void* context, int32_t, uint32_t size) {
    auto* caller = static_cast<Caller*>(context);
    // 6 to 768 bytes in multiples of 3, that is 2 to 256 three-byte entries; each call replaces
    // the stored palette.
    Require(size >= 6 && size <= 768 && size % 3 == 0);
    caller->palette.assign(size, 0);
    return caller->palette.data();
  }
  // Checks the frame rectangle, a transparent index of -1 to 255 and a disposal of 0 to 7, keeps
  // the frame's size for the row checks, and returns whatever the feeder's Seek to the frame's
  // data returns.
  static int FrameStart(void* context, uint32_t position, const CCodec_GifRect* rect, int32_t, const uint8_t*,
                        int32_t, int, int32_t transparent, int32_t disposal, int) {
    auto* caller = static_cast<Caller*>(context);
    Require(rect->left <= rect->right && rect->top <= rect->bottom && transparent >= -1 && transparent < 256 &&
            disposal >= 0 && disposal < 8);
    caller->width = rect->right - rect->left;
    caller->height = rect->bottom - rect->top;
    return caller->feeder->Seek(position);
  }
  static void Row(void* context, int32_t row, const uint8_t* indices) {
    auto* caller = static_cast<Caller*>(context);
    // Rows stay inside the frame, however much data follows.
    Require(row >= 0 && row < caller->height);
    // The counter is reset before each frame, so a frame may deliver at most as many rows as it is
    // high.
    Require(++caller->rows <= static_cast<int64_t>(caller->height));
    caller->hash = progressive_fuzz::HashRow(caller->hash, row, indices, static_cast<size_t>(caller->width));
  }
};

struct Outcome {
  // Stays -1 when Start fails or the header is not read with result 1.
  int32_t frames = -1;
  std::vector<uint64_t> hashes;
  std::vector<int> results;
};

Outcome Run(const uint8_t* data, uint32_t size, uint32_t seed) {
  Outcome outcome;
  std::mt19937 random(seed);
  // Seed 0 gives a piece of size + 1 bytes, so the whole data arrives at once; any other seed
  // gives pieces of 1 to 600 bytes.
  CCodec_ProgressiveFeeder feeder(data, size, seed ? 1 + random() % 600 : size + 1);
  Caller caller{&feeder};
  CCodec_GifModule module;
  module.position_callback = Caller::Position;
  module.palette_buffer_callback = Caller::PaletteBuffer;
  module.frame_start_callback = Caller::FrameStart;
  module.row_callback = Caller::Row;
  CCodec_GifContext* context = module.Start(&caller);
  if (!context) return outcome;
  int32_t width = 0, height = 0, entries = 0, background = 0;
  const uint8_t* palette = nullptr;
  // With a seed, every call of the lambda first draws a new piece size, so retries see different
  // splits.
  if (feeder.Run(&module, context, [&] {
        if (seed) feeder.SetPiece(1 + random() % 600);
        return module.ReadHeader(context, &width, &height, &entries, &palette, &background);
      }) == 1) {
    // A palette pointer is present exactly when there are entries, at most 256.
    Require(width >= 0 && height >= 0 && entries >= 0 && entries <= 256 && (entries == 0) == (palette == nullptr));
    int32_t count = 0;
    feeder.Run(&module, context, [&] {
      if (seed) feeder.SetPiece(1 + random() % 600);
      return module.LoadFrameInfo(context, &count);
    });
    outcome.frames = count;
    for (int32_t i = 0; i < count; ++i) {
      caller.rows = 0;
      caller.hash = progressive_fuzz::kHashStart;
      CCodec_ImageAttributes attributes;
      const int result = feeder.Run(&module, context, [&] {
        if (seed) feeder.SetPiece(1 + random() % 600);
        return module.LoadFrame(context, i, &attributes);
      });
      Require(attributes.time[19] == 0);
      outcome.results.push_back(result);
      // Mixing in the row count makes frames that hash the same rows but deliver a different
      // number of them compare unequal.
      outcome.hashes.push_back(caller.hash ^ static_cast<uint64_t>(caller.rows));
    }
  }
  module.Finish(context);
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const Outcome whole = Run(data, static_cast<uint32_t>(size), 0);
  const Outcome pieces = Run(data, static_cast<uint32_t>(size), progressive_fuzz::PieceSeed(data, size));
  // Fed whole or in pieces, the frame count, every frame's result and every frame's hash must
  // match.
  Require(whole.frames == pieces.frames && whole.results == pieces.results && whole.hashes == pieces.hashes);
  return 0;
}
