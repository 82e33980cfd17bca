// The ICC module: colour conversion with ICC profiles for the graphics engine
// and the TIFF module. Little CMS 2 opens the profiles and builds and runs the
// transforms, allocating through the core memory manager. Transforms made
// from profile descriptions are cached, with the profiles they use, until the
// module is destroyed; the caches are not guarded (one thread at a time).
//
// Profiles come from documents: damaged or hostile bytes give null or 0,
// never a crash.
#pragma once

#include <cstdint>

#include "core/memory.h"
#include "core/string_map.h"

class IZV_FileRead;
struct _cmsContext_struct;  // Little CMS's cmsContext

// A profile's colour space, by its ICC colour-space signature.
enum IccProfileColourSpaceCode : int32_t {
  kIccColourSpaceOther = 0,
  kIccColourSpaceXyz = 1,
  kIccColourSpaceLab = 2,
  kIccColourSpaceLuv = 3,
  kIccColourSpaceYCbCr = 4,
  kIccColourSpaceYxy = 5,
  kIccColourSpaceHsv = 6,
  kIccColourSpaceHls = 7,
  kIccColourSpaceGray = 8,
  kIccColourSpaceRgb = 9,
  kIccColourSpaceCmyk = 10,
  kIccColourSpaceCmy = 11,
};

// Bits of the lcms2 pixel-format words callers pass: the channel swap, and
// the colour space in bits 16 to 20 (Lab is 10).
constexpr uint32_t kIccFormatSwap = 0x400;
constexpr uint32_t IccFormatColourSpace(uint32_t format) { return format >> 16 & 31; }
constexpr uint32_t kIccFormatSpaceLab = 10;

// The transform callers hold.
struct IccTransform {
  void* transform;          // the lcms2 transform
  int32_t input_channels;
  int32_t output_channels;
  int32_t lab_input;        // 1 when input values are Lab doubles
};

// One profile of a cached transform, as its caller describes it.
enum : int32_t {
  kIccSourceNone = 0,
  kIccSourceBytes = 1,
  kIccSourceBuiltIn = 2,
};
enum : int32_t {
  kIccFamilyGray = 8,  // built-in grey of `gamma` with the D65 white point
  kIccFamilySrgb = 9,  // built-in sRGB
};
struct IccProfileDescription {
  int32_t family;          // for built-in profiles
  int32_t source;          // kIccSource...
  uint32_t format;         // lcms2 pixel-format word: its swap and colour-space bits
  const uint8_t* data;     // profile bytes
  uint32_t size;
  double gamma;            // of the built-in grey profile
};

class ICodec_IccModule : public CZV_Object {
 public:
  virtual ~ICodec_IccModule() = default;

  // The colour-space code of the profile the stream holds whole (0 for a null
  // stream or a profile that does not open).
  virtual int32_t GetProfileColourSpaceFromStream(IZV_FileRead* stream) = 0;
  // The colour-space code of the profile bytes (0 when they do not open).
  virtual int32_t GetProfileColourSpace(const uint8_t* data, uint32_t size) = 0;
  // A transform from the input to the output profile, through the proof
  // profile (a proofing transform) when one is given. Cached and owned by the
  // module: equal descriptions (the same profile bytes in any buffer) give the
  // same transform. Null when a profile is missing or does not open, its
  // colour space has no pixel format, or Little CMS refuses the transform.
  virtual IccTransform* CreateTransform(const IccProfileDescription* input, const IccProfileDescription* output,
                                        const IccProfileDescription* proof, int32_t intent, uint32_t flags,
                                        int32_t proof_intent, uint32_t proof_flags) = 0;
  // Not cached (free with DestroyTransform): from the profile, with that many
  // 8-bit input channels (R, G, B; B, G, R with kIccFormatSwap in `flags`; Lab
  // profiles take doubles), to the built-in sRGB as B, G, R bytes.
  virtual IccTransform* CreateTransformToSrgb(const uint8_t* data, uint32_t size, int32_t input_channels,
                                              int32_t intent, uint32_t flags) = 0;
  // Not cached: to a 4-channel output profile as C, M, Y, K bytes (K, Y, M, C
  // with kIccFormatSwap in `output_flags`).
  virtual IccTransform* CreateTransformToCmyk(const uint8_t* data, uint32_t size, int32_t input_channels,
                                              const uint8_t* output_data, uint32_t output_size, int32_t intent,
                                              uint32_t input_flags, uint32_t output_flags) = 0;
  // Frees a transform of the two operations above; null is allowed.
  virtual void DestroyTransform(IccTransform* transform) = 0;
  // One colour: `input` holds the transform's input channels as floats 0 to 1
  // (Lab input: L, a, b as they are). At most `output_count` floats are
  // written: grey; R, G, B (of B, G, R output); or the channels in order.
  virtual void TranslateColour(IccTransform* transform, const float* input, float* output,
                               int32_t output_count) = 0;
  // A row of pixels in the transform's formats; destination may equal source
  // when the pixel sizes allow it.
  virtual void TranslateScanline(IccTransform* transform, uint8_t* destination, const uint8_t* source,
                                 int32_t pixels) = 0;
};

class CCodec_IccModule : public ICodec_IccModule {
 public:
  CCodec_IccModule();
  ~CCodec_IccModule() override;

  int32_t GetProfileColourSpaceFromStream(IZV_FileRead* stream) override;
  int32_t GetProfileColourSpace(const uint8_t* data, uint32_t size) override;
  IccTransform* CreateTransform(const IccProfileDescription* input, const IccProfileDescription* output,
                                const IccProfileDescription* proof, int32_t intent, uint32_t flags,
                                int32_t proof_intent, uint32_t proof_flags) override;
  IccTransform* CreateTransformToSrgb(const uint8_t* data, uint32_t size, int32_t input_channels, int32_t intent,
                                      uint32_t flags) override;
  IccTransform* CreateTransformToCmyk(const uint8_t* data, uint32_t size, int32_t input_channels,
                                      const uint8_t* output_data, uint32_t output_size, int32_t intent,
                                      uint32_t input_flags, uint32_t output_flags) override;
  void DestroyTransform(IccTransform* transform) override;
  void TranslateColour(IccTransform* transform, const float* input, float* output, int32_t output_count) override;
  void TranslateScanline(IccTransform* transform, uint8_t* destination, const uint8_t* source,
                         int32_t pixels) override;

 private:
  struct IccCachedProfile;
  struct CachedTransform;

  // The cached profile of a description in a role (0 input, 1 output, 2
  // proof), opened on first use; its 24-byte key goes to *key. Null when the
  // description names no profile or it did not open (the failure is cached).
  void* GetCachedProfile(const IccProfileDescription& description, int32_t role, uint8_t (&key)[24]);
  IccTransform* IccCreateTransformDirect(const uint8_t* data, uint32_t size, int32_t input_channels,
                                      const uint8_t* output_data, uint32_t output_size, int32_t output_channels,
                                      int32_t intent, uint32_t input_flags, uint32_t output_flags);

  CZV_String8Map transform_cache_{10};
  CZV_String8Map profile_cache_{10};
  // The Little CMS context: its memory plug-in routes to the core's manager.
  _cmsContext_struct* context_;
};

// The lcms2 pixel format of cached transforms for a profile's colour space,
// with the swap bit of the caller's format word; 0 for a space without one.
uint32_t IccPixelFormat(void* profile, uint32_t format);
