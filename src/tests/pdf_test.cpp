// PDF export: printing through a fake browser (a script named by TAVLEN_BROWSER), the
// browser search, joining runs, cutting and counting pages, and the document's
// properties, checked with qpdf's library and poppler's tools.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <set>

#include "pdf_fixtures.hpp"
#include "quelt-container/src/base64.hpp"
#include "src/assets.hpp"
#include "quelt-json/src/json.hpp"
#include "src/pdf_export.hpp"
#include "src/pdf_session.hpp"
#include "src/pdf_objects.hpp"
#include "src/pdf_print.hpp"

using namespace tavlen;
using namespace tavlen::testing;
namespace fs = std::filesystem;

namespace {

const std::string kFake = std::string(TAVLEN_SOURCE_DIR) + "/src/tests/fake_pdf_browser.py";

// A fake browser with its fixtures, a private temporary folder and a folder for targets.
struct FakeBrowser {
  // Must stay the first member: the initialisers below read its path, and members are set up in
  // the order of their declaration and destroyed in reverse.
  Scratch scratch;
  fs::path fixtures = scratch.path() / "fixtures";
  fs::path tmp = scratch.path() / "tmp dir %";  // the page's address must be percent-encoded
  fs::path out = scratch.path() / "out";
  fs::path log = scratch.path() / "browser.log";
  // These settings last as long as the object, so a test needs its FakeBrowser alive for every
  // print it makes.
  EnvSetting browser{"TAVLEN_BROWSER", kFake};
  EnvSetting dir{"FAKE_PDF_DIR", (scratch.path() / "fixtures").string()};
  EnvSetting logged{"FAKE_PDF_LOG", (scratch.path() / "browser.log").string()};
  // Printing makes its private folder under TMPDIR, so a look into `tmp` afterwards shows whether
  // anything was left behind.
  EnvSetting temp{"TMPDIR", (scratch.path() / "tmp dir %").string()};
  std::optional<EnvSetting> mode;

  // The folders have to exist before the fixtures are written into them. The names given here are
  // the ones html_for puts into a page to choose what gets printed.
  FakeBrowser() {
    fs::create_directories(fixtures);
    fs::create_directories(tmp);
    fs::create_directories(out);
    fixture("default", {{{595, 842, "Default page"}, {595, 842, "Second page"}}});
    fixture("portrait", {{{595, 842, "Portrait one"}, {595, 842, "Portrait two"}}});
    fixture("landscape", {{{842, 595, "Landscape page"}}});
    fixture("closing", {{{595, 842, "Closing page"}}});
  }
  void fixture(const std::string& name, const PdfSpec& spec) { spill(fixtures / (name + ".pdf"), make_pdf(spec)); }
  void set_mode(const std::string& m) {
    // The earlier setting has to be undone before the next is made. Otherwise the new one would
    // remember the previous mode as the value to restore.
    mode.reset();
    mode.emplace("FAKE_PDF_MODE", m);
  }
  // Reads one JSON value per log line and skips lines that do not parse. A log that does not exist
  // gives an empty list, which is how tests see that no browser printed.
  std::vector<quelt::json::Value> runs() const {
    std::vector<quelt::json::Value> lines;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);)
      if (auto v = quelt::json::parse(line)) lines.push_back(*v);
    return lines;
  }
  // Lists direct entries only, files and folders alike. Comparing the whole set catches side files
  // a test did not think of. The folder must exist, or the iterator throws.
  std::set<std::string> left(const fs::path& folder) const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
  }
};

// The fixture's name travels in a body attribute. The accented letter puts non-ASCII bytes into
// every page printed this way.
std::string html_for(const std::string& fixture) {
  return "<!DOCTYPE html><html><head><title>t</title></head><body data-fixture=\"" + fixture + "\">é</body></html>";
}

}  // namespace

// ------------------------------------------------------------------ printing one document

