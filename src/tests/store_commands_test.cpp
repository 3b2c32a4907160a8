// The store commands as the page calls them: through the dispatcher's argument tables,
// with the chosen-file registry, the recovery locks and a running watcher.
#include <chrono>
#include <thread>

#include "src/allowed.hpp"
#include "src/dispatch.hpp"
#include "src/file_hooks.hpp"
#include "src/file_watch.hpp"
#include "src/recent.hpp"
#include "src/recovery.hpp"
#include "src/store_commands.hpp"
#include "store_fixture.hpp"

using namespace tavlen;
using namespace tavlen::store_testing;

namespace {

// Quotes and escapes the text, so paths and HTML with quotes in them can be joined into a JSON
// body.
std::string js(std::string_view text) {
  std::string out;
  quelt::json::write_string(text, out);
  return out;
}

// Member order matters: dir comes first because state and app take their paths from it, and it is
// destroyed last, after everything that may still use the folder.
struct Window {
  TempDir dir;
  // The temporary path lives until the constructor returns, which is enough because setenv copies
  // the value.
  EnvVar state{"XDG_STATE_HOME", (dir / "state").c_str()};
  FakeApp app{dir / "config", dir / "data"};
  Services services;
  std::shared_ptr<Allowed> allowed = std::make_shared<Allowed>();
  std::shared_ptr<FileHooks> hooks = std::make_shared<FileHooks>(program_file_hooks());
  BodyTable bodies;
  // The registry and the hooks are already in services when the store services are installed.
  // Window keeps its own pointers to them, so a test can inspect or replace what the commands use.
  Window() {
    services.put(allowed);
    services.put(hooks);
    install_store_services(services);
    add_store_bodies(bodies);
  }
  // Commands run against this window's own table. A name without a body becomes an error text that
  // no command sentence matches.
  Reply call(std::string_view name, std::string_view body) {
    CallContext ctx{&app, "main", &services};
    auto r = run_command(bodies, name, body, false, ctx);
    if (!r) return std::unexpected(std::string("<no body>"));
    return *r;
  }
  // Commands name files by id and not by path, so a test has to register a file here before it can
  // pass it on.
  std::string allow(const fs::path& p) { return allow_path(*allowed, p).id; }
};

// Held as a std::string so that std::unexpected(kNotChosen) can be compared directly with a Reply.
const std::string kNotChosen(kNotChosenRefusal);

}  // namespace

TEST(StoreCommands, EveryStoreCommandHasABodyInTheTable) {
  BodyTable table;
  add_store_bodies(table);  // a name the dispatcher does not know would abort here
  for (const char* name : {"get_setting", "set_setting", "name_in_documents_get", "name_in_documents_set",
                           "name_in_documents_preview", "open_in_browser", "recent_documents", "open_recent",
                           "remember_document", "write_recovery", "read_recovery", "clear_recovery", "file_watch",
                           "file_check", "file_keep", "file_unwatch"})
    EXPECT_NE(table.find(name), nullptr) << name;
}

TEST(StoreCommands, ArgumentsAreCheckedBeforeTheBodyRuns) {
  Window w;
  struct Case {
    const char* name;
    const char* body;
    std::string refusal;
  };
  // Each body breaks one argument: a missing value, a number for a switch, a number inside the
  // furniture, a missing id. The refusal has to name both the argument and the command.
  const Case cases[] = {
      {"set_setting", R"({"key":"uiTheme"})", "invalid args `value` for command `set_setting`: "},
      {"name_in_documents_set", R"({"on":1})", "invalid args `on` for command `name_in_documents_set`: "},
      {"write_recovery", R"({"id":"","manifest":{},"html":"","furniture":{"h":1}})",
       "invalid args `furniture` for command `write_recovery`: "},
      {"file_keep", "{}", "invalid args `id` for command `file_keep`: "},
  };
  for (const auto& c : cases) {
    auto r = w.call(c.name, c.body);
    ASSERT_FALSE(r) << c.name;
    // rfind with position 0 matches only at the start, so the explanation after the colon is left
    // open.
    EXPECT_EQ(r.error().rfind(c.refusal, 0), 0u) << r.error();
  }
  // An explicit null is a value and is accepted, unlike the missing value refused in the first
  // case above.
  EXPECT_EQ(w.call("set_setting", R"({"key":"titlebar","value":null})"), Reply("null"));
  EXPECT_EQ(w.call("get_setting", R"({"key":"titlebar"})"), Reply("null"));
  EXPECT_EQ(w.call("name_in_documents_set", R"({"on":false})"), Reply("null"));
  EXPECT_EQ(w.call("name_in_documents_get", "{}"), Reply("false"));
}

