// Conversion jobs: the command line, the job file and its checks (run in a child process,
// since a refusal ends the process), page ranges, the result file, and the three commands.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "pdf_fixtures.hpp"
#include "src/convert.hpp"
#include "src/conversion_mode.hpp"

using namespace tavlen;
using namespace tavlen::testing;
namespace fs = std::filesystem;

TEST(ConversionArguments, BothSwitchesWithValuesInEitherOrder) {
  using Pair = std::optional<std::pair<std::string, std::string>>;
  struct Case {
    std::vector<std::string> args;
    // The job's path and then the result's, whatever their order on the command line.
    Pair expected;
  };
  // Both switches need a value, or there is no conversion at all. The argument after a switch is
  // taken as its value even if it looks like a switch, as with "--weird". Of a repeated switch the
  // first counts, other arguments are skipped, and case matters.
  const Case cases[] = {
      {{"tavlen"}, std::nullopt},
      {{"tavlen", "--convert", "j.json"}, std::nullopt},
      {{"tavlen", "--convert", "j.json", "--result"}, std::nullopt},
      {{"tavlen", "--result", "r.json"}, std::nullopt},
      {{"tavlen", "--convert"}, std::nullopt},
      {{"tavlen", "--convert", "j.json", "--result", "r.json"}, Pair({"j.json", "r.json"})},
      {{"tavlen", "x", "--result", "r.json", "y", "--convert", "--weird", "z"}, Pair({"--weird", "r.json"})},
      {{"tavlen", "--convert", "a", "--convert", "b", "--result", "r"}, Pair({"a", "r"})},
      {{"tavlen", "--Convert", "a", "--result", "r"}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(find_conversion_arguments(c.args), c.expected) << c.args.size();
}

TEST(ParsePageRanges, RangesInTheOrderWrittenOrOneSentence) {
  struct Case {
    std::string text;
    std::vector<PageRange> ranges;  // empty: refused
  };
  // Order and repeats are kept, so "5,1-2,5" stays three ranges. Numbers run from 1 to 4294967295,
  // the largest 32-bit value, and one more is refused. A plus sign is allowed, and so is white
  // space around numbers. The literal before the 7 is split because a hex escape would otherwise
  // take the 7 as one of its digits.
  const Case cases[] = {
      {"1-3,5", {{1, 3}, {5, 5}}},
      {" 1 - 3 , 5 ", {{1, 3}, {5, 5}}},
      {"5,1-2,5", {{5, 5}, {1, 2}, {5, 5}}},
      {"+2-+4", {{2, 4}}},
      {"4294967295", {{4294967295u, 4294967295u}}},
      {"\xC2\xA0" "7\xE2\x80\x83", {{7, 7}}},  // Unicode white space
      {"0", {}},
      {"3-2", {}},
      {"-3", {}},
      {"3-", {}},
      {"1,,2", {}},
      {"1,", {}},
      {"", {}},
      {"4294967296", {}},
      {"-1", {}},
      {"1.5", {}},
      {"1-2-3", {}},
  };
  for (const auto& c : cases) {
    auto parsed = parse_page_ranges(c.text);
    // An empty list can stand for a refusal, since an accepted text holds at least one range.
    if (c.ranges.empty()) {
      ASSERT_FALSE(parsed) << c.text;
      // The sentence quotes the text exactly as it was given, spaces included.
      EXPECT_EQ(parsed.error(), "\"" + c.text + "\" is not a page range; write it like 1-3,5");
    } else {
      ASSERT_TRUE(parsed) << c.text << ": " << parsed.error();
      EXPECT_EQ(*parsed, c.ranges) << c.text;
    }
  }
}

TEST(ParseJob, ValidJobsAndTheFaultsThatRefuseThem) {
  struct Case {
    std::string text;
    // A part of the expected error and not the whole of it. "expected" and "trailing" are
    // exceptions: for these rows only the refusal is checked, not the wording.
    std::string fault;  // empty: valid
  };
  // A job may be an object or an array with the fields in order. An unknown field is ignored, but
  // a repeated one is refused, and so is a null for `overwrite`, `options` or `notes`. 1.0 is not
  // accepted as a whole number, nor is -1. A byte order mark before the text or anything after it
  // refuses the job too.
  const Case cases[] = {
      {R"({"version":1,"input":"a.qtvn","output":"b.pdf","from":"qtvn","to":"pdf"})", ""},
      {R"(["0","a","b","qtvn","pdf"])", "invalid type: string \"0\", expected u32"},
      {R"([0,"a","b","qtvn","pdf",true,true,{"pages":"1"}])", ""},
      {R"({"version":1,"input":"a","output":"b","from":"qtvn","to":"pdf","extra":[1]})", ""},
      {R"({"input":"a","output":"b","from":"qtvn","to":"pdf"})", "missing field `version`"},
      {R"({"version":1.0,"input":"a","output":"b","from":"qtvn","to":"pdf"})", "invalid type"},
      {R"({"version":-1,"input":"a","output":"b","from":"qtvn","to":"pdf"})", "invalid value"},
      {R"({"version":1,"input":"a","output":"b","from":"QTVN","to":"pdf"})", "unknown variant `QTVN`"},
      {R"({"version":1,"input":"a","output":"b","from":"qtvn","to":"pdf","overwrite":null})", "invalid type: null"},
      {R"({"version":1,"input":"a","output":"b","from":"qtvn","to":"pdf","options":null})", "invalid type: null"},
      {R"({"version":1,"input":"a","output":"b","from":"qtvn","to":"pdf","options":{"notes":null}})", "invalid type: null"},
      {R"({"version":1,"input":"a","output":"b","from":"qtvn","to":"pdf","input":"c"})", "duplicate field `input`"},
      {"\xEF\xBB\xBF" R"({"version":1,"input":"a","output":"b","from":"qtvn","to":"pdf"})", "expected"},
      {R"({"version":1,"input":"a","output":"b","from":"qtvn","to":"pdf"}{})", "trailing"},
  };
  for (const auto& c : cases) {
    auto job = parse_job(c.text);
    if (c.fault.empty()) {
      EXPECT_TRUE(job) << c.text << ": " << job.error();
    } else {
      ASSERT_FALSE(job) << c.text;
      if (c.fault != "expected" && c.fault != "trailing") {
        EXPECT_NE(job.error().find(c.fault), std::string::npos) << job.error();
      }
    }
  }
  // Null is allowed for pages, paper and sheet, unlike the switches above. Writing the job out
  // again gives each field in a fixed order, those holding null included.
  auto full = parse_job(R"({"version":0,"input":"in.docx","output":"out","from":"docx","to":"qtvn","overwrite":true,
    "hidden_window":true,"options":{"pages":null,"paper":"A4","backgrounds":false,"notes":true,"sheet":null}})");
  ASSERT_TRUE(full);
  EXPECT_EQ(quelt::json::to_string(job_json(*full)),
            R"({"version":0,"input":"in.docx","output":"out","from":"docx","to":"qtvn","overwrite":true,"hidden_window":true,"options":{"pages":null,"paper":"A4","backgrounds":false,"notes":true,"sheet":null}})");
}

namespace {

// Runs start-up's job reader in a child: its exit status (99 when it returned a job, 98
// when none), and the result file's bytes ("(none)" when it wrote none).
struct Started {
  // Stays -1 when the child was ended by a signal and so has no exit status.
  int status = -1;
  std::string result;
};
Started start_with(const std::vector<std::string>& args, const fs::path& result) {
  pid_t pid = ::fork();
  // Only the child runs this branch. It leaves through _exit, so the exit handlers and buffered
  // output it inherited from the test process are not run or written a second time.
  if (pid == 0) {
    // On a refusal the call does not return and the process ends with 1. The codes 97 to 99
    // therefore mean that it came back: 99 with a job and the conversion flag set, 97 with a job
    // but no flag, 98 without a job.
    auto job = read_conversion_job(args);
    ::_exit(job ? (conversion_mode() ? 99 : 97) : 98);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  Started s;
  s.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // Read only after waitpid, when the child can no longer be writing it.
  s.result = fs::exists(result) ? slurp(result) : "(none)";
  return s;
}

// The exact bytes of a refused job's result: the six keys in their fixed order, with only the
// error and its code filled in.
std::string refusal(const std::string& code, const std::string& error) {
  return R"({"ok":false,"pages":null,"notes":[],"error":)" + js(error) + R"(,"code":)" + js(code) + R"(,"outputs":[]})";
}

}  // namespace

TEST(ReadConversionJob, RefusalsWriteTheirResultAndExitWithOne) {
  Scratch s;
  const fs::path job = s.path() / "job.json", result = s.path() / "result.json", out = s.path() / "out.pdf";
  const fs::path folder = s.path() / "folder";
  fs::create_directories(folder);
  const std::string fake = std::string(TAVLEN_SOURCE_DIR) + "/src/tests/fake_pdf_browser.py";
  // `extra` is put in just before the closing brace, so it has to start with its own comma. The
  // input it names is never created here, and the reader accepts the job all the same.
  auto body = [](const std::string& from, const std::string& to, const std::string& output, const std::string& extra) {
    return R"({"version":1,"input":"in.)" + from + R"(","output":)" + js(output) + R"(,"from":")" + from +
           R"(","to":")" + to + "\"" + extra + "}";
  };
  struct Case {
    std::string job_text;  // empty: no job file
    std::optional<std::string> browser;
    int status;
    std::string result;  // expected bytes; empty: the refusal is not checked by bytes
  };
  const std::string jp = job.string();
  // The first rows fail on the job itself, then on a pair of formats that is not converted, then
  // on an output that exists, then on the browser. The existing folder is refused with the code
  // "exists", and the same job with `overwrite` is accepted. The rows that convert to docx or qtvn
  // are accepted with no browser given; those to pdf name the fake one.
  const Case cases[] = {
      {"", std::nullopt, 1, refusal("job", "cannot read the job " + jp + ": No such file or directory")},
      {"{", std::nullopt, 1, ""},
      {R"({"version":2,"input":"a","output":"b","from":"qtvn","to":"pdf"})", std::nullopt, 1,
       refusal("job", "the job is version 2; this app reads up to 1")},
      {body("docx", "docx", out.string(), ""), std::nullopt, 1, refusal("job", "Tavlen does not convert docx to docx")},
      {body("pdf", "docx", out.string(), ""), std::nullopt, 1, refusal("job", "Tavlen does not convert pdf to docx")},
      {body("qmbe", "qtvn", out.string(), ""), std::nullopt, 1, refusal("job", "Tavlen does not convert qmbe to qtvn")},
      {body("qtvn", "docx", folder.string(), ""), std::nullopt, 1, refusal("exists", folder.string() + " exists")},
      {body("qtvn", "pdf", out.string(), ""), (s.path() / "no-browser").string(), 1,
       refusal("no-browser", "TAVLEN_BROWSER is set to " + js((s.path() / "no-browser").string()) +
                                 ", which is not a browser that exists. Unset it to use the one installed, or give a "
                                 "browser's path.")},
      {body("qtvn", "pdf", out.string(), ""), "", 1, ""},
      // Accepted: no result yet, the flag set.
      {body("qtvn", "docx", folder.string(), R"(,"overwrite":true)"), std::nullopt, 99, "(none)"},
      {body("docx", "qtvn", out.string(), ""), std::nullopt, 99, "(none)"},
      {body("qtvn", "pdf", out.string(), R"(,"options":{"pages":"1-3,5"})"), fake, 99, "(none)"},
      // A bad range is the page's failure after printing, not a refusal of the job.
      {body("qtvn", "pdf", out.string(), R"(,"options":{"pages":"2-1"})"), fake, 99, "(none)"},
  };
  for (const auto& c : cases) {
    fs::remove(job);
    // A result left by the row before would otherwise be taken for this one's.
    fs::remove(result);
    if (!c.job_text.empty()) spill(job, c.job_text);
    // Set before the fork, so that the child inherits it, and kept until the end of this round.
    EnvSetting browser("TAVLEN_BROWSER", c.browser);
    auto started = start_with({"tavlen", "--convert", jp, "--result", result.string()}, result);
    EXPECT_EQ(started.status, c.status) << c.job_text;
    if (!c.result.empty()) {
      EXPECT_EQ(started.result, c.result) << c.job_text;
    }
    if (c.status == 1) {
      // Rows without expected bytes still have to leave a complete result of six keys.
      auto parsed = quelt::json::parse(started.result, {.keep_order = true});
      ASSERT_TRUE(parsed) << started.result;
      EXPECT_EQ(parsed->members().size(), 6u);
      if (c.browser && c.browser->empty()) {
        EXPECT_EQ(parsed->find("code")->as_string(), "no-browser");
      }
    }
  }
  // The job's own path as written goes into its sentence; a bad JSON names the fault.
  spill(job, "{\"version\":1}");
  // The switches come in the other order here, and the job is still found by its switch.
  auto bad = start_with({"tavlen", "--result", result.string(), "--convert", jp}, result);
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.result.find("the job " + jp + " is not valid: missing field `input`"), std::string::npos) << bad.result;
  // No job on the command line: nothing written, no flag.
  fs::remove(result);
  // With `--result` absent it is not a conversion, even though a job is named: the reader returns
  // without one and the app would start as usual.
  EXPECT_EQ(start_with({"tavlen", "--convert", jp}, result).status, 98);
  EXPECT_EQ(start_with({"tavlen", "--convert", jp}, result).result, "(none)");
  // A result that cannot be written still ends with 1, silently.
  spill(job, "[");
  // The folder "no" does not exist, so the refusal cannot be recorded and the exit status is all
  // that tells of it.
  EXPECT_EQ(start_with({"tavlen", "--convert", jp, "--result", (s.path() / "no" / "r.json").string()}, result).status, 1);
}

