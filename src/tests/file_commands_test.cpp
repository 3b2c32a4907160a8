/*
 * Runs the file command bodies against real files in a `Scratch` folder, with dialogs, hooks and
 * services supplied by the fake `Host`. The usual path is that a dialog answer or `host.allow`
 * turns a path into an id, the id goes into a JSON argument object, and the body answers with JSON
 * or an error sentence. Answers queued in `dialogs_` must be there before the call that uses them,
 * and the requests it made are read back afterwards. The later tests cover launch arguments,
 * revealing a file, the dispatcher's argument checks and what a killed save leaves behind.
 */
#include "src/file_commands.hpp"

#include "src/dispatch.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "file_fakes.hpp"
#include "quelt-container/src/atomic_write.hpp"
#include "quelt-container/src/package.hpp"
#include "quelt-watch/src/watcher.hpp"

using namespace tavlen;
using namespace tavlen::testing;
namespace fs = std::filesystem;
using quelt::json::Value;

namespace {

const std::string kRefusal(kNotChosenRefusal);

// A failed reply is recorded as a test failure and becomes a null `Value`, so the caller carries
// on. The streamed `error()` is evaluated only when the check fails, never on a reply that holds a
// value.
Value parse(const Reply& reply) {
  EXPECT_TRUE(reply.has_value()) << reply.error();
  return reply ? quelt::json::parse(*reply).value_or(Value()) : Value();
}

// The manifest claims `"by":"page"` so that a test can see the host put its own author there. The
// fixed `modified` time keeps the arguments of repeated saves identical.
std::string save_args(const std::string& id, const std::string& title = "Report") {
  return R"({"id":)" + js(id) + R"(,"mime":"application/vnd.morsund.tavlen","manifest":{"title":)" + js(title) +
         R"(,"modified":"2026-03-05T09:07:02+00:00","lastSaved":{"by":"page"}},"parts":{"content/document.html":"<html><head><title>R</title></head><body><p>Hi</p></body></html>","data/comments.json":"{}"},"assets":{"assets/0a.png":"data:image/png;base64,iVBORw0KGgo="}})";
}

// One "path:size" entry for each item below the folder, with 0 for anything but a regular file.
// Sorted because directory iteration has no set order, which would make two listings of an
// unchanged folder differ.
std::vector<std::string> listing(const fs::path& dir) {
  std::vector<std::string> names;
  for (auto& e : fs::recursive_directory_iterator(dir)) names.push_back(e.path().string() + ":" + std::to_string(e.is_regular_file() ? fs::file_size(e.path()) : 0));
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

TEST(FileCommands, PickSaveThenOpenGivesTheDocumentBack) {
  Scratch s;
  Host host;
  std::vector<std::tuple<std::string, fs::path, std::string>> remembered;
  // The views are copied into strings, since what they point at need not outlive the call.
  host.hooks->remember_in_suite_recent = [&](std::string_view key, const fs::path& path, std::string_view title) {
    remembered.emplace_back(std::string(key), path, std::string(title));
  };
  host.hooks->document_author = [](AppHandle&) { return std::optional<std::string>("Ada Lovelace"); };
  // The answer has no extension; the picked name below shows that `.qtvn` was added to it.
  host.app.dialogs_.save_answers.push_back(s.path() / "Report");

  // The two filters are written differently, one as an object and one as a `[name, extensions]`
  // pair, and both must reach the dialog in the same form.
  Value picked = parse(host.call(bodies::pick_save,
                                 R"({"name":"Tavlen document","extensions":["qtvn"],"defaultName":"Untitled.qtvn",)"
                                 R"("filters":[{"name":"Word document","extensions":["docx"]},["Tavlen document",["qtvn"]]]})"));
  ASSERT_TRUE(picked.is_object());
  EXPECT_EQ(picked.find("name")->as_string(), "Report.qtvn");
  const auto& request = host.app.dialogs_.save_requests.at(0);
  EXPECT_EQ(request.default_name, "Untitled.qtvn");
  ASSERT_EQ(request.filters.size(), 2u);
  EXPECT_EQ(request.filters[0].name, "Word document");
  EXPECT_EQ(request.filters[1].extensions, std::vector<std::string>{"qtvn"});
  const std::string id = picked.find("id")->as_string();

  const fs::path file = s.path() / "Report.qtvn";
  EXPECT_EQ(parse(host.call(bodies::save_document, save_args(id))).as_string(), file.string());
  const std::string first = slurp(file);
  ASSERT_TRUE(host.call(bodies::save_document, save_args(id)).has_value());
  EXPECT_EQ(slurp(file), first) << "saving twice gives the same bytes";

  Value opened = parse(host.call(bodies::open_document, R"({"id":)" + js(id) + "}"));
  // Saving added `generator`, replaced the page's `by` with the hook's author, and filled `at`
  // from `modified`.
  EXPECT_EQ(quelt::json::to_string(*opened.find("manifest")),
            R"({"generator":"Morsund Tavlen 0.8.1","lastSaved":{"at":"2026-03-05T09:07:02+00:00","by":"Ada Lovelace"},"modified":"2026-03-05T09:07:02+00:00","title":"Report"})");
  // The generator tag goes in directly after `<head>`, while the JSON part comes back untouched.
  EXPECT_EQ(quelt::json::to_string(*opened.find("parts")),
            R"({"content/document.html":"<html><head><meta name=\"generator\" content=\"Morsund Tavlen 0.8.1\"><title>R</title></head><body><p>Hi</p></body></html>","data/comments.json":"{}"})");
  EXPECT_EQ(quelt::json::to_string(*opened.find("assets")), R"({"assets/0a.png":"data:image/png;base64,iVBORw0KGgo="})");
  EXPECT_EQ(opened.find("id")->as_string(), id);
  EXPECT_EQ(opened.find("name")->as_string(), "Report.qtvn");
  EXPECT_EQ(opened.find("manifest_error"), nullptr);
  // The reply's keys come in their fixed order.
  const std::string reply = *host.call(bodies::open_document, R"({"id":)" + js(id) + R"(,"large":null})");
  // Order is compared by position in the raw reply, because looking keys up in a parsed value
  // would say nothing about it.
  EXPECT_LT(reply.find("\"manifest\""), reply.find("\"parts\""));
  EXPECT_LT(reply.find("\"assets\""), reply.find("\"id\""));
  EXPECT_LT(reply.find("\"id\""), reply.find("\"name\""));

  ASSERT_EQ(remembered.size(), 4u);  // two saves, two opens
  EXPECT_EQ(remembered[0], std::make_tuple(std::string("tavlen"), file, std::string("Report")));
}

TEST(FileCommands, RecentListGetsTheTitleOrTheFileNameAndNothingInConversion) {
  Scratch s;
  Host host;
  std::vector<std::string> titles;
  host.hooks->remember_in_suite_recent = [&](std::string_view, const fs::path&, std::string_view title) {
    titles.emplace_back(title);
  };
  const std::string id = host.allow(s.path() / "notes.qtvn");
  // Empty and blank titles both fall back to the file name. " Plan " keeps its spaces, so trimming
  // decides only whether a title is blank, not what is stored.
  for (const char* title : {"", "   ", " Plan "}) ASSERT_TRUE(host.call(bodies::save_document, save_args(id, title)).has_value());
  EXPECT_EQ(titles, (std::vector<std::string>{"notes.qtvn", "notes.qtvn", " Plan "}));

  host.hooks->conversion_mode = [] { return true; };
  ASSERT_TRUE(host.call(bodies::save_document, save_args(id)).has_value());
  ASSERT_TRUE(host.call(bodies::open_document, R"({"id":)" + js(id) + "}").has_value());
  // Still the three titles from before: in conversion mode neither the save nor the open added
  // one.
  EXPECT_EQ(titles.size(), 3u);
}

TEST(FileCommands, UnknownIdIsRefusedAndNothingIsTouched) {
  Scratch s;
  Host host;
  spill(s.path() / "Report.qtvn", "old");
  const std::string known = host.allow(s.path() / "Report.qtvn");
  const std::string unknown = "f" + std::string(32, '0');
  // If the made-up id happened to be the one just given out, the calls below would really act on
  // the file.
  ASSERT_NE(known, unknown);
  // Taken after the file is in place and before the first call, so a stray temporary file, a kept
  // copy or a changed size would show.
  const auto before = listing(s.path());
  const std::string id = js(unknown);
  // Apart from the id, each argument object is complete, so the id is the one thing left to
  // refuse.
  const std::pair<Reply (*)(const Args&, CallContext&), std::string> calls[] = {
      {bodies::save_document, save_args(unknown)},
      {bodies::open_document, R"({"id":)" + id + "}"},
      {bodies::export_html, R"({"id":)" + id + R"(,"text":"<p/>"})"},
      {bodies::read_text_file, R"({"id":)" + id + "}"},
      {bodies::write_text_file, R"({"id":)" + id + R"(,"text":"x"})"},
      {bodies::read_as_data_url, R"({"id":)" + id + "}"},
      {bodies::keep_original, R"({"id":)" + id + "}"},
      {bodies::reveal_in_folder, R"({"id":)" + id + "}"},
  };
  for (const auto& [body, args] : calls) {
    auto reply = host.call(body, args);
    ASSERT_FALSE(reply.has_value()) << args;
    EXPECT_EQ(reply.error(), kRefusal);
  }
  EXPECT_EQ(listing(s.path()), before);
}

// No answers are queued, which the fake dialogs treat as cancelling. A single pick then answers
// `null` and a multiple pick an empty list; neither is an error.
TEST(FileCommands, PickCommandsCancelled) {
  Host host;
  EXPECT_EQ(*host.call(bodies::pick_file, R"({"name":"Images","extensions":["png"]})"), "null");
  EXPECT_EQ(*host.call(bodies::pick_files, R"({"name":"Images","extensions":["png"]})"), "[]");
  EXPECT_EQ(*host.call(bodies::pick_save, R"({"name":"Tavlen document","extensions":["qtvn"],"defaultName":""})"), "null");
  // Open requests are kept in call order: index 0 is from `pick_file`, index 1 from `pick_files`.
  EXPECT_FALSE(host.app.dialogs_.open_requests.at(1).filters.empty());
  EXPECT_TRUE(host.app.dialogs_.open_requests.at(1).multiple);
}

TEST(FileCommands, PickFilesRegistersEachInTheDialogsOrder) {
  Scratch s;
  Host host;
  // Deliberately not in alphabetical order, so sorting the answers would be noticed.
  host.app.dialogs_.open_answers.push_back({s.path() / "b.png", s.path() / "a.png"});
  Value picked = parse(host.call(bodies::pick_files, R"({"name":"Images","extensions":["png","jpg"]})"));
  ASSERT_EQ(picked.items().size(), 2u);
  EXPECT_EQ(picked.items()[0].find("name")->as_string(), "b.png");
  EXPECT_EQ(allowed_path(*host.allowed, picked.items()[1].find("id")->as_string()), s.path() / "a.png");
  // The next dialog starts where these were chosen.
  host.call(bodies::pick_file, R"({"name":"Images","extensions":["png"]})");
  // The second dialog had no answer queued and was cancelled, but its request is still recorded
  // and shows the starting folder.
  EXPECT_EQ(host.app.dialogs_.open_requests.back().folder, s.path());
}

// The dialog asks about replacing only the name it was given. "Report" is free, yet adding the
// extension makes it `Report.qtvn`, which exists, so the body has to ask again itself.
TEST(FileCommands, AddedExtensionNeverReplacesAFileWithoutAsking) {
  Scratch s;
  spill(s.path() / "Report.qtvn", "someone's document");
  const std::string args = R"({"name":"Tavlen document","extensions":["qtvn"],"defaultName":"Untitled.qtvn"})";
  {
    // Asked again with the full name; the person picks another name.
    Host host;
    // "Report" becomes the existing `Report.qtvn` and leads to a second dialog; "Other" becomes
    // `Other.qtvn`, which is free and is taken.
    host.app.dialogs_.save_answers = {s.path() / "Report", s.path() / "Other"};
    Value picked = parse(host.call(bodies::pick_save, args));
    EXPECT_EQ(picked.find("name")->as_string(), "Other.qtvn");
    ASSERT_EQ(host.app.dialogs_.save_requests.size(), 2u);
    EXPECT_EQ(host.app.dialogs_.save_requests[1].default_name, "Report.qtvn");
    EXPECT_EQ(host.app.dialogs_.save_requests[1].folder, s.path());
    EXPECT_EQ(host.app.dialogs_.save_requests[1].title, "Report.qtvn is already there: choose another name, or save to replace it");
  }
  {
    // The full name chosen in the dialog (which asked about replacing it) is taken.
    Host host;
    host.app.dialogs_.save_answers = {s.path() / "Report", s.path() / "Report.qtvn"};
    EXPECT_EQ(parse(host.call(bodies::pick_save, args)).find("name")->as_string(), "Report.qtvn");
  }
  {
    Host host;
    // Giving the bare name again and again ends in an error instead of an endless run of dialogs.
    host.app.dialogs_.save_answers = {s.path() / "Report", s.path() / "Report", s.path() / "Report"};
    auto reply = host.call(bodies::pick_save, args);
    ASSERT_FALSE(reply.has_value());
    EXPECT_EQ(reply.error(),
              "Report.qtvn is already there, so Tavlen did not save over it. Choose another name, or type the whole "
              "name with its extension to replace that file.");
    EXPECT_EQ(host.allowed->find("x"), std::nullopt);
  }
  {
    Host host;
    // Cancelling the second dialog counts as an ordinary cancel and answers `null`.
    host.app.dialogs_.save_answers = {s.path() / "Report", std::nullopt};
    EXPECT_EQ(*host.call(bodies::pick_save, args), "null");
  }
  EXPECT_EQ(slurp(s.path() / "Report.qtvn"), "someone's document");
}

TEST(FileCommands, SaveOverAWatchedFileIsNotReportedToItsOwnId) {
  Scratch s;
  Host host;
  std::vector<std::pair<std::string, quelt::watch::FileChange>> told;
  // Guards `told`, as the callback may run on the watcher's own thread.
  std::mutex told_mutex;
  quelt::watch::WatcherOptions options;
  options.notifier = nullptr;  // polled only
  options.timings.settle_step = std::chrono::milliseconds(5);
  options.timings.poll_period = std::chrono::hours(1);
  auto watcher = quelt::watch::start_watcher(
      [&](const std::string& id, quelt::watch::FileChange c) {
        std::lock_guard lock(told_mutex);
        told.emplace_back(id, c);
      },
      options);
  ASSERT_TRUE(watcher.has_value()) << watcher.error();
  host.services.put(*watcher);
  const fs::path file = s.path() / "w.qtvn";
  // Two ids for one file stand for two holders of the same document, and the watcher keeps track
  // of each separately.
  const std::string mine = host.allow(file), other = host.allow(file);
  // Puts the file in place first, so that both watches start from a saved document.
  ASSERT_TRUE(host.call(bodies::save_document, save_args(mine)).has_value());
  ASSERT_TRUE((*watcher)->watch_file(mine, file).has_value());
  ASSERT_TRUE((*watcher)->watch_file(other, file).has_value());

  // The new title matters: saving the same arguments gives the same bytes, and there would be no
  // change for `other` to see.
  ASSERT_TRUE(host.call(bodies::save_document, save_args(mine, "Changed title")).has_value());
  EXPECT_EQ((*watcher)->check_file(mine), quelt::watch::FileChange::same);
  EXPECT_EQ((*watcher)->check_file(other), quelt::watch::FileChange::changed);
}

TEST(FileCommands, TextFilesAndDataUrls) {
  Scratch s;
  Host host;
  // The carriage return and the byte order mark in the middle of the text must both survive, so
  // reading does no clean-up there.
  spill(s.path() / "notes.md", "# Title\r\n\xEF\xBB\xBFkept as is");
  // The byte E9 is é in Latin-1, but in UTF-8 it opens a longer sequence that never follows here.
  spill(s.path() / "latin1.txt", "caf\xE9");
  spill(s.path() / "empty.txt", "");
  spill(s.path() / "photo.JPG", "\xFF\xD8\xFF");
  spill(s.path() / "blob", "ab");
  // Builds a whole argument object, not a bare id, and also works for names that do not exist,
  // which the error cases rely on.
  auto id = [&](const char* name) { return R"({"id":)" + js(host.allow(s.path() / name)) + "}"; };

  EXPECT_EQ(parse(host.call(bodies::read_text_file, id("notes.md"))).as_string(), "# Title\r\n\xEF\xBB\xBFkept as is");
  EXPECT_EQ(parse(host.call(bodies::read_text_file, id("empty.txt"))).as_string(), "");
  EXPECT_EQ(host.call(bodies::read_text_file, id("latin1.txt")).error(),
            "cannot read " + (s.path() / "latin1.txt").string() + ": the file is not UTF-8 text");
  EXPECT_EQ(host.call(bodies::read_text_file, id("missing.txt")).error(),
            "cannot read " + (s.path() / "missing.txt").string() + ": No such file or directory");

  // The upper-case extension still gives `image/jpeg`. The three bytes FF D8 FF fill exactly four
  // base64 characters, so there is no padding.
  EXPECT_EQ(parse(host.call(bodies::read_as_data_url, id("photo.JPG"))).as_string(), "data:image/jpeg;base64,/9j/");
  // A name without an extension falls back to the general type. Two bytes need one `=` of padding.
  EXPECT_EQ(parse(host.call(bodies::read_as_data_url, id("blob"))).as_string(), "data:application/octet-stream;base64,YWI=");
  EXPECT_EQ(host.call(bodies::read_as_data_url, id("gone.png")).error(),
            "cannot open " + (s.path() / "gone.png").string() + ": No such file or directory");

  const std::string out = host.allow(s.path() / "out.md");
  // Empty text is a valid document: the file is created with no bytes in it.
  EXPECT_EQ(parse(host.call(bodies::write_text_file, R"({"id":)" + js(out) + R"(,"text":""})")).as_string(),
            (s.path() / "out.md").string());
  EXPECT_TRUE(fs::exists(s.path() / "out.md"));
  EXPECT_EQ(slurp(s.path() / "out.md"), "");
  ASSERT_TRUE(host.call(bodies::write_text_file, R"({"id":)" + js(out) + R"(,"text":"caf\u00e9"})").has_value());
  EXPECT_EQ(slurp(s.path() / "out.md"), "caf\xC3\xA9");
}

TEST(FileCommands, FilesTooLargeForADocumentAreRefusedBeforeReading) {
  Scratch s;
  Host host;
  // Sparse files: their size is all that is looked at.
  const std::pair<const char*, std::uint64_t> files[] = {{"huge.md", (1ull << 30) + 1}, {"huge.png", (2ull << 30) + 1}};
  for (const auto& [name, size] : files) {
    spill(s.path() / name, "");
    fs::resize_file(s.path() / name, size);
  }
  auto id = [&](const char* name) { return R"({"id":)" + js(host.allow(s.path() / name)) + "}"; };
  // The file is one byte over the limit, 1073741825 against 1073741824, so both sizes round to 1.0
  // GB in the sentence.
  EXPECT_EQ(host.call(bodies::read_text_file, id("huge.md")).error(),
            "cannot read " + (s.path() / "huge.md").string() + ": it is 1.0 GB, more than the 1.0 GB a document can hold");
  // Data URLs have their own limit, twice that of text files.
  EXPECT_EQ(host.call(bodies::read_as_data_url, id("huge.png")).error(),
            "cannot read " + (s.path() / "huge.png").string() + ": it is 2.0 GB, more than the 2.0 GB a document can hold");
}

TEST(FileCommands, ExportHtmlIsStampedAndWrittenWhole) {
  Scratch s;
  Host host;
  const std::string id = host.allow(s.path() / "page.html");
  EXPECT_EQ(parse(host.call(bodies::export_html, R"({"id":)" + js(id) + R"(,"text":"<html><head></head><body/></html>"})")).as_string(),
            (s.path() / "page.html").string());
  EXPECT_EQ(slurp(s.path() / "page.html"),
            R"(<html><head><meta name="generator" content="Morsund Tavlen 0.8.1"></head><body/></html>)");
  // The missing folder is not created on the way; the write fails and the system's reason is
  // passed on.
  const std::string nowhere = host.allow(s.path() / "no-folder" / "page.html");
  EXPECT_EQ(host.call(bodies::export_html, R"({"id":)" + js(nowhere) + R"(,"text":"x"})").error(),
            "cannot write " + (s.path() / "no-folder" / "page.html").string() + ": No such file or directory");
}

TEST(FileCommands, KeepOriginalCopiesOnceAndKeepsItPrivate) {
  Scratch s;
  Host host;
  spill(s.path() / "Report.docx", "word bytes");
  ::chmod((s.path() / "Report.docx").c_str(), 0600);
  spill(s.path() / "README", "r");
  // Each call gets its id from `allow` anew, so the copy already on disk is what must stop a
  // second one, not the id.
  const auto call = [&](const char* name) { return host.call(bodies::keep_original, R"({"id":)" + js(host.allow(s.path() / name)) + "}"); };

  EXPECT_EQ(*call("Report.docx"), "\"Report.original.docx\"");
  EXPECT_EQ(slurp(s.path() / "Report.original.docx"), "word bytes");
  struct stat st{};
  ASSERT_EQ(::stat((s.path() / "Report.original.docx").c_str(), &st), 0);
  // The mask drops the file type bits. With a common umask of 022, a newly created file would
  // usually be 0644, readable by others, so the source's mode has to be carried over.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  spill(s.path() / "Report.docx", "newer bytes");
  // An existing copy answers `null` and is left alone, so the first version is kept even after the
  // source has changed.
  EXPECT_EQ(*call("Report.docx"), "null");
  EXPECT_EQ(slurp(s.path() / "Report.original.docx"), "word bytes");
  EXPECT_EQ(*call("README"), "\"README.original\"");
  EXPECT_EQ(*call("archive.tar.docx"), "null");  // not there yet
  spill(s.path() / "archive.tar.docx", "a");
  // Only the last extension is split off, so `.original` lands between "archive.tar" and ".docx".
  EXPECT_EQ(*call("archive.tar.docx"), "\"archive.tar.original.docx\"");
}

TEST(FileCommands, CommandLineDocument) {
  Scratch s;
  for (const char* name : {"notes.txt", "a.QTVN", "b.docx"}) spill(s.path() / name, "x");
  // A folder whose name ends like a document, to show that the name alone is not enough.
  fs::create_directories(s.path() / "folder.docx");
  const std::string txt = (s.path() / "notes.txt").string(), qtvn = (s.path() / "a.QTVN").string();
  Allowed allowed;

  // The flag, the missing file and the text file are passed over in turn, and the first existing
  // document is taken. `.QTVN` matches whatever its case.
  auto picked = launch_document_from(allowed, {"--verbose", (s.path() / "missing.docx").string(), txt, qtvn});
  ASSERT_TRUE(picked.has_value());
  EXPECT_EQ(picked->name, "a.QTVN");
  EXPECT_EQ(allowed_path(allowed, picked->id), fs::path(qtvn));

  EXPECT_EQ(launch_document_from(allowed, {txt}), std::nullopt);
  // The flag is skipped, and the refusal names the file without its folder.
  EXPECT_EQ(launch_refusal_from({"-x", txt}), "notes.txt was not opened: Tavlen opens .qtvn documents and Word .docx files");
  // Folders are neither opened nor complained about, even one named like a document.
  EXPECT_EQ(launch_refusal_from({(s.path() / "folder.docx").string(), s.path().string()}), std::nullopt);
  EXPECT_EQ(launch_refusal_from({}), std::nullopt);
  EXPECT_EQ(launch_document_from(allowed, {"-", ""}), std::nullopt);

  // `report.qtvn.bak` fails because only the last extension counts, and `.qtvn` because a leading
  // dot starts a file name, not an extension.
  const std::pair<const char*, bool> names[] = {{"report.DOCX", true}, {"report.docm", false}, {"report.qtvn.bak", false},
                                                {"noext", false},      {"x.qixy", true},       {".qtvn", false}};
  for (const auto& [name, yes] : names) EXPECT_EQ(is_document_extension(name), yes) << name;
}

TEST(FileCommands, TheNextDialogStartsInTheFolderOfADocumentNamedOnTheCommandLine) {
  Scratch s;
  fs::create_directories(s.path() / "Reports");
  const fs::path doc = s.path() / "Reports" / "plan.docx";
  spill(doc, "x");
  // The remembered folder is shared by the whole process. Setting it to a different one first
  // means the result below cannot be left over from an earlier test.
  remember_dialog_folder(s.path() / "elsewhere.qtvn");
  Allowed allowed;
  ASSERT_TRUE(launch_document_from(allowed, {doc.string()}).has_value());
  EXPECT_EQ(dialog_start_folder(), s.path() / "Reports");
}

TEST(FileCommands, RevealTriesTheFileManagerThenTheFolder) {
  Scratch s;
  const fs::path file = s.path() / "my doc#1.qtvn";
  spill(file, "x");
  std::vector<std::pair<std::string, std::vector<std::string>>> ran;
  // Records each program and reports failure, which drives `reveal_file` through all of its
  // attempts.
  auto failing = [&](const std::string& program, const std::vector<std::string>& args, bool wait) {
    // Success can be judged only once the program has ended, so the attempts must be made with
    // waiting on.
    EXPECT_TRUE(wait);
    ran.emplace_back(program, args);
    return false;
  };
  EXPECT_EQ(reveal_file(file, failing).error(), "The folder could not be opened (xdg-open did not run).");
  ASSERT_EQ(ran.size(), 2u);
  EXPECT_EQ(ran[0].first, "gdbus");
  // The space becomes %20 and `#` becomes %23; left bare, the `#` would start a fragment and cut
  // the path short. The brackets and quotes make it a list of one string.
  EXPECT_EQ(ran[0].second.at(8), "['file://" + s.path().string() + "/my%20doc%231.qtvn']");
  EXPECT_EQ(ran[0].second.at(9), "");
  // The fallback is handed the folder, not the file, which it would otherwise open in a program.
  EXPECT_EQ(ran[1], std::make_pair(std::string("xdg-open"), std::vector<std::string>{s.path().string()}));

  ran.clear();
  auto works = [&](const std::string& program, const std::vector<std::string>& args, bool) {
    ran.emplace_back(program, args);
    return true;
  };
  EXPECT_TRUE(reveal_file(file, works).has_value());
  // The first program succeeded, so the fallback was not run.
  EXPECT_EQ(ran.size(), 1u);
  // `works` reports success for any program, so this error and the next can come only from checks
  // in `reveal_file` itself.
  EXPECT_EQ(reveal_file("relative/doc.qtvn", works).error(), "The file's location is not known.");
  EXPECT_EQ(reveal_file(s.path() / "deleted.qtvn", works).error(), "The file is no longer there.");
  // Encoding goes byte by byte, so é gives %C3%A9, while the slashes and `~_-.` stay as they are.
  EXPECT_EQ(file_uri("/a/b c/\xC3\xA9~_-."), "file:///a/b%20c/%C3%A9~_-.");
}

TEST(FileCommands, ThroughTheDispatchersArgumentChecks) {
  Scratch s;
  Host host;
  BodyTable table;
  table.add("pick_save", bodies::pick_save);
  table.add("save_document", bodies::save_document);
  table.add("open_document", bodies::open_document);
  CallContext ctx;
  ctx.app = &host.app;
  ctx.window = "main";
  ctx.services = &host.services;

  host.app.dialogs_.save_answers.push_back(s.path() / "Doc");
  // `"filters":null` must pass the argument checks just as leaving the key out does.
  auto picked = run_command(table, "pick_save",
                            R"({"name":"Tavlen document","extensions":["qtvn"],"defaultName":"Doc.qtvn","filters":null})",
                            false, ctx);
  ASSERT_TRUE(picked && *picked) << (picked ? picked->error() : "no body");
  const std::string id = quelt::json::parse(**picked)->find("id")->as_string();

  auto saved = run_command(table, "save_document", save_args(id), false, ctx);
  ASSERT_TRUE(saved && *saved) << (saved ? saved->error() : "no body");
  auto opened = run_command(table, "open_document", R"({"id":)" + js(id) + R"(,"large":true})", false, ctx);
  ASSERT_TRUE(opened && *opened) << (opened ? opened->error() : "no body");
  EXPECT_NE((*opened)->find("\"name\":\"Doc.qtvn\""), std::string::npos);

  auto refused = run_command(table, "save_document", R"({"id":)" + js(id) + "}", false, ctx);
  ASSERT_TRUE(refused && !*refused);
  // Several required keys are absent here, and the error names `mime`.
  EXPECT_EQ(refused->error(), "invalid args `mime` for command `save_document`: command save_document missing required key mime");
}

// A save killed part-way leaves its temporary file; opening the document removes it.
TEST(FileCommands, OpeningRemovesTheTemporaryFileOfASaveKilledPartWay) {
  Scratch s;
  const fs::path file = s.path() / "Report.qtvn";
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child must never return into the test code, or the rest of the tests would run twice.
  if (child == 0) {
    // The save stops in the middle of writing and waits to be killed.
    (void)quelt::container::replace_file_atomically(file, [](int fd) -> std::expected<void, std::string> {
      (void)quelt::container::write_all(fd, "PK\x03\x04 half a document");
      // Not returning keeps the temporary file from being renamed into place. The loop is there
      // because `pause` comes back after a handled signal.
      for (;;) ::pause();
    });
    ::_exit(2);
  }
  std::vector<fs::path> left;
  // Waits for the child's file to appear: 500 turns of 10 ms, so about five seconds at most.
  for (int i = 0; i < 500 && left.empty(); ++i) {
    ::usleep(10000);
    for (auto& e : fs::directory_iterator(s.path()))
      if (e.path().extension() == ".tmp") left.push_back(e.path());
  }
  ::kill(child, SIGKILL);
  // Once waited for, the child's number no longer belongs to any process, which marks its file as
  // abandoned.
  int status = 0;
  ::waitpid(child, &status, 0);
  // Checked only after the child has been killed and waited for, so a failure here cannot leave it
  // running. `left[0]` below depends on it.
  ASSERT_EQ(left.size(), 1u);
  EXPECT_TRUE(left[0].filename().native().starts_with("Report.qtvn." + std::to_string(child) + "-")) << left[0];

  Host host;
  const std::string id = host.allow(file);
  ASSERT_TRUE(host.call(bodies::save_document, save_args(id)).has_value());
  EXPECT_FALSE(fs::exists(left[0])) << "the next save removes it";
  // The save has already removed the file, so it is put back under the same name, still bearing
  // the dead child's number, to test opening by itself.
  spill(left[0], "left by the killed save");
  ASSERT_TRUE(fs::exists(left[0]));
  ASSERT_TRUE(host.call(bodies::open_document, R"({"id":)" + js(id) + "}").has_value());
  EXPECT_FALSE(fs::exists(left[0]));
}
