/*
 * Exercises the calls that write works into a library: importing BibTeX, adding works carried by a
 * document, and merging the logs of two devices. Each test opens a library in a scratch place,
 * writes through those calls or straight into a device log, then replays the log and looks at the
 * resulting state. Times are passed in and not read from the system clock, which lets a test put
 * one device ahead of or behind another.
 */
#include "works.hpp"

#include <gtest/gtest.h>

#include <random>

#include "cite_fixture.hpp"
#include "log.hpp"

using namespace quelt::cite;
namespace fs = std::filesystem;

namespace {

// Milliseconds since 1970; as a date it is 2023-11-14T22:13:20Z, the date-added expected below.
const std::uint64_t kNow = 1700000000000ull;

// Reads the logs back from disk, so a test sees what was really written and not what a call
// reported.
std::vector<Entry> all_entries(const Library& lib) { return read_library_logs(lib.path / "log")->entries; }

}  // namespace

TEST(Import, EachItemBecomesANewWorkInOneBatch) {
  cite_test::Account acc;
  auto lib = open_default_library();
  ASSERT_TRUE(lib);
  // The third item has no citation key. It is reported as a problem and still becomes a work, so
  // three are added.
  const std::string bib = "@misc{a, title = {One}}\n@book{b, title = {Two}, doi = {10.1/x}}\n@misc{ }\n";
  auto r = import_bibtex_into_library(*lib, bib, kNow, std::string("Ann Author"));
  ASSERT_TRUE(r) << r.error().text;
  EXPECT_EQ(r->added, 3u);
  ASSERT_EQ(r->sources.size(), 3u);
  EXPECT_EQ(r->sources[0].first, "a");
  EXPECT_NE(r->sources[0].second, r->sources[1].second);
  EXPECT_EQ(r->problems, (std::vector<std::string>{R"(Problem { line: 3, what: "@misc with no citation key" })"}));
  auto entries = all_entries(*lib);
  // The author first, then per work: its variables in name order, date-added, keys.
  std::vector<std::string> fields;
  for (const auto& e : entries) fields.push_back(e.field);
  // Capital letters sort before small ones, which puts DOI ahead of id. Only the second work has
  // an identifier, so it alone gets a keys entry.
  EXPECT_EQ(fields, (std::vector<std::string>{"author", "id", "title", "type", "date-added", "DOI", "id", "title", "type",
                                              "date-added", "keys", "id", "type", "date-added"}));
  // The import is given a single time, yet each entry needs a stamp of its own, strictly later
  // than the one before.
  for (std::size_t i = 1; i < entries.size(); ++i) EXPECT_LT(entries[i - 1].hlc, entries[i].hlc);
  EXPECT_EQ(entries[4].value.as_string(), "2023-11-14T22:13:20Z");
  // A second import doubles the works; the author is not written again.
  auto again = import_bibtex_into_library(*lib, bib, kNow, std::string("Someone Else"));
  ASSERT_TRUE(again);
  // Three and three: the import does not look for works that are already there, not even by DOI.
  EXPECT_EQ(replay_library(*lib)->works.size(), 6u);
  EXPECT_EQ(replay_library(*lib)->log_authors.at(lib->device).size(), 1u);
  // Without a name nothing is recorded as the author; an empty text writes no batch.
  cite_test::Account other;
  auto lib2 = open_default_library();
  auto none = import_bibtex_into_library(*lib2, "nothing here", kNow, std::nullopt);
  ASSERT_TRUE(none);
  EXPECT_EQ(none->added, 0u);
  // Not even an empty log file is made.
  EXPECT_FALSE(fs::exists(lib2->path / "log" / (lib2->device + ".jsonl")));
}

