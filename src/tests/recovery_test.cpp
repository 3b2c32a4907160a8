// Recovery copies and their locks. A second `Held` stands for a second running process:
// its lock files are opened separately, so the system's flock keeps the two apart just
// as it keeps two processes apart (the real two-process cases are in process_test.cpp).
#include <sys/stat.h>
#include <unistd.h>

#include "src/recovery.hpp"
#include "store_fixture.hpp"

using namespace tavlen;
using namespace tavlen::store_testing;
using quelt::json::Value;

namespace {

// The answer of `read_recovery` when there is nothing to offer.
bool nothing_offered(const std::expected<std::optional<Recovery>, std::string>& r) { return r && !r->has_value(); }

// Makes a name that keeps the picture rule as long as the digit is lowercase hex and the ending is
// short and lowercase: `picture('1')` is "assets/", sixty-four 1s and ".png". The tests call
// `substr(7)` on it to drop "assets/" and get the bare file name used inside a copy's picture
// folder.
std::string picture(char digit, const char* ext = "png") { return "assets/" + std::string(64, digit) + "." + ext; }

// `dir` must stay above `app`: members are built in the order they are declared, and `app` takes
// its two folders from `dir`.
struct Recover : ::testing::Test {
  TempDir dir;
  FakeApp app{dir / "config", dir / "data"};
  fs::path data() { return dir / "data"; }

  // The manifest and furniture are fixed so that the round trip test can spell out the whole file.
  // Leaving `assets` out sends no picture contents, so pictures named in the html then have to be
  // on disk already.
  RecoveryWrite page(std::string html, std::optional<std::map<std::string, std::string>> assets = std::nullopt,
                     std::string id = "") {
    return RecoveryWrite{std::move(id), quelt::json::parse(R"({"title":"T"})").value(), std::move(html), {}, std::move(assets)};
  }
  // The folder is worked out from the path of the copy alone, so tests can still ask for it after
  // the copy itself is deleted.
  fs::path pictures_of(const fs::path& copy) { return recovery_picture_folder(data(), copy); }
  // Orphans are ordered by modification time, and files made within one test can be too close
  // together to order. Setting the times apart by hand fixes the sequence.
  void age(const fs::path& p, int seconds_ago) {
    fs::last_write_time(p, fs::file_time_type::clock::now() - std::chrono::seconds(seconds_ago));
  }
};

}  // namespace

