// Helpers of the JBIG2 decoder tests: a callback module that records what
// the decoder reports, PBM pages, and decoding a whole block to its page.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "codec/jbig2/jbig2_bitmap.h"
#include "codec/jbig2/jbig2_doc_decoder.h"
#include "codec/jbig2/jbig2_module.h"
#include "codec/jbig2/jbig2_module_interface.h"
#include "codec/tests/jbig2_encoder.h"
#include "core/memory_stream.h"

namespace jbig2_test {

using Bytes = std::vector<uint8_t>;

// The core-heap callbacks, keeping every reported text.
class RecordingModule : public CPDF_Jbig2Interface {
 public:
  void ReportError(const char* format, ...) override {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    errors.emplace_back(text);
  }
  void ReportWarning(const char* text) override { warnings.emplace_back(text); }

  bool Reported(const std::string& text) const {
    for (const std::string& error : errors) {
      if (error == text) return true;
    }
    return false;
  }

  std::vector<std::string> errors;
  std::vector<std::string> warnings;
};

// A 1-bit page, rows of (width + 7) / 8 bytes with padding bits 0, 1 = black.
struct Page {
  int32_t width = 0;
  int32_t height = 0;
  Bytes rows;

  bool operator==(const Page& other) const {
    return width == other.width && height == other.height && rows == other.rows;
  }
  int32_t RowBytes() const { return (width + 7) / 8; }
  int32_t Pixel(int32_t x, int32_t y) const { return (rows[y * RowBytes() + x / 8] >> (7 - x % 8)) & 1; }
};

// A raw PBM (P4), or an empty page when it is not one.
inline Page ParsePbm(const Bytes& file) {
  Page page;
  size_t pos = 0;
  auto token = [&]() {
    std::string text;
    while (pos < file.size()) {
      const char c = static_cast<char>(file[pos]);
      if (c == '#') {
        while (pos < file.size() && file[pos] != '\n') ++pos;
      } else if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
        ++pos;
        if (!text.empty()) break;
      } else {
        text += c;
        ++pos;
      }
    }
    return text;
  };
  if (token() != "P4") return page;
  page.width = std::stoi(token());
  page.height = std::stoi(token());
  const size_t size = static_cast<size_t>(page.RowBytes()) * page.height;
  if (file.size() - pos < size) return Page{};
  page.rows.assign(file.begin() + static_cast<std::ptrdiff_t>(pos),
                   file.begin() + static_cast<std::ptrdiff_t>(pos + size));
  // Padding bits are not part of the image (some writers set them).
  if (page.width % 8) {
    for (int32_t y = 0; y < page.height; ++y) {
      page.rows[static_cast<size_t>(y + 1) * page.RowBytes() - 1] &= static_cast<uint8_t>(0xFF << (8 - page.width % 8));
    }
  }
  return page;
}

// A bitmap's pixels as a page (padding bits cleared).
inline Page FromBitmap(const uint8_t* data, int32_t width, int32_t height, int32_t stride) {
  Page page;
  page.width = width;
  page.height = height;
  const int32_t bytes = page.RowBytes();
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = data + static_cast<size_t>(y) * stride;
    page.rows.insert(page.rows.end(), row, row + bytes);
    if (width % 8) page.rows.back() &= static_cast<uint8_t>(0xFF << (8 - width % 8));
  }
  return page;
}

inline Page FromBitmap(const CJBig2_Bitmap* bitmap) {
  if (!bitmap || !bitmap->HasPixels()) return Page{};
  return FromBitmap(bitmap->data, bitmap->width, bitmap->height, bitmap->stride);
}

// A test image as a page.
inline Page PageOf(const TestImage& image) {
  Page page;
  page.width = image.width;
  page.height = image.height;
  page.rows = image.Packed();
  return page;
}

// A pause object that says yes every time and counts how often it was asked.
class AlwaysPause : public IZV_PauseCheck {
 public:
  bool ShouldPause() override {
    ++asked;
    return true;
  }
  int asked = 0;
};

struct Decoded {
  int32_t result = 0;
  int32_t status = 0;
  int32_t pauses = 0;  // times the decoder came back paused
  Page page;
};