TEST(PrintHtmlToPdf, BrowserOutcomesAndTheirSentences) {
  struct Case {
    std::string mode;
    // No value removes the variable for the case, while an empty string sets it to nothing.
    std::optional<std::string> stderr_text;
    std::string expected;  // empty: printed
  };
  // The sentence quotes the last line of standard error that is not blank, with its end trimmed
  // but its start kept: two leading spaces after the colon's own space make three before "two".
  // The size rows pin the bound: 512 bytes are refused, 513 accepted.
  const Case cases[] = {
      {"fixture", std::nullopt, ""},
      {"nothing", "starting\nsecond line\nthe last line says why \r\n\n", "the browser produced no PDF: the last line says why"},
      {"nothing", "one\r\n  two\r\n", "the browser produced no PDF:   two"},
      {"nothing", "", "the browser produced no PDF"},
      {"junk", std::nullopt, "the browser produced no PDF"},
      {"size:512", std::nullopt, "the browser produced no PDF"},
      {"size:513", std::nullopt, ""},
      // Cut short as a full disk leaves it: header and size are fine, the end is missing.
      {"cut:600", std::nullopt, "the browser produced no PDF"},
      {"cut:-40", std::nullopt, "the browser produced no PDF"},
      {"old-flag", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    // Made anew for each case, so the log starts empty and the count of starts below belongs to
    // this case alone.
    FakeBrowser fake;
    fake.set_mode(c.mode);
    EnvSetting err("FAKE_PDF_STDERR", c.stderr_text);
    const std::string target = (fake.out / "doc.pdf").string();
    auto printed = print_html_to_pdf(html_for("default"), target);
    if (c.expected.empty()) {
      ASSERT_TRUE(printed) << c.mode << ": " << printed.error();
      EXPECT_EQ(slurp(target).substr(0, 5), "%PDF-") << c.mode;
      // The exact set also proves that the .tmp file used while printing is gone.
      EXPECT_EQ(fake.left(fake.out), std::set<std::string>{"doc.pdf"}) << c.mode;
    } else {
      ASSERT_FALSE(printed) << c.mode;
      EXPECT_EQ(printed.error(), c.expected) << c.mode;
      EXPECT_TRUE(fake.left(fake.out).empty()) << c.mode;
    }
    // The private folder with the page and the profile is gone either way.
    EXPECT_TRUE(fake.left(fake.tmp).empty()) << c.mode;
    // One browser start when the first flag works, two otherwise.
    const std::size_t starts = c.mode == "fixture" || c.mode == "size:513" ? 1 : 2;
    EXPECT_EQ(fake.runs().size(), starts) << c.mode;
  }
}

TEST(PrintHtmlToPdf, StagesPrivatelyAndKeepsTheBrowserOffTheNetwork) {
  FakeBrowser fake;
  // Two-byte and four-byte UTF-8 characters, to show that the page reaches the disk with no change
  // of encoding.
  const std::string html = html_for("default") + "<!-- ü \xF0\x9F\x98\x80 -->";
  // The blank and the percent sign must reach the browser unchanged here, as this is a plain path
  // in an argument; only the page's address is percent-encoded.
  const std::string target = (fake.out / "a b%.pdf").string();
  ASSERT_TRUE(print_html_to_pdf(html, target));
  auto runs = fake.runs();
  ASSERT_EQ(runs.size(), 1u);
  const auto& run = runs[0];
  EXPECT_TRUE(run.find("page_exists")->as_bool());
  EXPECT_EQ(run.find("page")->as_string(), html);  // written as received
  // Folder and page are open to their owner alone, since the page holds the person's document and
  // the temporary folder may be shared.
  EXPECT_EQ(run.find("folder_mode")->as_string(), "0o700");
  EXPECT_EQ(run.find("page_mode")->as_string(), "0o600");
  std::vector<std::string> argv;
  for (const auto& a : run.find("argv")->items()) argv.push_back(a.as_string());
  // Stops the test before the fixed positions below are read from a list that is too short.
  ASSERT_GE(argv.size(), 8u);
  const std::vector<std::string> head = {"--headless", "--disable-gpu"};
  EXPECT_EQ(std::vector<std::string>(argv.begin(), argv.begin() + 2), head);
  EXPECT_TRUE(argv[2].starts_with("--user-data-dir=" + fake.tmp.string() + "/tavlen-print-")) << argv[2];
  EXPECT_TRUE(argv[2].ends_with("/profile"));
  EXPECT_EQ(argv[3], "--no-first-run");
  EXPECT_EQ(argv[4], "--virtual-time-budget=10000");
  EXPECT_EQ(argv[5], "--no-pdf-header-footer");
  // The browser writes to a side name in the target's own folder, so the target's name never shows
  // a half-written print.
  EXPECT_EQ(argv[6], "--print-to-pdf=" + target + ".tmp");
  // From here the flags are looked up in a set, because their place among the arguments does not
  // matter.
  std::set<std::string> flags(argv.begin(), argv.end());
  for (const char* flag : {"--host-resolver-rules=MAP * ~NOTFOUND", "--disable-background-networking", "--disable-sync",
                           "--disable-component-update"})
    EXPECT_TRUE(flags.count(flag)) << flag;
  EXPECT_FALSE(flags.count("--no-sandbox"));
  // The page's address comes last, percent-encoded.
  EXPECT_TRUE(argv.back().starts_with("file://" + fake.scratch.path().string() + "/tmp%20dir%20%25/tavlen-print-"))
      << argv.back();
  EXPECT_TRUE(argv.back().ends_with("/print.html"));
}

TEST(PrintHtmlToPdf, AnOldPrintingFileIsNeverTakenForTheNewPdf) {
  FakeBrowser fake;
  fake.set_mode("nothing");
  const std::string target = (fake.out / "doc.pdf").string();
  // The stale side file is a whole, valid PDF that would pass every check on a print. The test
  // fails if it is still there when the browser, which writes nothing, has ended.
  spill(target + ".tmp", make_pdf({{{595, 842, "stale"}}}));
  spill(target, "the person's old file");
  auto printed = print_html_to_pdf(html_for("default"), target);
  ASSERT_FALSE(printed);
  EXPECT_EQ(slurp(target), "the person's old file");
  EXPECT_FALSE(fs::exists(target + ".tmp"));
}

TEST(PrintHtmlToPdf, AHangingBrowserIsEndedByTheLimitWithItsHelpers) {
  FakeBrowser fake;
  fake.set_mode("hang");
  const std::string target = (fake.out / "doc.pdf").string();
  // The limit of 1500 ms replaces the default one, which keeps the test short although the fake
  // never ends by itself.
  auto printed = print_html_to_pdf(html_for("default"), target, PrintOptions{std::chrono::milliseconds(1500)});
  ASSERT_FALSE(printed);
  EXPECT_EQ(printed.error(), "the browser produced no PDF");
  auto runs = fake.runs();
  ASSERT_EQ(runs.size(), 1u);  // a hanging browser is not started a second time
  // The fake logs the process id of a helper it started, so the test can follow that process after
  // the browser is gone.
  const pid_t helper = static_cast<pid_t>(runs[0].find("helper")->as_u64());
  // The helper was in the browser's process group and went with it (a zombie at most).
  bool gone = false;
  // Waits up to 50 times 20 ms, one second in all, because a killed process may take a moment to
  // leave the process table.
  for (int i = 0; i < 50 && !gone; ++i) {
    std::ifstream st("/proc/" + std::to_string(helper) + "/stat");
    std::string s((std::istreambuf_iterator<char>(st)), {});
    // An unreadable stat file gives an empty string: the process is gone. Otherwise the state
    // letter follows the command name in parentheses, so ") Z" marks a zombie.
    gone = s.empty() || s.find(") Z") != std::string::npos;
    if (!gone) ::usleep(20000);
  }
  EXPECT_TRUE(gone);
  EXPECT_TRUE(fake.left(fake.out).empty());
  EXPECT_TRUE(fake.left(fake.tmp).empty());
}

TEST(PrintHtmlToPdf, TheBrowserSettingDecides) {
  Scratch scratch;
  fs::create_directories(scratch.path() / "bin" / "sub");
  spill(scratch.path() / "bin" / "chrome.exe", "#!/bin/sh\n");
  spill(scratch.path() / "bin" / "sub" / "tool", "#!/bin/sh\n");
  // The first PATH folder does not exist, so finding anything shows that the search goes on past
  // it.
  EnvSetting path("PATH", (scratch.path() / "nothing").string() + ":" + (scratch.path() / "bin").string());
  struct Case {
    std::optional<std::string> setting;
    std::optional<std::string> found;
    std::string sentence;  // of printing, before any browser starts
  };
  // A name with a slash is still looked up under PATH, and "chrome" is not completed to
  // chrome.exe. An empty setting counts as set and is refused. A folder found through PATH is
  // refused too, while one given by absolute path is accepted.
  const Case cases[] = {
      {"chrome.exe", (scratch.path() / "bin" / "chrome.exe").string(), ""},
      {"sub/tool", (scratch.path() / "bin" / "sub" / "tool").string(), ""},
      {"chrome", std::nullopt,
       "TAVLEN_BROWSER is set to \"chrome\", which is not a browser that exists. Unset it to use the one installed, or "
       "give a browser's path."},
      {"", std::nullopt,
       "TAVLEN_BROWSER is set to \"\", which is not a browser that exists. Unset it to use the one installed, or give "
       "a browser's path."},
      {"sub", std::nullopt, "TAVLEN_BROWSER is set to \"sub\", which is not a browser that exists. Unset it to use the one installed, or give a browser's path."},
      {(scratch.path() / "bin").string(), (scratch.path() / "bin").string(), ""},  // a folder by absolute path passes
  };
  for (const auto& c : cases) {
    EnvSetting setting("TAVLEN_BROWSER", c.setting);
    EXPECT_EQ(find_browser(), c.found) << *c.setting;
    // No value means the setting can be used; a value is the sentence to show the person.
    EXPECT_EQ(browser_from_env().value_or(""), c.sentence) << *c.setting;
    // pdf_available asks the same search.
    CallContext ctx;
    Args none(nullptr, "pdf_available");
    EXPECT_EQ(*bodies::pdf_available(none, ctx), c.found ? "true" : "false");
  }
  // Unset: the install places in order; the first that exists wins.
  EnvSetting unset("TAVLEN_BROWSER", std::nullopt);
  // The edge file does not exist yet and chrome.exe does. The first search therefore passes over
  // the earlier entry, and the second, once the file is written, takes it.
  const std::string edge = (scratch.path() / "edge").string(), chrome = (scratch.path() / "bin" / "chrome.exe").string();
  EXPECT_EQ(find_browser({edge, chrome}), chrome);
  spill(edge, "");
  EXPECT_EQ(find_browser({edge, chrome}), edge);
  EXPECT_EQ(find_browser({(scratch.path() / "none").string()}), std::nullopt);
}

TEST(PrintHtmlToPdf, AFolderNamedAsTheBrowserPrintsNothing) {
  FakeBrowser fake;
  // Set over the fake's own setting. An absolute folder passes the browser search, so the failure
  // comes only when it is to be started, and the sentence has no reason to quote.
  EnvSetting folder("TAVLEN_BROWSER", fake.out.string());
  auto printed = print_html_to_pdf(html_for("default"), (fake.out / "doc.pdf").string());
  ASSERT_FALSE(printed);
  EXPECT_EQ(printed.error(), "the browser produced no PDF");
  EXPECT_TRUE(fake.left(fake.tmp).empty());
}

// ------------------------------------------------------------------ joining runs

TEST(JoinPrintedRuns, ThreeRunsBecomeOneCleanFileInOrder) {
  Scratch s;
  std::vector<std::string> runs;
  // The wide page sits in the middle, so a wrong order or one page size used for all would show in
  // the widths and texts below.
  PdfSpec specs[3] = {PdfSpec({{595, 842, "Portrait one"}, {595, 842, "Portrait two"}}), PdfSpec({{842, 595, "Landscape page"}}),
                      PdfSpec({{595, 842, "Portrait three"}})};
  specs[0].info_title = "Run title";
  specs[0].info_creator = "Chromium";
  specs[0].lang = "de";
  // A title and a language differ between the runs, so the checks can tell that the first run's
  // values win.
  specs[1].info_title = "Other title";
  specs[1].lang = "fr";
  // The last run keeps box, resources and a rotation of 90 on its page tree. Moving only its page
  // object would lose them.
  specs[2].inherit = true;
  // Every run gets a structure tree, marks and outlines. They describe a single run, so none of
  // them may appear in the joined file.
  for (auto& spec : specs) spec.structure = true;
  for (std::size_t i = 0; i < 3; ++i) {
    runs.push_back((s.path() / ("run" + std::to_string(i) + ".pdf")).string());
    spill(runs.back(), make_pdf(specs[i]));
  }
  const fs::path target = s.path() / "joined.pdf";
  spill(target, "old");
  ASSERT_TRUE(join_printed_runs(runs, target.string()));
  // The tool exits with 0 only when it has neither errors nor warnings, which makes this stricter
  // than being able to open the file.
  EXPECT_EQ(run_tool("qpdf --check " + quoted(target)).status, 0);
  // The runs were written with object streams, which belong to PDF 1.5; the joined file goes back
  // to 1.4 and a plain table.
  EXPECT_EQ(slurp(target).substr(0, 8), "%PDF-1.4");
  EXPECT_FALSE(fs::exists(target.string() + ".tmp"));

  QPDF q;
  q.processFile(target.string().c_str());
  // This trailer key would point to a cross-reference stream beside the table, as hybrid files
  // have.
  EXPECT_FALSE(q.getTrailer().hasKey("/XRefStm"));
  EXPECT_EQ(slurp(target).find("/Type /XRef"), std::string::npos);  // a classic table
  QPDFObjectHandle root = q.getRoot();
  EXPECT_FALSE(root.hasKey("/StructTreeRoot"));
  EXPECT_FALSE(root.hasKey("/MarkInfo"));
  EXPECT_FALSE(root.hasKey("/Outlines"));
  EXPECT_EQ(root.getKey("/Lang").getUTF8Value(), "de");
  EXPECT_EQ(q.getTrailer().getKey("/Info").getKey("/Title").getUTF8Value(), "Run title");
  QPDFObjectHandle tree = root.getKey("/Pages");
  EXPECT_EQ(tree.getKey("/Count").getIntValue(), 4);
  // Four kids for a count of four means that the pages hang directly under one root, with no tree
  // left over from a run.
  EXPECT_EQ(tree.getKey("/Kids").getArrayNItems(), 4);
  const char* texts[] = {"Portrait one", "Portrait two", "Landscape page", "Portrait three"};
  const int widths[] = {595, 595, 842, 595};
  int i = 0;
  for (auto& page : QPDFPageDocumentHelper(q).getAllPages()) {
    QPDFObjectHandle d = page.getObjectHandle();
    ASSERT_TRUE(d.hasKey("/MediaBox")) << i;
    // The third number of the box is its right edge, which equals the width because the left edge
    // is 0.
    EXPECT_EQ(d.getKey("/MediaBox").getArrayItem(2).getNumericValue(), widths[i]) << i;
    EXPECT_TRUE(d.hasKey("/Resources")) << i;
    EXPECT_FALSE(d.hasKey("/StructParents")) << i;
    EXPECT_EQ(page_text(target, i + 1), texts[i]);
    ++i;
  }
  // The last run inherited its box, resources and rotation: now the page's own.
  EXPECT_EQ(QPDFPageDocumentHelper(q).getAllPages()[3].getObjectHandle().getKey("/Rotate").getIntValue(), 90);
}

TEST(JoinPrintedRuns, AnUnreadableRunFailsAndLeavesTheTargetAlone) {
  Scratch s;
  const fs::path good = s.path() / "good.pdf", bad = s.path() / "bad.pdf", target = s.path() / "t.pdf";
  spill(good, make_pdf({{{595, 842, "x"}}}));
  spill(bad, "not a pdf at all");
  spill(target, "old");
  // The readable run comes first, so the failure arrives when part of the work is already done and
  // the target must still be untouched.
  auto joined = join_printed_runs({good.string(), bad.string()}, target.string());
  ASSERT_FALSE(joined);
  // Only the fixed opening is compared; the words after the colon are not pinned.
  EXPECT_TRUE(joined.error().starts_with("cannot read a printed run of pages: ")) << joined.error();
  EXPECT_EQ(slurp(target), "old");
}

// ------------------------------------------------------------------ cutting and counting

TEST(CutPdfPages, KeepsTheAskedPagesInOrder) {
  struct Case {
    // Page numbers count from 1 and both ends are included, so 2 to 3 is two pages and 5 to 5 is
    // one.
    std::vector<PageRange> ranges;
    std::vector<std::string> kept;  // empty: the file must stay byte for byte
    std::string sentence;
  };
  // Ranges select, they do not reorder or repeat: 4 with 1 to 2 gives 1, 2, 4, and the overlap of
  // 2 to 3 and 3 to 4 gives page 3 once. Going past the end is allowed, so 1 to 100 covers all
  // five pages. Only ranges that miss the document altogether fail.
  const Case cases[] = {
      {{{2, 3}, {5, 5}}, {"Page 2", "Page 3", "Page 5"}, ""},
      {{{4, 4}, {1, 2}}, {"Page 1", "Page 2", "Page 4"}, ""},
      {{{2, 3}, {3, 4}}, {"Page 2", "Page 3", "Page 4"}, ""},
      {{{1, 100}}, {}, ""},
      {{{7, 9}}, {}, "none of the pages asked for is in the document, which has 5 pages"},
  };
  for (const auto& c : cases) {
    Scratch s;
    PdfSpec spec;
    for (int i = 1; i <= 5; ++i) spec.pages.push_back({595, 842, "Page " + std::to_string(i)});
    const fs::path pdf = s.path() / "five.pdf";
    const std::string before = make_pdf(spec);
    spill(pdf, before);
    auto cut = cut_pdf_pages(pdf.string(), c.ranges);
    if (!c.sentence.empty()) {
      ASSERT_FALSE(cut);
      EXPECT_EQ(cut.error(), c.sentence);
      EXPECT_EQ(slurp(pdf), before);
      continue;
    }
    ASSERT_TRUE(cut) << cut.error();
    if (c.kept.empty()) {
      // With nothing to cut the result is the document's own page count, 5, and the file is not
      // rewritten.
      EXPECT_EQ(*cut, 5u);
      EXPECT_EQ(slurp(pdf), before);
      continue;
    }
    EXPECT_EQ(*cut, c.kept.size());
    EXPECT_EQ(*count_pdf_pages(pdf.string()), c.kept.size());
    for (std::size_t i = 0; i < c.kept.size(); ++i) EXPECT_EQ(page_text(pdf, static_cast<int>(i) + 1), c.kept[i]);
    // A smaller file shows that the dropped pages' content has left it, not just their entries in
    // the page tree.
    EXPECT_LT(slurp(pdf).size(), before.size());
    EXPECT_EQ(run_tool("qpdf --check " + quoted(pdf)).status, 0);
    EXPECT_FALSE(fs::exists(pdf.string() + ".cut"));
  }
}

TEST(CutPdfPages, SentencesForOnePageAndForFilesThatAreNotPdfs) {
  Scratch s;
  const fs::path one = s.path() / "one.pdf", junk = s.path() / "junk.pdf";
  spill(one, make_pdf({{{595, 842, "Only"}}}));
  spill(junk, "junk");
  // The sentence has to use the singular for a document of one page, which the five-page cases
  // cannot show.
  auto cut = cut_pdf_pages(one.string(), {{2, 2}});
  ASSERT_FALSE(cut);
  EXPECT_EQ(cut.error(), "none of the pages asked for is in the document, which has 1 page");
  auto bad_cut = cut_pdf_pages(junk.string(), {{1, 1}});
  ASSERT_FALSE(bad_cut);
  EXPECT_TRUE(bad_cut.error().starts_with("cannot read the PDF to cut its pages: ")) << bad_cut.error();
  auto bad_count = count_pdf_pages(junk.string());
  ASSERT_FALSE(bad_count);
  EXPECT_TRUE(bad_count.error().starts_with("cannot read the PDF to count its pages: ")) << bad_count.error();
  EXPECT_EQ(*count_pdf_pages(one.string()), 1u);
}

// ------------------------------------------------------------------ properties

TEST(PdfTextString, AsciiIsLiteralAnythingElseIsUtf16WithTheMark) {
  struct Case {
    // The expected bytes are built with an explicit length because they contain zero bytes. Their
    // literals are split after some escapes, since a following "a" or "b" would be read as another
    // hex digit.
    std::string text, bytes;
  };
  // The mark is FE FF and each UTF-16 unit takes two bytes, high byte first. A tab is ASCII but
  // still forces this form: 2 + 3 times 2 makes 8 bytes. The last character, U+1F600, lies above
  // FFFF and becomes the pair D83D DE00.
  const Case cases[] = {
      {"Annual report", "Annual report"},
      {"", ""},
      {"é", std::string("\xFE\xFF\x00\xE9", 4)},
      {"a\tb", std::string("\xFE\xFF\x00" "a\x00\t\x00" "b", 8)},
      {"\xF0\x9F\x98\x80", std::string("\xFE\xFF\xD8\x3D\xDE\x00", 6)},
  };
  for (const auto& c : cases) EXPECT_EQ(pdf_text_bytes(c.text), c.bytes) << c.text;
}

namespace {

// A stamped file opened again. The library reads from the memory it is given without copying it,
// so the string with the file's bytes must outlive this object.
struct Stamped {
  QPDF q;
  QPDFObjectHandle info() { return q.getTrailer().getKey("/Info"); }
  // A missing key and a value that is not a string both read as "(none)", the same word
  // pdfinfo_field uses.
  std::string value(const char* key) {
    auto v = info().getKey(key);
    return v.isString() ? v.getUTF8Value() : "(none)";
  }
};

// The least a stamp needs in these tests, with a fixed time so that the results can be compared.
// Title, author and creation time stay unset until a test fills them.
PdfProperties props() {
  PdfProperties p;
  p.producer = "Morsund Tavlen 0.8.1";
  p.modified = "2026-12-16T16:42:36Z";
  return p;
}

}  // namespace

TEST(StampPdfMetadata, WritesInfoAndOneMetadataStream) {
  struct Case {
    const char* name;
    PdfSpec spec;
    PdfProperties p;
    // Only the keys listed are compared, so a case names just what it is about.
    std::map<std::string, std::string> expected;  // Info keys
  };
  PdfProperties full = props();
  full.title = "Café";
  full.author = "Ada";
  // In the Info date the fraction of a second is dropped and the offset is written with
  // apostrophes: this value becomes D:20260301093000+00'00'.
  full.created = "2026-03-01T09:30:00.125+00:00";
  full.last_saved_by = "Bea";
  PdfProperties date_only = props();
  date_only.created = "2026-03-01";
  PdfProperties no_zone = props();
  // A time of day without a zone is not used for the stamp, so the creation date that the print
  // already had stays.
  no_zone.created = "2026-03-01T09:30:00";
  PdfSpec printed{{{595, 842, "x"}}};
  printed.info_title = "Printed title";
  printed.info_author = "Someone";
  printed.info_creator = "Chromium";
  printed.info_created = "D:20200101000000Z";
  // Values left unset are not treated alike: the printed title and creation date are kept, but the
  // printed author is removed, so a name the browser wrote does not pass for the document's
  // author.
  const Case cases[] = {
      {"full", printed, full,
       {{"/Producer", "Morsund Tavlen 0.8.1"}, {"/Creator", "Morsund Tavlen 0.8.1"}, {"/ModDate", "D:20261216164236Z"},
        {"/Title", "Café"}, {"/Author", "Ada"}, {"/CreationDate", "D:20260301093000+00'00'"}}},
      {"absent", printed, props(),
       {{"/Producer", "Morsund Tavlen 0.8.1"}, {"/Title", "Printed title"}, {"/Author", "(none)"},
        {"/CreationDate", "D:20200101000000Z"}}},
      {"date only", printed, date_only, {{"/CreationDate", "D:20260301"}}},
      {"no zone", printed, no_zone, {{"/CreationDate", "D:20200101000000Z"}}},
      {"no info", PdfSpec{{{595, 842, "x"}}}, full, {{"/Title", "Café"}, {"/Creator", "Morsund Tavlen 0.8.1"}}},
  };
  for (const auto& c : cases) {
    std::string pdf = make_pdf(c.spec);
    auto once = stamp_pdf_metadata(pdf, c.p);
    ASSERT_TRUE(once) << c.name << ": " << once.error();
    // Stamping the result once more shows that a stamp replaces what an earlier one wrote and adds
    // no second copy.
    auto twice = stamp_pdf_metadata(*once, c.p);
    ASSERT_TRUE(twice) << c.name;
    Stamped s;
    s.q.processMemoryFile("t", twice->data(), twice->size());
    for (const auto& [k, v] : c.expected) EXPECT_EQ(s.value(k.c_str()), v) << c.name << " " << k;
    // One information dictionary and one metadata stream, each under the id it had.
    Stamped first;
    first.q.processMemoryFile("t", once->data(), once->size());
    // The object ids must match between the first and the second stamp; a new id would mean that
    // another object had been added.
    EXPECT_EQ(first.info().getObjGen(), s.info().getObjGen()) << c.name;
    EXPECT_EQ(first.q.getRoot().getKey("/Metadata").getObjGen(), s.q.getRoot().getKey("/Metadata").getObjGen());
    // Counts over all objects of the file, also those nothing refers to, so a replaced dictionary
    // or stream left behind would be found.
    int infos = 0, metadata = 0;
    for (auto& o : s.q.getAllObjects()) {
      if (o.isStream() && o.getDict().getKey("/Type").isNameAndEquals("/Metadata")) ++metadata;
      if (o.isDictionary() && o.hasKey("/Producer")) ++infos;
    }
    EXPECT_EQ(metadata, 1) << c.name;
    EXPECT_EQ(infos, 1) << c.name;
    // The lambda holds the shared buffer in `b` while its bytes are copied into the string.
    const std::string xmp = s.q.getRoot().getKey("/Metadata").getStreamData()->getBuffer() ? [&] {
      auto b = s.q.getRoot().getKey("/Metadata").getStreamData();
      return std::string(reinterpret_cast<const char*>(b->getBuffer()), b->getSize());
    }() : "";
    EXPECT_NE(xmp.find("<pdf:Producer>Morsund Tavlen 0.8.1</pdf:Producer>"), std::string::npos) << c.name;
    EXPECT_TRUE(s.q.getRoot().getKey("/Metadata").getDict().getKey("/Subtype").isNameAndEquals("/XML"));
  }
}

TEST(StampPdfMetadata, AClassicPrintIsStampedByAnUpdateAppendedToIt) {
  Scratch scratch;
  PdfProperties full = props();
  full.title = "Café";
  full.author = "Ada";
  struct Case {
    const char* name;
    bool info;
  };
  // Both forms are needed: with an Info dictionary the update replaces an object, without one it
  // has to add the object and name it in the trailer.
  for (const Case c : {Case{"with info", true}, Case{"no info", false}}) {
    PdfSpec spec{{{595, 842, "x"}, {595, 842, "y"}}};
    spec.classic = true;
    if (c.info) spec.info_title = "Printed title";
    if (c.info) spec.info_creator = "Chromium";
    const std::string pdf = make_pdf(spec);
    auto once = stamp_pdf_metadata(pdf, full);
    ASSERT_TRUE(once) << c.name << ": " << once.error();
    // The printed bytes stay as they are, the update follows them.
    EXPECT_GT(once->size(), pdf.size()) << c.name;
    EXPECT_EQ(once->substr(0, pdf.size()), pdf) << c.name;
    const fs::path file = scratch.path() / "stamped.pdf";
    spill(file, *once);
    // Opening the file would not be enough, since the update brings its own table and trailer,
    // which have to link back to the earlier ones correctly.
    EXPECT_EQ(run_tool("qpdf --check " + quoted(file)).status, 0) << c.name;
    EXPECT_EQ(pdfinfo_field(file, "Title"), "Café") << c.name;
    EXPECT_EQ(pdfinfo_field(file, "Author"), "Ada") << c.name;
    EXPECT_EQ(pdfinfo_field(file, "Creator"), "Morsund Tavlen 0.8.1") << c.name;
    EXPECT_EQ(pdfinfo_field(file, "Pages"), "2") << c.name;
    EXPECT_NE(run_tool("pdfinfo -meta " + quoted(file)).out.find("<pdf:Producer>Morsund Tavlen 0.8.1</pdf:Producer>"),
              std::string::npos);
    Stamped s;
    s.q.processMemoryFile("t", once->data(), once->size());
    // With info, the old dictionary's bytes still stand in the kept part. A count of 1 therefore
    // means that the update took over its object id.
    int infos = 0, metadata = 0;
    for (auto& o : s.q.getAllObjects()) {
      if (o.isStream() && o.getDict().getKey("/Type").isNameAndEquals("/Metadata")) ++metadata;
      if (o.isDictionary() && o.hasKey("/Producer")) ++infos;
    }
    EXPECT_EQ(metadata, 1) << c.name;
    EXPECT_EQ(infos, 1) << c.name;
    // A file that has a packet already is written whole: the old packet leaves its bytes.
    auto twice = stamp_pdf_metadata(*once, full);
    ASSERT_TRUE(twice);
    EXPECT_NE(twice->substr(0, pdf.size()), pdf) << c.name;
  }
}

TEST(StampPdfMetadata, AnExistingMetadataStreamIsReplaced) {
  PdfSpec spec{{{595, 842, "x"}}};
  // The fixture's catalog already points to a metadata stream, which must give way instead of
  // staying beside the new one.
  spec.metadata = true;
  const std::string pdf = make_pdf(spec);
  auto stamped = stamp_pdf_metadata(pdf, props());
  ASSERT_TRUE(stamped);
  QPDF after;
  after.processMemoryFile("a", stamped->data(), stamped->size());
  int streams = 0;
  for (auto& o : after.getAllObjects())
    if (o.isStream() && o.getDict().getKey("/Type").isNameAndEquals("/Metadata")) ++streams;
  EXPECT_EQ(streams, 1);
  // Searches the raw bytes, so the old packet must be gone from the file itself and not only from
  // the catalog.
  EXPECT_EQ(stamped->find("<old/>"), std::string::npos);
  EXPECT_NE(stamped->find("W5M0MpCehiHzreSzNTczkc9d"), std::string::npos);  // stored uncompressed
  auto data = after.getRoot().getKey("/Metadata").getStreamData();
  EXPECT_NE(std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize()).find("xpacket"), std::string::npos);
  PdfProperties bad = props();
  // The time of change has to be a W3CDTF time. If it is not, the stamp fails as a whole and the
  // error repeats the given text.
  bad.modified = "yesterday";
  EXPECT_EQ(stamp_pdf_metadata(pdf, bad).error(), "yesterday is not a W3CDTF time");
  EXPECT_FALSE(stamp_pdf_metadata("junk", props()));
}

