// Shared pieces of the font tests: the graphics module for the length of a
// test, the Debian fonts they read, a counting file over bytes in memory, and
// outlines as point lists.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "core/stream.h"
#include "core/tests/oracle_tools.h"
#include "graphics/font_repository.h"
#include "graphics/graphics_module.h"
#include "graphics/path.h"

namespace font_test {

constexpr const char* kUrw = "/usr/share/fonts/opentype/urw-base35/";
constexpr const char* kLiberation = "/usr/share/fonts/truetype/liberation2/";
constexpr const char* kMicroHei = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

// The standard font files behind programs 0 to 13.
inline const std::vector<std::string>& StandardFontFiles() {
  static const std::vector<std::string> files = {
      "NimbusMonoPS-Regular", "NimbusMonoPS-Bold",      "NimbusMonoPS-BoldItalic", "NimbusMonoPS-Italic",
      "NimbusSans-Regular",   "NimbusSans-Bold",        "NimbusSans-BoldItalic",   "NimbusSans-Italic",
      "NimbusRoman-Regular",  "NimbusRoman-Bold",       "NimbusRoman-BoldItalic",  "NimbusRoman-Italic",
      "StandardSymbolsPS",    "D050000L"};
  return files;
}

inline std::string Python() { return ZV_FONTTOOLS_PYTHON; }

// Skips the test when fontTools cannot be run (a failure under CI).
#define ZV_REQUIRE_FONTTOOLS()                                                                      \
  do {                                                                                              \
    if (!oracle::Run("'" + font_test::Python() + "' -c 'import fontTools' 2>/dev/null")) {          \
      if (std::getenv("CI")) FAIL() << "python3-fonttools is missing";                              \
      GTEST_SKIP() << "python3-fonttools is missing";                                               \
    }                                                                                               \
  } while (0)

// The graphics module for the length of a test.
class ModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CZV_GraphicsModule::Create();
    ASSERT_NE(CZV_GraphicsModule::Get(), nullptr);
    repository_ = CZV_GraphicsModule::Get()->GetFontRepository();
    ASSERT_NE(repository_, nullptr);
  }
  void TearDown() override { CZV_GraphicsModule::Destroy(); }

  // A face of built-in program `index` (the repository keeps the data).
  FT_Face StandardFace(int32_t index) {
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    if (!repository_->GetStandardFontData(index, &data, &size)) return nullptr;
    return repository_->LoadFaceFromMemory(data, size, 0);
  }

  static void DoneFace(FT_Face face) {
    CZV_LockGuard guard(ZV_GetFontLock());
    FT_Done_Face(face);
  }

  CZV_FontRepository* repository_ = nullptr;
};

// A copy of the bytes from the core memory manager, for the repository to own.
inline uint8_t* CoreCopy(const oracle::Bytes& bytes) {
  uint8_t* copy = static_cast<uint8_t*>(ZV_Allocate(bytes.size(), 1, 0));
  std::copy(bytes.begin(), bytes.end(), copy);
  return copy;
}

// A file over bytes in memory that counts its reads.
class CountingFile final : public IZV_FileRead {
 public:
  explicit CountingFile(oracle::Bytes bytes) : bytes_(std::move(bytes)) {}
  void Release() override {}
  bool IsEOF() override { return position_ >= GetSize(); }
  int32_t GetPosition() override { return position_; }
  size_t ReadBlock(void* buffer, size_t size) override {
    const size_t left = bytes_.size() - static_cast<size_t>(position_);
    const size_t n = size < left ? size : left;
    if (n) std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += static_cast<int32_t>(n);
    return n;
  }
  int32_t GetSize() override { return static_cast<int32_t>(bytes_.size()); }
  bool SetRange(int32_t, int32_t) override { return false; }
  void ClearRange() override {}
  bool ReadBlockAt(void* buffer, int32_t offset, size_t size) override {
    ++reads;
    if (!ZV_FitsWithin(offset, size, GetSize())) return false;
    if (size) std::memcpy(buffer, bytes_.data() + offset, size);
    return true;
  }

  int reads = 0;

 private:
  oracle::Bytes bytes_;
  int32_t position_ = 0;
};

// One point of an outline: 'M', 'L' or 'C', em units, and whether it closes
// its figure.
struct Point {
  char kind;
  double x, y;
  bool close;
};
using Outline = std::vector<Point>;

inline Outline FromPath(const CZV_Path* path) {
  Outline out;
  if (!path) return out;
  for (int32_t i = 0; i < path->GetPointCount(); ++i) {
    const ZV_PathPoint& p = path->GetPoints()[i];
    const int32_t type = p.flags & ZV_PT_TYPE;
    out.push_back({type == ZV_PT_MOVETO ? 'M' : type == ZV_PT_LINETO ? 'L' : 'C', p.x, p.y,
                   (p.flags & ZV_PT_CLOSEFIGURE) != 0});
  }
  return out;
}

