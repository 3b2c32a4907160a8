/*
 * Checks the arithmetic that fits a window into a screen's work area, and the environment test
 * that picks between its two modes. A scale factor first gives the minimum size and margin in
 * pixels; these go into the clamp, which answers keep, centre or maximise with a new inner size.
 * Centring then turns such a size into a position. The functions take plain numbers, so no window
 * or display is needed; the Wayland test alone touches process state, and puts it back.
 */
#include "placement.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace tavlen {
namespace {

struct ClampCase {
  const char* name;
  bool wayland;
  std::uint32_t inner_w, inner_h, outer_w, outer_h, work_w, work_h;
  double scale;
  Placement expected;
};

TEST(ClampToWorkArea, DecidesKeepCentreOrMaximise) {
  // The frame is outer minus inner size, and the inner size has to fit in the work area less that
  // frame: 900 - 860 = 40, so a height of 700 leaves 660. The minimum wins over the space left,
  // even if the window then overhangs, but a window already below the minimum is not enlarged to
  // it. A 30 pixel work area under a 40 pixel frame must count as no space, not wrap round in
  // unsigned arithmetic. On Wayland the margin also comes off: 1400 - 96 = 1304.
  const ClampCase cases[] = {
      {"fits exactly", false, 1360, 860, 1360, 860, 1360, 860, 1.0, Keep{}},
      {"fits with room", false, 1360, 860, 1380, 900, 1920, 1040, 1.0, Keep{}},
      {"too tall only: keeps width, takes space height", false, 1360, 860, 1380, 900, 1920, 700, 1.0,
       Centre{1360, 660}},
      {"too tall, space below minimum height: minimum", false, 1360, 860, 1380, 900, 1920, 400, 1.0,
       Centre{1360, 480}},
      {"both too large", false, 1360, 860, 1360, 860, 1024, 700, 1.0, Centre{1024, 700}},
      {"work area smaller than frame: the minimum", false, 1360, 860, 1400, 900, 30, 30, 1.0, Centre{720, 480}},
      {"already below minimum keeps its own size", false, 600, 400, 600, 400, 500, 300, 1.0, Keep{}},
      {"below minimum wide, too tall", false, 600, 860, 600, 860, 500, 700, 1.0, Centre{600, 700}},
      {"scale 1.5 minimum is 1080 x 720", false, 2040, 1290, 2040, 1290, 900, 600, 1.5, Centre{1080, 720}},
      {"scale 2 minimum is 1440 x 960", false, 2720, 1720, 2720, 1720, 1000, 800, 2.0, Centre{1440, 960}},
      {"never grows", false, 800, 600, 800, 600, 3000, 2000, 1.0, Keep{}},
      {"wayland keeps the margin free and maximises", true, 1360, 860, 1360, 860, 1400, 900, 1.0,
       Maximise{1304, 804}},
      {"wayland fits after the margin", true, 1360, 860, 1360, 860, 1456, 956, 1.0, Keep{}},
      {"wayland margin scales", true, 2720, 1720, 2720, 1720, 2800, 1800, 2.0, Maximise{2608, 1608}},
      {"outer smaller than inner counts as no frame", false, 1360, 860, 1000, 800, 1200, 860, 1.0,
       Centre{1200, 860}},
  };
  for (const auto& c : cases) {
    // Minimum and margin come from the row's own scale, so the pixel sizes in a row must already
    // be scaled too.
    auto b = placement_bounds(c.scale);
    EXPECT_EQ(clamp_to_work_area(c.wayland, c.inner_w, c.inner_h, c.outer_w, c.outer_h, c.work_w, c.work_h,
                                 b.min_width, b.min_height, b.margin),
              c.expected)
        << c.name;
  }
}

TEST(PlacementBounds, SaturateAndCutFractions) {
  EXPECT_EQ(placement_bounds(1.0), (PlacementBounds{720, 480, 96}));
  EXPECT_EQ(placement_bounds(1.25), (PlacementBounds{900, 600, 120}));
  EXPECT_EQ(placement_bounds(1.001), (PlacementBounds{720, 480, 96}));  // 720.72 cut to 720
  // Converting a double outside the target's range to an unsigned integer is undefined in C++, so
  // negative and huge products have to be limited before the cast.
  EXPECT_EQ(placement_bounds(-1.0), (PlacementBounds{0, 0, 0}));
  EXPECT_EQ(placement_bounds(1e12), (PlacementBounds{4294967295u, 4294967295u, 4294967295u}));
}

TEST(CentredPosition, CentresTheNewOuterSizeAndStopsAtTheLeftTop) {
  // 1024 x 700 screen at (0, 0), no frame: the window fills it.
  EXPECT_EQ(centred_position(0, 0, 1024, 700, 1360, 860, 1360, 860, 1024, 700), (Point{0, 0}));
  // A frame of 20 x 40 is kept around the new inner size; odd leftovers round down.
  EXPECT_EQ(centred_position(100, 50, 1921, 1041, 1360, 860, 1380, 900, 1360, 660), (Point{100 + 270, 50 + 170}));
  // New outer larger than the work area: left and top are the work area's.
  EXPECT_EQ(centred_position(-200, 30, 500, 300, 1360, 860, 1400, 900, 720, 480), (Point{-200, 30}));
}

// Sets or unsets one environment variable for a scope and restores the earlier state at its end.
// An absent value means unset, which differs from set but empty. The name is kept as a pointer, so
// it must outlive the object; string literals do.
class Env {
 public:
  Env(const char* name, std::optional<std::string> value) : name_(name) {
    // The old value is copied because setenv may invalidate the pointer that getenv returned.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) setenv(name, value->c_str(), 1);
    else unsetenv(name);
  }
  ~Env() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(IsWayland, ReadsGdkBackendThenWaylandDisplay) {
  struct Case {
    std::optional<std::string> backend, display;
    bool expected;
  };
  // The first entry of the GDK_BACKEND list decides, with blanks trimmed: exactly "x11" rules
  // Wayland out, while "wayland,x11" does not. Otherwise WAYLAND_DISPLAY must be set and not
  // empty.
  const Case cases[] = {
      {std::nullopt, std::string("wayland-0"), true},
      {std::nullopt, std::nullopt, false},
      {std::nullopt, std::string(""), false},
      {std::string("x11"), std::string("wayland-0"), false},
      {std::string("  x11 ,wayland"), std::string("wayland-0"), false},
      {std::string("X11"), std::string("wayland-0"), true},  // case matters
      {std::string("wayland,x11"), std::string("wayland-0"), true},
      {std::string("wayland"), std::string(""), false},
      {std::string("wayland"), std::nullopt, false},
      {std::string("x11wayland"), std::string("wayland-0"), true},
  };
  for (const auto& c : cases) {
    Env b("GDK_BACKEND", c.backend);
    Env d("WAYLAND_DISPLAY", c.display);
    // The environment changes with each row, so a result cached from the first call would break
    // later rows.
    EXPECT_EQ(is_wayland(), c.expected) << c.backend.value_or("<unset>") << " / " << c.display.value_or("<unset>");
  }
}

}  // namespace
}  // namespace tavlen