// ------------------------------------------------------------------ the command

namespace {

// Builds the JSON argument of an export. Empty `runs` or `meta` are left out instead of being sent
// empty. `meta` is inserted as it stands and must already be JSON, which lets a test pass either
// an object or an array.
std::string export_args(const std::string& id, const std::string& html, const std::vector<std::string>& runs,
                        const std::string& meta) {
  std::string json = "{\"id\":" + js(id) + ",\"html\":" + js(html);
  if (!runs.empty()) {
    json += ",\"runs\":[";
    for (std::size_t i = 0; i < runs.size(); ++i) json += (i ? "," : "") + js(runs[i]);
    json += "]";
  }
  if (!meta.empty()) json += ",\"meta\":" + meta;
  return json + "}";
}

}  // namespace

TEST(ExportPdf, RunsPrintSeparatelyAndJoinInOrder) {
  struct Case {
    std::string html;
    std::vector<std::string> runs;
    std::vector<std::string> pages;  // texts; empty: fails
    std::string sentence;
  };
  // The joined case counts 2 portrait pages, 1 landscape and 1 closing, 4 in all. When there are
  // several runs, the first repeats `html`, and its pages must still appear only once.
  const Case cases[] = {
      // One run: `html` is printed and the run ignored.
      {html_for("closing"), {html_for("landscape")}, {"Closing page"}, ""},
      {html_for("portrait"), {html_for("portrait"), html_for("landscape"), html_for("closing")},
       {"Portrait one", "Portrait two", "Landscape page", "Closing page"}, ""},
      // The second run fails: its sentence, and no run file stays behind.
      {html_for("portrait"), {html_for("portrait"), html_for("fail"), html_for("closing")}, {},
       "the browser produced no PDF: the run failed"},
  };
  for (const auto& c : cases) {
    FakeBrowser fake;
    Host host;
    const fs::path target = fake.out / "doc.pdf";
    // The call is given this id and never a path; the target has to be allowed by the host first.
    const std::string id = host.allow(target);
    auto reply = host.call(bodies::export_pdf, export_args(id, c.html, c.runs, ""));
    if (c.pages.empty()) {
      ASSERT_FALSE(reply);
      EXPECT_EQ(reply.error(), c.sentence);
      // The first run had printed when the second failed, so an empty folder shows that finished
      // runs are removed as well.
      EXPECT_TRUE(fake.left(fake.out).empty());
    } else {
      ASSERT_TRUE(reply) << reply.error();
      // The reply is the path as a JSON string, hence the quoting of the expected value.
      EXPECT_EQ(*reply, js(target.string()));
      EXPECT_EQ(fake.left(fake.out), std::set<std::string>{"doc.pdf"});
      EXPECT_EQ(run_tool("qpdf --check " + quoted(target)).status, 0);
      EXPECT_EQ(pdfinfo_field(target, "Pages"), std::to_string(c.pages.size()));
      for (std::size_t i = 0; i < c.pages.size(); ++i) EXPECT_EQ(page_text(target, static_cast<int>(i) + 1), c.pages[i]);
    }
    EXPECT_TRUE(fake.left(fake.tmp).empty());
  }
}

