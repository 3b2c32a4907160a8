/*
 * Runs the citation commands through a Host, with JSON text going in and coming out, against a
 * library in a scratch folder. A CiteAccount points the default library at that folder through
 * environment variables, so it has to exist before the first command that opens the library.
 * Bibliography files reach the import command as ids from Host::allow, not as paths. The later
 * tests import two works and carry them through rendering, embedding in a document and adding to a
 * second, empty library.
 */
#include "src/cite_commands.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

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
  // The variables belong to the whole process, so the CiteAccount made last decides which library
  // the commands open. A third argument of 1 replaces a value that is already set.
  CiteAccount() {
    ::setenv("OLVAR_STORE", (scratch.path() / "state").c_str(), 1);
    ::setenv("OLVAR_DATA", (scratch.path() / "data").c_str(), 1);
  }
  // Removes the variables instead of putting earlier values back. Once an inner CiteAccount is
  // gone, an outer one no longer has its paths set.
  ~CiteAccount() {
    ::unsetenv("OLVAR_STORE");
    ::unsetenv("OLVAR_DATA");
  }
  // Only names the place; the folder is made by the first command that opens the library.
  fs::path library() const { return scratch.path() / "data" / "Default.olvr"; }
};

}  // namespace

TEST(CiteCommands, TheFirstCallMakesTheLibraryAndAnEmptyList) {
  CiteAccount acc;
  Host host;
  // No library exists yet at this point. Listing makes one and answers an empty list, not an
  // error.
  auto list = host.call(bodies::cite_list, "{}", "cite_list");
  ASSERT_TRUE(list) << list.error();
  EXPECT_EQ(*list, "[]");
  EXPECT_TRUE(fs::exists(acc.library() / "library.json"));
  auto lib = host.call(bodies::cite_library, "{}", "cite_library");
  ASSERT_TRUE(lib) << lib.error();
  // The id is made along with the library and cannot be known beforehand, so it is read from
  // library.json and put into the expected reply. Comparing the whole string also fixes the order
  // of the keys.
  auto marker = quelt::json::parse(slurp(acc.library() / "library.json"));
  EXPECT_EQ(*lib, R"({"path":)" + js(acc.library().string()) + R"(,"id":)" + js(marker->find("id")->as_string()) +
                      R"(,"works":0,"unreadLines":0,"unreadFiles":0})");
}

// What the logs hold but cannot be read is left out of the library and counted, so the
// pane can say so.
TEST(CiteCommands, TheLibraryCountsWhatItsLogsHoldButCannotBeRead) {
  CiteAccount acc;
  Host host;
  // Makes the library first, so that the logs are added to one that already exists.
  ASSERT_TRUE(host.call(bodies::cite_library, "{}", "cite_library"));
  const fs::path log = acc.library() / "log";
  struct Case {
    const char* name;
    std::string bytes;
    // Totals for the whole library after this case, not for its file alone. The first log stays in
    // place, so the second case still expects its 2 lines.
    std::uint64_t lines, files;
  };
  // The first log holds a JSON text that breaks off, a line of bytes that are not UTF-8, and a
  // blank line. Only the first two count as unread, which gives 2.
  const Case cases[] = {
      {"0a0b0c0d0e0f.jsonl", "{\"torn\n\xff\xfe\n\n", 2, 0},
      {"0a0b0c0d0e01.jsonl", "", 2, 1},  // made a folder below
  };
  for (const auto& c : cases) {
    // A folder with a log's name cannot be read as a file, so it raises the count of files and
    // adds no lines.
    if (c.files) fs::create_directories(log / c.name);
    else {
      fs::create_directories(log);
      std::ofstream(log / c.name, std::ios::binary) << c.bytes;
    }
    auto lib = quelt::json::parse(*host.call(bodies::cite_library, "{}", "cite_library"));
    EXPECT_EQ(lib->find("unreadLines")->as_u64(), c.lines) << c.name;
    EXPECT_EQ(lib->find("unreadFiles")->as_u64(), c.files) << c.name;
  }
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
  // The work without a key is reported as a problem and imported all the same, so 5 are added and
  // not 4.
  EXPECT_EQ(*imported, R"({"added":5,"problems":["Problem { line: 5, what: \"@misc with no citation key\" }"]})");
  auto list = host.call(bodies::cite_list, "{}", "cite_list");
  ASSERT_TRUE(list) << list.error();
  auto rows = quelt::json::parse(*list);
  std::vector<std::string> inline_labels, titles;
  for (const auto& r : rows->items()) {
    inline_labels.push_back(r.find("inline")->as_string());
    titles.push_back(r.find("title")->as_string());
  }
  // Works without an author come first, ordered by title. Case is ignored: by plain byte order
  // "smith" would come after "Zed". Zed is last despite the earliest year, so the author outranks
  // the year.
  EXPECT_EQ(inline_labels, (std::vector<std::string>{"(no author, no date)", "(no author, no date)", "(Smith, 2020)",
                                                     "(smith et al., 2020)", "(Zed, 2001)"}));
  EXPECT_EQ(titles, (std::vector<std::string>{"No author", "x", "Alpha", "beta", "Later"}));

  // A work merged into another is listed once; a deleted one not at all.
  auto lib = cite::open_default_library();
  // Works on the library directly, past the commands, to write a merge and a deletion into its
  // log.
  auto state = cite::replay_library(*lib);
  std::vector<std::string> ids;
  for (const auto& [id, w] : state->works) ids.push_back(id);
  auto log = cite::library_device_log(*lib);
  auto clock = cite::open_clock(*lib, cite::now_ms());
  // ids[0] and ids[1] are declared the same work and ids[2] is deleted, so 5 works become 5 - 1 -
  // 1 = 3. The count is the same whichever works these ids belong to. Items in a braced list are
  // evaluated from left to right, so the pair takes its stamp before the deletion does.
  ASSERT_TRUE(cite::append_entries(
      *log, {cite::entry_from_parts(cite::next_stamp(clock->clock, cite::now_ms()), cite::EntityKind::Pair, ids[0] + ":" + ids[1], "relation", quelt::json::Value("same")),
             cite::entry_from_parts(cite::next_stamp(clock->clock, cite::now_ms()), cite::EntityKind::Work, ids[2], "deleted", quelt::json::Value(true))}));
  auto after = host.call(bodies::cite_library, "{}", "cite_library");
  EXPECT_NE(after->find(R"("works":3)"), std::string::npos) << *after;
  // The list and the library's own count have to agree, so both are checked after the change.
  EXPECT_EQ(quelt::json::parse(*host.call(bodies::cite_list, "{}", "cite_list"))->items().size(), 3u);
}

