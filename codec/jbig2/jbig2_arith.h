// Arithmetic decoding for JBIG2: the MQ decoder of T.88 Annex E with its
// adaptive contexts, and the integer (IAx) and symbol-ID (IAID) decoding
// procedures of T.88 Annex A built on it.
#pragma once

#include <cstdint>

#include "codec/jbig2/jbig2_bit_reader.h"
#include "codec/jbig2/jbig2_module_interface.h"

// The decoding step runs once a pixel: the hot loops need it inlined, so
// their register set stays in registers.
#if defined(__GNUC__)
#define JBIG2_ALWAYS_INLINE inline __attribute__((always_inline))
#else
#define JBIG2_ALWAYS_INLINE inline
#endif

// One adaptive context: the more probable symbol and the index of its
// probability estimate in the Qe table.
struct CJBig2_ArithContext {
  uint32_t MPS;
  uint32_t I;
};

// A zero-filled block of `count` contexts from the module (free it with the
// module's Free), or null.
CJBig2_ArithContext* JBig2_NewContexts(CJBig2_Module* module, uint32_t count);

// One row of T.88 Table E.1.
struct JBig2QeEntry {
  uint32_t Qe;
  uint32_t NMPS;
  uint32_t NLPS;
  uint32_t SWITCH;
};
extern const JBig2QeEntry kJBig2QeTable[47];

class CJBig2_MQDecoder : public CJBig2_Object {
 public:
  // Fill bytes (the 1 bits a decoder takes after the end of its data, or at
  // a marker) beyond which the data counts as exhausted and the region being
  // decoded is given up. Encoders may strip the trailing bytes that the fill
  // stands for, so real data can lean on it heavily (a 399 x 400 black region
  // coded with no data byte at all takes 12 KB of fill, about 0.6 bits a
  // pixel); the limit lies far beyond that for any page-sized region.
  static constexpr uint32_t kMaxFillBytes = 4 << 20;

  // The register set, kept in locals by the hot loops.
  struct State {
    const uint8_t* data;
    uint32_t size;
    uint32_t pos;  // the byte B was read from (size when past the end)
    uint32_t b;
    uint32_t c;
    uint32_t a;
    int32_t ct;
    uint32_t fill;  // fill bytes fed so far
  };

  // INITDEC (T.88 E.3.5) at the reader's byte position.
  CJBig2_MQDecoder(CJBig2_Module* module, CJBig2_BitReader* reader, uint32_t fill_limit = kMaxFillBytes);

  // Loop steps (height classes, symbol instances) a procedure may take once
  // the decoder runs on fill: a decision in a well-trained context takes
  // almost no bits, so fill bytes alone would let a loop whose count comes
  // from the data (up to 2^32 instances) run for hours. Real data ends within
  // a few bytes of its last decisions, far below this many steps.
  static constexpr uint32_t kMaxStepsPastData = 1 << 16;

  int32_t Decode(CJBig2_ArithContext* cx) { return DecodeBit(state_, cx); }
  bool IsExhausted() const { return IsExhausted(state_); }
  // Whether fill has been fed: the data (or the segment, at its marker) has
  // ended, and every later decision comes from fill.
  bool IsPastData() const { return state_.fill != 0; }
  bool IsExhausted(const State& state) const { return state.fill > fill_limit_; }
  // Hands the position reached back to the reader: past the last byte read
  // and the two bytes of the marker that closes the data.
  void UpdateReader() { reader_->SetOffset(uint64_t{state_.pos} + 2); }

  State& GetState() { return state_; }

  // Integers and symbol IDs decoded so far: the steps of the loops whose
  // counts come from the data, to check that they end with the data.
  uint64_t GetValuesDecoded() const { return values_decoded_; }
  void CountValue() { ++values_decoded_; }

  // BYTEIN (T.88 E.3.4).
  static inline void ByteIn(State& s) {
    if (s.b == 0xFF) {
      if (s.pos + 1 < s.size && s.data[s.pos + 1] <= 0x8F) {
        ++s.pos;
        s.b = s.data[s.pos];
        s.c += 0xFE00 - (s.b << 9);
        s.ct = 7;
      } else {
        // A marker, or the end of the data: 1 bits from here on.
        s.ct = 8;
        ++s.fill;
      }
    } else {
      if (s.pos < s.size) ++s.pos;
      if (s.pos < s.size) {
        s.b = s.data[s.pos];
      } else {
        s.b = 0xFF;
        ++s.fill;
      }
      s.c += 0xFF00 - (s.b << 8);
      s.ct = 8;
    }
  }

