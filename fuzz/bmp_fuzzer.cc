// The BMP module on arbitrary data: header and image, once fed whole and once
// in random pieces, which must give the same rows. Rows are only counted and
// hashed, so images of any size the header allows are decoded within the
// module's own limits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "codec/bmp_module.h"
#include "codec/image_attributes.h"
#include "codec/progressive_feeder.h"
#include "fuzz/progressive_fuzz.h"

namespace {

using progressive_fuzz::Require;

struct Caller {
  CCodec_ProgressiveFeeder* feeder;
  int32_t height = 0;
  size_t row_bytes = 0;
  int64_t rows = 0;
  uint64_t hash = progressive_fuzz::kHashStart;

  static int Seek(void* context, uint32_t offset) { return static_cast<Caller*>(context)->feeder->Seek(offset); }
  static void Row(void* context, int32_t row, const uint8_t* bytes) {
    auto* caller = static_cast<Caller*>(context);
    Require(row >= 0 && row < caller->height && ++caller->rows <= caller->height);
    caller->hash = progressive_fuzz::HashRow(caller->hash, row, bytes, caller->row_bytes);
  }
};

struct Outcome {
  int header = -1;
  int image = -1;
  uint64_t hash = 0;
};

Outcome Run(const uint8_t* data, uint32_t size, uint32_t seed) {
  Outcome outcome;
  std::mt19937 random(seed);
  CCodec_ProgressiveFeeder feeder(data, size, seed ? 1 + random() % 600 : size + 1);
  Caller caller{&feeder};
  CCodec_BmpModule module;
  module.seek_callback = Caller::Seek;
  module.row_callback = Caller::Row;
  CCodec_BmpContext* context = module.Start(&caller);
  if (!context) return outcome;
  int32_t width = 0, components = 0, entries = 0;
  bool top_down = false;
  const uint32_t* palette = nullptr;
  CCodec_ImageAttributes attributes;
  outcome.header = feeder.Run(&module, context, [&] {
    if (seed) feeder.SetPiece(1 + random() % 600);
    return module.ReadHeader(context, &width, &caller.height, &top_down, &components, &entries, &palette,
                             &attributes);
  });
  if (outcome.header == 1) {
    Require(width > 0 && caller.height >= 0 && (components == 1 || components == 3 || components == 4));
    Require(entries >= 0 && entries <= 256);
    // Each row holds at least the pixels; the padding stays unread.
    caller.row_bytes = static_cast<size_t>(width) * components;
    outcome.image = feeder.Run(&module, context, [&] {
      if (seed) feeder.SetPiece(1 + random() % 600);
      return module.LoadImage(context);
    });
    outcome.hash = caller.hash ^ static_cast<uint64_t>(caller.rows);
  }
  module.Finish(context);
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const Outcome whole = Run(data, static_cast<uint32_t>(size), 0);
  const Outcome pieces = Run(data, static_cast<uint32_t>(size), progressive_fuzz::PieceSeed(data, size));
  Require(whole.header == pieces.header && whole.image == pieces.image && whole.hash == pieces.hash);
  return 0;
}