TEST(CiteCommands, ImportRefusalsNameTheFile) {
  CiteAccount acc;
  Host host;
  const fs::path latin1 = acc.scratch.path() / "latin1.bib";
  // FC is "ü" in Latin-1 but cannot occur in UTF-8, so the file is refused as text although it can
  // be read.
  spill(latin1, "@misc{k, author = {M\xfcller}}");
  const fs::path missing = acc.scratch.path() / "gone.bib";
  const fs::path big = acc.scratch.path() / "big.bib";
  { std::ofstream(big).close(); }
  // 64 << 20 is 67108864 bytes, the largest size allowed, and one more is refused. resize_file
  // sets the length without the test having to write that much.
  fs::resize_file(big, (64u << 20) + 1);
  struct Case {
    std::string id;
    std::string error;
  };
  // The first three ids were handed out by the host, so the refusal comes from the file itself.
  // The last was never handed out, and it is refused without any path being named.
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
  // The parent folder has to be there before a plain file can be put where the library belongs.
  fs::create_directories(acc.library().parent_path());
  spill(acc.library(), "a file");
  auto r = host.call(bodies::cite_list, "{}", "cite_list");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), acc.library().string() + " is not a folder, and a library is one");
}

// ---- styles, rendering and the works a document carries

extern "C" const char* __lsan_default_suppressions();  // the sanitizer's hook, found by name
// LeakSanitizer calls this function if it is linked in, and ignores leaks whose stack matches the
// name given. It needs C linkage and has to stay outside the unnamed namespace, or the runtime
// would not find it.
extern "C" const char* __lsan_default_suppressions() { return "leak:libjavascriptcoregtk\n"; }

namespace {

// A library holding two imported works; answers their ids by family name.
std::map<std::string, std::string> two_imported(Host& host, const fs::path& folder) {
  const fs::path bib = folder / "two.bib";
  spill(bib,
        "@book{b, author = {Brown, Bo}, title = {A Book of Hills}, year = 2019, publisher = {Hill Press}}\n"
        "@article{s, author = {Smith, Jo and Jones, Al}, title = {Rivers}, journal = {Water}, year = 2020, doi = {10.1000/xyz}}\n");
  EXPECT_TRUE(host.call(bodies::cite_import_bibtex, R"({"id":)" + js(host.allow(bib)) + "}", "cite_import_bibtex"));
  std::map<std::string, std::string> ids;
  auto rows = quelt::json::parse(*host.call(bodies::cite_list, "{}", "cite_list"));
  // The key is the author text of the list row, so the second work is found under "Smith and
  // Jones" and not "Smith". Looking up any other name with [] gives an empty id instead of an
  // error.
  for (const auto& r : rows->items()) ids[r.find("author")->as_string()] = r.find("id")->as_string();
  return ids;
}

}  // namespace

