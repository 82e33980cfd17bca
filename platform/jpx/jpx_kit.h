// The JPEG 2000 kit: compressed sources, JP2 files and raw code-streams read
// over them, channel mappings, and a region decompressor that writes
// interleaved 8-bit samples. It runs on OpenJPEG 2.5, strict and on the
// calling thread only.
//
// Errors are raised as JpxKitError. OpenJPEG's own failures are recorded by
// its error callback and thrown after the OpenJPEG call has returned: never
// from inside a callback, since unwinding through its C frames is undefined.
//
// OpenJPEG offers no allocation hooks, so its memory (and this layer's) does
// not go through the core memory manager. The limits below bound it; they are
// checked from the code-stream's size marker before OpenJPEG reads the main
// header, which would otherwise set up every tile it announces.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

class JpxKitError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Capabilities of a compressed source.
enum : int32_t { kJpxSourceSequential = 1, kJpxSourceSeekable = 2 };

// Where the compressed bytes come from. A source answers results; only the
// kit's own classes throw.
class kdu_compressed_source {
 public:
  virtual ~kdu_compressed_source() = default;
  virtual bool Close() = 0;
  virtual int32_t GetCapabilities() = 0;
  // Copies up to `count` bytes from the position on and moves past them;
  // the bytes copied (0 at the end).
  virtual int32_t Read(uint8_t* buffer, int32_t count) = 0;
  virtual bool Seek(int64_t offset) = 0;
  // The read position, -1 when closed.
  virtual int64_t GetPosition() = 0;
  // The number of bytes from offset 0 to the end, found by reading to the end
  // from the start (the position is kept); -1 when unknown or not seekable.
  virtual int64_t GetLength();
  // Moves the position on by `count` bytes; false when it cannot.
  virtual bool Skip(int64_t count);
};

// What OpenJPEG may set up and hold for one image.
struct JpxLimits {
  // Samples held while decoding: every component's samples, plus the
  // channels a palette expands into.
  uint64_t max_samples = uint64_t{1} << 27;
  // Tiles announced, and tiles times components (each costs OpenJPEG a few
  // kilobytes of set-up before any data is read).
  uint64_t max_tiles = 16384;
  uint64_t max_tile_components = 65536;
  // Code-blocks and precincts of every tile as its coding styles divide it
  // (each costs OpenJPEG up to a kilobyte, whether or not it holds data),
  // and packets (layers times precincts), which it visits one by one.
  uint64_t max_code_blocks = uint64_t{1} << 21;
  uint64_t max_packets = uint64_t{1} << 24;
};

// A JP2 family file (JP2 or JPX) over a source, which is not owned.
class JpxFamilySource {
 public:
  // Throws unless the source is seekable and begins with the JP2 signature box.
  void Open(kdu_compressed_source* source);
  void Close() { source_ = nullptr; }
  bool IsOpen() const { return source_ != nullptr; }
  kdu_compressed_source* GetSource() const { return source_; }

 private:
  kdu_compressed_source* source_ = nullptr;
};

// A display or capture resolution: grid points per metre.
struct JpxResolution {
  double vertical = 0;
  double horizontal = 0;
};

// What the JP2 header says, read by the layer itself.
struct JpxHeaderInfo {
  int64_t codestream_offset = 0;
  int64_t codestream_length = -1;  // -1: to the end of the data
  // The first 'colr' box with the enumerated method (1); 0 when none.
  int32_t colour_space = 0;
  bool has_display_resolution = false;
  bool has_capture_resolution = false;
  JpxResolution display_resolution;
  JpxResolution capture_resolution;
  // Palette, component mapping and channel definition boxes.
  bool has_palette = false;
  bool has_component_mapping = false;
  bool has_channel_definition = false;
  int32_t palette_columns = 0;
  int32_t mapped_channels = 0;  // entries of the component mapping box
};

// The JP2 header of a family file.
class JpxSource {
 public:
  // Throws unless the family source is open.
  void Open(JpxFamilySource* family);
  void Close();
  // Reads the boxes up to the contiguous code-stream box; false when the data
  // ends before the header is complete, throws when a box is malformed.
  bool ReadHeader();
  bool IsHeaderRead() const { return header_read_; }
  kdu_compressed_source* GetSource() const { return family_ ? family_->GetSource() : nullptr; }
  const JpxHeaderInfo& GetInfo() const { return info_; }
  // The enumerated colour space of the 'colr' box, 0 when there is none.
  int32_t GetColourSpace() const { return info_.colour_space; }
  // Vertical over horizontal grid resolution: of the display resolution box,
  // else of the capture resolution box; 1 without either.
  float GetAspectRatio() const;

 private:
  JpxFamilySource* family_ = nullptr;
  bool header_read_ = false;
  JpxHeaderInfo info_;
};

struct JpxComponentInfo {
  int32_t precision = 0;  // bits, 1 to 38
  bool is_signed = false;
  int32_t sub_x = 1;  // sub-sampling on the reference grid
  int32_t sub_y = 1;
};

