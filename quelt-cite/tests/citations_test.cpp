/*
 * Checks the citations part a document carries, in both directions. Part text is read and written
 * back, a part is built from replayed library entries, and a carried work is turned into log
 * entries again. The shared stamp and device id let the hand-made JSON and the hand-made entries
 * pass as coming from one device. Filtering differs by direction: building a part leaves out
 * variables such as note, while taking a work in keeps them and drops just the fields that would
 * hide or redirect it.
 */
#include "citations.hpp"

#include <gtest/gtest.h>

using namespace quelt::cite;

namespace {

// The last twelve characters are the device id, the same text as kDev.
const std::string kStamp = "2023-11-14T22:13:20.123Z-000a-a1b2c3d4e5f6";
const std::string kDev = "a1b2c3d4e5f6";

// Wraps the works text in an otherwise complete part. The text goes in unchecked, so a case can
// pass something that is not a list, and head can replace the leading fields.
std::string part(const std::string& works, const std::string& head = R"("format":"morsund/citations","version":"1.0.0","schema":1)") {
  return "{" + head + R"(,"resolved":{"library":"L","at":"2024-01-01T00:00:00Z"},"works":)" + works + "}";
}

}  // namespace

TEST(CitationsPart, ReadsChecksAndWritesBack) {
  // Unknown fields ("more", "extra"), a newer version and schema, and a trailing newline must all
  // be accepted.
  auto p = read_citations_part(part(R"([{"id":"w","hlc":")" + kStamp + R"(","csl":{"title":"T","DOI":"x"},"extra":1}])",
                                    R"("format":"morsund/citations","version":"2.0","schema":7,"more":true)") + "\n");
  ASSERT_TRUE(p) << p.error().text;
  EXPECT_EQ(p->schema, 7u);
  ASSERT_EQ(p->works.size(), 1u);
  EXPECT_TRUE(p->works[0].keys.empty());
  EXPECT_FALSE(p->resolved.name);
  // Pins the output exactly: unknown fields are gone, the absent name is left out, missing keys
  // become an empty list, and csl is sorted by name.
  EXPECT_EQ(write_citations_part(*p),
            "{\n  \"format\": \"morsund/citations\",\n  \"version\": \"2.0\",\n  \"schema\": 7,\n"
            "  \"resolved\": {\n    \"library\": \"L\",\n    \"at\": \"2024-01-01T00:00:00Z\"\n  },\n"
            "  \"works\": [\n    {\n      \"id\": \"w\",\n      \"hlc\": \"" + kStamp + "\",\n      \"keys\": [],\n"
            "      \"csl\": {\n        \"DOI\": \"x\",\n        \"title\": \"T\"\n      }\n    }\n  ]\n}\n");
  // Keys are written kind, value, keying; a name of null reads as none.
  auto k = parse_citations_json(
      R"({"format":"morsund/citations","version":"1.0.0","schema":1,"resolved":["L",null,"now"],)"
      R"("works":[["w",")" + kStamp + R"(",[["doi","10.1/x"]],{}]]})");
  // This text gives resolved, the work and its key as arrays, whose elements are taken in field
  // order.
  ASSERT_TRUE(k) << k.error();
  const std::string written = write_citations_part(*k);
  // The key had two elements, so its keying falls back to 0.
  EXPECT_NE(written.find("\"kind\": \"doi\",\n          \"value\": \"10.1/x\",\n          \"keying\": 0"), std::string::npos) << written;
  EXPECT_NE(written.find("\"csl\": {}"), std::string::npos);

  struct Case {
    std::string text;
    std::string error;  // start of the error text
  };
  // Shape is checked before the format name: format "x" without a version reports the missing
  // field, not the wrong format. Lengths count up to the first element that may not be missing.
  // The work with just an id and a stamp reports 3, because keys may be absent and csl, the
  // fourth, may not; resolved with one element reports 2 for the same reason.
  const Case cases[] = {
      {R"({"format":"morsund/citations","version":"1.0.0","schema":1,"works":[]})", "missing field `resolved`"},
      {R"({"format":"x","schema":1})", "missing field `version`"},
      {part(R"([{"id":"w","hlc":")" + kStamp + R"("}])"), "missing field `csl`"},
      {part(R"([["w",")" + kStamp + R"("]])"), "invalid length 3, expected struct DocumentWork with 4 elements"},
      {R"({"format":"f","version":"v","schema":1,"resolved":["L"],"works":[]})",
       "invalid length 2, expected struct Provenance with 3 elements"},
      {part("{}"), "invalid type: map, expected a sequence"},
      {part(R"([{"id":"w","hlc":")" + kStamp + R"(","csl":[]}])"), "invalid type: sequence, expected a map"},
      {part("[]") + "{}", "trailing characters"},
      {part("[]", R"("format":"zotero","version":"1","schema":1)"), "this part says it is zotero, which is not a citations part"},
      {part("[]", R"("format":"","version":"1","schema":1)"), "this part says it is , which is not a citations part"},
      {R"(["f"])", "invalid length 1, expected struct Citations with 5 elements"},
  };
  for (const auto& c : cases) {
    auto r = read_citations_part(c.text);
    // Stops before error() is read from a result that succeeded.
    ASSERT_FALSE(r) << c.text;
    EXPECT_TRUE(r.error().text.starts_with(c.error)) << c.text << "\n" << r.error().text;
  }
}

