/*
 * Creates, queries, decodes and destroys JPEG 2000 decoding contexts over caller-held memory.
 * CreateDecoder wraps the bytes in a kdu_simple_mem_source and opens either a JP2 reader or a raw
 * code-stream on it. It then sets up the channel mapping and stores the image rectangle in the
 * context. GetImageInfo reads those stored values and the kit's header data. Decode checks the
 * caller's buffer layout against the mapping and drives a region decompressor to the end.
 * DestroyDecoder closes the kit objects and frees the context, so calls run from CreateDecoder to
 * DestroyDecoder with the data unchanged between them.
 */
#include "codec/jpx_module.h"

#include <cstring>
#include <new>

#include "codec/image_attributes.h"
#include "platform/jpx/jpx_boxes.h"

namespace {

// Samples decoded per step of the region decompressor.
constexpr int64_t kDecodeIncrement = 100000;

// The context lives in ZV_Allocate memory and is built with placement new, so it is destroyed by
// an explicit destructor call and then released, never with delete.
struct ContextDeleter {
  void operator()(JpxDecodeContext* context) const {
    context->~JpxDecodeContext();
    ZV_Release(context, 0);
  }
};
using ContextHolder = std::unique_ptr<JpxDecodeContext, ContextDeleter>;

JpxDecodeContext* Open(const uint8_t* data, uint32_t size, bool whole_codestream) {
  void* block = ZV_Allocate(1, sizeof(JpxDecodeContext), ZV_ALLOC_MAY_FAIL);
  if (!block) return nullptr;
  // The holder frees the context on each early null return and on any exception thrown out of the
  // kit; release at the end hands ownership to the caller.
  ContextHolder context(new (block) JpxDecodeContext(data, static_cast<int32_t>(size), whole_codestream));
  const bool jp2 = std::memcmp(data, kJpx_Jp2Signature, sizeof(kJpx_Jp2Signature)) == 0;
  if (jp2) {
    // A JP2 file stacks readers: the family source over memory, the JP2 reader over that, and the
    // code-stream over the JP2 reader. A raw code-stream reads the memory source directly.
    context->family.Open(&context->source);
    context->jp2.Open(&context->family);
    if (!context->jp2.ReadHeader()) return nullptr;
    context->codestream.Create(&context->jp2);
  } else {
    context->codestream.Create(&context->source);
  }
  const JpxDimensions dimensions = context->codestream.GetDimensions();
  // Over a JP2 header the mapping comes from the header unless every
  // component is asked for as it is.
  context->mapping.Configure(context->codestream, whole_codestream ? JpxMappingMode::kWholeCodestream
                                                  : jp2                ? JpxMappingMode::kJp2Header
                                                                       : JpxMappingMode::kCodestreamDefaults);
  // The decoded image must be addressable in signed 32 bits.
  const uint64_t bytes = static_cast<uint64_t>(dimensions.width) * static_cast<uint64_t>(dimensions.height) *
                         static_cast<uint64_t>(context->mapping.GetChannelCount());
  // For example, 40000 by 20000 pixels with 3 channels need 2.4 billion bytes, above 0x7FFFFFFF,
  // so the image is refused.
  if (bytes > 0x7FFFFFFF) return nullptr;
  context->top = static_cast<int32_t>(dimensions.top);
  context->left = static_cast<int32_t>(dimensions.left);
  context->height = static_cast<int32_t>(dimensions.height);
  context->width = static_cast<int32_t>(dimensions.width);
  return context.release();
}

}  // namespace

bool kdu_simple_mem_source::Close() {
  data_ = nullptr;
  size_ = 0;
  // A position of -1 makes later Read calls return 0.
  position_ = -1;
  return true;
}

int32_t kdu_simple_mem_source::Read(uint8_t* buffer, int32_t count) {
  if (!data_ || count <= 0 || position_ < 0 || position_ >= size_) return 0;
  // Copies what is asked or what is left, whichever is less. With size 100, position 90 and count
  // 32 it copies 10, and the next Read returns 0.
  const int32_t copied = count < size_ - position_ ? count : size_ - position_;
  std::memcpy(buffer, data_ + position_, static_cast<size_t>(copied));
  position_ += copied;
  return copied;
}

bool kdu_simple_mem_source::Seek(int64_t offset) {
  if (!data_ || offset < 0) return false;
  // An offset past the end is accepted, and reads from there return 0; offsets above INT32_MAX are
  // clamped so the position stays a signed 32-bit value.
  position_ = offset > INT32_MAX ? INT32_MAX : static_cast<int32_t>(offset);
  return true;
}

