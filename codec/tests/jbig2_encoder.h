// A JBIG2 encoder for the tests, written from the standard's encoder side so
// the decoder can be fed streams of chosen content: the MQ encoder of T.88
// E.2 (checked against the test sequence of T.88 H.2), the integer and
// symbol-ID encoding procedures, generic region coding pixel by pixel, and
// segment and file framing. Streams it writes are also decoded by jbig2dec in
// the tests, so its context formation is checked by an outside decoder.
#pragma once

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "codec/jbig2/jbig2_arith.h"

namespace jbig2_test {

using Bytes = std::vector<uint8_t>;

class MqEncoder {
 public:
  MqEncoder() : buffer_(1, 0) {}

  // ENCODE (T.88 E.2.2).
  void Encode(uint32_t d, CJBig2_ArithContext* cx) {
    const JBig2QeEntry& qe = kJBig2QeTable[cx->I];
    if (d == cx->MPS) {
      a_ -= qe.Qe;
      if ((a_ & 0x8000) == 0) {
        if (a_ < qe.Qe) {
          a_ = qe.Qe;
        } else {
          c_ += qe.Qe;
        }
        cx->I = qe.NMPS;
        Renormalise();
      } else {
        c_ += qe.Qe;
      }
    } else {
      a_ -= qe.Qe;
      if (a_ < qe.Qe) {
        c_ += qe.Qe;
      } else {
        a_ = qe.Qe;
      }
      if (qe.SWITCH) cx->MPS = 1 - cx->MPS;
      cx->I = qe.NLPS;
      Renormalise();
    }
  }

  // FLUSH (T.88 E.2.9) with the closing 0xFF 0xAC; the coded bytes.
  Bytes Finish() {
    const uint32_t temp = c_ + a_;
    c_ |= 0xFFFF;
    if (c_ >= temp) c_ -= 0x8000;
    c_ <<= ct_;
    ByteOut();
    c_ <<= ct_;
    ByteOut();
    if (buffer_[bp_] != 0xFF) Put(0xFF);
    Put(0xAC);
    return Bytes(buffer_.begin() + 1, buffer_.begin() + bp_ + 1);
  }

 private:
  void Renormalise() {
    do {
      a_ <<= 1;
      c_ <<= 1;
      if (--ct_ == 0) ByteOut();
    } while ((a_ & 0x8000) == 0);
  }
  void Put(uint8_t byte) {
    ++bp_;
    if (buffer_.size() <= bp_) buffer_.push_back(0);
    buffer_[bp_] = byte;
  }
  // BYTEOUT (T.88 E.2.5), with bit stuffing after 0xFF.
  void ByteOut() {
    if (buffer_[bp_] == 0xFF) {
      Put(static_cast<uint8_t>(c_ >> 20));
      c_ &= 0xFFFFF;
      ct_ = 7;
    } else if (c_ < 0x8000000) {
      Put(static_cast<uint8_t>(c_ >> 19));
      c_ &= 0x7FFFF;
      ct_ = 8;
    } else {
      ++buffer_[bp_];
      if (buffer_[bp_] == 0xFF) {
        c_ &= 0x7FFFFFF;
        Put(static_cast<uint8_t>(c_ >> 20));
        c_ &= 0xFFFFF;
        ct_ = 7;
      } else {
        Put(static_cast<uint8_t>(c_ >> 19));
        c_ &= 0x7FFFF;
        ct_ = 8;
      }
    }
  }

