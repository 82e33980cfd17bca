/*
 * Decodes GIF images progressively for CCodec_GifModule. A context holds the caller's fed input,
 * the logical screen and global palette, one record per frame found by the block scan, and the
 * state of the one frame being decoded. ReadHeader must succeed first. LoadFrameInfo then runs
 * ParseUnit's state machine until the trailer, and only after that does LoadFrame start a frame
 * through the frame start callback, feed its sub-blocks to the LZW decoder and hand each completed
 * row to the row callback. Every step reads a whole unit, or goes through NeedInput and returns 2
 * so that the unit is read again once more input is fed.
 */
#include "codec/gif_module.h"

#include <cstring>
#include <new>

#include "codec/gif_lzw.h"
#include "codec/image_attributes.h"
#include "codec/progressive_input.h"
#include "core/string8.h"

namespace {

// The values every public operation returns; each failure in this file goes through Fail, which
// sets the error text.
enum Result { kFailed = 0, kDone = 1, kMoreInput = 2 };

// Block parse states; the comment, plain text and skipped blocks read one
// sub-block per unit, so that a caller feeding small pieces never makes the
// decoder re-read more than one sub-block.
enum ParseState {
  // Between blocks: the next byte picks the block type.
  kBlockStart = 1,
  kTrailer = 2,
  kExtensionLabel = 3,
  kComment = 5,
  kGraphicControl = 6,
  kPlainTextHeader = 7,
  kSkipSubBlocks = 8,
  kImageDescriptor = 9,
  kSkipImageData = 10,
  kPlainTextData = 11,
};

// The fields of a Graphic Control Extension, kept in pending_control until the next image or plain
// text block takes them; present stays false when none came before that block.
struct GifControl {
  bool present = false;
  uint8_t block_size = 0;
  uint8_t packed = 0;
  uint16_t delay = 0;
  uint8_t transparent = 0;
};

struct GifFrame {
  GifControl control;
  const uint8_t* palette = nullptr;  // the caller's buffer
  int32_t palette_entries = 0;
  uint16_t left = 0, top = 0, width = 0, height = 0;
  uint8_t packed = 0;
  uint8_t code_size = 0;
  // Offset in the caller's stream of the frame's first data sub-block, just after the code size
  // byte; StartFrame passes it to the frame start callback.
  uint32_t position = 0;
};

// A Plain Text Extension: the block size byte and the 12 bytes it announces, then the text of its
// sub-blocks joined.
struct GifPlainText {
  GifControl control;
  uint8_t header[13] = {};
  CZV_String8 text;
};

// Little-endian 16-bit field, as GIF stores them: bytes 0x40 0x01 give 320.
uint16_t Word(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | bytes[1] << 8); }

// A growable array of owned pointers on the core heap.
template <typename T>
struct OwnedList {
  T** items = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;

  // A new default item at the end, or null when memory runs out.
  T* AddNew() {
    if (count == capacity) {
      // Capacity goes 0, 8, 16, 32 and so on; on a failed reallocation items, count and capacity
      // stay as they were.
      const int32_t grown = capacity ? capacity * 2 : 8;
      auto** bigger = static_cast<T**>(ZV_Reallocate(items, static_cast<size_t>(grown), sizeof(T*), ZV_ALLOC_MAY_FAIL));
      if (!bigger) return nullptr;
      items = bigger;
      capacity = grown;
    }
    // Each item has its own block, so pointers handed out earlier stay valid when the array grows;
    // ParseUnit relies on this for plain_texts.items[count - 1].
    void* block = ZV_Allocate(1, sizeof(T), ZV_ALLOC_MAY_FAIL);
    if (!block) return nullptr;
    items[count] = new (block) T;
    return items[count++];
  }
  // Destroys and releases every item and the array, leaving an empty list that AddNew can grow
  // again.
  void Clear() {
    for (int32_t i = 0; i < count; ++i) {
      items[i]->~T();
      ZV_Release(items[i], 0);
    }
    ZV_Release(items, 0);
    items = nullptr;
    count = capacity = 0;
  }
};

}  // namespace

