/*
 * Decodes JPEG 2000 data through OpenJPEG, while the kit's own parsing keeps each decode within
 * limits. JpxFamilySource checks the 12-byte signature, and JpxSource reads the JP2 boxes once.
 * JpxCodestream parses the size marker and coding styles and checks them against the limits before
 * it opens a JpxSession, whose callbacks let OpenJPEG read the compressed source.
 * JpxChannelMapping fixes how many channels come out and whether the JP2 mapping boxes apply.
 * JpxRegionDecompressor takes over the codestream's session when its mapping setting fits, or
 * opens its own, and writes samples into the caller's buffer in one pass or tile by tile across
 * Start, repeated Process calls and Finish.
 */
#include "platform/jpx/jpx_kit.h"

#include <openjpeg.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "platform/jpx/jpx_boxes.h"
#include "platform/jpx/jpx_samples.h"

// One OpenJPEG decoder with its stream over a compressed source.
struct JpxSession {
  // Borrowed, not owned; the read, skip and seek callbacks below go through it.
  kdu_compressed_source* source = nullptr;
  // Total length of the source, fixed when the session opens; SkipData and SeekData keep every
  // position within 0..length.
  int64_t length = 0;
  // Whether OpenJPEG was told to ignore the palette, component mapping and channel definition
  // boxes; TakeSession compares it with what a decompressor asks for.
  bool ignores_jp2_mapping = false;
  opj_codec_t* codec = nullptr;
  opj_stream_t* stream = nullptr;
  opj_image_t* image = nullptr;
  std::string error;  // OpenJPEG's first error message

  JpxSession() = default;
  JpxSession(const JpxSession&) = delete;
  JpxSession& operator=(const JpxSession&) = delete;
  // Each handle is released only if it was made, so a session that throws part way through
  // OpenSession still cleans up when its unique_ptr goes.
  ~JpxSession() {
    if (image) opj_image_destroy(image);
    if (stream) opj_stream_destroy(stream);
    if (codec) opj_destroy_codec(codec);
  }

  // Appends OpenJPEG's message when one was reported, giving `what`, then ": ", then the message;
  // otherwise the bare text.
  [[noreturn]] void Fail(const char* what) const {
    throw JpxKitError(error.empty() ? std::string(what) : std::string(what) + ": " + error);
  }
};