  // DECODE (T.88 E.3.2) with MPS_EXCHANGE, LPS_EXCHANGE and RENORMD.
  static JBIG2_ALWAYS_INLINE int32_t DecodeBit(State& s, CJBig2_ArithContext* cx) {
    const JBig2QeEntry& qe = kJBig2QeTable[cx->I];
    s.a -= qe.Qe;
    int32_t d;
    if ((s.c >> 16) < s.a) {
      if (s.a & 0x8000) return static_cast<int32_t>(cx->MPS);
      if (s.a < qe.Qe) {
        d = static_cast<int32_t>(1 - cx->MPS);
        if (qe.SWITCH) cx->MPS = 1 - cx->MPS;
        cx->I = qe.NLPS;
      } else {
        d = static_cast<int32_t>(cx->MPS);
        cx->I = qe.NMPS;
      }
    } else {
      s.c -= s.a << 16;
      if (s.a < qe.Qe) {
        s.a = qe.Qe;
        d = static_cast<int32_t>(cx->MPS);
        cx->I = qe.NMPS;
      } else {
        s.a = qe.Qe;
        d = static_cast<int32_t>(1 - cx->MPS);
        if (qe.SWITCH) cx->MPS = 1 - cx->MPS;
        cx->I = qe.NLPS;
      }
    }
    do {
      if (s.ct == 0) ByteIn(s);
      s.a <<= 1;
      s.c <<= 1;
      --s.ct;
    } while (!(s.a & 0x8000));
    return d;
  }

 private:
  CJBig2_BitReader* reader_;
  const uint32_t fill_limit_;
  State state_;
  uint64_t values_decoded_ = 0;
};

// One IAx decoder of T.88 A.2 (IADH, IADW, IAEX, IAAI, ...): 512 contexts.
class CJBig2_IntDecoder : public CJBig2_Object {
 public:
  // Null when the contexts cannot be allocated.
  static CJBig2_IntDecoder* Create(CJBig2_Module* module);
  static void Destroy(CJBig2_IntDecoder* decoder) { JBig2_Free(decoder); }

  CJBig2_IntDecoder(CJBig2_Module* module, CJBig2_ArithContext* contexts)
      : CJBig2_Object(module), contexts_(contexts) {}
  ~CJBig2_IntDecoder() { GetModule()->Free(contexts_); }
  CJBig2_IntDecoder(const CJBig2_IntDecoder&) = delete;
  CJBig2_IntDecoder& operator=(const CJBig2_IntDecoder&) = delete;

  // 0 with the value, or 1 for out-of-band (value 0). Values past the 32-bit
  // range wrap explicitly.
  int32_t Decode(CJBig2_MQDecoder* decoder, int32_t* value);

 private:
  CJBig2_ArithContext* contexts_;
};

// The IAID decoder of T.88 A.3: 2^SBSYMCODELEN contexts.
class CJBig2_SymbolIdDecoder : public CJBig2_Object {
 public:
  // Null for a code length above 30 or when the contexts cannot be allocated.
  static CJBig2_SymbolIdDecoder* Create(CJBig2_Module* module, uint8_t code_length);
  static void Destroy(CJBig2_SymbolIdDecoder* decoder) { JBig2_Free(decoder); }

  CJBig2_SymbolIdDecoder(CJBig2_Module* module, CJBig2_ArithContext* contexts, uint8_t code_length)
      : CJBig2_Object(module), contexts_(contexts), SBSYMCODELEN(code_length) {}
  ~CJBig2_SymbolIdDecoder() { GetModule()->Free(contexts_); }
  CJBig2_SymbolIdDecoder(const CJBig2_SymbolIdDecoder&) = delete;
  CJBig2_SymbolIdDecoder& operator=(const CJBig2_SymbolIdDecoder&) = delete;

  uint32_t Decode(CJBig2_MQDecoder* decoder) {
    decoder->CountValue();
    CJBig2_MQDecoder::State& s = decoder->GetState();
    uint32_t prev = 1;
    for (uint8_t i = 0; i < SBSYMCODELEN; ++i) {
      prev = (prev << 1) | static_cast<uint32_t>(CJBig2_MQDecoder::DecodeBit(s, contexts_ + prev));
    }
    return prev - (1u << SBSYMCODELEN);
  }

 private:
  CJBig2_ArithContext* contexts_;

 public:
  const uint8_t SBSYMCODELEN;
};