// Per-image state made by Start with placement new on the core heap and torn down by Finish.
struct CCodec_GifContext {
  CCodec_GifModule* module = nullptr;
  void* caller = nullptr;
  // The caller's fed bytes: Read hands out pointers into them, Commit marks what a finished unit
  // consumed, and NeedInput's Restart lets a unit cut short be read again from its start.
  CCodec_ProgressiveInput input;

  bool header_read = false;
  uint16_t screen_width = 0;
  uint16_t screen_height = 0;
  // Owned copy of entries x 3 bytes, made because the fed data is not kept past the next feed.
  uint8_t* global_palette = nullptr;
  int32_t global_entries = 0;
  uint8_t sort_flag = 0;
  uint8_t colour_resolution = 0;
  uint8_t background_index = 0;
  uint8_t aspect_ratio = 0;

  // A ParseState that survives returns of 2, so the scan resumes in the unit where it stopped.
  int state = kBlockStart;
  // Set when the scan reaches the trailer; LoadFrame refuses to run before that.
  bool scan_done = false;
  OwnedList<GifFrame> frames;
  OwnedList<GifPlainText> plain_texts;
  // Text of the latest Comment Extension in the scan, since each new one empties it; FinishFrame
  // reads the author and time from it.
  CZV_String8 comment;
  GifControl pending_control;

  // The frame being decoded.
  CCodec_GifLzwDecoder* lzw = nullptr;
  // True from a successful StartFrame until the frame ends or fails; together with current_frame
  // it lets LoadFrame resume a frame after a return of 2.
  bool decoding = false;
  int32_t current_frame = -1;
  // One row of width palette indices, filled by the LZW decoder piece by piece; row_written counts
  // the bytes already in it.
  uint8_t* row_buffer = nullptr;
  uint32_t row_written = 0;
  // The next row to deliver, counted from the frame's top, and the interlace pass (0 to 3) it
  // belongs to.
  int32_t row = 0;
  int pass = 0;
  // Cleared by the first non-empty data sub-block; a terminator seen while it is still set means
  // the frame had no data.
  bool first_block = true;

  int Fail(const char* text) {
    module->SetError(text);
    return kFailed;
  }
  // Rolls the input back and asks for more, so each parse step consumes either a whole unit or
  // nothing.
  int NeedInput() {
    input.Restart();
    return kMoreInput;
  }
  int ReadHeader();
  int ParseUnit();
  int ParseImageDescriptor();
  int StartFrame(int32_t index);
  int DecodeFrame(CCodec_ImageAttributes* attributes);
  // True when the frame has no rows left.
  bool DeliverRow();
  int FinishFrame(CCodec_ImageAttributes* attributes);
  // Drops the row buffer and the decoding mark; the LZW decoder is kept for the next frame.
  void EndFrame() {
    ZV_Release(row_buffer, 0);
    row_buffer = nullptr;
    decoding = false;
  }
};

void CCodec_GifModule::SetError(const char* text) { Codec_SetErrorText(last_error_, text); }

// Returns null when the context cannot be allocated; context is the caller's value, passed back to
// every callback.
CCodec_GifContext* CCodec_GifModule::Start(void* context) {
  void* block = ZV_Allocate(1, sizeof(CCodec_GifContext), ZV_ALLOC_MAY_FAIL);
  if (!block) return nullptr;
  auto* gif = new (block) CCodec_GifContext;
  gif->module = this;
  gif->caller = context;
  return gif;
}

// Also accepts a context in the middle of a frame, since the row buffer and the decoder are
// released here too; frame palettes live in buffers from the palette callback and are not
// released.
void CCodec_GifModule::Finish(CCodec_GifContext* context) {
  if (!context) return;
  ZV_Release(context->global_palette, 0);
  delete context->lzw;
  ZV_Release(context->row_buffer, 0);
  context->frames.Clear();
  context->plain_texts.Clear();
  context->~CCodec_GifContext();
  ZV_Release(context, 0);
}

// After a result of 2, these are the bytes the caller feeds again ahead of its new data.
uint32_t CCodec_GifModule::GetAvailableInput(CCodec_GifContext* context, const uint8_t** data) {
  if (data) *data = context->input.AvailableData();
  return context->input.Available();
}

void CCodec_GifModule::FeedInput(CCodec_GifContext* context, const uint8_t* data, uint32_t size) {
  context->input.Feed(data, size);
}

