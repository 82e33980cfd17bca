#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "pagewright/host/host_owned.h"
#include "pagewright/path/path_model.h"
#include "pagewright/path/tests/path_fixture.h"

namespace pagewright {
namespace {

using ::testing::ElementsAre;
using testing::PathHostTest;

constexpr HostMatrixRecord kIdentity{1, 0, 0, 1, 0, 0};

// "open S 0,0 10,0; B 10,0 ..." : each segment, straight (S) or Bezier (B).
std::string Describe(const CPA_SubPath& sub_path) {
  std::ostringstream out;
  out << (sub_path.closed() != 0 ? "closed" : "open");
  for (int32_t i = 0; i < sub_path.CountLines(); ++i) {
    const CPA_Line& line = *sub_path.Line(i);
    out << (i == 0 ? " " : "; ") << (line.kind() == CPA_Line::kBezier ? "B" : "S");
    for (int32_t k = 0; k < line.CountPoints(); ++k) out << ' ' << line.Point(k)->x << ',' << line.Point(k)->y;
  }
  return out.str();
}

std::vector<std::string> Describe(const CPA_Path& path) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < path.CountSubPaths(); ++i) out.push_back(Describe(*path.SubPath(i)));
  return out;
}

// A sub-path of straight segments through the points.
std::unique_ptr<CPA_SubPath> Polyline(const std::vector<PA_POINT>& points, int32_t closed = 0) {
  auto sub_path = std::make_unique<CPA_SubPath>();
  for (size_t i = 1; i < points.size(); ++i) sub_path->AddLine(CPA_Line::Straight(points[i - 1], points[i]));
  sub_path->set_closed_flag(closed);
  return sub_path;
}

class PathModelTest : public PathHostTest {
 protected:
  // Loads the host path data into a new model.
  std::unique_ptr<CPA_Path> Load(const std::string& data) {
    HostOwned<HostPathDestroy> host_path(HostPath(data));
    auto path = std::make_unique<CPA_Path>();
    path->LoadFromHostPath(host_path.get());
    return path;
  }
  static std::string Written(const CPA_Path& path) {
    HostOwned<HostPathDestroy> host_path(path.ToHostPath());
    return host_path ? DataOf(host_path.get()) : "none";
  }
};