// The image and tiling of a code-stream (its size marker).
struct JpxCodestreamInfo {
  uint32_t image_x0 = 0, image_y0 = 0, image_x1 = 0, image_y1 = 0;
  uint32_t tile_width = 0, tile_height = 0, tile_x0 = 0, tile_y0 = 0;
  std::vector<JpxComponentInfo> components;
  uint64_t tiles_across = 0, tiles_down = 0;
  uint64_t samples = 0;  // of every component
};

// Dimensions of the whole image on the reference grid.
struct JpxDimensions {
  int64_t top = 0;
  int64_t left = 0;
  int64_t height = 0;
  int64_t width = 0;
};

struct JpxSession;

// A code-stream over a JP2 source (whose header was read) or, raw, over a
// compressed source from its start. Creation reads the main header.
class JpxCodestream {
 public:
  JpxCodestream();
  ~JpxCodestream();
  JpxCodestream(const JpxCodestream&) = delete;
  JpxCodestream& operator=(const JpxCodestream&) = delete;

  void Create(JpxSource* source, const JpxLimits& limits = JpxLimits());
  void Create(kdu_compressed_source* source, const JpxLimits& limits = JpxLimits());
  void Destroy();
  bool Exists() const { return source_ != nullptr; }

  JpxDimensions GetDimensions() const;
  int32_t GetComponentCount() const { return static_cast<int32_t>(info_.components.size()); }
  const JpxCodestreamInfo& GetInfo() const { return info_; }
  const JpxLimits& GetLimits() const { return limits_; }
  // The JP2 header, null for a raw code-stream.
  const JpxHeaderInfo* GetHeader() const { return jp2_ ? &jp2_->GetInfo() : nullptr; }
  kdu_compressed_source* GetSource() const { return source_; }

  // The session opened by Create, handed over once to a decompressor that
  // reads the image the same way; null otherwise.
  std::unique_ptr<JpxSession> TakeSession(bool ignore_jp2_mapping);

 private:
  void CreateOver(kdu_compressed_source* source, JpxSource* jp2, const JpxLimits& limits);

  kdu_compressed_source* source_ = nullptr;
  JpxSource* jp2_ = nullptr;
  JpxLimits limits_;
  JpxCodestreamInfo info_;
  std::unique_ptr<JpxSession> session_;
};

enum class JpxMappingMode {
  kWholeCodestream,    // one channel per code-stream component, in order
  kJp2Header,          // palettes expanded, components mapped as the JP2 header says
  kCodestreamDefaults  // the components in order
};

// Which channels the decompressor writes.
class JpxChannelMapping {
 public:
  // Throws when the JP2 mode is asked of a raw code-stream, or when the
  // channels a palette expands into pass the code-stream's sample limit.
  void Configure(const JpxCodestream& codestream, JpxMappingMode mode);
  JpxMappingMode GetMode() const { return mode_; }
  int32_t GetChannelCount() const { return channels_; }
  // Whether OpenJPEG is to leave the palette, component mapping and channel
  // definition boxes alone.
  bool IgnoresJp2Mapping() const { return mode_ != JpxMappingMode::kJp2Header; }
  // Whether the JP2 header's boxes change the components into channels.
  bool AppliesJp2Boxes() const { return applies_boxes_; }

 private:
  JpxMappingMode mode_ = JpxMappingMode::kCodestreamDefaults;
  int32_t channels_ = 0;
  bool applies_boxes_ = false;
};

// Where the decompressor writes: channel i at buffer + channel_offsets[i],
// pixels pixel_gap bytes apart, rows row_gap bytes apart, as 8-bit samples.
// The caller makes sure the whole image fits.
struct JpxOutput {
  uint8_t* buffer = nullptr;
  const int32_t* channel_offsets = nullptr;
  int32_t pixel_gap = 0;
  int64_t row_gap = 0;
};

// Decodes the whole image (all components, all resolution levels, all quality
// layers, no expansion) in increments: tile by tile where the tile grid keeps
// sub-sampled components whole and no palette is expanded, the whole image at
// once otherwise. Samples become 8 bits: unsigned precisions below 8 scale by
// 255 / (2^p - 1) rounded, above 8 shift right with rounding; signed samples
// are offset by 2^(p-1) first. Sub-sampled components are replicated onto the
// image grid.
class JpxRegionDecompressor {
 public:
  JpxRegionDecompressor();
  ~JpxRegionDecompressor();
  JpxRegionDecompressor(const JpxRegionDecompressor&) = delete;
  JpxRegionDecompressor& operator=(const JpxRegionDecompressor&) = delete;

  // False when it cannot start (a bad output or mapping); throws on errors
  // of the code-stream.
  bool Start(JpxCodestream& codestream, const JpxChannelMapping& mapping, const JpxOutput& output);
  // Decodes at least `increment` samples' worth (whole tiles), or what is
  // left; true while more remains. Throws when decoding fails.
  bool Process(int64_t increment);
  // Ends decoding; true when the whole image was written.
  bool Finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};
