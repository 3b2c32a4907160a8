/*
 * Runs a bundled JavaScript citation processor inside JavaScriptCore and hands its output back as
 * C++ values. A request is written as JSON text, passed to one JavaScript function, and the JSON
 * text that returns is read into an EngineRun. All runs share a single Processor, created on first
 * use and guarded by its mutex, which must be held around load and call. Failures come back as
 * text in std::expected, whether they arise in loading, in the script or in reading the answer.
 */
#include "engine.hpp"

#include <JavaScriptCore/JavaScript.h>

#include <mutex>

namespace quelt::cite {

namespace bundle {
// One embedded file as a byte range, with end one past the last byte. text() only points into that
// range and copies nothing. The type stands before the include so that the table can use it.
struct File {
  const char* name;
  const char* begin;
  const char* end;
  std::string_view text() const { return {begin, static_cast<std::size_t>(end - begin)}; }
};
}  // namespace bundle

}  // namespace quelt::cite

#include "cite_bundle_table.inc"

namespace quelt::cite {

// Names are compared exactly, one after another, and an unknown name gives no value.
std::optional<std::string_view> builtin_style_text(std::string_view name) {
  for (const auto& f : bundle::kStyles)
    if (name == f.name) return f.text();
  return std::nullopt;
}

std::size_t builtin_locale_count() { return std::size(bundle::kLocales); }

namespace {

// A JavaScript string made from UTF-8 bytes (copied so the text ends in a NUL).
JSStringRef js_string(std::string_view text) {
  std::string copy(text);
  return JSStringCreateWithUTF8CString(copy.c_str());
}

// The size reported by JSStringGetUTF8CString includes the closing NUL, so "abc" reports 4 and is
// cut to 3. The string is not released here; that stays with the caller.
std::string from_js_string(JSStringRef s) {
  std::size_t cap = JSStringGetMaximumUTF8CStringSize(s);
  std::string out(cap, '\0');
  std::size_t n = JSStringGetUTF8CString(s, out.data(), cap);
  out.resize(n > 0 ? n - 1 : 0);
  return out;
}

// Turning a thrown value into text can itself throw, in which case no string comes back and the
// fixed sentence is used.
std::string exception_text(JSContextRef ctx, JSValueRef exception) {
  JSStringRef s = JSValueToStringCopy(ctx, exception, nullptr);
  if (!s) return "the citation processor failed";
  std::string text = from_js_string(s);
  JSStringRelease(s);
  return text;
}

// The processor's one context: loaded once, used by one run at a time.
struct Processor {
  std::mutex lock;
  bool tried = false;
  std::string failure;
  JSGlobalContextRef ctx = nullptr;
  JSObjectRef render = nullptr;

  // The source name only labels the script in error reports. Both strings are released before the
  // exception is looked at, so neither path leaks them, and the script's own result is ignored.
  [[nodiscard]] std::expected<void, std::string> evaluate(std::string_view code, const char* source) {
    JSStringRef script = js_string(code);
    JSStringRef url = JSStringCreateWithUTF8CString(source);
    JSValueRef exception = nullptr;
    JSEvaluateScript(ctx, script, nullptr, url, 1, &exception);
    JSStringRelease(script);
    JSStringRelease(url);
    if (exception) return std::unexpected(exception_text(ctx, exception));
    return {};
  }

