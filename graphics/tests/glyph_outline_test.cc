#include "graphics/glyph_outline.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MULTIPLE_MASTERS_H
#include FT_OUTLINE_H

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "graphics/font_face.h"
#include "graphics/tests/font_fixtures.h"

namespace {

using font_test::Outline;
using oracle::Bytes;
using PathPtr = std::unique_ptr<CZV_Path>;

TEST(GlyphOutlineTest, SlantOfAnItalicAngle) {
  const struct {
    int32_t angle, slant;
  } cases[] = {
      {0, 0},     {-1, 2},   {-12, 21},          {-29, 55},          {-30, 58},  {-90, 58},
      {INT_MIN, 58},
      // Left-leaning angles shear the other way by the same amount.
      {1, -2},    {12, -21}, {29, -55},          {30, -58},          {INT_MAX, -58},
  };
  for (const auto& c : cases) EXPECT_EQ(ZV_SlantForAngle(c.angle), c.slant) << c.angle;
  EXPECT_EQ(ZV_SlantForAngle(-12) * 65536 / 100, 13762);
}

TEST(GlyphOutlineTest, EmboldeningStrength) {
  const struct {
    int32_t weight, charset, strength;
  } cases[] = {
      {400, 0, 0},     {0, 0, 0},          {-700, 0, 0},     {401, 0, 0},  {410, 0, 6},
      {700, 0, 70},    {700, 128, 171},    {410, 128, 0},    {1399, 0, 106}, {1399, 128, 214},
      // Past the tables: their last entry.
      {1400, 0, 106},  {1400, 128, 214},   {INT_MAX, 0, 106}, {INT_MAX, 128, 214},
  };
  for (const auto& c : cases) EXPECT_EQ(ZV_EmboldenStrength(c.weight, c.charset), c.strength) << c.weight;
}

TEST(GlyphOutlineTest, QuadraticToCubicRule) {
  const struct {
    ZV_OutlinePoint p0, control, end, c1, c2;
  } cases[] = {
      {{0, 0}, {64, 128}, {128, 0}, {42, 85}, {85, 86}},
      // Integer division truncates toward zero.
      {{0, 0}, {-64, -128}, {-128, 0}, {-42, -85}, {-85, -86}},
      {{100, 100}, {100, 100}, {100, 100}, {100, 100}, {100, 100}},
  };
  for (const auto& c : cases) {
    ZV_OutlinePoint c1, c2;
    ZV_ConicToCubic(c.p0, c.control, c.end, &c1, &c2);
    EXPECT_EQ(c1.x, c.c1.x);
    EXPECT_EQ(c1.y, c.c1.y);
    EXPECT_EQ(c2.x, c.c2.x);
    EXPECT_EQ(c2.y, c.c2.y);
  }
}

TEST(GlyphOutlineTest, DegenerateFiguresAreDropped) {
  const int32_t M = ZV_PT_MOVETO, L = ZV_PT_LINETO, C = ZV_PT_BEZIERTO;
  const ZV_PathPoint square[] = {{0, 0, M}, {1, 0, L}, {1, 1, L}, {0, 0, L | ZV_PT_CLOSEFIGURE}};
  auto with = [&](std::vector<ZV_PathPoint> tail) {
    std::vector<ZV_PathPoint> points(std::begin(square), std::end(square));
    points.insert(points.end(), tail.begin(), tail.end());
    return points;
  };
  const struct {
    const char* name;
    std::vector<ZV_PathPoint> points;
    int32_t kept;
  } cases[] = {
      {"move and a line back to it", with({{5, 5, M}, {5, 5, L}}), 4},
      {"move and a curve that stays", with({{5, 5, M}, {5, 5, C}, {5, 5, C}, {5, 5, C}}), 4},
      {"both, the line figure last", with({{5, 5, M}, {5, 5, C}, {5, 5, C}, {5, 5, C}, {6, 6, M}, {6, 6, L}}), 4},
      {"a line that moves", with({{5, 5, M}, {6, 5, L}}), 6},
      {"a curve with one point elsewhere", with({{5, 5, M}, {5, 5, C}, {5, 6, C}, {5, 5, C}}), 8},
      {"a lone move", with({{5, 5, M}}), 5},
      {"nothing", {}, 0},
      {"only the degenerate figure", {{5, 5, M}, {5, 5, L}}, 0},
  };
  for (const auto& c : cases) {
    std::vector<ZV_PathPoint> points = c.points;
    int32_t count = static_cast<int32_t>(points.size());
    ZV_DropDegenerateFigure(points.data(), &count);
    EXPECT_EQ(count, c.kept) << c.name;
  }
}

// The points as FreeType's own FT_Outline_Decompose gives the segments, each
// written as the engine writes it: the plain route the in-place walk must
// match. False when FreeType refuses the outline.
bool DecomposeThroughFreeType(FT_Outline& outline, std::vector<ZV_PathPoint>* points) {
  struct Sink {
    std::vector<ZV_PathPoint>* points;
    ZV_OutlinePoint current;
    void Add(long x, long y, int32_t flags) { points->push_back({x / 4096.0f, y / 4096.0f, flags}); }
    void EndFigure() {
      int32_t count = static_cast<int32_t>(points->size());
      ZV_DropDegenerateFigure(points->data(), &count);
      points->resize(static_cast<size_t>(count));
      if (count > 0) points->back().flags |= ZV_PT_CLOSEFIGURE;
    }
  };
  static const FT_Outline_Funcs kFuncs = {
      [](const FT_Vector* to, void* user) {
        Sink* sink = static_cast<Sink*>(user);
        sink->EndFigure();
        sink->Add(to->x, to->y, ZV_PT_MOVETO);
        sink->current = {to->x, to->y};
        return 0;
      },
      [](const FT_Vector* to, void* user) {
        Sink* sink = static_cast<Sink*>(user);
        sink->Add(to->x, to->y, ZV_PT_LINETO);
        sink->current = {to->x, to->y};
        return 0;
      },
      [](const FT_Vector* c, const FT_Vector* to, void* user) {
        Sink* sink = static_cast<Sink*>(user);
        ZV_OutlinePoint c1, c2;
        ZV_ConicToCubic(sink->current, {c->x, c->y}, {to->x, to->y}, &c1, &c2);
        sink->Add(c1.x, c1.y, ZV_PT_BEZIERTO);
        sink->Add(c2.x, c2.y, ZV_PT_BEZIERTO);
        sink->Add(to->x, to->y, ZV_PT_BEZIERTO);
        sink->current = {to->x, to->y};
        return 0;
      },
      [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
        Sink* sink = static_cast<Sink*>(user);
        sink->Add(c1->x, c1->y, ZV_PT_BEZIERTO);
        sink->Add(c2->x, c2->y, ZV_PT_BEZIERTO);
        sink->Add(to->x, to->y, ZV_PT_BEZIERTO);
        sink->current = {to->x, to->y};
        return 0;
      },
      0, 0};
  Sink sink = {points, {0, 0}};
  points->clear();
  if (FT_Outline_Decompose(&outline, &kFuncs, &sink) != 0) return false;
  sink.EndFigure();
  return true;
}

// Random outlines of every tag (on, conic, cubic and the unused fourth),
// contours of one point up, repeated points, odd coordinates whose halves
// truncate: the walk gives FreeType's segments point for point, and refuses
// what FreeType refuses.
TEST(GlyphOutlineTest, WalkMatchesFreeTypesDecomposition) {
  std::mt19937 random(67);
  int refused = 0, compared = 0;
  for (int round = 0; round < 20000; ++round) {
    const int n_points = 1 + static_cast<int>(random() % 24);
    std::vector<FT_Vector> at(static_cast<size_t>(n_points));
    std::vector<char> tags(static_cast<size_t>(n_points));
    // Mostly valid outlines: cubic control points in pairs, few stray tags.
    const bool strict = random() % 4 != 0;
    for (int i = 0; i < n_points; ++i) {
      const long range = random() % 2 ? 7 : 200000;
      at[i] = {static_cast<FT_Pos>(random() % (2 * range + 1)) - range,
               static_cast<FT_Pos>(random() % (2 * range + 1)) - range};
      if (i > 0 && random() % 5 == 0) at[i] = at[i - 1];
      tags[i] = static_cast<char>(strict ? (random() % 3 == 0 ? FT_CURVE_TAG_ON : FT_CURVE_TAG_CONIC) : random() % 4);
    }
    if (strict) {
      for (int i = 0; i + 2 < n_points; ++i) {
        if (random() % 6 == 0) tags[i] = tags[i + 1] = FT_CURVE_TAG_CUBIC, tags[i + 2] = FT_CURVE_TAG_ON;
      }
    }
    std::vector<short> contours;
    for (int i = 0; i < n_points; ++i)
      if (i == n_points - 1 || random() % 4 == 0) contours.push_back(static_cast<short>(i));
    FT_Outline outline = {};
    outline.n_points = static_cast<short>(n_points);
    outline.n_contours = static_cast<short>(contours.size());
    outline.points = at.data();
    outline.tags = tags.data();
    outline.contours = contours.data();

    std::vector<ZV_PathPoint> theirs;
    const bool accepted = DecomposeThroughFreeType(outline, &theirs);
    const int64_t bound = ZV_OutlinePointBound(outline);
    std::vector<ZV_PathPoint> ours(static_cast<size_t>(bound));
    const int32_t count = ZV_OutlineToPoints(outline, ours.data(), static_cast<int32_t>(bound));
    SCOPED_TRACE(round);
    if (!accepted) {
      ++refused;
      EXPECT_EQ(count, -1);
      continue;
    }
    ++compared;
    ASSERT_EQ(count, static_cast<int32_t>(theirs.size()));
    ASSERT_EQ(std::memcmp(ours.data(), theirs.data(), theirs.size() * sizeof(ZV_PathPoint)), 0);
    // One point short of what it needs: refused, nothing written past.
    if (count > 0) {
      std::vector<ZV_PathPoint> small(static_cast<size_t>(count) - 1);
      EXPECT_LE(ZV_OutlineToPoints(outline, small.data(), count - 1), count - 1);
    }
  }
  EXPECT_GT(refused, 1000);
  EXPECT_GT(compared, 4000);
}

// Contour ends that go backwards or past the points are refused.
TEST(GlyphOutlineTest, WalkRefusesContoursOutsideThePoints) {
  FT_Vector at[3] = {{0, 0}, {64, 0}, {64, 64}};
  char tags[3] = {FT_CURVE_TAG_ON, FT_CURVE_TAG_ON, FT_CURVE_TAG_ON};
  ZV_PathPoint points[16];
  for (const std::vector<short>& contours : {std::vector<short>{3}, std::vector<short>{1, 0}, std::vector<short>{-1}}) {
    FT_Outline outline = {};
    outline.n_points = 3;
    outline.n_contours = static_cast<short>(contours.size());
    outline.points = at;
    outline.tags = tags;
    outline.contours = const_cast<short*>(contours.data());
    EXPECT_EQ(ZV_OutlineToPoints(outline, points, 16), -1) << contours[0];
  }
}

class GlyphPathTest : public font_test::ModuleTest {
 protected:
  // A face over built-in program `index` (the face releases its FreeType
  // face), or over a file's bytes (kept by the test).
  std::unique_ptr<CZV_FontFace> Face(int32_t index) {
    std::unique_ptr<CZV_FontFace> face(new CZV_FontFace);
    face->SetFace(StandardFace(index), false);
    return face;
  }
  std::unique_ptr<CZV_FontFace> Face(const Bytes& bytes) {
    std::unique_ptr<CZV_FontFace> face(new CZV_FontFace);
    face->SetFace(repository_->LoadFaceFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), 0), false);
    return face;
  }
  static uint32_t Glyph(CZV_FontFace& face, char32_t code) { return FT_Get_Char_Index(face.GetFace(), code); }
  static ZV_SubstRecord* Record(uint32_t flags, int32_t weight, int32_t angle, int32_t charset = 0) {
    ZV_SubstRecord* record = new ZV_SubstRecord;
    record->flags = flags;
    record->weight = weight;
    record->italic_angle = angle;
    record->charset = charset;
    return record;
  }
};