TEST(AddFromDocument, AddsRestoresLeavesAndRefuses) {
  cite_test::Account acc;
  auto lib = open_default_library();
  ASSERT_TRUE(lib);
  auto log = library_device_log(*lib);
  Hlc clock{lib->device, 0, 0};
  // Writes straight to the log with times just before kNow, so these entries are older than what
  // the add below writes. ASSERT_TRUE leaves only this lambda when it fails, and needs it to
  // return void.
  auto put = [&](const char* id, const char* field, Value v) {
    ASSERT_TRUE(append_entries(*log, {entry_from_parts(next_stamp(clock, kNow - 10), EntityKind::Work, id, field, std::move(v))}));
  };
  put("live", "title", Value("L"));
  put("gone", "title", Value("G"));
  put("gone", "deleted", Value(true));
  put("purged", "purged", Value(true));
  // A carried work whose title differs from the library's, so that it shows whose title was kept,
  // and with a "deleted" of its own that must not get through.
  auto work = [](const char* id) {
    DocumentWork w;
    w.id = id;
    w.csl["title"] = Value(std::string("T of ") + id);
    w.csl["deleted"] = Value(true);
    w.csl["genre"] = Value("Thesis");
    w.csl["collection-title"] = Value("Series");
    return w;
  };
  // Eight works: one is new, one is live and left alone, one is restored and five are refused. A
  // colon is refused in an id; pair ids use it as their separator. The no-break space is written
  // as two literals because the hex escape would otherwise take the "b" as another digit.
  auto r = add_works_from_part(*lib, {work("new"), work("live"), work("gone"), work(""), work("a:b"), work("a b"),
                                      work("a\xc2\xa0" "b"), work("purged")},
                               kNow, std::nullopt);
  ASSERT_TRUE(r) << r.error().text;
  EXPECT_EQ(r->added, (std::vector<std::string>{"new"}));
  EXPECT_EQ(r->restored, (std::vector<std::string>{"gone"}));
  ASSERT_EQ(r->refused.size(), 5u);
  // Refusals keep the order of the input, so the empty id comes first and the purged work last.
  EXPECT_EQ(r->refused[0], std::make_pair(std::string(""), std::string(kNotALibraryId)));
  EXPECT_EQ(r->refused[4], std::make_pair(std::string("purged"), std::string(kPurgedWork)));
  auto state = replay_library(*lib);
  EXPECT_FALSE(state->works.at("new").deleted);  // the part's own "deleted" never reaches the library
  EXPECT_EQ(state->works.at("new").fields.at("title").as_string(), "T of new");
  // What a Word file's reference manager knew of the work comes along.
  EXPECT_EQ(state->works.at("new").fields.at("genre").as_string(), "Thesis");
  EXPECT_EQ(state->works.at("new").fields.at("collection-title").as_string(), "Series");
  EXPECT_TRUE(state->works.at("new").fields.count("date-added"));
  EXPECT_FALSE(state->works.at("gone").deleted);
  // Restoring lifts the deletion and keeps the library's own title; the carried "T of gone" is not
  // written.
  EXPECT_EQ(state->works.at("gone").fields.at("title").as_string(), "G");
  // Nothing to do: no batch.
  const auto size = fs::file_size(log->path);
  ASSERT_TRUE(add_works_from_part(*lib, {work("live")}, kNow, std::nullopt));
  EXPECT_EQ(fs::file_size(log->path), size);
}

// Another device deleted a work with a clock running a day and more ahead; restoring it
// here must still win on replay.
TEST(AddFromDocument, RestoreWinsOverADeleteStampedFarAhead) {
  cite_test::Account acc;
  auto lib = open_default_library();
  ASSERT_TRUE(lib);
  const std::string other = "0a0b0c0d0e0f";
  auto log = open_device_log(lib->path / "log", other);
  // The leads are none, 25 hours and 400 days. They go up, so the stamps of one round do not
  // already lie beyond the deletion of the next.
  for (std::uint64_t lead : {0ull, 25ull * 3600 * 1000, 400ull * 24 * 3600 * 1000}) {
    const std::string id = "gone" + std::to_string(lead);
    // Title and deletion share a millisecond; the last part of the stamp, 0 and then 1, puts the
    // deletion second.
    ASSERT_TRUE(append_entries(*log, {entry_from_parts({other, kNow + lead, 0}, EntityKind::Work, id, "title", Value("G")),
                                      entry_from_parts({other, kNow + lead, 1}, EntityKind::Work, id, "deleted", Value(true))}));
    DocumentWork w;
    w.id = id;
    w.csl["title"] = Value("G");
    // The call is told kNow, up to 400 days before the deletion. Stamped with that time alone the
    // restore would lose on replay, so its stamp has to follow the latest one in the logs.
    auto r = add_works_from_part(*lib, {w}, kNow, std::nullopt);
    ASSERT_TRUE(r) << r.error().text;
    EXPECT_EQ(r->restored, (std::vector<std::string>{id}));
    EXPECT_FALSE(replay_library(*lib)->works.at(id).deleted) << lead;
  }
}