TEST_F(PathModelTest, HostPathsLoadAndWriteBackUnchanged) {
  struct Case {
    const char* data;
    std::vector<std::string> model;
  } cases[] = {
      // Move-to, three line-tos, the last closing: one closed sub-path.
      {"M 0 0 L 10 0 L 10 10 L 0 0 Z", {"closed S 0,0 10,0; S 10,0 10,10; S 10,10 0,0"}},
      {"M 0 0 C 1 2 3 4 5 6 L 7 8", {"open B 0,0 1,2 3,4 5,6; S 5,6 7,8"}},
      // A close that is not drawn becomes the ring's last side, written back
      // as the close alone.
      {"M 0 0 L 1 0 C 2 0 3 1 3 3 Z", {"closed S 0,0 1,0; B 1,0 2,0 3,1 3,3; S 3,3 0,0"}},
      {"M 0 0 L 1 1 M 5 5 L 6 5 L 6 6", {"open S 0,0 1,1", "open S 5,5 6,5; S 6,5 6,6"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    const auto path = Load(c.data);
    EXPECT_EQ(Describe(*path), c.model);
    EXPECT_EQ(Written(*path), c.data);
  }
}

TEST_F(PathModelTest, ALoneMoveToMakesASubPathWithoutSegmentsThatWritesNothing) {
  const auto path = Load("M 0 0 L 1 0 M 5 5 L 6 5 Z M 9 9");
  EXPECT_THAT(Describe(*path), ElementsAre("open S 0,0 1,0", "closed S 5,5 6,5; S 6,5 5,5", "open"));
  EXPECT_EQ(Written(*path), "M 0 0 L 1 0 M 5 5 L 6 5 Z");
  // Its box and hit tests skip it.
  EXPECT_EQ(path->SubPath(2)->ToHostPath(), nullptr);
  const HostDeviceRect box = path->GetBoundingBox(kIdentity);
  EXPECT_EQ(box.left, 0);
  EXPECT_EQ(box.bottom, 5);
  CPA_Path empty;
  EXPECT_EQ(empty.ToHostPath(), nullptr);
  const HostDeviceRect none = empty.GetBoundingBox(kIdentity);
  EXPECT_EQ(none.left | none.top | none.right | none.bottom, 0);
}

TEST_F(PathModelTest, PointsThatMakeNoSegmentAreTakenAsTheyComeWithoutHarm) {
  // Flags no path point has, Bezier points that never make four, a line-to
  // without a start: each is read or skipped, none crashes.
  std::vector<ZS_PATHPOINT> points = {{1, 1, 0},  {2, 2, 4},  {3, 3, 99}, {4, 4, 2},
                                      {5, 5, -1}, {6, 6, 4},  {7, 7, 5}};
  CPA_SubPath sub_path;
  sub_path.LoadFromPoints(points);
  EXPECT_EQ(Describe(sub_path), "open S 2,2 4,4");
  CPA_SubPath lone;
  lone.LoadFromPoints({{3, 4, 2}});
  EXPECT_EQ(lone.CountLines(), 0);
}

TEST_F(PathModelTest, StraightAndBezierConvertBothWays) {
  auto line = CPA_Line::Straight({0, 0}, {3, 6});
  line->ToBezier();
  CPA_SubPath holder;
  holder.AddLine(std::move(line));
  EXPECT_EQ(Describe(holder), "open B 0,0 1,2 2,4 3,6");
  holder.Line(0)->ToBezier();  // a Bezier segment stays as it is
  EXPECT_EQ(Describe(holder), "open B 0,0 1,2 2,4 3,6");
  holder.Line(0)->ToStraight();
  EXPECT_EQ(Describe(holder), "open S 0,0 3,6");

  HostOwned<HostPathDestroy> written(holder.Line(0)->ToHostPath());
  EXPECT_EQ(DataOf(written.get()), "M 0 0 L 3 6");
  holder.Line(0)->ToBezier();
  written.reset(holder.Line(0)->ToHostPath());
  EXPECT_EQ(DataOf(written.get()), "M 0 0 C 1 2 2 4 3 6");
}

TEST_F(PathModelTest, DeletingASegmentSplitsOpensOrRemoves) {
  // The middle of an open run: two sub-paths, the tail right after the
  // head, before the next sub-path.
  CPA_Path open;
  open.AddSubPath(Polyline({{0, 0}, {1, 0}, {2, 0}, {3, 0}}));
  open.AddSubPath(Polyline({{9, 9}, {8, 8}}));
  open.DeleteLine(open.SubPath(0), open.SubPath(0)->Line(1));
  EXPECT_THAT(Describe(open), ElementsAre("open S 0,0 1,0", "open S 2,0 3,0", "open S 9,9 8,8"));

  // The middle of a closed ring: one open run starting after it.
  CPA_Path ring;
  ring.AddSubPath(Polyline({{0, 0}, {4, 0}, {4, 4}, {0, 0}}, 1));
  ring.DeleteLine(ring.SubPath(0), ring.SubPath(0)->Line(1));
  EXPECT_THAT(Describe(ring), ElementsAre("open S 4,4 0,0; S 0,0 4,0"));

  // An end segment goes alone; the last segment takes its sub-path along.
  ring.DeleteLine(ring.SubPath(0), ring.SubPath(0)->Line(0));
  EXPECT_THAT(Describe(ring), ElementsAre("open S 0,0 4,0"));
  ring.DeleteLine(ring.SubPath(0), ring.SubPath(0)->Line(0));
  EXPECT_EQ(ring.CountSubPaths(), 0);
}

TEST_F(PathModelTest, JoiningEndPointsChainsTheSubPathsInDrawingOrder) {
  struct Case {
    bool a_first;
    bool b_first;
    const char* joined;
  } cases[] = {
      // A runs (0,0)-(1,0), B runs (5,5)-(6,5); a takes b's place.
      {false, true, "open S 0,0 5,5; S 5,5 6,5"},          // end of A to start of B: A then B
      {true, true, "open S 1,0 5,5; S 5,5 6,5"},           // start to start: A reversed first
      {true, false, "open S 5,5 6,5; S 6,5 1,0"},          // start of A to end of B: B then A
      {false, false, "open S 5,5 6,5; S 6,5 0,0"},         // end to end: A reversed after B
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.a_first << c.b_first);
    CPA_Path path;
    CPA_SubPath* a = path.AddSubPath(Polyline({{0, 0}, {1, 0}}));
    CPA_SubPath* b = path.AddSubPath(Polyline({{5, 5}, {6, 5}}));
    PA_POINT* a_point = c.a_first ? a->GetFirstPoint() : a->GetLastPoint();
    PA_POINT* b_point = c.b_first ? b->GetFirstPoint() : b->GetLastPoint();
    path.JoinEndPoints(a, a->Line(0), a_point, b, b->Line(0), b_point);
    EXPECT_THAT(Describe(path), ElementsAre(c.joined));
  }

  // Both ends of one run: it closes, the end on the start.
  CPA_Path path;
  CPA_SubPath* run = path.AddSubPath(Polyline({{0, 0}, {4, 0}, {4, 4}, {1, 1}}));
  path.JoinEndPoints(run, run->Line(2), run->GetLastPoint(), run, run->Line(0), run->GetFirstPoint());
  EXPECT_THAT(Describe(path), ElementsAre("closed S 0,0 4,0; S 4,0 4,4; S 4,4 0,0"));
}

TEST_F(PathModelTest, ClosingAddsASegmentOnlyWhenTheEndsDiffer) {
  CPA_Path path;
  path.AddSubPath(Polyline({{0, 0}, {4, 0}, {4, 4}, {0, 0}}));
  path.AddSubPath(Polyline({{0, 0}, {4, 0}, {4, 4.0001f}}));
  path.AddSubPath();
  path.SetClosed(1);
  EXPECT_THAT(Describe(path), ElementsAre("closed S 0,0 4,0; S 4,0 4,4; S 4,4 0,0",
                                          "closed S 0,0 4,0; S 4,0 4,4.0001; S 4,4.0001 0,0", "closed"));
  path.SetClosed(0);
  EXPECT_EQ(path.SubPath(0)->CountLines(), 3);
  EXPECT_EQ(path.SubPath(0)->closed(), 0);
}

TEST_F(PathModelTest, HandlesOfOneBezierAndOfAClosedRing) {
  CPA_SubPath curve;
  curve.AddLine(CPA_Line::Bezier({0, 0}, {10, 0}, {10, 10}, {0, 10}));
  // Device space at twice the size, moved by (0.5, 100.25).
  const HostMatrixRecord device{2, 0, 0, 2, 0.5f, 100.25f};
  std::vector<PA_CTRLPOINT> handles;
  curve.CollectHandles(device, &handles);
  ASSERT_EQ(handles.size(), 4u);
  struct Expected {
    int32_t anchor, end, left, top, right, bottom;
  } expected[] = {{1, 1, -2, 97, 3, 103}, {0, 0, 17, 97, 23, 103}, {0, 0, 17, 117, 23, 123}, {1, 1, -2, 117, 3, 123}};
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(handles[i].anchor, expected[i].anchor);
    EXPECT_EQ(handles[i].end, expected[i].end);
    EXPECT_EQ(handles[i].left, expected[i].left);
    EXPECT_EQ(handles[i].top, expected[i].top);
    EXPECT_EQ(handles[i].right, expected[i].right);
    EXPECT_EQ(handles[i].bottom, expected[i].bottom);
    EXPECT_EQ(handles[i].point, curve.Line(0)->Point(static_cast<int32_t>(i)));
    EXPECT_EQ(handles[i].second_point, nullptr);
    EXPECT_EQ(handles[i].segment_a, curve.Line(0));
    EXPECT_EQ(handles[i].sub_path, &curve);
  }

  // A closed ring of two: the start holds the last end, the joint both
  // coincident points, and the last end closes the ring on its own.
  auto ring = Polyline({{0, 0}, {4, 0}, {0, 0}}, 1);
  handles.clear();
  ring->CollectHandles(kIdentity, &handles);
  ASSERT_EQ(handles.size(), 3u);
  EXPECT_EQ(handles[0].second_point, ring->Line(1)->End());
  EXPECT_EQ(handles[0].segment_b, ring->Line(1));
  EXPECT_EQ(handles[1].point, ring->Line(0)->End());
  EXPECT_EQ(handles[1].second_point, ring->Line(1)->Start());
  EXPECT_EQ(handles[1].segment_b, ring->Line(1));
  EXPECT_EQ(handles[1].end, 0);
  EXPECT_EQ(handles[2].point, ring->Line(1)->End());
  EXPECT_EQ(handles[2].end, 1);
}

