// The JPEG 2000 module: JP2 files and raw code-streams held in memory,
// decoded into an interleaved 8-bit buffer. The JPEG 2000 kit of the platform
// layer does the decoding; the module supplies its memory source, tells JP2
// files from raw code-streams, reads the image information and drives the
// kit's region decompressor over the whole image. The kit raises its errors;
// every entry here catches them and answers null or 0.
#pragma once

#include <cstdint>

#include "core/memory.h"
#include "platform/jpx/jpx_kit.h"

struct CCodec_ImageAttributes;

// The kit's source over memory the caller keeps alive; the data is not owned.
class kdu_simple_mem_source : public kdu_compressed_source {
 public:
  kdu_simple_mem_source(const uint8_t* data, int32_t size) : data_(data), size_(size) {}
  ~kdu_simple_mem_source() override = default;
  // Forgets the data.
  bool Close() override;
  int32_t GetCapabilities() override { return kJpxSourceSequential | kJpxSourceSeekable; }
  int32_t Read(uint8_t* buffer, int32_t count) override;
  // A negative offset is refused; the position stays where it was.
  bool Seek(int64_t offset) override;
  int64_t GetPosition() override;

 private:
  const uint8_t* data_;
  int32_t size_;
  int32_t position_ = 0;
};

// One image being decoded, from CreateDecoder to DestroyDecoder.
struct JpxDecodeContext {
  JpxDecodeContext(const uint8_t* data, int32_t size, bool whole) : source(data, size), whole_codestream(whole) {}

  kdu_simple_mem_source source;
  JpxFamilySource family;
  JpxSource jp2;  // open only for JP2 files
  JpxCodestream codestream;
  int32_t top = 0;
  int32_t left = 0;
  int32_t height = 0;
  int32_t width = 0;
  bool whole_codestream;
  // The channels Decode writes, set up once the code-stream is open.
  JpxChannelMapping mapping;
};

class ICodec_JpxModule : public CZV_Object {
 public:
  virtual ~ICodec_JpxModule() = default;
  // A decoding context over the data (which the caller keeps alive and
  // unchanged while the context lives), or null. With `whole_codestream` each
  // code-stream component is one channel, palettes left unexpanded.
  virtual JpxDecodeContext* CreateDecoder(const uint8_t* data, uint32_t size, bool whole_codestream) = 0;
  // The image's size, its code-stream components, its JP2 colour space (0
  // without a JP2 header) and the channels Decode writes (a palette image
  // gives three from one component). With an attribute record and a JP2
  // header, the aspect ratio of the display resolution goes into the record.
  virtual void GetImageInfo(JpxDecodeContext* context, uint32_t* width, uint32_t* height, uint32_t* components,
                            uint32_t* colour_space, CCodec_ImageAttributes* attributes, uint32_t* channels) = 0;
  // Decodes the whole image into `destination`: channel i at
  // destination + channel_offsets[i], pixels one channel count apart, rows
  // `pitch` bytes apart. `reserved` is not used. 1 when the image was
  // decoded; 0, nothing written, when the offsets are fewer than the
  // channels, an offset reaches the channel count, the pitch is below width
  // times channels or pitch times height passes `destination_size` (and for
  // more than 256 channels, which byte offsets cannot place); 0 with
  // the destination filled white (0xFF) when decoding fails part-way.
  virtual int32_t Decode(JpxDecodeContext* context, uint8_t* destination, uint32_t destination_size, int32_t pitch,
                         bool reserved, const uint8_t* channel_offsets, int32_t offset_count) = 0;
  // Closes and frees everything; null is allowed.
  virtual void DestroyDecoder(JpxDecodeContext* context) = 0;
};

class CCodec_JpxModule : public ICodec_JpxModule {
 public:
  CCodec_JpxModule() = default;
  JpxDecodeContext* CreateDecoder(const uint8_t* data, uint32_t size, bool whole_codestream) override;
  void GetImageInfo(JpxDecodeContext* context, uint32_t* width, uint32_t* height, uint32_t* components,
                    uint32_t* colour_space, CCodec_ImageAttributes* attributes, uint32_t* channels) override;
  int32_t Decode(JpxDecodeContext* context, uint8_t* destination, uint32_t destination_size, int32_t pitch,
                 bool reserved, const uint8_t* channel_offsets, int32_t offset_count) override;
  void DestroyDecoder(JpxDecodeContext* context) override;
};
