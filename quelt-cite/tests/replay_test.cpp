/*
 * Hand-built entry lists go through replay_entries, and the tests check the state that comes out.
 * The later tests pass that state on to the functions that read it: canonical_work_id and
 * same_work_ids for works joined as one, resolve_work for their merged fields, library_key_index
 * for lookup by key. Log builds the lists, and both its stamps and the order of its calls matter,
 * since a tie between stamps is settled by position. Several tests add entries to the same Log and
 * replay the whole list again, because a state is computed from the full list and not updated in
 * place.
 */
#include "replay.hpp"

#include <gtest/gtest.h>

using namespace quelt::cite;

namespace {

// Serves as the device part of the stamps, and also as the entity id of the Log entries, which
// describe the device's own log.
const std::string kDev = "a1b2c3d4e5f6";

// Builds entries with increasing stamps unless one is given.
struct Log {
  // Kept in call order, which decides between entries with equal stamps.
  std::vector<Entry> entries;
  // Next automatic stamp. A stamp given by the caller neither reads nor advances it, so small
  // explicit stamps such as 5 or 200 are older than the automatic ones, which start at 1000.
  std::uint64_t ms = 1000;
  Log& add(EntityKind k, std::string id, std::string field, Value v, std::optional<std::uint64_t> at = {},
           bool edit = false) {
    // The last part of the stamp stays 0, so two entries given the same time have wholly equal
    // stamps.
    Entry e = entry_from_parts({kDev, at ? *at : ms++, 0}, k, std::move(id), std::move(field), std::move(v));
    // A person's edit differs from other entries by this extra member alone; field and value look
    // the same.
    if (edit) e.extra["origin"] = Value("edit");
    entries.push_back(std::move(e));
    return *this;
  }
  Log& work(std::string id, std::string field, Value v, std::optional<std::uint64_t> at = {}, bool edit = false) {
    return add(EntityKind::Work, std::move(id), std::move(field), std::move(v), at, edit);
  }
  // The id of a pair is its two work ids joined by a colon, as in "a:b".
  Log& pair(std::string id, std::string relation, std::optional<std::uint64_t> at = {}) {
    return add(EntityKind::Pair, std::move(id), "relation", Value(relation), at);
  }
};

// The parse result is dereferenced unchecked, so the text must be valid JSON.
Value J(const char* text) { return *quelt::json::parse(text); }

}  // namespace

TEST(Replay, LaterStampsWinAndEqualStampsGoToTheLaterEntry) {
  Log log;
  // Both stamps are 5, so position decides and "second" wins.
  log.work("w", "title", Value("first"), 5).work("w", "title", Value("second"), 5);
  // A null is stored as the field's value; it does not remove the field.
  log.work("w", "note", Value(nullptr), 6);
  log.work("w", "deleted", Value(true), 7).work("w", "deleted", Value(false), 8);
  // The text "yes" does not count as true, so v stays undeleted.
  log.work("v", "deleted", Value("yes"), 9);
  // The edit mark belongs to the winning entry. For abstract the plain entry at 11 beats the edit
  // at 10 and the mark goes; for volume the edit at 12 is the newest and the mark stays.
  log.work("w", "abstract", Value("x"), 10, true).work("w", "abstract", Value("y"), 11);
  log.work("w", "volume", Value("3"), 12, true);
  Entry future = entry_from_parts({kDev, 2, 0}, EntityKind::Work, "w", "volume", Value("old"));  // older: loses
  log.entries.push_back(future);
  Entry v2 = entry_from_parts({kDev, 20, 0}, EntityKind::Work, "z", "title", Value("x"));
  v2.schema = 2;
  log.entries.push_back(v2);
  log.entries.push_back(entry_from_parts({kDev, 21, 0}, std::string("Work"), "z", "title", Value("x")));
  log.add(EntityKind::Log, kDev, "colour", Value("blue"));
  auto s = replay_entries(log.entries);
  const EntityState& w = s.works.at("w");
  EXPECT_EQ(w.fields.at("title").as_string(), "second");
  EXPECT_TRUE(w.fields.at("note").is_null());
  EXPECT_FALSE(w.deleted);
  EXPECT_FALSE(s.works.at("v").deleted);
  EXPECT_FALSE(w.edited.count("abstract"));
  EXPECT_TRUE(w.edited.count("volume"));
  EXPECT_EQ(w.fields.at("volume").as_string(), "3");
  // The two are the entry with schema 2 and the one whose kind is the text "Work". The Log entry
  // with the field "colour" is not counted.
  EXPECT_EQ(s.skipped, 2u);
  EXPECT_FALSE(s.works.count("z"));
}

