// Splines of the file library: key lists in time order, the three curve types, rotations, the
// decisions at the ends, steps, and records whose keys change after prepare.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "libs/violib/violib.h"

namespace {

struct Key {
  float time;
  std::vector<float> values;
  float tension = 0, continuity = 0, bias = 0;
};

// A prepared spline of that kind, type and dimension with the keys added in the given order.
VioSpline* MakeSpline(int kind, int type, int dimension, const std::vector<Key>& keys,
                      int form = VIO_ROTATION_QUATERNION) {
  VioSpline* s = vio_spline_create(kind, dimension);
  EXPECT_NE(s, nullptr) << vio_error();
  s->type = type;
  s->rotationForm = form;
  for (const Key& k : keys) {
    VioSplineKey* key = vio_spline_new_key(s);
    key->time = k.time;
    key->tension = k.tension;
    key->continuity = k.continuity;
    key->bias = k.bias;
    std::copy(k.values.begin(), k.values.end(), key->values);
    EXPECT_EQ(vio_spline_add_key(s, key), 1) << vio_error();
  }
  EXPECT_EQ(vio_spline_prepare(s), 1);
  return s;
}

float At(VioSpline* s, float t, int j = 0) { return vio_spline_evaluate(s, t)[j]; }

// Times of the list from the first key, checking every link field on the way.
std::vector<float> ListTimes(VioSpline* s) {
  std::vector<float> times;
  VioSplineKey** expectedLink = &s->first;
  for (VioSplineKey* k = s->first; k; k = k->next) {
    EXPECT_EQ(k->link, expectedLink) << "link of the key at " << k->time;
    expectedLink = &k->next;
    times.push_back(k->time);
  }
  return times;
}

TEST(Spline, CreateRefusesWhatItCannotHold) {
  const struct {
    int kind, dimension;
    const char* message;
  } cases[] = {
      {0, 3, "unknown kind 0"},
      {3, 3, "unknown kind 3"},
      {VIO_SPLINE_CURVE, 0, "0 values per key"},
      {VIO_SPLINE_CURVE, VIO_SPLINE_MAX_DIMENSION + 1, "65 values per key"},
      {VIO_SPLINE_ROTATION, 3, "4 values per key, not 3"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(vio_spline_create(c.kind, c.dimension), nullptr);
    EXPECT_NE(std::string(vio_error()).find(c.message), std::string::npos) << vio_error();
  }
  VioSpline* s = vio_spline_create(VIO_SPLINE_CURVE, 3);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->first, nullptr);
  EXPECT_EQ(s->dimension, 3);
  EXPECT_EQ(s->type, VIO_SPLINE_HERMITE);
  vio_spline_release(s);
}

TEST(Spline, KeysLinkInTimeOrderAndEqualTimesGoAfter) {
  using V = std::vector<float>;
  const struct {
    V added, listed;
  } cases[] = {
      {V{0, 1, 2, 3}, V{0, 1, 2, 3}},
      {V{3, 2, 1, 0}, V{0, 1, 2, 3}},
      {V{2, 0, 1}, V{0, 1, 2}},
      {V{1, -5, 1, 0.5f}, V{-5, 0.5f, 1, 1}},
  };
  for (const auto& c : cases) {
    std::vector<Key> keys;
    for (size_t i = 0; i < c.added.size(); ++i) keys.push_back({c.added[i], {float(i)}});
    VioSpline* s = MakeSpline(VIO_SPLINE_CURVE, VIO_SPLINE_LINEAR, 1, keys);
    EXPECT_EQ(ListTimes(s), c.listed);
    vio_spline_release(s);
  }
  // Equal times: the later key follows the earlier ones, whether appended or inserted.
  VioSpline* s = MakeSpline(VIO_SPLINE_CURVE, VIO_SPLINE_LINEAR, 1,
                            {{1, {10}}, {1, {11}}, {2, {20}}, {1, {12}}});
  std::vector<float> values;
  for (VioSplineKey* k = s->first; k; k = k->next) values.push_back(k->values[0]);
  EXPECT_EQ(values, (std::vector<float>{10, 11, 12, 20}));
  vio_spline_release(s);
}

TEST(Spline, AddKeyRefusesBadKeysAndKeepsThemTheCallers) {
  VioSpline* s = vio_spline_create(VIO_SPLINE_CURVE, 1);
  VioSpline* other = vio_spline_create(VIO_SPLINE_CURVE, 1);
  const float bad[] = {NAN, INFINITY, -INFINITY};
  for (float t : bad) {
    VioSplineKey* key = vio_spline_new_key(s);
    key->time = t;
    EXPECT_EQ(vio_spline_add_key(s, key), 0);
    EXPECT_NE(std::string(vio_error()).find("not a finite number"), std::string::npos);
    vio_spline_free_key(key);
  }
  VioSplineKey* foreign = vio_spline_new_key(other);
  EXPECT_EQ(vio_spline_add_key(s, foreign), 0);
  EXPECT_NE(std::string(vio_error()).find("another spline"), std::string::npos);
  EXPECT_EQ(vio_spline_add_key(nullptr, foreign), 0);
  EXPECT_EQ(vio_spline_add_key(s, nullptr), 0);
  EXPECT_EQ(s->first, nullptr);
  vio_spline_free_key(foreign);
  vio_spline_release(other);
  vio_spline_release(s);
}

TEST(Spline, UnlinkFreeAndReleaseInAnyOrder) {
  VioSpline* s = MakeSpline(VIO_SPLINE_CURVE, VIO_SPLINE_LINEAR, 1,
                            {{0, {0}}, {1, {10}}, {2, {20}}, {3, {30}}});
  // Unlink the last key by hand, as the editor does, and free it: the append shortcut must not
  // lead the next add to the freed key.
  VioSplineKey* last = s->first->next->next->next;
  *last->link = last->next;
  vio_spline_free_key(last);
  VioSplineKey* key = vio_spline_new_key(s);
  key->time = 5;
  key->values[0] = 50;
  ASSERT_EQ(vio_spline_add_key(s, key), 1);
  EXPECT_EQ(ListTimes(s), (std::vector<float>{0, 1, 2, 5}));
  // Move a key: unlink, change its time, add again.
  VioSplineKey* second = s->first->next;
  vio_spline_unlink_key(second);
  EXPECT_EQ(second->link, nullptr);
  second->time = 4;
  ASSERT_EQ(vio_spline_add_key(s, second), 1);
  EXPECT_EQ(ListTimes(s), (std::vector<float>{0, 2, 4, 5}));
  // A key unlinked and kept past the spline's release is freed on its own afterwards.
  VioSplineKey* kept = s->first;
  vio_spline_unlink_key(kept);
  vio_spline_release(s);
  vio_spline_free_key(kept);
  vio_spline_free_key(nullptr);
  vio_spline_release(nullptr);
}

TEST(Spline, LinearIsExactBetweenKeysAndHoldsTheEnds) {
  VioSpline* s = MakeSpline(VIO_SPLINE_CURVE, VIO_SPLINE_LINEAR, 2,
                            {{0, {0, 10}}, {2, {4, 10}}, {3, {1, -2}}});
  const struct {
    float time, v0, v1;
  } cases[] = {
      {-100, 0, 10}, {0, 0, 10},      {0.5f, 1, 10}, {1, 2, 10},    {1.5f, 3, 10},
      {2, 4, 10},    {2.5f, 2.5f, 4}, {3, 1, -2},    {1e9f, 1, -2}, {NAN, 0, 10},
  };
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(At(s, c.time, 0), c.v0) << "t=" << c.time;
    EXPECT_FLOAT_EQ(At(s, c.time, 1), c.v1) << "t=" << c.time;
  }
  vio_spline_release(s);
}

