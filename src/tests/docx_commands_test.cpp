/*
 * Exercises the `export_docx` body in three ways: called directly through the fake `Host`, called
 * directly with arguments it must refuse, and run by name through `run_command` while a watcher
 * holds the target file. Each test has its own `Scratch` folder and `Host`, and a path becomes
 * usable to the body only through the id that `host.allow` gives for it. Results are judged from
 * the file on disk, whose zip parts are read back and searched, and from the exact text of the
 * errors.
 */
#include "src/docx_commands.hpp"

#include <gtest/gtest.h>

#include "file_fakes.hpp"
#include "quelt-container/src/zip.hpp"
#include "quelt-watch/src/watcher.hpp"
#include "src/dispatch.hpp"
#include "src/file_commands.hpp"

using namespace tavlen;
using namespace tavlen::testing;
namespace fs = std::filesystem;

namespace {

// Every failure ends in an empty string, so a caller that searches the result gets `npos` and its
// check fails instead of the test crashing.
std::string part_of(const std::string& archive, std::string_view name) {
  auto zip = quelt::container::ZipArchive::open_bytes(archive);
  if (!zip) return {};
  auto index = zip->find(name);
  // The lookup has two layers: the outer one is empty when the search itself failed, the inner one
  // when no such part exists. Both must hold before `**index`.
  if (!index || !*index) return {};
  auto info = zip->entry(**index);
  return zip->read(**index, info->size).value_or("");
}

const std::string kDoc = R"({"title":"Report","blocks":[{"kind":"p","runs":[{"text":"Hello"}]}]})";

TEST(DocxCommands, ExportWritesTheFileStampedAndAnswersItsPath) {
  Scratch s;
  Host host;
  host.hooks->document_author = [](AppHandle&) { return std::optional<std::string>("Ann Lee"); };
  const fs::path file = s.path() / "Report.docx";
  auto reply = host.call(bodies::export_docx, R"({"id":)" + js(host.allow(file)) + R"(,"doc":)" + kDoc + "}", "export_docx");
  ASSERT_TRUE(reply.has_value()) << reply.error();
  EXPECT_EQ(*reply, js(file.string()));
  std::string bytes = slurp(file);
  EXPECT_NE(part_of(bytes, "word/document.xml").find(">Hello</w:t>"), std::string::npos);
  EXPECT_NE(part_of(bytes, "docProps/core.xml").find("<cp:lastModifiedBy>Ann Lee</cp:lastModifiedBy>"), std::string::npos);
  EXPECT_NE(part_of(bytes, "docProps/app.xml").find("<Application>Morsund Tavlen"), std::string::npos);
  // The clock moves, so just the length is checked. Text in the form 2026-03-05T09:07:02Z has 20
  // characters.
  EXPECT_EQ(export_time_now().size(), 20u);
}

TEST(DocxCommands, Refusals) {
  Scratch s;
  Host host;
  const fs::path file = s.path() / "Report.docx";
  spill(file, "the original");
  const std::string id = host.allow(file);
  struct Case {
    std::string args;
    std::string error;
  };
  std::vector<Case> cases = {
      {R"({"id":"f00000000000000000000000000000000","doc":)" + kDoc + "}", std::string(kNotChosenRefusal)},
      {R"({"id":)" + js(id) + R"(,"doc":5})",
       "invalid args `doc` for command `export_docx`: invalid type: integer `5`, expected struct Document"},
      {R"({"id":)" + js(id) + R"(,"doc":{"blocks":[{"style":"Body"}]}})",
       "invalid args `doc` for command `export_docx`: missing field `kind`"},
      // The whole document is read as an argument before the body looks the id up.
      {R"({"id":"f00000000000000000000000000000000","doc":{"blocks":[{"style":"Body"}]}})",
       "invalid args `doc` for command `export_docx`: missing field `kind`"},
  };
  for (const auto& c : cases) {
    auto reply = host.call(bodies::export_docx, c.args, "export_docx");
    ASSERT_FALSE(reply.has_value()) << c.args;
    EXPECT_EQ(reply.error(), c.error);
  }
  // Two of the cases carry the id of this very file, so opening it for writing before `doc` has
  // been read would lose these bytes.
  EXPECT_EQ(slurp(file), "the original");
}

TEST(DocxCommands, ThroughTheDispatcherAndOverAWatchedFile) {
  Scratch s;
  Host host;
  quelt::watch::WatcherOptions options;
  options.notifier = nullptr;
  // With no notifier and an hour between polls, the answer below comes from `check_file` and not
  // from a background pass.
  options.timings.poll_period = std::chrono::hours(1);
  auto watcher = quelt::watch::start_watcher([](const std::string&, quelt::watch::FileChange) {}, options);
  ASSERT_TRUE(watcher.has_value()) << watcher.error();
  host.services.put(*watcher);
  const fs::path file = s.path() / "w.docx";
  spill(file, "old");
  const std::string id = host.allow(file);
  // The watch has to begin while the file still holds "old"; the export is then a real change that
  // must be kept from this id.
  ASSERT_TRUE((*watcher)->watch_file(id, file).has_value());

  BodyTable table;
  table.add("export_docx", bodies::export_docx);
  CallContext ctx;
  ctx.app = &host.app;
  ctx.window = "main";
  ctx.services = &host.services;
  auto written = run_command(table, "export_docx", R"({"id":)" + js(id) + R"(,"doc":)" + kDoc + "}", false, ctx);
  // The outer value is empty when the table has no body of that name. The inner one is the body's
  // reply or its error, so both are tested.
  ASSERT_TRUE(written && *written) << (written ? written->error() : "no body");
  EXPECT_EQ((*watcher)->check_file(id), quelt::watch::FileChange::same) << "the export is not reported to its own id";

  auto refused = run_command(table, "export_docx", R"({"id":)" + js(id) + R"(,"doc":"text"})", false, ctx);
  ASSERT_TRUE(refused && !*refused);
  EXPECT_EQ(refused->error(), "invalid args `doc` for command `export_docx`: invalid type: string \"text\", expected struct Document");
}

}  // namespace
