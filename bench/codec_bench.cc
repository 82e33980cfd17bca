// The codec modules against the libraries that do the same work: our LZW
// decoder against libtiff's on the same 20 MB image strip, and our flate
// decoding with PNG predictors against plain zlib followed by a
// straightforward unfiltering loop, on the same 20 MB image.
//
// The image is synthetic, RGB 8 bits, 2560 x 2731 (20.0 MB): smooth gradients
// with noise and flat areas, about the mix a scanned or rendered page holds.
#include <benchmark/benchmark.h>
#include <tiffio.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "codec/flate_module.h"
#include "codec/flate_scanline_decoder.h"
#include "codec/lzw_decoder.h"
#include "codec/predictor.h"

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

void BM_LzwLibtiff(benchmark::State& state) {
  TIFF* in = TIFFOpen(Strip().path.c_str(), "r");
  std::vector<uint8_t> out(kImageBytes);
  for (auto _ : state) {
    const tmsize_t size = TIFFReadEncodedStrip(in, 0, out.data(), static_cast<tmsize_t>(out.size()));
    benchmark::DoNotOptimize(size);
  }
  Check(out == Image(), state, "libtiff decoded something else");
  TIFFClose(in);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kImageBytes));
  state.counters["compressed_MB"] = static_cast<double>(Strip().raw.size()) / 1e6;
}
BENCHMARK(BM_LzwLibtiff)->Unit(benchmark::kMillisecond);

// As a caller that needs a new buffer for each image: the first touch of each
// fresh page is part of the cost (about as much as the decoding, in a virtual
// machine), as it is for DecodeToBuffer.
void BM_LzwLibtiffNewBuffer(benchmark::State& state) {
  TIFF* in = TIFFOpen(Strip().path.c_str(), "r");
  bool same = false;
  for (auto _ : state) {
    auto* out = static_cast<uint8_t*>(std::malloc(kImageBytes));
    const tmsize_t size = TIFFReadEncodedStrip(in, 0, out, static_cast<tmsize_t>(kImageBytes));
    same = size == static_cast<tmsize_t>(kImageBytes) && std::memcmp(out, Image().data(), kImageBytes) == 0;
    std::free(out);
  }
  Check(same, state, "libtiff decoded something else");
  TIFFClose(in);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kImageBytes));
}
BENCHMARK(BM_LzwLibtiffNewBuffer)->Unit(benchmark::kMillisecond);

// The module's whole-buffer decoder: its own output buffer, grown as it goes.
void BM_LzwDecodeToBuffer(benchmark::State& state) {
  CCodec_FlateModule module;
  const std::vector<uint8_t>& raw = Strip().raw;
  bool same = false;
  for (auto _ : state) {
    uint8_t* out = nullptr;
    uint32_t size = 0;
    module.DecodeToBuffer(true, raw.data(), static_cast<uint32_t>(raw.size()), true, 0, 0, 0, 0, 0, &out, &size);
    same = size == kImageBytes && std::memcmp(out, Image().data(), kImageBytes) == 0;
    ZV_Release(out, 0);
  }
  Check(same, state, "decoded something else");
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kImageBytes));
}
BENCHMARK(BM_LzwDecodeToBuffer)->Unit(benchmark::kMillisecond);

// The decoder alone into a buffer of known size, as libtiff decodes a strip.
void BM_LzwDecoderKnownSize(benchmark::State& state) {
  CCodec_LzwDecoder* decoder = new CCodec_LzwDecoder(true);
  const std::vector<uint8_t>& raw = Strip().raw;
  std::vector<uint8_t> out(kImageBytes);
  for (auto _ : state) {
    uint64_t length = 0;
    uint32_t consumed = 0;
    decoder->Decode(raw.data(), static_cast<uint32_t>(raw.size()), out.data(), out.size(), &length, &consumed);
    benchmark::DoNotOptimize(length);
  }
  Check(out == Image(), state, "decoded something else");
  delete decoder;
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kImageBytes));
}
BENCHMARK(BM_LzwDecoderKnownSize)->Unit(benchmark::kMillisecond);

