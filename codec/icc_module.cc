/*
 * Colour management on Little CMS. A context is made with a memory plug-in that routes its
 * allocations to the core heap. Profiles are opened from bytes or built (a gamma gray or sRGB) and
 * cached under a 24-byte key, and transforms are cached under a key that joins the profile keys,
 * formats, intents and flags. Cached profiles and transforms live until the module is destroyed,
 * and CreateTransform hands out records inside that cache. The direct builders to sRGB or CMYK
 * open their profiles only for the build and return a heap record for DestroyTransform;
 * TranslateColour runs one float colour through a transform, and TranslateScanline runs whole
 * pixels in the transform's own formats.
 */
#include "codec/icc_module.h"

#include <lcms2.h>
#include <lcms2_plugin.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "core/md5.h"
#include "core/stream.h"

namespace {

// Little CMS refuses single blocks above this size with its own allocator;
// the plug-in keeps that limit, since profile fields size some requests.
constexpr cmsUInt32Number kMaxLcmsBlock = 512u * 1024 * 1024;

// A null return is how Little CMS sees a failed allocation; sizes above the cap fail without
// touching the heap.
void* LcmsAllocate(cmsContext, cmsUInt32Number size) {
  return size > kMaxLcmsBlock ? nullptr : ZV_AllocateBytes(size, ZV_ALLOC_MAY_FAIL);
}

void LcmsRelease(cmsContext, void* block) { ZV_Release(block, 0); }

// The same cap holds for growing blocks.
void* LcmsReallocate(cmsContext, void* block, cmsUInt32Number size) {
  return size > kMaxLcmsBlock ? nullptr : ZV_ReallocateBytes(block, size, ZV_ALLOC_MAY_FAIL);
}

// Plug-in header with the magic number, 2000 as the required Little CMS version and the memory
// handler signature; the zeroing, array and duplicating allocators are left null, so Little CMS
// builds them on the three given here.
cmsPluginMemHandler memory_plugin = {
    {cmsPluginMagicNumber, 2000, cmsPluginMemHandlerSig, nullptr},
    LcmsAllocate,
    LcmsRelease,
    LcmsReallocate,
    nullptr,
    nullptr,
    nullptr,
};

// Closes a profile that is opened only for one call; ProfileHolder closes it on every return path.
struct ProfileCloser {
  void operator()(void* profile) const { cmsCloseProfile(profile); }
};
using ProfileHolder = std::unique_ptr<void, ProfileCloser>;

// A profile's colour-space signature as it stands in the file: a number, not
// the enumeration Little CMS declares for it, which cannot hold every value a
// damaged header gives.
uint32_t ColourSpaceOf(cmsHPROFILE profile) { return static_cast<uint32_t>(cmsGetColorSpace(profile)); }

// Maps a raw signature to the module's colour-space codes; any space not listed, the multi-colour
// ones included, gives kIccColourSpaceOther.
int32_t ColourSpaceCode(uint32_t space) {
  switch (space) {
    case cmsSigXYZData: return kIccColourSpaceXyz;
    case cmsSigLabData: return kIccColourSpaceLab;
    case cmsSigLuvData: return kIccColourSpaceLuv;
    case cmsSigYCbCrData: return kIccColourSpaceYCbCr;
    case cmsSigYxyData: return kIccColourSpaceYxy;
    case cmsSigHsvData: return kIccColourSpaceHsv;
    case cmsSigHlsData: return kIccColourSpaceHls;
    case cmsSigGrayData: return kIccColourSpaceGray;
    case cmsSigRgbData: return kIccColourSpaceRgb;
    case cmsSigCmykData: return kIccColourSpaceCmyk;
    case cmsSigCmyData: return kIccColourSpaceCmy;
    default: return kIccColourSpaceOther;
  }
}

// The pixel-format colour space of a profile's space; PT_ANY (no check)
// for spaces without one.
uint32_t LcmsPixelSpace(uint32_t space) {
  // Lab has no case because the direct path builds its Lab format separately; Luv maps to PT_YUV.
  switch (space) {
    case cmsSigXYZData: return PT_XYZ;
    case cmsSigLuvData: return PT_YUV;
    case cmsSigYCbCrData: return PT_YCbCr;
    case cmsSigYxyData: return PT_Yxy;
    case cmsSigHsvData: return PT_HSV;
    case cmsSigHlsData: return PT_HLS;
    case cmsSigGrayData: return PT_GRAY;
    case cmsSigRgbData: return PT_RGB;
    case cmsSigCmykData: return PT_CMYK;
    case cmsSigCmyData: return PT_CMY;
    default: return PT_ANY;
  }
}

// Channels of the 5- to 12-colour spaces, by their Little CMS signatures
// (MCH5 to MCHC) and by ICC's own (5CLR to CCLR); 0 for any other space.
int MultiColourChannels(uint32_t signature) {
  // Digits 5 to 9 and letters A to C give 5 to 12; anything else gives 0.
  const auto digit = [](uint32_t letter) {
    return letter >= '5' && letter <= '9' ? static_cast<int>(letter - '0')
           : letter >= 'A' && letter <= 'C' ? static_cast<int>(letter - 'A' + 10)
                                            : 0;
  };
  // MCH7 has M, C, H in the top three bytes and 7 last, giving 7; 9CLR has C, L, R in the low
  // three bytes and 9 on top, giving 9; ACLR gives 10.
  if (signature >> 8 == 0x4D4348u) return digit(signature & 0xFF);        // "MCHn"
  if ((signature & 0xFFFFFFu) == 0x434C52u) return digit(signature >> 24);  // "nCLR"
  return 0;
}

// The byte size of one channel of a format (doubles: 8).
int ChannelBytes(uint32_t format) { return T_BYTES(format) ? static_cast<int>(T_BYTES(format)) : 8; }

// The pixel buffers in TranslateColour hold this many channels of up to 8 bytes each.
constexpr int kMaxChannels = 16;

// One channel value of TranslateColour's input, in the format's encoding.
void StoreChannel(uint8_t* pixel, int index, uint32_t format, float value) {
  // Float formats store the value as is: 4-byte floats, or doubles when the byte field is 0.
  if (T_FLOAT(format)) {
    if (T_BYTES(format) == 4) {
      std::memcpy(pixel + index * 4, &value, 4);
    } else {
      const double wide = value;
      std::memcpy(pixel + index * 8, &wide, 8);
    }
    return;
  }
  // 255 above 1, 0 below 0 (and for NaN), else truncated.
  const float limited = value > 1 ? 1 : value > 0 ? value : 0;
  if (T_BYTES(format) == 2) {
    // 0.5 becomes 32767 in 16 bits and 127 in 8 bits, with the fraction dropped.
    const uint16_t word = static_cast<uint16_t>(limited * 65535);
    std::memcpy(pixel + index * 2, &word, 2);
  } else {
    pixel[index] = static_cast<uint8_t>(limited * 255);
  }
}

// Inverse of StoreChannel: integer channels come back scaled to 0 to 1, so a stored 127 reads as
// about 0.498, while floats come back unchanged.
float LoadChannel(const uint8_t* pixel, int index, uint32_t format) {
  if (T_FLOAT(format)) {
    if (T_BYTES(format) == 4) {
      float value;
      std::memcpy(&value, pixel + index * 4, 4);
      return value;
    }
    double value;
    std::memcpy(&value, pixel + index * 8, 8);
    return static_cast<float>(value);
  }
  if (T_BYTES(format) == 2) {
    uint16_t word;
    std::memcpy(&word, pixel + index * 2, 2);
    return word / 65535.0f;
  }
  return pixel[index] / 255.0f;
}

// Builds the record for the direct transforms on the core heap, without the may-fail flag, for
// DestroyTransform to release; the channel counts are the colour channels of each format.
IccTransform* NewRecord(cmsHTRANSFORM transform, uint32_t input_format, uint32_t output_format, bool lab_input) {
  auto* record = static_cast<IccTransform*>(ZV_Allocate(1, sizeof(IccTransform), 0));
  if (!record) return nullptr;
  record->transform = transform;
  record->input_channels = static_cast<int32_t>(T_CHANNELS(input_format));
  record->output_channels = static_cast<int32_t>(T_CHANNELS(output_format));
  record->lab_input = lab_input ? 1 : 0;
  return record;
}

// Family (4 bytes), role and source (4 bytes), then a 16-byte MD5 digest.
constexpr size_t kProfileKeySize = 24;

// Appends a word in host byte order; it only builds in-memory keys.
void AppendWord(uint8_t* key, size_t& length, uint32_t word) {
  std::memcpy(key + length, &word, 4);
  length += 4;
}

}  // namespace

