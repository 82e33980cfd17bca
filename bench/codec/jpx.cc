// The JPEG 2000 module beside OpenJPEG decoding the same bytes into its own
// buffers (opj_read_header, opj_decode, opj_end_decompress from memory, one
// thread) and a plain loop making the same 8-bit pixels of them: a 4000 x 3000
// lossy RGB picture and a 4096 x 4096 lossless one of 1024 x 1024 tiles, both
// made by opj_compress when the benchmark starts. The module's overhead (its
// own header reading, its interleaving) is the ratio of the two, measured in
// turn in each iteration.
#include <benchmark/benchmark.h>
#include <openjpeg.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_clock.h"
#include "bench/bench_heap.h"
#include "bench/bench_pair.h"
#include "codec/jpx_module.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A photo-like picture (gradients, noise, flat areas) coded by opj_compress
// with the given options; empty when the tool is missing.
Bytes MakeImage(int width, int height, const std::string& options, const char* extension) {
  char folder[] = "/tmp/zv_jpx_bench_XXXXXX";
  if (!mkdtemp(folder)) return {};
  const std::string ppm = std::string(folder) + "/in.ppm";
  const std::string coded = std::string(folder) + "/out." + extension;
  {
    std::ofstream out(ppm, std::ios::binary);
    out << "P6\n" << width << " " << height << "\n255\n";
    std::mt19937 random(static_cast<uint32_t>(width));
    std::vector<char> row(static_cast<size_t>(width) * 3);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const bool flat = ((x / 300) + (y / 250)) % 4 == 0;
        const int noise = flat ? 0 : static_cast<int>(random() % 13) - 6;
        row[x * 3] = static_cast<char>(flat ? 240 : (x * 255 / width + noise) & 255);
        row[x * 3 + 1] = static_cast<char>(flat ? 240 : (y * 255 / height + noise) & 255);
        row[x * 3 + 2] = static_cast<char>(flat ? 200 : ((x + y) / 16 * 37 + noise) & 255);
      }
      out.write(row.data(), static_cast<std::streamsize>(row.size()));
    }
  }
  Bytes bytes;
  if (std::system(("opj_compress -i " + ppm + " -o " + coded + " " + options + " > /dev/null 2>&1").c_str()) == 0) {
    std::ifstream in(coded, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::system(("rm -rf " + std::string(folder)).c_str());
  return bytes;
}

const Bytes& Lossy() {
  static const Bytes bytes = MakeImage(4000, 3000, "-I -r 20", "jp2");
  return bytes;
}

const Bytes& Tiled() {
  static const Bytes bytes = MakeImage(4096, 4096, "-t 1024,1024", "j2k");
  return bytes;
}

const Bytes& ImageOf(int64_t which) { return which == 0 ? Lossy() : Tiled(); }

void DecodeModule(const Bytes& data, Bytes& out) {
  CCodec_JpxModule module;
  JpxDecodeContext* context = module.CreateDecoder(data.data(), static_cast<uint32_t>(data.size()), false);
  if (!context) std::abort();
  uint32_t width = 0, height = 0, channels = 0;
  module.GetImageInfo(context, &width, &height, nullptr, nullptr, nullptr, &channels);
  out.resize(static_cast<size_t>(width) * height * channels);
  const uint8_t offsets[] = {2, 1, 0};
  if (channels != 3 || !module.Decode(context, out.data(), static_cast<uint32_t>(out.size()),
                                      static_cast<int32_t>(width * 3), false, offsets, 3)) {
    std::abort();
  }
  module.DestroyDecoder(context);
}

struct Memory {
  const Bytes* data;
  size_t at;
};

OPJ_SIZE_T ReadMemory(void* buffer, OPJ_SIZE_T count, void* user) {
  auto* memory = static_cast<Memory*>(user);
  const size_t left = memory->data->size() - memory->at;
  if (left == 0) return static_cast<OPJ_SIZE_T>(-1);
  const size_t copied = count < left ? count : left;
  std::memcpy(buffer, memory->data->data() + memory->at, copied);
  memory->at += copied;
  return copied;
}

OPJ_OFF_T SkipMemory(OPJ_OFF_T count, void* user) {
  auto* memory = static_cast<Memory*>(user);
  memory->at += static_cast<size_t>(count);
  return count;
}

OPJ_BOOL SeekMemory(OPJ_OFF_T offset, void* user) {
  static_cast<Memory*>(user)->at = static_cast<size_t>(offset);
  return OPJ_TRUE;
}

// OpenJPEG: the whole image into its own component buffers, then with a
// plain loop into the same 8-bit pixels as the module's (B, G, R, each value
// clamped to 0..255), the output a caller of OpenJPEG that draws the image
// needs as well.
void DecodeOpenjpeg(const Bytes& data, Bytes& out) {
  Memory memory{&data, 0};
  const bool jp2 = data.size() > 4 && data[4] == 'j';
  opj_codec_t* codec = opj_create_decompress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
  opj_dparameters_t parameters;
  opj_set_default_decoder_parameters(&parameters);
  opj_setup_decoder(codec, &parameters);
  opj_codec_set_threads(codec, 0);
  opj_stream_t* stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE);
  opj_stream_set_read_function(stream, ReadMemory);
  opj_stream_set_skip_function(stream, SkipMemory);
  opj_stream_set_seek_function(stream, SeekMemory);
  opj_stream_set_user_data(stream, &memory, nullptr);
  opj_stream_set_user_data_length(stream, data.size());
  opj_image_t* image = nullptr;
  if (!opj_read_header(stream, codec, &image) || !opj_decode(codec, stream, image) ||
      !opj_end_decompress(codec, stream)) {
    std::abort();
  }
  if (image->numcomps != 3) std::abort();
  const size_t width = image->comps[0].w, height = image->comps[0].h;
  out.resize(width * height * 3);
  for (int c = 0; c < 3; ++c) {
    const OPJ_INT32* plane = image->comps[c].data;
    uint8_t* at = out.data() + (2 - c);
    for (size_t i = 0, n = width * height; i < n; ++i) {
      const OPJ_INT32 value = plane[i];
      at[i * 3] = static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
    }
  }
  opj_image_destroy(image);
  opj_stream_destroy(stream);
  opj_destroy_codec(codec);
}

