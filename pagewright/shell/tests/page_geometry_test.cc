// Page-object geometry against the simulated host's views and objects.
#include "pagewright/shell/page_geometry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "pagewright/host/host_calls.h"
#include "pagewright/shell/tests/shell_fixture.h"

namespace pagewright {
namespace {

using hostsim::Matrix;
using testing::Image;
using testing::Path;
using testing::Shading;
using testing::Text;

// Degree-to-radian factor; expectations below are written in degrees and scaled by this to compare
// with the radian results.
constexpr double kDegree = 3.14159265358979323846 / 180;

// Host boxes run bottom-up, so the box's bottom becomes the device top and its top the device
// bottom; each edge is rounded to a whole pixel.
HostDeviceRect Normalized(const hostsim::Box& box) {
  return HostDeviceRect{hostsim::RoundToInt(box.left), hostsim::RoundToInt(box.bottom), hostsim::RoundToInt(box.right),
                        hostsim::RoundToInt(box.top)};
}

// Checks all four edges within slack pixels and labels any failure with what.
void ExpectNear(const HostDeviceRect& actual, const HostDeviceRect& expected, int32_t slack, const std::string& what) {
  EXPECT_NEAR(actual.left, expected.left, slack) << what;
  EXPECT_NEAR(actual.top, expected.top, slack) << what;
  EXPECT_NEAR(actual.right, expected.right, slack) << what;
  EXPECT_NEAR(actual.bottom, expected.bottom, slack) << what;
}

// Inflating a box whose edges already sit at the int32 limits clamps rather than wraps: top kMin +
// 1 grown by 4 stays kMin, and bottom kMax - 1 stays kMax. A box with left past right is empty,
// but kMin to kMax is not, even though its width overflows int32. A union ignores the all-zero
// box, normalising swaps inverted edges, and TruncateToInt turns NaN into 0, clamps out-of-range
// values to the limits and truncates toward zero (-2.7 gives -2).
TEST(DeviceBoxTest, ArithmeticSaturatesAndUnionsSkipEmptyBoxes) {
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  const HostDeviceRect grown = InflateDeviceBox(HostDeviceRect{kMin, kMin + 1, kMax, kMax - 1}, 4);
  EXPECT_EQ(grown.left, kMin);
  EXPECT_EQ(grown.top, kMin);
  EXPECT_EQ(grown.right, kMax);
  EXPECT_EQ(grown.bottom, kMax);
  EXPECT_TRUE(IsDeviceBoxEmpty(HostDeviceRect{kMax, 0, kMin, 10}));
  EXPECT_FALSE(IsDeviceBoxEmpty(HostDeviceRect{kMin, 0, kMax, 10}));  // no overflow in the width
  const HostDeviceRect u = UnionDeviceBoxes(HostDeviceRect{0, 0, 0, 0}, HostDeviceRect{5, 6, 7, 8});
  EXPECT_EQ(u.left, 5);
  EXPECT_EQ(u.bottom, 8);
  const HostDeviceRect n = NormalizeDeviceBox(HostDeviceRect{7, 8, 5, 6});
  EXPECT_EQ(n.left, 5);
  EXPECT_EQ(n.top, 6);
  EXPECT_EQ(n.right, 7);
  EXPECT_EQ(n.bottom, 8);
  EXPECT_EQ(TruncateToInt(std::nanf("")), 0);
  EXPECT_EQ(TruncateToInt(3e9f), kMax);
  EXPECT_EQ(TruncateToInt(-3e9f), kMin);
  EXPECT_EQ(TruncateToInt(-2.7f), -2);
}

// A 200 by 100 page holding one image that spans page (20, 10) to (60, 30).
class GeometryTest : public testing::ShellTest {
 protected:
  void SetUp() override {
    page_ = AddPage(200, 100);
    image_ = Put(page_, Image(20, 10, 60, 30));
    Load(2);
  }
  ZPD_PageView View() const { return PageView(page_); }
  // Works out the expected device box on its own, from the host's display matrix and the object's
  // bounding box, so the helpers under test are checked against the host.
  HostDeviceRect HostBox(ZPD_PageObject object) const {
    return Normalized(hostsim::TransformBox(HostPageView(page_)->DisplayMatrix(), ObjectOf(object)->BoundingBox()));
  }