// The outlines font_outlines.py prints, in em units, by glyph index.
inline std::vector<Outline> ReadFontToolsOutlines(const std::string& font, int face_index = 0,
                                                  const std::string& location = "") {
  const std::string command = "'" + Python() + "' '" + ZV_SOURCE_DIR + "/graphics/tests/font_outlines.py' '" + font +
                              "' " + std::to_string(face_index) + (location.empty() ? "" : " " + location);
  const std::string text = oracle::Capture(command);
  std::vector<Outline> outlines;
  size_t at = 0;
  double upem = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    if (line.rfind("upem ", 0) == 0) {
      upem = std::stod(line.substr(5));
      continue;
    }
    std::istringstream words(line);
    int gid = 0;
    words >> gid;
    Outline outline;
    std::string kind;
    while (words >> kind) {
      if (kind == "Z") {
        outline.back().close = true;
        continue;
      }
      double x = 0, y = 0;
      words >> x >> y;
      outline.push_back({kind[0], x / upem, y / upem, false});
    }
    outlines.push_back(outline);
  }
  return outlines;
}

// Empty when the outlines agree point by point within the tolerance (em
// units), else what differs first.
inline std::string CompareOutlines(const Outline& ours, const Outline& theirs, double tolerance) {
  if (ours.size() != theirs.size())
    return "point counts " + std::to_string(ours.size()) + " and " + std::to_string(theirs.size());
  for (size_t i = 0; i < ours.size(); ++i) {
    const Point& a = ours[i];
    const Point& b = theirs[i];
    if (a.kind != b.kind || a.close != b.close || std::fabs(a.x - b.x) > tolerance ||
        std::fabs(a.y - b.y) > tolerance) {
      char text[200];
      std::snprintf(text, sizeof text, "point %zu: ours %c%s (%.6f, %.6f), theirs %c%s (%.6f, %.6f)", i, a.kind,
                    a.close ? "z" : "", a.x, a.y, b.kind, b.close ? "z" : "", b.x, b.y);
      return text;
    }
  }
  return "";
}

// FreeType's outline of the load GetGlyphPath makes for a face without a
// substitution record, read by plain callbacks: quadratics become cubics by
// the integer rule, figures of one point are left out, and the last point of
// each figure closes it.
struct PlainReader {
  Outline points;
  long cx = 0, cy = 0;

  void Add(char kind, long x, long y) { points.push_back({kind, x / 4096.0, y / 4096.0, false}); }
  void EndFigure() {
    const size_t n = points.size();
    if (n >= 2 && points[n - 2].kind == 'M' && points[n - 1].x == points[n - 2].x &&
        points[n - 1].y == points[n - 2].y) {
      points.resize(n - 2);
    } else if (n > 0) {
      points.back().close = true;
    }
  }
};

// `embolden` (26.6) is applied to the loaded outline as FT_Outline_Embolden.
inline Outline FreeTypeOutline(FT_Face face, uint32_t glyph, long embolden = 0) {
  static const FT_Outline_Funcs kFuncs = {
      [](const FT_Vector* to, void* user) {
        PlainReader* r = static_cast<PlainReader*>(user);
        if (!r->points.empty()) r->EndFigure();
        r->Add('M', to->x, to->y);
        r->cx = to->x, r->cy = to->y;
        return 0;
      },
      [](const FT_Vector* to, void* user) {
        PlainReader* r = static_cast<PlainReader*>(user);
        r->Add('L', to->x, to->y);
        r->cx = to->x, r->cy = to->y;
        return 0;
      },
      [](const FT_Vector* c, const FT_Vector* to, void* user) {
        PlainReader* r = static_cast<PlainReader*>(user);
        r->Add('C', r->cx + (c->x - r->cx) * 2 / 3, r->cy + (c->y - r->cy) * 2 / 3);
        r->Add('C', c->x + (to->x - c->x) / 3, c->y + (to->y - c->y) / 3);
        r->Add('C', to->x, to->y);
        r->cx = to->x, r->cy = to->y;
        return 0;
      },
      [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
        PlainReader* r = static_cast<PlainReader*>(user);
        r->Add('C', c1->x, c1->y);
        r->Add('C', c2->x, c2->y);
        r->Add('C', to->x, to->y);
        r->cx = to->x, r->cy = to->y;
        return 0;
      },
      0, 0};
  PlainReader reader;
  FT_Set_Pixel_Sizes(face, 0, 64);
  FT_Int32 flags = FT_LOAD_NO_BITMAP;
  if (!FT_IS_SFNT(face)) flags |= FT_LOAD_NO_HINTING;
  if (FT_Load_Glyph(face, glyph, flags) != 0) return reader.points;
  if (embolden) FT_Outline_Embolden(&face->glyph->outline, embolden);
  FT_Outline_Decompose(&face->glyph->outline, &kFuncs, &reader);
  if (!reader.points.empty()) reader.EndFigure();
  return reader.points;
}

}  // namespace font_test
