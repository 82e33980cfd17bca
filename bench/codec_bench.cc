// The codec modules against the libraries that do the same work: our LZW
// decoder against libtiff's on the same 20 MB image strip, our flate
// decoding with PNG predictors against plain zlib followed by a
// straightforward unfiltering loop, on the same 20 MB image, and our fax
// decoding against libtiff's on a 300 dpi Letter page coded by libtiff as G4
// and as G3 2-D. The built-in CMYK conversion runs beside a Little CMS
// transform through the press profile its grid was sampled from, on the same
// 10 megapixels of varied inks. The JPEG and PNG modules run beside
// libjpeg-turbo and libpng decoding the same 4000 x 3000 picture; the GIF and
// TIFF modules beside giflib and libtiff (codec_bench_gif_tiff.h).
//
// The LZW and flate image is synthetic, RGB 8 bits, 2560 x 2731 (20.0 MB):
// smooth gradients with noise and flat areas, about the mix a scanned or
// rendered page holds.
#include <benchmark/benchmark.h>
#include <gif_lib.h>
#include <jpeglib.h>
#include <lcms2.h>
#include <malloc.h>
#include <png.h>
#include <tiffio.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <ctime>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_child.h"
#include "bench/bench_clock.h"
#include "bench/bench_pair.h"
#include "bench/bench_heap.h"
#include "codec/cmyk_to_rgb.h"
#include "codec/fax_module.h"
#include "codec/gif_frames.h"
#include "codec/tiff_module.h"
#include "core/memory_stream.h"
#include "graphics/dib.h"
#include "codec/jpeg_decoder.h"
#include "codec/jpeg_module.h"
#include "codec/png_module.h"
#include "codec/flate_module.h"
#include "codec/flate_scanline_decoder.h"
#include "codec/lzw_decoder.h"
#include "codec/predictor.h"
#include "codec/rgb_rows.h"

namespace {

constexpr int kWidth = 2560;
constexpr int kHeight = 2731;
constexpr int kRowBytes = kWidth * 3;
constexpr size_t kImageBytes = static_cast<size_t>(kRowBytes) * kHeight;

const std::vector<uint8_t>& Image() {
  static const std::vector<uint8_t> image = [] {
    std::vector<uint8_t> pixels(kImageBytes);
    std::mt19937 random(42);
    for (int y = 0; y < kHeight; ++y) {
      uint8_t* row = pixels.data() + static_cast<size_t>(y) * kRowBytes;
      for (int x = 0; x < kWidth; ++x) {
        const bool flat = ((x / 320) + (y / 400)) % 3 == 0;
        const int noise = flat ? 0 : static_cast<int>(random() % 9) - 4;
        row[x * 3] = static_cast<uint8_t>(flat ? 250 : (x * 255 / kWidth + noise) & 255);
        row[x * 3 + 1] = static_cast<uint8_t>(flat ? 250 : (y * 255 / kHeight + noise) & 255);
        row[x * 3 + 2] = static_cast<uint8_t>(flat ? 250 : ((x + y) / 21 + noise) & 255);
      }
    }
    return pixels;
  }();
  return image;
}

// A one-strip LZW TIFF of the image, written by libtiff into a temporary file.
struct LzwStrip {
  std::string path;
  std::vector<uint8_t> raw;  // the strip's LZW data