  hostsim::Page* page_ = nullptr;
  ZPD_PageObject image_ = nullptr;
};

// The result is page rotation plus view rotation, rounded to a whole degree and taken modulo 360:
// 90 + 89.6 = 179.6 gives 180, 0 + 359.7 rounds to 360 and gives 0, and 90 + 270 also gives 0. A
// 45 degree view stays 45, so angles are not snapped to quarter turns.
TEST_F(GeometryTest, ViewRotationIsReadFromTheDisplayMatrixAndRounded) {
  struct Case {
    int page_rotation;
    float view_rotation;
    int32_t degrees;
  } cases[] = {
      {0, 0, 0},   {0, 90, 90},  {0, 180, 180}, {0, 270, 270}, {0, 89.6f, 90},   {0, 359.7f, 0},
      {0, 45, 45}, {0, 0.4f, 0}, {90, 0, 90},   {90, 270, 0},  {90, 89.6f, 180}, {180, 179.7f, 0},
  };
  for (const Case& c : cases) {
    page_->rotation = c.page_rotation;
    view_->SetRotation(c.view_rotation);
    EXPECT_EQ(GetPageViewRotation(View()), c.degrees) << c.page_rotation << " + " << c.view_rotation;
  }
}

// The x axis is (a, b) and the y axis is (c, d), each measured from its own unturned direction and
// reported in [0, 360). The shear's y axis (0.5, 1) leans atan(0.5) clockwise of +y, giving 360 -
// 26.57 degrees. The mirror flips only the x axis. A rotation with unequal scale still turns both
// axes by 30 degrees, and -30 comes back as 330. A collapsed matrix gives 0 for both.
TEST_F(GeometryTest, AxesTurnAlikeForRotationsWithScaleAndApartForShearsAndMirrors) {
  const float c = std::cos(30 * static_cast<float>(kDegree)), s = std::sin(30 * static_cast<float>(kDegree));
  struct Case {
    const char* what;
    HostMatrixRecord m;
    double x_axis;  // degrees
    double y_axis;
  } cases[] = {
      {"identity", {1, 0, 0, 1, 5, 6}, 0, 0},
      {"scale 2 by 0.5, then 30 degrees", {2 * c, 2 * s, -0.5f * s, 0.5f * c, 9, 9}, 30, 30},
      {"-30 degrees", {c, -s, s, c, 0, 0}, 330, 330},
      {"half turn", {-1, 0, 0, -1, 0, 0}, 180, 180},
      {"shear x by y / 2", {1, 0, 0.5f, 1, 0, 0}, 0, 360 - std::atan(0.5) / kDegree},
      {"mirror", {-1, 0, 0, 1, 0, 0}, 180, 0},
      {"collapsed", {0, 0, 0, 0, 0, 0}, 0, 0},
  };
  for (const Case& k : cases) {
    EXPECT_NEAR(GetMatrixRotation(k.m), k.x_axis * kDegree, 1e-5) << k.what;
    EXPECT_NEAR(GetMatrixYAxisRotation(k.m), k.y_axis * kDegree, 1e-5) << k.what;
  }
}

// Parallel and opposite vectors are checked at lengths growing up to k = 1999: they must give 0
// and pi, and never NaN.
TEST(MatrixAngleTest, VectorAngleNeverAnswersNaN) {
  for (int k = 1; k < 2000; ++k) {
    const float x = 0.37f * static_cast<float>(k), y = 1.13f * static_cast<float>(k);
    const float along = VectorAngle(x, y, 3 * x, 3 * y);
    const float against = VectorAngle(x, y, -x / 7, -y / 7);
    ASSERT_FALSE(std::isnan(along) || std::isnan(against)) << k;
    ASSERT_NEAR(along, 0, 1e-3) << k;
    ASSERT_NEAR(against, kPi, 1e-3) << k;
  }
  // A zero-length vector on either side gives 0.
  EXPECT_EQ(VectorAngle(0, 0, 1, 0), 0);
  EXPECT_EQ(VectorAngle(1, 1, 0, 0), 0);
  EXPECT_NEAR(VectorAngle(1, 0, 0, 2), kPi / 2, 1e-6);
}

// At every rotation, 30 degrees included, the device box must be ordered and match the host's box
// exactly.
TEST_F(GeometryTest, DeviceBoxesAreNormalisedAtEveryQuarterTurn) {
  for (float rotation : {0.0f, 90.0f, 180.0f, 270.0f, 30.0f}) {
    view_->SetRotation(rotation);
    const HostDeviceRect box = GetObjectDeviceBox(View(), image_);
    EXPECT_LE(box.left, box.right);
    EXPECT_LE(box.top, box.bottom);
    ExpectNear(box, HostBox(image_), 0, "rotation " + std::to_string(rotation));
    // Back in page space: the object's box, or around it where the view is
    // not turned by a quarter.
    const HostPageRect page_box = DeviceRectToPageRect(View(), box);
    // Mapped back, a quarter-turned box may lie up to half a unit outside the image's page box. At
    // 30 degrees the device box bounds a turned rectangle, so its page image encloses the object
    // with up to 20 units to spare on each side.
    const float grown = rotation == 30 ? 20 : 0.5f;
    EXPECT_NEAR(page_box.left, 20 - grown / 2, grown / 2) << rotation;
    EXPECT_NEAR(page_box.bottom, 10 - grown / 2, grown / 2) << rotation;
    EXPECT_NEAR(page_box.right, 60 + grown / 2, grown / 2) << rotation;
    EXPECT_NEAR(page_box.top, 30 + grown / 2, grown / 2) << rotation;
  }
}

// p is the page point under device (100, 70). The turn must fix p, and the shear must move a point
// one unit above p sideways by tan(angle) while keeping its height, whatever the view rotation.
TEST_F(GeometryTest, RotationAndShearKeepThePointUnderTheDevicePoint) {
  const float angle = 0.3f;
  for (float rotation : {0.0f, 90.0f, 270.0f}) {
    view_->SetRotation(rotation);
    const DevicePoint device{100, 70};
    HostPagePoint p{};
    HostPageViewDeviceToPagePoint(&p, View(), device.x, device.y);
    const HostMatrixRecord turn = RotationAboutDevicePoint(View(), device, angle);
    const HostMatrixRecord shear = ShearAboutDevicePoint(View(), device, angle);
    float x, y;
    hostsim::TransformPoint(turn, p.x, p.y, &x, &y);
    EXPECT_NEAR(x, p.x, 1e-3);
    EXPECT_NEAR(y, p.y, 1e-3);
    hostsim::TransformPoint(turn, p.x + 1, p.y, &x, &y);
    EXPECT_NEAR(x, p.x + std::cos(angle), 1e-3);
    EXPECT_NEAR(y, p.y + std::sin(angle), 1e-3);  // counter-clockwise
    hostsim::TransformPoint(shear, p.x, p.y + 1, &x, &y);
    EXPECT_NEAR(x, p.x + std::tan(angle), 1e-3);
    EXPECT_NEAR(y, p.y + 1, 1e-3);
  }
  // A zero-angle turn must leave the image's device box as the host reports it.
  RotateObjectAboutDevicePoint(image_, View(), DevicePoint{0, 0}, 0);
  ExpectNear(GetObjectDeviceBox(View(), image_), HostBox(image_), 0, "no turn");
}

// The box is turned and moved so that its turned bounding box starts at (100, 200) and grows into
// positive x and y. At 90 it becomes 20 wide and 40 high, and its old bottom-left corner ends at
// the bottom-right, (120, 200). At 180 that corner is top-right and at 270 top-left, which is a
// counter-clockwise turn.
TEST_F(GeometryTest, BoxToPointTurnsTheBoxIntoThePositiveQuadrantAtThePoint) {
  const HostPageRect box{10, 20, 50, 40};  // 40 wide, 20 high
  struct Case {
    int32_t rotation;
    hostsim::Box expected;
    float corner_x, corner_y;  // where the box's bottom-left corner goes
  } cases[] = {
      {0, {100, 200, 140, 220}, 100, 200},
      {90, {100, 200, 120, 240}, 120, 200},
      {180, {100, 200, 140, 220}, 140, 220},
      {270, {100, 200, 120, 240}, 100, 240},
  };
  for (const Case& c : cases) {
    const HostMatrixRecord m = BoxToPointMatrix(box, HostPagePoint{100, 200}, c.rotation);
    const hostsim::Box landed = hostsim::TransformBox(m, box);
    EXPECT_NEAR(landed.left, c.expected.left, 1e-4) << c.rotation;
    EXPECT_NEAR(landed.bottom, c.expected.bottom, 1e-4) << c.rotation;
    EXPECT_NEAR(landed.right, c.expected.right, 1e-4) << c.rotation;
    EXPECT_NEAR(landed.top, c.expected.top, 1e-4) << c.rotation;
    float x, y;
    hostsim::TransformPoint(m, box.left, box.bottom, &x, &y);
    EXPECT_NEAR(x, c.corner_x, 1e-4) << c.rotation;
    EXPECT_NEAR(y, c.corner_y, 1e-4) << c.rotation;
  }
}

// Taking an object to a new device box in the same view, at every quarter
// turn of the view: its device box afterwards is the new box.
TEST_F(GeometryTest, ObjectsLandInTheNewDeviceBoxAtEveryQuarterTurn) {
  for (float rotation : {0.0f, 90.0f, 180.0f, 270.0f}) {
    view_->SetRotation(rotation);
    const HostDeviceRect old_box = GetObjectDeviceBox(View(), image_);
    const int32_t w = old_box.right - old_box.left, h = old_box.bottom - old_box.top;
    // Shifted by (30, 14) and twice as wide; a one-pixel slack allows for rounding.
    const HostDeviceRect new_box{old_box.left + 30, old_box.top + 14, old_box.left + 30 + 2 * w, old_box.top + 14 + h};
    TransformObjectBetweenDeviceBoxes(image_, View(), old_box, new_box);
    ExpectNear(GetObjectDeviceBox(View(), image_), new_box, 1, "rotation " + std::to_string(rotation));
  }
}

// From one page view to another turned a quarter further (a page of its
// own rotation, in the same view): the object turns with the difference and
// fills the new box as that page view shows it.
TEST_F(GeometryTest, ObjectsTurnByTheDifferenceOfTwoPageViewsRotations) {
  // A 100 by 300 page stored with rotation 90, so its page view reports 90 and the move must turn
  // the object by the difference of 90.
  hostsim::Page* turned = document_->AddPage(100, 300, 90);
  const ZPD_PageView target = PageView(turned);
  ASSERT_EQ(GetPageViewRotation(target), 90);
  const HostDeviceRect old_box = GetObjectDeviceBox(View(), image_);  // 80 x 40 pixels
  const HostDeviceRect new_box{200, 400, 260, 520};                   // 60 x 120 pixels on the turned page
  // This overload takes the target view, so the result is checked in the target view's device
  // space.
  TransformObjectBetweenDeviceBoxes(image_, View(), old_box, target, new_box);
  ExpectNear(GetObjectDeviceBox(target, image_), new_box, 1, "turned page");
  const Matrix m = ObjectOf(image_)->matrix;  // the unit square, now turned a quarter
  EXPECT_NEAR(m.a, 0, 1e-3);
  EXPECT_NEAR(m.d, 0, 1e-3);
}

// Each expected factor is new extent over old extent, bounded between 0.0001 and 10000 in
// magnitude. A zero width gives the floor, a zero source extent keeps 1, a -20000 target gives
// 10000, a mirrored -2 keeps its sign, and NaN gives the floor. The translation must stay finite
// in every case.
TEST_F(GeometryTest, ScaleFactorsStayWithinBounds) {
  struct Case {
    HostPageRect old_box, new_box;
    float sx, sy;
  } cases[] = {
      {{0, 0, 40, 20}, {10, 10, 50, 30}, 1, 1},
      {{0, 0, 40, 20}, {0, 0, 0, 20}, 0.0001f, 1},  // collapsed to a line
      {{0, 0, 0, 20}, {0, 0, 30, 20}, 1, 1},        // from a line: no factor takes 0 to 30
      {{0, 0, 40, 0}, {0, 0, 40, 20}, 1, 1},        // nor 0 to 20
      {{0, 0, 1, 1}, {0, 0, -20000, 1}, 10000, 1},  // -20000
      {{0, 0, 40, 20}, {0, 0, -80, 20}, -2, 1},     // mirrored, within bounds
      {{0, 0, 40, 20}, {0, 0, std::nanf(""), 20}, 0.0001f, 1},
  };
  for (const Case& c : cases) {
    // The same view is used on both sides, so only the page boxes drive the factors.
    const HostMatrixRecord m = PageBoxToBoxMatrix(View(), c.old_box, View(), c.new_box);
    EXPECT_FLOAT_EQ(m.a, c.sx) << c.new_box.right;
    EXPECT_FLOAT_EQ(m.d, c.sy) << c.new_box.right;
    EXPECT_TRUE(std::isfinite(m.e) && std::isfinite(m.f));
  }
  // Asked for the extent it lacks, a line stays where it is.
  EXPECT_TRUE(IsIdentity(PageBoxToBoxMatrix(View(), {5, 5, 5, 25}, View(), {0, 5, 30, 25})));
  // A device box collapsed to a line takes page extents: 0.001 over 40.
  const HostDeviceRect old_box = GetObjectDeviceBox(View(), image_);
  const HostDeviceRect line{old_box.left, old_box.top, old_box.left, old_box.bottom};
  const HostMatrixRecord m = DeviceBoxToBoxMatrix(View(), image_, old_box, View(), line);
  EXPECT_FLOAT_EQ(m.a, 0.0001f);
  EXPECT_NEAR(m.d, 1, 1e-3);
}

// A path with line width 2 is turned 30 degrees and placed at (7, 8), then scaled by 3 about the
// origin. Its matrix must keep the pure rotation with zero offset, while the points absorb the
// scale and the offset, so the first point lands at x = 7 * 3 = 21.
TEST_F(GeometryTest, PathObjectsKeepAPureRotationAndCarryTheScaleInTheirPoints) {
  const float c = std::cos(30 * static_cast<float>(kDegree)), s = std::sin(30 * static_cast<float>(kDegree));
  auto turned = Path("M 0 0 L 10 0 L 10 5", 2);
  turned->matrix = Matrix{c, s, -s, c, 7, 8};  // turned by 30 degrees
  const ZPD_PageObject path = Put(page_, std::move(turned));
  const hostsim::Box before = ObjectOf(path)->BoundingBox();
  const HostMatrixRecord scale{3, 0, 0, 3, 0, 0};
  TransformPageObject(path, scale);

  const hostsim::PageObject* object = ObjectOf(path);
  EXPECT_NEAR(object->matrix.a, c, 1e-5);
  EXPECT_NEAR(object->matrix.b, s, 1e-5);
  EXPECT_NEAR(object->matrix.c, -s, 1e-5);
  EXPECT_NEAR(object->matrix.d, c, 1e-5);
  EXPECT_EQ(object->matrix.e, 0);
  const auto& points = std::get<hostsim::PathData>(object->data).points;
  EXPECT_NEAR(
      hostsim::TransformBox(object->matrix, hostsim::Box{points[0].x, points[0].y, points[0].x, points[0].y}).left, 21,
      1e-3);  // the offset (7, 8) scaled lives in the points
  // The line width grows as a unit distance does under the combined matrix.
  EXPECT_NEAR(object->graph_state.line_width,
              2 * HostMatrixTransformDistance(Matrix{3 * c, 3 * s, -3 * s, 3 * c, 21, 24}, 1), 1e-4);
  // Scaled by 3, a unit distance grows to 3, so the line width goes from 2 to 6.
  EXPECT_NEAR(object->graph_state.line_width, 6, 1e-4);
  const hostsim::Box after = object->BoundingBox();
  EXPECT_NEAR(after.left, before.left * 3, 1e-3);
  EXPECT_NEAR(after.top, before.top * 3, 1e-3);

  // A shear is left to the host's own path transform.
  const size_t from = host_.call_position();
  const Matrix matrix_before = object->matrix;
  TransformPageObject(path, HostMatrixRecord{1, 0, 0.5f, 1, 0, 0});
  EXPECT_EQ(Count(CallsSince(from), "HostPathObjectTransform"), 1u);
  EXPECT_EQ(Count(CallsSince(from), "HostPathObjectSetMatrix"), 0u);
  EXPECT_NEAR(object->matrix.c, matrix_before.a * 0.5f + matrix_before.c, 1e-5);
}

// Each object gets a square clip path and is moved 5 to the right. For every type but shading, the
// host's object transform is called once and the clip moves to x = 5. A shading gets no call and
// keeps its clip.
TEST_F(GeometryTest, ClipPathsGoWithEveryTypeButShading) {
  std::vector<std::unique_ptr<hostsim::PageObject>> made;
  made.push_back(Text("t"));
  made.push_back(Path("M 0 0 L 1 1"));
  made.push_back(Image(0, 0, 1, 1));
  made.push_back(Shading(0, 0, 1, 1));
  made.push_back(testing::Form({}));
  for (auto& object : made) {
    const hostsim::ObjectType type = object->type();
    std::string error;
    ASSERT_TRUE(hostsim::ParsePathData("M 0 0 L 4 0 L 4 4 Z", &object->clip_path, &error));
    const ZPD_PageObject handle = Put(page_, std::move(object));
    const float left = ObjectOf(handle)->BoundingBox().left;
    const size_t from = host_.call_position();
    TransformPageObject(handle, TranslationMatrix(5, 0));
    const bool carried = type != hostsim::ObjectType::Shading;
    EXPECT_EQ(Count(CallsSince(from), "HostPageObjectTransform"), carried ? 1u : 0u) << ObjectTypeName(type);
    EXPECT_EQ(ObjectOf(handle)->clip_path[0].x, carried ? 5 : 0) << ObjectTypeName(type);
    EXPECT_FLOAT_EQ(ObjectOf(handle)->BoundingBox().left, left + (type == hostsim::ObjectType::Form ? 0 : 5))
        << ObjectTypeName(type);  // an empty form has no box to move
  }
}

// With one view, a rectangle is invalidated as given and a null rectangle asks for a full refresh.
TEST_F(GeometryTest, ViewsAreRedrawnByRectangleOnlyWhenTheDocumentHasOneView) {
  const HostDeviceRect rect{1, 2, 3, 4};
  RefreshDocumentViews(View(), &rect);
  RefreshDocumentViews(View(), nullptr);
  ASSERT_EQ(view_->redraws.size(), 2u);
  EXPECT_EQ(view_->redraws[0].kind, hostsim::Redraw::Kind::InvalidateRect);
  EXPECT_EQ(view_->redraws[0].rect.bottom, 4);
  EXPECT_EQ(view_->redraws[1].kind, hostsim::Redraw::Kind::Refresh);

  // Once a second view exists, even a call with a rectangle refreshes each view in full.
  hostsim::DocView* second = document_->AddView(1, 0);
  RefreshDocumentViews(View(), &rect);
  ASSERT_EQ(view_->redraws.size(), 3u);
  EXPECT_EQ(view_->redraws[2].kind, hostsim::Redraw::Kind::Refresh);
  ASSERT_EQ(second->redraws.size(), 1u);
  EXPECT_EQ(second->redraws[0].kind, hostsim::Redraw::Kind::Refresh);
}

}  // namespace
}  // namespace pagewright
