/*
 * Drives a dispatcher with JSON requests and checks the exact text, order and number of its
 * answers. A request enters through Harness::send, its arguments are read in the order of the
 * command table, and the body's Reply or a refusal comes back through the reply callback into a
 * future. Commands marked async run as tasks that may overlap, while the others run one at a time
 * on a single thread. Bodies capture test state by reference, so that state is declared before the
 * Harness and outlives the dispatcher. The remaining tests check the pieces beneath this: the
 * table, PoisonMutex, run_blocking and the failure sentences.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <regex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "fake_app.hpp"
#include "src/dispatch.hpp"
#include "src/poison.hpp"
#include "src/runtime.hpp"

using namespace tavlen;
using namespace std::chrono_literals;

namespace {

// The defaults matter: when no answer comes in time, call returns an Answer left at ok = false
// with empty JSON.
struct Answer {
  bool ok = false;
  std::string json;
};

// Bodies that only say they ran, for commands whose own bodies live elsewhere.
Reply ran(const Args&, CallContext&) { return std::string("\"ran\""); }

// BodyTable::add ends the process for a name outside the command table or a name added twice, so
// the list must hold distinct, real command names.
BodyTable fake_bodies(std::initializer_list<const char*> names) {
  BodyTable t;
  for (auto* n : names) t.add(n, ran);
  return t;
}

// A dispatcher over a fake application; `call` waits for the one answer.
struct Harness {
  explicit Harness(BodyTable bodies) : dispatcher(app, services, std::move(bodies)) {}

  // Returns at once with a future, so a test can have several requests in flight. When known is
  // given, it receives what submit returned, which tells a refused request (taken, answered with
  // ok = false) from a name the dispatcher does not handle.
  std::future<Answer> send(std::string name, std::string body, bool bytes = false, bool* known = nullptr) {
    auto promise = std::make_shared<std::promise<Answer>>();
    // Counts answers apart from the promise, so that a second answer is reported with its text
    // instead of surfacing as a std::future_error on whichever thread sent it.
    auto answers = std::make_shared<std::atomic<int>>(0);
    auto future = promise->get_future();
    Request r;
    r.name = std::move(name);
    r.body_json = std::move(body);
    r.body_is_bytes = bytes;
    r.window = "main";
    // The callback can run after send has returned, so it holds shared ownership of the promise
    // and the counter instead of referring to locals.
    r.reply = [promise, answers](bool ok, std::string json) {
      // A second answer would throw here (promise already satisfied) and fail the test.
      if (answers->fetch_add(1) == 0) promise->set_value({ok, std::move(json)});
      else ADD_FAILURE() << "answered twice: " << json;
    };
    bool taken = dispatcher.submit(std::move(r));
    if (known) *known = taken;
    // A request that is not taken is expected to get no reply, so the promise is fulfilled here;
    // otherwise get() on the future would block forever. If the callback had answered as well,
    // this set_value would throw.
    if (!taken) promise->set_value({false, "<not taken>"});
    return future;
  }

  Answer call(std::string name, std::string body, bool bytes = false) {
    auto f = send(std::move(name), std::move(body), bytes);
    // The time limit turns a lost answer into a test failure instead of a hang. A future that
    // comes from a promise does not block in its destructor, so the early return is immediate.
    if (f.wait_for(20s) != std::future_status::ready) {
      ADD_FAILURE() << "no answer";
      return {};
    }
    return f.get();
  }

  fakes::FakeApp app;
  Services services;
  // Declared last, so it is built after app and services and destroyed before them. Its destructor
  // still answers queued requests, and those bodies may need both.
  Dispatcher dispatcher;
};

// Gives the text as a quoted, escaped JSON string, the form in which a refusal sentence reaches
// the caller. Expected values can then be written as plain sentences.
std::string json_string(std::string_view s) {
  std::string out;
  quelt::json::write_string(s, out);
  return out;
}

}  // namespace

// ---------------------------------------------------------------- the table

TEST(CommandTable, HoldsThe79CommandsWithTheSeventeenTasks) {
  auto table = command_table();
  EXPECT_EQ(table.size(), 79u);
  std::set<std::string_view> names, tasks;
  for (const auto& c : table) {
    // insert reports false in second when the name is already there, so a duplicate fails and is
    // named in the message.
    EXPECT_TRUE(names.insert(c.name).second) << c.name;
    if (c.async) tasks.insert(c.name);
    // A fresh set for each command: a key must be unique within one command, but different
    // commands may share it, as many do with `id`.
    std::set<std::string_view> keys;
    for (const auto& a : c.args) EXPECT_TRUE(keys.insert(a.key).second) << c.name << " " << a.key;
  }
  // Compared as a set, so table order does not matter, but a command that gains or loses its async
  // mark fails the test. Such a change also decides whether the command may overlap with others.
  const std::set<std::string_view> expected_tasks = {
      "spell_check_words", "spell_suggest",  "spell_add",         "spell_languages", "spell_download",
      "spell_remove",      "open_document",  "picture_preview",   "pick_file",       "pick_files",
      "pick_save",         "begin_sign_in",  "await_sign_in",     "account_exchange", "account_whoami",
      "account_destinations", "account_sign_out"};
  EXPECT_EQ(tasks, expected_tasks);
}

// The order is visible to callers: arguments are read from first to last and reading stops at the
// first bad one, so reordering a row changes which sentence is reported.
TEST(CommandTable, ArgumentOrderFollowsTheTables) {
  auto keys = [](std::string_view name) {
    std::vector<std::string_view> out;
    // The result of find_command is dereferenced directly, so the names passed to this helper must
    // exist in the table.
    for (const auto& a : find_command(name)->args) out.push_back(a.key);
    return out;
  };
  using V = std::vector<std::string_view>;
  // The table also lists keys that a request need not send. The save_document case further down
  // leaves out `app`, `allowed` and `watch` and is still refused only for `parts`, the first
  // absent key that the request has to supply.
  EXPECT_EQ(keys("save_document"), (V{"app", "allowed", "watch", "id", "mime", "manifest", "parts", "assets"}));
  EXPECT_EQ(keys("export_pdf"), (V{"app", "allowed", "html", "runs", "id", "meta"}));
  EXPECT_EQ(keys("pick_save"), (V{"app", "allowed", "name", "extensions", "defaultName", "filters"}));
  EXPECT_EQ(keys("resolve_system_font"), (V{"library", "families", "weight", "italic"}));
  EXPECT_EQ(keys("cite_render"), (V{"groups", "style", "document"}));
}

// ---------------------------------------------------------------- refusals

struct DispatchCase {
  const char* name;
  const char* body;
  // True means that the arguments were accepted and the body ran. The stand-alone body ignores its
  // arguments, so these cases say nothing about the decoded values.
  bool ok;
  const char* answer;  // the JSON text of the answer
};

TEST(Dispatch, ArgumentsAreReadInTableOrderWithTheirSentences) {
  // Every command used in the cases needs a body here, because a known command without one is not
  // taken. One harness serves all the cases, so a refusal must also leave the dispatcher able to
  // handle the next request.
  Harness h(fake_bodies({"read_text_file", "file_keep", "subset_font_data", "titlebar_set_max_button",
                         "read_recovery", "titlebar_install", "spell_languages", "resolve_system_font",
                         "set_spell_checking", "write_recovery", "export_docx", "save_document", "convert_done",
                         "export_pdf", "cite_render", "pick_save", "set_setting", "picture_preview",
                         "open_document", "cite_embed", "subset_system_font"}));
  // An integer out of range is an "invalid value", while a number written with a fraction is an
  // "invalid type". So 4294967296 (2^32, one above the u32 maximum) and 70000 (above 65535 for
  // u16) give the first, and 1.5 and even 400.0 the second. Floating-point arguments accept
  // integers, and 1e300 passes for an f32. Absent and null differ by argument: `manifest` may be
  // null but not absent, `runs` may be either. Records may be sent as an object or as a list of
  // their fields in order.
  const DispatchCase cases[] = {
      {"read_text_file", "{}", false,
       R"("invalid args `id` for command `read_text_file`: command read_text_file missing required key id")"},
      {"read_text_file", "[]", false,
       R"("invalid args `id` for command `read_text_file`: command read_text_file missing required key id")"},
      {"file_keep", R"({"id":null})", false,
       R"("invalid args `id` for command `file_keep`: invalid type: null, expected a string")"},
      {"subset_font_data", R"({"sourceDataUrl":"data:,","faceIndex":-1,"codepoints":[]})", false,
       R"("invalid args `faceIndex` for command `subset_font_data`: invalid value: integer `-1`, expected u32")"},
      {"subset_font_data", R"({"sourceDataUrl":"data:,","faceIndex":1.5,"codepoints":[]})", false,
       R"("invalid args `faceIndex` for command `subset_font_data`: invalid type: floating point `1.5`, expected u32")"},
      {"subset_font_data", R"({"sourceDataUrl":"data:,","faceIndex":4294967296,"codepoints":[]})", false,
       R"("invalid args `faceIndex` for command `subset_font_data`: invalid value: integer `4294967296`, expected u32")"},
      {"subset_font_data", R"({"sourceDataUrl":"data:,","faceIndex":0,"codepoints":[65,-1]})", false,
       R"("invalid args `codepoints` for command `subset_font_data`: invalid value: integer `-1`, expected u32")"},
      {"subset_font_data", R"({"sourceDataUrl":"data:,","faceIndex":0,"codepoints":{}})", false,
       R"("invalid args `codepoints` for command `subset_font_data`: invalid type: map, expected a sequence")"},
      // Only the first of two bad arguments is reported.
      {"subset_font_data", R"({"sourceDataUrl":7,"faceIndex":-1})", false,
       R"("invalid args `sourceDataUrl` for command `subset_font_data`: invalid type: integer `7`, expected a string")"},
      {"subset_system_font", R"({"codepoints":"x"})", false,
       R"("invalid args `id` for command `subset_system_font`: command subset_system_font missing required key id")"},
      {"titlebar_set_max_button", R"({"x":0,"y":0.5,"width":-3,"height":1e2})", true, R"("ran")"},
      {"titlebar_set_max_button", R"({"x":0,"y":"0","width":1,"height":1})", false,
       R"("invalid args `y` for command `titlebar_set_max_button`: invalid type: string \"0\", expected f64")"},
      {"resolve_system_font", R"({"families":[],"weight":400.5,"italic":false})", false,
       R"("invalid args `weight` for command `resolve_system_font`: invalid type: floating point `400.5`, expected u16")"},
      {"resolve_system_font", R"({"families":[],"weight":400.0,"italic":false})", false,
       R"("invalid args `weight` for command `resolve_system_font`: invalid type: floating point `400.0`, expected u16")"},
      {"resolve_system_font", R"({"families":[],"weight":70000,"italic":false})", false,
       R"("invalid args `weight` for command `resolve_system_font`: invalid value: integer `70000`, expected u16")"},
      {"resolve_system_font", R"({"families":["a",1],"weight":400,"italic":false})", false,
       R"("invalid args `families` for command `resolve_system_font`: invalid type: integer `1`, expected a string")"},
      {"set_spell_checking", R"({"lang":"en","enabled":1})", false,
       R"("invalid args `enabled` for command `set_spell_checking`: invalid type: integer `1`, expected a boolean")"},
      // An empty text is a text; unknown and injected keys are ignored.
      {"read_recovery", R"({"id":""})", true, R"("ran")"},
      {"titlebar_install", "{}", true, R"("ran")"},
      {"spell_languages", R"({"refresh":true,"extra":[1,2],"shared":0})", true, R"("ran")"},
      {"spell_languages", "{}", false,
       R"("invalid args `refresh` for command `spell_languages`: command spell_languages missing required key refresh")"},
      {"read_text_file", R"({"id":"f00","app":1,"allowed":{"f00":"/etc/passwd"}})", true, R"("ran")"},
      {"write_recovery", R"({"id":"","manifest":null,"html":"","furniture":{"h":1}})", false,
       R"("invalid args `furniture` for command `write_recovery`: invalid type: integer `1`, expected a string")"},
      {"write_recovery", R"({"id":"","manifest":null,"html":"","furniture":[]})", false,
       R"("invalid args `furniture` for command `write_recovery`: invalid type: sequence, expected a map")"},
      {"write_recovery", R"({"id":"","manifest":null,"html":"","furniture":{}})", true, R"("ran")"},
      {"write_recovery", R"({"id":"","manifest":{},"html":"","furniture":{},"assets":null})", true, R"("ran")"},
      {"write_recovery", R"({"id":"","html":"","furniture":{}})", false,
       R"("invalid args `manifest` for command `write_recovery`: command write_recovery missing required key manifest")"},
      {"save_document", R"({"id":"f","mime":"m","manifest":1,"assets":{}})", false,
       R"("invalid args `parts` for command `save_document`: command save_document missing required key parts")"},
      {"export_docx", R"({"id":"f","doc":1})", false,
       R"("invalid args `doc` for command `export_docx`: invalid type: integer `1`, expected struct Document")"},
      {"export_docx", R"({"id":"f","doc":[]})", true, R"("ran")"},
      // The id is read before the document: with both wrong, the id is the one reported.
      {"export_docx", R"({"id":1,"doc":1})", false,
       R"("invalid args `id` for command `export_docx`: invalid type: integer `1`, expected a string")"},
      {"export_docx", R"({"doc":null})", false,
       R"("invalid args `id` for command `export_docx`: command export_docx missing required key id")"},
      {"export_docx", R"({"id":"f"})", false,
       R"("invalid args `doc` for command `export_docx`: command export_docx missing required key doc")"},
      {"convert_done", R"({"outcome":{}})", false,
       R"("invalid args `outcome` for command `convert_done`: missing field `ok`")"},
      {"convert_done", R"({"outcome":{"ok":true,"pages":-2}})", false,
       R"("invalid args `outcome` for command `convert_done`: invalid value: integer `-2`, expected u32")"},
      {"convert_done", R"({"outcome":{"ok":false,"pages":null,"notes":[{"kind":"k","what":"w"}],"code":"failed"}})",
       true, R"("ran")"},
      {"convert_done", R"({"outcome":{"ok":false,"notes":[{"kind":"k"}]}})", false,
       R"("invalid args `outcome` for command `convert_done`: missing field `what`")"},
      {"export_pdf", R"({"html":"<p>","id":"f","meta":{}})", true, R"("ran")"},
      {"export_pdf", R"({"html":"<p>","id":"f","runs":null,"meta":["t","a"]})", true, R"("ran")"},
      {"export_pdf", R"({"html":"<p>","id":"f","meta":{"title":null}})", false,
       R"("invalid args `meta` for command `export_pdf`: invalid type: null, expected a string")"},
      {"export_pdf", R"({"html":"<p>","id":"f","meta":["a","b","c","d"]})", false,
       R"("invalid args `meta` for command `export_pdf`: invalid length 4, expected fewer elements in array")"},
      {"export_pdf", R"({"html":"<p>","id":"f","meta":{"title":"a","author":"b","title":"c"}})", false,
       R"("invalid args `meta` for command `export_pdf`: duplicate field `title`")"},
      // An unknown key given twice is ignored like any unknown key; a record in a list is looked at too.
      {"export_pdf", R"({"html":"<p>","id":"f","meta":{"x":1,"x":2,"title":"t"}})", true, R"("ran")"},
      {"convert_done", R"({"outcome":{"ok":true,"notes":[{"kind":"k","what":"w","kind":"j"}]}})", false,
       R"("invalid args `outcome` for command `convert_done`: duplicate field `kind`")"},
      {"convert_done", R"({"outcome":{"ok":true,"ok":false}})", false,
       R"("invalid args `outcome` for command `convert_done`: duplicate field `ok`")"},
      {"export_pdf", R"({"html":"<p>","id":"f","meta":"x"})", false,
       R"("invalid args `meta` for command `export_pdf`: invalid type: string \"x\", expected struct PdfDocMeta")"},
      {"export_pdf", R"({"html":"<p>","runs":[1],"meta":7})", false,
       R"("invalid args `runs` for command `export_pdf`: invalid type: integer `1`, expected a string")"},
      {"cite_render", R"({"groups":[["w1",{"id":"w2","locator":"12","label":"page"}]],"style":"apa"})", true,
       R"("ran")"},
      {"cite_render", R"({"groups":[[{"locator":"12"}]],"style":7})", false,
       R"("invalid args `groups` for command `cite_render`: data did not match any variant of untagged enum Cited")"},
      {"cite_render", R"({"groups":["w1"],"style":"apa"})", false,
       R"("invalid args `groups` for command `cite_render`: invalid type: string \"w1\", expected a sequence")"},
      {"cite_embed", R"({"ids":[],"existing":null})", true, R"("ran")"},
      {"pick_save", R"({"name":"W","extensions":["docx"],"defaultName":"","filters":[{"name":"W","extensions":[]}]})",
       true, R"("ran")"},
      {"pick_save", R"({"name":"W","extensions":["docx"],"defaultName":"","filters":[["W",["docx"]]]})", true,
       R"("ran")"},
      {"pick_save", R"({"name":"W","extensions":["docx"],"defaultName":"","filters":[{"name":"W"}]})", false,
       R"("invalid args `filters` for command `pick_save`: missing field `extensions`")"},
      {"pick_save", R"({"name":"W","extensions":["docx"],"defaultName":"","filters":[["W"]]})", false,
       R"("invalid args `filters` for command `pick_save`: invalid length 1, expected struct SaveFilter with 2 elements")"},
      {"pick_save", R"({"name":"W","extensions":["docx"]})", false,
       R"("invalid args `defaultName` for command `pick_save`: command pick_save missing required key defaultName")"},
      {"set_setting", R"({"key":"titlebar"})", false,
       R"("invalid args `value` for command `set_setting`: command set_setting missing required key value")"},
      {"set_setting", R"({"key":"titlebar","value":null})", true, R"("ran")"},
      {"picture_preview", R"({"original":"data:,","width":"x"})", false,
       R"("invalid args `width` for command `picture_preview`: invalid type: string \"x\", expected f32")"},
      {"picture_preview", R"({"original":"data:,","width":1e300})", true, R"("ran")"},
      {"open_document", R"({"id":"f","large":null})", true, R"("ran")"},
      // An asynchronous command's refusal arrives like its result.
      {"open_document", R"({"large":true})", false,
       R"("invalid args `id` for command `open_document`: command open_document missing required key id")"},
  };
  for (const auto& c : cases) {
    // Each case waits for its answer before the next is sent, so a failure belongs to the name and
    // body printed with it.
    Answer a = h.call(c.name, c.body);
    EXPECT_EQ(a.ok, c.ok) << c.name << " " << c.body << " -> " << a.json;
    EXPECT_EQ(a.json, c.answer) << c.name << " " << c.body;
  }
}

// Names must match exactly, including case and spaces. Refusing to take a name sends no answer,
// which leaves the caller free to handle the name itself.
TEST(Dispatch, UnknownNamesAreLeftToTheShell) {
  BodyTable bodies = fake_bodies({"read_text_file"});
  bodies.add("now_iso", ran);
  Harness h(std::move(bodies));
  for (const char* name : {"Now_iso", "now_iso ", "bar_state", "", "import_docx" /* known, no body yet */}) {
    // Starts as true, so the check below fails if send does not store the result of submit.
    bool known = true;
    auto answer = h.send(name, "{}", false, &known);
    EXPECT_FALSE(known) << '"' << name << '"';
    // Cannot block, because send itself fulfils the promise when a request is not taken.
    EXPECT_EQ(answer.get().json, "<not taken>");
  }
  // The name is inserted unchanged: the trailing space of "now_iso " and the sentence's own space
  // together give the two spaces before "not found".
  EXPECT_EQ(unknown_command_sentence("now_iso "), "Command now_iso  not found");
  EXPECT_EQ(unknown_command_sentence("Now_iso"), "Command Now_iso not found");
}