// The accepted shape is "assets/", exactly 64 lowercase hex digits, a dot, and one to five
// lowercase letters or digits. Each refused name breaks it in one place: 63 or 65 digits, a
// capital, an ending of none or six characters, a second dot, a slash, or a folder step.
TEST(RecoveryNames, PictureNameRule) {
  const std::string hex64(64, 'a');
  struct Case {
    std::string name;
    bool ok;
  };
  const Case cases[] = {
      {"assets/" + hex64 + ".png", true},
      {"assets/" + std::string(32, '0') + std::string(32, 'f') + ".jpeg", true},
      {"assets/" + hex64 + ".a", true},
      {"assets/" + hex64 + ".abcde", true},
      {"assets/" + hex64 + ".mp4", true},
      {"assets/" + hex64 + ".abcdef", false},
      {"assets/" + hex64 + ".", false},
      {"assets/" + hex64 + ".PNG", false},
      {"assets/" + std::string(63, 'a') + "A.png", false},
      {"assets/" + std::string(63, 'a') + ".png", false},
      {"assets/" + hex64 + "a.png", false},
      {"assets/" + hex64 + ".png.png", false},
      {"assets/" + hex64 + ".p/g", false},
      {"assets/../" + hex64 + ".png", false},
      {"Assets/" + hex64 + ".png", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_recovery_picture_name(c.name), c.ok) << c.name;
}

TEST(RecoveryNames, CollectsReferencedPicturesOnly) {
  std::set<std::string> names;
  // Seven references give three names. The capital PNG, the short name and the one that runs on
  // into ".x" do not match. The gif appears twice, once followed by "#frag", and the set keeps it
  // once. The last reference ends with the text itself, so a match must not depend on a closing
  // quote.
  collect_picture_names("<img src=\"../" + picture('b') + "\"><img src='../" + picture('a', "gif") + "'>../" +
                            picture('c', "PNG") + " ../assets/short.png ../" + picture('a', "gif") + "#frag ../" +
                            picture('d') + ".x ../" + picture('e'),
                        names);
  EXPECT_EQ(names, (std::set<std::string>{picture('a', "gif"), picture('b'), picture('e')}));
}

// The key is a 64-bit hash written as 16 hex digits, and it names the lock file. If its value
// changed for the same path, two builds running side by side would lock different files and no
// longer keep each other out.
TEST(RecoveryLocks, CopyKeyIsFnv1aOfTheUtf8Path) {
  const std::pair<std::string, const char*> cases[] = {
      {"/home/ann/q3.qtvn.recover", "d39e3c8dfd03dbdf"},
      {"/tmp/\xc3\xa9t\xc3\xa9.qtvn.recover", "99fc12ff57e3f809"},
      {"/tmp/\xff.recover", "d936102cbfb382e7"},  // the byte that does not convert counts as U+FFFD
  };
  for (const auto& [path, key] : cases) EXPECT_EQ(copy_key(path), key) << path;
}

TEST_F(Recover, LockTakenTwiceIsOneHandleAndAnotherProcessIsKeptOut) {
  Held a, b;
  fs::path copy = dir / "doc.qtvn.recover", locks = data() / "recovery-locks";
  EXPECT_EQ(take_recovery_lock(a, locks, copy), LockAnswer::taken);
  // The second call has to be answered from what `a` already holds. Opening the lock file again
  // would give a separate flock owner, and the system would refuse it even within the same
  // process.
  EXPECT_EQ(take_recovery_lock(a, locks, copy), LockAnswer::taken);
  EXPECT_EQ(a.locks.size(), 1u);
  EXPECT_EQ(take_recovery_lock(b, locks, copy), LockAnswer::held_elsewhere);
  release_recovery_lock(b, copy);  // never locked there: nothing happens
  release_recovery_lock(a, copy);
  EXPECT_EQ(take_recovery_lock(b, locks, copy), LockAnswer::taken);
  // The lock file is found by the key of the copy's path, not by the copy's name, and taking the
  // lock never needed the copy itself to exist.
  EXPECT_TRUE(fs::exists(locks / (copy_key(copy) + ".lock")));
}

// Six files end up in the data folder and three are orphans. Number 7 is locked by `alive`,
// notes.recover does not have an unsaved copy's name, and the sixth belongs to `me`. The order
// follows file age and not the number: 12 is a minute old, the unnumbered one an hour, 9 a day.
TEST_F(Recover, OrphansAreUnsavedCopiesOfEndedProcessesNewestFirst) {
  fs::create_directories(data());
  Held alive, me;
  fs::path locks = data() / "recovery-locks";
  for (const char* name : {"unsaved-7.recover", "unsaved-9.recover", "unsaved-12.recover", "notes.recover",
                           "unsaved.recover"})
    put(data() / name, "{}");
  ASSERT_EQ(take_recovery_lock(alive, locks, data() / "unsaved-7.recover"), LockAnswer::taken);
  age(data() / "unsaved-9.recover", 86400);
  age(data() / "unsaved-12.recover", 60);
  age(data() / "unsaved.recover", 3600);
  // Asking for its own path also locks it, before any file is there. That is why the copy written
  // on the next line is counted as held and is not listed as an orphan.
  auto own = own_unsaved_copy(me, data(), locks);
  put(own, "{}");
  // Listing has a side effect: the copies returned are now locked by `me`, so another process
  // asking at the same time would not be given them too.
  EXPECT_EQ(orphaned_unsaved_copies(me, data(), locks),
            (std::vector<fs::path>{data() / "unsaved-12.recover", data() / "unsaved.recover", data() / "unsaved-9.recover"}));
  EXPECT_EQ(held_unsaved_copies(me).size(), 4u);  // the three orphans and its own
}

TEST_F(Recover, UnsavedCopyRoundTripWithPictures) {
  // Kept behind a pointer so that the test can end this "process" halfway through: `reset`
  // destroys the `Held`, and its locks go with it.
  auto writer = std::make_unique<Held>();
  std::string name = picture('1');
  auto path = write_recovery(app, *writer, std::nullopt,
                             page("<p><img src=\"../" + name + "\"></p>", std::map<std::string, std::string>{{name, "data:image/png;base64,AAAA"}}));
  ASSERT_TRUE(path) << path.error();
  fs::path copy = *path;
  EXPECT_EQ(copy.parent_path(), data());
  EXPECT_EQ(copy.filename(), "unsaved-" + std::to_string(getpid()) + ".recover");
  // The picture is stored as the data address text that was sent, not decoded into image bytes.
  EXPECT_EQ(slurp(pictures_of(copy) / name.substr(7)), "data:image/png;base64,AAAA");
  std::string text = slurp(copy);
  auto at = text.find("\"at\":\"");
  ASSERT_NE(at, std::string::npos);
  // The time is the one part that cannot be known beforehand, so it is cut out of the file and put
  // into the expected text. The searched key is 6 characters long, and a time such as
  // 2026-01-01T00:00:00Z is 20.
  std::string stamp = text.substr(at + 6, 20);
  // Compares the whole file, which pins the order of the fields. The record lists only picture
  // names; their contents stay in the picture folder.
  EXPECT_EQ(text, "{\"id\":\"\",\"manifest\":{\"title\":\"T\"},\"html\":\"<p><img src=\\\"../" + name +
                      "\\\"></p>\",\"furniture\":{},\"at\":\"" + stamp + "\",\"assets\":[\"" + name + "\"]}");

  // This process never offers its own copy.
  EXPECT_TRUE(nothing_offered(read_recovery(app, *writer, std::nullopt)));
  // Another process does, once the writer has ended.
  Held next;
  // The writer is still alive and holds the lock, so its copy counts as in use and is not offered
  // yet.
  EXPECT_TRUE(nothing_offered(read_recovery(app, next, std::nullopt)));
  writer.reset();
  auto offered = read_recovery(app, next, std::nullopt);
  ASSERT_TRUE(offered && *offered);
  EXPECT_EQ((*offered)->html, "<p><img src=\"../" + name + "\"></p>");
  EXPECT_EQ((*offered)->asset_data, (std::map<std::string, std::string>{{name, "data:image/png;base64,AAAA"}}));
  // Unlike the file on disk, this answer also carries the contents, under `assetData`, read back
  // from the picture folder.
  EXPECT_EQ(recovery_json(**offered, true),
            "{\"id\":\"\",\"manifest\":{\"title\":\"T\"},\"html\":\"<p><img src=\\\"../" + name +
                "\\\"></p>\",\"furniture\":{},\"at\":\"" + stamp + "\",\"assets\":[\"" + name + "\"],\"assetData\":{\"" +
                name + "\":\"data:image/png;base64,AAAA\"}}");
  // The offering process holds it: its clear removes the copy and its pictures.
  ASSERT_TRUE(clear_recovery(app, next, std::nullopt));
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_FALSE(fs::exists(pictures_of(copy)));
}

TEST_F(Recover, ACopyWithoutPicturesHasNoAssetsAndNoPictureFolder) {
  Held held;
  auto path = write_recovery(app, held, std::nullopt, page("<p>text</p>", std::map<std::string, std::string>{}));
  ASSERT_TRUE(path);
  // Searching for the bare word covers `assets` and `assetData` at once. It works because the page
  // text does not contain it.
  EXPECT_EQ(slurp(*path).find("assets"), std::string::npos);
  EXPECT_FALSE(fs::exists(data() / "recovery-assets"));
  auto r = parse_recovery(slurp(*path));
  ASSERT_TRUE(r);
  // No map at all, as opposed to an empty one: a record that leaves the field out reads back
  // without it.
  EXPECT_FALSE(r->asset_data);
}

TEST_F(Recover, MissingPicturesAreNamedAndNothingIsWritten) {
  Held held;
  std::string a = picture('a'), b = picture('b');
  // The html names b before a, while the refusal lists a before b: missing names are reported in
  // sorted order, not in the order of the page.
  std::string html = "<img src=\"../" + b + "\"><img src=\"../" + a + "\">";
  auto r = write_recovery(app, held, std::nullopt, page(html));
  EXPECT_EQ(r, std::unexpected("missing pictures: " + a + " " + b));
  // Gives the path this window would write to, so the test can check that the refused write left
  // no record behind.
  auto own = recovery_copy_path(app, held, std::nullopt);
  EXPECT_FALSE(fs::exists(*own));

  std::map<std::string, std::string> both{{a, "data:a"}, {b, "data:b"}};
  ASSERT_TRUE(write_recovery(app, held, std::nullopt, page(html, both)));
  // Sent before and on disk: not needed again, and never rewritten.
  ASSERT_TRUE(write_recovery(app, held, std::nullopt, page(html, std::map<std::string, std::string>{{a, "data:other"}})));
  // Contents sent for a name that is already on disk are dropped, so "data:other" never lands. The
  // same write left b out and still went through, because b was there from the write before.
  EXPECT_EQ(slurp(pictures_of(*own) / a.substr(7)), "data:a");
  ASSERT_TRUE(write_recovery(app, held, std::nullopt, page(html)));
  // The picture folder deleted by hand: asked for again, then written in full.
  fs::remove_all(pictures_of(*own));
  // The record is still in place, so this refusal shows that the check looks for the picture files
  // themselves and does not rely on what an earlier write had stored.
  EXPECT_EQ(write_recovery(app, held, std::nullopt, page(html)), std::unexpected("missing pictures: " + a + " " + b));
  EXPECT_TRUE(write_recovery(app, held, std::nullopt, page(html, both)));
}

TEST_F(Recover, CarriedAndSentNamesMustKeepTheRule) {
  Held held;
  struct Case {
    std::string manifest;
    std::map<std::string, std::string> assets;
    std::string refusal;  // "" when the write goes through
  };
  // The digits are in order here, so the capital ending alone breaks the rule.
  std::string upper = "assets/" + std::string(64, 'c') + ".PNG";
  // Names reach a write in two ways besides the html: carried in the manifest's working state, or
  // as keys of the sent pictures. Both are checked. A carried value that is not text is refused
  // with nothing after the colon, and "assets/../x.png" would land outside the picture folder if
  // it were joined to it.
  const Case cases[] = {
      {R"({"workingState":{"carriedAssetNames":{"k":1}}})", {}, "not a picture name for a recovery copy: "},
      {R"({"workingState":{"carriedAssetNames":{"k":")" + upper + "\"}}}", {},
       "not a picture name for a recovery copy: " + upper},
      {"{}", {{"assets/../x.png", "data:"}}, "not a picture name for a recovery copy: assets/../x.png"},
      {R"({"workingState":{"carriedAssetNames":{"k":")" + picture('d') + "\"}}}", {{picture('d'), "data:d"}}, ""},
  };
  for (const auto& c : cases) {
    // The html is a plain "x" that refers to no picture, so the manifest and the sent map alone
    // decide each case.
    RecoveryWrite w{"", quelt::json::parse(c.manifest).value(), "x", {}, c.assets};
    auto r = write_recovery(app, held, std::nullopt, w);
    if (c.refusal.empty())
      EXPECT_TRUE(r) << c.manifest;
    else
      EXPECT_EQ(r, std::unexpected(c.refusal)) << c.manifest;
  }
  // A furniture part naming a picture in capitals passes it over.
  RecoveryWrite w{"", Value::object(), "x", {{"header1", "<img src=\"../" + upper + "\">"}}, std::nullopt};
  // The same name is refused above when it is carried, but inside a furniture part it is just text
  // being searched. It does not match the pattern, so no picture is asked for.
  EXPECT_TRUE(write_recovery(app, held, std::nullopt, w));
}