// A slant is a shear of the unslanted outline: x by the height for
// horizontal faces, y by the x position for vertical ones.
TEST_F(GlyphPathTest, SlantShearsTheOutline) {
  std::unique_ptr<CZV_FontFace> face = Face(4);  // unhinted CFF
  const uint32_t glyph = Glyph(*face, 'H');
  PathPtr upright(face->GetGlyphPath(glyph, 0));
  ASSERT_NE(upright, nullptr);
  // A transform set on the face before is back after each load.
  FT_Matrix before = {0x10000, 0x1000, 0, 0x10000};
  FT_Vector delta = {64, 0};
  FT_Set_Transform(face->GetFace(), &before, &delta);
  const struct {
    int32_t angle;
    bool vertical;
    double shear;
  } cases[] = {
      {-12, false, 13762 / 65536.0}, {12, false, -13762 / 65536.0}, {-40, false, 38010 / 65536.0},
      {-12, true, 13762 / 65536.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.angle);
    face->SetSubstRecord(Record(0, 0, c.angle));
    face->SetVertical(c.vertical);
    PathPtr slanted(face->GetGlyphPath(glyph, 0));
    ASSERT_NE(slanted, nullptr);
    ASSERT_EQ(slanted->GetPointCount(), upright->GetPointCount());
    for (int32_t i = 0; i < upright->GetPointCount(); ++i) {
      const ZV_PathPoint& p = upright->GetPoints()[i];
      const ZV_PathPoint& q = slanted->GetPoints()[i];
      const double x = c.vertical ? p.x : p.x + p.y * c.shear;
      const double y = c.vertical ? p.y - p.x * c.shear : p.y;
      EXPECT_NEAR(q.x, x, 2.0 / 4096) << i;
      EXPECT_NEAR(q.y, y, 2.0 / 4096) << i;
      EXPECT_EQ(q.flags, p.flags);
    }
    FT_Matrix after;
    FT_Vector after_delta;
    FT_Get_Transform(face->GetFace(), &after, &after_delta);
    EXPECT_EQ(after.xy, before.xy);
    EXPECT_EQ(after_delta.x, delta.x);
  }
}