// A bytes payload has no keys to look up, so the refusal names the first argument that the request
// would have to supply, whatever the bytes are.
TEST(Dispatch, BytesPayloadIsRefusedAtTheFirstSentArgument) {
  BodyTable bodies = fake_bodies({"read_text_file", "about_info", "export_pdf"});
  Harness h(std::move(bodies));
  Answer a = h.call("read_text_file", "\x01\x02", true);
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.json, json_string("invalid args `id` for command `read_text_file`: command read_text_file expected a "
                                "value for key id but the IPC call used a bytes payload"));
  // The row for export_pdf begins with `app` and `allowed`, yet the sentence names `html`:
  // arguments that are not taken from the request are passed over.
  a = h.call("export_pdf", "", true);
  EXPECT_EQ(a.json, json_string("invalid args `html` for command `export_pdf`: command export_pdf expected a value "
                                "for key html but the IPC call used a bytes payload"));
  // Nothing to read: the command runs.
  a = h.call("about_info", "", true);
  EXPECT_TRUE(a.ok);
}

TEST(Dispatch, BodiesSeeDecodedArgumentsAndTheirCaller) {
  BodyTable bodies;
  bodies.add("titlebar_set_max_button", [](const Args& args, CallContext& ctx) -> Reply {
    // The expected text below relies on the object keeping its keys in the order written here.
    quelt::json::Value v = quelt::json::Value::object({
        {"x", args.f64("x")},
        {"height", args.f64("height")},
        {"window", ctx.window},
        {"command", ctx.command},
        {"app", ctx.app != nullptr},
    });
    return reply_value(v);
  });
  bodies.add("subset_font_data", [](const Args& args, CallContext&) -> Reply {
    // The body returns the face index, the number of code points and the last code point, joined
    // by commas. An empty list gives 0 for the last, since back() must not be called on an empty
    // vector.
    auto cps = args.u32_list("codepoints");
    return std::to_string(args.unsigned_int("faceIndex")) + "," + std::to_string(cps.size()) + "," +
           std::to_string(cps.empty() ? 0 : cps.back());
  });
  Harness h(std::move(bodies));
  Answer a = h.call("titlebar_set_max_button", R"({"x":0,"y":1,"width":2,"height":1000.5})");
  EXPECT_TRUE(a.ok);
  // The request sent x as the integer 0, and it comes back as 0.0 because the body read it as a
  // double. The window is the "main" that send puts into every request.
  EXPECT_EQ(a.json, R"({"x":0.0,"height":1000.5,"window":"main","command":"titlebar_set_max_button","app":true})");
  // These are the limits: 4294967295 is the largest u32 and 1114111 (0x10FFFF) the last Unicode
  // code point, so a narrower or signed type on the way would show. The result is not a single
  // JSON value, yet it arrives as written: the text a body returns is passed on without being
  // parsed.
  a = h.call("subset_font_data", R"({"sourceDataUrl":"","faceIndex":4294967295,"codepoints":[65,1114111]})");
  EXPECT_EQ(a.json, "4294967295,2,1114111");
}