TEST_F(Recover, SavedDocumentCopyBelongsToTheWindowThatWroteIt) {
  fs::path doc = dir / "q3.qtvn";
  put(doc, "saved contents");
  auto first = std::make_unique<Held>();
  Held second;
  auto path = write_recovery(app, *first, doc, page("<p>typed</p>", std::nullopt, "f1"));
  ASSERT_TRUE(path);
  // A saved document's copy lies beside the document, with ".recover" added to the full file name,
  // and not in the data folder where unsaved copies go.
  EXPECT_EQ(*path, doc.string() + ".recover");
  EXPECT_TRUE(nothing_offered(read_recovery(app, second, doc)));
  // Clearing a copy that another window holds reports success and leaves the file alone. Deleting
  // it here would lose the text typed in the first window.
  ASSERT_TRUE(clear_recovery(app, second, doc));
  EXPECT_TRUE(fs::exists(*path));
  first.reset();
  auto offered = read_recovery(app, second, doc);
  ASSERT_TRUE(offered && *offered);
  EXPECT_EQ((*offered)->id, "f1");
  EXPECT_EQ(recovery_json(**offered, true).find("docDigest"), std::string::npos);
}

// A copy goes only when the document is a later save than the one it was made from.
TEST_F(Recover, OnlyALaterSaveMakesACopyStale) {
  // Every case starts from the same document and a fresh copy, changes the document in its own
  // way, and then reads as a new process would.
  struct Case {
    const char* what;
    std::function<void(const fs::path& doc, const fs::path& copy)> act;
    bool offered;
  };
  // Two things must both hold before a copy is dropped: the document's contents differ from those
  // the copy was made from, and its time is not earlier than the copy's. A new time with the same
  // bytes is not enough, and neither are new bytes with an older time.
  const Case cases[] = {
      {"untouched", [](auto&, auto&) {}, true},
      {"touched later", [](const fs::path& doc, auto&) { fs::last_write_time(doc, fs::last_write_time(doc) + std::chrono::hours(1)); }, true},
      {"rewritten with the same bytes later",
       [](const fs::path& doc, auto&) {
         put(doc, "saved contents");
         // An hour ahead puts the document clearly after the copy, however coarse the file
         // system's times are.
         fs::last_write_time(doc, fs::file_time_type::clock::now() + std::chrono::hours(1));
       },
       true},
      {"saved later", [](const fs::path& doc, auto&) {
         put(doc, "a later save");
         fs::last_write_time(doc, fs::file_time_type::clock::now() + std::chrono::hours(1));
       }, false},
      {"saved with the copy's own time", [](const fs::path& doc, const fs::path& copy) {
         put(doc, "a later save");
         // The boundary case: with different contents, an equal time counts as a later save, so
         // the copy goes.
         fs::last_write_time(doc, fs::last_write_time(copy));
       }, false},
      {"other contents but older than the copy", [](const fs::path& doc, auto&) {
         put(doc, "restored");
         fs::last_write_time(doc, fs::file_time_type::clock::now() - std::chrono::hours(1));
       }, true},
  };
  for (const auto& c : cases) {
    fs::path doc = dir / "doc.qtvn";
    put(doc, "saved contents");
    fs::path copy;
    {
      // The inner block ends the writer and frees its lock. If it lived on, the reader would be
      // offered nothing in every case, and the cases that expect an offer would fail.
      Held writer;
      auto p = write_recovery(app, writer, doc, page("<p>unsaved</p>", std::map<std::string, std::string>{}, "f1"));
      ASSERT_TRUE(p);
      copy = *p;
    }
    c.act(doc, copy);
    Held reader;
    auto r = read_recovery(app, reader, doc);
    ASSERT_TRUE(r) << c.what;
    EXPECT_EQ(r->has_value(), c.offered) << c.what;
    // Reading does the deleting: a stale copy is gone from disk after the call, while one that is
    // offered stays until it is cleared.
    EXPECT_EQ(fs::exists(copy), c.offered) << c.what;
    // The cases share one document path, so the copy has to be cleared before the next turn.
    ASSERT_TRUE(clear_recovery(app, reader, doc));
  }
}

