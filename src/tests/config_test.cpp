/*
 * Pins the values of the built-in configuration: identity, main window, content security policy,
 * update address and default icon. Each configuration test takes its own copy from
 * built_in_config, so hiding the windows in one does not show in another.
 */
#include "config.hpp"

#include <gtest/gtest.h>

namespace tavlen {
namespace {

TEST(BuiltInConfig, IdentityAndTheMainWindow) {
  auto c = built_in_config();
  EXPECT_EQ(c.product_name, "Tavlen");
  EXPECT_EQ(c.version, "0.8.1");
  EXPECT_EQ(c.identifier, "org.morsund.tavlen");
  ASSERT_EQ(c.windows.size(), 1u);
  const auto& w = c.windows[0];
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.url, "index.html");
  EXPECT_EQ(w.title, "Tavlen");
  EXPECT_EQ(std::pair(w.width, w.height), std::pair(1360u, 860u));
  EXPECT_EQ(std::pair(w.min_width, w.min_height), std::pair(720u, 480u));
  EXPECT_TRUE(w.visible && w.focus && w.resizable && w.decorations && w.drag_drop_enabled);
  EXPECT_FALSE(w.skip_taskbar || w.center || w.maximized || w.fullscreen || w.zoom_hotkeys_enabled || w.incognito);
}

TEST(BuiltInConfig, PolicyHasSevenDirectivesOnOneLine) {
  auto c = built_in_config();
  EXPECT_TRUE(c.csp.starts_with(
      "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:; "
      "frame-src 'self' data: blob:; font-src 'self' data:; connect-src 'self' ipc: "))
      << c.csp;
  EXPECT_TRUE(c.csp.ends_with(maker_site()));
  EXPECT_EQ(c.csp.find('\n'), std::string::npos);
  int separators = 0;
  // Counts the separators between directives: 6 of them make 7 directives, as the text must not
  // end in one.
  for (std::size_t at = c.csp.find("; "); at != std::string::npos; at = c.csp.find("; ", at + 1)) ++separators;
  EXPECT_EQ(separators, 6);
}

TEST(BuiltInConfig, HiddenConversionWindow) {
  auto c = built_in_config();
  hide_windows_for_conversion(c);
  const auto& w = c.windows[0];
  EXPECT_FALSE(w.visible);
  EXPECT_FALSE(w.focus);
  EXPECT_TRUE(w.skip_taskbar);
  EXPECT_EQ(w.width, 1360u);  // everything else as configured
}

TEST(BuiltInConfig, UpdateAddressForThisVersion) {
  auto c = built_in_config();
  ASSERT_EQ(c.updater.endpoints.size(), 1u);
  // Operating system, architecture and version become the last three parts of the address, in that
  // order.
  EXPECT_EQ(update_url(c.updater.endpoints[0], "linux", "x86_64", c.version),
            maker_site() + "/updates/tavlen/linux/x86_64/0.8.1");
  EXPECT_EQ(c.updater.windows_install_mode, "passive");
}

TEST(DefaultWindowIcon, IsSixteenSquareRgba) {
  const auto& icon = default_window_icon();
  // 16 * 16 pixels of 4 bytes each make 1024.
  EXPECT_EQ(icon.size(), 1024u);
  EXPECT_EQ(icon[3], 0);                 // transparent corner
  // Row 8, column 8 is pixel 136; its bytes start at 544, and alpha is the fourth, at 547.
  EXPECT_EQ(icon[(8 * 16 + 8) * 4 + 3], 255);  // opaque middle
}

}  // namespace
}  // namespace tavlen