TEST(Dispatch, BodySentencesReachThePageUnchangedAsJsonStrings) {
  BodyTable bodies;
  bodies.add("read_text_file", [](const Args& args, CallContext&) -> Reply {
    // An unexpected Reply carries a plain sentence, and the dispatcher does the JSON quoting, so
    // bodies must not quote it themselves. The space after \xff also ends the hex escape.
    return std::unexpected("cannot read /tmp/\"odd\"\n\xff name: " + args.text("id"));
  });
  Harness h(std::move(bodies));
  Answer a = h.call("read_text_file", R"({"id":"f1"})");
  EXPECT_FALSE(a.ok);
  // Invalid UTF-8 in a sentence becomes U+FFFD so the page can read the answer.
  EXPECT_EQ(a.json, "\"cannot read /tmp/\\\"odd\\\"\\n\xEF\xBF\xBD name: f1\"");
  ASSERT_TRUE(quelt::json::parse(a.json).has_value());
}

// ---------------------------------------------------------------- failures inside bodies

TEST(Dispatch, ATaskThatThrowsAnswersOnceWithThePanicSentenceAndTheNextCallWorks) {
  // Atomic because the body runs on a thread other than the test's.
  std::atomic<int> calls{0};
  BodyTable bodies;
  bodies.add("spell_suggest", [&](const Args& args, CallContext&) -> Reply {
    // Only the first call throws; the second, with the same arguments, shows that the failure left
    // nothing behind.
    if (calls++ == 0) throw std::runtime_error("index out of bounds: \"" + args.text("word") + "\"\n");
    return std::string("[]");
  });
  bodies.add("spell_check_words", [](const Args&, CallContext&) -> Reply {
    // The thrown int stays inside run_blocking, which returns the failure as an error. An int
    // carries no text, so the sentence ends after "panicked".
    auto done = run_blocking([]() -> int { throw 42; });
    if (!done) return std::unexpected(done.error());
    return std::string("[]");
  });
  bodies.add("spell_add", [](const Args&, CallContext&) -> Reply {
    // The work itself returns a Reply, so there are two layers: done tells whether the work
    // finished, and *done is the Reply it gave. The prefix is added by this body, not by
    // run_blocking.
    auto done = run_blocking([]() -> Reply { throw std::logic_error("inside"); });
    if (!done) return std::unexpected("the sign-in task failed: " + done.error());
    return *done;
  });
  // now_iso is not marked async, so its failure sentence names the command instead of a task
  // number.
  bodies.add("now_iso", [](const Args&, CallContext&) -> Reply { throw std::runtime_error("sync"); });
  bodies.add("about_info", ran);
  Harness h(std::move(bodies));

  Answer a = h.call("spell_suggest", R"({"code":"en-US","word":"teh"})");
  EXPECT_FALSE(a.ok);
  // The message is escaped twice, first when quoted inside the sentence and then as JSON. A quote
  // in the message becomes \" and then \\\", and its final newline becomes \n and then \\n. The
  // task number varies between runs, so only its digits are matched.
  EXPECT_TRUE(std::regex_match(a.json, std::regex(R"re("task [0-9]+ panicked with message \\"index out of bounds: \\\\\\"teh\\\\\\"\\\\n\\"")re")))
      << a.json;
  a = h.call("spell_suggest", R"({"code":"en-US","word":"teh"})");
  EXPECT_TRUE(a.ok);
  EXPECT_EQ(a.json, "[]");

  a = h.call("spell_check_words", R"({"code":"en-US","words":[]})");
  // regex_match must cover the whole answer, so this also proves that no message part follows.
  EXPECT_TRUE(std::regex_match(a.json, std::regex(R"re("task [0-9]+ panicked")re"))) << a.json;
  a = h.call("spell_add", R"({"code":"en-US","word":"x"})");
  EXPECT_TRUE(std::regex_match(a.json, std::regex(R"re("the sign-in task failed: task [0-9]+ panicked with message \\"inside\\"")re")))
      << a.json;

  // A synchronous body that throws answers too, and the request thread goes on.
  a = h.call("now_iso", "{}");
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.json, R"("command now_iso panicked with message \"sync\"")");
  EXPECT_TRUE(h.call("about_info", "{}").ok);
}