TEST(Replay, LogAuthorsAnswerForTheirTime) {
  Log log;
  log.add(EntityKind::Log, kDev, "author", Value("Ann"), 100).add(EntityKind::Log, kDev, "author", Value("Bob"), 200);
  auto s = replay_entries(log.entries);
  ASSERT_EQ(s.log_authors.at(kDev).size(), 2u);
  // An author holds from their stamp until the next one: 150 lies between 100 and 200, so Ann
  // answers; 250 is past 200, so Bob does. Before 100 there is nobody.
  EXPECT_EQ(log_author_at(s, {kDev, 150, 0}), "Ann");
  EXPECT_EQ(log_author_at(s, {kDev, 250, 0}), "Bob");
  EXPECT_EQ(log_author_at(s, {kDev, 50, 0}), std::nullopt);
  EXPECT_EQ(log_author_at(s, {"000000000000", 250, 0}), std::nullopt);
  // A value that is not text still ends Bob's time, so 350 has no author and does not fall back to
  // him.
  log.add(EntityKind::Log, kDev, "author", Value(5), 300);
  auto t = replay_entries(log.entries);
  EXPECT_EQ(log_author_at(t, {kDev, 350, 0}), std::nullopt);
}

TEST(Replay, APurgeTakesTheWorkAndWhatHangsOffIt) {
  Log log;
  log.work("p", "title", Value("gone")).work("q", "title", Value("stays"));
  log.add(EntityKind::Note, "n1", "work", Value("p")).add(EntityKind::Note, "n2", "work", Value("q"));
  log.add(EntityKind::Membership, "m1", "work", Value("p"));
  // The attachment a1 is built from two entries. Its blob name has to outlive it, since the purge
  // reports the blob as orphaned.
  log.add(EntityKind::Attachment, "a1", "work", Value("p")).add(EntityKind::Attachment, "a1", "blob", Value("sha-1"));
  // A pair goes when either side names p. The collection stays although it has a "work" field with
  // p in it.
  log.pair("p:q", "same").pair("q:p", "same").pair("nocolon", "same").add(EntityKind::Collection, "c", "work", Value("p"));
  // The later false does not undo the purge.
  log.work("p", "purged", Value(true)).work("p", "purged", Value(false));
  auto s = replay_entries(log.entries);
  EXPECT_FALSE(s.works.count("p"));
  EXPECT_TRUE(s.works.count("q"));
  EXPECT_EQ(s.purged, (std::set<std::string>{"p"}));
  EXPECT_EQ(s.notes.size(), 1u);
  EXPECT_TRUE(s.memberships.empty());
  EXPECT_TRUE(s.attachments.empty());
  EXPECT_EQ(s.orphaned_blobs, (std::set<std::string>{"sha-1"}));
  EXPECT_EQ(s.pairs.size(), 1u);  // only the pair without a colon
  EXPECT_TRUE(s.collections.count("c"));
}