TEST_F(PathModelTest, InsertingAtAHandleKeepsNeighboursAttached) {
  // At the open end: after the last segment, the free end five right and down.
  auto run = Polyline({{0, 0}, {10, 0}, {10, 10}});
  std::vector<PA_CTRLPOINT> handles;
  run->CollectHandles(kIdentity, &handles);
  run->InsertStraightAt(handles.back());
  EXPECT_EQ(Describe(*run), "open S 0,0 10,0; S 10,0 10,10; S 10,10 15,5");
  // At the start: reversed, before the first segment.
  run->InsertBezierAt(handles.front());
  EXPECT_EQ(Describe(*run), "open B 15,-15 10,-10 5,-5 0,0; S 0,0 10,0; S 10,0 10,10; S 10,10 15,5");
  // At the joint: the next segment's start follows the new free end.
  auto joint = Polyline({{0, 0}, {10, 0}, {10, 10}});
  handles.clear();
  joint->CollectHandles(kIdentity, &handles);
  joint->InsertStraightAt(handles[1]);
  EXPECT_EQ(Describe(*joint), "open S 0,0 10,0; S 10,0 15,-5; S 15,-5 10,10");
  // At the start of a ring: the last segment's end follows.
  auto ring = Polyline({{0, 0}, {4, 0}, {0, 0}}, 1);
  handles.clear();
  ring->CollectHandles(kIdentity, &handles);
  ring->InsertStraightAt(handles[0]);
  EXPECT_EQ(Describe(*ring), "closed S 5,-5 0,0; S 0,0 4,0; S 4,0 5,-5");
}