TEST(Dispatch, ALockHeldByAFailingBodyIsPoisonedForLaterCalls) {
  // Shared ownership lets the test look at the lock after the calls, while the body keeps it alive
  // inside the dispatcher.
  auto lock = std::make_shared<PoisonMutex<int>>();
  BodyTable bodies;
  bodies.add("list_system_fonts", [lock](const Args&, CallContext&) -> Reply {
    auto guard = lock->lock();
    if (!guard) return std::unexpected(std::string(kPoisonedLock));
    // The first star unwraps the result of lock(), the second reaches the int. On the first call
    // the count becomes 1 and the throw destroys the guard during unwinding, which poisons the
    // lock. The second call is turned away one line earlier and does not touch the count.
    if (++**guard == 1) throw std::runtime_error("font database broke");
    return std::string("[]");
  });
  Harness h(std::move(bodies));
  EXPECT_EQ(h.call("list_system_fonts", "{}").json, R"("command list_system_fonts panicked with message \"font database broke\"")");
  Answer a = h.call("list_system_fonts", "{}");
  EXPECT_EQ(a.json, R"("poisoned lock: another task failed inside")");
  EXPECT_TRUE(lock->is_poisoned());
}

// A single mutex goes through all the steps, and their order matters: the first three must leave
// it usable, the fourth poisons it, and the final size of 1 counts the one push_back in the first
// step.
TEST(PoisonMutex, OnlyAFailureWhileHeldPoisons) {
  PoisonMutex<std::vector<int>> m;
  {
    auto g = m.lock();
    ASSERT_TRUE(g);
    (*g)->push_back(1);
  }
  // An exception caught inside the locked region does not poison.
  {
    auto g = m.lock();
    ASSERT_TRUE(g);
    // The exception begins and ends while the guard lives, so by the time the guard is destroyed
    // nothing is unwinding.
    try {
      throw std::runtime_error("handled");
    } catch (...) {
    }
  }
  // Taking the lock while another exception unwinds, and failing nothing, does not poison either.
  try {
    struct Probe {
      PoisonMutex<std::vector<int>>& m;
      // Runs while the thrown int unwinds, so an exception is in flight both when the guard is
      // made and when it goes. A guard that merely asked whether any exception is in flight would
      // poison here; it has to tell whether a new one began while it was held.
      ~Probe() { EXPECT_TRUE(m.lock().has_value()); }
    } probe{m};
    throw 1;
  } catch (int) {
  }
  EXPECT_FALSE(m.is_poisoned());
  try {
    auto g = m.lock();
    // Leaves the scope of the guard by an exception, the one case in this test that poisons.
    throw std::runtime_error("half done");
  } catch (...) {
  }
  EXPECT_TRUE(m.is_poisoned());
  EXPECT_FALSE(m.lock().has_value());
  // This would block if the failed guard, or the refused lock() just above, still held the mutex.
  // The data stays reachable after poisoning.
  EXPECT_EQ(m.lock_even_if_poisoned()->size(), 1u);  // the lock was let go
}