TEST(Replay, SamenessClassesStandUnderTheirSmallestId) {
  Log log;
  // No entry joins a and c directly; the class a, b, c comes from chaining the two pairs through
  // b.
  log.pair("b:c", "same").pair("a:b", "same");
  // A redirect joins two ids as a pair does, but its direction does not choose the id they stand
  // under: x points to y, yet x is the smaller and wins.
  log.work("x", "redirect_to", Value("y")).work("r", "redirect_to", Value("purgedone"));
  log.work("purgedone", "purged", Value(true));
  log.work("d", "deleted", Value(true)).work("d", "redirect_to", Value("e"));
  log.pair("f:g", "same").add(EntityKind::Pair, "f:g", "deleted", Value(true));
  // The id is split at its first colon, giving "h" and "i:j".
  log.pair("h:i:j", "same");
  auto s = replay_entries(log.entries);
  for (const char* id : {"a", "b", "c"}) EXPECT_EQ(canonical_work_id(s, id), "a") << id;
  EXPECT_EQ(same_work_ids(s, "c"), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(canonical_work_id(s, "y"), "x");  // no work y needed
  EXPECT_FALSE(s.canonical.count("r"));       // a redirect to a purged id joins nothing
  EXPECT_EQ(canonical_work_id(s, "e"), "d");  // a deleted work's redirect still joins
  EXPECT_FALSE(s.canonical.count("f"));       // a deleted pair does not
  EXPECT_EQ(canonical_work_id(s, "i:j"), "h");
  EXPECT_EQ(same_work_ids(s, "lonely"), (std::vector<std::string>{"lonely"}));

  // One "distinct" inside a class dissolves all of it, b included, though b is not named: each id
  // stands for itself again and is marked as conflicted.
  log.pair("a:c", "distinct");
  auto split = replay_entries(log.entries);
  for (const char* id : {"a", "b", "c"}) {
    EXPECT_EQ(canonical_work_id(split, id), id);
    EXPECT_TRUE(split.conflicted.count(id));
    EXPECT_EQ(same_work_ids(split, id), (std::vector<std::string>{id}));
  }
}

TEST(Replay, ALongCraftedChainResolvesWithoutQuadraticWalks) {
  // Each pair joins the next id under the previous one: a chain 20,000 long.
  Log log;
  const int n = 20000;
  // Six digits, a colon, six digits and the closing null take 14 bytes.
  char buf[16];
  // Counting down adds 019999:020000 first and 000000:000001 last, so each new pair brings in an
  // id smaller than the whole class so far.
  for (int i = n; i > 0; --i) {
    // Zero padding makes text order agree with number order, so "000000" is the smallest id.
    std::snprintf(buf, sizeof buf, "%06d:%06d", i - 1, i);
    log.pair(buf, "same");
  }
  auto s = replay_entries(log.entries);
  EXPECT_EQ(canonical_work_id(s, "020000"), "000000");
  // 20,000 links join 20,001 ids.
  EXPECT_EQ(s.same_groups.at("000000").size(), static_cast<std::size_t>(n + 1));
}

TEST(Resolve, MembersMergeFieldByFieldUnderTheCanonicalId) {
  Log log;
  log.work("b", "title", Value("B title"), 10).work("a", "title", Value("A title"), 10);
  log.work("b", "volume", Value("7"), 11).pair("a:b", "same", 12);
  auto s = replay_entries(log.entries);
  EXPECT_FALSE(resolve_work(s, "nothing"));
  auto r = resolve_work(s, "b");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->id, "a");
  EXPECT_EQ(r->fields.at("title").as_string(), "A title");  // equal stamps: the smaller id
  EXPECT_EQ(r->fields.at("volume").as_string(), "7");
  // Deleting one member marks the merged work as deleted, even when it is asked for by the other
  // member's id.
  log.work("b", "deleted", Value(true), 13);
  EXPECT_TRUE(resolve_work(replay_entries(log.entries), "a")->deleted);
}