// Decodes a file (organisation 0) or an embedded stream (3, with optional
// globals) to its first page, through StartFirstPage and, while it pauses,
// Continue.
inline Decoded DecodeFirstPage(CJBig2_Module* module, const Bytes& data, int32_t organisation,
                               IZV_PauseCheck* pause = nullptr, const Bytes* globals = nullptr) {
  Decoded decoded;
  CJBig2_DocDecoder* decoder = CJBig2_DocDecoder::Create(
      module, globals ? globals->data() : nullptr, globals ? static_cast<uint32_t>(globals->size()) : 0, data.data(),
      static_cast<uint32_t>(data.size()), organisation, pause);
  if (!decoder) {
    decoded.result = -100;
    return decoded;
  }
  CJBig2_Bitmap* page = nullptr;
  decoded.result = decoder->StartFirstPage(&page, pause);
  while (decoder->GetStatus() == 3) {
    ++decoded.pauses;
    decoded.result = decoder->Continue(pause);
  }
  decoded.status = decoder->GetStatus();
  if (!page) page = decoder->TakePage();
  CJBig2_DocDecoder::Destroy(decoder);
  decoded.page = FromBitmap(page);
  CJBig2_Bitmap::Destroy(page);
  return decoded;
}

// What a decode through the module gave: status, the times it came back
// paused, and the page (1 = black).
struct ModuleDecoded {
  int32_t status = 0;
  int32_t pauses = 0;
  Page page;
};

// A whole file through the module's progressive file decode (`pause` null:
// StartDecodeFile runs it to the end), or through DecodeFile when `one_shot`.
inline ModuleDecoded ModuleDecodeFile(ICodec_Jbig2Module* module, const Bytes& file, IZV_PauseCheck* pause,
                                      bool one_shot = false) {
  ModuleDecoded decoded;
  IZV_MemoryStream* stream =
      ZV_CreateMemoryStreamOver(const_cast<uint8_t*>(file.data()), file.size(), false);
  int32_t width = 0;
  int32_t height = 0;
  int32_t pitch = 0;
  uint8_t* data = nullptr;
  if (one_shot) {
    decoded.status = module->DecodeFile(stream, &width, &height, &pitch, &data, nullptr) ? 4 : -1;
  } else {
    CCodec_Jbig2DecodeState* state = module->CreateDecodeState();
    decoded.status = module->StartDecodeFile(state, stream, &width, &height, &pitch, &data, pause, nullptr);
    while (decoded.status == 3) {
      ++decoded.pauses;
      decoded.status = module->ContinueDecode(state, pause);
    }
    module->DestroyDecodeState(state);
  }
  stream->Release();
  if (data) {
    decoded.page = FromBitmap(data, width, height, pitch);
    ZV_Release(data, 0);
  }
  return decoded;
}

// An embedded stream through the module into a buffer of `pitch` bytes a row;
// the page comes back with 1 = black again (the module gives 1 = white).
inline ModuleDecoded ModuleDecodeEmbedded(ICodec_Jbig2Module* module, const Bytes& stream, const Bytes* globals,
                                          int32_t width, int32_t height, int32_t pitch, IZV_PauseCheck* pause,
                                          bool one_shot = false) {
  ModuleDecoded decoded;
  Bytes buffer(static_cast<size_t>(pitch) * height, 0x5A);
  const uint8_t* global_data = globals ? globals->data() : nullptr;
  const auto global_size = static_cast<uint32_t>(globals ? globals->size() : 0);
  if (one_shot) {
    decoded.status = module->DecodeEmbedded(width, height, stream.data(), static_cast<uint32_t>(stream.size()),
                                            global_data, global_size, buffer.data(), pitch, nullptr)
                         ? 4
                         : -1;
  } else {
    CCodec_Jbig2DecodeState* state = module->CreateDecodeState();
    decoded.status =
        module->StartDecodeEmbedded(state, width, height, stream.data(), static_cast<uint32_t>(stream.size()),
                                    global_data, global_size, buffer.data(), pitch, pause, nullptr);
    while (decoded.status == 3) {
      ++decoded.pauses;
      decoded.status = module->ContinueDecode(state, pause);
    }
    module->DestroyDecodeState(state);
  }
  for (uint8_t& byte : buffer) byte = static_cast<uint8_t>(~byte);
  decoded.page = FromBitmap(buffer.data(), width, height, pitch);
  return decoded;
}

// The page jbig2dec (the Debian program) decodes from a file, or an empty
// page when it gives none.
inline Page Jbig2decPage(const Bytes& file) {
  char in_name[] = "/tmp/zv_jbig2_in_XXXXXX";
  const int fd = mkstemp(in_name);
  if (fd < 0) return Page{};
  FILE* in = fdopen(fd, "wb");
  std::fwrite(file.data(), 1, file.size(), in);
  std::fclose(in);
  const std::string out_name = std::string(in_name) + ".pbm";
  const std::string command = "jbig2dec -q -t pbm -o " + out_name + " " + in_name + " > /dev/null 2>&1";
  Page page;
  if (std::system(command.c_str()) == 0) {
    std::ifstream out(out_name, std::ios::binary);
    page = ParsePbm(Bytes(std::istreambuf_iterator<char>(out), std::istreambuf_iterator<char>()));
  }
  std::remove(in_name);
  std::remove(out_name.c_str());
  return page;
}

}  // namespace jbig2_test