  LzwStrip() {
    char name[] = "/tmp/zv_codec_bench_XXXXXX";
    const int fd = mkstemp(name);
    close(fd);
    path = name;
    TIFF* out = TIFFOpen(path.c_str(), "w");
    TIFFSetField(out, TIFFTAG_IMAGEWIDTH, kWidth);
    TIFFSetField(out, TIFFTAG_IMAGELENGTH, kHeight);
    TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(out, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(out, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, kHeight);
    TIFFWriteEncodedStrip(out, 0, const_cast<uint8_t*>(Image().data()), static_cast<tmsize_t>(kImageBytes));
    TIFFClose(out);
    TIFF* in = TIFFOpen(path.c_str(), "r");
    uint64_t* counts = nullptr;
    TIFFGetField(in, TIFFTAG_STRIPBYTECOUNTS, &counts);
    raw.resize(counts[0]);
    TIFFReadRawStrip(in, 0, raw.data(), static_cast<tmsize_t>(raw.size()));
    TIFFClose(in);
  }
  ~LzwStrip() { std::remove(path.c_str()); }
};

const LzwStrip& Strip() {
  static const LzwStrip strip;
  return strip;
}

void Check(bool ok, benchmark::State& state, const char* what) {
  if (!ok) state.SkipWithError(what);
}

// The image with each row PNG-filtered (the five filters in turn), deflated
// at zlib's default level.
const std::vector<uint8_t>& PngStream() {
  static const std::vector<uint8_t> stream = [] {
    std::vector<uint8_t> filtered(kImageBytes + kHeight);
    const uint8_t* image = Image().data();
    for (int y = 0; y < kHeight; ++y) {
      uint8_t* out = filtered.data() + static_cast<size_t>(y) * (kRowBytes + 1);
      out[0] = static_cast<uint8_t>(y % 5);
      Codec_PngFilterRow(out[0], image + static_cast<size_t>(y) * kRowBytes,
                         y ? image + static_cast<size_t>(y - 1) * kRowBytes : nullptr, out + 1, kRowBytes, 3);
    }
    uLongf size = compressBound(static_cast<uLong>(filtered.size()));
    std::vector<uint8_t> compressed(size);
    compress2(compressed.data(), &size, filtered.data(), static_cast<uLong>(filtered.size()), Z_DEFAULT_COMPRESSION);
    compressed.resize(size);
    return compressed;
  }();
  return stream;
}

uint8_t Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
  return static_cast<uint8_t>(pb <= pc ? b : c);
}

// The image with each row TIFF-differenced (predictor 2, 3 bytes to the
// pixel), deflated at zlib's default level.
const std::vector<uint8_t>& TiffStream() {
  static const std::vector<uint8_t> stream = [] {
    std::vector<uint8_t> differenced = Image();
    for (int y = 0; y < kHeight; ++y) {
      uint8_t* row = differenced.data() + static_cast<size_t>(y) * kRowBytes;
      for (int i = kRowBytes - 1; i >= 3; --i) row[i] = static_cast<uint8_t>(row[i] - row[i - 3]);
    }
    uLongf size = compressBound(static_cast<uLong>(differenced.size()));
    std::vector<uint8_t> compressed(size);
    compress2(compressed.data(), &size, differenced.data(), static_cast<uLong>(differenced.size()),
              Z_DEFAULT_COMPRESSION);
    compressed.resize(size);
    return compressed;
  }();
  return stream;
}

// ---- Pairs: ours and the peer in turn in every iteration ----

// The shared pairing on a heap of the given kind, with each side's pages
// first touched (`ours_faults`, `<peer>_faults`). `same`, when given,
// compares the outputs of the untimed round before the clock runs.
template <typename Ours, typename Theirs>
void PairRatio(benchmark::State& state, Ours ours, Theirs theirs, const char* peer, Heap heap,
               std::function<bool()> same = {}) {
  SetHeap(heap);
  PairOptions options;
  options.same = std::move(same);
  options.faults = true;
  options.mismatch = "decoded something else";
  RunPair(state, PairSide{"ours", ours}, PairSide{peer, theirs}, options);
  if (heap != Heap::kSystem) RestoreHeap();
}

Heap HeapArg(const benchmark::State& state) { return state.range(0) ? Heap::kCold : Heap::kWarm; }

// libtiff's strip decoder into a new buffer of the image's size (a caller that
// knows the size from the tags).
uint8_t* LibtiffStrip(TIFF* in) {
  auto* out = static_cast<uint8_t*>(std::malloc(kImageBytes));
  const tmsize_t size = TIFFReadEncodedStrip(in, 0, out, static_cast<tmsize_t>(kImageBytes));
  benchmark::DoNotOptimize(size);
  return out;
}

// The module's whole-buffer LZW decoding beside libtiff decoding the same
// strip, both knowing the output's size as a caller with the image's
// geometry does (ours as the size estimate, libtiff from the tags); the heap
// warm (0) or cold (1).
void BM_LzwRatio(benchmark::State& state) {
  const std::vector<uint8_t>& raw = Strip().raw;
  CCodec_FlateModule module;
  TIFF* in = TIFFOpen(Strip().path.c_str(), "r");
  auto ours = [&](uint32_t* size) {
    uint8_t* out = nullptr;
    module.DecodeToBuffer(true, raw.data(), static_cast<uint32_t>(raw.size()), true, 0, 0, 0, 0,
                          static_cast<uint32_t>(kImageBytes), &out, size);
    return out;
  };
  uint32_t size = 0;
  uint8_t* mine = ours(&size);
  uint8_t* theirs = LibtiffStrip(in);
  const bool same = size == kImageBytes && std::memcmp(mine, Image().data(), kImageBytes) == 0 &&
                    std::memcmp(theirs, Image().data(), kImageBytes) == 0;
  ZV_Release(mine, 0);
  std::free(theirs);
  PairRatio(
      state, [&] { ZV_Release(ours(&size), 0); }, [&] { std::free(LibtiffStrip(in)); }, "libtiff", HeapArg(state),
      [&] { return same; });
  TIFFClose(in);
  state.counters["compressed_MB"] = static_cast<double>(raw.size()) / 1e6;
}
BENCHMARK(BM_LzwRatio)->ArgName("cold")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2);

// The decoder alone into a buffer of known size beside libtiff into one.
void BM_LzwKnownSizeRatio(benchmark::State& state) {
  const std::vector<uint8_t>& raw = Strip().raw;
  auto* decoder = new CCodec_LzwDecoder(true);
  TIFF* in = TIFFOpen(Strip().path.c_str(), "r");
  std::vector<uint8_t> mine(kImageBytes), theirs(kImageBytes);
  auto ours = [&] {
    uint64_t length = 0;
    uint32_t consumed = 0;
    decoder->Decode(raw.data(), static_cast<uint32_t>(raw.size()), mine.data(), mine.size(), &length, &consumed);
  };
  auto peer = [&] { TIFFReadEncodedStrip(in, 0, theirs.data(), static_cast<tmsize_t>(theirs.size())); };
  PairRatio(state, ours, peer, "libtiff", Heap::kWarm, [&] { return mine == Image() && theirs == Image(); });
  TIFFClose(in);
  delete decoder;
}
BENCHMARK(BM_LzwKnownSizeRatio)->Unit(benchmark::kMillisecond)->MinTime(2);

// zlib inflating a whole stream the plain way of a caller who does not know
// the output's size: a buffer of four times the source, doubled with
// realloc whenever inflate fills it, cut to the output at the end. Null on
// a zlib error.
uint8_t* ZlibInflateGrowing(const std::vector<uint8_t>& stream, size_t* length) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return nullptr;
  size_t room = stream.size() * 4;
  auto* out = static_cast<uint8_t*>(std::malloc(room));
  z.next_in = const_cast<uint8_t*>(stream.data());
  z.avail_in = static_cast<uInt>(stream.size());
  int result = Z_OK;
  while (out && result == Z_OK) {
    z.next_out = out + z.total_out;
    z.avail_out = static_cast<uInt>(room - z.total_out);
    result = inflate(&z, Z_NO_FLUSH);
    if (result == Z_OK && z.avail_out == 0) {
      room *= 2;
      auto* larger = static_cast<uint8_t*>(std::realloc(out, room));
      if (!larger) std::free(out);
      out = larger;
    }
  }
  *length = z.total_out;
  inflateEnd(&z);
  if (!out || result != Z_STREAM_END) return (std::free(out), nullptr);
  auto* cut = static_cast<uint8_t*>(std::realloc(out, *length));
  return cut ? cut : out;
}

// zlib's uncompress into a new buffer of the known size (`sized`), or
// inflating into a growing one, as the row's two sides know the size or not.
uint8_t* ZlibInflate(const std::vector<uint8_t>& stream, size_t size, bool sized) {
  if (!sized) {
    size_t length = 0;
    uint8_t* data = ZlibInflateGrowing(stream, &length);
    return data && length == size ? data : (std::free(data), nullptr);
  }
  auto* data = static_cast<uint8_t*>(std::malloc(size));
  uLongf length = size;
  const bool whole = uncompress(data, &length, stream.data(), static_cast<uLong>(stream.size())) == Z_OK &&
                     length == size;
  return whole ? data : (std::free(data), nullptr);
}

