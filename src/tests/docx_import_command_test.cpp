/*
 * Checks that `import_docx` turns a Word file into document JSON, refuses what it cannot read, and
 * clears the temporary file of a dead save. The input is a zip built in memory with a single part,
 * written into a `Scratch` folder and named to the body by an id from `host.allow`. Two tests call
 * the body directly through `Host`; the other goes through the global table, which
 * `install_command_bodies` must fill first.
 */
#include "src/docx_import_command.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "file_fakes.hpp"
#include "quelt-container/src/zip.hpp"
#include "src/dispatch.hpp"
#include "src/install.hpp"

using namespace tavlen;
using namespace tavlen::testing;
namespace fs = std::filesystem;

namespace {

// The archive holds nothing but `word/document.xml`. The lambda keeps its own copy of the text, so
// the entry does not depend on the caller's string, and `size` is taken from the same text that
// `fill` writes.
std::string word_file(const std::string& document_xml) {
  quelt::container::ZipEntrySource e;
  e.name = "word/document.xml";
  e.size = document_xml.size();
  e.fill = [document_xml](std::string& out) -> std::expected<void, std::string> {
    out = document_xml;
    return {};
  };
  std::vector<quelt::container::ZipEntrySource> entries{e};
  return *quelt::container::write_zip_bytes(entries);
}

const std::string kHello =
    R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)"
    R"(<w:p><w:r><w:t>Hello</w:t></w:r></w:p></w:body></w:document>)";

}  // namespace

TEST(DocxImportCommand, AnswersTheDocumentOrTheReadersSentence) {
  Scratch s;
  Host host;
  const fs::path good = s.path() / "Letter.docx";
  spill(good, word_file(kHello));
  const fs::path text = s.path() / "notes.docx";
  spill(text, "not a zip");
  const fs::path missing = s.path() / "gone.docx";

  auto reply = host.call(bodies::import_docx, R"({"id":)" + js(host.allow(good)) + "}", "import_docx");
  ASSERT_TRUE(reply.has_value()) << reply.error();
  // The archive has no properties part, so the title "Hello" can only have come from the text of
  // the document.
  EXPECT_TRUE(reply->starts_with(R"({"title":"Hello",)")) << *reply;
  EXPECT_NE(reply->find(R"("blocks":[{"kind":"p","style":"Body")"), std::string::npos) << *reply;

  struct Case {
    std::string id;
    std::string error_start;
  };
  // An id is given out even for a path that does not exist, so the second case fails at opening
  // and the third at the id lookup. Only the start of each error is compared, as the rest is
  // detail from further down.
  const std::vector<Case> cases = {
      {host.allow(text), "not a .docx: "},
      {host.allow(missing), "cannot open " + missing.string() + ": "},
      {"f00000000000000000000000000000000", std::string(kNotChosenRefusal)},
  };
  for (const Case& c : cases) {
    auto refused = host.call(bodies::import_docx, R"({"id":)" + js(c.id) + "}", "import_docx");
    ASSERT_FALSE(refused.has_value()) << c.id;
    EXPECT_TRUE(refused.error().starts_with(c.error_start)) << refused.error();
  }
}

TEST(DocxImportCommand, IsRegisteredWithTheDispatcher) {
  install_command_bodies();
  ASSERT_NE(registered_bodies().find("import_docx"), nullptr);
  Scratch s;
  Host host;
  const fs::path good = s.path() / "a.docx";
  spill(good, word_file(kHello));
  CallContext ctx;
  ctx.app = &host.app;
  ctx.window = "main";
  ctx.services = &host.services;
  auto reply = run_command(registered_bodies(), "import_docx", R"({"id":)" + js(host.allow(good)) + "}", false, ctx);
  ASSERT_TRUE(reply && *reply) << (reply ? reply->error() : "no body");
  EXPECT_NE((*reply)->find("\"Hello\""), std::string::npos);
  auto missing_id = run_command(registered_bodies(), "import_docx", "{}", false, ctx);
  // Bad arguments still give an outer value, because the body was found; the refusal is the inner
  // error.
  ASSERT_TRUE(missing_id && !*missing_id);
  EXPECT_EQ(missing_id->error(), "invalid args `id` for command `import_docx`: command import_docx missing required key id");
}

TEST(DocxImportCommand, OpeningRemovesWhatAKilledSaveOfTheFileLeft) {
  Scratch s;
  const fs::path file = s.path() / "Letter.docx";
  spill(file, word_file(kHello));
  // Yields the number of a process that really existed and has ended. `_exit` keeps the child from
  // running the test program's exit handlers and flushing its buffers a second time.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(0);
  // Until the child is waited for, its number still belongs to a process, and the leftover would
  // not count as that of a dead one.
  int status = 0;
  ::waitpid(child, &status, 0);
  // For child 4321 this is `Letter.docx.4321-0.tmp`.
  const fs::path left = s.path() / ("Letter.docx." + std::to_string(child) + "-0.tmp");
  // Differs from the leftover only by its ending, so clean-up that matched just the beginning of
  // the name would delete it too.
  const fs::path other = s.path() / ("Letter.docx." + std::to_string(child) + "-0.tmp.bak");
  spill(left, "PK half");
  spill(other, "not ours");
  Host host;
  ASSERT_TRUE(host.call(bodies::import_docx, R"({"id":)" + js(host.allow(file)) + "}", "import_docx").has_value());
  EXPECT_FALSE(fs::exists(left));
  EXPECT_TRUE(fs::exists(other));
}
