#include "codec/jbig2/jbig2_module.h"

#include <cstring>

#include "codec/jbig2/jbig2_bitmap.h"
#include "codec/jbig2/jbig2_doc_decoder.h"

namespace {

// The whole file in a new block (free it with ZV_Release), or null.
uint8_t* ReadWholeFile(IZV_FileRead* file, uint32_t* size) {
  if (!file) return nullptr;
  const int32_t length = file->GetSize();
  if (length <= 0) return nullptr;
  auto* buffer = static_cast<uint8_t*>(ZV_Allocate(static_cast<size_t>(length), 1, 0));
  if (!buffer) return nullptr;
  if (!file->ReadBlockAt(buffer, 0, static_cast<size_t>(length))) {
    ZV_Release(buffer, 0);
    return nullptr;
  }
  *size = static_cast<uint32_t>(length);
  return buffer;
}

// Whether the caller's buffer of an embedded decode can hold the page. A
// width whose word-padded row would not fit 32 bits is refused first.
bool UsableBuffer(int32_t width, int32_t height, const uint8_t* destination, int32_t pitch) {
  return destination && width > 0 && width <= CJBig2_Bitmap::kMaxWidth && height > 0 &&
         pitch >= (static_cast<int64_t>(width) + 7) / 8 &&
         static_cast<int64_t>(pitch) * height <= INT32_MAX;
}

}  // namespace

CCodec_Jbig2DecodeState* CCodec_Jbig2Module::CreateDecodeState() { return new CCodec_Jbig2DecodeState; }

void CCodec_Jbig2Module::DestroyDecodeState(CCodec_Jbig2DecodeState* state) {
  if (!state) return;
  EndDecode(state);
  delete state;
}

void CCodec_Jbig2Module::EndDecode(CCodec_Jbig2DecodeState* state) {
  // The decoder reads the file buffer: it goes first.
  CJBig2_DocDecoder::Destroy(state->decoder);
  state->decoder = nullptr;
  if (state->page) {
    // A block handed out belongs to the caller; only the object goes.
    if (state->page_handed_out) state->page->owned = false;
    CJBig2_Bitmap::Destroy(state->page);
    state->page = nullptr;
  }
  state->page_handed_out = false;
  if (state->file_mode && state->source) ZV_Release(const_cast<uint8_t*>(state->source), 0);
  if (state->file_mode) {
    state->source = nullptr;
    state->source_size = 0;
  }
  state->callbacks.Free(state->internal_page);
  state->internal_page = nullptr;
  state->internal_stride = 0;
}

bool CCodec_Jbig2Module::DecodeFile(IZV_FileRead* file, int32_t* width, int32_t* height, int32_t* pitch,
                                    uint8_t** data, void* unused) {
  CCodec_Jbig2DecodeState state;
  return StartDecodeFile(&state, file, width, height, pitch, data, nullptr, unused) == JBIG2_MODULE_FINISHED;
}

bool CCodec_Jbig2Module::DecodeEmbedded(int32_t width, int32_t height, const uint8_t* source, uint32_t source_size,
                                        const uint8_t* global_data, uint32_t global_size, uint8_t* destination,
                                        int32_t pitch, void* unused) {
  CCodec_Jbig2DecodeState state;
  return StartDecodeEmbedded(&state, width, height, source, source_size, global_data, global_size, destination, pitch,
                             nullptr, unused) == JBIG2_MODULE_FINISHED;
}

int32_t CCodec_Jbig2Module::StartDecodeFile(CCodec_Jbig2DecodeState* state, IZV_FileRead* file, int32_t* width,
                                            int32_t* height, int32_t* pitch, uint8_t** data, IZV_PauseCheck* pause,
                                            void*) {
  if (!state) return JBIG2_MODULE_NO_STATE;
  if (state->decoder || !width || !height || !pitch || !data) return JBIG2_MODULE_ERROR;
  EndDecode(state);
  state->callbacks.ResetAccounting();
  state->file_mode = true;
  uint32_t size = 0;
  uint8_t* buffer = ReadWholeFile(file, &size);
  if (!buffer) return JBIG2_MODULE_ERROR;
  state->source = buffer;
  state->source_size = size;
  state->decoder =
      CJBig2_DocDecoder::Create(&state->callbacks, nullptr, 0, buffer, size, CJBig2_DocDecoder::kFile, pause);
  if (!state->decoder) {
    EndDecode(state);
    return JBIG2_MODULE_ERROR;
  }
  CJBig2_Bitmap* page = nullptr;
  const int32_t result = state->decoder->StartFirstPage(&page, pause);
  state->page = page;
  return FileProgress(state, result, width, height, pitch, data, pause);
}