// zlib's inflating, then the PNG unfiltering written the plain way, in
// place (each row moves down over the filter bytes before it), switching
// once per row.
uint8_t* ZlibPng(bool sized) {
  constexpr size_t kFiltered = kImageBytes + kHeight;
  uint8_t* data = ZlibInflate(PngStream(), kFiltered, sized);
  if (!data) return nullptr;
  constexpr int bpp = 3;
  for (int y = 0; y < kHeight; ++y) {
    const uint8_t* in = data + static_cast<size_t>(y) * (kRowBytes + 1);
    uint8_t* row = data + static_cast<size_t>(y) * kRowBytes;
    const uint8_t* up = y ? row - kRowBytes : nullptr;
    const uint8_t filter = in[0];
    ++in;
    switch (up ? filter : filter == 2 ? 0 : filter) {
      case 1:
        for (int i = 0; i < bpp; ++i) row[i] = in[i];
        for (int i = bpp; i < kRowBytes; ++i) row[i] = static_cast<uint8_t>(in[i] + row[i - bpp]);
        break;
      case 2:
        for (int i = 0; i < kRowBytes; ++i) row[i] = static_cast<uint8_t>(in[i] + up[i]);
        break;
      case 3:
        for (int i = 0; i < bpp; ++i) row[i] = static_cast<uint8_t>(in[i] + ((up ? up[i] : 0) >> 1));
        for (int i = bpp; i < kRowBytes; ++i) row[i] = static_cast<uint8_t>(in[i] + ((row[i - bpp] + (up ? up[i] : 0)) >> 1));
        break;
      case 4:
        for (int i = 0; i < bpp; ++i) row[i] = static_cast<uint8_t>(in[i] + Paeth(0, up ? up[i] : 0, 0));
        for (int i = bpp; i < kRowBytes; ++i) {
          row[i] = static_cast<uint8_t>(in[i] + Paeth(row[i - bpp], up ? up[i] : 0, up ? up[i - bpp] : 0));
        }
        break;
      default:
        std::memmove(row, in, kRowBytes);
        break;
    }
  }
  return data;
}

// zlib's inflating, then TIFF predictor 2 written the plain way, row by row.
uint8_t* ZlibTiff(bool sized) {
  uint8_t* data = ZlibInflate(TiffStream(), kImageBytes, sized);
  if (!data) return nullptr;
  for (int y = 0; y < kHeight; ++y) {
    uint8_t* row = data + static_cast<size_t>(y) * kRowBytes;
    for (int i = 3; i < kRowBytes; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - 3]);
  }
  return data;
}

// Runs a flate row on glibc's heap as the system sets it: in a child of
// this program (started with ZV_BENCH_SYSTEM_HEAP set, where `pair` runs),
// whose counters become the row's. `row` is the row's anchored filter.
void OnSystemHeap(benchmark::State& state, const std::string& row, const std::function<void()>& pair) {
  if (std::getenv("ZV_BENCH_SYSTEM_HEAP")) return pair();
  BenchRowInChild(state, "ZV_BENCH_SYSTEM_HEAP=1", row, {"ours_ms", "zlib_ms", "ratio", "ours_faults", "zlib_faults"});
}

// The module's whole-buffer flate decoding with a predictor (15: PNG, 2:
// TIFF) beside zlib and the plain loop, both told the output's size (ours as
// the estimate) or neither.
void FlateRatio(benchmark::State& state, int32_t predictor, const std::vector<uint8_t>& stream,
                uint8_t* (*peer)(bool sized), Heap heap, bool exact) {
  CCodec_FlateModule module;
  const uint32_t decoded = static_cast<uint32_t>(kImageBytes + (predictor == 15 ? kHeight : 0));
  const uint32_t estimate = exact ? decoded : 0;
  auto ours = [&](uint32_t* size) {
    uint8_t* out = nullptr;
    module.DecodeToBuffer(false, stream.data(), static_cast<uint32_t>(stream.size()), false, predictor, 3, 8, kWidth,
                          estimate, &out, size);
    return out;
  };
  uint32_t size = 0;
  uint8_t* mine = ours(&size);
  uint8_t* theirs = peer(exact);
  const bool same = mine && theirs && size == kImageBytes && std::memcmp(mine, Image().data(), kImageBytes) == 0 &&
                    std::memcmp(theirs, Image().data(), kImageBytes) == 0;
  ZV_Release(mine, 0);
  std::free(theirs);
  PairRatio(state, [&] { ZV_Release(ours(&size), 0); }, [&] { std::free(peer(exact)); }, "zlib", heap,
            [&] { return same; });
  state.counters["compressed_MB"] = static_cast<double>(stream.size()) / 1e6;
}

void FlateArgs(benchmark::internal::Benchmark* b) {
  b->ArgNames({"cold", "exact"})->Args({0, 1})->Args({1, 1})->Args({0, 0})->Args({1, 0});
  b->Unit(benchmark::kMillisecond)->MinTime(2);
}

void BM_FlatePngRatio(benchmark::State& state) {
  FlateRatio(state, 15, PngStream(), ZlibPng, HeapArg(state), state.range(1) != 0);
}
BENCHMARK(BM_FlatePngRatio)->Apply(FlateArgs);
void BM_FlateTiffRatio(benchmark::State& state) {
  FlateRatio(state, 2, TiffStream(), ZlibTiff, HeapArg(state), state.range(1) != 0);
}
BENCHMARK(BM_FlateTiffRatio)->Apply(FlateArgs);