TEST(ExportPdf, ABrowserStartedAheadThatCannotPrintLeavesThePrintToBrowsersOfItsOwn) {
  // The fake speaks no DevTools: the session fails and every run prints the usual way.
  FakeBrowser fake;
  // Has to come after FakeBrowser has set its variables, since a started program gets the
  // environment of that moment.
  warm_browser();
  const fs::path target = fake.out / "doc.pdf";
  // Of the three optional values at the end, the first is the title; none is set here.
  PdfRequest request{html_for("portrait"), {html_for("portrait"), html_for("landscape")}, std::nullopt, std::nullopt,
                     std::nullopt};
  std::vector<std::string> notes;
  ASSERT_TRUE(export_pdf_to(target.string(), request, props(), {}, notes));
  EXPECT_EQ(pdfinfo_field(target, "Pages"), "3");
  EXPECT_EQ(page_text(target, 3), "Landscape page");
  // The failed session is reported once for the export, not once for each of its two runs.
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_TRUE(notes[0].starts_with("export_pdf: the browser started ahead could not print (")) << notes[0];
  // Two runs give two entries, so the browser started ahead adds none of its own to the log.
  EXPECT_EQ(fake.runs().size(), 2u);
  EXPECT_EQ(fake.left(fake.out), std::set<std::string>{"doc.pdf"});
  EXPECT_TRUE(fake.left(fake.tmp).empty());
  // Taken once: the next export starts no session.
  EXPECT_EQ(take_warm_browser(), nullptr);
}