// ---------------------------------------------------------------- threads

TEST(Dispatch, SynchronousCommandsRunOneAtATimeInArrivalOrderOnOneThread) {
  // Guards order and threads; the two counters below are atomic instead, because they are updated
  // outside this lock.
  std::mutex m;
  std::vector<std::uint64_t> order;
  std::set<std::thread::id> threads;
  std::atomic<int> inside{0}, most{0};
  auto body = [&](const Args& args, CallContext&) -> Reply {
    int now = ++inside;
    most = std::max(most.load(), now);
    // Keeps each body inside long enough for a second one, if it were allowed to start, to raise
    // the count to 2.
    std::this_thread::sleep_for(1ms);
    {
      std::lock_guard lock(m);
      // x carries the request's index, so order records the sequence in which the bodies ran.
      order.push_back(static_cast<std::uint64_t>(args.f64("x")));
      threads.insert(std::this_thread::get_id());
    }
    --inside;
    return reply_null();
  };
  BodyTable bodies;
  bodies.add("titlebar_set_max_button", body);
  // picture_preview is one of the async commands. Mixing it in checks that tasks do not disturb
  // the order of the synchronous ones.
  bodies.add("picture_preview", [](const Args&, CallContext&) -> Reply { return reply_null(); });
  Harness h(std::move(bodies));
  std::vector<std::future<Answer>> answers;
  for (int i = 0; i < 40; ++i) {
    answers.push_back(h.send("titlebar_set_max_button",
                             R"({"x":)" + std::to_string(i) + R"(,"y":0,"width":0,"height":0})"));
    // Adds a task at i = 0, 5, ... 35, which makes 8 tasks and 48 answers in all.
    if (i % 5 == 0) answers.push_back(h.send("picture_preview", R"({"original":""})"));
  }
  for (auto& a : answers) {
    ASSERT_EQ(a.wait_for(20s), std::future_status::ready);
    EXPECT_EQ(a.get().json, "null");
  }
  std::vector<std::uint64_t> expected(40);
  for (int i = 0; i < 40; ++i) expected[i] = i;
  // No lock is needed to read order here: each body pushed its index before its answer was sent,
  // and all the answers have been received.
  EXPECT_EQ(order, expected);
  EXPECT_EQ(threads.size(), 1u);
  // Bodies must not run on the thread that calls submit, or a slow command would hold up the
  // sender.
  EXPECT_FALSE(threads.count(std::this_thread::get_id()));
  EXPECT_EQ(most.load(), 1);
}