// Two devices each with their own log and clock, working in turns; their logs meet in a
// third folder in either order, one of them first only in part.
TEST(Merge, TwoDevicesReplayToTheSameStateWhateverTheOrderTheirLogsArrive) {
  cite_test::Scratch s;
  cite_test::EnvVar store("OLVAR_STORE", (s.path() / "state").string());
  cite_test::EnvVar data("OLVAR_DATA", (s.path() / "data").string());
  auto shared = create_library(s.path() / "shared");
  ASSERT_TRUE(shared);
  // Device B: the same library folder copied elsewhere, with a device id of its own.
  fs::copy(s.path() / "shared", s.path() / "b", fs::copy_options::recursive);
  cite_test::EnvVar store_b("OLVAR_STORE", (s.path() / "state-b").string());
  auto lib_b = open_library(s.path() / "b");
  ASSERT_TRUE(lib_b);
  // Points back to the first state folder before A is opened, or A would be looked up in B's.
  cite_test::EnvVar store_a("OLVAR_STORE", (s.path() / "state").string());
  auto lib_a = open_library(s.path() / "shared");
  ASSERT_TRUE(lib_a);
  ASSERT_NE(lib_a->device, lib_b->device);

  // A fixed seed gives the same times and cut points on each run, so a failure can be repeated.
  std::mt19937 rng(7);
  std::uint64_t now = kNow;
  for (int turn = 0; turn < 12; ++turn) {
    const bool on_a = turn % 2 == 0;
    const Library& lib = on_a ? *lib_a : *lib_b;
    // Time moves on by at most 2999 ms a turn while B runs 5000 ms behind, so B's turn is given an
    // earlier time than the turn of A before it.
    now += rng() % 3000;  // clocks that do not agree: B runs behind
    const std::uint64_t t = on_a ? now : now - 5000;
    const std::string n = std::to_string(turn);
    ASSERT_TRUE(import_bibtex_into_library(lib, "@article{k" + n + ", title = {Work " + n + "}, doi = {10.1/" + n +
                                                    "}, author = {Smith, Ann and Lee, Bo}, year = " + std::to_string(2000 + turn) + "}",
                                           t, on_a ? std::optional<std::string>("A") : std::nullopt));
    DocumentWork carried;
    // Twelve turns share DOC0, DOC1 and DOC2, and both devices come to carry each of them, so the
    // same id is added independently in both logs.
    carried.id = "DOC" + std::to_string(turn % 3);
    carried.hlc = {lib.device, t, 0};
    carried.csl["title"] = Value("Carried " + n);
    ASSERT_TRUE(add_works_from_part(lib, {carried}, t, std::nullopt));
    // Edit a work both devices know (each its own copy of the carried one).
    auto log = library_device_log(lib);
    auto clock = open_clock(lib, t);
    // All twelve turns write this one field from both sides, so the merge has to pick the same
    // winner in either order.
    ASSERT_TRUE(append_entries(*log, {entry_from_parts(next_stamp(clock->clock, t), EntityKind::Work, "DOC0", "volume",
                                                       Value("v" + n))}));
  }
  const fs::path log_a = lib_a->path / "log" / (lib_a->device + ".jsonl");
  const fs::path log_b = lib_b->path / "log" / (lib_b->device + ".jsonl");
  const std::string bytes_a = cite_test::slurp(log_a), bytes_b = cite_test::slurp(log_b);

  auto replay_in = [&](const fs::path& folder) {
    auto r = read_library_logs(folder);
    return replay_entries(r->entries);
  };
  // One line per work with its resolved fields, so two states can be compared as plain text.
  auto listing = [](const LibraryState& st) {
    std::string out;
    for (const auto& [id, w] : st.works) {
      auto r = resolve_work(st, id);
      out += id + "=" + quelt::json::to_string(object_from_map(r->fields)) + (r->deleted ? " deleted" : "") + "\n";
    }
    return out;
  };
  std::string first;
  for (int order = 0; order < 2; ++order) {
    const fs::path third = s.path() / ("third" + std::to_string(order));
    fs::create_directories(third);
    const fs::path early = order == 0 ? log_a : log_b, late = order == 0 ? log_b : log_a;
    const std::string& late_bytes = order == 0 ? bytes_b : bytes_a;
    fs::copy_file(early, third / early.filename());
    // The other log arrives first only up to a random line, then whole.
    std::size_t cut = 0;
    // Skips 0 to 19 lines and cuts just behind a line end, so the partial log holds whole lines,
    // or nothing at all.
    for (int lines = static_cast<int>(rng() % 20); lines > 0; --lines) {
      auto nl = late_bytes.find('\n', cut);
      if (nl == std::string::npos) break;
      cut = nl + 1;
    }
    cite_test::spill(third / late.filename(), late_bytes.substr(0, cut));
    (void)listing(replay_in(third));
    // Replaces the partial log with the full one; the replay after it starts afresh from the files
    // and owes nothing to the partial one.
    cite_test::spill(third / late.filename(), late_bytes);
    const std::string whole = listing(replay_in(third));
    // The first order sets the expected text, and the second must match it exactly.
    if (order == 0) first = whole;
    else EXPECT_EQ(whole, first);
  }
  EXPECT_NE(first.find("DOC0="), std::string::npos);
  // Twelve imported works, one a turn, and the three carried ids, each listed once although both
  // devices added it.
  EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), 12 + 3);
}
