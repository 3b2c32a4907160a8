/*
 * Works out how a window is shrunk and placed so that it fits the work area, and whether the
 * desktop is Wayland. The sizes are unsigned, so differences stop at zero and scaled values stop
 * at the type's limits instead of wrapping.
 */
#include "placement.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "quelt-container/src/ascii.hpp"

namespace tavlen {

namespace {

// Converting a double that is out of range is undefined behaviour, so both ends are caught before
// the cast.
std::uint32_t saturating_u32(double v) {
  if (!(v > 0)) return 0;  // also NaN
  if (v >= 4294967295.0) return 4294967295u;
  return static_cast<std::uint32_t>(v);  // cuts the fraction toward zero
}

std::uint32_t minus(std::uint32_t a, std::uint32_t b) { return a > b ? a - b : 0; }

}  // namespace

// A scale factor of 1.5 gives 1080, 720 and 144.
PlacementBounds placement_bounds(double scale_factor) {
  return {saturating_u32(720.0 * scale_factor), saturating_u32(480.0 * scale_factor),
          saturating_u32(96.0 * scale_factor)};
}

Placement clamp_to_work_area(bool wayland, std::uint32_t inner_width, std::uint32_t inner_height,
                             std::uint32_t outer_width, std::uint32_t outer_height, std::uint32_t work_width,
                             std::uint32_t work_height, std::uint32_t min_width, std::uint32_t min_height,
                             std::uint32_t margin) {
  std::uint32_t room_w = wayland ? minus(work_width, margin) : work_width;
  std::uint32_t room_h = wayland ? minus(work_height, margin) : work_height;
  // Outer less inner is the frame. With a work width of 1280, inner 1400 and outer 1420, the frame
  // is 20 and the space 1260.
  std::uint32_t space_w = minus(room_w, minus(outer_width, inner_width));
  std::uint32_t space_h = minus(room_h, minus(outer_height, inner_height));
  // The minimum is itself capped by the present size, so a window 600 wide with a minimum of 720
  // stays at 600. A minimum above the space wins, and the window then overhangs the work area.
  std::uint32_t w = std::max(std::min(min_width, inner_width), std::min(space_w, inner_width));
  std::uint32_t h = std::max(std::min(min_height, inner_height), std::min(space_h, inner_height));
  if (w == inner_width && h == inner_height) return Keep{};
  if (wayland) return Maximise{w, h};
  return Centre{w, h};
}

Point centred_position(std::int32_t work_left, std::int32_t work_top, std::uint32_t work_width,
                       std::uint32_t work_height, std::uint32_t inner_width, std::uint32_t inner_height,
                       std::uint32_t outer_width, std::uint32_t outer_height, std::uint32_t new_width,
                       std::uint32_t new_height) {
  // Summed in 64 bits, because frame plus new size could wrap in 32.
  std::uint64_t new_outer_w = std::uint64_t{minus(outer_width, inner_width)} + new_width;
  std::uint64_t new_outer_h = std::uint64_t{minus(outer_height, inner_height)} + new_height;
  std::uint64_t free_w = work_width > new_outer_w ? work_width - new_outer_w : 0;
  std::uint64_t free_h = work_height > new_outer_h ? work_height - new_outer_h : 0;
  // An odd pixel falls to the right or bottom. A window larger than the work area has no free room
  // and starts at its top-left corner.
  return {work_left + static_cast<std::int64_t>(free_w / 2), work_top + static_cast<std::int64_t>(free_h / 2)};
}

bool is_wayland() {
  const char* backend = std::getenv("GDK_BACKEND");
  std::string_view b = backend ? backend : "";
  // The first entry of the list decides: "x11,wayland" gives false, while "wayland,x11" leaves the
  // answer to WAYLAND_DISPLAY, where an empty value counts as unset.
  if (auto comma = b.find(','); comma != std::string_view::npos) b = b.substr(0, comma);
  if (quelt::container::trim_ascii_space(b) == "x11") return false;
  const char* display = std::getenv("WAYLAND_DISPLAY");
  return display && *display;
}

}  // namespace tavlen
