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
  EXPECT_TRUE(reply->starts_with(R"({"title":"Hello",)")) << *reply;
  EXPECT_NE(reply->find(R"("blocks":[{"kind":"p","style":"Body")"), std::string::npos) << *reply;

  struct Case {
    std::string id;
    std::string error_start;
  };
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
  ASSERT_TRUE(missing_id && !*missing_id);
  EXPECT_EQ(missing_id->error(), "invalid args `id` for command `import_docx`: command import_docx missing required key id");
}

TEST(DocxImportCommand, OpeningRemovesWhatAKilledSaveOfTheFileLeft) {
  Scratch s;
  const fs::path file = s.path() / "Letter.docx";
  spill(file, word_file(kHello));
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  const fs::path left = s.path() / ("Letter.docx." + std::to_string(child) + "-0.tmp");
  const fs::path other = s.path() / ("Letter.docx." + std::to_string(child) + "-0.tmp.bak");
  spill(left, "PK half");
  spill(other, "not ours");
  Host host;
  ASSERT_TRUE(host.call(bodies::import_docx, R"({"id":)" + js(host.allow(file)) + "}", "import_docx").has_value());
  EXPECT_FALSE(fs::exists(left));
  EXPECT_TRUE(fs::exists(other));
}

// The reading made while the page starts stands in for the page's own only when it is of the
// same file, unchanged since: a file rewritten in between is read again, and a refusal is the
// reader's sentence either way.
TEST(DocxImportCommand, AReadingAheadIsTakenOnlyForTheSameUnchangedFile) {
  const std::string bye =
      R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)"
      R"(<w:p><w:r><w:t>Goodbye then</w:t></w:r></w:p></w:body></w:document>)";
  struct Case {
    std::string name;
    bool rewrite;         // the file changes after the reading ahead began
    bool other_file;      // the page opens another file than the one read ahead
    std::string expect;   // in the answer
  };
  const std::vector<Case> cases = {
      {"unchanged", false, false, "\"Hello\""},
      {"rewritten", true, false, "\"Goodbye then\""},
      {"another file", false, true, "\"Goodbye then\""},
  };
  for (const Case& c : cases) {
    Scratch s;
    Host host;
    const fs::path file = s.path() / "Letter.docx";
    const fs::path other = s.path() / "Other.docx";
    spill(file, word_file(kHello));
    spill(other, word_file(bye));
    read_docx_ahead(fs::absolute(file).string());
    if (c.rewrite) {
      spill(file, word_file(bye) + std::string(7, '\0'));  // another size, whatever the clock's grain
    }
    const fs::path opened = c.other_file ? other : file;
    auto reply = host.call(bodies::import_docx, R"({"id":)" + js(host.allow(opened)) + "}", "import_docx");
    ASSERT_TRUE(reply.has_value()) << c.name << ": " << reply.error();
    EXPECT_NE(reply->find(c.expect), std::string::npos) << c.name << ": " << *reply;
    // A second open reads the file afresh.
    spill(file, word_file(bye));
    auto again = host.call(bodies::import_docx, R"({"id":)" + js(host.allow(file)) + "}", "import_docx");
    ASSERT_TRUE(again.has_value()) << c.name;
    EXPECT_NE(again->find("\"Goodbye then\""), std::string::npos) << c.name << ": " << *again;
  }
  Scratch s;
  Host host;
  const fs::path broken = s.path() / "notes.docx";
  spill(broken, "not a zip");
  read_docx_ahead(fs::absolute(broken).string());
  auto refused = host.call(bodies::import_docx, R"({"id":)" + js(host.allow(broken)) + "}", "import_docx");
  ASSERT_FALSE(refused.has_value());
  EXPECT_TRUE(refused.error().starts_with("not a .docx: ")) << refused.error();
}