// Counting only, as a caller sizing a buffer would: reading the codes is most
// of the work.
void BM_LzwCountOnly(benchmark::State& state) {
  CCodec_LzwDecoder* decoder = new CCodec_LzwDecoder(true);
  const std::vector<uint8_t>& raw = Strip().raw;
  uint64_t length = 0;
  for (auto _ : state) {
    uint32_t consumed = 0;
    decoder->Decode(raw.data(), static_cast<uint32_t>(raw.size()), nullptr, UINT64_MAX, &length, &consumed);
    benchmark::DoNotOptimize(length);
  }
  Check(length == kImageBytes, state, "counted something else");
  delete decoder;
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kImageBytes));
}
BENCHMARK(BM_LzwCountOnly)->Unit(benchmark::kMillisecond);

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

// zlib's uncompress into a buffer of known size, then the PNG unfiltering
// written the plain way into the output image.
void BM_FlatePngZlib(benchmark::State& state) {
  const std::vector<uint8_t>& stream = PngStream();
  std::vector<uint8_t> filtered(kImageBytes + kHeight);
  std::vector<uint8_t> image(kImageBytes);
  constexpr int bpp = 3;
  for (auto _ : state) {
    uLongf size = static_cast<uLongf>(filtered.size());
    uncompress(filtered.data(), &size, stream.data(), static_cast<uLong>(stream.size()));
    for (int y = 0; y < kHeight; ++y) {
      const uint8_t* in = filtered.data() + static_cast<size_t>(y) * (kRowBytes + 1);
      uint8_t* row = image.data() + static_cast<size_t>(y) * kRowBytes;
      const uint8_t* up = y ? row - kRowBytes : nullptr;
      for (int i = 0; i < kRowBytes; ++i) {
        const int a = i >= bpp ? row[i - bpp] : 0;
        const int b = up ? up[i] : 0;
        const int c = up && i >= bpp ? up[i - bpp] : 0;
        int predicted = 0;
        switch (in[0]) {
          case 1: predicted = a; break;
          case 2: predicted = b; break;
          case 3: predicted = (a + b) >> 1; break;
          case 4: predicted = Paeth(a, b, c); break;
          default: break;
        }
        row[i] = static_cast<uint8_t>(in[1 + i] + predicted);
      }
    }
  }
  Check(image == Image(), state, "decoded something else");
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kImageBytes));
  state.counters["compressed_MB"] = static_cast<double>(stream.size()) / 1e6;
}
BENCHMARK(BM_FlatePngZlib)->Unit(benchmark::kMillisecond);

// The module's whole-buffer decoder with predictor 15, with no size estimate
// (its buffer growth) and with the exact one.
void BM_FlatePngDecodeToBuffer(benchmark::State& state) {
  CCodec_FlateModule module;
  const std::vector<uint8_t>& stream = PngStream();
  const auto estimate = static_cast<uint32_t>(state.range(0) ? kImageBytes + kHeight : 0);
  bool same = false;
  for (auto _ : state) {
    uint8_t* out = nullptr;
    uint32_t size = 0;
    module.DecodeToBuffer(false, stream.data(), static_cast<uint32_t>(stream.size()), false, 15, 3, 8, kWidth,
                          estimate, &out, &size);
    same = size == kImageBytes && std::memcmp(out, Image().data(), kImageBytes) == 0;
    ZV_Release(out, 0);
  }
  Check(same, state, "decoded something else");
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kImageBytes));
}
BENCHMARK(BM_FlatePngDecodeToBuffer)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Row by row through the flate scanline decoder.
void BM_FlatePngScanlines(benchmark::State& state) {
  CCodec_FlateModule module;
  const std::vector<uint8_t>& stream = PngStream();
  std::vector<uint8_t> image(kImageBytes);
  for (auto _ : state) {
    ICodec_ScanlineDecoder* decoder = module.CreateDecoder(stream.data(), static_cast<uint32_t>(stream.size()),
                                                           kWidth, kHeight, 3, 8, 15, 3, 8, kWidth);
    for (int y = 0; y < kHeight; ++y) {
      std::memcpy(image.data() + static_cast<size_t>(y) * kRowBytes, decoder->GetScanline(y), kRowBytes);
    }
    static_cast<CCodec_FlateScanlineDecoder*>(decoder)->Release();
  }
  Check(image == Image(), state, "decoded something else");
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kImageBytes));
}
BENCHMARK(BM_FlatePngScanlines)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