TEST(WriteOutcome, SixKeysCompactInOrder) {
  Scratch s;
  Outcome o;
  o.ok = true;
  // Fields not set here are written as null or as an empty list, so a reader can count on all six
  // keys.
  o.pages = 4;
  o.notes = {{"lost", "the comments"}, {"changed", "x \"y\""}};
  EXPECT_EQ(outcome_json(o),
            R"({"ok":true,"pages":4,"notes":[{"kind":"lost","what":"the comments"},{"kind":"changed","what":"x \"y\""}],"error":null,"code":null,"outputs":[]})");
  ASSERT_TRUE(write_outcome((s.path() / "r.json").string(), o));
  EXPECT_EQ(slurp(s.path() / "r.json"), outcome_json(o));
  // The folder is not created for the result. Only the start of the error is compared, as the
  // reason after it comes from the system.
  auto failed = write_outcome((s.path() / "none" / "r.json").string(), o);
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().starts_with("cannot write the result " + (s.path() / "none" / "r.json").string() + ": "));
}

// ------------------------------------------------------------------ the commands

namespace {

struct ConvertHost : Host {
  std::shared_ptr<ConvertState> state;
  // Each status the commands tried to end the process with, in order. Empty means that none did.
  std::vector<int> ended;
  // Takes the job by value, so a test can change its own Job later and build another host from it
  // without touching this one.
  explicit ConvertHost(std::optional<Job> job, std::optional<std::string> result) {
    state = std::make_shared<ConvertState>(std::move(job), std::move(result));
    // Records the status instead of ending the process, or the first report would stop the test
    // run. The function holds `this`, so the host must stay where it was built for as long as the
    // state is used.
    state->end_process = [this](int status) { ended.push_back(status); };
    services.put(state);
  }
};

}  // namespace