// Emboldening as FreeType's own FT_Outline_Embolden does it with the
// strength of the table, exactly; none for the multiple-master flag.
TEST_F(GlyphPathTest, EmboldeningFollowsTheTables) {
  const Bytes sans = oracle::ReadFile(std::string(font_test::kLiberation) + "LiberationSans-Regular.ttf");
  std::unique_ptr<CZV_FontFace> face = Face(sans);
  const struct {
    int32_t weight, charset;
    uint32_t flags;
    long strength;
  } cases[] = {{700, 0, 0, 70}, {700, 128, 0, 171}, {1400, 0, 0, 106}, {5000, 128, 0, 214}, {400, 0, 0, 0}};
  for (const char32_t code : {U'a', U'R', U'&'}) {
    const uint32_t glyph = Glyph(*face, code);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.weight);
      face->SetSubstRecord(Record(c.flags, c.weight, 0, c.charset));
      PathPtr path(face->GetGlyphPath(glyph, 0));
      EXPECT_EQ(font_test::CompareOutlines(font_test::FromPath(path.get()),
                                           font_test::FreeTypeOutline(face->GetFace(), glyph, c.strength), 0),
                "");
    }
  }
}

// Outlines come at 64 pixels to the em whatever size the face was left at.
TEST_F(GlyphPathTest, OutlinesAreInEmUnitsAtAnyFaceSize) {
  const Bytes sans = oracle::ReadFile(std::string(font_test::kLiberation) + "LiberationSans-Regular.ttf");
  std::unique_ptr<CZV_FontFace> face = Face(sans);
  const uint32_t glyph = Glyph(*face, 'g');
  PathPtr first(face->GetGlyphPath(glyph, 0));
  ASSERT_NE(first, nullptr);
  for (const FT_UInt pixels : {12u, 64u, 200u}) {
    FT_Set_Pixel_Sizes(face->GetFace(), 0, pixels);
    PathPtr again(face->GetGlyphPath(glyph, 0));
    EXPECT_EQ(font_test::CompareOutlines(font_test::FromPath(again.get()), font_test::FromPath(first.get()), 0), "")
        << pixels;
    EXPECT_EQ(face->GetFace()->size->metrics.y_ppem, 64);
  }
}