namespace {

// OpenJPEG's callbacks: none of them may throw.
void OnError(const char* message, void* data) {
  auto* session = static_cast<JpxSession*>(data);
  // Later errors are dropped, so Fail reports the first one.
  if (!session->error.empty()) return;
  session->error = message ? message : "";
  // Trailing newlines and spaces are trimmed, so "bad marker\n" is stored as "bad marker".
  while (!session->error.empty() && (session->error.back() == '\n' || session->error.back() == ' ')) {
    session->error.pop_back();
  }
}

void OnMessage(const char*, void*) {}

// End of data, a failed read or an exception all give (OPJ_SIZE_T)-1, which OpenJPEG's stream
// takes as no more data. Exceptions are caught because they must not cross into OpenJPEG's C code.
OPJ_SIZE_T ReadData(void* buffer, OPJ_SIZE_T count, void* data) {
  auto* session = static_cast<JpxSession*>(data);
  try {
    // Read takes an int32_t count, so a larger request is cut down; a request of 3 GB asks for
    // 2147483647 bytes.
    const auto wanted = static_cast<int32_t>(std::min<OPJ_SIZE_T>(count, std::numeric_limits<int32_t>::max()));
    const int32_t got = session->source->Read(static_cast<uint8_t*>(buffer), wanted);
    return got > 0 ? static_cast<OPJ_SIZE_T>(got) : static_cast<OPJ_SIZE_T>(-1);
  } catch (...) {
    return static_cast<OPJ_SIZE_T>(-1);
  }
}

// Moves relative to the current position and returns the distance moved, or -1.
OPJ_OFF_T SkipData(OPJ_OFF_T count, void* data) {
  auto* session = static_cast<JpxSession*>(data);
  try {
    const int64_t position = session->source->GetPosition();
    // Rejects a move before byte 0 or past the end: at position 100 in a 150-byte source, a skip
    // of 60 fails while a skip of 50 succeeds.
    if (position < 0 || count < -position || count > session->length - position) return -1;
    return session->source->Seek(position + count) ? count : -1;
  } catch (...) {
    return -1;
  }
}

// Absolute seek, accepted only for offsets from 0 to the source length inclusive.
OPJ_BOOL SeekData(OPJ_OFF_T offset, void* data) {
  auto* session = static_cast<JpxSession*>(data);
  try {
    if (offset < 0 || offset > session->length) return OPJ_FALSE;
    return session->source->Seek(offset) ? OPJ_TRUE : OPJ_FALSE;
  } catch (...) {
    return OPJ_FALSE;
  }
}

// A decoder over the source with the main header (and the JP2 boxes) read.
std::unique_ptr<JpxSession> OpenSession(kdu_compressed_source* source, bool jp2, bool ignore_jp2_mapping) {
  // Handlers and parameters are set on the codec before the stream is made and the header read.
  // Any failure throws and leaves cleanup to the session's destructor.
  auto session = std::make_unique<JpxSession>();
  session->source = source;
  session->ignores_jp2_mapping = ignore_jp2_mapping;
  session->length = source->GetLength();
  // A negative length means the source cannot report one, and the skip and seek bounds depend on
  // it.
  if (session->length < 0) throw JpxKitError("the compressed source is not seekable");
  session->codec = opj_create_decompress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
  if (!session->codec) throw JpxKitError("OpenJPEG could not make a decoder");
  // The session pointer is the handler's data, so OnError stores the first message where Fail can
  // find it.
  opj_set_error_handler(session->codec, OnError, session.get());
  opj_set_warning_handler(session->codec, OnMessage, nullptr);
  opj_set_info_handler(session->codec, OnMessage, nullptr);
  opj_dparameters_t parameters;
  opj_set_default_decoder_parameters(&parameters);
  // Makes OpenJPEG skip the palette, component mapping and channel definition boxes, leaving the
  // code-stream's own components.
  if (ignore_jp2_mapping) parameters.flags |= OPJ_DPARAMETERS_IGNORE_PCLR_CMAP_CDEF_FLAG;
  if (!opj_setup_decoder(session->codec, &parameters)) session->Fail("OpenJPEG refused the decoding parameters");
  // Partial code-streams fail rather than decode to what they hold; the
  // system starts no threads.
  if (!opj_decoder_set_strict_mode(session->codec, OPJ_TRUE) || !opj_codec_set_threads(session->codec, 0)) {
    session->Fail("OpenJPEG refused the decoding mode");
  }
  session->stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE);
  if (!session->stream) throw JpxKitError("OpenJPEG could not make a stream");
  opj_stream_set_read_function(session->stream, ReadData);
  opj_stream_set_skip_function(session->stream, SkipData);
  opj_stream_set_seek_function(session->stream, SeekData);
  // No free function is passed: the stream only borrows the session, which owns the stream.
  opj_stream_set_user_data(session->stream, session.get(), nullptr);
  opj_stream_set_user_data_length(session->stream, static_cast<OPJ_UINT64>(session->length));
  // OpenJPEG reads from byte 0 in both modes, starting with the JP2 boxes or with the raw
  // code-stream.
  if (!source->Seek(0)) throw JpxKitError("the compressed source cannot seek");
  if (!opj_read_header(session->stream, session->codec, &session->image) || !session->image) {
    session->Fail("the code-stream's main header cannot be read");
  }
  return session;
}

// OpenJPEG's image must be the one whose size marker the limits were checked on.
void CheckSameImage(const opj_image_t& image, const JpxCodestreamInfo& info) {
  // The image corners, the component count and a non-null component array must all match before
  // any component is compared.
  bool same = image.x0 == info.image_x0 && image.y0 == info.image_y0 && image.x1 == info.image_x1 &&
              image.y1 == info.image_y1 && image.numcomps == info.components.size() && image.comps;
  for (size_t c = 0; same && c < info.components.size(); ++c) {
    const opj_image_comp_t& component = image.comps[c];
    // Sub-sampling, precision and sign must agree; the loop stops at the first component that
    // differs.
    same = component.dx == static_cast<OPJ_UINT32>(info.components[c].sub_x) &&
           component.dy == static_cast<OPJ_UINT32>(info.components[c].sub_y) &&
           component.prec == static_cast<OPJ_UINT32>(info.components[c].precision) &&
           (component.sgnd != 0) == info.components[c].is_signed;
  }
  if (!same) throw JpxKitError("OpenJPEG read another image than the size marker describes");
}

