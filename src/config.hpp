// What the program knows about itself before it reads any file: its identity, the
// one window it opens, the page's security policy and the update feed. Fixed at
// build time; the only change at run time is hiding the window for a conversion job.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavlen {

// The application's own origin: every page and file the web view loads comes from it.
inline constexpr const char* kAppScheme = "tavlen";
inline constexpr const char* kAppOrigin = "tavlen://localhost";

struct WindowConfig {
  std::string label;  // "main"
  bool create = true;
  std::string url;  // relative to the application's origin
  std::string title;
  std::uint32_t width = 0, height = 0;          // initial inner size, logical pixels
  std::uint32_t min_width = 0, min_height = 0;  // least inner size, logical pixels
  bool center = false;
  bool resizable = true, maximizable = true, minimizable = true, closable = true;
  bool decorations = true;
  bool visible = true;
  bool focus = true;
  bool focusable = true;
  bool skip_taskbar = false;
  bool fullscreen = false, maximized = false;
  bool drag_drop_enabled = true;
  bool zoom_hotkeys_enabled = false;
  bool incognito = false;
};

struct UpdaterConfig {
  std::vector<std::string> endpoints;  // with {{target}}, {{arch}}, {{current_version}}
  std::string pubkey;                  // minisign public key, base64 (a build setting)
  std::string windows_install_mode;    // "passive"
};

struct AppConfig {
  std::string product_name;  // "Tavlen"
  std::string version;       // "0.8.1"
  std::string identifier;    // names the per-user configuration and data folders
  std::vector<WindowConfig> windows;
  std::string csp;  // the page's content-security policy, before script hashes are added
  bool with_global_bridge = true;
  std::vector<std::string> bundle_icons;
  UpdaterConfig updater;
};

// The built-in configuration of this build.
AppConfig built_in_config();

// The maker's web site origin ("https://..."), a build setting used by the policy and
// the update address.
std::string maker_site();

// A conversion job that asks for a hidden window: every configured window starts
// not visible, not focused and off the taskbar.
void hide_windows_for_conversion(AppConfig& config);

// The update address with its placeholders filled in.
std::string update_url(const std::string& endpoint, const std::string& target, const std::string& arch,
                       const std::string& current_version);

// The default window icon: 16 x 16 pixels, 8-bit RGBA, row by row.
inline constexpr int kDefaultIconSize = 16;
const std::array<std::uint8_t, 16 * 16 * 4>& default_window_icon();

}  // namespace tavlen