TEST_F(GlyphPathTest, GlyphsWithoutOutlines) {
  std::unique_ptr<CZV_FontFace> face = Face(8);
  EXPECT_EQ(face->GetGlyphPath(0xFFFFFFFF, 0), nullptr);
  EXPECT_EQ(face->GetGlyphPath(static_cast<uint32_t>(face->GetFace()->num_glyphs), 0), nullptr);
  EXPECT_EQ(face->GetGlyphPath(Glyph(*face, ' '), 0), nullptr);  // draws nothing
  PathPtr path(face->GetGlyphPath(Glyph(*face, 'O'), 0));
  ASSERT_NE(path, nullptr);
  // Two closed figures, each starting with a move, in em units.
  int moves = 0, closes = 0;
  for (int32_t i = 0; i < path->GetPointCount(); ++i) {
    moves += (path->GetPoints()[i].flags & ZV_PT_TYPE) == ZV_PT_MOVETO;
    closes += (path->GetPoints()[i].flags & ZV_PT_CLOSEFIGURE) != 0;
  }
  EXPECT_EQ(moves, 2);
  EXPECT_EQ(closes, 2);
  const CZV_FloatBox box = path->GetBoundingBox();
  EXPECT_GT(box.top, 0.6f);
  EXPECT_LT(box.top, 0.8f);
}