void BM_JpxModule(benchmark::State& state) {
  const Bytes& data = ImageOf(state.range(0));
  if (data.empty()) return state.SkipWithError("opj_compress missing (Debian libopenjp2-tools)");
  Bytes out;
  for (auto _ : state) {
    DecodeModule(data, out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_JpxModule)->ArgName("tiled")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_JpxOpenjpeg(benchmark::State& state) {
  const Bytes& data = ImageOf(state.range(0));
  if (data.empty()) return state.SkipWithError("opj_compress missing (Debian libopenjp2-tools)");
  Bytes out;
  for (auto _ : state) {
    DecodeOpenjpeg(data, out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_JpxOpenjpeg)->ArgName("tiled")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Both through the shared pairing: ours over OpenJPEG's processor time.
void BM_JpxRatio(benchmark::State& state) {
  const Bytes& data = ImageOf(state.range(0));
  if (data.empty()) return state.SkipWithError("opj_compress missing (Debian libopenjp2-tools)");
  // On a heap that keeps its pages, as the JPEG and PNG rows: the first touch
  // of OpenJPEG's fresh buffers is the same work on both sides, about half of
  // each one's time in a virtual machine, and swings widely from run to run.
  SetHeap(Heap::kWarm);
  // The callers' images, each decoded into its own, must agree.
  Bytes out, their_out;
  PairOptions options;
  options.same = [&] { return out == their_out; };
  options.mismatch = "the module decoded something else";
  options.faults = true;
  RunPair(state,
          PairSide{"ours",
                   [&] {
                     DecodeModule(data, out);
                     benchmark::DoNotOptimize(out.data());
                   }},
          PairSide{"openjpeg",
                   [&] {
                     DecodeOpenjpeg(data, their_out);
                     benchmark::DoNotOptimize(their_out.data());
                   }},
          options);
  RestoreHeap();
}
BENCHMARK(BM_JpxRatio)->ArgName("tiled")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