// A cache entry; profile is null when opening or building failed, so a failure is cached as well.
struct CCodec_IccModule::IccCachedProfile : CZV_Object {
  void* profile;
  uint32_t uses;
};

// The record CreateTransform returns lives inside this entry, so the pointer stays valid until the
// module is destroyed.
struct CCodec_IccModule::CachedTransform : CZV_Object {
  IccTransform record;
  uint32_t uses;
};

// The Little CMS pixel format for a profile's space, or 0 when the space has none. RGB is B, G, R
// bytes by default and CMYK is C, M, Y, K, while kIccFormatSwap gives R, G, B and K, Y, M, C. Lab
// is taken as doubles, XYZ and Yxy as 16-bit words and the rest as bytes.
uint32_t IccPixelFormat(void* profile, uint32_t format) {
  const bool swap = (format & kIccFormatSwap) != 0;
  const uint32_t space = ColourSpaceOf(profile);
  switch (space) {
    case cmsSigCmyData: return COLORSPACE_SH(PT_CMY) | CHANNELS_SH(3) | BYTES_SH(1);
    case cmsSigHlsData: return COLORSPACE_SH(PT_HLS) | CHANNELS_SH(3) | BYTES_SH(1);
    case cmsSigHsvData: return COLORSPACE_SH(PT_HSV) | CHANNELS_SH(3) | BYTES_SH(1);
    case cmsSigLuvData: return COLORSPACE_SH(PT_YUV) | CHANNELS_SH(3) | BYTES_SH(1);
    case cmsSigYCbCrData: return COLORSPACE_SH(PT_YCbCr) | CHANNELS_SH(3) | BYTES_SH(1);
    case cmsSigGrayData: return TYPE_GRAY_8;
    case cmsSigLabData: return TYPE_Lab_DBL;
    case cmsSigXYZData: return TYPE_XYZ_16;
    case cmsSigYxyData: return COLORSPACE_SH(PT_Yxy) | CHANNELS_SH(3) | BYTES_SH(2);
    case cmsSigRgbData: return swap ? TYPE_RGB_8 : TYPE_BGR_8;
    case cmsSigCmykData: return swap ? TYPE_KYMC_8 : TYPE_CMYK_8;
    default: break;
  }
  const int channels = MultiColourChannels(space);
  if (!channels) return 0;
  // The 6-colour space is never swapped.
  const uint32_t swapped = swap && channels != 6 ? DOSWAP_SH(1) : 0;
  // PT_MCH5 to PT_MCH15 are consecutive, so 7 channels give PT_MCH7.
  return COLORSPACE_SH(PT_MCH5 + channels - 5) | CHANNELS_SH(channels) | BYTES_SH(1) | swapped;
}