TEST(CiteCommands, StylesAnswerTheTableInOrder) {
  // No CiteAccount is set up, since the table of styles does not depend on a library.
  Host host;
  auto r = host.call(bodies::cite_styles, "{}", "cite_styles");
  ASSERT_TRUE(r);
  auto rows = quelt::json::parse(*r);
  ASSERT_EQ(rows->items().size(), 32u);
  EXPECT_EQ(quelt::json::to_string(rows->items().front()), R"({"id":"apa","name":"APA 7th edition"})");
  // The delimiter j is needed because the text itself contains a parenthesis followed by a quote,
  // which would end a plain raw string.
  EXPECT_EQ(quelt::json::to_string(rows->items().back()),
            R"j({"id":"environmental-modelling-and-software","name":"Environmental Modelling & Software (Elsevier Harvard)"})j");
}

TEST(CiteCommands, RenderAnswersEveryGroupTheMissingAndTheList) {
  CiteAccount acc;
  Host host;
  auto ids = two_imported(host, acc.scratch.path());
  const std::string b = ids["Brown"], s = ids["Smith and Jones"];
  // Four groups: a bare id, an object with a locator, an id the library does not have, and an
  // empty group. The locator has spaces around it and its label is empty; the expected "p. 12"
  // shows the spaces trimmed and the empty label read as a page.
  const std::string groups = "[[" + js(b) + "],[{\"id\":" + js(s) + ",\"locator\":\" 12 \",\"label\":\"\"}],[\"ghost\"],[]]";
  struct Case {
    std::string style;
    std::vector<std::string> citations;
    bool note;
  } cases[] = {
      {"apa", {"(Brown, 2019)", "(Smith & Jones, 2020, p. 12)"}, false},
      {"ieee", {"[1]", "[2, p. 12]"}, false},
  };
  for (const auto& c : cases) {
    auto r = host.call(bodies::cite_render, R"({"groups":)" + groups + R"(,"style":)" + js(c.style) + "}", "cite_render");
    ASSERT_TRUE(r) << r.error();
    auto v = quelt::json::parse(*r);
    EXPECT_EQ(v->find("noteStyle")->as_bool(), c.note);
    const auto& cits = v->find("citations")->items();
    // One answer for each group, in the same order, so a caller can match them by index. A group
    // that gives no citation holds its place with null.
    ASSERT_EQ(cits.size(), 4u);
    EXPECT_EQ(cits[0].as_string(), c.citations[0]);
    EXPECT_EQ(cits[1].as_string(), c.citations[1]);
    EXPECT_TRUE(cits[2].is_null());
    EXPECT_TRUE(cits[3].is_null());
    // Only the unknown id is listed. The empty group is null as well, but it lacks nothing.
    EXPECT_EQ(quelt::json::to_string(*v->find("missing")), R"(["ghost"])");
    ASSERT_EQ(v->find("bibliography")->items().size(), 2u);
    const auto& entry = v->find("bibliography")->items()[0];
    EXPECT_EQ(entry.members().size(), 3u);  // id, text, html
  }
  // The same groups in a notes style, where the flag has to be true; both styles above expect
  // false.
  auto notes = host.call(bodies::cite_render, R"({"groups":)" + groups + R"(,"style":"chicago-notes"})", "cite_render");
  ASSERT_TRUE(notes);
  EXPECT_NE(notes->find(R"("noteStyle":true)"), std::string::npos);
  // Style ids are matched with their case, so "APA" is not "apa". The whole request is refused and
  // no other style is used in its place.
  auto refused = host.call(bodies::cite_render, R"({"groups":)" + groups + R"(,"style":"APA"})", "cite_render");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "No citation style \"APA\"");
}