TEST_F(PathModelTest, CopiesAreDeepAndMovesReachEveryPoint) {
  CPA_Path path;
  path.AddSubPath(Polyline({{0, 0}, {2, 0}}, 1));
  const std::unique_ptr<CPA_Path> copy = path.Clone();
  path.Transform(HostMatrixRecord{2, 0, 0, 3, 1, 1});
  path.SubPath(0)->Offset(1, 0);
  EXPECT_THAT(Describe(path), ElementsAre("closed S 2,1 6,1"));
  EXPECT_THAT(Describe(*copy), ElementsAre("closed S 0,0 2,0"));
  path.SubPath(0)->Reverse();
  EXPECT_THAT(Describe(path), ElementsAre("closed S 6,1 2,1"));
  path.AppendPath(path);  // from itself
  path.CopyFrom(path);
  EXPECT_EQ(path.CountSubPaths(), 2);
  CPA_Path other;
  other.CopyFrom(*copy);
  EXPECT_THAT(Describe(other), ElementsAre("closed S 0,0 2,0"));
}

TEST_F(PathModelTest, BoxesAreTheHostsBoxesInDeviceSpaceTruncated) {
  CPA_Path path;
  path.AddSubPath(Polyline({{1, 1}, {3, 2}}));
  path.AddSubPath(Polyline({{-2, 5}, {0, 7}}));
  // y flips as in a view: page y up, device y down.
  const HostMatrixRecord device{1.5f, 0, 0, -1.5f, 10.7f, 50.2f};
  const HostDeviceRect box = path.GetBoundingBox(device);
  EXPECT_EQ(box.left, 7);     // 10.7 - 3
  EXPECT_EQ(box.right, 15);   // 10.7 + 4.5
  EXPECT_EQ(box.top, 39);     // 50.2 - 10.5
  EXPECT_EQ(box.bottom, 48);  // 50.2 - 1.5
  const HostDeviceRect mark = path.SubPath(0)->GetMarkRect(device);
  // Centre (13.7, 47.95) truncated to (13, 47).
  EXPECT_EQ(mark.left, 8);
  EXPECT_EQ(mark.top, 42);
  EXPECT_EQ(mark.right, 18);
  EXPECT_EQ(mark.bottom, 52);
}