TEST_F(Recover, AStaleCopyLeavesItsPicturesForTheNextClear) {
  fs::path doc = dir / "doc.qtvn";
  put(doc, "v1");
  std::string name = picture('9');
  fs::path copy;
  {
    Held writer;
    copy = *write_recovery(app, writer, doc, page("../" + name, std::map<std::string, std::string>{{name, "data:x"}}, "f1"));
  }
  put(doc, "v2, saved later");
  // The time is taken from the copy and not from the clock, so the document is later by five
  // seconds whatever the resolution of file times.
  fs::last_write_time(doc, fs::last_write_time(copy) + std::chrono::seconds(5));
  Held reader;
  EXPECT_TRUE(nothing_offered(read_recovery(app, reader, doc)));
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_TRUE(fs::exists(pictures_of(copy)));
  // The record is already gone at this point, so a clear must go on to the picture folder even
  // when it finds no copy to delete.
  EXPECT_TRUE(clear_recovery(app, reader, doc));
  EXPECT_FALSE(fs::exists(pictures_of(copy)));
}

TEST_F(Recover, DamagedCopiesOfSavedDocuments) {
  fs::path doc = dir / "doc.qtvn";
  put(doc, "v1");
  fs::path copy = doc.string() + ".recover";
  Held held;
  put(copy, "{\"id\":\"f1\",\"manifest\":{}}");  // no html: not a record
  EXPECT_TRUE(nothing_offered(read_recovery(app, held, doc)));
  EXPECT_FALSE(fs::exists(copy));
  put(copy, "{\"id\":\"\xff\"}");
  // Bytes that are not UTF-8 make the read itself fail, and that is reported as an error with the
  // file kept. The record above could be read as text but not understood, and it was deleted.
  EXPECT_EQ(read_recovery(app, held, doc), std::unexpected(std::string("stream did not contain valid UTF-8")));
  EXPECT_TRUE(fs::exists(copy));
  EXPECT_TRUE(nothing_offered(read_recovery(app, held, dir / "other.qtvn")));  // no copy at all
}