TEST(StoreCommands, RecoveryThroughTheCommands) {
  Window w;
  fs::path doc = w.dir / "q3.qtvn";
  put(doc, "saved");
  std::string id = w.allow(doc);
  const std::string name = "assets/" + std::string(64, 'e') + ".png";
  // An empty id needs no chosen file. The assets may be left out, null or empty, and all three
  // forms must be accepted.
  for (const char* assets : {"", ",\"assets\":null", ",\"assets\":{}"}) {
    auto r = w.call("write_recovery", "{\"id\":\"\",\"manifest\":{},\"html\":\"x\",\"furniture\":{}" + std::string(assets) + "}");
    EXPECT_TRUE(r) << assets << " " << (r ? "" : r.error());
  }
  // f0 was never handed out by the registry, so writing, reading and clearing all refuse it.
  EXPECT_EQ(w.call("write_recovery", R"({"id":"f0","manifest":{},"html":"","furniture":{}})"), std::unexpected(kNotChosen));
  EXPECT_EQ(w.call("read_recovery", R"({"id":"f0"})"), std::unexpected(kNotChosen));
  EXPECT_EQ(w.call("clear_recovery", R"({"id":"f0"})"), std::unexpected(kNotChosen));

  auto written = w.call("write_recovery", "{\"id\":" + js(id) + ",\"manifest\":{\"title\":\"Q3\"},\"html\":" +
                                              js("<img src=\"../" + name + "\">") + ",\"furniture\":{\"header\":\"H\"},\"assets\":{" +
                                              js(name) + ":\"data:image/png;base64,AA\"}}");
  // The answer is the record's path as a JSON string: the document's own path with .recover added,
  // so it lies beside the document.
  EXPECT_EQ(written, Reply(js(doc.string() + ".recover")));
  auto read = w.call("read_recovery", "{\"id\":" + js(id) + "}");
  ASSERT_TRUE(read);
  // keep_order makes the parser keep the members as written, which the comparison of the key list
  // depends on.
  auto record = quelt::json::parse(*read, {.keep_order = true}).value();
  std::vector<std::string> keys;
  for (const auto& [k, v] : record.members()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "manifest", "html", "furniture", "at", "assets", "assetData"}));
  EXPECT_EQ(quelt::json::to_string(*record.find("assetData")), "{" + js(name) + ":\"data:image/png;base64,AA\"}");
  EXPECT_EQ(w.call("clear_recovery", "{\"id\":" + js(id) + "}"), Reply("null"));
  // Reading after a clear answers null and not an error, so having no record is an ordinary
  // result.
  EXPECT_EQ(w.call("read_recovery", "{\"id\":" + js(id) + "}"), Reply("null"));
  EXPECT_EQ(w.call("clear_recovery", R"({"id":""})"), Reply("null"));
  // The loop at the top left a record under the empty id. Null here shows that the clear just
  // before removed it.
  EXPECT_EQ(w.call("read_recovery", R"({"id":""})"), Reply("null"));
}

TEST(StoreCommands, RecentListThroughTheCommands) {
  Window w;
  fs::path doc = w.dir / "Report.qtvn";
  put(doc, "x");
  EXPECT_EQ(w.call("remember_document", R"({"id":"f0","title":"T"})"), std::unexpected(kNotChosen));
  EXPECT_EQ(w.call("remember_document", "{\"id\":" + js(w.allow(doc)) + ",\"title\":\"Report\"}"), Reply("null"));
  // The key is worked out from the path alone, so the test can predict it without asking the list
  // first.
  std::string key = recent_key(doc.string());
  EXPECT_EQ(w.call("recent_documents", "{}"), Reply("[{\"key\":\"" + key + "\",\"title\":\"Report\",\"name\":\"Report.qtvn\"}]"));
  auto first = w.call("open_recent", "{\"key\":\"" + key + "\"}");
  auto second = w.call("open_recent", "{\"key\":\"" + key + "\"}");
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, *second);  // a new chosen-file id each time
  auto picked = quelt::json::parse(*second).value();
  EXPECT_EQ(picked.find("name")->as_string(), "Report.qtvn");
  // The fresh id must lead back through the registry to the same document, or the page could not
  // use it in later commands.
  EXPECT_EQ(allowed_path(*w.allowed, picked.find("id")->as_string()), doc);
  EXPECT_EQ(w.call("open_recent", R"({"key":"r0000000000000000"})"),
            std::unexpected(std::string("r0000000000000000 is not in the recent list")));
  // Opened from the list, its folder is where the next Save as or export starts.
  remember_dialog_folder(w.dir / "Other" / "x.qtvn");
  // The dialog folder was just moved elsewhere, so finding the document's folder afterwards can
  // only come from this call.
  ASSERT_TRUE(w.call("open_recent", "{\"key\":\"" + key + "\"}"));
  EXPECT_EQ(dialog_start_folder(), w.dir.path());

  // A conversion job leaves the list alone.
  w.hooks->conversion_mode = [] { return true; };
  fs::path other = w.dir / "Other.qtvn";
  put(other, "x");
  // The file's bytes are compared before and after, because the command answers null whether or
  // not it records the document.
  std::string before = slurp(w.dir / "data/recent.json");
  EXPECT_EQ(w.call("remember_document", "{\"id\":" + js(w.allow(other)) + ",\"title\":\"O\"}"), Reply("null"));
  EXPECT_EQ(slurp(w.dir / "data/recent.json"), before);
}