TEST(ConvertCommands, OutsideAConversion) {
  ConvertHost host(std::nullopt, std::nullopt);
  // Asking for the job is no error outside a conversion: null says there is none. The two commands
  // that act on a job are refused instead.
  EXPECT_EQ(*host.call(bodies::convert_job, "{}"), "null");
  EXPECT_EQ(host.call(bodies::convert_finish_pdf, "{}").error(), "this is not a conversion");
  EXPECT_EQ(host.call(bodies::convert_done, R"({"outcome":{"ok":true}})").error(), "this is not a conversion");
  EXPECT_TRUE(host.ended.empty());
}

TEST(ConvertCommands, TheJobTheFinishedPdfAndTheReport) {
  Scratch s;
  const fs::path pdf = s.path() / "out.pdf", result = s.path() / "result.json";
  PdfSpec ten;
  // Each page carries its own number as text, so that a page can be recognised after the cut has
  // moved it.
  for (int i = 1; i <= 10; ++i) ten.pages.push_back({595, 842, "Page " + std::to_string(i)});
  spill(pdf, make_pdf(ten));
  Job job;
  job.version = 1;
  job.input = (s.path() / "in.qtvn").string();
  job.output = pdf.string();
  job.to = ConvertKind::Pdf;
  job.options.pages = "1-3,5";
  ConvertHost host(job, result.string());

  auto reply = host.call(bodies::convert_job, "{}");
  ASSERT_TRUE(reply);
  auto v = quelt::json::parse(*reply, {.keep_order = true});
  ASSERT_TRUE(v);
  EXPECT_EQ(quelt::json::to_string(*v->find("job")), quelt::json::to_string(job_json(job)));
  EXPECT_EQ(v->find("input")->find("name")->as_string(), "in.qtvn");
  EXPECT_EQ(v->find("output")->find("name")->as_string(), "out.pdf");
  // The reply gives an id and a name in place of a bare path; looking up the id has to lead back
  // to the job's output.
  EXPECT_EQ(allowed_path(*host.allowed, v->find("output")->find("id")->as_string()), pdf);
  // Each call registers the paths again under new ids.
  auto second = quelt::json::parse(*host.call(bodies::convert_job, "{}"));
  EXPECT_NE(second->find("input")->find("id")->as_string(), v->find("input")->find("id")->as_string());

  // The pages are cut in the output file itself. "1-3,5" keeps 3 + 1 = 4 of the ten, and the reply
  // is the number left.
  EXPECT_EQ(*host.call(bodies::convert_finish_pdf, "{}"), "4");
  // qpdf counts the pages independently of the code under test.
  EXPECT_EQ(run_tool("qpdf --show-npages " + quoted(pdf)).out, "4\n");
  // Old page 5 is now the fourth, which shows that the right page was kept and not just the right
  // number.
  EXPECT_EQ(page_text(pdf, 4), "Page 5");

  // The report is written as sent, and the process ends by `ok`.
  struct Case {
    std::string outcome, written;
    int status;
  };
  const Case cases[] = {
      {R"({"ok":true,"pages":4,"notes":[{"kind":"lost","what":"a"}]})",
       R"({"ok":true,"pages":4,"notes":[{"kind":"lost","what":"a"}],"error":null,"code":null,"outputs":[]})", 0},
      {R"({"ok":false,"code":"export","error":"Tavlen could not write x: y","outputs":["z"]})",
       R"({"ok":false,"pages":null,"notes":[],"error":"Tavlen could not write x: y","code":"export","outputs":["z"]})", 1},
  };
  for (const auto& c : cases) {
    // The host is shared by the cases, so the status of the last one has to be cleared first.
    host.ended.clear();
    ASSERT_TRUE(host.call(bodies::convert_done, "{\"outcome\":" + c.outcome + "}"));
    // Fields left out of the report are filled in when it is written: null for a single value, an
    // empty list for notes and outputs.
    EXPECT_EQ(slurp(result), c.written);
    EXPECT_EQ(host.ended, std::vector<int>{c.status});
  }
}