// The copies are tried from newest to oldest. Number 103 cannot be parsed, so it is deleted and
// the search goes on. Number 102 is answered, and 101 is never reached and stays on disk.
TEST_F(Recover, ThreeOrphansTheNewestDamaged) {
  fs::create_directories(data());
  const char* copy = R"({"id":"","manifest":{},"html":"H","furniture":{},"at":"2026-01-01T00:00:00Z"})";
  put(data() / "unsaved-101.recover", copy);
  // The array form gives the fields by position: id, manifest, html, furniture, time.
  put(data() / "unsaved-102.recover", R"(["","m","second newest",{},"2026-01-01T00:00:00Z"])");
  put(data() / "unsaved-103.recover", "{damaged");
  age(data() / "unsaved-101.recover", 300);
  age(data() / "unsaved-102.recover", 200);
  age(data() / "unsaved-103.recover", 100);
  Held held, other;
  auto r = read_recovery(app, held, std::nullopt);
  ASSERT_TRUE(r && *r);
  EXPECT_EQ((*r)->html, "second newest");
  EXPECT_FALSE(fs::exists(data() / "unsaved-103.recover"));
  EXPECT_TRUE(fs::exists(data() / "unsaved-101.recover"));
  // The oldest was released for a later start; the answered one stays held here.
  fs::path locks = data() / "recovery-locks";
  EXPECT_EQ(take_recovery_lock(other, locks, data() / "unsaved-101.recover"), LockAnswer::taken);
  EXPECT_EQ(take_recovery_lock(other, locks, data() / "unsaved-102.recover"), LockAnswer::held_elsewhere);
}