// Reads the signature, the 7-byte logical screen descriptor and any global palette as one unit,
// and commits only once all of them are present.
int CCodec_GifContext::ReadHeader() {
  const uint8_t* signature = input.Read(6);
  if (!signature) return NeedInput();
  if (std::memcmp(signature, "GIF", 3) != 0 || signature[3] != '8' || signature[5] != 'a') {
    return Fail("Not A Gif Image");
  }
  const uint8_t* screen = input.Read(7);
  if (!screen) return NeedInput();
  const uint8_t packed = screen[4];
  int32_t entries = 0;
  const uint8_t* palette = nullptr;
  if (packed & 0x80) {
    // Size field n gives 2 << n entries: n = 7 gives 256 entries and a read of 768 bytes, n = 0
    // gives 2 entries.
    entries = 2 << (packed & 7);
    palette = input.Read(static_cast<uint32_t>(entries) * 3);
    if (!palette) return NeedInput();
  }
  // Copied before the next feed can invalidate it, since palette points into the caller's data.
  if (entries) {
    global_palette = static_cast<uint8_t*>(ZV_Allocate(static_cast<size_t>(entries), 3, ZV_ALLOC_MAY_FAIL));
    if (!global_palette) return Fail("Out Of Memory");
    std::memcpy(global_palette, palette, static_cast<size_t>(entries) * 3);
  }
  // Only now is the header consumed; an allocation failure above leaves header_read false.
  input.Commit();
  screen_width = Word(screen);
  screen_height = Word(screen + 2);
  global_entries = entries;
  sort_flag = (packed >> 3) & 1;
  colour_resolution = (packed >> 4) & 7;
  background_index = screen[5];
  aspect_ratio = screen[6];
  header_read = true;
  return kDone;
}

// Reads the header on the first call only; later calls report the stored values, and the palette
// stays owned by the context until Finish.
int CCodec_GifModule::ReadHeader(CCodec_GifContext* context, int32_t* width, int32_t* height,
                                 int32_t* palette_entries, const uint8_t** palette, int32_t* background_index) {
  if (!context->header_read) {
    const int result = context->ReadHeader();
    if (result != kDone) return result;
  }
  if (width) *width = context->screen_width;
  if (height) *height = context->screen_height;
  if (palette_entries) *palette_entries = context->global_entries;
  if (palette) *palette = context->global_palette;
  if (background_index) *background_index = context->background_index;
  return kDone;
}

int CCodec_GifContext::ParseImageDescriptor() {
  const uint8_t* descriptor = input.Read(9);
  if (!descriptor) return NeedInput();
  // An image descriptor needs a logical screen of non-zero width and height to be checked against.
  if (!screen_width || !screen_height) return Fail("No Image Header Info");
  GifFrame frame;
  frame.left = Word(descriptor);
  frame.top = Word(descriptor + 2);
  frame.width = Word(descriptor + 4);
  frame.height = Word(descriptor + 6);
  frame.packed = descriptor[8];
  // The sums are done in int, so they cannot wrap: a frame at left 10 with width 310 fits a
  // 320-wide screen, one with width 311 does not.
  if (frame.left + frame.width > screen_width || frame.top + frame.height > screen_height) {
    return Fail("Image Data Out Of LSD, The File May Be Corrupt");
  }
  const uint8_t* local_palette = nullptr;
  uint32_t palette_bytes = 0;
  // Packed bit 0x80 flags a local palette of 2 << (packed & 7) entries of 3 bytes; a packed byte
  // of 0x81 gives 4 entries and 12 bytes.
  if (frame.packed & 0x80) {
    palette_bytes = (2u << (frame.packed & 7)) * 3;
    local_palette = input.Read(palette_bytes);
    if (!local_palette) return NeedInput();
  }
  const uint8_t* code_size = input.Read(1);
  if (!code_size) return NeedInput();
  frame.code_size = *code_size;
  // frames.count is the index this frame will take; without the callback, or when it returns null,
  // the frame keeps no palette and reports 0 entries.
  if (local_palette && module->palette_buffer_callback) {
    uint8_t* buffer = module->palette_buffer_callback(caller, frames.count, palette_bytes);
    if (buffer) {
      std::memcpy(buffer, local_palette, palette_bytes);
      frame.palette = buffer;
      frame.palette_entries = static_cast<int32_t>(palette_bytes / 3);
    }
  }
  uint32_t start = 0;
  if (!module->position_callback || !module->position_callback(caller, &start)) {
    return Fail("Error Read Record Position Data");
  }
  // The stream position of the fed data plus input.committed and input.offset, the bytes consumed
  // from that data, which puts the frame's position right after the code size byte.
  const uint64_t position = static_cast<uint64_t>(start) + input.committed + input.offset;
  if (position > 0xFFFFFFFFu) return Fail("Error Read Record Position Data");
  frame.position = static_cast<uint32_t>(position);
  // The frame takes the graphic control seen since the last image or plain text block, and
  // resetting pending_control keeps it from applying to later blocks.
  frame.control = pending_control;
  GifFrame* stored = frames.AddNew();
  if (!stored) return Fail("Out Of Memory");
  *stored = frame;
  pending_control = GifControl();
  input.Commit();
  // The frame's data sub-blocks are skipped during the scan; LoadFrame reads them later from the
  // recorded position.
  state = kSkipImageData;
  return kDone;
}