// Rounds up, so CeilDiv(5, 2) is 3; b must not be 0.
uint64_t CeilDiv(uint64_t a, uint64_t b) { return (a + b - 1) / b; }

// The index of the component sample that covers grid position `at`: the one at
// or left of it, kept within the samples there are.
inline int64_t SampleAt(int64_t at, int64_t sub, int64_t first, int64_t count) {
  // With at 7, sub 2 and first sample 1, 7/2 - 1 gives index 2; a result below 0 or past count - 1
  // is clamped to the nearer end.
  const int64_t index = at / sub - first;
  return index < 0 ? 0 : index >= count ? count - 1 : index;
}

// One component's samples over a region of the grid, in rows of `count_x`
// values starting at sample (first_x, first_y), written as one channel.
struct ComponentBlock {
  // Points into an OpenJPEG component or into the decompressor's tile buffer; not owned.
  const void* data = nullptr;
  int32_t bytes = 4;  // 1, 2 or 4 per sample
  bool is_signed = false;
  // first_x and first_y count component samples, not grid positions; count_x is also the row
  // stride in samples.
  int64_t first_x = 0, first_y = 0, count_x = 0, count_y = 0;
  int64_t sub_x = 1, sub_y = 1;
};

// Writes grid rows grid_y0..grid_y1 and columns grid_x0..grid_x1 into one channel, addressing the
// output relative to the image's top-left corner. A sub-sampled or offset component repeats each
// sample over the grid positions it covers, using column indexes computed once per call into the
// reused `columns` vector.
template <typename Sample>
void WriteBlockAs(const ComponentBlock& block, const JpxSampleConverter& convert, int64_t grid_x0, int64_t grid_y0,
                  int64_t grid_x1, int64_t grid_y1, const JpxOutput& output, uint8_t* origin, int64_t image_x0,
                  int64_t image_y0, std::vector<int64_t>& columns) {
  const int64_t pixel_gap = output.pixel_gap;
  const auto* samples = static_cast<const Sample*>(block.data);
  const int64_t width = grid_x1 - grid_x0;
  // Direct means column x of the region is sample x of the row. That needs no horizontal
  // sub-sampling and a block that starts and ends at the region's edges.
  const bool direct = block.sub_x == 1 && block.first_x == grid_x0 && block.count_x == width;
  if (!direct) {
    columns.resize(static_cast<size_t>(width));
    for (int64_t x = 0; x < width; ++x) {
      columns[static_cast<size_t>(x)] = SampleAt(grid_x0 + x, block.sub_x, block.first_x, block.count_x);
    }
  }
  for (int64_t y = grid_y0; y < grid_y1; ++y) {
    // Rows are picked the same way as columns, so a component with sub_y 2 repeats each row twice.
    const Sample* row = samples + SampleAt(y, block.sub_y, block.first_y, block.count_y) * block.count_x;
    // With image_x0 0, row_gap 300 and pixel_gap 3, grid pixel (10, 3) goes to origin + 900 + 30.
    uint8_t* out = origin + (y - image_y0) * output.row_gap + (grid_x0 - image_x0) * pixel_gap;
    if (direct) {
      // One-byte samples whose converter is the identity are copied by a plain cast, skipping the
      // converter call.
      if (sizeof(Sample) == 1 && convert.IsIdentity()) {
        for (int64_t x = 0; x < width; ++x) out[x * pixel_gap] = static_cast<uint8_t>(row[x]);
      } else {
        for (int64_t x = 0; x < width; ++x) out[x * pixel_gap] = convert(row[x]);
      }
    } else {
      for (int64_t x = 0; x < width; ++x) out[x * pixel_gap] = convert(row[columns[static_cast<size_t>(x)]]);
    }
  }
}