// cmsCreateContext can fail; the methods that open or build check context_ and then return null or
// kIccColourSpaceOther.
CCodec_IccModule::CCodec_IccModule() : context_(cmsCreateContext(&memory_plugin, nullptr)) {}

// Transforms and profiles are freed before the context they were made in, since their blocks came
// through its memory plug-in.
CCodec_IccModule::~CCodec_IccModule() {
  CZV_String8 key;
  void* value = nullptr;
  for (ZV_Position position = transform_cache_.GetStartPosition(); position;) {
    position = transform_cache_.GetNextAssoc(position, key, value);
    auto* cached = static_cast<CachedTransform*>(value);
    cmsDeleteTransform(cached->record.transform);
    delete cached;
  }
  transform_cache_.RemoveAll();
  for (ZV_Position position = profile_cache_.GetStartPosition(); position;) {
    position = profile_cache_.GetNextAssoc(position, key, value);
    auto* cached = static_cast<IccCachedProfile*>(value);
    if (cached->profile) cmsCloseProfile(cached->profile);
    delete cached;
  }
  profile_cache_.RemoveAll();
  if (context_) cmsDeleteContext(context_);
}

// The profile is opened only to read the space in its header and is closed on return; bytes that
// do not open give kIccColourSpaceOther.
int32_t CCodec_IccModule::GetProfileColourSpace(const uint8_t* data, uint32_t size) {
  if (!context_ || !data || !size) return kIccColourSpaceOther;
  ProfileHolder profile(cmsOpenProfileFromMemTHR(context_, data, size));
  return profile ? ColourSpaceCode(ColourSpaceOf(profile.get())) : kIccColourSpaceOther;
}

