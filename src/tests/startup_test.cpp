/*
 * Checks the choices made at program start: building the application context, reading the command
 * line and picking rendering defaults. The functions under test take their input as arguments, so
 * most cases are plain tables of input and expected answer. The graphics check is the exception
 * and builds a throwaway folder to stand in for /dev. The tests share no state and can run in any
 * order.
 */
#include "startup.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace tavlen {
namespace {

TEST(BuildAppContext, CarriesTheConfigurationAndThePage) {
  auto context = build_app_context();
  ASSERT_TRUE(context) << context.error();
  EXPECT_EQ(context->config.identifier, "org.morsund.tavlen");
  ASSERT_NE(context->assets, nullptr);
  EXPECT_TRUE(read_asset(*context->assets, "/index.html"));
}

TEST(BuildAppContext, FailsWithoutAPage) {
  // An asset table without entries has no page to serve, which must come back as an error value.
  // Only the start of the sentence is compared, so the detail after it may change.
  AssetTable empty{};
  auto context = build_app_context(empty);
  ASSERT_FALSE(context);
  EXPECT_TRUE(context.error().starts_with("the generated application context failed during creation"));
}

TEST(StartOptions, PlainStartIsNoConversionAndNoAutomation) {
  struct Case {
    std::vector<std::string> args;
    bool automation;
  };
  // The flag counts only as a whole word after the first argument, so --automation=1 does not
  // switch it on.
  const Case cases[] = {
      {{"tavlen"}, false},
      {{"tavlen", "letter.qtvn"}, false},
      {{"tavlen", "--automation"}, true},
      {{"--automation"}, false},  // the program's own path is not a flag
      {{"tavlen", "--automation=1"}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(automation_requested(c.args), c.automation) << c.args.back();
    EXPECT_FALSE(read_conversion_start(c.args));
  }
}

TEST(StartOptions, AutomationScriptOnlyWithAutomation) {
  struct Case {
    std::vector<std::string> args;
    std::string script;
  };
  // The two flags may come in either order, but the path has to follow the equals sign; given as a
  // separate argument it is not picked up.
  const Case cases[] = {
      {{"tavlen", "--automation", "--automation-script=/t/phone.js"}, "/t/phone.js"},
      {{"tavlen", "--automation-script=/t/phone.js", "--automation"}, "/t/phone.js"},
      // Without the automation flag nothing of it is reachable.
      {{"tavlen", "--automation-script=/t/phone.js"}, ""},
      {{"tavlen", "--automation", "--automation-script="}, ""},
      {{"tavlen", "--automation", "--automation-script", "/t/phone.js"}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(automation_script(c.args).string(), c.script) << c.args.back();
}

TEST(Rendering, GraphicsDeviceIsARenderNodeOrTheNvidiaControlDevice) {
  struct Case {
    const char* name;
    std::vector<std::string> files;  // created under the fake /dev
    bool device;
  };
  const Case cases[] = {
      {"nothing", {}, false},
      {"empty dri folder", {"dri/"}, false},
      {"display card only (no render node)", {"dri/card0"}, false},
      {"render node", {"dri/card0", "dri/renderD128"}, true},
      {"second render node only", {"dri/renderD129"}, true},
      {"NVIDIA without DRM nodes", {"nvidiactl", "nvidia0"}, true},
      {"a file named like the folder", {"dri"}, false},
  };
  for (const auto& c : cases) {
    // The process id in the name keeps test programs running side by side apart, and the removal
    // below clears what an interrupted run may have left.
    auto dev = std::filesystem::temp_directory_path() / ("tavlen-dev-" + std::to_string(getpid()));
    std::filesystem::remove_all(dev);
    std::filesystem::create_directories(dev);
    for (const auto& f : c.files) {
      // A trailing slash asks for a folder. Anything else becomes a one-byte file, with its parent
      // made first: dri/renderD128 creates dri and then the file.
      if (f.ends_with('/')) std::filesystem::create_directories(dev / f);
      else {
        std::filesystem::create_directories((dev / f).parent_path());
        std::ofstream(dev / f).put('\0');
      }
    }
    EXPECT_EQ(has_graphics_device(dev), c.device) << c.name;
    std::filesystem::remove_all(dev);
  }
  // A folder that does not exist means no device, not an exception.
  EXPECT_FALSE(has_graphics_device("/nonexistent-tavlen-dev"));
}

TEST(Rendering, SoftwareOnlyMachinesLeaveGlOut) {
  EXPECT_TRUE(rendering_defaults(true).empty());
  auto defaults = rendering_defaults(false);
  // ASSERT stops the test here if the count is off, because the lines below index both entries.
  ASSERT_EQ(defaults.size(), 2u);
  EXPECT_STREQ(defaults[0].name, "GDK_GL");
  EXPECT_STREQ(defaults[0].value, "disable");
  EXPECT_STREQ(defaults[1].name, "WEBKIT_DISABLE_COMPOSITING_MODE");
  EXPECT_STREQ(defaults[1].value, "1");
}

}  // namespace
}  // namespace tavlen