// Picks the sample type from the block's width and sign. Four-byte samples are always read as
// int32_t, the type OpenJPEG's component data is held in.
void WriteBlock(const ComponentBlock& block, const JpxSampleConverter& convert, int64_t grid_x0, int64_t grid_y0,
                int64_t grid_x1, int64_t grid_y1, const JpxOutput& output, uint8_t* origin, int64_t image_x0,
                int64_t image_y0, std::vector<int64_t>& columns) {
  const auto write = [&](auto sample) {
    WriteBlockAs<decltype(sample)>(block, convert, grid_x0, grid_y0, grid_x1, grid_y1, output, origin, image_x0,
                                   image_y0, columns);
  };
  if (block.bytes == 1) {
    if (block.is_signed) write(int8_t{}); else write(uint8_t{});
  } else if (block.bytes == 2) {
    if (block.is_signed) write(int16_t{}); else write(uint16_t{});
  } else {
    write(int32_t{});
  }
}

}  // namespace

void JpxFamilySource::Open(kdu_compressed_source* source) {
  // The boxes are found by seeking, so a source without the seekable capability is refused before
  // anything is read.
  if (!source || !(source->GetCapabilities() & kJpxSourceSeekable)) {
    throw JpxKitError("a JP2 family file needs a seekable source");
  }
  uint8_t signature[12] = {};
  if (!source->Seek(0)) throw JpxKitError("the compressed source cannot seek");
  int32_t done = 0;
  // Read may return fewer bytes than asked, so it repeats until 12 bytes arrive or it returns 0 or
  // less.
  for (int32_t got; done < 12 && (got = source->Read(signature + done, 12 - done)) > 0;) done += got;
  if (done != 12 || std::memcmp(signature, kJpx_Jp2Signature, 12) != 0) {
    throw JpxKitError("not a JP2 family file");
  }
  // Set only after the signature matches, so a failed Open keeps the previous source.
  source_ = source;
}

void JpxSource::Open(JpxFamilySource* family) {
  if (!family || !family->IsOpen()) throw JpxKitError("the JP2 family source is not open");
  family_ = family;
  // Clears what an earlier family left, so ReadHeader parses the new family's boxes.
  header_read_ = false;
  info_ = JpxHeaderInfo();
}

void JpxSource::Close() {
  family_ = nullptr;
  header_read_ = false;
  info_ = JpxHeaderInfo();
}

bool JpxSource::ReadHeader() {
  if (!family_) throw JpxKitError("the JP2 source is not open");
  // Parses until it succeeds once. A false result leaves header_read_ unset, so a later call tries
  // again.
  if (!header_read_) header_read_ = Jpx_ReadJp2Boxes(family_->GetSource(), &info_);
  return header_read_;
}

float JpxSource::GetAspectRatio() const {
  // The display resolution box is preferred to the capture box; with neither, the ratio is 1.
  const JpxResolution* resolution = info_.has_display_resolution   ? &info_.display_resolution
                                    : info_.has_capture_resolution ? &info_.capture_resolution
                                                                   : nullptr;
  // Vertical over horizontal: 300 and 150 give 2.0.
  return resolution ? static_cast<float>(resolution->vertical / resolution->horizontal) : 1.0f;
}

JpxCodestream::JpxCodestream() = default;
JpxCodestream::~JpxCodestream() = default;

// Code-stream inside a JP2 file; the header must already be read so that its code-stream offset is
// known.
void JpxCodestream::Create(JpxSource* source, const JpxLimits& limits) {
  if (!source || !source->IsHeaderRead()) throw JpxKitError("the JP2 header has not been read");
  CreateOver(source->GetSource(), source, limits);
}

void JpxCodestream::Create(kdu_compressed_source* source, const JpxLimits& limits) {
  if (!source) throw JpxKitError("no compressed source");
  CreateOver(source, nullptr, limits);
}