int32_t CCodec_IccModule::GetProfileColourSpaceFromStream(IZV_FileRead* stream) {
  if (!stream) return kIccColourSpaceOther;
  // The whole stream is read from offset 0 into one buffer; an empty stream or a failed read gives
  // kIccColourSpaceOther.
  const int32_t size = stream->GetSize();
  if (size <= 0) return kIccColourSpaceOther;
  auto* bytes = static_cast<uint8_t*>(ZV_Allocate(static_cast<size_t>(size), 1, ZV_ALLOC_MAY_FAIL));
  if (!bytes) return kIccColourSpaceOther;
  int32_t code = kIccColourSpaceOther;
  if (stream->ReadBlockAt(bytes, 0, static_cast<size_t>(size))) {
    code = GetProfileColourSpace(bytes, static_cast<uint32_t>(size));
  }
  ZV_Release(bytes, 0);
  return code;
}

// Returns the profile for a description in a role (0 input, 1 output, 2 proof), opened or built
// once and then served from profile_cache_, and fills key for CreateTransform's own key; only
// descriptions from bytes or built in are accepted.
void* CCodec_IccModule::GetCachedProfile(const IccProfileDescription& description, int32_t role,
                                          uint8_t (&key)[24]) {
  if (description.source != kIccSourceBytes && description.source != kIccSourceBuiltIn) return nullptr;
  const uint32_t family = static_cast<uint32_t>(description.family);
  // role * 256 + source keeps the same profile apart in different roles: role 1 with source s
  // gives 256 + s.
  const uint32_t kind = static_cast<uint32_t>(role * 256 + description.source);
  std::memcpy(key, &family, 4);
  std::memcpy(key + 4, &kind, 4);
  std::memset(key + 8, 0, 16);
  const bool has_bytes = description.data && description.size;
  // Profiles from bytes are told apart by the MD5 of their data, and gray built-ins by the MD5 of
  // their gamma printed with %lf, so a gamma of 2.2 hashes the text 2.200000.
  if (description.source == kIccSourceBytes) {
    if (has_bytes) ZV_MD5Digest(key + 8, description.data, description.size);
  } else if (description.family == kIccFamilyGray) {
    char text[400];  // "%lf" of the largest double takes 316 characters
    const int length = std::snprintf(text, sizeof(text), "%lf", description.gamma);
    if (length > 0) {
      // snprintf returns the length before truncation, so the hash takes at most the characters
      // actually written.
      ZV_MD5Digest(key + 8, reinterpret_cast<const uint8_t*>(text),
                   static_cast<size_t>(length < static_cast<int>(sizeof(text)) ? length : sizeof(text) - 1));
    }
  }
  const CZV_String8View key_view(reinterpret_cast<const char*>(key), kProfileKeySize);
  void* value = nullptr;
  // A hit counts one more use and returns the stored profile, which is null for a failed one.
  if (profile_cache_.Lookup(key_view, value)) {
    auto* cached = static_cast<IccCachedProfile*>(value);
    ++cached->uses;
    return cached->profile;
  }

  cmsHPROFILE profile = nullptr;
  if (description.source == kIccSourceBytes) {
    if (has_bytes) profile = cmsOpenProfileFromMemTHR(context_, description.data, description.size);
  } else if (description.family == kIccFamilyGray) {
    cmsCIExyY white;
    // The gray profile's white point is that of 6504 K; the tone curve is freed after the build
    // because the profile keeps its own copy.
    cmsWhitePointFromTemp(&white, 6504);
    cmsToneCurve* curve = cmsBuildGamma(context_, description.gamma);
    if (curve) {
      profile = cmsCreateGrayProfileTHR(context_, &white, curve);
      cmsFreeToneCurve(curve);
    }
  } else if (description.family == kIccFamilySrgb) {
    profile = cmsCreate_sRGBProfileTHR(context_);
  }
  // Kept even when it failed to open, so the same bytes are not tried again.
  auto* cached = new IccCachedProfile;
  // When the entry cannot be stored, the profile is closed and null is returned, so nothing is
  // left without an owner.
  if (!cached || !profile_cache_.SetAt(key_view, cached)) {
    delete cached;
    if (profile) cmsCloseProfile(profile);
    return nullptr;
  }
  cached->profile = profile;
  cached->uses = 1;
  return profile;
}