int CCodec_GifContext::ParseUnit() {
  switch (state) {
    // Each case reads one unit, commits it and sets the next state; LoadFrameInfo calls this until
    // state becomes kTrailer.
    case kBlockStart: {
      const uint8_t* byte = input.Read(1);
      if (!byte) return NeedInput();
      input.Commit();
      // Stray bytes between blocks are skipped one at a time.
      state = *byte == 0x21 ? kExtensionLabel : *byte == 0x2C ? kImageDescriptor : *byte == 0x3B ? kTrailer : kBlockStart;
      return kDone;
    }
    case kExtensionLabel: {
      const uint8_t* label = input.Read(1);
      if (!label) return NeedInput();
      input.Commit();
      // Emptying here means only the last comment in the file reaches FinishFrame.
      if (*label == 0xFE) {
        comment.Empty();
        state = kComment;
      } else {
        // Labels other than plain text (0x01), graphic control (0xF9) and comment (0xFE) are
        // skipped one sub-block at a time.
        state = *label == 0x01 ? kPlainTextHeader : *label == 0xF9 ? kGraphicControl : kSkipSubBlocks;
      }
      return kDone;
    }
    case kGraphicControl: {
      // Six bytes: block size, packed flags, a 2-byte delay, the transparent index and the block
      // terminator, which is consumed without a check.
      const uint8_t* block = input.Read(6);
      if (!block) return NeedInput();
      input.Commit();
      pending_control.present = true;
      pending_control.block_size = block[0];
      pending_control.packed = block[1];
      pending_control.delay = Word(block + 2);
      pending_control.transparent = block[4];
      state = kBlockStart;
      return kDone;
    }
    case kPlainTextHeader: {
      // The block size byte plus 12 header bytes; the text follows in sub-blocks under
      // kPlainTextData.
      const uint8_t* header = input.Read(13);
      if (!header) return NeedInput();
      GifPlainText* text = plain_texts.AddNew();
      if (!text) return Fail("Out Of Memory");
      std::memcpy(text->header, header, 13);
      text->control = pending_control;
      pending_control = GifControl();
      input.Commit();
      state = kPlainTextData;
      return kDone;
    }
    case kComment:
    case kPlainTextData:
    case kSkipSubBlocks:
    case kSkipImageData: {
      // The length byte and its data are both read before the commit, so a sub-block cut off by
      // the end of input is read again whole.
      const uint8_t* length = input.Read(1);
      if (!length) return NeedInput();
      const uint8_t* data = input.Read(*length);
      if (!data) return NeedInput();
      input.Commit();
      // A zero-length sub-block ends the block; the data of skipped extensions and of image data
      // is dropped.
      if (!*length) {
        state = kBlockStart;
      } else if (state == kComment) {
        comment.AppendView(CZV_String8View(reinterpret_cast<const char*>(data), *length));
      } else if (state == kPlainTextData) {
        // The last plain text entry is the one the header step just added.
        plain_texts.items[plain_texts.count - 1]->text.AppendView(
            CZV_String8View(reinterpret_cast<const char*>(data), *length));
      }
      return kDone;
    }
    case kImageDescriptor: return ParseImageDescriptor();
    default: return Fail("Any Uncontrol Error");
  }
}