void JpxCodestream::CreateOver(kdu_compressed_source* source, JpxSource* jp2, const JpxLimits& limits) {
  // Destroy comes first, so a failed create leaves no session behind.
  Destroy();
  try {
    const int64_t offset = jp2 ? jp2->GetInfo().codestream_offset : 0;
    // The kit's own parse of the size marker and coding styles is checked against the limits
    // before OpenJPEG reads the header.
    info_ = Jpx_ReadSizeMarker(source, offset, limits);
    Jpx_CheckCodingStyles(source, offset, info_, limits);
    // Read with the JP2 header's mapping left alone; a decompressor that
    // wants it applied opens its own session.
    session_ = OpenSession(source, jp2 != nullptr, true);
    // Confirms that what OpenJPEG read is what the limits were checked on.
    CheckSameImage(*session_->image, info_);
  } catch (const std::bad_alloc&) {
    session_.reset();
    throw JpxKitError("out of memory reading the code-stream");
  } catch (...) {
    session_.reset();
    throw;
  }
  // Recorded only after every check has passed.
  source_ = source;
  jp2_ = jp2;
  limits_ = limits;
}

void JpxCodestream::Destroy() {
  session_.reset();
  source_ = nullptr;
  jp2_ = nullptr;
  info_ = JpxCodestreamInfo();
}

JpxDimensions JpxCodestream::GetDimensions() const {
  JpxDimensions dimensions;
  dimensions.left = info_.image_x0;
  dimensions.top = info_.image_y0;
  // Widened before subtracting; x0 10 and x1 110 give a width of 100.
  dimensions.width = int64_t{info_.image_x1} - info_.image_x0;
  dimensions.height = int64_t{info_.image_y1} - info_.image_y0;
  return dimensions;
}

// Hands over the session opened by Create when its mapping setting matches the request, or when no
// mapping box exists and the setting changes nothing. The codestream is then left without a
// session, so a later caller gets nullptr and opens its own. On a mismatch it also returns
// nullptr.
std::unique_ptr<JpxSession> JpxCodestream::TakeSession(bool ignore_jp2_mapping) {
  const JpxHeaderInfo* header = GetHeader();
  const bool mapping_boxes = header && (header->has_palette || header->has_component_mapping ||
                                        header->has_channel_definition);
  const bool same = session_ && (session_->ignores_jp2_mapping == ignore_jp2_mapping || !mapping_boxes);
  return same ? std::move(session_) : nullptr;
}

void JpxChannelMapping::Configure(const JpxCodestream& codestream, JpxMappingMode mode) {
  if (!codestream.Exists()) throw JpxKitError("no code-stream");
  mode_ = mode;
  // Outside the JP2 header mode there is one channel per code-stream component.
  channels_ = codestream.GetComponentCount();
  applies_boxes_ = false;
  if (mode != JpxMappingMode::kJp2Header) return;
  const JpxHeaderInfo* header = codestream.GetHeader();
  if (!header) throw JpxKitError("a raw code-stream has no JP2 header to map channels by");
  // OpenJPEG expands a palette only through a component mapping box.
  const bool expands = header->has_palette && header->has_component_mapping;
  // Channel definitions alone still count as applying the boxes, though they leave the channel
  // count as it is.
  applies_boxes_ = expands || header->has_channel_definition;
  if (!expands) return;
  channels_ = header->mapped_channels;
  if (channels_ < 1) throw JpxKitError("the component mapping box maps no channels");
  const JpxDimensions size = codestream.GetDimensions();
  // Three mapped channels over a 1000 by 1000 image expand to 3,000,000 samples, which must fit in
  // what the limit leaves after the code-stream's own samples.
  const uint64_t expanded = static_cast<uint64_t>(channels_) * static_cast<uint64_t>(size.width * size.height);
  if (expanded > codestream.GetLimits().max_samples - codestream.GetInfo().samples) {
    throw JpxKitError("the palette expands into more samples than the kit decodes");
  }
}