// Looks up or builds a transform between cached profiles. A proof is used only when its profile
// opens, and a failed build is not cached, so the next call tries it again.
IccTransform* CCodec_IccModule::CreateTransform(const IccProfileDescription* input,
                                                const IccProfileDescription* output,
                                                const IccProfileDescription* proof, int32_t intent, uint32_t flags,
                                                int32_t proof_intent, uint32_t proof_flags) {
  if (!context_ || !input || !output) return nullptr;
  uint8_t input_key[kProfileKeySize];
  uint8_t output_key[kProfileKeySize];
  uint8_t proof_key[kProfileKeySize];
  void* input_profile = GetCachedProfile(*input, 0, input_key);
  void* output_profile = GetCachedProfile(*output, 1, output_key);
  void* proof_profile = proof ? GetCachedProfile(*proof, 2, proof_key) : nullptr;
  if (!input_profile || !output_profile) return nullptr;
  const uint32_t input_format = IccPixelFormat(input_profile, input->format);
  const uint32_t output_format = IccPixelFormat(output_profile, output->format);
  // A space without a pixel format (IccPixelFormat returns 0) cannot be transformed.
  if (!input_format || !output_format) return nullptr;

  // Up to three 24-byte profile keys and seven words: 76 bytes without a proof, 100 with one.
  uint8_t key[3 * kProfileKeySize + 7 * 4];
  size_t length = 0;
  std::memcpy(key, input_key, kProfileKeySize);
  std::memcpy(key + kProfileKeySize, output_key, kProfileKeySize);
  length = 2 * kProfileKeySize;
  if (proof_profile) {
    std::memcpy(key + length, proof_key, kProfileKeySize);
    length += kProfileKeySize;
  }
  AppendWord(key, length, input_format);
  AppendWord(key, length, output_format);
  AppendWord(key, length, static_cast<uint32_t>(intent));
  AppendWord(key, length, flags);
  AppendWord(key, length, proof_profile ? 1 : 0);
  AppendWord(key, length, static_cast<uint32_t>(proof_intent));
  AppendWord(key, length, proof_flags);
  const CZV_String8View key_view(reinterpret_cast<const char*>(key), static_cast<int32_t>(length));
  void* value = nullptr;
  if (transform_cache_.Lookup(key_view, value)) {
    auto* cached = static_cast<CachedTransform*>(value);
    ++cached->uses;
    return &cached->record;
  }

  // With a proof, Little CMS gets both intents and proof_flags as the transform's flags; without
  // one, it gets intent and flags.
  cmsHTRANSFORM transform =
      proof_profile ? cmsCreateProofingTransformTHR(context_, input_profile, input_format, output_profile,
                                                    output_format, proof_profile, static_cast<cmsUInt32Number>(intent),
                                                    static_cast<cmsUInt32Number>(proof_intent), proof_flags)
                    : cmsCreateTransformTHR(context_, input_profile, input_format, output_profile, output_format,
                                            static_cast<cmsUInt32Number>(intent), flags);
  if (!transform) return nullptr;
  auto* cached = new CachedTransform;
  if (!cached || !transform_cache_.SetAt(key_view, cached)) {
    delete cached;
    cmsDeleteTransform(transform);
    return nullptr;
  }
  cached->record.transform = transform;
  cached->record.input_channels = static_cast<int32_t>(T_CHANNELS(input_format));
  cached->record.output_channels = static_cast<int32_t>(T_CHANNELS(output_format));
  // lab_input follows the caller's requested format, not the profile's space.
  cached->record.lab_input = IccFormatColourSpace(input->format) == kIccFormatSpaceLab ? 1 : 0;
  cached->uses = 1;
  return &cached->record;
}