TEST(ExportPdf, TheProgramsOwnFacesComeBackAsTheirDataUrlsInTheHeadOnly) {
  auto bytes = read_asset(embedded_assets(), "/fonts/NotoSans-Regular.ttf");
  if (!bytes) GTEST_SKIP() << "this build carries no Noto Sans (fonts-noto-core)";
  std::string url = "data:font/ttf;base64,";
  quelt::container::base64_encode(*bytes, url);
  const std::string ours = "url(tavlen-asset:fonts/NotoSans-Regular.ttf)";
  struct Case {
    std::string html, expected;
  };
  // The replacement ends with the head. Where there is no head, nothing is replaced, instead of
  // the whole text being searched.
  const Case cases[] = {
      {"<html><head><style>@font-face{src:" + ours + "}</style></head><body>x</body></html>",
       "<html><head><style>@font-face{src:url(" + url + ")}</style></head><body>x</body></html>"},
      // Text of the document that spells the same is the document's, and no file of ours.
      {"<html><head></head><body>" + ours + "</body></html>", "<html><head></head><body>" + ours + "</body></html>"},
      // Only faces under fonts/: anything else, or a name that climbs out, stays as written.
      {"<head>url(tavlen-asset:index.html) url(tavlen-asset:fonts/../main.js.ttf) url(tavlen-asset:fonts/Nope.ttf)</head>",
       "<head>url(tavlen-asset:index.html) url(tavlen-asset:fonts/../main.js.ttf) url(tavlen-asset:fonts/Nope.ttf)</head>"},
      {"no head " + ours, "no head " + ours},
  };
  for (const auto& c : cases) EXPECT_EQ(with_served_faces(c.html), c.expected) << c.html;
}

