// Fitting the window "main" to its monitor's work area, once at start.
//
// Pure decisions only: the shell reads the monitor and window facts, asks these
// functions, and applies the answer. All sizes are physical pixels.
#pragma once

#include <cstdint>
#include <variant>

namespace tavlen {

struct Keep {};
struct Centre {
  std::uint32_t width, height;  // new inner size; then centre in the work area
  bool operator==(const Centre&) const = default;
};
struct Maximise {
  std::uint32_t width, height;  // new inner size; then maximise (Wayland desktops)
  bool operator==(const Maximise&) const = default;
};
inline bool operator==(Keep, Keep) { return true; }
using Placement = std::variant<Keep, Centre, Maximise>;

// The least size the window shrinks to and the room kept free on Wayland, from the
// monitor's scale factor (1.0 at 96 dots per inch).
struct PlacementBounds {
  std::uint32_t min_width, min_height, margin;
  bool operator==(const PlacementBounds&) const = default;
};
PlacementBounds placement_bounds(double scale_factor);

// Whether the inner size fits the work area (less the frame, and less the margin on
// Wayland); if not, the smaller inner size to give the window. Never grows a window.
Placement clamp_to_work_area(bool wayland, std::uint32_t inner_width, std::uint32_t inner_height,
                             std::uint32_t outer_width, std::uint32_t outer_height, std::uint32_t work_width,
                             std::uint32_t work_height, std::uint32_t min_width, std::uint32_t min_height,
                             std::uint32_t margin);

// Where the outer top-left corner goes when a resized window is centred in the work area.
struct Point {
  std::int64_t x, y;
  bool operator==(const Point&) const = default;
};
Point centred_position(std::int32_t work_left, std::int32_t work_top, std::uint32_t work_width,
                       std::uint32_t work_height, std::uint32_t inner_width, std::uint32_t inner_height,
                       std::uint32_t outer_width, std::uint32_t outer_height, std::uint32_t new_width,
                       std::uint32_t new_height);

// True on a Wayland desktop: GDK_BACKEND does not start with "x11" and WAYLAND_DISPLAY is set.
bool is_wayland();

}  // namespace tavlen
