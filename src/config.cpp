/*
 * Builds the program's fixed settings and provides the few operations on them. built_in_config
 * fills one AppConfig from constants and the build macros, and hide_windows_for_conversion can
 * then alter that copy before windows are made from it. The update endpoint is stored with its
 * placeholders still in place; update_url fills them per request. The default icon is separate
 * from all this and is computed during compilation.
 */
#include "config.hpp"

// Build settings (CMake cache variables); the defaults keep a plain build working.
#ifndef TAVLEN_MAKER_SITE
#define TAVLEN_MAKER_SITE "https://www.morsund.org"
#endif
#ifndef TAVLEN_UPDATE_PUBKEY
#define TAVLEN_UPDATE_PUBKEY ""
#endif

namespace tavlen {

// Expects a bare origin without a trailing slash: built_in_config puts a path beginning with "/"
// after it, and also appends it to the policy, where it joins connect-src as the last directive.
std::string maker_site() { return TAVLEN_MAKER_SITE; }

AppConfig built_in_config() {
  AppConfig c;
  c.product_name = "Tavlen";
  c.version = "0.8.1";
  c.identifier = "org.morsund.tavlen";

  WindowConfig w;
  w.label = "main";
  w.url = "index.html";
  w.title = "Tavlen";
  w.width = 1360;
  w.height = 860;
  w.min_width = 720;
  w.min_height = 480;
  c.windows.push_back(w);

  // The bridge talks over a script message handler, not over a network origin, so
  // connect-src needs no endpoint of its own beyond the maker's site.
  c.csp =
      "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:; "
      "frame-src 'self' data: blob:; font-src 'self' data:; connect-src 'self' ipc: " +
      maker_site();
  c.with_global_bridge = true;
  c.bundle_icons = {"icons/icon-32x32.png",   "icons/icon-64x64.png", "icons/icon-128x128.png",
                    "icons/icon-256x256.png", "icons/icon-512x512.png", "icons/icon.ico",
                    "icons/icon.icns"};
  c.updater.endpoints = {maker_site() + "/updates/tavlen/{{target}}/{{arch}}/{{current_version}}"};
  c.updater.pubkey = TAVLEN_UPDATE_PUBKEY;
  c.updater.windows_install_mode = "passive";
  return c;
}

void hide_windows_for_conversion(AppConfig& config) {
  for (auto& w : config.windows) {
    w.visible = false;
    w.focus = false;
    w.skip_taskbar = true;
  }
}

std::string update_url(const std::string& endpoint, const std::string& target, const std::string& arch,
                       const std::string& current_version) {
  std::string out = endpoint;
  auto fill = [&out](const std::string& placeholder, const std::string& value) {
    // The search resumes after the inserted value, so a value that contains its own placeholder
    // cannot make the loop run forever.
    for (auto at = out.find(placeholder); at != std::string::npos; at = out.find(placeholder, at + value.size()))
      out.replace(at, placeholder.size(), value);
  };
  // Order matters if a value itself holds a placeholder: "{{arch}}" inside the target would be
  // filled by the next step.
  fill("{{target}}", target);
  fill("{{arch}}", arch);
  fill("{{current_version}}", current_version);
  return out;
}

namespace {
// A white "T" on a rounded blue square, drawn once at compile time.
constexpr std::array<std::uint8_t, 16 * 16 * 4> draw_icon() {
  std::array<std::uint8_t, 16 * 16 * 4> px{};
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      // Four bytes per pixel, row by row: x = 3, y = 4 starts at (4 * 16 + 3) * 4 = 268.
      auto* p = &px[static_cast<std::size_t>((y * 16 + x) * 4)];
      bool corner = (x == 0 || x == 15) && (y == 0 || y == 15);
      // The array starts zeroed, so skipping the pixel leaves its alpha at 0.
      if (corner) continue;  // transparent
      bool bar = y >= 3 && y <= 5 && x >= 3 && x <= 12;
      // Columns 7 and 8 are the middle of the bar's 3 to 12, which keeps the letter symmetric.
      bool stem = y >= 3 && y <= 12 && x >= 7 && x <= 8;
      if (bar || stem) {
        p[0] = 255, p[1] = 255, p[2] = 255;
      } else {
        p[0] = 0x2b, p[1] = 0x57, p[2] = 0x9a;
      }
      p[3] = 255;
    }
  return px;
}
// Has static storage, so the reference from default_window_icon stays valid for the whole run.
constexpr auto kIcon = draw_icon();
}  // namespace

const std::array<std::uint8_t, 16 * 16 * 4>& default_window_icon() { return kIcon; }

}  // namespace tavlen