// Proves overlap without relying on timing: neither task can finish before release is set, and
// release is set only after both have started. If tasks ran one after another, started would stay
// at 1 and the wait would time out.
TEST(Dispatch, TasksOverlapAndSynchronousCommandsAreAnsweredMeanwhile) {
  std::mutex m;
  std::condition_variable cv;
  int started = 0;
  bool release = false;
  BodyTable bodies;
  // Each task waits until both have started and the test lets them go.
  bodies.add("spell_suggest", [&](const Args&, CallContext&) -> Reply {
    auto work = run_blocking([&] {
      std::unique_lock lock(m);
      ++started;
      // One condition variable serves both started and release, so all waiters are woken;
      // notify_one could wake the other task instead of the test.
      cv.notify_all();
      // Returns the value of the predicate, so false means that 20 seconds passed without release.
      // The limit keeps the tasks from waiting forever when the test fails early.
      return cv.wait_for(lock, 20s, [&] { return release; });
    });
    // The first test catches work that threw, the second work that timed out.
    if (!work || !*work) return std::unexpected(std::string("not released"));
    return std::string("[\"the\"]");
  });
  bodies.add("now_iso", [](const Args&, CallContext&) -> Reply { return std::string("\"now\""); });
  Harness h(std::move(bodies));
  // send rather than call, because call would wait for an answer that cannot come before release
  // is set.
  auto first = h.send("spell_suggest", R"({"code":"en-US","word":"teh"})");
  auto second = h.send("spell_suggest", R"({"code":"en-US","word":"hte"})");
  {
    std::unique_lock lock(m);
    ASSERT_TRUE(cv.wait_for(lock, 20s, [&] { return started == 2; }));
  }
  // Both tasks are in flight; the request thread still answers.
  EXPECT_EQ(h.call("now_iso", "{}").json, "\"now\"");
  {
    // release changes under the mutex, so a task cannot check it, find it false and then miss the
    // notification before it starts to wait.
    std::lock_guard lock(m);
    release = true;
  }
  cv.notify_all();
  EXPECT_EQ(first.get().json, "[\"the\"]");
  EXPECT_EQ(second.get().json, "[\"the\"]");
}