TEST(Spline, FewKeysGiveZerosOrTheKeyForEveryType) {
  for (int type : {VIO_SPLINE_LINEAR, VIO_SPLINE_HERMITE, VIO_SPLINE_BSPLINE}) {
    VioSpline* none = MakeSpline(VIO_SPLINE_CURVE, type, 3, {});
    VioSpline* one = MakeSpline(VIO_SPLINE_CURVE, type, 3, {{2, {1, -2, 3}}});
    for (float t : {-1.0f, 2.0f, 7.0f}) {
      const float* v = vio_spline_evaluate(none, t);
      EXPECT_EQ(std::vector<float>(v, v + 3), (std::vector<float>{0, 0, 0})) << type;
      v = vio_spline_evaluate(one, t);
      EXPECT_EQ(std::vector<float>(v, v + 3), (std::vector<float>{1, -2, 3})) << type;
    }
    vio_spline_release(none);
    vio_spline_release(one);
  }
}

// Values of a three-key curve with shape parameters on the middle key.
std::vector<Key> Bump(float tension, float continuity, float bias) {
  return {{0, {0}}, {1, {1}, tension, continuity, bias}, {2, {0}}};
}

float Slope(VioSpline* s, float t, float h) { return (At(s, t + h) - At(s, t)) / h; }

