// Clipboard DIBs from any program, as the image editor's paste reads them.
// Beside surviving the sanitizers: a block that parses decodes within its
// size, and the decoded picture copied back into a 24-bit DIB reads back to
// the same blue, green and red bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "pagewright/image/pixel_exchange.h"

using namespace pagewright;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A block of its own size, so reading past it is caught.
  std::vector<uint8_t> block(data, data + size);
  DibLayout layout;
  if (ParseDib(block.data(), block.size(), &layout) != DibStatus::kOk) return 0;
  if (layout.pixels_offset + layout.row_size * size_t(layout.height) > size) std::abort();
  std::vector<uint8_t> argb(size_t(layout.width) * layout.height * 4, 0);
  const BitmapView view{kImageFormatArgb32, layout.width, layout.height, layout.width * 4, argb.data()};
  DecodeDibPixels(block.data(), layout, view);

  std::vector<uint8_t> copy = NewDib24(block.data(), block.size(), layout.width, layout.height);
  if (copy.empty()) return 0;
  FillDibRows(&copy, view, 0, 0, nullptr, 0, 0);
  DibLayout again;
  if (ParseDib(copy.data(), copy.size(), &again) != DibStatus::kOk) std::abort();
  std::vector<uint8_t> back(argb.size(), 0);
  DecodeDibPixels(copy.data(), again,
                  BitmapView{kImageFormatArgb32, again.width, again.height, again.width * 4, back.data()});
  for (size_t i = 0; i < argb.size(); i += 4) {
    if (back[i] != argb[i] || back[i + 1] != argb[i + 1] || back[i + 2] != argb[i + 2] || back[i + 3] != 255) {
      std::fprintf(stderr, "image_dib_fuzzer: the copy reads back otherwise at byte %zu\n", i);
      std::abort();
    }
  }
  return 0;
}