// Hit tests draw through the host into a 5 x 5 mask around the point.
TEST_F(PathModelTest, ASegmentIsHitWithinTwoPixelsOnBothAxesAndMissedAtThree) {
  HostOwned<HostPathDestroy> diagonal(HostPath("M 0 0 L 100 100"));
  auto near = [&](const HostMatrixRecord& matrix, int32_t x, int32_t y) {
    return HitTestPathNearPoint(diagonal.get(), matrix, x, y, 0);
  };
  // The point d pixels off the line's point (50, 50) on both axes.
  for (int d : {0, 1, 2}) {
    EXPECT_EQ(near(kIdentity, 50 + d, 50 - d), 1) << d;
    EXPECT_EQ(near(kIdentity, 50 - d, 50 + d), 1) << d;
  }
  for (int d : {3, 4, 10}) {
    EXPECT_EQ(near(kIdentity, 50 + d, 50 - d), 0) << d;
    EXPECT_EQ(near(kIdentity, 50 - d, 50 + d), 0) << d;
  }
  // Through a matrix: at half size, moved 100 right; (125, 25) is on it.
  const HostMatrixRecord half{0.5f, 0, 0, 0.5f, 100, 0};
  EXPECT_EQ(near(half, 127, 23), 1);
  EXPECT_EQ(near(half, 128, 22), 0);
  // The segment test finds the segment, the sub-path test the filled inside.
  CPA_Path square;
  square.AddSubPath(Polyline({{0, 0}, {40, 0}, {40, 40}, {0, 40}, {0, 0}}, 1));
  CPA_SubPath* hit_sub_path = nullptr;
  CPA_Line* hit_segment = nullptr;
  square.HitTestLine(kIdentity, 20, 20, &hit_sub_path, &hit_segment);
  EXPECT_EQ(hit_segment, nullptr);
  EXPECT_EQ(square.HitTestSubPath(kIdentity, 20, 20), square.SubPath(0));
  square.HitTestLine(kIdentity, 41, 20, &hit_sub_path, &hit_segment);
  EXPECT_EQ(hit_segment, square.SubPath(0)->Line(1));
  EXPECT_EQ(hit_sub_path, square.SubPath(0));
  EXPECT_EQ(square.HitTestSubPath(kIdentity, 60, 20), nullptr);
  // Each test gives back its device, bitmap and graphic state.
  diagonal.reset();
  EXPECT_THAT(host_.handles().LivePlugInHandles(), ::testing::IsEmpty());
}

}  // namespace
}  // namespace pagewright