// Once the header is read, the frames found so far are reported on every return, also with 0 or 2;
// after the trailer, further calls return at once.
int CCodec_GifModule::LoadFrameInfo(CCodec_GifContext* context, int32_t* frame_count) {
  if (!context->header_read) {
    const int result = context->ReadHeader();
    if (result != kDone) return result;
  }
  // The trailer is checked before each unit, so bytes after it are never parsed.
  while (!context->scan_done) {
    if (context->state == kTrailer) {
      context->scan_done = true;
      break;
    }
    const int result = context->ParseUnit();
    if (result != kDone) {
      if (frame_count) *frame_count = context->frames.count;
      return result;
    }
  }
  if (frame_count) *frame_count = context->frames.count;
  return kDone;
}

// Sets up decoding of frame index from its start: a new row buffer, the frame start callback and a
// fresh LZW table.
int CCodec_GifContext::StartFrame(int32_t index) {
  EndFrame();
  const GifFrame& frame = *frames.items[index];
  // A frame of width 0 gets no buffer; DecodeFrame finishes such a frame without reading its data.
  if (frame.width) {
    row_buffer = static_cast<uint8_t*>(ZV_Allocate(frame.width, 1, ZV_ALLOC_MAY_FAIL));
    if (!row_buffer) return Fail("Out Of Memory");
  }
  // Input held from the scan is dropped before the callback, which re-positions the caller at
  // frame.position for the data fed next.
  input.Drop();
  const CCodec_GifRect rect = {frame.left, frame.top, frame.left + frame.width, frame.top + frame.height};
  const GifControl& control = frame.control;
  // Transparency needs a graphic control with flag bit 0 set, otherwise -1; the same packed byte
  // gives user input (bit 1) and disposal (bits 2 to 4), so 0x09 means transparent with disposal
  // 2.
  const int32_t transparent = control.present && (control.packed & 1) ? control.transparent : -1;
  if (!module->frame_start_callback ||
      !module->frame_start_callback(caller, frame.position, &rect, frame.palette_entries, frame.palette,
                                    control.present ? control.delay : 0,
                                    control.present ? (control.packed >> 1) & 1 : 0, transparent,
                                    control.present ? (control.packed >> 2) & 7 : 0, (frame.packed >> 6) & 1)) {
    EndFrame();
    return Fail("Error Read Record Position Data");
  }
  // One decoder serves the context's whole life and is restarted for each frame.
  if (!lzw) {
    lzw = new CCodec_GifLzwDecoder;
    if (!lzw) {
      EndFrame();
      return Fail("Out Of Memory");
    }
  }
  // Code sizes of 12 and more leave no room in the table for the clear and
  // end codes.
  if (!lzw->Start(frame.code_size)) {
    EndFrame();
    return Fail("Decode Image Data Error");
  }
  // Row and pass start at 0 for plain and interlaced frames alike, since pass 0 begins at row 0.
  decoding = true;
  current_frame = index;
  row_written = 0;
  row = 0;
  pass = 0;
  first_block = true;
  return kDone;
}

// Hands the completed row to the row callback and moves row to the next row in the frame's order.
bool CCodec_GifContext::DeliverRow() {
  const GifFrame& frame = *frames.items[current_frame];
  module->row_callback(caller, row, row_buffer);
  row_written = 0;
  // Packed bit 0x40 marks interlace; without it rows go 0, 1, 2 up to height - 1.
  if (!(frame.packed & 0x40)) return ++row >= frame.height;
  // Interlaced passes take rows 0, 8, 16…, then 4, 12…, then 2, 6…, then 1, 3…; a height of 5
  // gives the order 0, 4, 2, 1, 3.
  static const int kStep[4] = {8, 8, 4, 2};
  static const int kStart[4] = {0, 4, 2, 1};
  row += kStep[pass];
  // Passes that hold no row of a short frame are skipped.
  while (row >= frame.height) {
    if (++pass > 3) return true;
    row = kStart[pass];
  }
  return false;
}