// Everything one decode needs, made by Start and released by Finish or by the next Start.
struct JpxRegionDecompressor::State {
  std::unique_ptr<JpxSession> session;
  JpxCodestreamInfo info;
  JpxOutput output;
  // Byte offsets of each channel's top-left sample in the output buffer, copied from the caller.
  std::vector<int32_t> offsets;
  int32_t channels = 0;
  // Tile-by-tile decoding; otherwise the whole image is decoded in one Process call.
  bool by_tiles = false;
  bool done = false;
  uint64_t tiles_total = 0;
  uint64_t tiles_done = 0;
  // One flag per tile index, so a tile that appears twice is refused.
  std::vector<bool> tiles_seen;
  // One converter per component, filled only in tile mode; DecodeWhole builds its own.
  std::vector<JpxSampleConverter> converters;
  // OpenJPEG writes every byte of a tile's data: not cleared first.
  std::unique_ptr<uint8_t[]> tile_data;
  // Bytes allocated in tile_data; the buffer only grows.
  size_t tile_capacity = 0;
  std::vector<int64_t> columns;

  // Where the channel's sample of the image's top-left pixel goes.
  uint8_t* ChannelOrigin(int32_t channel) const { return output.buffer + offsets[static_cast<size_t>(channel)]; }

  void DecodeWhole();
  // Decodes the next tile; the samples it held, 0 when no tile is left.
  uint64_t DecodeTile();
};

JpxRegionDecompressor::JpxRegionDecompressor() = default;
JpxRegionDecompressor::~JpxRegionDecompressor() = default;

bool JpxRegionDecompressor::Start(JpxCodestream& codestream, const JpxChannelMapping& mapping,
                                  const JpxOutput& output) {
  // Any earlier decode is dropped first, so a refused Start leaves no state.
  state_.reset();
  if (!codestream.Exists() || mapping.GetChannelCount() < 1 || !output.buffer || !output.channel_offsets ||
      output.pixel_gap < 1 || output.row_gap < 0) {
    return false;
  }
  try {
    auto state = std::make_unique<State>();
    state->info = codestream.GetInfo();
    state->output = output;
    state->channels = mapping.GetChannelCount();
    state->offsets.assign(output.channel_offsets, output.channel_offsets + state->channels);
    const JpxCodestreamInfo& info = state->info;
    // Tiles are written one at a time only when every interior tile edge
    // falls on a sample of each sub-sampled component, so that replication
    // never reaches into a neighbouring tile. OpenJPEG hands the one tile of
    // an untiled image over without copying it, so that goes whole.
    bool aligned = true;
    for (const JpxComponentInfo& component : info.components) {
      // Tiles 256 samples wide with sub_x 2 are aligned; tiles 255 wide are not, and the image is
      // then decoded whole.
      if (info.tiles_across > 1 && (info.tile_width % component.sub_x || info.tile_x0 % component.sub_x)) aligned = false;
      if (info.tiles_down > 1 && (info.tile_height % component.sub_y || info.tile_y0 % component.sub_y)) aligned = false;
    }
    // Tile mode also needs more than one tile and needs the JP2 boxes not to apply, since those
    // change the channels OpenJPEG returns.
    state->by_tiles = aligned && !mapping.AppliesJp2Boxes() && info.tiles_across * info.tiles_down > 1;
    // Each component goes to the channel with the same index, so the two counts must match.
    if (state->by_tiles && state->channels != static_cast<int32_t>(info.components.size())) return false;
    state->session = codestream.TakeSession(mapping.IgnoresJp2Mapping());
    if (!state->session) {
      state->session = OpenSession(codestream.GetSource(), codestream.GetHeader() != nullptr,
                                   mapping.IgnoresJp2Mapping());
      // A newly opened session is checked against the size marker, just as Create checks its own.
      CheckSameImage(*state->session->image, info);
    }
    if (state->by_tiles) {
      state->tiles_total = info.tiles_across * info.tiles_down;
      state->tiles_seen.assign(static_cast<size_t>(state->tiles_total), false);
      for (const JpxComponentInfo& component : info.components) {
        state->converters.emplace_back(component.precision, component.is_signed);
      }
    }
    state_ = std::move(state);
  } catch (const std::bad_alloc&) {
    // Other exceptions, such as a JpxKitError from opening the session, leave state_ empty and
    // propagate.
    throw JpxKitError("out of memory starting to decode");
  }
  return true;
}