// A glyph made of one lone point draws nothing: no outline, and nothing
// written before the start of the points.
TEST_F(GlyphPathTest, GlyphOfALonePoint) {
  ZV_REQUIRE_FONTTOOLS();
  oracle::ScratchFolder folder;
  const std::string script =
      "import sys\n"
      "from fontTools.ttLib import TTFont\n"
      "from fontTools.ttLib.tables._g_l_y_f import Glyph, GlyphCoordinates\n"
      "font = TTFont(sys.argv[1])\n"
      "glyph = Glyph()\n"
      "glyph.numberOfContours = 1\n"
      "glyph.coordinates = GlyphCoordinates([(100, 100)])\n"
      "glyph.endPtsOfContours = [0]\n"
      "glyph.flags = bytearray([1])\n"
      "glyph.program = font['glyf']['A'].program.__class__()\n"
      "glyph.program.fromBytecode(b'')\n"
      "font['glyf']['A'] = glyph\n"
      "font.save(sys.argv[2])\n";
  oracle::WriteText(folder / "lone.py", script);
  ASSERT_TRUE(oracle::Run("'" + font_test::Python() + "' '" + (folder / "lone.py") + "' '" +
                          font_test::kLiberation + "LiberationSans-Regular.ttf' '" + (folder / "lone.ttf") + "'"));
  const Bytes bytes = oracle::ReadFile(folder / "lone.ttf");
  std::unique_ptr<CZV_FontFace> face = Face(bytes);
  ASSERT_NE(face->GetFace(), nullptr);
  const uint32_t glyph = Glyph(*face, 'A');
  EXPECT_EQ(FT_Load_Glyph(face->GetFace(), glyph, FT_LOAD_NO_BITMAP), 0);
  EXPECT_EQ(face->GetFace()->glyph->outline.n_points, 1);
  EXPECT_EQ(face->GetGlyphPath(glyph, 0), nullptr);
}

class MultipleMasterTest : public GlyphPathTest {
 protected:
  // The face's current design coordinates in whole units.
  static std::pair<long, long> Coordinates(CZV_FontFace& face) {
    FT_Fixed coordinates[2] = {};
    EXPECT_EQ(FT_Get_Var_Design_Coordinates(face.GetFace(), 2, coordinates), 0);
    return {coordinates[0] / 65536, coordinates[1] / 65536};
  }
  // The glyph's advance at the current coordinates, in thousandths of an em.
  static long Advance(CZV_FontFace& face, uint32_t glyph) {
    EXPECT_EQ(FT_Load_Glyph(face.GetFace(), glyph, FT_LOAD_NO_SCALE | FT_LOAD_IGNORE_TRANSFORM), 0);
    return face.GetFace()->glyph->advance.x * 1000 / face.GetFace()->units_per_EM;
  }
};

// The width coordinate found makes the glyph as wide as asked, within a
// thousandth of an em.
TEST_F(MultipleMasterTest, WidthCoordinateMatchesTheRequestedAdvance) {
  int matched = 0;
  for (int32_t index : {14, 15}) {
    std::unique_ptr<CZV_FontFace> face = Face(index);
    // A transform left on the face by someone else changes nothing.
    FT_Matrix wide = {0x20000, 0, 0, 0x10000};
    if (index == 15) FT_Set_Transform(face->GetFace(), &wide, nullptr);
    for (const char32_t code : {U'H', U'l', U'W', U'e'}) {
      const uint32_t glyph = Glyph(*face, code);
      for (const int32_t width : {300, 480, 600, 722, 777, 1000, 1300}) {
        for (const int32_t weight : {0, 700}) {
          face->SetSubstRecord(Record(ZV_SUBST_MULTIPLE_MASTER, weight, 0));
          PathPtr path(face->GetGlyphPath(glyph, width));
          ASSERT_NE(path, nullptr);
          const auto [weight_coordinate, width_coordinate] = Coordinates(*face);
          EXPECT_EQ(weight_coordinate, weight ? weight : index == 14 ? 320 : 400);
          // Within the axis' reach the advance is the width asked for.
          if (width_coordinate > 5000 && width_coordinate < 20000) {
            EXPECT_NEAR(Advance(*face, glyph), width, 1) << index << " " << static_cast<char>(code) << " " << width;
            ++matched;
          } else {
            // Beyond the axis' reach: its nearest end.
            EXPECT_TRUE(width_coordinate == 5000 || width_coordinate == 20000) << width_coordinate;
          }
        }
      }
    }
    // Width 0 is the width axis' default.
    face->SetSubstRecord(Record(ZV_SUBST_MULTIPLE_MASTER, 0, 0));
    PathPtr path(face->GetGlyphPath(Glyph(*face, 'H'), 0));
    EXPECT_EQ(Coordinates(*face).second, 10000);
  }
  EXPECT_GT(matched, 70);  // of 112
}

