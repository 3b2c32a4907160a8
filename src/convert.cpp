/*
 * Takes a conversion job from the command line to its result file. At start-up read_conversion_job
 * parses and checks the job; a refused one is written as an outcome and the process exits, while
 * an accepted one is kept in two function-local statics until conversion_state copies it into the
 * managed state. The command bodies then serve the page from that state: convert_job hands the job
 * over, convert_finish_pdf counts or cuts the pages of the PDF already at the output path, and
 * convert_done writes the outcome and ends the process. Errors travel as ready sentences in
 * std::expected, so callers add context or pass them on.
 */
#include "convert.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "quelt-container/src/utf8.hpp"
#include "src/allowed.hpp"
#include "src/conversion_mode.hpp"
#include "src/pdf_print.hpp"
#include "src/pdf_session.hpp"
#include "src/step_times.hpp"

namespace tavlen {

namespace fs = std::filesystem;
using quelt::json::Kind;
using quelt::json::Value;

namespace {

// The names read_kind accepts are the ones listed here, and its refusal sentence names them in
// this order. A kind added to the enum but not here would still be written by job_json yet refused
// when a job names it.
constexpr ConvertKind kKinds[] = {ConvertKind::Qtvn, ConvertKind::Docx, ConvertKind::Qmbe,
                                  ConvertKind::Xlsx, ConvertKind::Csv,  ConvertKind::Qorf,
                                  ConvertKind::Qixy, ConvertKind::Pptx, ConvertKind::Pdf};

constexpr std::string_view kNotAConversion = "this is not a conversion";

// ------------------------------------------------------------------ reading the job

using Fail = std::unexpected<std::string>;

// Names what was found as well as what was wanted, so the one sentence is enough to mend a job
// file.
std::string invalid_type(const Value& v, std::string_view wanted) {
  return "invalid type: " + quelt::json::describe(v) + ", expected " + std::string(wanted);
}

[[nodiscard]] std::expected<std::string, std::string> read_text(const Value& v) {
  if (!v.is_string()) return Fail(invalid_type(v, "a string"));
  return v.as_string();
}
[[nodiscard]] std::expected<bool, std::string> read_bool(const Value& v) {
  if (!v.is_bool()) return Fail(invalid_type(v, "a boolean"));
  return v.as_bool();
}
[[nodiscard]] std::expected<std::uint32_t, std::string> read_u32(const Value& v) {
  // The range is tested on the 64-bit value before the cast, because the cast alone would turn
  // 4294967296 into 0.
  if (v.kind() == Kind::UInt && v.as_u64() <= 0xFFFFFFFFu) return static_cast<std::uint32_t>(v.as_u64());
  // Any other integer is of the right type but out of range, so -1 is reported as an invalid
  // value; a string or a boolean falls through to invalid type.
  if (v.kind() == Kind::UInt || v.kind() == Kind::Int)
    return Fail("invalid value: " + quelt::json::describe(v) + ", expected u32");
  return Fail(invalid_type(v, "u32"));
}
[[nodiscard]] std::expected<ConvertKind, std::string> read_kind(const Value& v) {
  if (!v.is_string()) return Fail(invalid_type(v, "a kind"));
  // The comparison is exact, so "PDF" or " pdf" is not a kind.
  for (auto k : kKinds)
    if (kind_name(k) == v.as_string()) return k;
  std::string list;
  for (auto k : kKinds) list += (list.empty() ? "`" : ", `") + std::string(kind_name(k)) + "`";
  return Fail("unknown variant `" + v.as_string() + "`, expected one of " + list);
}

// A record read as an object (unknown keys ignored) or as an array in field order.
struct Field {
  std::string_view key;
  // Looked at only when the field is absent. A field that is present must pass its reader whether
  // it is required or not.
  bool required;
  std::function<std::optional<std::string>(const Value&)> read;  // the reason it fails
};

// Gives the first reason a record does not read, or nothing when all is well. The readers store
// into their slots as they go, so after a failure the target may be partly filled and must be
// dropped, as parse_job does.
std::optional<std::string> read_record(const Value& v, std::string_view name, const std::vector<Field>& fields) {
  if (v.is_array()) {
    const auto& items = v.items();
    // Too many elements are refused before any is read, so no slot has changed at this point.
    if (items.size() > fields.size())
      return "invalid length " + std::to_string(items.size()) + ", expected fewer elements in array";
    for (std::size_t i = 0; i < fields.size(); ++i) {
      // A short array may leave out only trailing optional fields. For a Job, five elements are
      // enough, since version, input, output, from and to are the required ones; with four, the
      // field "to" gives the invalid length sentence.
      if (i >= items.size()) {
        if (fields[i].required)
          return "invalid length " + std::to_string(items.size()) + ", expected struct " + std::string(name) +
                 " with " + std::to_string(fields.size()) + " elements";
        continue;
      }
      if (auto why = fields[i].read(items[i])) return why;
    }
    return std::nullopt;
  }
  if (!v.is_object()) return invalid_type(v, "struct " + std::string(name));
  // Members are walked in the order they hold, so with several bad members the first one is
  // reported. Missing fields are looked for only afterwards, so a wrong type wins over a missing
  // field.
  for (const auto& [key, item] : v.members())
    for (const auto& f : fields)
      if (f.key == key)
        if (auto why = f.read(item)) return why;
  for (const auto& f : fields)
    if (f.required && !v.find(f.key)) return "missing field `" + std::string(f.key) + "`";
  return std::nullopt;
}

// Makes a field reader that stores what it read. The slot is captured by reference, so the
// returned function must not be called after the slot is gone; here the field lists live only for
// one read_record call.
template <class T, class R>
std::function<std::optional<std::string>(const Value&)> into(T& slot, R reader) {
  return [&slot, reader](const Value& v) -> std::optional<std::string> {
    auto got = reader(v);
    if (!got) return got.error();
    slot = *got;
    return std::nullopt;
  };
}
// The same for a member whose null means absent.
template <class T, class R>
std::function<std::optional<std::string>(const Value&)> into_optional(std::optional<T>& slot, R reader) {
  // With the plain reader a null would be refused, as it is for overwrite, hidden_window and
  // notes; here it clears the slot, so "pages": null reads the same as no pages member.
  return [&slot, reader](const Value& v) -> std::optional<std::string> {
    if (v.is_null()) {
      slot.reset();
      return std::nullopt;
    }
    auto got = reader(v);
    if (!got) return got.error();
    slot = *got;
    return std::nullopt;
  };
}

// No option is required, so an empty object leaves the defaults in place. The array form follows
// this order: pages, paper, backgrounds, notes, sheet.
std::optional<std::string> read_options(const Value& v, ConvertOptions& o) {
  return read_record(v, "Options", {
                                       {"pages", false, into_optional(o.pages, read_text)},
                                       {"paper", false, into_optional(o.paper, read_text)},
                                       {"backgrounds", false, into_optional(o.backgrounds, read_bool)},
                                       {"notes", false, into(o.notes, read_bool)},
                                       {"sheet", false, into_optional(o.sheet, read_text)},
                                   });
}

// ------------------------------------------------------------------ writing JSON

Value optional_text(const std::optional<std::string>& s) { return s ? Value(*s) : Value(); }

std::string os_reason(int err) { return std::error_code(err, std::generic_category()).message(); }

// The real end of a conversion process. _exit runs no destructors or atexit handlers and does not
// flush stdio, so the warm browser is ended and both streams are flushed by hand first.
void default_end(int status) {
  end_warm_browser();
  std::fflush(stdout);
  std::fflush(stderr);
  ::_exit(status);
}

// Does not return, which the Refuse case of read_conversion_job relies on. It does not end a warm
// browser because a refusal comes before warm_browser is called.
[[noreturn]] void fail_conversion(const std::string& result, const std::string& code, const std::string& error) {
  Outcome refusal;
  refusal.error = error;
  refusal.code = code;
  (void)write_outcome(result, refusal);  // a result that cannot be written leaves none
  std::fflush(stdout);
  std::fflush(stderr);
  ::_exit(1);
}

// Holds the job between start-up and the creation of the managed state. It has no lock, so
// read_conversion_job must have finished before conversion_state is called.
std::optional<Job>& accepted_job() {
  static std::optional<Job> job;
  return job;
}
std::optional<std::string>& accepted_result() {
  static std::optional<std::string> result;
  return result;
}

// The outcome the page sent, decoded (the dispatcher checked its types).
Outcome read_outcome(const Value& v) {
  Outcome o;
  // A note comes as an object or as [kind, what], the two forms the argument check lets through.
  auto notes = [&o](const Value& list) {
    for (const auto& n : list.items()) {
      const Value* kind = n.is_array() ? (n.items().size() > 0 ? &n.items()[0] : nullptr) : n.find("kind");
      const Value* what = n.is_array() ? (n.items().size() > 1 ? &n.items()[1] : nullptr) : n.find("what");
      o.notes.push_back({kind ? kind->as_string() : "", what ? what->as_string() : ""});
    }
  };
  auto outputs = [&o](const Value& list) {
    for (const auto& s : list.items()) o.outputs.push_back(s.as_string());
  };
  // Missing and null both give no text, so the outcome never holds an empty string in place of an
  // absent one.
  auto text = [](const Value* x) -> std::optional<std::string> {
    if (!x || x->is_null()) return std::nullopt;
    return x->as_string();
  };
  if (v.is_array()) {
    // The argument table's order: ok, pages, notes, code, outputs, error.
    const auto& items = v.items();
    auto at = [&items](std::size_t i) -> const Value* { return i < items.size() ? &items[i] : nullptr; };
    o.ok = at(0) && at(0)->as_bool();
    // The kind test leaves a null unset. The cast loses nothing because the dispatcher has already
    // refused counts above 0xFFFFFFFF.
    if (at(1) && at(1)->kind() == Kind::UInt) o.pages = static_cast<std::uint32_t>(at(1)->as_u64());
    if (at(2)) notes(*at(2));
    o.code = text(at(3));
    if (at(4)) outputs(*at(4));
    o.error = text(at(5));
    return o;
  }
  if (auto* ok = v.find("ok")) o.ok = ok->as_bool();
  if (auto* p = v.find("pages"); p && p->kind() == Kind::UInt) o.pages = static_cast<std::uint32_t>(p->as_u64());
  if (auto* n = v.find("notes")) notes(*n);
  if (auto* out = v.find("outputs")) outputs(*out);
  o.error = text(v.find("error"));
  o.code = text(v.find("code"));
  return o;
}

// Fails when no ConvertState is registered; a state that holds no job is a different case, which
// each body answers for itself.
[[nodiscard]] std::expected<ConvertState*, std::string> state_of(CallContext& ctx) { return ctx.service<ConvertState>("convert"); }

}  // namespace

// These names are both read from job files and written by job_json, so changing one breaks
// existing jobs as well as the page's reading of the reply.
std::string_view kind_name(ConvertKind kind) {
  switch (kind) {
    case ConvertKind::Qtvn: return "qtvn";
    case ConvertKind::Docx: return "docx";
    case ConvertKind::Qmbe: return "qmbe";
    case ConvertKind::Xlsx: return "xlsx";
    case ConvertKind::Csv: return "csv";
    case ConvertKind::Qorf: return "qorf";
    case ConvertKind::Qixy: return "qixy";
    case ConvertKind::Pptx: return "pptx";
    case ConvertKind::Pdf: return "pdf";
  }
  // Reached only with a value that is none of the enumerators. There is no default case, so a
  // compiler can warn when a new kind is left out of the switch.
  return "";
}

// Returns a copy made under the lock, so a body can go on using the job without holding the mutex.
std::optional<Job> ConvertState::job() const {
  std::lock_guard lock(mutex_);
  return job_;
}
std::optional<std::string> ConvertState::result() const {
  std::lock_guard lock(mutex_);
  return result_;
}

// The first occurrence of a flag decides, and the argument after it is taken as it stands. A flag
// at the very end has no value, and then the whole pair is absent and start-up goes on as if no
// conversion was asked for.
std::optional<std::pair<std::string, std::string>> find_conversion_arguments(const std::vector<std::string>& args) {
  auto value_after = [&args](std::string_view flag) -> std::optional<std::string> {
    for (std::size_t i = 0; i < args.size(); ++i) {
      if (args[i] != flag) continue;
      if (i + 1 >= args.size()) return std::nullopt;
      return args[i + 1];
    }
    return std::nullopt;
  };
  auto job = value_after("--convert");
  if (!job) return std::nullopt;
  auto result = value_after("--result");
  if (!result) return std::nullopt;
  return std::make_pair(*job, *result);
}

std::expected<Job, std::string> parse_job(std::string_view text) {
  // Order is kept so that errors come in the order of the text, and a repeated key is refused
  // instead of one value silently winning.
  auto value = quelt::json::parse(text, {.keep_order = true, .refuse_duplicates = true});
  if (!value) return Fail(value.error());
  Job job;
  auto why = read_record(*value, "Job",
                         {
                             {"version", true, into(job.version, read_u32)},
                             {"input", true, into(job.input, read_text)},
                             {"output", true, into(job.output, read_text)},
                             {"from", true, into(job.from, read_kind)},
                             {"to", true, into(job.to, read_kind)},
                             {"overwrite", false, into(job.overwrite, read_bool)},
                             {"hidden_window", false, into(job.hidden_window, read_bool)},
                             {"options", false,
                              [&job](const Value& v) { return read_options(v, job.options); }},
                         });
  if (why) return Fail(*why);
  return job;
}

// Opened in binary so the parser gets the bytes unchanged. An empty file is not a read error: it
// reaches parse_job as empty text.
std::expected<Job, std::string> read_job_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Fail("cannot read the job " + path + ": " + os_reason(errno));
  std::ostringstream s;
  s << in.rdbuf();
  if (in.bad()) return Fail("cannot read the job " + path + ": " + os_reason(errno));
  auto job = parse_job(s.str());
  if (!job) return Fail("the job " + path + " is not valid: " + job.error());
  return job;
}