  // Called with the lock held.
  std::expected<void, std::string> load() {
    // The first outcome is final: tried is set before any work, so a failed start is never
    // repeated and later calls get the same message. An empty failure text means the load
    // succeeded.
    if (tried) {
      if (!failure.empty()) return std::unexpected(failure);
      return {};
    }
    tried = true;
    ctx = JSGlobalContextCreate(nullptr);
    // Wrapping the steps in a lambda lets each of them return early while the failure is still
    // recorded in one place below.
    auto step = [&]() -> std::expected<void, std::string> {
      // The processor's module form wants a module object; it may warn through console.
      if (auto r = evaluate("var module = {exports: {}}; var exports = module.exports;"
                            "var console = {log: function () {}, warn: function () {}, error: function () {}};",
                            "tavlen:prelude");
          !r)
        return r;
      // The order matters: the prelude has to define module before the processor runs, and setup
      // needs both the adapter's TavlenCite and the exports the processor left in module.
      if (auto r = evaluate(bundle::kCiteproc.text(), "tavlen:citeproc.js"); !r) return r;
      if (auto r = evaluate(bundle::kAdapter.text(), "tavlen:adapter.js"); !r) return r;
      if (auto r = evaluate("TavlenCite.setup(module.exports);", "tavlen:setup"); !r) return r;
      // Locales go in as data through one function of the adapter.
      JSStringRef name = JSStringCreateWithUTF8CString("TavlenCite");
      // Exceptions are not collected for these lookups. A missing property reads as undefined,
      // which JSValueToObject turns into null, and the null tests catch that.
      JSValueRef tc = JSObjectGetProperty(ctx, JSContextGetGlobalObject(ctx), name, nullptr);
      JSStringRelease(name);
      JSObjectRef tco = JSValueToObject(ctx, tc, nullptr);
      if (!tco) return std::unexpected(std::string("the citation processor did not load"));
      auto member = [&](const char* key) -> JSObjectRef {
        JSStringRef k = JSStringCreateWithUTF8CString(key);
        JSValueRef v = JSObjectGetProperty(ctx, tco, k, nullptr);
        JSStringRelease(k);
        return JSValueToObject(ctx, v, nullptr);
      };
      JSObjectRef add_locale = member("addLocale");
      render = member("render");
      if (!add_locale || !render) return std::unexpected(std::string("the citation processor did not load"));
      // The garbage collector does not look into the heap-allocated Processor, so the stored
      // function has to be protected explicitly to stay valid between runs.
      JSValueProtect(ctx, render);
      for (const auto& f : bundle::kLocales) {
        JSStringRef lang = js_string(f.name);
        JSStringRef xml = js_string(f.text());
        // The JavaScript values hold on to their text themselves, so both strings can be released
        // before the call.
        JSValueRef args[2] = {JSValueMakeString(ctx, lang), JSValueMakeString(ctx, xml)};
        JSStringRelease(lang);
        JSStringRelease(xml);
        JSValueRef exception = nullptr;
        JSObjectCallAsFunction(ctx, add_locale, nullptr, 2, args, &exception);
        // A single locale that throws makes the whole load fail.
        if (exception) return std::unexpected(exception_text(ctx, exception));
      }
      return {};
    }();
    if (!step) failure = "The citation processor could not start: " + step.error();
    if (!failure.empty()) return std::unexpected(failure);
    return {};
  }