  uint32_t a_ = 0x8000;
  uint32_t c_ = 0;
  int32_t ct_ = 12;
  Bytes buffer_;  // a dummy byte ahead of the output, so "the byte before" always exists
  size_t bp_ = 0;
};

// The integer encoding procedure (T.88 A.2) over 512 contexts; `oob` codes
// out-of-band.
inline void EncodeInteger(MqEncoder& encoder, CJBig2_ArithContext* contexts, int64_t value, bool oob = false) {
  uint32_t prev = 1;
  auto put = [&](uint32_t d) {
    encoder.Encode(d, contexts + prev);
    prev = prev < 256 ? (prev << 1) | d : (((prev & 0x7F) << 1) | 0x100 | d);
  };
  if (oob) {
    for (uint32_t d : {1u, 0u, 0u, 0u}) put(d);  // S = 1, prefix 0, two zero bits: -0
    return;
  }
  const uint64_t magnitude = value < 0 ? static_cast<uint64_t>(-value) : static_cast<uint64_t>(value);
  static const struct {
    uint32_t prefix_ones, bits;
    uint64_t low, high;
  } kRanges[] = {{0, 2, 0, 3},       {1, 4, 4, 19},       {2, 6, 20, 83},
                 {3, 8, 84, 339},    {4, 12, 340, 4435},  {5, 32, 4436, 4436 + 0xFFFFFFFFull}};
  for (const auto& range : kRanges) {
    if (magnitude < range.low || magnitude > range.high) continue;
    put(value < 0 ? 1 : 0);
    for (uint32_t i = 0; i < range.prefix_ones; ++i) put(1);
    if (range.prefix_ones < 5) put(0);
    const uint64_t bits = magnitude - range.low;
    for (int32_t i = static_cast<int32_t>(range.bits) - 1; i >= 0; --i) put(static_cast<uint32_t>((bits >> i) & 1));
    return;
  }
}

// The symbol-ID encoding procedure (T.88 A.3).
inline void EncodeSymbolId(MqEncoder& encoder, CJBig2_ArithContext* contexts, uint32_t code_length, uint32_t id) {
  uint32_t prev = 1;
  for (int32_t i = static_cast<int32_t>(code_length) - 1; i >= 0; --i) {
    const uint32_t d = (id >> i) & 1;
    encoder.Encode(d, contexts + prev);
    prev = (prev << 1) | d;
  }
}

// A plain bitmap for the tests: one byte a pixel.
struct TestImage {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> pixels;