TEST(ExportPdf, AStagedPrintReadsTheProgramsOwnFacesAsFilesBesideIt) {
  auto bytes = read_asset(embedded_assets(), "/fonts/NotoSans-Regular.ttf");
  if (!bytes) GTEST_SKIP() << "this build carries no Noto Sans (fonts-noto-core)";
  auto folder = WorkFolder::make("faces-test");
  ASSERT_TRUE(folder) << folder.error();
  const std::string ours = "url(tavlen-asset:fonts/NotoSans-Regular.ttf)";
  // A relative address, which the browser resolves against the folder of the page, so the font
  // must lie under that same folder.
  const std::string file = "url(\"fonts/NotoSans-Regular.ttf\")";
  struct Case {
    std::string html, expected;
  };
  const Case cases[] = {
      {"<html><head><style>@font-face{src:" + ours + "}</style></head><body>x</body></html>",
       "<html><head><style>@font-face{src:" + file + "}</style></head><body>x</body></html>"},
      // A second print of the session finds the file written.
      {"<head>" + ours + " " + ours + "</head>", "<head>" + file + " " + file + "</head>"},
      {"<html><head></head><body>" + ours + "</body></html>", "<html><head></head><body>" + ours + "</body></html>"},
      {"<head>url(tavlen-asset:index.html) url(tavlen-asset:fonts/../main.js.ttf) url(tavlen-asset:fonts/Nope.ttf)</head>",
       "<head>url(tavlen-asset:index.html) url(tavlen-asset:fonts/../main.js.ttf) url(tavlen-asset:fonts/Nope.ttf)</head>"},
  };
  // All cases share one folder and their order matters: the first writes the font, and the later
  // ones that use it meet a file already there.
  for (const auto& c : cases) EXPECT_EQ(with_face_files(c.html, folder->path()), c.expected) << c.html;
  std::ifstream in(folder->path() + "/fonts/NotoSans-Regular.ttf", std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Compared inside EXPECT_TRUE so that a failure prints two sizes and not the bytes of a whole
  // font.
  EXPECT_TRUE(written == *bytes) << written.size() << " bytes written of " << bytes->size();
  std::set<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(folder->path())) names.insert(fs::relative(e.path(), folder->path()).string());
  // The list goes down into subfolders and must match exactly, which proves that the refused names
  // left no file or folder.
  EXPECT_EQ(names, (std::set<std::string>{"fonts", "fonts/NotoSans-Regular.ttf"}));
}