TEST(Spline, HermitePassesThroughEveryKey) {
  const std::vector<Key> keys = {{0, {3}},
                                 {0.5f, {-1}, 0.3f, -0.5f, 0.2f},
                                 {2, {4}, -0.5f, 0.1f, 0.7f},
                                 {2.2f, {0}},
                                 {5, {2}, 1, 0, 0}};
  VioSpline* s = MakeSpline(VIO_SPLINE_CURVE, VIO_SPLINE_HERMITE, 1, keys);
  for (const Key& k : keys) {
    EXPECT_NEAR(At(s, k.time), k.values[0], 1e-5) << "key at " << k.time;
    EXPECT_NEAR(At(s, std::nextafter(k.time, -INFINITY)), k.values[0], 1e-4)
        << "left of " << k.time;
  }
  vio_spline_release(s);
}

TEST(Spline, HermiteTensionContinuityAndBiasShapeTheTangents) {
  const float h = 1e-3f;
  // Tension 1 flattens the tangents at the key; tension -1 steepens them.
  VioSpline* flat =
      MakeSpline(VIO_SPLINE_CURVE, VIO_SPLINE_HERMITE, 1, {{0, {0}}, {1, {1}, 1, 0, 0}, {2, {3}}});
  EXPECT_NEAR(Slope(flat, 1, h), 0, 1e-2);
  EXPECT_NEAR(Slope(flat, 1 - h, h), 0, 1e-2);
  VioSpline* plain =
      MakeSpline(VIO_SPLINE_CURVE, VIO_SPLINE_HERMITE, 1, {{0, {0}}, {1, {1}}, {2, {3}}});
  VioSpline* steep =
      MakeSpline(VIO_SPLINE_CURVE, VIO_SPLINE_HERMITE, 1, {{0, {0}}, {1, {1}, -1, 0, 0}, {2, {3}}});
  EXPECT_NEAR(Slope(plain, 1, h), 1.5, 1e-2);  // the mean of the slopes 1 and 2 around the key
  EXPECT_NEAR(Slope(steep, 1, h), 3.0, 1e-2);
  // Continuity 0 keeps the curve smooth at the key; continuity -1 gives a corner that follows
  // each neighbouring stretch.
  VioSpline* smooth = MakeSpline(VIO_SPLINE_CURVE, VIO_SPLINE_HERMITE, 1, Bump(0, 0, 0));
  EXPECT_NEAR(Slope(smooth, 1 - h, h), Slope(smooth, 1, h), 1e-2);
  VioSpline* corner = MakeSpline(VIO_SPLINE_CURVE, VIO_SPLINE_HERMITE, 1, Bump(0, -1, 0));
  EXPECT_NEAR(Slope(corner, 1 - h, h), 1, 1e-2);
  EXPECT_NEAR(Slope(corner, 1, h), -1, 1e-2);
  // Bias 1 takes the tangent from the stretch before the key, bias -1 from the one after.
  VioSpline* before = MakeSpline(VIO_SPLINE_CURVE, VIO_SPLINE_HERMITE, 1, Bump(0, 0, 1));
  VioSpline* after = MakeSpline(VIO_SPLINE_CURVE, VIO_SPLINE_HERMITE, 1, Bump(0, 0, -1));
  EXPECT_NEAR(Slope(before, 1, h), 1, 1e-2);
  EXPECT_NEAR(Slope(after, 1, h), -1, 1e-2);
  for (VioSpline* s : {flat, plain, steep, smooth, corner, before, after}) vio_spline_release(s);
}