// For " 1 - 3 , 5" the pieces are "1 - 3" and "5", which give {1,3} and {5,5}. Overlaps and
// repeats are kept, so "3,1-3" gives {3,3} and {1,3}. Refused are an empty text, a trailing comma
// (its last piece is empty), page 0, and a reversed range such as "3-1". Whether the pages exist
// is not known here.
std::expected<std::vector<PageRange>, std::string> parse_page_ranges(std::string_view text) {
  std::string refusal = "\"";
  refusal.append(text).append("\" is not a page range; write it like 1-3,5");
  auto number = [](std::string_view s) -> std::optional<std::uint32_t> {
    s = quelt::container::trim_white_space(s);
    // One leading plus is accepted, so "+3" reads as 3.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    std::uint64_t n = 0;
    for (char c : s) {
      if (c < '0' || c > '9') return std::nullopt;
      n = n * 10 + static_cast<std::uint64_t>(c - '0');
      // Tested after every digit, so n is at most 4294967295 before it is multiplied by ten and
      // the 64-bit sum cannot wrap, however many digits follow.
      if (n > 0xFFFFFFFFu) return std::nullopt;
    }
    return static_cast<std::uint32_t>(n);
  };
  std::vector<PageRange> ranges;
  std::string_view rest = text;
  for (;;) {
    auto comma = rest.find(',');
    std::string_view piece = quelt::container::trim_white_space(rest.substr(0, comma));
    // Only the first hyphen splits. In "1-2-3" the second half is "2-3", which is not a number, so
    // the text is refused.
    auto hyphen = piece.find('-');
    std::optional<std::uint32_t> first, last;
    if (hyphen == std::string_view::npos) {
      first = last = number(piece);
    } else {
      first = number(piece.substr(0, hyphen));
      last = number(piece.substr(hyphen + 1));
    }
    if (!first || !last || *first < 1 || *first > *last) return Fail(refusal);
    ranges.push_back({*first, *last});
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return ranges;
}

// An absent pages, error or code is written as null instead of being left out, so a reader finds
// the same six keys every time. This order is not the one read_outcome uses for its array form.
std::string outcome_json(const Outcome& o) {
  Value notes = Value::array();
  for (const auto& n : o.notes) {
    Value note = Value::object();
    note.push("kind", Value(n.kind));
    note.push("what", Value(n.what));
    notes.push(std::move(note));
  }
  Value outputs = Value::array();
  for (const auto& s : o.outputs) outputs.push(Value(s));
  Value v = Value::object();
  v.push("ok", Value(o.ok));
  v.push("pages", o.pages ? Value(static_cast<std::uint64_t>(*o.pages)) : Value());
  v.push("notes", std::move(notes));
  v.push("error", optional_text(o.error));
  v.push("code", optional_text(o.code));
  v.push("outputs", std::move(outputs));
  return quelt::json::to_string(v);
}

std::expected<void, std::string> write_outcome(const std::string& result, const Outcome& outcome) {
  const std::string text = outcome_json(outcome);
  std::FILE* f = std::fopen(result.c_str(), "wb");
  if (!f) return Fail("cannot write the result " + result + ": " + os_reason(errno));
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // Saved before fclose, which may set errno itself.
  const int err = errno;
  // fclose stands first so the file is closed even after a short write. It must be checked too,
  // because buffered bytes may reach the disk only then, and a full disk can show up there.
  if (std::fclose(f) != 0 || !written)
    return Fail("cannot write the result " + result + ": " + os_reason(written ? errno : err));
  return {};
}

// The cheap checks on the job itself come first, then the output file, and the browser last and
// only for a PDF. The first failure decides the code: "job", "exists" or "no-browser".
ConversionCheck check_conversion(const std::vector<std::string>& args) {
  ConversionCheck check;
  auto pair = find_conversion_arguments(args);
  if (!pair) return check;
  const auto& [job_path, result] = *pair;
  // Set before any check, so that every refusal carries the path its outcome is written to.
  check.result = result;
  auto refuse = [&check](std::string code, std::string error) {
    check.kind = ConversionCheck::Kind::Refuse;
    check.code = std::move(code);
    check.error = std::move(error);
    return check;
  };
  auto job = read_job_file(job_path);
  if (!job) return refuse("job", job.error());
  if (job->version > 1)
    return refuse("job", "the job is version " + std::to_string(job->version) + "; this app reads up to 1");
  const bool from_ok = job->from == ConvertKind::Qtvn || job->from == ConvertKind::Docx;
  const bool to_ok = job->to == ConvertKind::Qtvn || job->to == ConvertKind::Docx || job->to == ConvertKind::Pdf;
  // Of the nine kinds read_kind accepts, this leaves four pairs: qtvn to docx or pdf, and docx to
  // qtvn or pdf.
  if (!from_ok || !to_ok || job->from == job->to)
    return refuse("job", "Tavlen does not convert " + std::string(kind_name(job->from)) + " to " +
                             std::string(kind_name(job->to)));
  // The page range is read only once the PDF is printed: a bad one leaves the whole
  // PDF at the output and fails the job there, with code "export".
  struct stat st{};
  if (!job->overwrite && ::stat(job->output.c_str(), &st) == 0) return refuse("exists", job->output + " exists");
  if (job->to == ConvertKind::Pdf) {
    // A sentence from here is itself the refusal, and it comes before the general search for a
    // browser.
    if (auto sentence = browser_from_env()) return refuse("no-browser", *sentence);
    if (!find_browser())
      return refuse("no-browser",
                    "Tavlen makes a PDF with Chromium, Google Chrome or Microsoft Edge, and none is installed. Install "
                    "one of them (on Linux, the chromium package) and try again");
  }
  check.kind = ConversionCheck::Kind::Start;
  check.job = std::move(*job);
  return check;
}

std::optional<Job> read_conversion_job(const std::vector<std::string>& args) {
  ConversionCheck check = check_conversion(args);
  switch (check.kind) {
    case ConversionCheck::Kind::None: return std::nullopt;
    case ConversionCheck::Kind::Refuse: fail_conversion(check.result, check.code, check.error);
    case ConversionCheck::Kind::Start: break;
  }
  // Set before the job is handed on, because the dispatcher reads this flag to refuse the commands
  // that ask a server.
  set_conversion_mode();
  // The browser is not needed before the print: it starts while the document opens.
  if (check.job.to == ConvertKind::Pdf) warm_browser();
  accepted_job() = check.job;
  accepted_result() = check.result;
  return check.job;
}

std::shared_ptr<ConvertState> conversion_state() {
  auto state = std::make_shared<ConvertState>(accepted_job(), accepted_result());
  // Set while this function still holds the only pointer. The mutex does not cover end_process, so
  // it should not be changed once other threads can see the state.
  state->end_process = default_end;
  return state;
}

// Options that were not given are written as null and flags with their defaults, so the page can
// tell "not given" from a value without knowing the defaults.
Value job_json(const Job& job) {
  Value options = Value::object();
  options.push("pages", optional_text(job.options.pages));
  options.push("paper", optional_text(job.options.paper));
  options.push("backgrounds", job.options.backgrounds ? Value(*job.options.backgrounds) : Value());
  options.push("notes", Value(job.options.notes));
  options.push("sheet", optional_text(job.options.sheet));
  Value v = Value::object();
  v.push("version", Value(static_cast<std::uint64_t>(job.version)));
  v.push("input", Value(job.input));
  v.push("output", Value(job.output));
  v.push("from", Value(kind_name(job.from)));
  v.push("to", Value(kind_name(job.to)));
  v.push("overwrite", Value(job.overwrite));
  v.push("hidden_window", Value(job.hidden_window));
  v.push("options", std::move(options));
  return v;
}

namespace bodies {

// A null reply tells the page that this is an ordinary start. Otherwise both paths are registered
// with Allowed before the reply is made, since the page's file commands work on registered files
// and no dialog will register these.
Reply convert_job(const Args&, CallContext& ctx) {
  auto state = state_of(ctx);
  if (!state) return Fail(state.error());
  auto job = (*state)->job();
  if (!job) return reply_null();
  auto allowed = ctx.service<Allowed>("allowed");
  if (!allowed) return Fail(allowed.error());
  std::error_code ec;
  auto absolute = [&ec](const std::string& p) {
    fs::path a = fs::absolute(fs::path(p), ec);
    // When no absolute path can be made, the path goes on as the job gave it. The "job" member of
    // the reply keeps the job's own spelling in either case.
    return ec ? fs::path(p) : a;
  };
  PickedFile input = allow_path(**allowed, absolute(job->input));
  PickedFile output = allow_path(**allowed, absolute(job->output));
  Value v = Value::object();
  v.push("job", job_json(*job));
  v.push("input", input.to_json());
  v.push("output", output.to_json());
  if (step_times_on()) v.push("step_times", Value(true));
  return reply_value(v);
}

// Works in place on the PDF at the job's output path, so the page must have exported it before
// calling this. Without a page range the file is only counted.
Reply convert_finish_pdf(const Args&, CallContext& ctx) {
  auto state = state_of(ctx);
  if (!state) return Fail(state.error());
  auto job = (*state)->job();
  if (!job) return Fail(std::string(kNotAConversion));
  std::expected<std::uint32_t, std::string> pages;
  if (!job->options.pages) {
    pages = count_pdf_pages(job->output);
  } else {
    auto ranges = parse_page_ranges(*job->options.pages);
    if (!ranges) return Fail(ranges.error());
    pages = cut_pdf_pages(job->output, *ranges);
  }
  if (!pages) return Fail(pages.error());
  // The decimal digits are already valid JSON, so 12 pages reply as the bare number 12.
  return std::to_string(*pages);
}

// A step of the page's part, for the record TAVLEN_STEP_TIMES asks for.
Reply step_time(const Args& args, CallContext&) {
  tavlen::step_time("page " + args.text("name"));
  return reply_null();
}

// The outcome is written before the process ends, so whoever waits for the exit finds the result
// file complete. The exit status is 0 only when the page reported ok and the file was written.
Reply convert_done(const Args& args, CallContext& ctx) {
  auto state = state_of(ctx);
  if (!state) return Fail(state.error());
  auto result = (*state)->result();
  if (!result) return Fail(std::string(kNotAConversion));
  Outcome outcome = read_outcome(args.value("outcome"));
  if (auto written = write_outcome(*result, outcome); !written) {
    // Nobody is left to hear the refusal once the page has reported: the process ends
    // with the line on standard error instead of staying open, perhaps hidden.
    std::fprintf(stderr, "%s\n", written.error().c_str());
    if ((*state)->end_process) (*state)->end_process(1);
    return Fail(written.error());
  }
  // With default_end this call does not return; the reply below is reached only when end_process
  // is empty or returns, as a recorder does.
  if ((*state)->end_process) (*state)->end_process(outcome.ok ? 0 : 1);
  return reply_null();
}

}  // namespace bodies

// Each name must also stand in the dispatcher's command table, or the command is answered as not
// found. A dispatcher takes its bodies when it is constructed, so this has to run earlier.
void register_convert_commands() {
  register_body("convert_job", bodies::convert_job);
  register_body("convert_finish_pdf", bodies::convert_finish_pdf);
  register_body("convert_done", bodies::convert_done);
  register_body("step_time", bodies::step_time);
}

}  // namespace tavlen