TEST(CiteCommands, TheDocumentsPartStandsInForWorksTheLibraryLacks) {
  CiteAccount acc;
  Host host;
  auto ids = two_imported(host, acc.scratch.path());
  // The same id twice with an empty one between them: the blank is skipped and the repeat is
  // folded, which leaves one work in the part.
  auto part = host.call(bodies::cite_embed, R"({"ids":[)" + js(ids["Brown"]) + R"(,"",)" + js(ids["Brown"]) + "]}", "cite_embed");
  ASSERT_TRUE(part) << part.error();
  // The reply is a JSON string whose content is itself a JSON document, so it is parsed twice.
  // `text` is the inner document, in the form that the calls below pass back.
  auto text = quelt::json::parse(*part)->as_string();
  auto carried = quelt::json::parse(text);
  ASSERT_TRUE(carried);
  EXPECT_EQ(carried->find("format")->as_string(), "morsund/citations");
  ASSERT_EQ(carried->find("works")->items().size(), 1u);

  // A second machine: an empty library renders from the part and lists the work missing.
  CiteAccount other;
  Host fresh;
  const std::string groups = "[[" + js(ids["Brown"]) + "]]";
  // The part travels as a string inside the request, so js() has to escape it once more.
  auto r = fresh.call(bodies::cite_render, R"({"groups":)" + groups + R"(,"style":"apa","document":)" + js(text) + "}", "cite_render");
  ASSERT_TRUE(r) << r.error();
  EXPECT_NE(r->find(R"j("citations":["(Brown, 2019)"])j"), std::string::npos) << *r;
  // "missing" speaks of the library alone: the work is listed there although the part was enough
  // to render it.
  EXPECT_NE(r->find(R"("missing":[)" + js(ids["Brown"]) + "]"), std::string::npos);
  // A part that does not read is as none.
  auto bad = fresh.call(bodies::cite_render, R"({"groups":)" + groups + R"(,"style":"apa","document":"not json"})", "cite_render");
  ASSERT_TRUE(bad);
  EXPECT_NE(bad->find(R"("citations":[null])"), std::string::npos) << *bad;

  auto works = fresh.call(bodies::cite_document_works, R"({"part":)" + js(text) + "}", "cite_document_works");
  ASSERT_TRUE(works) << works.error();
  EXPECT_NE(works->find(R"j("inline":"(Brown, 2019)","standing":"missing")j"), std::string::npos) << *works;
  auto added = fresh.call(bodies::cite_add_from_document, R"({"part":)" + js(text) + R"(,"ids":[)" + js(ids["Brown"]) + "]}", "cite_add_from_document");
  ASSERT_TRUE(added) << added.error();
  // Adding copies the work from the part into the library under the same id, which is why its
  // standing changes below.
  EXPECT_EQ(*added, R"({"added":1,"restored":0,"refused":[]})");
  auto after = fresh.call(bodies::cite_document_works, R"({"part":)" + js(text) + "}", "cite_document_works");
  EXPECT_NE(after->find(R"("standing":"library")"), std::string::npos) << *after;
  // Sent without the document this time, so the work can only come from the library.
  auto rendered = fresh.call(bodies::cite_render, R"({"groups":)" + groups + R"(,"style":"apa"})", "cite_render");
  EXPECT_NE(rendered->find(R"("missing":[])"), std::string::npos) << *rendered;
}

TEST(CiteCommands, EmbedAndBibliographyEdges) {
  CiteAccount acc;
  Host host;
  struct Case {
    std::string body;
    std::string answer;
  } cases[] = {
      {R"({"ids":[],"existing":"kept?"})", "null"},
      {R"({"ids":["",""]})", "null"},
      {R"({"ids":["nowhere"],"existing":"not json"})", R"("not json")"},
      {R"({"ids":["nowhere"]})", "null"},
  };
  for (const auto& c : cases) {
    auto r = host.call(bodies::cite_embed, c.body, "cite_embed");
    ASSERT_TRUE(r) << c.body;
    EXPECT_EQ(*r, c.answer) << c.body;
  }
  auto none = host.call(bodies::cite_bibliography, R"({"ids":[],"style":"apa"})", "cite_bibliography");
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), "This document has no citations.");
  auto ids = two_imported(host, acc.scratch.path());
  // One unknown id refuses the whole bibliography, whereas rendering lists such an id and goes on.
  auto lacks = host.call(bodies::cite_bibliography, R"({"ids":["zz"],"style":"apa"})", "cite_bibliography");
  ASSERT_FALSE(lacks);
  EXPECT_EQ(lacks.error(), "The local library has no reference zz.");
  // Smith is asked for first but Brown has to lead the answer: the entries are in the order of the
  // list, not of the request.
  auto list = host.call(bodies::cite_bibliography, R"({"ids":[)" + js(ids["Smith and Jones"]) + "," + js(ids["Brown"]) + R"(],"style":"apa"})", "cite_bibliography");
  ASSERT_TRUE(list) << list.error();
  // rfind with start 0 can match only at the beginning, so this tests for a prefix without
  // searching the rest.
  EXPECT_EQ(list->rfind(R"({"entries":["Brown, B. (2019). A Book of Hills. Hill Press.")", 0), 0u) << *list;
  // Well-formed JSON that names another format is an error here, while rendering treats a part it
  // cannot read as none.
  auto wrong = host.call(bodies::cite_document_works, R"({"part":"{\"format\":\"other/x\",\"version\":\"1\",\"schema\":1,\"resolved\":{\"library\":\"l\",\"at\":\"t\"},\"works\":[]}"})", "cite_document_works");
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error(), "this part says it is other/x, which is not a citations part");
}
