#include "startup.hpp"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tavlen