// The increment counts samples. Whole mode ignores it and decodes everything in the first call.
// Tile mode decodes at least one tile and keeps going until the decoded samples reach the
// increment. True means work is left; false means finished or never started.
bool JpxRegionDecompressor::Process(int64_t increment) {
  if (!state_ || state_->done) return false;
  try {
    if (!state_->by_tiles) {
      state_->DecodeWhole();
      state_->done = true;
      return false;
    }
    uint64_t processed = 0;
    do {
      const uint64_t samples = state_->DecodeTile();
      // Decoding the last tile also ends the work, so no further tile header is read.
      if (samples == 0 || state_->tiles_done == state_->tiles_total) {
        state_->done = true;
        return false;
      }
      processed += samples;
    } while (processed < static_cast<uint64_t>(increment < 1 ? 1 : increment));
  } catch (const std::bad_alloc&) {
    throw JpxKitError("out of memory decoding");
  }
  return true;
}

bool JpxRegionDecompressor::Finish() {
  // True only when Process reached the end; the session and buffers are released either way.
  const bool complete = state_ && state_->done;
  state_.reset();
  return complete;
}

void JpxRegionDecompressor::State::DecodeWhole() {
  opj_image_t* image = session->image;
  // OpenJPEG decodes into the image read with the header, and both the decode and the end of
  // decompression must succeed.
  if (!opj_decode(session->codec, session->stream, image) || !opj_end_decompress(session->codec, session->stream)) {
    session->Fail("the image cannot be decoded");
  }
  // With the JP2 boxes applied, OpenJPEG's components are the mapped channels, so their count must
  // equal the mapping's.
  if (image->numcomps != static_cast<OPJ_UINT32>(channels) || !image->comps) {
    throw JpxKitError("the decoded image has another number of channels than its mapping");
  }
  // Unsigned 8-bit channels that each cover the image sample for sample
  // go out in one interleaving pass.
  bool planes = true;
  for (int32_t c = 0; c < channels; ++c) {
    const opj_image_comp_t& component = image->comps[c];
    // Every channel is checked before any is written; the precision must be 1 to 38 bits.
    if (!component.data || component.w == 0 || component.h == 0 || component.dx == 0 || component.dy == 0 ||
        component.prec < 1 || component.prec > 38) {
      throw JpxKitError("a decoded channel is malformed");
    }
    // The fast path needs every channel to be unsigned 8-bit, not sub-sampled, and to cover
    // exactly the image rectangle.
    planes = planes && component.prec == 8 && !component.sgnd && component.dx == 1 && component.dy == 1 &&
             component.x0 == info.image_x0 && component.y0 == info.image_y0 &&
             component.w == info.image_x1 - info.image_x0 && component.h == info.image_y1 - info.image_y0;
  }
  if (planes) {
    std::vector<const int32_t*> data(static_cast<size_t>(channels));
    for (int32_t c = 0; c < channels; ++c) data[static_cast<size_t>(c)] = image->comps[c].data;
    // Each plane's rows are as long as the image is wide, so the width is passed twice.
    Jpx_InterleavePlanes8(data.data(), channels, info.image_x1 - info.image_x0, info.image_y1 - info.image_y0,
                          info.image_x1 - info.image_x0, output.buffer, offsets.data(), output.pixel_gap,
                          output.row_gap);
    return;
  }
  // Otherwise each channel goes through WriteBlock over the whole image, with a converter for its
  // own precision and sign.
  for (int32_t c = 0; c < channels; ++c) {
    const opj_image_comp_t& component = image->comps[c];
    ComponentBlock block;
    block.data = component.data;
    block.bytes = 4;
    block.first_x = component.x0;
    block.first_y = component.y0;
    block.count_x = component.w;
    block.count_y = component.h;
    block.sub_x = component.dx;
    block.sub_y = component.dy;
    const JpxSampleConverter convert(static_cast<int32_t>(component.prec), component.sgnd != 0);
    WriteBlock(block, convert, info.image_x0, info.image_y0, info.image_x1, info.image_y1, output, ChannelOrigin(c),
               info.image_x0, info.image_y0, columns);
  }
}