TEST(Spline, EvenlyRisingKeysGiveStraightLinesWhateverTheSpacing) {
  // Values proportional to time at uneven times; two keys alone; for hermite and bspline.
  const std::vector<std::vector<Key>> curves = {
      {{0, {0}}, {1, {2}}, {4, {8}}, {4.5f, {9}}, {10, {20}}},
      {{1, {5}}, {3, {1}}},
  };
  for (int type : {VIO_SPLINE_HERMITE, VIO_SPLINE_BSPLINE}) {
    for (const auto& keys : curves) {
      VioSpline* s = MakeSpline(VIO_SPLINE_CURVE, type, 1, keys);
      const Key &a = keys.front(), &b = keys.back();
      for (int i = 0; i <= 40; ++i) {
        const float t = a.time + (b.time - a.time) * i / 40;
        const float expected =
            a.values[0] + (b.values[0] - a.values[0]) * (t - a.time) / (b.time - a.time);
        // A B-spline of more than two keys meets the line only at its ends.
        if (type == VIO_SPLINE_HERMITE || keys.size() == 2 || i == 0 || i == 40) {
          EXPECT_NEAR(At(s, t), expected, 1e-4) << "type " << type << " t=" << t;
        }
      }
      vio_spline_release(s);
    }
  }
}

TEST(Spline, BsplineStartsAndEndsOnItsEndKeysAndStaysInTheHull) {
  const std::vector<Key> keys = {
      {0, {0, 5}}, {1, {10, -3}}, {1.5f, {-4, 8}}, {3, {6, 6}}, {4, {2, -1}}};
  VioSpline* s = MakeSpline(VIO_SPLINE_CURVE, VIO_SPLINE_BSPLINE, 2, keys);
  EXPECT_NEAR(At(s, 0, 0), 0, 1e-5);
  EXPECT_NEAR(At(s, 0, 1), 5, 1e-5);
  EXPECT_NEAR(At(s, std::nextafter(4.0f, 0.0f), 0), 2, 1e-4);
  EXPECT_NEAR(At(s, std::nextafter(4.0f, 0.0f), 1), -1, 1e-4);
  // Inside the hull: every value between the smallest and largest key value; the curve does not
  // pass through the inner keys.
  for (int i = 0; i <= 400; ++i) {
    const float t = 4.0f * i / 400;
    EXPECT_GE(At(s, t, 0), -4 - 1e-4) << t;
    EXPECT_LE(At(s, t, 0), 10 + 1e-4) << t;
    EXPECT_GE(At(s, t, 1), -3 - 1e-4) << t;
    EXPECT_LE(At(s, t, 1), 8 + 1e-4) << t;
  }
  EXPECT_LT(At(s, 1, 0), 9);
  vio_spline_release(s);
}

TEST(Spline, EqualTimesMakeAStepWithEachSideOnItsOwn) {
  for (int type : {VIO_SPLINE_LINEAR, VIO_SPLINE_HERMITE, VIO_SPLINE_BSPLINE}) {
    VioSpline* s =
        MakeSpline(VIO_SPLINE_CURVE, type, 1, {{0, {0}}, {1, {1}}, {1, {5}}, {2, {6}}, {3, {7}}});
    EXPECT_NEAR(At(s, std::nextafter(1.0f, 0.0f)), 1, 1e-4) << type;  // left side ends on 1
    EXPECT_FLOAT_EQ(At(s, 1), 5) << type;                             // the last key at 1
    EXPECT_NEAR(At(s, 0.5f), 0.5f, 1e-4) << type;  // each side a straight line of its own
    EXPECT_NEAR(At(s, 1.5f), 5.5f, 1e-4) << type;
    vio_spline_release(s);
  }
}

