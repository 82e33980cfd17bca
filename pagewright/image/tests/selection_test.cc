// The image selection: making selections of each kind, the outline lists and
// lines, lasso and polygon masks against a numpy even-odd test, flips, and
// the floating mask placed with clipping.
#include "pagewright/image/selection.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "pagewright/image/tests/image_fixture.h"

namespace pagewright {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAreArray;
using SelectionTest = testing::ImageTest;

// Merges every list of the outline into one set. Order, repeats and the list each point went to
// all drop out, which the tests comparing lines drawn both ways rely on.
std::set<std::pair<int, int>> PointsOf(const CIE_SelectionOutline& outline) {
  std::set<std::pair<int, int>> out;
  for (const auto& list : outline.lists) {
    for (const OutlinePoint& p : list) out.emplace(p.x, p.y);
  }
  return out;
}

// Keeps the polygon's points in order and with repeats, unlike PointsOf, so tests can check the
// walk from the first point.
std::vector<std::pair<int, int>> PolygonPoints(const CIE_SelectionPolygon& polygon) {
  std::vector<std::pair<int, int>> out;
  for (const auto& p : polygon.points) out.emplace_back(p->x, p->y);
  return out;
}

// Four points end up two, one and one in the three lists, and the counts sum to total. The bounds
// span points of every list, so the negative coordinates set left to -3 and the largest y, 5, sets
// bottom.
TEST(SelectionOutlineTest, PointsGoToTheListOfTheirSumsRemainder) {
  CIE_SelectionOutline outline;
  outline.AddPoint(3, 5);
  outline.AddPoint(-3, -5);
  outline.AddPoint(-1, 0);
  outline.AddPoint(-3, 1);
  EXPECT_EQ(outline.lists[0].size(), 2u);
  EXPECT_EQ(outline.lists[1].size(), 1u);
  EXPECT_EQ(outline.lists[2].size(), 1u);
  EXPECT_EQ(outline.total, 4);
  const SelectionBox bounds = outline.GetBounds();
  EXPECT_EQ(bounds.left, -3);
  EXPECT_EQ(bounds.bottom, 5);
}

// Diagonal neighbours (0,0) and (1,1) come back as just those two points, while (0,0) and (2,2)
// gain (1,1) between them, so FromPolygon fills only gaps wider than one pixel.
TEST_F(SelectionTest, FreehandPointsADiagonalApartAreNotJoinedTwoApartAreJoined) {
  CIE_SelectionPolygon close;
  close.AddPoint(0, 0);
  close.AddPoint(1, 1);
  CIE_SelectionOutline outline;
  outline.FromPolygon(close);
  EXPECT_EQ(PointsOf(outline), (std::set<std::pair<int, int>>{{0, 0}, {1, 1}}));
  CIE_SelectionPolygon apart;
  apart.AddPoint(0, 0);
  apart.AddPoint(2, 2);
  outline.FromPolygon(apart);
  EXPECT_EQ(PointsOf(outline), (std::set<std::pair<int, int>>{{0, 0}, {1, 1}, {2, 2}}));
}

TEST(SelectionOutlineTest, SegmentsDrawnRightToLeftAddTheSamePoints) {
  struct Case {
    CIE_Point a, b;
  } cases[] = {{CIE_Point(0, 5), CIE_Point(5, 0)},  // 45 degrees
               {CIE_Point(0, 0), CIE_Point(2, 7)},  // steep
               {CIE_Point(0, 0), CIE_Point(7, 3)},  // shallow
               {CIE_Point(0, 2), CIE_Point(6, 2)}};
  for (const Case& c : cases) {
    CIE_SelectionOutline forward, backward;
    forward.AddLine(c.a, c.b);
    backward.AddLine(c.b, c.a);
    EXPECT_EQ(PointsOf(forward), PointsOf(backward)) << c.b.x << "," << c.b.y;
    // total matches the larger of the two spans, so one end of each segment is left out: from
    // (0,0) to (7,3) that is 7 points, not the 8 pixels the segment crosses.
    EXPECT_EQ(forward.total, std::max(std::abs(c.b.x - c.a.x), std::abs(c.b.y - c.a.y))) << c.b.x;
  }
  // A vertical run goes from the second point towards the first, the first's
  // row left out.
  CIE_SelectionOutline vertical;
  vertical.AddLine(CIE_Point(4, 0), CIE_Point(4, 3));
  EXPECT_EQ(PointsOf(vertical), (std::set<std::pair<int, int>>{{4, 3}, {4, 2}, {4, 1}}));

  // The drawn shape walks from its first point, whichever way the second lies.
  CIE_SelectionPolygon steep;
  // From (2,6) to (0,0) the walk takes six points, one per row, stepping x down twice, and stops
  // at (0,1); the end point is not added.
  steep.AddLine(CIE_Point(2, 6), CIE_Point(0, 0));
  EXPECT_THAT(PolygonPoints(steep),
              ElementsAre(std::pair{2, 6}, std::pair{1, 5}, std::pair{1, 4}, std::pair{1, 3}, std::pair{0, 2},
                          std::pair{0, 1}));
  CIE_SelectionPolygon diagonal;
  diagonal.AddLine(CIE_Point(3, 0), CIE_Point(0, 3));
  // The same holds on the diagonal: (0,3), the end, is left out.
  EXPECT_THAT(PolygonPoints(diagonal), ElementsAre(std::pair{3, 0}, std::pair{2, 1}, std::pair{1, 2}));
}

TEST_F(SelectionTest, ASinglePixelRegionIsASelectionAndFlipsMirrorWithinTheBox) {
  CIE_ImageSelection selection;
  selection.CreateParts();
  // A region with no points makes no selection: active stays 0 and kind -1.
  selection.SetRegion(std::make_unique<CIE_SelectionRegion>(), 0, 0);
  EXPECT_EQ(selection.active, 0);
  EXPECT_EQ(selection.kind, -1);
  // A wand region's box is inclusive: one pixel is right == left.
  auto single = std::make_unique<CIE_SelectionRegion>();
  single->AddPoint(4, 4);
  selection.SetRegion(std::move(single), 0, 0);
  EXPECT_EQ(selection.active, 1);
  EXPECT_EQ(selection.kind, kSelectionRegion);

  // Heights 5 and 4 give an odd and an even box, rows 10 to 14 and 10 to 13. The flip maps y to
  // top plus bottom minus y, so with height 4, y 12 goes to 10 + 13 - 12 = 11.
  for (int height : {5, 4}) {
    auto region = std::make_unique<CIE_SelectionRegion>();
    region->AddPoint(2, 10);
    region->AddPoint(3, 12);
    region->AddPoint(5, 10 + height - 1);
    selection.SetRegion(std::move(region), 0, 0);
    ASSERT_EQ(selection.kind, kSelectionRegion);
    selection.FlipVertical();
    std::vector<std::pair<int, int>> flipped;
    for (const auto& p : selection.region->points) flipped.emplace_back(p->x, p->y);
    if (height == 5) {
      EXPECT_THAT(flipped, ElementsAre(std::pair{2, 14}, std::pair{3, 12}, std::pair{5, 10}));
    } else {
      EXPECT_THAT(flipped, ElementsAre(std::pair{2, 13}, std::pair{3, 11}, std::pair{5, 10}));
    }
    selection.FlipHorizontal();
    // The horizontal flip does the same across columns 2 to 5, so the first point's x of 2 becomes
    // 5.
    EXPECT_EQ(selection.region->points[0]->x, 5);
  }
  // Clear both drops the kind back to -1 and empties the outline.
  selection.Clear();
  EXPECT_EQ(selection.kind, -1);
  EXPECT_EQ(selection.outline->total, 0);
}

TEST_F(SelectionTest, RectanglesFillTheMaskAndTheFloatingMaskIsTheirCut) {
  CIE_ImageSelection selection;
  selection.CreateParts();
  ASSERT_EQ(selection.CreateMask(8, 6), 1);
  selection.rectangle->SetFromRect(SelectionBox{1, 1, 4, 3}, 1, 0);
  selection.SetRectangle();
  ASSERT_EQ(selection.kind, kSelectionRectangle);
  // The mask checks put filled columns at 2 to 4, one column right of the box passed, as origin_x
  // of 2 shows. Right and bottom are exclusive, so column 5 reads 0 and the floating mask is 3 by
  // 2.
  EXPECT_EQ(selection.origin_x, 2);
  selection.RebuildMask(1);
  EXPECT_EQ(selection.MaskValue(2, 1), 255);
  EXPECT_EQ(selection.MaskValue(4, 2), 255);
  EXPECT_EQ(selection.MaskValue(5, 2), 0);
  // Coordinates left of 0 or at the mask width read 0 rather than reaching outside the mask.
  EXPECT_EQ(selection.MaskValue(-1, 2), 0);
  EXPECT_EQ(selection.MaskValue(8, 2), 0);
  ASSERT_NE(selection.floating_mask, nullptr);
  EXPECT_EQ(selection.floating_mask->GetWidth(), 3);
  EXPECT_EQ(selection.floating_mask->GetHeight(), 2);
  // The outline runs round the rectangle, bounds inclusive.
  EXPECT_EQ(selection.outline->GetBounds().right, 5);

  // Offset moves rect and box together: left goes from 2 to 4 and top from 1 to 2. The clip then
  // leaves the rect, whose right of 7 is inside the width of 8, and the floating mask as they
  // were.
  selection.Offset(2, 1, 0);
  EXPECT_EQ(selection.rectangle->rect.left, 4);
  EXPECT_EQ(selection.box.top, 2);
  selection.ClipToImage(8, 6, 0, 0, 0);
  EXPECT_EQ(selection.rectangle->rect.right, 7);
  EXPECT_EQ(selection.floating_mask->GetWidth(), 3);
  // A rect running past the image is cut to its width and height, 8 and 6, while its left of 6,
  // inside the image, stays and the box follows.
  selection.rectangle->rect = SelectionBox{6, 3, 12, 9};
  selection.ClipToImage(8, 6, 0, 0, 0);
  EXPECT_EQ(selection.rectangle->rect.right, 8);
  EXPECT_EQ(selection.rectangle->rect.bottom, 6);
  EXPECT_EQ(selection.box.left, 6);
}

TEST_F(SelectionTest, TheFloatingMaskIsPlacedCutOnEverySide) {
  CIE_ImageSelection selection;
  selection.CreateParts();
  ASSERT_EQ(selection.CreateMask(4, 3), 1);
  // A 2 by 2 floating mask holding 1, 2, 3 and 4 row by row is placed into a 4 by 3 selection
  // mask, which is read row by row as 12 values.
  ZPD_Bitmap bitmap = Make(2, 2, 264, {{1, 2}, {3, 4}});
  selection.floating_mask = std::make_unique<CIE_ImageObject>();
  ASSERT_EQ(selection.floating_mask->SetBitmap(bitmap, nullptr, 0), 1);
  HostBitmapDestroy(bitmap);
  struct Case {
    int x, y;
    std::vector<uint32_t> mask;
  } cases[] = {
      {1, 1, {0, 0, 0, 0, 0, 1, 2, 0, 0, 3, 4, 0}},
      {-1, -1, {4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {3, 2, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
      {-1, 2, {0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0}},
      {2, -1, {0, 0, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0}},
      {4, 0, std::vector<uint32_t>(12, 0)},
      {-2, 0, std::vector<uint32_t>(12, 0)},
      {0, 3, std::vector<uint32_t>(12, 0)},
      {0, -9, std::vector<uint32_t>(12, 0)},
  };
  // Each case puts the mask's top left at x, y. At (-1,-1) only its bottom right 4 lands, at
  // (0,0); at (3,2) only its 1 lands, in the last cell. The last four cases lie wholly outside and
  // leave every cell 0.
  for (const Case& c : cases) {
    selection.PlaceMask(c.x, c.y);
    // An all-zero case right after a filled one shows each placement replaces the whole selection
    // mask rather than adding to it.
    EXPECT_EQ(Pixels(selection.selection_mask->bitmap()), c.mask) << c.x << "," << c.y;
  }
  // Flipping turns the floating mask's rows end for end and places it again.
  selection.origin_x = 0, selection.origin_y = 0;
  selection.FlipVertical();
  EXPECT_EQ(Pixels(selection.floating_mask->bitmap()), (std::vector<uint32_t>{3, 4, 1, 2}));
  EXPECT_EQ(selection.MaskValue(0, 0), 3);
  selection.FlipHorizontal();
  EXPECT_EQ(Pixels(selection.floating_mask->bitmap()), (std::vector<uint32_t>{4, 3, 2, 1}));
}

// Distance from a point to a segment.
double SegmentDistance(double px, double py, double x0, double y0, double x1, double y1) {
  const double dx = x1 - x0, dy = y1 - y0, length2 = dx * dx + dy * dy;
  // The projection parameter is clamped to 0..1 so points beyond an end measure to that end, and a
  // zero-length segment takes t = 0 instead of dividing by zero. From (15,0) to the segment
  // (0,0)-(10,0), t is 1.5, clamped to 1, giving 5.
  const double t = length2 > 0 ? std::clamp(((px - x0) * dx + (py - y0) * dy) / length2, 0.0, 1.0) : 0.0;
  return std::hypot(px - x0 - t * dx, py - y0 - t * dy);
}

TEST_F(SelectionTest, LassoAndPolygonMasksFollowTheEvenOddRuleOfTheirPath) {
  constexpr int kWidth = 60, kHeight = 50;
  // A concave outline, a self-crossing star and one running off the image.
  const std::vector<std::vector<std::pair<int, int>>> shapes = {
      {{5, 5}, {50, 8}, {30, 25}, {52, 44}, {8, 40}},
      {{30, 2}, {42, 46}, {4, 16}, {56, 16}, {16, 46}},
      {{-10, 10}, {40, -5}, {70, 30}, {20, 60}},
  };
  // Requests, paths and masks are kept per shape so the oracle can be asked once for all of them
  // after the loop.
  std::vector<std::string> requests;
  std::vector<std::vector<std::pair<float, float>>> paths;
  std::vector<std::vector<uint32_t>> masks;
  for (size_t k = 0; k < shapes.size(); ++k) {
    auto shape = std::make_unique<CIE_SelectionPolygon>();
    const auto& v = shapes[k];
    // AddLine leaves out each line's end, so consecutive lines add their shared vertex once, and
    // the last vertex is added on its own.
    for (size_t i = 0; i + 1 < v.size(); ++i) {
      shape->AddLine(CIE_Point(v[i].first, v[i].second), CIE_Point(v[i + 1].first, v[i + 1].second));
    }
    shape->AddPoint(v.back().first, v.back().second);
    ASSERT_EQ(shape->BuildPath(kWidth, kHeight, 0, 0, 0), 1);
    std::vector<std::pair<float, float>> path;
    // The request is the rule, the size, then each path point as x and y, in the order BuildPath
    // produced them.
    std::string request = "evenodd " + std::to_string(kWidth) + " " + std::to_string(kHeight);
    for (int32_t i = 0; i < shape->path().GetPointCount(); ++i) {
      path.emplace_back(shape->path().GetPointX(i), shape->path().GetPointY(i));
      request += " " + std::to_string(path.back().first) + " " + std::to_string(path.back().second);
    }
    EXPECT_EQ(shape->path().GetPointFlag(0), 6);
    EXPECT_EQ(shape->path().GetPointFlag(1), 2);
    requests.push_back(request);
    paths.push_back(path);

    CIE_ImageSelection selection;
    selection.CreateParts();
    ASSERT_EQ(selection.CreateMask(kWidth, kHeight), 1);
    // Even-indexed shapes go in as a lasso and the odd one as a polygon, so both kinds face the
    // same oracle.
    if (k % 2 == 0) {
      selection.SetLasso(std::move(shape));
      EXPECT_EQ(selection.kind, kSelectionLasso);
    } else {
      selection.SetPolygon(std::move(shape));
      EXPECT_EQ(selection.kind, kSelectionPolygon);
    }
    selection.RebuildMask(1);
    ASSERT_NE(selection.floating_mask, nullptr);
    // Cut to the box, inside the image.
    EXPECT_EQ(selection.floating_mask->GetWidth(), std::min(selection.box.right, kWidth) - selection.box.left);
    masks.push_back(Pixels(selection.selection_mask->bitmap()));
  }
  const std::vector<std::vector<long>> answers = testing::AskOracle(requests);
  // Fewer answers than shapes means the oracle gave nothing back, and the comparison below would
  // index past them.
  ASSERT_EQ(answers.size(), shapes.size()) << "the numpy oracle did not run";
  for (size_t k = 0; k < shapes.size(); ++k) {
    ASSERT_EQ(answers[k].size(), static_cast<size_t>(kWidth * kHeight));
    int compared = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        // A pixel is judged at its centre, and any centre within one pixel of a path edge is
        // skipped, since pixels the edge crosses may fall either way. Only pixels clearly in or
        // out are compared.
        double nearest = 1e9;
        const auto& path = paths[k];
        for (size_t i = 0; i + 1 < path.size(); ++i) {
          nearest = std::min(nearest, SegmentDistance(x + 0.5, y + 0.5, path[i].first, path[i].second,
                                                      path[i + 1].first, path[i + 1].second));
        }
        if (nearest <= 1.0) continue;
        ++compared;
        const size_t i = static_cast<size_t>(y * kWidth + x);
        // Masks and answers are compared only as zero or non-zero, since the two sides need not
        // use the same value for inside.
        EXPECT_EQ(masks[k][i] != 0, answers[k][i] != 0) << "shape " << k << " at " << x << "," << y;
      }
    }
    // At least half of the 3000 pixels must have been compared, so a path whose margin covered
    // most of the image cannot pass by skipping.
    EXPECT_GT(compared, kWidth * kHeight / 2);
  }
}

TEST_F(SelectionTest, APastedShapeIsPlacedAtItsOriginWithItsMask) {
  CIE_ImageSelection selection;
  selection.CreateParts();
  ASSERT_EQ(selection.CreateMask(10, 10), 1);
  ZPD_Bitmap bitmap = Make(3, 2, 264, {{9, 9, 9}, {9, 9, 9}});
  CIE_ImageObject mask;
  ASSERT_EQ(mask.SetBitmap(bitmap, nullptr, 0), 1);
  HostBitmapDestroy(bitmap);
  const SelectionBox rect{0, 0, 3, 2};
  SelectionShape shape;
  shape.rectangle = &rect;
  // With 4, 5 and the 1 after them, the numbers trace to an origin of 5, 5. The 3 by 2 rect
  // therefore covers columns 5 to 7 and rows 5 to 6, ending at 8 and 7 exclusive. The mask's 9 is
  // read at (5,5) and 0 at column 8.
  selection.SetFromShape(mask, kSelectionRectangle, 4, 5, 1, 0, shape, 0);
  EXPECT_EQ(selection.active, 1);
  EXPECT_EQ(selection.origin_x, 5);
  EXPECT_EQ(selection.box.right, 8);
  EXPECT_EQ(selection.rectangle->rect.left, 5);
  EXPECT_EQ(selection.rectangle->rect.bottom, 7);
  EXPECT_EQ(selection.MaskValue(5, 5), 9);
  EXPECT_EQ(selection.MaskValue(8, 5), 0);

  CIE_SelectionRegion region;
  region.AddPoint(0, 0);
  region.AddPoint(2, 1);
  shape = SelectionShape{};
  shape.region = &region;
  // A region's points move by the origin, so (0,0) lands at left 1, and the outline gets one point
  // per region point, two in all.
  selection.SetFromShape(mask, kSelectionRegion, 1, 1, 0, 0, shape, 0);
  EXPECT_EQ(selection.region->GetBounds().left, 1);
  EXPECT_EQ(selection.outline->total, 2);
}

}  // namespace
}  // namespace pagewright