TEST(CitationsPart, BuiltFromTheLibrary) {
  std::vector<Entry> log;
  // Appends one entry from kDev with counter 0, so the given milliseconds alone order the log.
  auto add = [&](EntityKind k, const char* id, const char* f, Value v, std::uint64_t ms) {
    log.push_back(entry_from_parts({kDev, ms, 0}, k, id, f, std::move(v)));
  };
  add(EntityKind::Work, "w", "title", Value("T"), 10);
  add(EntityKind::Work, "w", "note", Value("n"), 11);
  add(EntityKind::Work, "w", "DOI", Value("10.1/x"), 12);
  add(EntityKind::Work, "w", "date-added", Value("2024"), 13);
  add(EntityKind::Work, "w", "keys", *quelt::json::parse(R"([{"kind":"doi","value":"10.1/x","keying":2}])"), 14);
  add(EntityKind::Membership, "m", "work", Value("v"), 50);
  add(EntityKind::Work, "v", "title", Value("other"), 15);
  // Joins v and w into one group. The result then mixes both: the title of v, stamped 15 against
  // 10, and the DOI that w alone has.
  add(EntityKind::Pair, "v:w", "relation", Value("same"), 16);
  // A keys value that is not a list must read as no keys, not as a failure.
  add(EntityKind::Work, "k", "keys", Value("not a list"), 17);
  auto state = replay_entries(log);
  auto c = document_work_from_library(state, {"w", "k"}, {"L", std::nullopt, "now"});
  ASSERT_TRUE(c) << c.error().text;
  ASSERT_EQ(c->works.size(), 2u);
  const DocumentWork& w = c->works[0];
  EXPECT_EQ(w.id, "v");  // the canonical id
  EXPECT_EQ(w.hlc.ms, 50u);  // the membership is newer than every entry of the group
  // note and date-added were in the log but do not travel with the document.
  EXPECT_EQ(quelt::json::to_string(object_from_map(w.csl)), R"({"DOI":"10.1/x","title":"other"})");
  ASSERT_EQ(w.keys.size(), 1u);
  EXPECT_TRUE(c->works[1].keys.empty());
  // One unknown id fails the whole call, even though w could be found.
  auto missing = document_work_from_library(state, {"w", "nope"}, {});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().text, "this library holds no work nope");
  // Asking for no works is not an error and gives an empty list.
  EXPECT_TRUE(document_work_from_library(state, {}, {})->works.empty());
}

// A carried work keeps every variable it has (a Word file's editors, series, number and
// genre included); only the fields that would hide or redirect the work stay behind.
TEST(CitationsPart, CarriedWorksBecomeEntriesOfEveryVariableButPurgeDeleteAndRedirect) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, Value>> csl;
    std::vector<Key> keys;
    std::vector<std::string> fields;
  };
  // Fields come in the map's order, so DOI stands before title, and the key list comes last. In
  // the third case "keys" appears twice: first the csl variable of that name, then the real list
  // under a later stamp. A work with neither variables nor keys gives no entries at all.
  const Case cases[] = {
      {"identity key found", {{"title", Value("T")}, {"purged", Value(true)}, {"DOI", Value("10.1/X")}}, {},
       {"DOI", "title", "keys"}},
      {"variables no part built here carries",
       {{"title", Value("T")}, {"editor", *quelt::json::parse(R"([{"family":"Ed"}])")},
        {"collection-title", Value("Series")}, {"number", Value("7")}, {"genre", Value("Thesis")}, {"note", Value("n")}},
       {},
       {"collection-title", "editor", "genre", "note", "number", "title", "keys"}},
      {"library field names",
       {{"title", Value("T")}, {"redirect_to", Value("elsewhere")}, {"deleted", Value(true)}, {"keys", Value("mine")},
        {"date-added", Value("2020")}},
       {{"isbn", "1", 1}},
       {"date-added", "keys", "title", "keys"}},
      {"nothing", {}, {}, {}},
  };
  for (const auto& c : cases) {
    DocumentWork w;
    w.id = "w";
    for (const auto& [k, v] : c.csl) w.csl[k] = v;
    w.keys = c.keys;
    Hlc clock{kDev, 0, 0};
    auto entries = document_work_entries(w, clock, 1000);
    std::vector<std::string> fields;
    for (const auto& e : entries) fields.push_back(e.field);
    EXPECT_EQ(fields, c.fields) << c.name;
    // Stamps must rise strictly, since equal stamps from one device would leave two entries
    // without an order.
    for (std::size_t i = 1; i < entries.size(); ++i) EXPECT_LT(entries[i - 1].hlc, entries[i].hlc) << c.name;
    // The clock must end on the last stamp so that the next entry continues above it. back() needs
    // a batch that is not empty.
    if (!entries.empty()) {
      EXPECT_EQ(clock, entries.back().hlc) << c.name;
    }
    for (const auto& e : entries) {
      // The key list has no matching csl value to compare with, so it is skipped here.
      if (e.field != "keys") {
        EXPECT_EQ(quelt::json::to_string(e.value), quelt::json::to_string(w.csl.at(e.field))) << c.name;
      }
    }
  }
  // The carried key stands in its place; the computed doi key is the same one.
  DocumentWork w;
  w.id = "w";
  w.csl["DOI"] = Value("10.1/X");
  w.keys = {{"doi", "10.1/x", 1}};
  Hlc clock{kDev, 0, 0};
  auto entries = document_work_entries(w, clock, 1000);
  // The DOI 10.1/X folds to 10.1/x, the carried key's value. A single key with keying 1, not the 2
  // of computed keys, shows that the carried one was kept.
  EXPECT_EQ(quelt::json::to_string(entries.back().value), R"([{"keying":1,"kind":"doi","value":"10.1/x"}])");
  EXPECT_TRUE(is_carried_variable("container-title"));
  // This filter applies when a part is built from the library; document_work_entries accepted note
  // above.
  EXPECT_FALSE(is_carried_variable("note"));
}