TEST(Spline, LongCurvesFindTheRightSegment) {
  // 1,000 keys at uneven times, with clusters and steps, checked at random times against a
  // direct computation of the linear curve.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> gap(0.0f, 1.0f);
  std::vector<Key> keys;
  float t = -50;
  for (int i = 0; i < 1000; ++i) {
    const float g = gap(rng);
    t += i % 100 < 10 ? g * 1e-3f : (i % 97 == 0 ? 0 : g * 3);
    keys.push_back({t, {gap(rng) * 100}});
  }
  std::vector<Key> shuffled = keys;
  std::shuffle(shuffled.begin(), shuffled.end(), rng);
  VioSpline* s = MakeSpline(VIO_SPLINE_CURVE, VIO_SPLINE_LINEAR, 1, keys);
  std::uniform_real_distribution<float> when(keys.front().time - 5, keys.back().time + 5);
  for (int n = 0; n < 20000; ++n) {
    const float x = n < 1000 ? keys[size_t(n)].time : when(rng);
    size_t i = 0;
    while (i + 1 < keys.size() && keys[i + 1].time <= x) ++i;
    float expected = keys[i].values[0];
    if (x < keys.front().time) {
      expected = keys.front().values[0];
    } else if (i + 1 < keys.size()) {
      const float u = (x - keys[i].time) / (keys[i + 1].time - keys[i].time);
      expected = keys[i].values[0] + (keys[i + 1].values[0] - keys[i].values[0]) * u;
    }
    ASSERT_NEAR(At(s, x), expected, 1e-3) << "t=" << x;
  }
  vio_spline_release(s);
}

TEST(Spline, PrepareReordersTimesChangedInPlaceAndEvaluateIgnoresLaterChanges) {
  VioSpline* s =
      MakeSpline(VIO_SPLINE_CURVE, VIO_SPLINE_LINEAR, 1, {{0, {0}}, {1, {10}}, {2, {20}}});
  s->first->time = 3;  // dragged past both others
  ASSERT_EQ(vio_spline_prepare(s), 1);
  EXPECT_EQ(ListTimes(s), (std::vector<float>{1, 2, 3}));
  EXPECT_FLOAT_EQ(At(s, 2.5f), 10);
  // A time made NaN in place: the key goes to the end of the list and out of the curve.
  s->first->next->time = NAN;
  ASSERT_EQ(vio_spline_prepare(s), 1);
  EXPECT_EQ(s->first->next->time, 3);
  EXPECT_FLOAT_EQ(At(s, 2.5f), 2.5f);  // from 10 at time 1 to 0 at time 3
  EXPECT_FLOAT_EQ(At(s, 9), 0);
  // Keys changed and freed after prepare: evaluate keeps the prepared curve.
  while (VioSplineKey* k = s->first) {
    vio_spline_unlink_key(k);
    vio_spline_free_key(k);
  }
  EXPECT_FLOAT_EQ(At(s, 2.5f), 2.5f);
  ASSERT_EQ(vio_spline_prepare(s), 1);
  EXPECT_FLOAT_EQ(At(s, 2.5f), 0);
  vio_spline_release(s);
}

// ---- rotations ----

struct Q {
  double x, y, z, w;
};

Q AxisAngle(double ax, double ay, double az, double angle) {
  const double n = std::sqrt(ax * ax + ay * ay + az * az), s = std::sin(angle / 2) / n;
  return {ax * s, ay * s, az * s, std::cos(angle / 2)};
}

double DotQ(const float* a, const Q& b) {
  return a[0] * b.x + a[1] * b.y + a[2] * b.z + a[3] * b.w;
}

std::vector<Key> RotationKeys(const std::vector<std::pair<float, Q>>& list) {
  std::vector<Key> keys;
  for (const auto& [t, q] : list)
    keys.push_back({t, {float(q.x), float(q.y), float(q.z), float(q.w)}});
  return keys;
}

