#include "core/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>

namespace {

TEST(GeometryTest, IntRectIntersect) {
  struct Case {
    CZV_IntRect a, b, expected;
  };
  const Case cases[] = {
      {{0, 0, 10, 10}, {20, 20, 5, 5}, {5, 5, 10, 10}},  // the second is normalised first
      {{0, 0, 10, 10}, {20, 20, 30, 30}, {0, 0, 0, 0}},
      {{10, 10, 0, 0}, {2, 3, 4, 5}, {2, 3, 4, 5}},
      {{0, 0, 10, 10}, {10, 0, 20, 10}, {10, 0, 10, 10}},  // touching edges give an empty, not a zero, rect
      {{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, {-5, -5, 5, 5}, {-5, -5, 5, 5}},
  };
  for (const Case& c : cases) {
    CZV_IntRect r = c.a;
    r.Intersect(c.b);
    EXPECT_EQ(r, c.expected) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
  }
}

TEST(GeometryTest, FloatBoxToIntRects) {
  const CZV_FloatBox box{0.5f, 2.5f, 1.2f, 3.7f};
  EXPECT_EQ(box.GetOuterRect(), (CZV_IntRect{0, 1, 3, 4}));
  EXPECT_EQ(box.GetInnerRect(), (CZV_IntRect{1, 2, 2, 3}));
  // A reversed box is rounded side by side, then the rect is normalised.
  EXPECT_EQ((CZV_FloatBox{2.5f, 0.5f, 3.7f, 1.2f}.GetOuterRect()), (CZV_IntRect{1, 2, 2, 3}));
  // Huge and NaN coordinates saturate.
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ((CZV_FloatBox{-1e20f, 1e20f, -inf, inf}.GetOuterRect()),
            (CZV_IntRect{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}));
  EXPECT_EQ((CZV_FloatBox{nan, nan, nan, 3e9f}.GetInnerRect()), (CZV_IntRect{0, 0, 0, INT32_MAX}));
}

TEST(GeometryTest, FloatBoxUpdateAndTransform) {
  CZV_FloatBox box{0, 1, 0, 1};
  box.UpdateRect(-2, 5);
  box.UpdateRect(3, -1);
  EXPECT_EQ(box, (CZV_FloatBox{-2, 3, -1, 5}));
  CZV_FloatBox rotated{0, 2, 0, 1};
  rotated.Transform(CZV_Transform{0, 1, -1, 0, 10, 0});
  EXPECT_EQ(rotated, (CZV_FloatBox{9, 10, 0, 2}));
  EXPECT_EQ((CZV_Transform{0, 1, -1, 0, 0, 0}.GetUnitRect()), (CZV_FloatBox{-1, 0, 0, 1}));
}

TEST(GeometryTest, ConcatOrderAndPrepend) {
  CZV_Transform m{2, 0, 0, 2, 0, 0};
  m.Concat(CZV_Transform{1, 0, 0, 1, 10, 0});
  float x = 1, y = 1;
  m.TransformPoint(x, y);
  EXPECT_EQ(x, 12);
  EXPECT_EQ(y, 2);

  CZV_Transform p{2, 0, 0, 2, 0, 0};
  p.Concat(1, 0, 0, 1, 10, 0, true);
  x = 1, y = 1;
  p.TransformPoint(x, y);
  EXPECT_EQ(x, 22);
  EXPECT_EQ(y, 2);

  // Translate and Scale against the same matrices concatenated.
  const CZV_Transform base{1, 2, 3, 4, 5, 6};
  for (bool prepend : {false, true}) {
    CZV_Transform t = base, tc = base;
    t.Translate(7, -8, prepend);
    tc.Concat(CZV_Transform{1, 0, 0, 1, 7, -8}, prepend);
    EXPECT_EQ(t, tc) << prepend;
    CZV_Transform s = base, sc = base;
    s.Scale(3, -2, prepend);
    sc.Concat(CZV_Transform{3, 0, 0, -2, 0, 0}, prepend);
    EXPECT_EQ(s, sc) << prepend;
  }
}

TEST(GeometryTest, ReverseOfSingularMatrixLeavesTarget) {
  CZV_Transform target{1, 2, 3, 4, 5, 6};
  target.SetReverse(CZV_Transform{1, 2, 2, 4, 7, 8});
  EXPECT_EQ(target, (CZV_Transform{1, 2, 3, 4, 5, 6}));
  target.SetReverse(CZV_Transform{0, 0, 0, 0, 0, 0});
  EXPECT_EQ(target, (CZV_Transform{1, 2, 3, 4, 5, 6}));
  CZV_Transform self{2, 0, 0, 4, 2, 4};
  self.SetReverse(self);  // the source may be the target
  EXPECT_EQ(self, (CZV_Transform{0.5f, 0, 0, 0.25f, -1, -1}));
}

TEST(GeometryTest, UnitsAndArea) {
  struct Case {
    CZV_Transform m;
    float x_unit, y_unit, area;
  };
  const Case cases[] = {
      {{3, 4, 0, -2, 9, 9}, 5, 2, 6},
      {{-2, 0, 5, 12, 0, 0}, 2, 13, 24},
      // Degenerate matrices: Heron's formula would round into NaN here.
      {{1, 1, 1, 1, 0, 0}, std::sqrt(2.0f), std::sqrt(2.0f), 0},
      {{1e-20f, 3e-20f, 2e-20f, 6e-20f, 0, 0}, float(std::sqrt(10.0) * 1e-20), float(std::sqrt(40.0) * 1e-20), 0},
      {{0, 0, 0, 0, 0, 0}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(c.m.GetXUnit(), c.x_unit);
    EXPECT_FLOAT_EQ(c.m.GetYUnit(), c.y_unit);
    EXPECT_EQ(c.m.GetUnitArea(), c.area);
    EXPECT_FALSE(std::isnan(c.m.GetUnitArea()));
  }
  EXPECT_FLOAT_EQ((CZV_Transform{3, 4, 0, -2, 0, 0}.TransformDistance(2)), 7);
}

TEST(GeometryTest, TransformRectTakesAllFourCorners) {
  const CZV_Transform shear{1, 0, 1, 1, 0, 0};  // x' = x + y
  float left = 0, right = 2, top = 3, bottom = 1;
  shear.TransformRect(left, right, top, bottom);
  EXPECT_EQ(left, 1);
  EXPECT_EQ(right, 5);
  EXPECT_EQ(bottom, 1);
  EXPECT_EQ(top, 3);
}

// Exact rationals over 128-bit integers: every float below is k/256 with small
// k, so every quantity of these tests is representable exactly.
struct Rational {
  __int128 num;
  __int128 den;  // > 0

  static __int128 Gcd(__int128 a, __int128 b) {
    if (a < 0) a = -a;
    while (b) {
      __int128 t = a % b;
      a = b;
      b = t < 0 ? -t : t;
    }
    return a;
  }
  static Rational Make(__int128 n, __int128 d) {
    if (d < 0) n = -n, d = -d;
    const __int128 g = Gcd(n, d);
    return g > 1 ? Rational{n / g, d / g} : Rational{n, d};
  }
  static Rational Of(float f) {
    const double scaled = double(f) * 256;
    EXPECT_EQ(scaled, std::floor(scaled)) << f;
    return Make(static_cast<__int128>(scaled), 256);
  }
  Rational operator+(Rational o) const { return Make(num * o.den + o.num * den, den * o.den); }
  Rational operator-(Rational o) const { return Make(num * o.den - o.num * den, den * o.den); }
  Rational operator*(Rational o) const { return Make(num * o.num, den * o.den); }
  Rational operator/(Rational o) const { return Make(num * o.den, den * o.num); }
  double ToDouble() const { return double(num) / double(den); }
};

struct ExactMatrix {
  Rational a, b, c, d, e, f;
  static ExactMatrix Of(const CZV_Transform& m) {
    return {Rational::Of(m.a), Rational::Of(m.b), Rational::Of(m.c),
            Rational::Of(m.d), Rational::Of(m.e), Rational::Of(m.f)};
  }
  // The image of (x, y).
  void Map(Rational& x, Rational& y) const {
    const Rational nx = a * x + c * y + e;
    y = b * x + d * y + f;
    x = nx;
  }
};

// A float that is an exact rational k/256 with |k| <= 2000.
float RandomEntry(std::mt19937& rng) {
  return static_cast<float>(static_cast<int>(rng() % 4001) - 2000) / 256.0f;
}

CZV_Transform RandomMatrix(std::mt19937& rng) {
  return {RandomEntry(rng), RandomEntry(rng), RandomEntry(rng), RandomEntry(rng), RandomEntry(rng), RandomEntry(rng)};
}

// Within a few float steps of the exact value (the result is rounded to float
// once from double arithmetic, which itself rounds a little for quotients).
void ExpectNear(float actual, const Rational& exact, const char* what) {
  const double value = exact.ToDouble();
  const double tolerance = 4 * std::numeric_limits<float>::epsilon() * std::max(1.0, std::fabs(value));
  EXPECT_NEAR(actual, value, tolerance) << what;
}

TEST(GeometryTest, ConcatMatchesExactComposition) {
  std::mt19937 rng(20240601);
  for (int i = 0; i < 2000; ++i) {
    const CZV_Transform first = RandomMatrix(rng), second = RandomMatrix(rng);
    CZV_Transform result;
    ZV_ConcatTransforms(first, result, second);
    // Map random points through second, then first, exactly.
    for (int k = 0; k < 3; ++k) {
      Rational x = Rational::Of(RandomEntry(rng)), y = Rational::Of(RandomEntry(rng));
      float fx = static_cast<float>(x.ToDouble()), fy = static_cast<float>(y.ToDouble());
      ExactMatrix::Of(second).Map(x, y);
      ExactMatrix::Of(first).Map(x, y);
      // The products of these k/256 entries are exact in double, so the
      // composed matrix is the exact one rounded once.
      result.TransformPoint(fx, fy);
      ExpectNear(fx, x, "x");
      ExpectNear(fy, y, "y");
    }
    const ExactMatrix f = ExactMatrix::Of(first), s = ExactMatrix::Of(second);
    EXPECT_EQ(result.a, static_cast<float>((f.a * s.a + f.c * s.b).ToDouble()));
    EXPECT_EQ(result.f, static_cast<float>((f.b * s.e + f.d * s.f + f.f).ToDouble()));
    // Concat without prepend applies this matrix first.
    CZV_Transform concat = second;
    concat.Concat(first);
    EXPECT_EQ(concat, result);
    CZV_Transform prepended = first;
    prepended.Concat(second, true);
    EXPECT_EQ(prepended, result);
  }
}

TEST(GeometryTest, ReverseMatchesExactInverse) {
  std::mt19937 rng(777);
  int inverted = 0;
  for (int i = 0; i < 2000; ++i) {
    const CZV_Transform m = RandomMatrix(rng);
    const ExactMatrix x = ExactMatrix::Of(m);
    const Rational det = x.a * x.d - x.c * x.b;
    CZV_Transform inverse{9, 9, 9, 9, 9, 9};
    inverse.SetReverse(m);
    if (det.num == 0) {
      EXPECT_EQ(inverse, (CZV_Transform{9, 9, 9, 9, 9, 9}));
      continue;
    }
    ++inverted;
    ExpectNear(inverse.a, x.d / det, "a");
    ExpectNear(inverse.b, Rational{0, 1} - x.b / det, "b");
    ExpectNear(inverse.c, Rational{0, 1} - x.c / det, "c");
    ExpectNear(inverse.d, x.a / det, "d");
    ExpectNear(inverse.e, (x.c * x.f - x.d * x.e) / det, "e");
    ExpectNear(inverse.f, (x.b * x.e - x.a * x.f) / det, "f");
  }
  EXPECT_GT(inverted, 1900);
}

TEST(GeometryTest, RoundHalfAwayFromZero) {
  struct Case {
    float value;
    int32_t expected;
  };
  const Case cases[] = {
      {0.5f, 1},         {-0.5f, -1},      {1.49999f, 1},       {2.5f, 3},          {-2.5f, -3},
      {0.49999997f, 0},  // a float sum would round this up to 1
      {8388609.0f, 8388609},  // and this to 8388610
      {-8388609.0f, -8388609},
      {2147483520.0f, 2147483520},  // the largest float below 2^31
      {2147483648.0f, INT32_MAX},   {-2147483648.0f, INT32_MIN}, {-3e9f, INT32_MIN},
      {std::numeric_limits<float>::infinity(), INT32_MAX},
      {std::numeric_limits<float>::quiet_NaN(), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ZV_Round(c.value), c.expected) << c.value;
}

}  // namespace