// A row on glibc's own heap settings: in this program it runs its child
// once; in the child, the pair itself, as long as any row.
void SystemHeapRow(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond);
  if (std::getenv("ZV_BENCH_SYSTEM_HEAP")) {
    b->MinTime(2);
  } else {
    b->UseManualTime()->Iterations(1);
  }
}
void SystemHeapArgs(benchmark::internal::Benchmark* b) {
  b->ArgName("exact")->Arg(1)->Arg(0);
  SystemHeapRow(b);
}
void BM_FlatePngSystemHeapRatio(benchmark::State& state) {
  OnSystemHeap(state, "^BM_FlatePngSystemHeapRatio/exact:" + std::to_string(state.range(0)) + "/", [&] {
    FlateRatio(state, 15, PngStream(), ZlibPng, Heap::kSystem, state.range(0) != 0);
  });
}
BENCHMARK(BM_FlatePngSystemHeapRatio)->Apply(SystemHeapArgs);
void BM_FlateTiffSystemHeapRatio(benchmark::State& state) {
  OnSystemHeap(state, "^BM_FlateTiffSystemHeapRatio/exact:" + std::to_string(state.range(0)) + "/", [&] {
    FlateRatio(state, 2, TiffStream(), ZlibTiff, Heap::kSystem, state.range(0) != 0);
  });
}
BENCHMARK(BM_FlateTiffSystemHeapRatio)->Apply(SystemHeapArgs);

// 16 MB of blank rows (zeros), deflated to about 16 KB at zlib's best level:
// the padding and empty image areas PDF files are full of.
constexpr size_t kBlankBytes = 16u << 20;
const std::vector<uint8_t>& BlankStream() {
  static const std::vector<uint8_t> stream = [] {
    const std::vector<uint8_t> zeros(kBlankBytes, 0);
    uLongf size = compressBound(static_cast<uLong>(zeros.size()));
    std::vector<uint8_t> compressed(size);
    compress2(compressed.data(), &size, zeros.data(), static_cast<uLong>(zeros.size()), Z_BEST_COMPRESSION);
    compressed.resize(size);
    return compressed;
  }();
  return stream;
}

// The module's whole-buffer flate decoding of the blank stream with no
// estimate (it sizes the buffer itself) beside zlib inflating into a buffer
// it grows, neither side knowing the size.
void FlateBlankRatio(benchmark::State& state, Heap heap) {
  const std::vector<uint8_t>& stream = BlankStream();
  CCodec_FlateModule module;
  auto ours = [&](uint32_t* size) {
    uint8_t* out = nullptr;
    module.DecodeToBuffer(false, stream.data(), static_cast<uint32_t>(stream.size()), false, 0, 0, 0, 0, 0, &out,
                          size);
    return out;
  };
  auto peer = [&] { return ZlibInflate(stream, kBlankBytes, false); };
  uint32_t size = 0;
  uint8_t* mine = ours(&size);
  uint8_t* theirs = peer();
  const bool same = mine && theirs && size == kBlankBytes && std::memcmp(mine, theirs, kBlankBytes) == 0 &&
                    std::all_of(theirs, theirs + kBlankBytes, [](uint8_t b) { return b == 0; });
  ZV_Release(mine, 0);
  std::free(theirs);
  PairRatio(state, [&] { ZV_Release(ours(&size), 0); }, [&] { std::free(peer()); }, "zlib", heap,
            [&] { return same; });
  state.counters["compressed_KB"] = static_cast<double>(stream.size()) / 1e3;
}

// The heap warm (0) or cold (1).
void BM_FlateBlankRatio(benchmark::State& state) { FlateBlankRatio(state, HeapArg(state)); }
BENCHMARK(BM_FlateBlankRatio)->ArgName("cold")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2);
void BM_FlateBlankSystemHeapRatio(benchmark::State& state) {
  OnSystemHeap(state, "^BM_FlateBlankSystemHeapRatio/", [&] { FlateBlankRatio(state, Heap::kSystem); });
}
BENCHMARK(BM_FlateBlankSystemHeapRatio)->Apply(SystemHeapRow);

// ---- CCITT fax ----

// A 300 dpi Letter page, 1 = black: 54 lines of 12-point text in glyphs
// built from stems, bars and bowls with ragged edges, a ruled table, and
// scanner specks.
constexpr int kPageWidth = 2550;
constexpr int kPageHeight = 3300;
constexpr int kPageRowBytes = (kPageWidth + 7) / 8;
constexpr size_t kPageBytes = static_cast<size_t>(kPageRowBytes) * kPageHeight;

struct PageCanvas {
  std::vector<uint8_t> bits = std::vector<uint8_t>(kPageBytes, 0);
  void Set(int x, int y) {
    if (x >= 0 && x < kPageWidth && y >= 0 && y < kPageHeight) {
      bits[static_cast<size_t>(y) * kPageRowBytes + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
  }
  void Box(int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) Set(x, y);
    }
  }
};

struct Stroke {
  int kind;  // 0 stem, 1 bar, 2 bowl
  float a, b, c, d;
};

const std::vector<uint8_t>& Page() {
  static const std::vector<uint8_t> page = [] {
    std::mt19937 random(2550);
    auto uniform = [&](float lo, float hi) {
      return lo + (hi - lo) * static_cast<float>(random() % 10000) / 10000.0f;
    };
    // 70 glyphs in a 24 x 36 box (x-height from 12 down), 1 to 3 strokes each.
    std::vector<std::vector<Stroke>> glyphs(70);
    for (auto& glyph : glyphs) {
      const int strokes = 1 + static_cast<int>(random() % 3);
      for (int i = 0; i < strokes; ++i) {
        const int kind = static_cast<int>(random() % 3);
        const float top = random() % 3 == 0 ? 0.0f : 12.0f;
        if (kind == 0) glyph.push_back({0, uniform(1, 19), top, 4, 36});
        if (kind == 1) glyph.push_back({1, uniform(0, 8), uniform(12, 32), uniform(8, 20), 4});
        if (kind == 2) glyph.push_back({2, uniform(9, 14), uniform(22, 26), uniform(7, 10), uniform(8, 12)});
      }
    }
    PageCanvas canvas;
    for (int line = 0; line < 54; ++line) {
      const int base = 300 + line * 50;
      int x = 300;
      while (x < kPageWidth - 330) {
        const int word = 2 + static_cast<int>(random() % 8);
        for (int i = 0; i < word; ++i) {
          const float jitter = uniform(0, 1);
          for (const Stroke& s : glyphs[random() % glyphs.size()]) {
            for (int dy = 0; dy < 36; ++dy) {
              for (int dx = 0; dx < 24; ++dx) {
                const float px = static_cast<float>(dx) + jitter, py = static_cast<float>(dy);
                float inside = -1;  // > 0 inside; near 0 on the edge
                if (s.kind < 2) {
                  inside = std::min(std::min(px - s.a, s.a + s.c - px), std::min(py - s.b, s.b + s.d - py));
                } else {
                  const float nx = (px - s.a) / s.c, ny = (py - s.b) / s.d;
                  const float r = std::sqrt(nx * nx + ny * ny);
                  inside = std::min(r - 0.62f, 1.0f - r) * 8.0f;
                }
                if (inside > 0.6f || (inside > -0.6f && random() % 2)) canvas.Set(x + dx, base - 36 + dy);
              }
            }
          }
          x += 26;
        }
        x += 22;
      }
    }
    // A ruled table in the lower part of the page, and a heading rule.
    canvas.Box(300, 240, kPageWidth - 300, 246);
    for (int row = 0; row <= 6; ++row) canvas.Box(400, 2950 + row * 45, kPageWidth - 400, 2953 + row * 45);
    for (int col = 0; col <= 5; ++col) canvas.Box(400 + col * 350, 2950, 403 + col * 350, 3223);
    for (int speck = 0; speck < 1500; ++speck) {
      const int x = static_cast<int>(random() % kPageWidth), y = static_cast<int>(random() % kPageHeight);
      canvas.Box(x, y, x + 1 + static_cast<int>(random() % 3), y + 1 + static_cast<int>(random() % 2));
    }
    return canvas.bits;
  }();
  return page;
}