  TestImage() = default;
  TestImage(int32_t w, int32_t h) : width(w), height(h), pixels(static_cast<size_t>(w) * h, 0) {}
  uint32_t Get(int64_t x, int64_t y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    return pixels[static_cast<size_t>(y) * width + static_cast<size_t>(x)];
  }
  void Set(int32_t x, int32_t y, uint32_t v) { pixels[static_cast<size_t>(y) * width + x] = v ? 1 : 0; }
  // Rows of (width + 7) / 8 bytes, most significant bit first.
  Bytes Packed() const {
    const int32_t bytes = (width + 7) / 8;
    Bytes out(static_cast<size_t>(bytes) * height, 0);
    for (int32_t y = 0; y < height; ++y) {
      for (int32_t x = 0; x < width; ++x) {
        if (Get(x, y)) out[static_cast<size_t>(y) * bytes + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      }
    }
    return out;
  }
};

// Text-like random content: runs of black and white, rows often repeated, so
// typical prediction has something to do.
inline TestImage RandomImage(int32_t width, int32_t height, uint32_t seed) {
  TestImage image(width, height);
  std::mt19937 random(seed);
  for (int32_t y = 0; y < height; ++y) {
    if (y > 0 && random() % 3 == 0) {
      for (int32_t x = 0; x < width; ++x) image.Set(x, y, image.Get(x, y - 1));
      continue;
    }
    uint32_t v = random() % 2;
    for (int32_t x = 0; x < width; ++x) {
      if (random() % 6 == 0) v ^= 1;
      image.Set(x, y, v);
    }
  }
  return image;
}

// The generic region context of pixel (x, y) (T.88 6.2.5.3), pixel by pixel.
// AT offsets of 8 bits (segment headers) or 16 (pattern dictionaries).
template <class At>
uint32_t GenericContext(const TestImage& image, int32_t x, int32_t y, int32_t gbtemplate, const At* at) {
  auto p = [&](int32_t dx, int32_t dy) { return image.Get(static_cast<int64_t>(x) + dx, static_cast<int64_t>(y) + dy); };
  switch (gbtemplate) {
    case 0:
      return p(-1, 0) | p(-2, 0) << 1 | p(-3, 0) << 2 | p(-4, 0) << 3 | p(at[0], at[1]) << 4 | p(2, -1) << 5 |
             p(1, -1) << 6 | p(0, -1) << 7 | p(-1, -1) << 8 | p(-2, -1) << 9 | p(at[2], at[3]) << 10 |
             p(at[4], at[5]) << 11 | p(1, -2) << 12 | p(0, -2) << 13 | p(-1, -2) << 14 | p(at[6], at[7]) << 15;
    case 1:
      return p(-1, 0) | p(-2, 0) << 1 | p(-3, 0) << 2 | p(at[0], at[1]) << 3 | p(2, -1) << 4 | p(1, -1) << 5 |
             p(0, -1) << 6 | p(-1, -1) << 7 | p(-2, -1) << 8 | p(2, -2) << 9 | p(1, -2) << 10 | p(0, -2) << 11 |
             p(-1, -2) << 12;
    case 2:
      return p(-1, 0) | p(-2, 0) << 1 | p(at[0], at[1]) << 2 | p(1, -1) << 3 | p(0, -1) << 4 | p(-1, -1) << 5 |
             p(-2, -1) << 6 | p(1, -2) << 7 | p(0, -2) << 8 | p(-1, -2) << 9;
    default:
      return p(-1, 0) | p(-2, 0) << 1 | p(-3, 0) << 2 | p(-4, 0) << 3 | p(at[0], at[1]) << 4 | p(1, -1) << 5 |
             p(0, -1) << 6 | p(-1, -1) << 7 | p(-2, -1) << 8 | p(-3, -1) << 9;
  }
}

// Generic region coding (T.88 6.2) of an image: the arithmetic data with its
// closing marker. `skip` (may be null) marks pixels not coded. Contexts are
// formed from the pixels coded so far, as a decoder sees them (an AT pixel
// pointing at one not yet coded reads 0).
// This one codes onto an encoder and contexts that others share (symbols of
// a dictionary, bit planes of a grey-scale image).
template <class At>
void EncodeGenericWith(MqEncoder& encoder, CJBig2_ArithContext* contexts, const TestImage& image, int32_t gbtemplate,
                       const At* at, bool tpgdon, const TestImage* skip = nullptr) {
  static const uint32_t kSltp[4] = {0x9B25, 0x0795, 0x00E5, 0x0195};
  TestImage coded(image.width, image.height);
  uint32_t ltp = 0;
  for (int32_t y = 0; y < image.height; ++y) {
    if (tpgdon) {
      bool same = true;
      for (int32_t x = 0; x < image.width && same; ++x) same = image.Get(x, y) == image.Get(x, y - 1);
      encoder.Encode(same != (ltp != 0) ? 1 : 0, &contexts[kSltp[gbtemplate]]);
      ltp = same ? 1 : 0;
      if (same) {
        for (int32_t x = 0; x < image.width; ++x) coded.Set(x, y, image.Get(x, y));
        continue;
      }
    }
    for (int32_t x = 0; x < image.width; ++x) {
      if (skip && skip->Get(x, y)) continue;
      encoder.Encode(image.Get(x, y), &contexts[GenericContext(coded, x, y, gbtemplate, at)]);
      coded.Set(x, y, image.Get(x, y));
    }
  }
}

inline Bytes EncodeGeneric(const TestImage& image, int32_t gbtemplate, const int8_t* at, bool tpgdon,
                           const TestImage* skip = nullptr) {
  std::vector<CJBig2_ArithContext> contexts(65536, CJBig2_ArithContext{0, 0});
  MqEncoder encoder;
  EncodeGenericWith(encoder, contexts.data(), image, gbtemplate, at, tpgdon, skip);
  return encoder.Finish();
}

// The arithmetic data of a symbol dictionary, text region or halftone: the
// integer decoders' contexts by name (IADH, IADW, IAEX, ...), symbol IDs,
// and generic regions on one shared context block, all on one encoder.
class ArithStream {
 public:
  void Int(const std::string& name, int64_t value) { EncodeInteger(encoder_, Contexts(name), value); }
  void Oob(const std::string& name) { EncodeInteger(encoder_, Contexts(name), 0, true); }
  void Id(uint32_t code_length, uint32_t id) {
    if (ids_.empty()) ids_.assign(size_t{1} << code_length, CJBig2_ArithContext{0, 0});
    EncodeSymbolId(encoder_, ids_.data(), code_length, id);
  }
  template <class At>
  void Generic(const TestImage& image, int32_t gbtemplate, const At* at) {
    EncodeGenericWith(encoder_, generic_.data(), image, gbtemplate, at, false);
  }
  Bytes Finish() { return encoder_.Finish(); }

 private:
  CJBig2_ArithContext* Contexts(const std::string& name) {
    std::vector<CJBig2_ArithContext>& contexts = ints_[name];
    if (contexts.empty()) contexts.assign(512, CJBig2_ArithContext{0, 0});
    return contexts.data();
  }