TEST(SplineRotation, UnitEverywhereAndTheKeysAtKeyTimes) {
  const std::vector<std::pair<float, Q>> list = {
      {0, AxisAngle(0, 0, 1, 0)},      {1, AxisAngle(0, 0, 1, 2.5)},
      {1.5f, AxisAngle(1, 1, 0, -2)},  {3, AxisAngle(0.2, -1, 0.4, 3)},
      {3.2f, AxisAngle(1, 0, 0, 0.1)}, {5, AxisAngle(0, 1, 0, 3.1)}};
  for (int type : {VIO_SPLINE_LINEAR, VIO_SPLINE_HERMITE}) {
    VioSpline* s = MakeSpline(VIO_SPLINE_ROTATION, type, 4, RotationKeys(list));
    for (const auto& [t, q] : list)  // equal as rotations: q or -q
      EXPECT_NEAR(std::fabs(DotQ(vio_spline_evaluate(s, t), q)), 1, 1e-5)
          << "type " << type << " t=" << t;
    for (int i = -10; i <= 600; ++i) {
      const float* v = vio_spline_evaluate(s, i / 100.0f);
      EXPECT_NEAR(v[0] * v[0] + v[1] * v[1] + v[2] * v[2] + v[3] * v[3], 1, 1e-5) << i;
    }
    vio_spline_release(s);
  }
}

TEST(SplineRotation, TwoKeysTurnTheShortWayAtAnEvenRate) {
  // 0 to 300 degrees about z is -60 degrees the short way; both types follow that arc, linear
  // at constant speed.
  const Q a = AxisAngle(0, 0, 1, 0), b = AxisAngle(0, 0, 1, 300 * M_PI / 180);
  for (int type : {VIO_SPLINE_LINEAR, VIO_SPLINE_HERMITE}) {
    VioSpline* s = MakeSpline(VIO_SPLINE_ROTATION, type, 4, RotationKeys({{0, a}, {2, b}}));
    for (int i = 0; i <= 10; ++i) {
      const float* v = vio_spline_evaluate(s, i * 0.2f);
      const double angle = 2 * std::atan2(v[2], v[3]);  // about z only
      EXPECT_NEAR(v[0], 0, 1e-6);
      EXPECT_NEAR(v[1], 0, 1e-6);
      EXPECT_NEAR(angle, -M_PI / 3 * i / 10, type == VIO_SPLINE_LINEAR ? 1e-5 : 1e-2)
          << type << " " << i;
    }
    vio_spline_release(s);
  }
}

TEST(SplineRotation, AxisAngleKeysComeBackAsAxisAndAngle) {
  // Keys as the scene stores them: axis x, y, z and the angle in radians.
  VioSpline* s = MakeSpline(VIO_SPLINE_ROTATION, VIO_SPLINE_HERMITE, 4,
                            {{0, {0, 0, 1, 0}}, {1, {0, 1, 0, 1.0f}}, {2, {0, 2, 0, 2.0f}}},
                            VIO_ROTATION_AXIS_ANGLE);
  const struct {
    float time, x, y, z, angle;
  } cases[] = {{-1, 0, 0, 1, 0},      {0, 0, 0, 1, 0}, {1, 0, 1, 0, 1},
               {1.5f, 0, 1, 0, 1.5f}, {2, 0, 1, 0, 2}, {9, 0, 1, 0, 2}};
  for (const auto& c : cases) {
    const float* v = vio_spline_evaluate(s, c.time);
    EXPECT_NEAR(v[0], c.x, 1e-4) << c.time;
    EXPECT_NEAR(v[1], c.y, 1e-4) << c.time;
    EXPECT_NEAR(v[2], c.z, 1e-4) << c.time;
    EXPECT_NEAR(v[3], c.angle, 1e-4) << c.time;
  }
  vio_spline_release(s);
}

TEST(SplineRotation, NoKeysIsNoRotationAndOneKeyIsThatKeyNormalised) {
  VioSpline* none = MakeSpline(VIO_SPLINE_ROTATION, VIO_SPLINE_HERMITE, 4, {});
  VioSpline* one = MakeSpline(VIO_SPLINE_ROTATION, VIO_SPLINE_HERMITE, 4, {{1, {0, 0, 0, 2}}});
  VioSpline* zero =
      MakeSpline(VIO_SPLINE_ROTATION, VIO_SPLINE_LINEAR, 4, {{1, {0, 0, 0, 0}}, {2, {0, 0, 0, 0}}});
  for (VioSpline* s : {none, one, zero}) {
    const float* v = vio_spline_evaluate(s, 1.5f);
    EXPECT_EQ(std::vector<float>(v, v + 4), (std::vector<float>{0, 0, 0, 1}));
    vio_spline_release(s);
  }
}

}  // namespace