// A TIFF file in memory, read and written through libtiff's client procedures.
struct MemoryTiff {
  std::vector<uint8_t> data;
  uint64_t position = 0;

  static tmsize_t Read(thandle_t handle, void* buffer, tmsize_t size) {
    auto* file = static_cast<MemoryTiff*>(handle);
    const uint64_t left = file->position < file->data.size() ? file->data.size() - file->position : 0;
    const uint64_t count = std::min<uint64_t>(left, static_cast<uint64_t>(size));
    std::memcpy(buffer, file->data.data() + file->position, count);
    file->position += count;
    return static_cast<tmsize_t>(count);
  }
  static tmsize_t Write(thandle_t handle, void* buffer, tmsize_t size) {
    auto* file = static_cast<MemoryTiff*>(handle);
    if (file->position + size > file->data.size()) file->data.resize(file->position + size);
    std::memcpy(file->data.data() + file->position, buffer, static_cast<size_t>(size));
    file->position += size;
    return size;
  }
  static toff_t Seek(thandle_t handle, toff_t offset, int whence) {
    auto* file = static_cast<MemoryTiff*>(handle);
    const uint64_t base = whence == SEEK_CUR ? file->position : whence == SEEK_END ? file->data.size() : 0;
    file->position = base + offset;
    return file->position;
  }
  static int Close(thandle_t) { return 0; }
  static toff_t Size(thandle_t handle) { return static_cast<MemoryTiff*>(handle)->data.size(); }
  static int Map(thandle_t handle, void** base, toff_t* size) {
    auto* file = static_cast<MemoryTiff*>(handle);
    *base = file->data.data();
    *size = file->data.size();
    return 1;
  }
  static void Unmap(thandle_t, void*, toff_t) {}

  TIFF* Open(const char* mode) {
    position = 0;
    return TIFFClientOpen("memory", mode, this, Read, Write, Seek, Close, Size, Map, Unmap);
  }
};

// The page coded by libtiff's fax encoder, in a one-strip TIFF in memory, with
// the strip's bytes.
struct FaxPage {
  MemoryTiff tiff;
  std::vector<uint8_t> raw;

  explicit FaxPage(bool group4) {
    TIFF* out = tiff.Open("w");
    TIFFSetField(out, TIFFTAG_IMAGEWIDTH, kPageWidth);
    TIFFSetField(out, TIFFTAG_IMAGELENGTH, kPageHeight);
    TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(out, TIFFTAG_COMPRESSION, group4 ? COMPRESSION_CCITTFAX4 : COMPRESSION_CCITTFAX3);
    if (!group4) TIFFSetField(out, TIFFTAG_GROUP3OPTIONS, GROUP3OPT_2DENCODING);
    TIFFSetField(out, TIFFTAG_XRESOLUTION, 300.0);
    TIFFSetField(out, TIFFTAG_YRESOLUTION, 300.0);
    TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, kPageHeight);
    TIFFWriteEncodedStrip(out, 0, const_cast<uint8_t*>(Page().data()), static_cast<tmsize_t>(kPageBytes));
    TIFFClose(out);
    TIFF* in = tiff.Open("r");
    uint64_t* counts = nullptr;
    TIFFGetField(in, TIFFTAG_STRIPBYTECOUNTS, &counts);
    raw.resize(counts[0]);
    TIFFReadRawStrip(in, 0, raw.data(), static_cast<tmsize_t>(raw.size()));
    TIFFClose(in);
  }
};

FaxPage& FaxPageOf(bool group4) {
  static FaxPage g4(true);
  static FaxPage g3(false);
  return group4 ? g4 : g3;
}

// libtiff's fax decoder on the memory TIFF: the strip decoded into a buffer.
void BM_FaxLibtiff(benchmark::State& state) {
  FaxPage& page = FaxPageOf(state.range(0) == 4);
  TIFF* in = page.tiff.Open("r");
  std::vector<uint8_t> out(kPageBytes);
  for (auto _ : state) {
    const tmsize_t size = TIFFReadEncodedStrip(in, 0, out.data(), static_cast<tmsize_t>(out.size()));
    benchmark::DoNotOptimize(size);
  }
  Check(out == Page(), state, "libtiff decoded something else");
  TIFFClose(in);
  state.SetItemsProcessed(state.iterations());
  state.counters["coded_KB"] = static_cast<double>(page.raw.size()) / 1e3;
}
BENCHMARK(BM_FaxLibtiff)->ArgName("group")->Arg(4)->Arg(3)->Unit(benchmark::kMillisecond);