TEST(Dispatch, QueuedSynchronousRequestsAreAnsweredWhenTheDispatcherEnds) {
  // Declared outside the inner scope, so the futures outlive the harness and can be checked after
  // its destructor has run.
  std::vector<std::future<Answer>> answers;
  {
    BodyTable bodies;
    bodies.add("now_iso", [](const Args&, CallContext&) -> Reply {
      std::this_thread::sleep_for(2ms);
      return std::string("\"t\"");
    });
    Harness h(std::move(bodies));
    // Ten bodies of at least 2 ms each run one after another, far slower than the loop sends them,
    // so requests are normally still queued when the scope ends.
    for (int i = 0; i < 10; ++i) answers.push_back(h.send("now_iso", "{}"));
  }
  for (auto& a : answers) {
    // A wait of zero: the answers must already be there when the destructor returns. They must
    // also be the body's own results, not refusals.
    ASSERT_EQ(a.wait_for(0s), std::future_status::ready);
    EXPECT_EQ(a.get().json, "\"t\"");
  }
}

TEST(Runtime, BlockingWorkGivesItsValueOrTheRuntimeSentence) {
  auto v = run_blocking([] { return std::string("done"); });
  ASSERT_TRUE(v);
  EXPECT_EQ(*v, "done");
  // Work that returns nothing gives a result without a value, so success can only be read through
  // has_value.
  auto none = run_blocking([] {});
  EXPECT_TRUE(none.has_value());
  auto failed = run_blocking([]() -> int { throw std::runtime_error("tab\there \x01"); });
  ASSERT_FALSE(failed);
  EXPECT_TRUE(std::regex_match(failed.error(), std::regex(R"(task [0-9]+ panicked with message "tab\\there \\u\{1\}")")))
      << failed.error();
  // Move-only work is accepted.
  auto owned = std::make_unique<int>(7);
  // The lambda owns a unique_ptr and so cannot be copied; storing the work in a std::function,
  // which requires copyable callables, would break this line.
  auto moved = run_blocking([p = std::move(owned)] { return *p; });
  EXPECT_EQ(moved.value(), 7);
}