TEST(ExportPdf, PropertiesAsPdfinfoReadsThem) {
  FakeBrowser fake;
  Host host;
  // The host's answer is the person who saved last. It belongs in the metadata packet and must not
  // turn up as the document's author.
  host.hooks->document_author = [](AppHandle&) { return std::optional<std::string>("Bea Saver"); };
  const fs::path target = fake.out / "doc.pdf";
  auto reply = host.call(bodies::export_pdf,
                         export_args(host.allow(target), html_for("default"), {},
                                     R"({"title":"  Résumé of the year ","author":"Ada Lovelace","created":"2026-03-01T09:30:00.125+00:00"})"));
  ASSERT_TRUE(reply) << reply.error();
  // The title was sent with blanks at both ends. pdfinfo_field drops leading blanks itself, so
  // what this line really proves is that the trailing one was cut.
  EXPECT_EQ(pdfinfo_field(target, "Title"), "Résumé of the year");
  EXPECT_EQ(pdfinfo_field(target, "Author"), "Ada Lovelace");
  const std::string producer = pdfinfo_field(target, "Producer");
  EXPECT_TRUE(producer.starts_with("Morsund Tavlen ")) << producer;
  EXPECT_EQ(pdfinfo_field(target, "Creator"), producer);
  // Checked only for being there, because pdfinfo prints dates in the local time zone and the text
  // would change with the machine.
  EXPECT_NE(pdfinfo_field(target, "CreationDate"), "(none)");
  const std::string xmp = run_tool("pdfinfo -meta " + quoted(target)).out;
  EXPECT_NE(xmp.find("<dc:title>"), std::string::npos);
  EXPECT_NE(xmp.find("Résumé of the year"), std::string::npos);
  EXPECT_NE(xmp.find("Bea Saver"), std::string::npos);
  EXPECT_NE(xmp.find("xmp:CreateDate"), std::string::npos);
  // Array form, and an empty meta: no title, and no author is written.
  auto again = host.call(bodies::export_pdf, export_args(host.allow(target), html_for("default"), {}, "[\"T\"]"));
  ASSERT_TRUE(again);
  EXPECT_EQ(pdfinfo_field(target, "Title"), "T");
  EXPECT_EQ(pdfinfo_field(target, "Author"), "(none)");
}