// Ends the frame and copies the frame's offset, the screen's aspect ratio byte and the comment's
// author and time into attributes.
int CCodec_GifContext::FinishFrame(CCodec_ImageAttributes* attributes) {
  const GifFrame& frame = *frames.items[current_frame];
  // frame refers to the stored record, which EndFrame leaves untouched.
  EndFrame();
  if (!attributes) return kDone;
  attributes->frame_left = frame.left;
  attributes->frame_top = frame.top;
  attributes->aspect_ratio = aspect_ratio;
  // [L][L author bytes][20][20 time bytes]: only a comment that holds the
  // whole record is read as one.
  const int32_t length = comment.GetLength();
  // An author of L bytes makes the record 1 + L + 1 + 20 = L + 22 bytes, so L = 5 needs 27;
  // shorter comments leave the author and time in attributes as they were.
  if (length > 21) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(comment.c_str());
    const int32_t author_length = bytes[0];
    if (length >= author_length + 22) {
      if (author_length == 0) {
        attributes->author.Empty();
      } else {
        attributes->author = CZV_String8(bytes + 1, author_length);
      }
      // The time is copied only when the byte after the author is 20, and then it is terminated at
      // the end of attributes->time.
      if (bytes[1 + author_length] == 20) {
        std::memcpy(attributes->time, bytes + 2 + author_length, sizeof(attributes->time) - 1);
        attributes->time[sizeof(attributes->time) - 1] = 0;
      }
    }
  }
  return kDone;
}

// Feeds the LZW decoder one data sub-block at a time and fills rows until the end code, the
// terminator or the last row; on a return of 2 the decoder keeps its state for the next LoadFrame
// call.
int CCodec_GifContext::DecodeFrame(CCodec_ImageAttributes* attributes) {
  const GifFrame& frame = *frames.items[current_frame];
  // A frame with no pixels is finished at once, and its data is never read.
  if (!frame.width || !frame.height) return FinishFrame(attributes);
  for (;;) {
    // Asks only for what is left of the current row, so kOutputFull means the row is complete.
    uint32_t size = frame.width - row_written;
    const CCodec_GifLzwDecoder::Status status = lzw->Decode(row_buffer + row_written, &size);
    row_written += size;
    switch (status) {
      case CCodec_GifLzwDecoder::kOutputFull:
        // Data beyond the last row is ignored: the frame ends there.
        if (DeliverRow()) return FinishFrame(attributes);
        break;
      case CCodec_GifLzwDecoder::kEnd:
        // A last row cut short by the end code is padded with index 0 and still delivered; an end
        // code on a row boundary delivers nothing more.
        if (row_written) {
          std::memset(row_buffer + row_written, 0, frame.width - row_written);
          DeliverRow();
        }
        return FinishFrame(attributes);
      case CCodec_GifLzwDecoder::kError:
        EndFrame();
        return Fail("Decode Image Data Error");
      // The decoder has used up its last sub-block; the next one is read whole, as in ParseUnit,
      // before it goes to the decoder.
      case CCodec_GifLzwDecoder::kNeedInput: {
        const uint8_t* length = input.Read(1);
        if (!length) return NeedInput();
        const uint8_t* data = input.Read(*length);
        if (!data) return NeedInput();
        input.Commit();
        if (!*length) {
          // A terminator as the first sub-block means the frame has no data at all.
          if (first_block) {
            EndFrame();
            return Fail("Decode Image Data Error");
          }
          // The terminator without an end code ends the data all the same.
          if (row_written) {
            std::memset(row_buffer + row_written, 0, frame.width - row_written);
            DeliverRow();
          }
          return FinishFrame(attributes);
        }
        first_block = false;
        // The decoder reads the sub-block in place from the fed data.
        lzw->SetInput(data, *length);
        break;
      }
    }
  }
}

// Decodes one frame after the scan; a call for the frame already being decoded resumes it, and any
// other index restarts from that frame's recorded position.
int CCodec_GifModule::LoadFrame(CCodec_GifContext* context, int32_t frame, CCodec_ImageAttributes* attributes) {
  if (!context->scan_done || frame < 0 || frame >= context->frames.count || !row_callback) {
    return context->Fail("Decode Image Data Error");
  }
  if (!context->decoding || context->current_frame != frame) {
    const int result = context->StartFrame(frame);
    if (result != kDone) return result;
  }
  return context->DecodeFrame(attributes);
}