TEST(Resolve, PublishedVersionsStandOverPreprints) {
  // Builds a published work and its preprint, joined at 20. The preprint's fields are stamped 11
  // against 10, so by stamps alone the preprint would win; edit_at places a person's edit before
  // or after the join.
  auto build = [](const char* preprint_doi, bool url, std::optional<std::uint64_t> edit_at) {
    Log log;
    log.work("pub", "type", Value("article-journal"), 10).work("pub", "container-title", Value("Nature"), 10);
    log.work("pub", "DOI", Value("10.1038/abc"), 10).work("pub", "title", Value("Published"), 10);
    log.work("pub", "keys", J(R"([{"kind":"k","value":"1"},{"kind":"k","value":"2"}])"), 10);
    log.work("pre", "DOI", Value(preprint_doi), 11).work("pre", "title", Value("Preprint"), 11);
    log.work("pre", "abstract", Value("only here"), 11).work("pre", "type", Value("preprint"), 11);
    log.work("pre", "keys", J(R"([{"kind":"k","value":"2"},{"kind":"k","value":"3"}])"), 11);
    if (url) log.work("pre", "URL", Value("https://example.org/pre"), 11);
    log.pair("pre:pub", "same", 20);
    if (edit_at) log.work("pre", "title", Value("Edited"), *edit_at, true);
    return replay_entries(log.entries);
  };
  auto s = build("10.48550/arXiv.1", true, std::nullopt);
  auto r = resolve_work(s, "pub");
  ASSERT_TRUE(r);
  // The merged work takes the smaller id, "pre", although most of its values come from "pub".
  EXPECT_EQ(r->id, "pre");
  EXPECT_EQ(r->fields.at("DOI").as_string(), "10.1038/abc");
  EXPECT_EQ(r->fields.at("title").as_string(), "Published");
  EXPECT_EQ(r->fields.at("abstract").as_string(), "only here");
  // The published work has no URL, but the preprint's does not fill the gap as its abstract does;
  // it moves into _related with the preprint's DOI.
  EXPECT_FALSE(r->fields.count("URL"));
  EXPECT_EQ(quelt::json::to_string(r->fields.at("_related")),
            R"([{"DOI":"10.48550/arXiv.1","URL":"https://example.org/pre","relation":"preprint"}])");
  // Key lists are united, not chosen between: 1, 2 and 2, 3 give 1, 2, 3, with the shared key kept
  // once.
  EXPECT_EQ(quelt::json::to_string(r->fields.at("keys")),
            R"([{"kind":"k","value":"1"},{"kind":"k","value":"2"},{"kind":"k","value":"3"}])");
  // A preprint DOI that is the published DOI: no relation left to tell.
  auto same = resolve_work(build("https://doi.org/10.1038/ABC", false, std::nullopt), "pub");
  // The resolver prefix and the letter case are ignored when the two DOIs are compared.
  EXPECT_FALSE(same->fields.count("_related"));
  // A person's edit of the preprint after the pair wins; before it, not.
  EXPECT_EQ(resolve_work(build("10.48550/arXiv.1", false, 30), "pub")->fields.at("title").as_string(), "Edited");
  EXPECT_EQ(resolve_work(build("10.48550/arXiv.1", false, 15), "pub")->fields.at("title").as_string(), "Published");
}

TEST(Resolve, ADocumentIsAPreprintOnlyBesideAPublishedVersion) {
  Log log;
  log.work("d", "type", Value("document"), 10).work("d", "title", Value("Doc"), 12);
  // A book without a container title does not yet count as published here, so plain stamps decide
  // and "Doc" at 12 beats "Book" at 11.
  log.work("e", "type", Value("book"), 11).work("e", "title", Value("Book"), 11).pair("d:e", "same");
  EXPECT_EQ(resolve_work(replay_entries(log.entries), "d")->fields.at("title").as_string(), "Doc");
  // Now e counts as published and d as its preprint, so "Book" stands despite its older stamp.
  log.work("e", "container-title", Value("Series"), 13);
  EXPECT_EQ(resolve_work(replay_entries(log.entries), "d")->fields.at("title").as_string(), "Book");
}

TEST(Resolve, KeyIndexFindsLiveWorksByTheirKeys) {
  Log log;
  // The member without a value and the bare 5 are passed over, and the rest of the list is still
  // indexed.
  log.work("w1", "keys", J(R"([{"kind":"doi","value":"10.1/x"},{"kind":"isbn"},5])"));
  log.work("w2", "keys", J(R"([{"kind":"doi","value":"10.1/x","keying":2}])"));
  log.work("w3", "keys", J(R"([{"kind":"doi","value":"10.1/y"}])")).work("w3", "deleted", Value(true));
  auto index = library_key_index(replay_entries(log.entries));
  // w1 and w2 hold the same key; the index has one place for it, and w2 gets it.
  EXPECT_EQ(index.at({"doi", "10.1/x"}), "w2");
  EXPECT_FALSE(index.count({"doi", "10.1/y"}));
  EXPECT_EQ(index.size(), 1u);
}
