#include "src/ui_font.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

const fs::path kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A configuration holding DejaVu Sans alone, the given aliases, and sans-serif meaning it
// (appended weakly to every family, as the usual configuration does).
struct OneFace {
  FcConfig* config = FcConfigCreate();
  explicit OneFace(const std::string& aliases) {
    std::string xml = "<?xml version=\"1.0\"?><fontconfig>" + aliases +
                      "<alias><family>sans-serif</family><prefer><family>DejaVu Sans</family></prefer></alias>"
                      "<match target=\"pattern\"><edit name=\"family\" mode=\"append_last\"><string>sans-serif</string></edit></match>"
                      "</fontconfig>";
    FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(xml.c_str()), FcTrue);
    FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(kDejaVuSans.c_str()));
  }
  ~OneFace() { FcConfigDestroy(config); }
};

std::string alias(const char* binding, const char* family, const char* face) {
  return std::string("<alias binding=\"") + binding + "\"><family>" + family + "</family><prefer><family>" + face +
         "</family></prefer></alias>";
}

TEST(UiFont, ANameIsLeftOutOnlyWhenTheEngineSurelyPassesItOver) {
  if (!fs::exists(kDejaVuSans)) GTEST_SKIP() << "fonts-dejavu-core is not installed";
  struct Case {
    std::string aliases;
    bool segoe, system_ui;
    std::string families;
  } cases[] = {
      {"", false, false, "sans-serif"},
      // Preferred faces that are not installed change nothing.
      {alias("weak", "Segoe UI", "Selawik") + alias("weak", "system-ui", "Cantarell"), false, false, "sans-serif"},
      // An installed preferred face is what the engine shows for the name.
      {alias("weak", "system-ui", "DejaVu Sans"), false, true, "system-ui, sans-serif"},
      // A strong or same alias may be taken, installed or not.
      {alias("strong", "system-ui", "Cantarell"), false, true, "system-ui, sans-serif"},
      {alias("same", "system-ui", "DejaVu Sans"), false, true, "system-ui, sans-serif"},
      {alias("strong", "Segoe UI", "DejaVu Sans"), true, false, ""},
  };
  for (const auto& c : cases) {
    OneFace face(c.aliases);
    SCOPED_TRACE(c.aliases);
    EXPECT_TRUE(tavlen::engine_may_take_family("DejaVu Sans", face.config));
    EXPECT_TRUE(tavlen::engine_may_take_family("dejavu sans", face.config));
    EXPECT_EQ(tavlen::engine_may_take_family("Segoe UI", face.config), c.segoe);
    EXPECT_EQ(tavlen::engine_may_take_family("system-ui", face.config), c.system_ui);
    EXPECT_EQ(tavlen::ui_font_families(face.config), c.families);
  }
}

}  // namespace