// Builds an uncached transform from raw profile bytes, owned by the caller and freed by
// DestroyTransform; both profiles are closed on return, after the transform has been built from
// them.
IccTransform* CCodec_IccModule::IccCreateTransformDirect(const uint8_t* data, uint32_t size, int32_t input_channels,
                                                      const uint8_t* output_data, uint32_t output_size,
                                                      int32_t output_channels, int32_t intent, uint32_t input_flags,
                                                      uint32_t output_flags) {
  if (!context_ || !data || !size) return nullptr;
  ProfileHolder input(cmsOpenProfileFromMemTHR(context_, data, size));
  if (!input) return nullptr;
  ProfileHolder output;
  // No output bytes and 3 output channels select the built-in sRGB. Output bytes with both pointer
  // and size given are opened instead, and any other mix leaves no output profile, so the result
  // is null.
  if (!output_data && !output_size && output_channels == 3) {
    output.reset(cmsCreate_sRGBProfileTHR(context_));
  } else if (output_data && output_size) {
    output.reset(cmsOpenProfileFromMemTHR(context_, output_data, output_size));
  }
  if (!output) return nullptr;

  const uint32_t input_space = ColourSpaceOf(input.get());
  const uint32_t output_space = ColourSpaceOf(output.get());
  const auto in_range = [](int32_t value, int32_t low, int32_t high) { return value >= low && value <= high; };
  bool valid_input = false;
  // Allowed input channel counts per space: CMYK and RGB 1 to 15, gray 1 or 2, Lab 3 to 15, and
  // exactly 3 for any other space.
  switch (input_space) {
    case cmsSigCmykData:
    case cmsSigRgbData: valid_input = in_range(input_channels, 1, 15); break;
    case cmsSigGrayData: valid_input = in_range(input_channels, 1, 2); break;
    case cmsSigLabData: valid_input = in_range(input_channels, 3, 15); break;
    default: valid_input = input_channels == 3; break;
  }
  uint32_t output_format = 0;
  // The output must be 4-channel CMYK (swapped to K, Y, M, C on request), 1-channel gray or
  // 3-channel RGB in B, G, R order; anything else returns null.
  switch (output_space) {
    case cmsSigCmykData:
      if (output_channels == 4) output_format = TYPE_CMYK_8 | ((output_flags & kIccFormatSwap) ? DOSWAP_SH(1) : 0);
      break;
    case cmsSigGrayData:
      if (output_channels == 1) output_format = TYPE_GRAY_8;
      break;
    case cmsSigRgbData:
      if (output_channels == 3) output_format = TYPE_BGR_8;
      break;
    default: break;
  }
  if (!valid_input || !output_format) return nullptr;

  const bool lab = input_space == cmsSigLabData;
  uint32_t input_format = 0;
  if (lab) {
    // Lab input is doubles: the float flag with a byte field of 0.
    input_format = FLOAT_SH(1) | COLORSPACE_SH(PT_Lab) | CHANNELS_SH(input_channels) | BYTES_SH(0);
  } else {
    // Only RGB input honours kIccFormatSwap; other spaces use bytes with the caller's channel
    // count, so 4 CMYK channels give PT_CMYK, 4 channels, 1 byte each.
    const bool swap = input_space == cmsSigRgbData && (input_flags & kIccFormatSwap);
    input_format = COLORSPACE_SH(LcmsPixelSpace(input_space)) | CHANNELS_SH(input_channels) | BYTES_SH(1) |
                   (swap ? DOSWAP_SH(1) : 0);
  }
  cmsHTRANSFORM transform = cmsCreateTransformTHR(context_, input.get(), input_format, output.get(), output_format,
                                                  static_cast<cmsUInt32Number>(intent), 0);
  if (!transform) return nullptr;
  // If the record cannot be made, the transform is deleted so it does not leak.
  IccTransform* record = NewRecord(transform, input_format, output_format, lab);
  if (!record) cmsDeleteTransform(transform);
  return record;
}