// Our row decoder, every row fetched and copied into the page, as a caller
// would (BlackIs1 gives libtiff's polarity).
void BM_FaxScanlines(benchmark::State& state) {
  const bool group4 = state.range(0) == 4;
  const std::vector<uint8_t>& raw = FaxPageOf(group4).raw;
  CCodec_FaxModule module;
  std::vector<uint8_t> out(kPageBytes);
  for (auto _ : state) {
    ICodec_ScanlineDecoder* decoder = module.CreateDecoder(raw.data(), static_cast<uint32_t>(raw.size()), kPageWidth,
                                                           kPageHeight, group4 ? -1 : 1, false, false, true, 0, 0);
    for (int y = 0; y < kPageHeight; ++y) {
      std::memcpy(out.data() + static_cast<size_t>(y) * kPageRowBytes, decoder->GetScanline(y), kPageRowBytes);
    }
    delete decoder;
  }
  Check(out == Page(), state, "decoded something else");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FaxScanlines)->ArgName("group")->Arg(4)->Arg(3)->Unit(benchmark::kMillisecond);

// Our row decoder beside libtiff's through the shared pairing, each into a
// page of its own that must hold the page before the clock runs.
void BM_FaxRatio(benchmark::State& state) {
  const bool group4 = state.range(0) == 4;
  FaxPage& page = FaxPageOf(group4);
  TIFF* in = page.tiff.Open("r");
  CCodec_FaxModule module;
  std::vector<uint8_t> ours(kPageBytes), theirs(kPageBytes);
  PairOptions options;
  options.same = [&] { return ours == Page() && theirs == Page(); };
  options.mismatch = "decoded something else";
  RunPair(state,
          PairSide{"ours",
                   [&] {
                     ICodec_ScanlineDecoder* decoder =
                         module.CreateDecoder(page.raw.data(), static_cast<uint32_t>(page.raw.size()), kPageWidth,
                                              kPageHeight, group4 ? -1 : 1, false, false, true, 0, 0);
                     for (int y = 0; decoder && y < kPageHeight; ++y) {
                       const uint8_t* row = decoder->GetScanline(y);
                       if (row) std::memcpy(ours.data() + static_cast<size_t>(y) * kPageRowBytes, row, kPageRowBytes);
                     }
                     delete decoder;
                   }},
          PairSide{"libtiff",
                   [&] {
                     const tmsize_t size = TIFFReadEncodedStrip(in, 0, theirs.data(), static_cast<tmsize_t>(theirs.size()));
                     benchmark::DoNotOptimize(size);
                   }},
          options);
  TIFFClose(in);
}
BENCHMARK(BM_FaxRatio)->ArgName("group")->Arg(4)->Arg(3)->Unit(benchmark::kMillisecond);

// FaxG4Decode straight into the page, as the JBIG2 module decodes MMR data.
void BM_FaxG4Decode(benchmark::State& state) {
  const std::vector<uint8_t>& raw = FaxPageOf(true).raw;
  std::vector<uint8_t> out(kPageBytes);
  for (auto _ : state) {
    int64_t position = 0;
    FaxG4Decode(raw.data(), static_cast<uint32_t>(raw.size()), &position, out.data(), kPageWidth, kPageHeight, 0);
    benchmark::DoNotOptimize(out.data());
  }
  for (uint8_t& byte : out) byte = static_cast<uint8_t>(~byte);
  for (int y = 0; y < kPageHeight; ++y) out[static_cast<size_t>(y) * kPageRowBytes + kPageRowBytes - 1] &= 0xFC;
  Check(out == Page(), state, "decoded something else");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FaxG4Decode)->Unit(benchmark::kMillisecond);

// Our G4 encoder on the same page (1 = white).
void BM_FaxEncodeG4(benchmark::State& state) {
  std::vector<uint8_t> white(Page());
  for (uint8_t& byte : white) byte = static_cast<uint8_t>(~byte);
  CCodec_FaxModule module;
  uint32_t size = 0;
  for (auto _ : state) {
    uint8_t* out = nullptr;
    module.EncodeG4(white.data(), kPageWidth, kPageHeight, kPageRowBytes, &out, &size);
    ZV_Release(out, 0);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["coded_KB"] = static_cast<double>(size) / 1e3;
}
BENCHMARK(BM_FaxEncodeG4)->Unit(benchmark::kMillisecond);

// CMYK to RGB: 10 megapixels of inks that change from every pixel to the
// next (smooth gradients with noise, so neither side's one-pixel cache
// helps), out as B, G, R.
constexpr size_t kCmykPixels = 10'000'000;

const std::vector<uint8_t>& CmykInks() {
  static const std::vector<uint8_t> inks = [] {
    std::vector<uint8_t> pixels(kCmykPixels * 4);
    std::mt19937 random(7);
    for (size_t i = 0; i < kCmykPixels; ++i) {
      const size_t x = i % 4000, y = i / 4000;
      const int noise = static_cast<int>(random() % 17) - 8;
      pixels[i * 4] = static_cast<uint8_t>(std::clamp(static_cast<int>(x * 255 / 3999) + noise, 0, 255));
      pixels[i * 4 + 1] = static_cast<uint8_t>(std::clamp(static_cast<int>(y * 255 / 2499) - noise, 0, 255));
      pixels[i * 4 + 2] = static_cast<uint8_t>(random() & 255);
      pixels[i * 4 + 3] = static_cast<uint8_t>(std::clamp(static_cast<int>((x + y) % 640 * 255 / 639) + noise, 0, 255));
    }
    return pixels;
  }();
  return inks;
}

void CmykCodec(const std::vector<uint8_t>& inks, std::vector<uint8_t>& out) {
  const uint8_t* in = inks.data();
  uint8_t* rgb = out.data();
  for (size_t i = 0; i < kCmykPixels; ++i, in += 4, rgb += 3) Codec_CmykToRgb(in[0], in[1], in[2], in[3], rgb[2], rgb[1], rgb[0]);
}

// Little CMS through default_cmyk.icc (Debian libgs-common) to its sRGB, at
// the grid's setting; null when the profile is missing.
cmsHTRANSFORM CmykLcmsTransform() {
  cmsHPROFILE press = cmsOpenProfileFromFile("/usr/share/color/icc/ghostscript/default_cmyk.icc", "r");
  if (!press) return nullptr;
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsHTRANSFORM transform = cmsCreateTransform(press, TYPE_CMYK_8, srgb, TYPE_BGR_8, INTENT_RELATIVE_COLORIMETRIC,
                                               cmsFLAGS_BLACKPOINTCOMPENSATION);
  cmsCloseProfile(press);
  cmsCloseProfile(srgb);
  return transform;
}

void BM_CmykCodec(benchmark::State& state) {
  const std::vector<uint8_t>& inks = CmykInks();
  std::vector<uint8_t> out(kCmykPixels * 3);
  for (auto _ : state) {
    CmykCodec(inks, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kCmykPixels));
}
BENCHMARK(BM_CmykCodec)->Unit(benchmark::kMillisecond);

void BM_CmykLcms2(benchmark::State& state) {
  const std::vector<uint8_t>& inks = CmykInks();
  std::vector<uint8_t> out(kCmykPixels * 3);
  cmsHTRANSFORM transform = CmykLcmsTransform();
  if (!transform) {
    state.SkipWithError("default_cmyk.icc missing (Debian libgs-common)");
    return;
  }
  for (auto _ : state) {
    cmsDoTransform(transform, inks.data(), out.data(), static_cast<cmsUInt32Number>(kCmykPixels));
    benchmark::DoNotOptimize(out.data());
  }
  cmsDeleteTransform(transform);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kCmykPixels));
}
BENCHMARK(BM_CmykLcms2)->Unit(benchmark::kMillisecond);