uint64_t JpxRegionDecompressor::State::DecodeTile() {
  OPJ_UINT32 index = 0, size = 0, components = 0;
  OPJ_INT32 x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  OPJ_BOOL more = OPJ_FALSE;
  // The header gives the tile's index, its data size in bytes and its grid rectangle; `more` false
  // means the code-stream has no further tile.
  if (!opj_read_tile_header(session->codec, session->stream, &index, &size, &x0, &y0, &x1, &y1, &components,
                            &more)) {
    session->Fail("a tile header cannot be read");
  }
  if (!more) {
    // Running out before every tile has arrived is an error, not a short image.
    if (tiles_done < tiles_total) throw JpxKitError("the code-stream ends before every tile was decoded");
    return 0;
  }
  // Refuses an index outside the tile count, a repeated tile, another component count, and a
  // rectangle that is empty or reaches outside the image.
  if (index >= tiles_total || tiles_seen[index] || components != info.components.size() || x0 < 0 || y0 < 0 ||
      x0 >= x1 || y0 >= y1 || static_cast<uint32_t>(x0) < info.image_x0 || static_cast<uint32_t>(y0) < info.image_y0 ||
      static_cast<uint32_t>(x1) > info.image_x1 || static_cast<uint32_t>(y1) > info.image_y1) {
    throw JpxKitError("a tile lies outside the image");
  }
  // The tile's samples, component after component, each in as few bytes as
  // its precision needs.
  std::vector<ComponentBlock> blocks(components);
  uint64_t expected = 0;
  uint64_t samples = 0;
  for (uint32_t c = 0; c < components; ++c) {
    const JpxComponentInfo& component = info.components[c];
    ComponentBlock& block = blocks[c];
    block.bytes = component.precision <= 8 ? 1 : component.precision <= 16 ? 2 : 4;
    block.is_signed = component.is_signed;
    block.sub_x = component.sub_x;
    block.sub_y = component.sub_y;
    // A tile from x0 to x1 holds samples ceil(x0/sub) up to ceil(x1/sub); 100 to 200 with sub_x 3
    // gives first 34 and count 67 - 34 = 33.
    block.first_x = static_cast<int64_t>(CeilDiv(static_cast<uint64_t>(x0), component.sub_x));
    block.first_y = static_cast<int64_t>(CeilDiv(static_cast<uint64_t>(y0), component.sub_y));
    block.count_x = static_cast<int64_t>(CeilDiv(static_cast<uint64_t>(x1), component.sub_x)) - block.first_x;
    block.count_y = static_cast<int64_t>(CeilDiv(static_cast<uint64_t>(y1), component.sub_y)) - block.first_y;
    if (block.count_x < 1 || block.count_y < 1) throw JpxKitError("a tile holds no samples of a component");
    const uint64_t count = static_cast<uint64_t>(block.count_x) * static_cast<uint64_t>(block.count_y);
    samples += count;
    expected += count * static_cast<uint64_t>(block.bytes);
  }
  // The size OpenJPEG reports must equal this layout, so that the offsets below land on each
  // component's first sample.
  if (expected != size) throw JpxKitError("a tile's data has another size than its samples need");
  if (size > tile_capacity) {
    // The old buffer is freed before the larger one is allocated, so the two are not held
    // together.
    tile_data.reset();
    tile_data.reset(new uint8_t[size]);
    tile_capacity = size;
  }
  // OpenJPEG fills the buffer component after component, in the layout computed above.
  if (!opj_decode_tile_data(session->codec, index, tile_data.get(), size, session->stream)) {
    session->Fail("a tile cannot be decoded");
  }
  const uint8_t* at = tile_data.get();
  for (uint32_t c = 0; c < components; ++c) {
    // Each block starts where the previous component's samples end.
    blocks[c].data = at;
    at += static_cast<uint64_t>(blocks[c].count_x) * static_cast<uint64_t>(blocks[c].count_y) *
          static_cast<uint64_t>(blocks[c].bytes);
    WriteBlock(blocks[c], converters[c], x0, y0, x1, y1, output, ChannelOrigin(static_cast<int32_t>(c)),
               info.image_x0, info.image_y0, columns);
  }
  // Marked only after the tile has been written, so a tile that fails is not counted.
  tiles_seen[index] = true;
  ++tiles_done;
  return samples;
}