TEST(ConvertCommands, FinishingWithoutPagesCountsAndUnwritableResultsEndWithOne) {
  Scratch s;
  const fs::path pdf = s.path() / "out.pdf";
  spill(pdf, make_pdf({{{595, 842, "a"}, {595, 842, "b"}}}));
  Job job;
  job.output = pdf.string();
  job.to = ConvertKind::Pdf;
  ConvertHost host(job, (s.path() / "missing" / "result.json").string());
  // Without a page range the file is only counted, so both pages are reported.
  EXPECT_EQ(*host.call(bodies::convert_finish_pdf, "{}"), "2");
  job.options.pages = "9";
  ConvertHost cut(job, std::nullopt);
  // Page 9 of a two-page document leaves nothing to keep, which is an error and not an empty PDF.
  EXPECT_EQ(cut.call(bodies::convert_finish_pdf, "{}").error(),
            "none of the pages asked for is in the document, which has 2 pages");
  // No file was written at this path, so even the plain count fails. The range is taken away
  // first, so that this row tests the count alone.
  job.output = (s.path() / "nothing.pdf").string();
  job.options.pages.reset();
  ConvertHost none(job, std::nullopt);
  EXPECT_TRUE(none.call(bodies::convert_finish_pdf, "{}").error().starts_with("cannot read the PDF to count its pages: "));

  auto done = host.call(bodies::convert_done, R"({"outcome":{"ok":true}})");
  ASSERT_FALSE(done);
  EXPECT_TRUE(done.error().starts_with("cannot write the result " + (s.path() / "missing" / "result.json").string()));
  // The report itself said ok, which would end with 0. As it could not be written, the caller gets
  // the error and the process ends with 1.
  EXPECT_EQ(host.ended, std::vector<int>{1});
}