// Both through the shared pairing: ours over Little CMS's. Not the same
// work: ours looks the inks up in the built-in grid, Little CMS
// runs the whole ICC pipeline of the press profile the grid was sampled
// from (its own caching and optimisation included).
void BM_CmykRatio(benchmark::State& state) {
  const std::vector<uint8_t>& inks = CmykInks();
  std::vector<uint8_t> ours(kCmykPixels * 3), theirs(kCmykPixels * 3);
  cmsHTRANSFORM transform = CmykLcmsTransform();
  if (!transform) {
    state.SkipWithError("default_cmyk.icc missing (Debian libgs-common)");
    return;
  }
  PairOptions options;
  // The grid's colours lie within a few levels of the transform's on average
  // (`mean_difference`).
  options.same = [&] {
    const PairDifference d = ComparePairBytes(ours.data(), theirs.data(), ours.size());
    state.counters["mean_difference"] = d.mean;
    return d.mean < 4;
  };
  RunPair(state,
          PairSide{"ours",
                   [&] {
                     CmykCodec(inks, ours);
                     benchmark::DoNotOptimize(ours.data());
                   }},
          PairSide{"lcms2",
                   [&] {
                     cmsDoTransform(transform, inks.data(), theirs.data(), static_cast<cmsUInt32Number>(kCmykPixels));
                     benchmark::DoNotOptimize(theirs.data());
                   }},
          options);
  cmsDeleteTransform(transform);
}
BENCHMARK(BM_CmykRatio)->Unit(benchmark::kMillisecond);

// ---- JPEG and PNG ----

// A 4000 x 3000 photo-like picture (gradients, noise and flat areas, R, G, B)
// as a baseline JPEG at quality 75 and as an RGB PNG at zlib's default level,
// both written by the libraries themselves.
constexpr int kPhotoWidth = 4000;
constexpr int kPhotoHeight = 3000;
constexpr size_t kPhotoRowBytes = static_cast<size_t>(kPhotoWidth) * 3;

const std::vector<uint8_t>& Photo() {
  static const std::vector<uint8_t> photo = [] {
    std::vector<uint8_t> pixels(kPhotoRowBytes * kPhotoHeight);
    std::mt19937 random(4000);
    for (int y = 0; y < kPhotoHeight; ++y) {
      uint8_t* row = pixels.data() + static_cast<size_t>(y) * kPhotoRowBytes;
      for (int x = 0; x < kPhotoWidth; ++x) {
        const bool flat = ((x / 500) + (y / 400)) % 4 == 0;
        const int noise = flat ? 0 : static_cast<int>(random() % 13) - 6;
        row[x * 3] = static_cast<uint8_t>(std::clamp(x * 255 / kPhotoWidth + noise, 0, 255));
        row[x * 3 + 1] = static_cast<uint8_t>(std::clamp(y * 255 / kPhotoHeight + noise, 0, 255));
        row[x * 3 + 2] = static_cast<uint8_t>(std::clamp(128 + static_cast<int>(100 * std::sin((x + y) / 150.0)) + noise, 0, 255));
      }
    }
    return pixels;
  }();
  return photo;
}