// At a weight, the outline is the one fontTools' instancer makes of the font
// at that weight: the weight axis moves the outline as it says.
TEST_F(MultipleMasterTest, WeightMovesTheOutlineAsTheAxisSays) {
  ZV_REQUIRE_FONTTOOLS();
  const struct {
    int32_t index;
    const char* file;
    int32_t weight;
  } cases[] = {{15, "ZelvoSans", 700}, {15, "ZelvoSans", 300}, {14, "ZelvoSerif", 560}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.weight);
    const std::vector<Outline> theirs = font_test::ReadFontToolsOutlines(
        std::string(ZV_SOURCE_DIR) + "/data/fonts/" + c.file + ".ttf", 0,
        "WGHT=" + std::to_string(c.weight) + ",WDTH=10000");
    std::unique_ptr<CZV_FontFace> face = Face(c.index);
    ASSERT_EQ(static_cast<long>(theirs.size()), face->GetFace()->num_glyphs);
    face->SetSubstRecord(Record(ZV_SUBST_MULTIPLE_MASTER, c.weight, 0));
    int mismatches = 0;
    for (uint32_t glyph = 0; glyph < theirs.size(); ++glyph) {
      PathPtr path(face->GetGlyphPath(glyph, 0));
      // Interpolated in whole font units (a thousandth of an em) by each.
      const std::string difference =
          font_test::CompareOutlines(font_test::FromPath(path.get()), theirs[glyph], 1.0 / 1000 + 1.0 / 4096);
      if (!difference.empty() && ++mismatches <= 5) ADD_FAILURE() << "glyph " << glyph << ": " << difference;
    }
    EXPECT_EQ(mismatches, 0);
  }
}

// A face of one axis, or none, keeps its coordinates: there is no width axis
// to read.
TEST_F(MultipleMasterTest, FacesWithoutTwoAxesAreLeftAlone) {
  ZV_REQUIRE_FONTTOOLS();
  oracle::ScratchFolder folder;
  const std::string script =
      "import sys\n"
      "from fontTools.ttLib import TTFont\n"
      "from fontTools.varLib.instancer import instantiateVariableFont\n"
      "font = instantiateVariableFont(TTFont(sys.argv[1]), {'WDTH': 10000})\n"
      "font.save(sys.argv[2])\n";
  oracle::WriteText(folder / "pin.py", script);
  ASSERT_TRUE(oracle::Run("'" + font_test::Python() + "' '" + (folder / "pin.py") + "' '" + ZV_SOURCE_DIR +
                          "/data/fonts/ZelvoSans.ttf' '" + (folder / "one.ttf") + "'"));
  const Bytes one_axis = oracle::ReadFile(folder / "one.ttf");
  std::unique_ptr<CZV_FontFace> face = Face(one_axis);
  ASSERT_NE(face->GetFace(), nullptr);
  FT_MM_Var* axes = nullptr;
  ASSERT_EQ(FT_Get_MM_Var(face->GetFace(), &axes), 0);
  EXPECT_EQ(axes->num_axis, 1u);
  FT_Done_MM_Var(face->GetFace()->glyph->library, axes);
  face->SetSubstRecord(Record(ZV_SUBST_MULTIPLE_MASTER, 700, 0));
  PathPtr path(face->GetGlyphPath(Glyph(*face, 'H'), 600));
  ASSERT_NE(path, nullptr);
  FT_Fixed coordinate = 0;
  ASSERT_EQ(FT_Get_Var_Design_Coordinates(face->GetFace(), 1, &coordinate), 0);
  EXPECT_EQ(coordinate, 400 * 65536);  // the default, untouched
  // A face that is no variable font at all.
  std::unique_ptr<CZV_FontFace> plain = Face(4);
  plain->SetSubstRecord(Record(ZV_SUBST_MULTIPLE_MASTER, 700, 0));
  PathPtr plain_path(plain->GetGlyphPath(Glyph(*plain, 'H'), 600));
  EXPECT_NE(plain_path, nullptr);
}

}  // namespace