int32_t CCodec_Jbig2Module::FileProgress(CCodec_Jbig2DecodeState* state, int32_t result, int32_t* width,
                                         int32_t* height, int32_t* pitch, uint8_t** data, IZV_PauseCheck* pause) {
  CJBig2_DocDecoder* decoder = state->decoder;
  // A pause returns to the caller only with a page it can be told about: one
  // that exists and whose height is fixed. A page still growing would be
  // reallocated under the caller; until then pause requests go unanswered.
  while (decoder->GetStatus() == JBIG2_MODULE_PAUSED && (!state->page || decoder->IsPageHeightOpen())) {
    result = decoder->Continue(pause);
    if (!state->page) state->page = decoder->TakePage();
  }
  if (!state->page) state->page = decoder->TakePage();
  CJBig2_Bitmap* page = state->page;
  const int32_t status = decoder->GetStatus();
  const bool paused = status == JBIG2_MODULE_PAUSED;
  const bool finished = result == 0 && status == JBIG2_MODULE_FINISHED && page && page->HasPixels();
  if ((paused || finished) && !state->page_handed_out && width) {
    // The block is the caller's from here on; decoding may go on in it.
    *width = page->width;
    *height = page->height;
    *pitch = page->stride;
    *data = page->data;
    page->owned = false;  // nor may it be reallocated: the page no longer grows
    state->page_handed_out = true;
  }
  if (paused) return JBIG2_MODULE_PAUSED;
  EndDecode(state);
  return finished ? JBIG2_MODULE_FINISHED : JBIG2_MODULE_ERROR;
}

int32_t CCodec_Jbig2Module::StartDecodeEmbedded(CCodec_Jbig2DecodeState* state, int32_t width, int32_t height,
                                                const uint8_t* source, uint32_t source_size,
                                                const uint8_t* global_data, uint32_t global_size,
                                                uint8_t* destination, int32_t pitch, IZV_PauseCheck* pause, void*) {
  if (!state) return JBIG2_MODULE_NO_STATE;
  if (state->decoder) return JBIG2_MODULE_ERROR;
  EndDecode(state);
  state->callbacks.ResetAccounting();
  state->file_mode = false;
  state->width = width;
  state->height = height;
  state->source = source;
  state->source_size = source_size;
  state->global_data = global_data;
  state->global_size = global_size;
  state->destination = destination;
  state->pitch = pitch;
  if (!UsableBuffer(width, height, destination, pitch)) return JBIG2_MODULE_ERROR;
  std::memset(destination, 0, static_cast<size_t>(height) * pitch);
  // The bitmap code works on rows padded to whole words: a pitch under that
  // is decoded into a page of our own and copied out at the end.
  uint8_t* target = destination;
  int32_t target_stride = pitch;
  const int32_t stride = CJBig2_Bitmap::StrideFor(width);
  if (pitch < stride) {
    state->internal_page = static_cast<uint8_t*>(
        state->callbacks.AllocateArray(static_cast<uint32_t>(stride), static_cast<uint32_t>(height)));
    if (!state->internal_page) return JBIG2_MODULE_ERROR;
    std::memset(state->internal_page, 0, static_cast<size_t>(stride) * height);
    state->internal_stride = stride;
    target = state->internal_page;
    target_stride = stride;
  }
  state->decoder = CJBig2_DocDecoder::Create(&state->callbacks, global_data, global_size, source, source_size,
                                             CJBig2_DocDecoder::kEmbedded, pause);
  if (!state->decoder) {
    EndDecode(state);
    return JBIG2_MODULE_ERROR;
  }
  const int32_t result = state->decoder->StartIntoBuffer(target, width, height, target_stride, pause);
  return EmbeddedProgress(state, result);
}

int32_t CCodec_Jbig2Module::EmbeddedProgress(CCodec_Jbig2DecodeState* state, int32_t result) {
  const int32_t status = state->decoder->GetStatus();
  if (status == JBIG2_MODULE_PAUSED) return JBIG2_MODULE_PAUSED;
  const bool finished = result == 0 && status == JBIG2_MODULE_FINISHED;
  if (finished) {
    uint8_t* destination = state->destination;
    const int32_t pitch = state->pitch;
    if (state->internal_page) {
      for (int32_t y = 0; y < state->height; ++y) {
        std::memcpy(destination + static_cast<size_t>(y) * pitch,
                    state->internal_page + static_cast<size_t>(y) * state->internal_stride, pitch);
      }
    }
    // The caller takes 1 = white: every byte of its rows, to the last (not
    // only whole words), eight at a time.
    const size_t bytes = static_cast<size_t>(state->height) * pitch;
    size_t i = 0;
    for (; i + 8 <= bytes; i += 8) {
      uint64_t word;
      std::memcpy(&word, destination + i, 8);
      word = ~word;
      std::memcpy(destination + i, &word, 8);
    }
    for (; i < bytes; ++i) destination[i] = static_cast<uint8_t>(~destination[i]);
  }
  EndDecode(state);
  return finished ? JBIG2_MODULE_FINISHED : JBIG2_MODULE_ERROR;
}

int32_t CCodec_Jbig2Module::ContinueDecode(CCodec_Jbig2DecodeState* state, IZV_PauseCheck* pause) {
  if (!state) return JBIG2_MODULE_NO_STATE;
  if (!state->decoder || state->decoder->GetStatus() != JBIG2_MODULE_PAUSED) return JBIG2_MODULE_ERROR;
  const int32_t result = state->decoder->Continue(pause);
  if (state->file_mode) return FileProgress(state, result, nullptr, nullptr, nullptr, nullptr, pause);
  return EmbeddedProgress(state, result);
}