TEST(ExportPdf, OverTheStampLimitTheFileStaysAsPrinted) {
  FakeBrowser fake;
  const fs::path target = fake.out / "doc.pdf";
  // The fake hands out the fixture's own bytes, so their number is the size the limit is compared
  // with.
  const std::string printed = slurp(fake.fixtures / "default.pdf");
  PdfProperties p = props();
  PdfRequest request{html_for("default"), {}, "Title", std::nullopt, std::nullopt};
  struct Case {
    std::uint64_t limit;
    bool stamped;
  };
  // The limit is inclusive: a file of exactly that many bytes is stamped, and with a limit one
  // byte lower it is not.
  for (const Case c : {Case{printed.size() - 1, false}, Case{printed.size(), true}}) {
    std::vector<std::string> notes;
    // A skipped stamp is no failure; the export succeeds and the only sign is the note.
    ASSERT_TRUE(export_pdf_to(target.string(), request, p, PdfExportOptions{{}, c.limit}, notes));
    if (c.stamped) {
      EXPECT_TRUE(notes.empty());
      EXPECT_EQ(pdfinfo_field(target, "Title"), "Title");
    } else {
      EXPECT_EQ(slurp(target), printed);
      ASSERT_EQ(notes.size(), 1u);
      EXPECT_EQ(notes[0], "export_pdf: " + std::to_string(printed.size()) + " bytes, over the stamp limit; written as made");
    }
    EXPECT_EQ(fake.left(fake.out), std::set<std::string>{"doc.pdf"});
  }
  // A stamp that fails keeps the printed file and says why on standard error.
  std::vector<std::string> notes;
  // Not a W3CDTF time, so stamping fails after the print has succeeded. The person still gets the
  // PDF.
  p.modified = "now";
  ASSERT_TRUE(export_pdf_to(target.string(), request, p, {}, notes));
  EXPECT_EQ(slurp(target), printed);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0], "export_pdf: the file's properties were not set (now is not a W3CDTF time); written as made");
}

namespace {

// A tmpfs mounted over a fresh folder for one test (root only), gone with it.
struct SmallDisk {
  fs::path at;
  std::string refused;  // why it could not be mounted
  // A failed mount does not throw. The reason is kept in `refused`, which the caller has to look
  // at before using the folder. It is read straight after the call, before anything else can
  // change errno.
  SmallDisk(const fs::path& where, const std::string& options) : at(where) {
    fs::create_directories(at);
    if (::mount("tmpfs", at.c_str(), "tmpfs", 0, options.c_str()) != 0) refused = std::strerror(errno);
  }
  ~SmallDisk() {
    // Unmounts only what was mounted. The detaching form works even when a process still has a
    // file open there.
    if (refused.empty()) ::umount2(at.c_str(), MNT_DETACH);
  }
  bool read_only() {
    // Remounts the same file system with a new flag, so files written before stay in place and
    // readable.
    return ::mount("tmpfs", at.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }
};

}  // namespace

TEST(ExportPdf, AFullDiskOrAReadOnlyFolderKeepsTheOldPdfAndSaysWhatTheSystemSaid) {
  struct Case {
    std::string name;
    bool session;               // printed in the browser started ahead
    bool runs;                  // two papers, joined
    bool read_only;             // the folder's file system is mounted read-only
    std::string reason;         // what the system said
    std::size_t browser_runs;   // prints logged by the fake
  };
  const Case cases[] = {
      {"own browser", false, false, false, "No space left on device", 1},
      {"started ahead", true, false, false, "No space left on device", 1},
      {"runs joined", false, true, false, "No space left on device", 2},
      {"runs joined, started ahead", true, true, false, "No space left on device", 2},
      {"read-only, own browser", false, false, true, "Read-only file system", 1},
      {"read-only, started ahead", true, false, true, "Read-only file system", 1},
  };
  for (const auto& c : cases) {
    FakeBrowser fake;
    // Bigger than the disk: the print cannot be written whole.
    PdfSpec big;
    for (int i = 0; i < 600; ++i) big.pages.push_back({595, 842, "Page " + std::to_string(i) + " of a long document"});
    fake.fixture("big", big);
    // Guards the test itself: with a fixture of 65536 bytes or less the disk might hold the print,
    // and the cases about a full disk would prove nothing.
    ASSERT_GT(fs::file_size(fake.fixtures / "big.pdf"), 64u << 10);
    // Declared after `fake`, so it is unmounted before the folder it sits in is removed.
    SmallDisk disk(fake.out / "disk", "size=64k,mode=0755");
    // Skipping returns from the test, so the remaining cases are not tried either; they need the
    // same mount.
    if (!disk.refused.empty()) GTEST_SKIP() << "cannot mount a small tmpfs here (" << disk.refused << "); run as root";
    const fs::path target = disk.at / "report.pdf";
    const std::string old = slurp(fake.fixtures / "closing.pdf");
    // The old report must be written before the folder turns read-only.
    spill(target, old);
    if (c.read_only) ASSERT_TRUE(disk.read_only()) << c.name;
    std::optional<EnvSetting> devtools;
    if (c.session) {
      // Has to be set before the browser is started ahead, which takes its environment at that
      // moment. It makes the fake answer as a session.
      devtools.emplace("FAKE_PDF_DEVTOOLS", "1");
      warm_browser();
    }
    Host host;
    const std::vector<std::string> runs =
        c.runs ? std::vector<std::string>{html_for("big"), html_for("landscape")} : std::vector<std::string>{};
    auto reply = host.call(bodies::export_pdf, export_args(host.allow(target), html_for("big"), runs, ""));
    ASSERT_FALSE(reply) << c.name;
    // The person sees the system's own reason with the target's path, not the general sentence
    // about a browser that produced no PDF.
    EXPECT_EQ(reply.error(), "cannot write " + target.string() + ": " + c.reason) << c.name;
    EXPECT_TRUE(slurp(target) == old) << c.name;
    EXPECT_EQ(fake.left(disk.at), std::set<std::string>{"report.pdf"}) << c.name;
    EXPECT_TRUE(fake.left(fake.tmp).empty()) << c.name;
    // A refused write is not retried with a second browser or a second attempt.
    EXPECT_EQ(fake.runs().size(), c.browser_runs) << c.name;
    // Called in every case, also where none was started, so that no browser left over can serve
    // the next case, which may expect to start its own.
    end_warm_browser();
  }
}

TEST(ExportPdf, AnUnknownIdStartsNoBrowser) {
  FakeBrowser fake;
  Host host;
  // The id was never given out by host.allow, so the call must be refused before anything is
  // printed or written.
  auto reply = host.call(bodies::export_pdf, export_args("f0123", html_for("default"), {}, ""));
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), kNotChosenRefusal);
  EXPECT_TRUE(fake.runs().empty());
  EXPECT_TRUE(fake.left(fake.out).empty());
}
