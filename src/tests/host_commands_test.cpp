// The small commands the dispatcher's own subsystem answers: the clock, the build
// facts and the title bar of a window without a native Windows handle.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <regex>

#include "fake_app.hpp"
#include "src/build_facts.hpp"
#include "src/clock.hpp"
#include "src/dispatch.hpp"
#include "src/install.hpp"
#include "src/page_faults.hpp"
#include "src/titlebar.hpp"

using namespace tavlen;
using namespace std::chrono;

namespace {

// Runs one command through the installed bodies on this thread.
Reply call(std::string_view name, std::string_view body = "{}") {
  // Installing again on each call is harmless, because it takes effect once per process. The app
  // and the services are new each time, so nothing passes from one call to the next through them.
  install_command_bodies();
  fakes::FakeApp app;
  Services services;
  CallContext ctx{&app, "main", &services, ""};
  auto reply = run_command(registered_bodies(), name, body, false, ctx);
  // Keeps an unknown name apart from a command that ran and failed; both reach the test as an
  // error, but with different sentences.
  if (!reply) return std::unexpected("Command " + std::string(name) + " not found");
  return *reply;
}

}  // namespace

TEST(Clock, FractionDigitsAreAsFewAsTheTimeNeeds) {
  const sys_days day = 2026y / March / 5;
  const auto base = sys_time<nanoseconds>(day) + 9h + 7min + 2s;
  struct Case {
    nanoseconds past;
    const char* text;
  } cases[] = {
      {0ns, "2026-03-05T09:07:02+00:00"},
      {250ms, "2026-03-05T09:07:02.250+00:00"},
      {250100us, "2026-03-05T09:07:02.250100+00:00"},
      {250100300ns, "2026-03-05T09:07:02.250100300+00:00"},
      {1ms, "2026-03-05T09:07:02.001+00:00"},
      {1us, "2026-03-05T09:07:02.000001+00:00"},
      {1ns, "2026-03-05T09:07:02.000000001+00:00"},
      {999999999ns, "2026-03-05T09:07:02.999999999+00:00"},
  };
  // The fraction has none, three, six or nine digits, the fewest that lose nothing. 250100us is
  // not a whole number of milliseconds but is one of microseconds, so it gives .250100; 1ms keeps
  // its leading zeros as .001.
  for (const auto& c : cases) EXPECT_EQ(format_rfc3339(base + c.past), c.text);
  EXPECT_EQ(format_rfc3339(sys_time<nanoseconds>(sys_days(1999y / December / 31)) + 23h + 59min + 59s),
            "1999-12-31T23:59:59+00:00");
  EXPECT_EQ(format_rfc3339(sys_time<nanoseconds>(sys_days(2024y / February / 29))), "2024-02-29T00:00:00+00:00");
}

TEST(Clock, NowIsoAnswersAJsonStringInThatForm) {
  // The quotes are part of the pattern because the reply is matched as raw JSON, before parsing.
  const std::regex form(R"re("\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.(\d{3}|\d{6}|\d{9}))?\+00:00")re");
  for (int i = 0; i < 20; ++i) {
    auto reply = call("now_iso");
    ASSERT_TRUE(reply);
    EXPECT_TRUE(std::regex_match(*reply, form)) << *reply;
  }
}