  MqEncoder encoder_;
  std::map<std::string, std::vector<CJBig2_ArithContext>> ints_;
  std::vector<CJBig2_ArithContext> ids_;
  std::vector<CJBig2_ArithContext> generic_ = std::vector<CJBig2_ArithContext>(65536, CJBig2_ArithContext{0, 0});
};

// Bits most significant first, for Huffman-coded data.
class BitWriter {
 public:
  // The low `count` bits of `value`.
  void Put(uint64_t value, int32_t count) {
    for (int32_t i = count - 1; i >= 0; --i) {
      if (bits_ % 8 == 0) bytes_.push_back(0);
      if ((value >> i) & 1) bytes_.back() |= static_cast<uint8_t>(0x80 >> (bits_ % 8));
      ++bits_;
    }
  }
  // A string of '0' and '1'.
  void Put(const char* bits) {
    for (; *bits; ++bits) Put(*bits == '1' ? 1 : 0, 1);
  }
  Bytes Finish() const { return bytes_; }

 private:
  Bytes bytes_;
  uint64_t bits_ = 0;
};

inline void PutU32(Bytes& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// A segment: header (T.88 7.2, short forms; page association 1) and data.
inline Bytes Segment(uint32_t number, uint8_t type, const Bytes& data, const std::vector<uint32_t>& referred = {},
                     uint32_t length = 0xFFFFFFFE) {
  Bytes out;
  PutU32(out, number);
  out.push_back(type);
  out.push_back(static_cast<uint8_t>(referred.size() << 5));
  for (uint32_t r : referred) {
    if (number <= 256) {
      out.push_back(static_cast<uint8_t>(r));
    } else if (number <= 65536) {
      out.push_back(static_cast<uint8_t>(r >> 8));
      out.push_back(static_cast<uint8_t>(r));
    } else {
      PutU32(out, r);
    }
  }
  out.push_back(1);
  PutU32(out, length == 0xFFFFFFFE ? static_cast<uint32_t>(data.size()) : length);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

// Page information data (T.88 7.4.8).
inline Bytes PageInfo(uint32_t width, uint32_t height, uint8_t flags = 0, uint16_t striping = 0) {
  Bytes out;
  PutU32(out, width);
  PutU32(out, height);
  PutU32(out, 0);
  PutU32(out, 0);
  out.push_back(flags);
  out.push_back(static_cast<uint8_t>(striping >> 8));
  out.push_back(static_cast<uint8_t>(striping));
  return out;
}

// Region segment information (T.88 7.4.1).
inline Bytes RegionInfo(uint32_t width, uint32_t height, uint32_t x, uint32_t y, uint8_t flags = 0) {
  Bytes out;
  PutU32(out, width);
  PutU32(out, height);
  PutU32(out, x);
  PutU32(out, y);
  out.push_back(flags);
  return out;
}

// Generic region segment data: region information, flags, AT pixels, coded data.
inline Bytes GenericRegionData(const TestImage& image, uint32_t x, uint32_t y, uint8_t op, int32_t gbtemplate,
                               const int8_t* at, bool tpgdon) {
  Bytes out = RegionInfo(static_cast<uint32_t>(image.width), static_cast<uint32_t>(image.height), x, y, op);
  out.push_back(static_cast<uint8_t>((gbtemplate << 1) | (tpgdon ? 8 : 0)));
  for (int i = 0; i < (gbtemplate == 0 ? 8 : 2); ++i) out.push_back(static_cast<uint8_t>(at[i]));
  const Bytes coded = EncodeGeneric(image, gbtemplate, at, tpgdon);
  out.insert(out.end(), coded.begin(), coded.end());
  return out;
}

// Segments (or any byte blocks) one after another.
inline Bytes Concat(const std::vector<Bytes>& parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// A sequential file: header (one page) and the given segments.
inline Bytes SequentialFile(const std::vector<Bytes>& segments) {
  Bytes out = {0x97, 0x4A, 0x42, 0x32, 0x0D, 0x0A, 0x1A, 0x0A, 0x01};
  PutU32(out, 1);
  for (const Bytes& segment : segments) out.insert(out.end(), segment.begin(), segment.end());
  return out;
}

inline const int8_t* NominalAt(int32_t gbtemplate) {
  static const int8_t kAt[4][8] = {
      {3, -1, -3, -1, 2, -2, -2, -2}, {3, -1, 0, 0, 0, 0, 0, 0}, {2, -1, 0, 0, 0, 0, 0, 0}, {2, -1, 0, 0, 0, 0, 0, 0}};
  return kAt[gbtemplate];
}

}  // namespace jbig2_test