const std::vector<uint8_t>& PhotoJpeg() {
  static const std::vector<uint8_t> jpeg = [] {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr error;
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = kPhotoWidth;
    cinfo.image_height = kPhotoHeight;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    for (int y = 0; y < kPhotoHeight; ++y) {
      JSAMPROW row = const_cast<uint8_t*>(Photo().data()) + static_cast<size_t>(y) * kPhotoRowBytes;
      jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<uint8_t> bytes(out, out + size);
    std::free(out);
    return bytes;
  }();
  return jpeg;
}

// The rows of the JPEG entries, in the layout the product's callers keep:
// blue, green, red (decode_image's bitmaps) or blue, green, red, alpha
// (hostsim's page images). One image each, touched before the clock runs.
size_t JpegPixelBytes(bool alpha) { return alpha ? 4 : 3; }

std::vector<uint8_t>& JpegRows(bool alpha) {
  static std::vector<uint8_t> rows[2];
  rows[alpha].resize(JpegPixelBytes(alpha) * kPhotoWidth * kPhotoHeight);
  return rows[alpha];
}

// libjpeg-turbo decoding the same bytes straight into the caller's rows, in
// the caller's layout.
void JpegLibjpeg(bool alpha, std::vector<uint8_t>* copy) {
  std::vector<uint8_t>& image = JpegRows(alpha);
  const size_t row_bytes = JpegPixelBytes(alpha) * kPhotoWidth;
  const std::vector<uint8_t>& jpeg = PhotoJpeg();
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr error;
  cinfo.err = jpeg_std_error(&error);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
  jpeg_read_header(&cinfo, TRUE);
  cinfo.out_color_space = alpha ? JCS_EXT_BGRA : JCS_EXT_BGR;
  jpeg_start_decompress(&cinfo);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = image.data() + static_cast<size_t>(cinfo.output_scanline) * row_bytes;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  if (copy) *copy = image;
}

// The module's row decoder as decode_image and hostsim's page images use it:
// rows asked in their layout, all of them decoded into the caller's image by
// one call.
bool JpegModule(bool alpha, std::vector<uint8_t>* copy) {
  std::vector<uint8_t>& image = JpegRows(alpha);
  const size_t row_bytes = JpegPixelBytes(alpha) * kPhotoWidth;
  CCodec_JpegModule module;
  const std::vector<uint8_t>& jpeg = PhotoJpeg();
  ICodec_ScanlineDecoder* decoder = module.CreateDecoder(jpeg.data(), static_cast<uint32_t>(jpeg.size()), 0, 0, 0, true);
  if (!decoder) return false;
  const bool ok = decoder->SetPixelOrder(alpha ? CodecPixelOrder::kBgra : CodecPixelOrder::kBgr) &&
                  decoder->ReadScanlinesInto(0, kPhotoHeight, image.data(), static_cast<ptrdiff_t>(row_bytes));
  static_cast<CCodec_JpegDecoder*>(decoder)->Release();
  if (copy) *copy = image;
  return ok;
}

// libpng's stream: written into `bytes`, read from `source` (not copied, as
// the module reads the caller's bytes in place).
struct PngBuffer {
  std::vector<uint8_t> bytes;
  const std::vector<uint8_t>* source = nullptr;
  size_t at = 0;
  static void Write(png_structp png, png_bytep data, png_size_t size) {
    auto* buffer = static_cast<PngBuffer*>(png_get_io_ptr(png));
    buffer->bytes.insert(buffer->bytes.end(), data, data + size);
  }
  static void Read(png_structp png, png_bytep data, png_size_t size) {
    auto* buffer = static_cast<PngBuffer*>(png_get_io_ptr(png));
    if (size > buffer->source->size() - buffer->at) png_error(png, "short");
    std::memcpy(data, buffer->source->data() + buffer->at, size);
    buffer->at += size;
  }
  static void Flush(png_structp) {}
};

const std::vector<uint8_t>& PhotoPng() {
  static const std::vector<uint8_t> png_file = [] {
    PngBuffer buffer;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &buffer, PngBuffer::Write, PngBuffer::Flush);
    png_set_IHDR(png, info, kPhotoWidth, kPhotoHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < kPhotoHeight; ++y) {
      png_write_row(png, Photo().data() + static_cast<size_t>(y) * kPhotoRowBytes);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return buffer.bytes;
  }();
  return png_file;
}

// The PNG entries' page image: blue, green, red, alpha rows as hostsim
// keeps them, touched before the clock runs.
std::vector<uint8_t>& PngRows() {
  static std::vector<uint8_t> rows(size_t{4} * kPhotoWidth * kPhotoHeight);
  return rows;
}

// libpng asked for the same rows (blue, green, red and an opaque alpha)
// straight into the page image. The pixels go to `copy` when one is given.
void PngLibpng(std::vector<uint8_t>* copy) {
  std::vector<uint8_t>& image = PngRows();
  PngBuffer buffer;
  buffer.source = &PhotoPng();
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_read_fn(png, &buffer, PngBuffer::Read);
  png_read_info(png, info);
  png_set_bgr(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_read_update_info(png, info);
  std::vector<png_bytep> rows(kPhotoHeight);
  for (int y = 0; y < kPhotoHeight; ++y) rows[y] = image.data() + size_t{4} * kPhotoWidth * y;
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  if (copy) *copy = image;
}

// The module's decoder over the same bytes on hostsim's road (its page
// images): plain 8-bit RGB read as stored, at the file's own gamma, each row
// spread into the page image by the codec's row kernel.
bool PngModule(std::vector<uint8_t>* copy) {
  std::vector<uint8_t>& image = PngRows();
  CCodec_PngModule module;
  const std::vector<uint8_t>& bytes = PhotoPng();
  std::unique_ptr<ICodec_PngDecoder> decoder(
      module.CreateDecoderFromBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()), nullptr));
  if (!decoder || decoder->GetColourType() != 2 || decoder->GetBitDepth() != 8) return false;
  decoder->RequestStrip16();
  decoder->RequestPaletteToRgb();
  decoder->RequestGreyToRgb();
  decoder->RequestTrnsToAlpha();
  decoder->SetGamma(1.0 / 0.45455);
  if (!decoder->ApplyTransforms() || decoder->GetPassCount() != 1 || decoder->GetRowBytes() != 3 * kPhotoWidth) {
    return false;
  }
  std::vector<uint8_t> rgb(kPhotoRowBytes);
  for (int32_t y = 0; y < kPhotoHeight; ++y) {
    if (!decoder->ReadLines(0, y, rgb.data())) return false;
    Codec_RgbToBgra(rgb.data(), image.data() + size_t{4} * kPhotoWidth * y, kPhotoWidth);
  }
  if (copy) *copy = image;
  return true;
}

// The first run of each, before the clock, makes the files and compares the
// pixels; then both in turn (PairRatio) on a warm heap: in a virtual machine
// the first touch of fresh pages costs as much as the decoding and swings
// widely from run to run.
template <typename Ours, typename Theirs>
void RunRatio(benchmark::State& state, Ours ours, Theirs theirs, const char* library) {
  std::vector<uint8_t> mine, reference;
  // The untimed round keeps each side's pixels; the timed ones do not.
  std::vector<uint8_t>* keep_mine = &mine;
  std::vector<uint8_t>* keep_reference = &reference;
  bool decoded = true;
  PairRatio(
      state, [&] { decoded = ours(keep_mine) && decoded; }, [&] { theirs(keep_reference); }, library, Heap::kWarm,
      [&] {
        keep_mine = keep_reference = nullptr;
        return decoded && mine == reference;
      });
}

void BM_JpegRatio(benchmark::State& state) {
  const bool alpha = state.range(0) != 0;
  RunRatio(
      state, [&](std::vector<uint8_t>* copy) { return JpegModule(alpha, copy); },
      [&](std::vector<uint8_t>* copy) { JpegLibjpeg(alpha, copy); }, "libjpeg");
}
BENCHMARK(BM_JpegRatio)->ArgName("bgra")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(3);

void BM_PngRatio(benchmark::State& state) { RunRatio(state, PngModule, PngLibpng, "libpng"); }
BENCHMARK(BM_PngRatio)->Unit(benchmark::kMillisecond)->MinTime(3);

#include "bench/codec_bench_gif_tiff.h"

}  // namespace

BENCHMARK_MAIN();