int64_t kdu_simple_mem_source::GetPosition() { return data_ ? position_ : -1; }

JpxDecodeContext* CCodec_JpxModule::CreateDecoder(const uint8_t* data, uint32_t size, bool whole_codestream) {
  // The memory source keeps a signed 32-bit size, so larger inputs are refused; inputs of 11 bytes
  // or fewer are refused as well.
  if (!data || size <= 11 || size > 0x7FFFFFFF) return nullptr;
  try {
    return Open(data, size, whole_codestream);
  } catch (...) {
    return nullptr;
  }
}

void CCodec_JpxModule::GetImageInfo(JpxDecodeContext* context, uint32_t* width, uint32_t* height,
                                    uint32_t* components, uint32_t* colour_space, CCodec_ImageAttributes* attributes,
                                    uint32_t* channels) {
  if (!context) return;
  // A kit error stops the writes: outputs written before it keep their values and the rest stay
  // untouched.
  try {
    const bool jp2 = context->jp2.IsHeaderRead();
    if (width) *width = static_cast<uint32_t>(context->width);
    if (height) *height = static_cast<uint32_t>(context->height);
    if (components) *components = static_cast<uint32_t>(context->codestream.GetComponentCount());
    if (colour_space) *colour_space = jp2 ? static_cast<uint32_t>(context->jp2.GetColourSpace()) : 0;
    if (channels) *channels = static_cast<uint32_t>(context->mapping.GetChannelCount());
    if (attributes && jp2) attributes->aspect_ratio = context->jp2.GetAspectRatio();
  } catch (...) {
  }
}

int32_t CCodec_JpxModule::Decode(JpxDecodeContext* context, uint8_t* destination, uint32_t destination_size,
                                 int32_t pitch, bool /*reserved*/, const uint8_t* channel_offsets,
                                 int32_t offset_count) {
  if (!context || !destination || !channel_offsets) return 0;
  // Each check below uses this count. For width 100, 3 channels and height 50, the pitch must be
  // at least 300, and destination_size must be at least pitch times 50, which is 15000 for a pitch
  // of 300.
  const int32_t channels = context->mapping.GetChannelCount();
  // The caller's buffer must hold every sample the mapping writes.
  if (channels < 1 || offset_count < channels || pitch < 0 ||
      static_cast<int64_t>(pitch) < static_cast<int64_t>(context->width) * channels ||
      static_cast<uint64_t>(pitch) * static_cast<uint64_t>(context->height) > destination_size) {
    return 0;
  }
  int32_t offsets[256];
  // Checked before the loop writes offsets[i], which holds 256 entries.
  if (channels > 256) return 0;
  for (int32_t i = 0; i < channels; ++i) {
    // Pixels are a channel count apart, so each offset must be below it for every channel to land
    // inside its own pixel. With 3 channels, offsets {2,1,0} put channel 0 in each pixel's third
    // byte.
    if (channel_offsets[i] >= channels) return 0;
    offsets[i] = channel_offsets[i];
  }
  const size_t whole = static_cast<size_t>(pitch) * static_cast<size_t>(context->height);
  bool started = false;
  try {
    JpxRegionDecompressor decompressor;
    JpxOutput output;
    output.buffer = destination;
    output.channel_offsets = offsets;
    output.pixel_gap = channels;
    output.row_gap = pitch;
    if (!decompressor.Start(context->codestream, context->mapping, output)) return 0;
    // From here a failure may have written part of the image, so the catch overwrites it with
    // white. A throw before this point leaves the destination as it was.
    started = true;
    while (decompressor.Process(kDecodeIncrement)) {
    }
    if (!decompressor.Finish()) {
      std::memset(destination, 0xFF, whole);
      return 0;
    }
    return 1;
  } catch (...) {
    // A decode that failed part-way leaves a white image, never a half-written one.
    if (started) std::memset(destination, 0xFF, whole);
    return 0;
  }
}

void CCodec_JpxModule::DestroyDecoder(JpxDecodeContext* context) {
  if (!context) return;
  // Closed from the code-stream outward to the memory source, the reverse of the order Open
  // stacked them; the calls are made whether or not the JP2 path was used.
  context->codestream.Destroy();
  context->jp2.Close();
  context->family.Close();
  context->source.Close();
  ContextDeleter()(context);
}