TEST(Runtime, FailureSentences) {
  EXPECT_EQ(panicked_sentence(std::uint64_t{12}, std::nullopt), "task 12 panicked");
  // The length 12 is needed because the text contains a NUL. Built from the pointer alone, the
  // string would end after its 10th character and the \0 and d would be lost.
  EXPECT_EQ(panicked_sentence(std::uint64_t{3}, std::string("a \"b\" \\ c\r\0d", 12)),
            R"(task 3 panicked with message "a \"b\" \\ c\r\0d")");
  EXPECT_EQ(cancelled_sentence(9), "task 9 was cancelled");
}

TEST(RegisterBody, NamesOutsideTheTableAreAProgrammingError) {
  // EXPECT_DEATH runs its statement in a child process. The threadsafe style starts the test
  // program afresh for it, which matters because other tests in this program use threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(BodyTable().add("bar_state", ran), "no such command");
  // Both adds belong inside the statement: the first must succeed in the child process so that the
  // second is the one that ends it.
  EXPECT_DEATH(
      {
        BodyTable t;
        t.add("now_iso", ran);
        t.add("now_iso", ran);
      },
      "registered twice");
}

TEST(Dispatch, ArgumentsThatDoNotReadSayWhyAndHalfAnEmojiReads) {
  BodyTable bodies = fake_bodies({"read_text_file", "about_info"});
  // Echoes the decoded id as JSON, so the test can see exactly what the reader made of the
  // escapes.
  bodies.add("file_keep", [](const Args& args, CallContext&) -> Reply { return json_string(args.text("id")); });
  Harness h(std::move(bodies));
  Answer a = h.call("read_text_file", R"({"id":"a)");
  EXPECT_FALSE(a.ok);
  // Unreadable JSON is reported against the first argument to be read. The body sent is {"id":"a,
  // 8 characters long, and the text ends inside the string, hence column 8.
  EXPECT_EQ(a.json, json_string("invalid args `id` for command `read_text_file`: the arguments are not readable JSON: "
                                "EOF while parsing a string at line 1 column 8"));
  // A command with nothing to read runs whatever came.
  EXPECT_TRUE(h.call("about_info", "{").ok);
  // Half of a surrogate pair, alone or before another escape, reads as U+FFFD.
  a = h.call("file_keep", R"({"id":"x\ud83d y \ude00\ud83d\u0041"})");
  EXPECT_TRUE(a.ok) << a.json;
  EXPECT_EQ(a.json, json_string("x\xEF\xBF\xBD y \xEF\xBF\xBD\xEF\xBF\xBD" "A"));
}
