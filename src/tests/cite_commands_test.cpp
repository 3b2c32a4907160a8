#include "src/cite_commands.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "file_fakes.hpp"
#include "quelt-cite/src/log.hpp"
#include "quelt-cite/src/store.hpp"

using namespace tavlen;
using namespace tavlen::testing;
namespace fs = std::filesystem;
namespace cite = quelt::cite;

namespace {

// The default library of an account living in a scratch folder.
struct CiteAccount {
  Scratch scratch;
  std::string old_store, old_data;
  CiteAccount() {
    ::setenv("OLVAR_STORE", (scratch.path() / "state").c_str(), 1);
    ::setenv("OLVAR_DATA", (scratch.path() / "data").c_str(), 1);
  }
  ~CiteAccount() {
    ::unsetenv("OLVAR_STORE");
    ::unsetenv("OLVAR_DATA");
  }
  fs::path library() const { return scratch.path() / "data" / "Default.olvr"; }
};

}  // namespace

TEST(CiteCommands, TheFirstCallMakesTheLibraryAndAnEmptyList) {
  CiteAccount acc;
  Host host;
  auto list = host.call(bodies::cite_list, "{}", "cite_list");
  ASSERT_TRUE(list) << list.error();
  EXPECT_EQ(*list, "[]");
  EXPECT_TRUE(fs::exists(acc.library() / "library.json"));
  auto lib = host.call(bodies::cite_library, "{}", "cite_library");
  ASSERT_TRUE(lib) << lib.error();
  auto marker = quelt::json::parse(slurp(acc.library() / "library.json"));
  EXPECT_EQ(*lib, R"({"path":)" + js(acc.library().string()) + R"(,"id":)" + js(marker->find("id")->as_string()) +
                      R"(,"works":0})");
}

TEST(CiteCommands, ImportThenListInAuthorYearTitleOrder) {
  CiteAccount acc;
  Host host;
  const fs::path bib = acc.scratch.path() / "refs.bib";
  spill(bib,
        "@article{z, author = {Zed, Ann}, title = {Later}, year = 2001}\n"
        "@book{b, author = {smith, Bo and Jones, C. and Lee, D.}, title = {beta}, year = 2020}\n"
        "@book{a, author = {Smith, Al}, title = {Alpha}, year = 2020}\n"
        "@misc{n, title = {No author}}\n"
        "@misc{ , title = {x}}\n");
  auto imported = host.call(bodies::cite_import_bibtex, R"({"id":)" + js(host.allow(bib)) + "}", "cite_import_bibtex");
  ASSERT_TRUE(imported) << imported.error();
  EXPECT_EQ(*imported, R"({"added":5,"problems":["Problem { line: 5, what: \"@misc with no citation key\" }"]})");
  auto list = host.call(bodies::cite_list, "{}", "cite_list");
  ASSERT_TRUE(list) << list.error();
  auto rows = quelt::json::parse(*list);
  std::vector<std::string> inline_labels, titles;
  for (const auto& r : rows->items()) {
    inline_labels.push_back(r.find("inline")->as_string());
    titles.push_back(r.find("title")->as_string());
  }
  EXPECT_EQ(inline_labels, (std::vector<std::string>{"(no author, no date)", "(no author, no date)", "(Smith, 2020)",
                                                     "(smith et al., 2020)", "(Zed, 2001)"}));
  EXPECT_EQ(titles, (std::vector<std::string>{"No author", "x", "Alpha", "beta", "Later"}));

  // A work merged into another is listed once; a deleted one not at all.
  auto lib = cite::open_default_library();
  auto state = cite::replay_library(*lib);
  std::vector<std::string> ids;
  for (const auto& [id, w] : state->works) ids.push_back(id);
  auto log = cite::library_device_log(*lib);
  auto clock = cite::open_clock(*lib, cite::now_ms());
  ASSERT_TRUE(cite::append_entries(
      *log, {cite::entry_from_parts(cite::next_stamp(clock->clock, cite::now_ms()), cite::EntityKind::Pair, ids[0] + ":" + ids[1], "relation", quelt::json::Value("same")),
             cite::entry_from_parts(cite::next_stamp(clock->clock, cite::now_ms()), cite::EntityKind::Work, ids[2], "deleted", quelt::json::Value(true))}));
  auto after = host.call(bodies::cite_library, "{}", "cite_library");
  EXPECT_NE(after->find(R"("works":3)"), std::string::npos) << *after;
  EXPECT_EQ(quelt::json::parse(*host.call(bodies::cite_list, "{}", "cite_list"))->items().size(), 3u);
}

TEST(CiteCommands, ImportRefusalsNameTheFile) {
  CiteAccount acc;
  Host host;
  const fs::path latin1 = acc.scratch.path() / "latin1.bib";
  spill(latin1, "@misc{k, author = {M\xfcller}}");
  const fs::path missing = acc.scratch.path() / "gone.bib";
  const fs::path big = acc.scratch.path() / "big.bib";
  { std::ofstream(big).close(); }
  fs::resize_file(big, (64u << 20) + 1);
  struct Case {
    std::string id;
    std::string error;
  };
  const Case cases[] = {
      {host.allow(latin1), "cannot read " + latin1.string() + ": the file is not UTF-8 text"},
      {host.allow(missing), "cannot read " + missing.string() + ": No such file or directory"},
      {host.allow(big), "cannot read " + big.string() + ": it is larger than 64 MiB, more than a bibliography holds"},
      {"f00000000000000000000000000000000", std::string(kNotChosenRefusal)},
  };
  for (const auto& c : cases) {
    auto r = host.call(bodies::cite_import_bibtex, R"({"id":)" + js(c.id) + "}", "cite_import_bibtex");
    ASSERT_FALSE(r) << c.id;
    EXPECT_EQ(r.error(), c.error);
  }
  // Nothing was opened or written for a refused file.
  EXPECT_FALSE(fs::exists(acc.library()));
}

TEST(CiteCommands, ALibraryErrorIsAnsweredAsItsText) {
  CiteAccount acc;
  Host host;
  fs::create_directories(acc.library().parent_path());
  spill(acc.library(), "a file");
  auto r = host.call(bodies::cite_list, "{}", "cite_list");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), acc.library().string() + " is not a folder, and a library is one");
}