TEST(StoreCommands, SaveStampHooksReadTheSwitchAndTheAccount) {
  Window w;
  ASSERT_TRUE(w.hooks->document_author && w.hooks->remember_in_suite_recent);
  EXPECT_EQ(w.call("set_setting", R"({"key":"accountName","value":" Ann  Lee "})"), Reply("null"));
  // The name was set with outer blanks and a double blank inside; the hook gives it trimmed and
  // with single spacing.
  EXPECT_EQ(w.hooks->document_author(w.app), "Ann Lee");
  EXPECT_EQ(w.call("name_in_documents_set", R"({"on":false})"), Reply("null"));
  // The account name is still stored, but with the switch off the hook gives no author at all, not
  // an empty one.
  EXPECT_EQ(w.hooks->document_author(w.app), std::nullopt);
}

TEST(StoreCommands, WatchingThroughTheCommandsTellsThePage) {
  Window w;
  auto watcher = start_watcher(w.app);
  ASSERT_TRUE(watcher);
  // Window starts no watcher of its own, so it is added here. Since services is declared after
  // app, its hold on the watcher is released before the app the watcher reports to is destroyed.
  w.services.put(*watcher);
  fs::path doc = w.dir / "doc.qtvn";
  put(doc, "first");
  std::string id = w.allow(doc);
  EXPECT_EQ(w.call("file_watch", R"({"id":"f0"})"), std::unexpected(kNotChosen));
  // This path is registered but has no file, so it passes the chosen-file check and fails later
  // with a different sentence.
  std::string gone = w.allow(w.dir / "gone.qtvn");
  EXPECT_EQ(w.call("file_watch", "{\"id\":" + js(gone) + "}"), std::unexpected(std::string("entity not found")));
  // Checking, keeping or unwatching an id that is not watched does nothing and succeeds;
  // file_unwatch is listed twice to show it can be repeated.
  for (const char* name : {"file_check", "file_keep", "file_unwatch", "file_unwatch"})
    EXPECT_EQ(w.call(name, R"({"id":"never-watched"})"), Reply("null")) << name;

  EXPECT_EQ(w.call("file_watch", "{\"id\":" + js(id) + "}"), Reply("null"));
  put(doc, "changed by another program");
  EXPECT_EQ(w.call("file_check", "{\"id\":" + js(id) + "}"), Reply("null"));
  EXPECT_EQ(w.call("file_check", "{\"id\":" + js(id) + "}"), Reply("null"));  // told once
  std::this_thread::sleep_for(std::chrono::milliseconds(900));                 // the watcher's own check finds it told
  {
    // The watcher can emit from its own thread, so events is read under the lock. The inner scope
    // releases it before the next file_check, whose emit takes the same mutex and would otherwise
    // block.
    std::lock_guard g(w.app.mu);
    ASSERT_EQ(w.app.events.size(), 1u);
    EXPECT_EQ(w.app.events[0].first, "file-changed");
    EXPECT_EQ(w.app.events[0].second, "{\"id\":" + js(id) + ",\"change\":\"changed\"}");
  }
  // Keeping accepts the changed contents but does not end the watch: the removal that follows is
  // still reported, as a second event.
  EXPECT_EQ(w.call("file_keep", "{\"id\":" + js(id) + "}"), Reply("null"));
  fs::remove(doc);
  EXPECT_EQ(w.call("file_check", "{\"id\":" + js(id) + "}"), Reply("null"));
  std::lock_guard g(w.app.mu);
  ASSERT_EQ(w.app.events.size(), 2u);
  EXPECT_EQ(w.app.events[1].second, "{\"id\":" + js(id) + ",\"change\":\"removed\"}");
}