IccTransform* CCodec_IccModule::CreateTransformToSrgb(const uint8_t* data, uint32_t size, int32_t input_channels,
                                                      int32_t intent, uint32_t flags) {
  // No output profile with 3 channels selects the built-in sRGB output, with output flags 0.
  return IccCreateTransformDirect(data, size, input_channels, nullptr, 0, 3, intent, flags, 0);
}

IccTransform* CCodec_IccModule::CreateTransformToCmyk(const uint8_t* data, uint32_t size, int32_t input_channels,
                                                      const uint8_t* output_data, uint32_t output_size,
                                                      int32_t intent, uint32_t input_flags, uint32_t output_flags) {
  // The output always has 4 channels, so output_data and output_size must name a CMYK profile;
  // without them there is no output profile and the result is null.
  return IccCreateTransformDirect(data, size, input_channels, output_data, output_size, 4, intent, input_flags,
                               output_flags);
}

// Deletes the Little CMS transform and releases the record block on the core heap, where NewRecord
// put it.
void CCodec_IccModule::DestroyTransform(IccTransform* transform) {
  if (!transform) return;
  if (transform->transform) cmsDeleteTransform(transform->transform);
  ZV_Release(transform, 0);
}

// Converts one colour: each input channel (0 to 1 for integer formats) is stored in the
// transform's input encoding, one pixel is transformed, and up to output_count output channels are
// read back as floats.
void CCodec_IccModule::TranslateColour(IccTransform* transform, const float* input, float* output,
                                       int32_t output_count) {
  if (!transform || !transform->transform || !input || !output || output_count <= 0) return;
  const uint32_t input_format = cmsGetTransformInputFormat(transform->transform);
  const uint32_t output_format = cmsGetTransformOutputFormat(transform->transform);
  // Channel counts come from 4-bit format fields (at most 15), so one pixel of
  // 16 doubles holds any input or output.
  alignas(8) uint8_t in_pixel[kMaxChannels * 8] = {};
  alignas(8) uint8_t out_pixel[kMaxChannels * 8] = {};
  const int input_channels = static_cast<int>(T_CHANNELS(input_format) + T_EXTRA(input_format));
  const int output_channels = static_cast<int>(T_CHANNELS(output_format) + T_EXTRA(output_format));
  // Formats whose colour and extra channels together exceed 16 leave output untouched.
  if (input_channels > kMaxChannels || output_channels > kMaxChannels) return;
  // Only colour channels are stored; extra channels stay zero.
  for (int i = 0; i < static_cast<int>(T_CHANNELS(input_format)); ++i) {
    StoreChannel(in_pixel, i, input_format, input[i]);
  }
  cmsDoTransform(transform->transform, in_pixel, out_pixel, 1);

  const int channels = static_cast<int>(T_CHANNELS(output_format));
  // An output_count of 2 with a CMYK output reads only C and M; a count above the channel count
  // leaves the rest of output untouched.
  const int count = channels < output_count ? channels : output_count;
  if (channels == 3 && ChannelBytes(output_format) == 1) {
    // B, G, R bytes give R, G, B.
    for (int i = 0; i < count; ++i) output[i] = LoadChannel(out_pixel, 2 - i, output_format);
    return;
  }
  for (int i = 0; i < count; ++i) output[i] = LoadChannel(out_pixel, i, output_format);
}

void CCodec_IccModule::TranslateScanline(IccTransform* transform, uint8_t* destination, const uint8_t* source,
                                         int32_t pixels) {
  // source and destination must hold pixels in the transform's input and output formats; the call
  // itself checks only for nulls and a positive count.
  if (!transform || !transform->transform || !destination || !source || pixels <= 0) return;
  cmsDoTransform(transform->transform, source, destination, static_cast<cmsUInt32Number>(pixels));
}