  // Needs a successful load and the lock held, because ctx and render are used unchecked. The
  // answer is converted to a string whatever its type, so a function returning nothing yields
  // "undefined", which is not JSON for read_answer.
  std::expected<std::string, std::string> call(const std::string& request) {
    JSStringRef text = js_string(request);
    JSValueRef arg = JSValueMakeString(ctx, text);
    JSStringRelease(text);
    JSValueRef exception = nullptr;
    JSValueRef answer = JSObjectCallAsFunction(ctx, render, nullptr, 1, &arg, &exception);
    if (exception) return std::unexpected(exception_text(ctx, exception));
    JSStringRef s = JSValueToStringCopy(ctx, answer, nullptr);
    if (!s) return std::unexpected(std::string("the citation processor gave no answer"));
    std::string out = from_js_string(s);
    JSStringRelease(s);
    return out;
  }
};

// The static is initialised once even when threads arrive together. Since the object is never
// deleted, no destructor tears the context down while the process exits.
Processor& processor() {
  static Processor* p = new Processor();  // lives until the process ends
  return *p;
}

// Dereferences request.items, so it must not be null; run_engine sees to that. Items are written
// straight into the output instead of being copied into one large value first. A cluster with one
// cite at index 0 and locator page 12 becomes [[{"index":0,"label":"page","locator":"12"}]].
std::string request_text(const EngineRequest& request) {
  using json::Value;
  std::vector<Value> clusters;
  clusters.reserve(request.clusters.size());
  for (const auto& cluster : request.clusters) {
    std::vector<Value> cites;
    for (const auto& c : cluster) {
      Value cite = Value::object({{"index", Value(static_cast<std::uint64_t>(c.index))}});
      if (c.locator) {
        cite.push("label", Value(c.locator->first));
        cite.push("locator", Value(c.locator->second));
      }
      cites.push_back(std::move(cite));
    }
    clusters.push_back(Value::array(std::move(cites)));
  }
  std::string out = "{\"style\":";
  json::write_string(request.style, out);
  out += ",\"items\":[";
  bool first = true;
  for (const auto& item : *request.items) {
    if (!first) out += ',';
    first = false;
    json::write(item, out);
  }
  out += "],\"clusters\":";
  json::write(Value::array(std::move(clusters)), out);
  out += request.html ? ",\"html\":true}" : ",\"html\":false}";
  return out;
}

[[nodiscard]] std::expected<EngineRun, std::string> read_answer(std::string_view text) {
  auto parsed = json::parse(text);
  if (!parsed) return std::unexpected("the citation processor's answer did not read: " + parsed.error());
  const json::Value& v = *parsed;
  // An error member outranks everything else in the answer and turns the run into a failure.
  if (const auto* error = v.find("error")) return std::unexpected(error->as_string());
  EngineRun run;
  if (const auto* n = v.find("noteStyle")) run.note_style = n->as_bool();
  if (const auto* p = v.find("layoutPrefix")) run.layout_prefix = p->as_string();
  if (const auto* s = v.find("layoutSuffix")) run.layout_suffix = s->as_string();
  if (const auto* c = v.find("citations"))
    for (const auto& t : c->items()) run.citations.push_back(t.as_string());
  const auto* b = v.find("bibliography");
  // Only an array sets the bibliography, so an empty array gives an empty list, while a null or
  // missing one leaves the field at its default.
  if (b && b->is_array()) {
    std::vector<EngineEntry> entries;
    for (const auto& e : b->items()) {
      EngineEntry entry;
      if (const auto* k = e.find("id")) entry.key = k->as_string();
      // The margin is set only from a string; a null leaves it at its default.
      if (const auto* m = e.find("margin"); m && m->is_string()) entry.margin = m->as_string();
      if (const auto* r = e.find("rest")) entry.rest = r->as_string();
      entries.push_back(std::move(entry));
    }
    run.bibliography = std::move(entries);
  }
  return run;
}

}  // namespace

// Pays the loading cost ahead of the first run. Calling it is optional, because run_engine loads
// on demand, and calling it again just repeats the first outcome.
std::expected<void, std::string> warm_engine() {
  auto& p = processor();
  std::lock_guard guard(p.lock);
  return p.load();
}

// The request is copied so that a null items pointer can be replaced by an empty list without
// touching the caller's value. The pointed-to items are not copied by this and have to stay alive
// during the call.
std::expected<EngineRun, std::string> run_engine(const EngineRequest& request) {
  static const std::vector<json::Value> no_items;
  EngineRequest r = request;
  if (!r.items) r.items = &no_items;
  const std::string text = request_text(r);
  auto& p = processor();
  std::string answer;
  {
    // The lock covers only loading and the script call. The request text is built before it and
    // the answer is read after it, so other threads wait no longer than the shared context
    // requires.
    std::lock_guard guard(p.lock);
    if (auto loaded = p.load(); !loaded) return std::unexpected(loaded.error());
    auto called = p.call(text);
    if (!called) return std::unexpected(called.error());
    answer = std::move(*called);
  }
  return read_answer(answer);
}

}  // namespace quelt::cite
