/*
 * Tests the basic module's RunLength and ASCII85 encoders and its RunLength scanline decoder.
 * RunLength and Ascii85 each encode with a fresh module and hand the output to Take. DecodeRows
 * builds a decoder with one 8-bit sample per pixel and joins its rows. Fixed vectors pin exact
 * encodings, and seeded random data checks that ASCII85 text built piece by piece matches the
 * whole-buffer text. Heap-fault scopes check that failed allocations are reported. The last test
 * writes inputs and encodings to a temporary folder, runs a Python script over it and decodes the
 * script's own RunLength files.
 */
#include "codec/basic_module.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "codec/run_length_decoder.h"
#include "codec/scanline_decoder.h"
#include "codec/tests/test_support.h"
#include "core/tests/heap_fault.h"

namespace {

using codec_test::Bytes;
using codec_test::Take;

Bytes RunLength(const Bytes& input) {
  CCodec_BasicModule module;
  uint8_t* out = nullptr;
  uint32_t size = 0;
  // A failed encode marks the test failed but still returns whatever Take gives for out and size.
  EXPECT_TRUE(module.RunLengthEncode(input.data(), static_cast<uint32_t>(input.size()), &out, &size));
  return Take(out, size);
}

std::string Ascii85(const Bytes& input) {
  CCodec_BasicModule module;
  uint8_t* out = nullptr;
  uint32_t size = 0;
  EXPECT_TRUE(module.Ascii85Encode(input.data(), static_cast<uint32_t>(input.size()), &out, &size));
  const Bytes text = Take(out, size);
  return std::string(text.begin(), text.end());
}

// Every row of a RunLength decoder for a one-row-per-`width` image, joined.
Bytes DecodeRows(const Bytes& stream, int32_t width, int32_t height, bool* created = nullptr) {
  CCodec_BasicModule module;
  ICodec_ScanlineDecoder* decoder =
      module.CreateRunLengthDecoder(stream.data(), static_cast<uint32_t>(stream.size()), width, height, 1, 8);
  // Set before the null check, so a caller can tell a refused stream from one that yielded no
  // rows.
  if (created) *created = decoder != nullptr;
  Bytes out;
  if (!decoder) return out;
  for (int32_t row = 0; row < height; ++row) {
    const uint8_t* line = decoder->GetScanline(row);
    // A null row ends the join, so the result is shorter than width x height when decoding stops
    // early.
    if (!line) break;
    out.insert(out.end(), line, line + width);
  }
  delete decoder;
  return out;
}

TEST(RunLengthEncodeTest, Vectors) {
  // 130 copies need two runs: 0x81 gives 257 - 129 = 128 copies, then 0xFF gives 257 - 255 = 2.
  const Bytes b130(130, 0x5A);
  Bytes ramp(129);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<uint8_t>(i);
  Bytes ramp_out = {0x7F};
  for (size_t i = 0; i < 128; ++i) ramp_out.push_back(ramp[i]);
  // The 129th ramp byte is 128 (0x80), written as a one-byte literal 0x00 0x80 before the end
  // marker 0x80.
  for (uint8_t byte : {0x00, 0x80, 0x80}) ramp_out.push_back(byte);
  const struct {
    Bytes input;
    Bytes expected;
  } cases[] = {
      {b130, {0x81, 0x5A, 0xFF, 0x5A, 0x80}},
      {{1, 2, 2, 3}, {0x00, 0x01, 0xFF, 0x02, 0x00, 0x03, 0x80}},
      {{7}, {0x00, 0x07, 0x80}},
      {{7, 7}, {0xFF, 0x07, 0x80}},
      {{1, 2, 3}, {0x02, 1, 2, 3, 0x80}},
      {ramp, ramp_out},  // a literal of 128, then one of 1
      {Bytes(128, 0), {0x81, 0x00, 0x80}},
  };
  for (const auto& c : cases) EXPECT_EQ(RunLength(c.input), c.expected);
}

TEST(Ascii85EncodeTest, Vectors) {
  std::string fifteen_groups;
  for (int i = 0; i < 15; ++i) fifteen_groups += "s8W-!";
  const struct {
    Bytes input;
    std::string expected;
  } cases[] = {
      {{0, 0, 0, 0}, "z~>"},
      {{0}, "!!~>"},
      {{0x4D, 0x61, 0x6E}, "9jqo~>"},
      {{0x4D, 0x61, 0x6E, 0x20}, "9jqo^~>"},
      {{0xFF, 0xFF, 0xFF, 0xFF}, "s8W-!~>"},
      {{0, 0, 0, 0, 0}, "z!!~>"},  // a short group is never z
      {{}, "~>"},
      // 15 groups of five characters make 75: a line break after the 15th.
      {Bytes(64, 0xFF), fifteen_groups + "\r\ns8W-!~>"},
  };
  for (const auto& c : cases) EXPECT_EQ(Ascii85(c.input), c.expected);
}

// Text made piece by piece equals the whole buffer's text, whatever the
// pieces' sizes (groups and line breaks cross piece boundaries); a failed
// stream stays failed until reset.
TEST(Ascii85EncodeTest, StreamInPiecesEqualsWhole) {
  std::mt19937 random(85);
  for (int n = 0; n < 60; ++n) {
    Bytes data(random() % 700);
    // About one byte in three is zero, so all-zero groups of four, which encode as z, come up.
    for (auto& byte : data) byte = random() % 3 == 0 ? 0 : static_cast<uint8_t>(random());
    CCodec_Ascii85Stream stream;
    for (size_t at = 0; at < data.size();) {
      // The piece may be 0 bytes, so empty appends are exercised too.
      const size_t piece = std::min<size_t>(data.size() - at, random() % 9);
      ASSERT_TRUE(stream.Append(data.data() + at, piece));
      at += piece;
    }
    ASSERT_TRUE(stream.Finish());
    uint32_t size = 0;
    uint8_t* out = stream.Detach(&size);
    const Bytes text = Take(out, size);
    EXPECT_EQ(std::string(text.begin(), text.end()), Ascii85(data)) << data.size();
  }
  CCodec_Ascii85Stream stream;
  {
    ScopedHeapFault heap;
    heap.FailAfter(0);
    // With allocations failing in this scope, Append fails. Afterwards Finish still fails and
    // Detach gives null and resets the size from 7 to 0.
    EXPECT_FALSE(stream.Append(Bytes(10, 1).data(), 10));
  }
  EXPECT_FALSE(stream.Finish());
  uint32_t size = 7;
  EXPECT_EQ(stream.Detach(&size), nullptr);
  EXPECT_EQ(size, 0u);
  // Reset clears the failed state, so four zero bytes then encode to z and the end marker.
  stream.Reset();
  ASSERT_TRUE(stream.Append(Bytes(4, 0).data(), 4) && stream.Finish());
  uint8_t* out = stream.Detach(&size);
  EXPECT_EQ(Take(out, size), (Bytes{'z', '~', '>'}));
}

TEST(RunLengthDecoderTest, StreamIsCheckedBeforeAnyRow) {
  // 0x02 gives 3 literal bytes and 0xFE gives 257 - 254 = 3 copies of 0x44, so the stream decodes
  // to 6 bytes. A 6x1 or 3x2 image fits, but 7x1 needs 7 and Create refuses it.
  const Bytes stream = {0x02, 0x41, 0x42, 0x43, 0xFE, 0x44, 0x80};
  bool created = false;
  EXPECT_EQ(DecodeRows(stream, 6, 1, &created), (Bytes{0x41, 0x42, 0x43, 0x44, 0x44, 0x44}));
  EXPECT_EQ(DecodeRows(stream, 3, 2), (Bytes{0x41, 0x42, 0x43, 0x44, 0x44, 0x44}));
  DecodeRows(stream, 7, 1, &created);
  EXPECT_FALSE(created);
  // A literal that claims more bytes than the data holds does not make up for
  // a short image.
  DecodeRows({0x05, 1, 2, 3}, 6, 1, &created);
  EXPECT_FALSE(created);
  EXPECT_EQ(CCodec_RLScanlineDecoder::DecodedSize(Bytes{0x05, 1, 2, 3}.data(), 4), 3u);
  // A repeat without its byte counts nothing.
  EXPECT_EQ(CCodec_RLScanlineDecoder::DecodedSize(Bytes{0x00, 9, 0xFE}.data(), 3), 1u);
}

TEST(RunLengthDecoderTest, RowsSplitRunsAndEndAtTheMarker) {
  // Runs that straddle rows, and rows after the end marker are null.
  const Bytes stream = {0xFB, 0x11, 0x03, 1, 2, 3, 4, 0x80, 0x99};
  // 0xFB gives 257 - 251 = 6 copies of 0x11, filling rows 0 and 1. Row 2 takes 1, 2, 3 of the
  // 4-byte literal, and the 0x99 after the end marker is never read.
  CCodec_BasicModule module;
  ICodec_ScanlineDecoder* decoder =
      module.CreateRunLengthDecoder(stream.data(), static_cast<uint32_t>(stream.size()), 3, 3, 1, 8);
  ASSERT_NE(decoder, nullptr);
  EXPECT_EQ(decoder->GetOutputWidth(), 3);
  EXPECT_EQ(decoder->GetComponentCount(), 1);
  const Bytes expected[] = {{0x11, 0x11, 0x11}, {0x11, 0x11, 0x11}, {1, 2, 3}};
  for (int32_t row = 0; row < 3; ++row) {
    const uint8_t* line = decoder->GetScanline(row);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(Bytes(line, line + 3), expected[row]) << row;
  }
  // Going back restarts from the first byte.
  EXPECT_EQ(decoder->GetScanline(0)[0], 0x11);
  delete decoder;
}

TEST(RunLengthDecoderTest, HostileGeometryIsRefused) {
  const Bytes stream = {0x00, 0x01, 0x80};
  CCodec_BasicModule module;
  const struct {
    int32_t width, height, components, bits;
  } cases[] = {
      {0, 1, 1, 8},
      {1, -1, 1, 8},
      {1, 1, 0, 8},
      {1, 1, 1, -8},
      // Image sizes that wrap 32 bits to something the one byte satisfies.
      {0x10000, 0x10000, 1, 8},
      {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF},
      {0x20000001, 1, 1, 8},
  };
  for (const auto& c : cases) {
    ICodec_ScanlineDecoder* decoder = module.CreateRunLengthDecoder(stream.data(), 3, c.width, c.height,
                                                                    c.components, c.bits);
    EXPECT_EQ(decoder, nullptr) << c.width << "x" << c.height;
    delete decoder;
  }
}

TEST(BasicModuleTest, AllocationFailureIsReported) {
  CCodec_BasicModule module;
  const Bytes input(100, 3);
  ScopedHeapFault heap;
  heap.FailAfter(0);
  // Output and size start at non-null and nonzero values so the test sees the failure reset both.
  uint8_t* out = reinterpret_cast<uint8_t*>(1);
  uint32_t size = 7;
  EXPECT_FALSE(module.RunLengthEncode(input.data(), 100, &out, &size));
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(size, 0u);
  heap.FailAfter(0);
  EXPECT_FALSE(module.Ascii85Encode(input.data(), 100, &out, &size));
  EXPECT_EQ(out, nullptr);
  // An empty input is refused too, here while the heap fault is still in scope.
  EXPECT_FALSE(module.RunLengthEncode(input.data(), 0, &out, &size));
}

// Random data with runs of every length, through our encoders and decoder and
// an independent RunLength coder and Python's ASCII85.
TEST(BasicModuleTest, AgreesWithIndependentCoders) {
  char folder_template[] = "/tmp/zv_runlength_XXXXXX";
  ASSERT_NE(mkdtemp(folder_template), nullptr);
  const std::string folder = folder_template;
  std::mt19937 random(1234);
  std::vector<Bytes> inputs;
  for (int n = 0; n < 40; ++n) {
    Bytes data;
    // The first 20 inputs are up to 300 bytes and the rest up to 5000.
    const size_t length = 1 + random() % (n < 20 ? 300 : 5000);
    while (data.size() < length) {
      const int kind = random() % 3;
      // A repeat run can reach 300, past the 128 copies one RunLength run holds, so long runs must
      // be split.
      const size_t run = 1 + random() % (kind == 0 ? 300 : 6);
      const uint8_t byte = kind == 2 ? 0 : static_cast<uint8_t>(random());
      for (size_t i = 0; i < run && data.size() < length; ++i) {
        data.push_back(kind == 1 ? static_cast<uint8_t>(random()) : byte);
      }
    }
    inputs.push_back(data);
    const std::string suffix = std::to_string(n);
    std::ofstream(folder + "/in_" + suffix + ".bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    const Bytes rl = RunLength(data);
    std::ofstream(folder + "/rl_" + suffix + ".bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(rl.data()), static_cast<std::streamsize>(rl.size()));
    const std::string a85 = Ascii85(data);
    std::ofstream(folder + "/a85_" + suffix + ".txt", std::ios::binary) << a85;
    // Our own decoder reads our encoding back.
    EXPECT_EQ(DecodeRows(rl, static_cast<int32_t>(data.size()), 1), data) << n;
  }
  const std::string command =
      "python3 " + std::string(ZV_SOURCE_DIR) + "/codec/tests/run_length_oracle.py " + folder;
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char line[256] = {};
  // Only the script's first output line is read; it must be "ok 40" with exit status 0.
  const bool got = std::fgets(line, sizeof(line), pipe) != nullptr;
  const int status = pclose(pipe);
  ASSERT_TRUE(got);
  EXPECT_EQ(status, 0) << line;
  EXPECT_EQ(std::string(line), "ok 40\n");
  for (size_t n = 0; n < inputs.size(); ++n) {
    // The py_rl_ files are the script's own RunLength encodings, which our decoder must read back
    // to the original input.
    std::ifstream in(folder + "/py_rl_" + std::to_string(n) + ".bin", std::ios::binary);
    const Bytes theirs((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(DecodeRows(theirs, static_cast<int32_t>(inputs[n].size()), 1), inputs[n]) << n;
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