// An earlier run that had this process's id left its unsaved copy: it is offered like
// any orphan, and this process writes its own copy elsewhere.
TEST_F(Recover, AnEarlierRunWithTheSameIdLeftAnOrphan) {
  fs::create_directories(data());
  // No `Held` locks this file, so it looks just like the copy of a process that ended, although
  // its name carries the id of the running one.
  fs::path leftover = data() / ("unsaved-" + std::to_string(getpid()) + ".recover");
  put(leftover, R"({"id":"","manifest":{},"html":"typed before the crash","furniture":{},"at":"2026-01-01T00:00:00Z"})");
  Held held;
  auto mine = write_recovery(app, held, std::nullopt, page("<p>new</p>"));
  ASSERT_TRUE(mine);
  EXPECT_NE(fs::path(*mine), leftover);
  // The plain name is taken by the leftover, so the window's own copy gets "-2" instead of writing
  // over text that nobody has recovered yet.
  EXPECT_EQ(fs::path(*mine).filename(), "unsaved-" + std::to_string(getpid()) + "-2.recover");
  auto r = read_recovery(app, held, std::nullopt);
  ASSERT_TRUE(r && *r);
  EXPECT_EQ((*r)->html, "typed before the crash");
  // By now the window holds both copies, since the read above locked the leftover. The write must
  // still go to its own "-2" file and not to the one it was offered.
  ASSERT_TRUE(write_recovery(app, held, std::nullopt, page("<p>newer</p>")));
  EXPECT_NE(slurp(leftover).find("typed before the crash"), std::string::npos);
  // Clearing the window's unsaved copies takes both: its own and the one it offered.
  ASSERT_TRUE(clear_recovery(app, held, std::nullopt));
  EXPECT_FALSE(fs::exists(leftover));
  EXPECT_FALSE(fs::exists(*mine));
}