TEST(BuildFacts, AboutInfoHasEveryKeyInOrderWithItsType) {
  auto reply = call("about_info");
  ASSERT_TRUE(reply);
  EXPECT_EQ(*call("about_info"), *reply);  // no fact changes between calls
  quelt::json::ParseOptions keep;
  // The loop below compares keys by position, so the parser has to keep them in the order they
  // were written.
  keep.keep_order = true;
  auto facts = quelt::json::parse(*reply, keep);
  ASSERT_TRUE(facts);
  const char* keys[] = {"app",      "version", "suiteVersion", "release", "build",   "commit",   "commitDate",
                        "modified", "gitState", "built",       "target",  "profile", "webkitgtk"};
  // Has to stop the test on a mismatch, since the loop indexes the members by the number of
  // expected keys.
  ASSERT_EQ(facts->members().size(), std::size(keys));
  for (std::size_t i = 0; i < std::size(keys); ++i) {
    const auto& [key, value] = facts->members()[i];
    EXPECT_EQ(key, keys[i]);
    if (key == "modified") EXPECT_TRUE(value.is_bool());
    else EXPECT_TRUE(value.is_string()) << key;
  }
  EXPECT_EQ(facts->find("app")->as_string(), "Tavlen");
  // Pinned by hand, so a new version number has to be entered here as well.
  EXPECT_EQ(facts->find("version")->as_string(), "0.8.1");
  // The build time has whole seconds and ends in Z, unlike now_iso, which writes +00:00.
  EXPECT_TRUE(std::regex_match(facts->find("built")->as_string(),
                               std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")));
}

TEST(BuildFacts, EmptyFactsStayEmptyStrings) {
  AboutFacts f = build_about_facts("Tavlen", "1.2.3-beta.1+7", "2.50.0");
  f.build = "";
  f.commitDate = "";
  f.modified = true;
  // Searching for the neighbouring key too shows that an empty fact stays in its place as "",
  // neither left out nor turned into null.
  EXPECT_EQ(about_facts_json(f).find(R"("build":"","commit":)") != std::string::npos, true);
  EXPECT_NE(about_facts_json(f).find(R"("commitDate":"","modified":true,)"), std::string::npos);
  EXPECT_NE(about_facts_json(f).find(R"("version":"1.2.3-beta.1+7")"), std::string::npos);
}

TEST(Titlebar, AnswersOfAWindowWithoutANativeWindowsHandle) {
  // The rows run in order. Installing is refused twice and the hover state is asked again at the
  // end, so a refused attempt must not change later answers. The row without a height gets the
  // sentence about the missing key, which shows that arguments are checked before the window
  // handle.
  struct Case {
    const char* name;
    const char* body;
    bool ok;
    const char* answer;
  } cases[] = {
      {"titlebar_default", "{}", true, "true"},
      {"titlebar_appearance", "{}", true,
       R"({"platform":"windows","style":"system","layout":":minimize,maximize,close","icons":{},"cornerRadius":0})"},
      {"titlebar_max_hovered", "{}", true, "false"},
      {"titlebar_install", "{}", false, kNoWin32Handle},
      {"titlebar_install", "{}", false, kNoWin32Handle},
      {"titlebar_set_max_button", R"({"x":1000.5,"y":0,"width":46,"height":32})", false, kNoWin32Handle},
      {"titlebar_set_max_button", R"({"x":1000.5,"y":0,"width":46})", false,
       "invalid args `height` for command `titlebar_set_max_button`: command titlebar_set_max_button missing "
       "required key height"},
      {"titlebar_max_hovered", "{}", true, "false"},
  };
  for (const auto& c : cases) {
    auto reply = call(c.name, c.body);
    // Stops the test on a mismatch, because the next line reads the value or the error according
    // to c.ok, and the wrong one would not be there.
    ASSERT_EQ(reply.has_value(), c.ok) << c.name;
    EXPECT_EQ(c.ok ? *reply : reply.error(), c.answer) << c.name;
  }
}

TEST(Install, EveryInstalledBodyIsACommandOfTheTable) {
  install_command_bodies();
  install_command_bodies();  // once per process, however often it is called
  int found = 0;
  for (const auto& c : command_table())
    if (registered_bodies().find(c.name)) ++found;
  // The seven names below are the minimum; further installed commands may raise the count without
  // breaking the test.
  EXPECT_GE(found, 7);
  for (const char* name : {"now_iso", "about_info", "titlebar_default", "titlebar_appearance",
                           "titlebar_max_hovered", "titlebar_set_max_button", "titlebar_install"})
    EXPECT_NE(registered_bodies().find(name), nullptr) << name;
}

// A fault the page reports is seen in the host's log: its message, then its stack indented,
// with nothing in it that could forge or break a line of the log.
TEST(PageFault, TheReportIsWrittenToTheLogLineByLine) {
  // A carriage return, an escape, a delete and a broken UTF-8 byte each become U+FFFD, the bytes
  // EF BF BD, while a tab stays. A newline starts a new line indented by two spaces. One expected
  // text is split before its b, which the hexadecimal escape would otherwise take as another
  // digit.
  const struct {
    std::string text;
    std::string lines;
  } cases[] = {
      {"tabs: TypeError: x is undefined\nwithin@tavlen://localhost/tabs.js:12:3\nlay@main.js:4:1",
       "tavlen page fault: tabs: TypeError: x is undefined\n  within@tavlen://localhost/tabs.js:12:3\n  lay@main.js:4:1\n"},
      {"live: a\rb\x1b[2Jc\td\x7f", "tavlen page fault: live: a\xEF\xBF\xBD" "b\xEF\xBF\xBD[2Jc\td\xEF\xBF\xBD\n"},
      {"bad \xC3 byte", "tavlen page fault: bad \xEF\xBF\xBD byte\n"},
      {"", "tavlen page fault: \n"},
  };
  for (const auto& c : cases) EXPECT_EQ(page_fault_lines(c.text), c.lines);
  // The 100 surplus characters are cut off. The limit applies to the reported text, and the prefix
  // comes on top of it.
  const std::string longest(kPageFaultMax + 100, 'x');
  EXPECT_EQ(page_fault_lines(longest), "tavlen page fault: " + std::string(kPageFaultMax, 'x') + "\n");

  // Capturing has to begin before the call and end before the first ASSERT, which would leave the
  // test with standard error still captured.
  testing::internal::CaptureStderr();
  auto reply = call("page_fault", R"({"text":"commands: RangeError: too deep\nat f"})");
  const std::string written = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(reply.has_value()) << reply.error();
  EXPECT_EQ(*reply, "null");
  EXPECT_EQ(written, "tavlen page fault: commands: RangeError: too deep\n  at f\n");
}