TEST_F(Recover, ClearingWithNothingThereIsNull) {
  Held held;
  EXPECT_TRUE(clear_recovery(app, held, std::nullopt));
  EXPECT_TRUE(nothing_offered(read_recovery(app, held, std::nullopt)));
  // An app that knows no data folder has nowhere to put an unsaved copy, so the write answers with
  // an error and not with a path.
  FakeApp nowhere{"", ""};
  EXPECT_EQ(write_recovery(nowhere, held, std::nullopt, page("x")).error(),
            "no place to keep a recovery copy: no data folder is known");
}

TEST(RecoveryRecord, ReadsTheObjectAndArrayForms) {
  struct Case {
    const char* text;
    bool ok;
  };
  // An object may have its fields in any order and may have extra ones, but a missing or repeated
  // field of the record is refused. An array takes five to seven values by position. The manifest
  // can be any JSON, furniture values must be text, and the two optional fields may be absent but
  // not null.
  const Case cases[] = {
      {R"({"id":"","manifest":null,"html":"","furniture":{},"at":"t"})", true},
      {R"({"at":"t","furniture":{"h":"a","h":"b"},"html":"","manifest":[],"id":"x","extra":1})", true},
      {R"(["","m","h",{},"t"])", true},
      {R"(["","m","h",{},"t",["a"]])", true},
      {R"(["","m","h",{},"t",["a"],{"a":"d"}])", true},
      {R"(["","m","h",{},"t",["a"],{"a":"d"},1])", false},
      {R"(["","m","h",{}])", false},
      {R"({"id":"","id":"","manifest":null,"html":"","furniture":{},"at":"t"})", false},
      {R"({"manifest":null,"html":"","furniture":{},"at":"t"})", false},
      {R"({"id":"","manifest":null,"html":"","furniture":{"h":1},"at":"t"})", false},
      {R"({"id":"","manifest":null,"html":"","furniture":{},"at":"t","assetData":null})", false},
      {R"({"id":"","manifest":null,"html":"","furniture":{},"at":"t","assets":null})", false},
      {R"("text")", false},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_recovery(c.text).has_value(), c.ok) << c.text;
  auto r = parse_recovery(R"({"id":"","manifest":{"b":1,"a":{"y":1,"x":2,"x":3}},"html":"","furniture":{"h":"a","h":"b"},"at":"t"})");
  ASSERT_TRUE(r);
  // Inside furniture and the manifest a repeated key is allowed and its last value wins, unlike a
  // repeated field of the record itself.
  EXPECT_EQ(r->furniture.at("h"), "b");
  EXPECT_EQ(quelt::json::to_string(r->manifest), R"({"a":{"x":3,"y":1},"b":1})");
}

TEST_F(Recover, PicturesAreReadBackWithinTheirLimits) {
  fs::path folder = data() / "recovery-assets" / "0123456789abcdef";
  fs::create_directories(folder);
  // One usable picture and four that are passed over without an error: contents that do not begin
  // with "data:", a folder, a link, and a name with no file.
  std::string good = picture('1'), not_data = picture('2'), a_folder = picture('3'), link = picture('4'),
              missing = picture('5');
  put(folder / good.substr(7), "data:image/png;base64,AA");
  put(folder / not_data.substr(7), "<svg/>");
  fs::create_directory(folder / a_folder.substr(7));
  // The link points at the good picture, so its contents would pass. It is left out only because
  // it is a link.
  fs::create_symlink(folder / good.substr(7), folder / link.substr(7));
  auto got = load_recovery_pictures(folder, {good, not_data, a_folder, link, missing});
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, (std::map<std::string, std::string>{{good, "data:image/png;base64,AA"}}));

  // The limit counts entries in the list, not different pictures: the same name 20000 times is
  // accepted and once more is refused.
  std::vector<std::string> many(20000, good);
  EXPECT_TRUE(load_recovery_pictures(folder, many));
  many.push_back(good);
  EXPECT_EQ(load_recovery_pictures(folder, many), std::unexpected(std::string("a recovery copy lists 20001 pictures, more than 20000")));
  // One name that breaks the rule refuses the whole list, although the picture before it could be
  // read. A missing file is merely skipped.
  EXPECT_EQ(load_recovery_pictures(folder, {good, "assets/x.png"}),
            std::unexpected(std::string("not a picture name for a recovery copy: assets/x.png")));
}
