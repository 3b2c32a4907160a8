/*
 * Carries cited works between a library's state, a Citations value, its JSON text and log entries.
 * Outward, document_work_from_library resolves each wanted id against the library state and
 * write_citations_part turns the result into text. Inward, read_citations_part parses and checks
 * the text, and document_work_entries turns one work into entries stamped from the caller's clock.
 * The tables at the top drive both the JSON reading and the choice of fields that travel. Nothing
 * is kept between calls; the only caller state changed is the clock passed by reference.
 */
#include "citations.hpp"

#include <algorithm>
#include <array>

#include "identity.hpp"

namespace quelt::cite {

namespace {

// The count 3 in the spec below has to follow this table when a row is added or removed; the same
// holds for the 4 and the 5 further down.
constexpr FieldSpec kProvenanceFields[] = {
    {"library", FieldType::String, true},
    {"name", FieldType::OptString, false},
    {"at", FieldType::String, true},
};
constexpr RecordSpec kProvenanceSpec{"Provenance", kProvenanceFields, 3, true, false};

}  // namespace


namespace {

constexpr FieldSpec kDocumentWorkFields[] = {
    {"id", FieldType::String, true},
    {"hlc", FieldType::Stamp, true},
    {"keys", FieldType::RecordList, false, &kKeySpec},
    {"csl", FieldType::Map, true},
};
constexpr RecordSpec kDocumentWorkSpecLocal{"DocumentWork", kDocumentWorkFields, 4, true, false};

// parse_citations_json takes these values by position, 0 to 4, so reordering or inserting a row
// means changing the indices there too.
constexpr FieldSpec kCitationsFields[] = {
    {"format", FieldType::String, true},
    {"version", FieldType::String, true},
    {"schema", FieldType::U32, true},
    {"resolved", FieldType::Record, true, &kProvenanceSpec},
    {"works", FieldType::RecordList, true, &kDocumentWorkSpecLocal},
};
constexpr RecordSpec kCitationsSpec{"Citations", kCitationsFields, 5, true, false};

// Matching is exact and case-sensitive. The size has to equal the number of names: a larger one
// would leave empty entries at the end, and is_carried_variable would then accept an empty name.
constexpr std::array<std::string_view, 20> kCarried = {
    "id",     "DOI",    "URL",    "type",    "page",     "ISSN",     "ISBN",     "title",     "issue",           "volume",
    "issued", "author", "source", "edition", "language", "abstract", "accessed", "publisher", "container-title", "publisher-place"};

constexpr std::array<std::string_view, 7> kLibraryFields = {"keys",        "date-added", "deleted", "purged",
                                                            "redirect_to", "_related",   "relation"};

// Null and non-string values both come out as empty text, so the result of find can be passed in
// unchecked.
std::string text_of(const Value* v) { return v && v->is_string() ? v->as_string() : std::string(); }

// If a name occurs twice among the members, the later value replaces the earlier one.
ValueMap map_of(const Value& v) {
  ValueMap m;
  for (const auto& [k, x] : v.members()) m[k] = x;
  return m;
}

// A missing kind or value becomes empty text, and a missing keying leaves the default that Key
// gives it.
Key key_of(const Value& v) {
  Key k;
  k.kind = text_of(v.find("kind"));
  k.value = text_of(v.find("value"));
  if (const Value* keying = v.find("keying")) k.keying = static_cast<std::uint32_t>(keying->as_u64());
  return k;
}

}  // namespace

// The spec does the shape checking, and the first failure from the reader is returned as it
// stands, with no partial result. What follows only copies values across and relies on the reader
// having enforced the tables above.
std::expected<Citations, std::string> parse_citations_json(std::string_view text) {
  RecordReader r(text);
  auto f = read_record(r, kCitationsSpec, 1);
  if (!f) return std::unexpected(f.error());
  if (auto ok = r.finish(); !ok) return std::unexpected(ok.error());
  Citations c;
  c.format = f->values[0]->as_string();
  c.version = f->values[1]->as_string();
  c.schema = static_cast<std::uint32_t>(f->values[2]->as_u64());
  const Value& p = *f->values[3];
  c.resolved.library = text_of(p.find("library"));
  if (const Value* n = p.find("name"); n && n->is_string()) c.resolved.name = n->as_string();
  c.resolved.at = text_of(p.find("at"));
  for (const auto& w : f->values[4]->items()) {
    DocumentWork work;
    work.id = text_of(w.find("id"));
    // The parsed stamp is taken without a test here, so this counts on the hlc row staying a Stamp
    // field that the reader has already checked.
    work.hlc = *parse_hlc(text_of(w.find("hlc")));
    if (const Value* keys = w.find("keys"))
      for (const auto& k : keys->items()) work.keys.push_back(key_of(k));
    if (const Value* csl = w.find("csl")) work.csl = map_of(*csl);
    c.works.push_back(std::move(work));
  }
  return c;
}

// An absent library name is left out altogether, while an empty key list is still written as an
// empty array. Object members keep the order in which they are listed here because of AsHeld; only
// csl goes through sorted_value first.
std::string write_citations_part(const Citations& part) {
  std::vector<Value> works;
  for (const auto& w : part.works) {
    std::vector<Value> keys;
    for (const auto& k : w.keys)
      keys.push_back(Value::object({{"kind", Value(k.kind)},
                                    {"value", Value(k.value)},
                                    {"keying", Value(static_cast<std::uint64_t>(k.keying))}}));
    works.push_back(Value::object({{"id", Value(w.id)},
                                   {"hlc", Value(format_hlc(w.hlc))},
                                   {"keys", Value::array(std::move(keys))},
                                   {"csl", sorted_value(object_from_map(w.csl))}}));
  }
  std::vector<json::Member> resolved;
  resolved.emplace_back("library", Value(part.resolved.library));
  if (part.resolved.name) resolved.emplace_back("name", Value(*part.resolved.name));
  resolved.emplace_back("at", Value(part.resolved.at));
  Value whole = Value::object({{"format", Value(part.format)},
                               {"version", Value(part.version)},
                               {"schema", Value(static_cast<std::uint64_t>(part.schema))},
                               {"resolved", Value::object(std::move(resolved))},
                               {"works", Value::array(std::move(works))}});
  return quelt::json::to_pretty_string(whole, quelt::json::KeyOrder::AsHeld) + '\n';
}

// The shape is checked before the format name, so text that does not fit the spec gets the
// reader's message, and only a well-formed part with another format name gets the second one.
CiteResult<Citations> read_citations_part(std::string_view text) {
  auto part = parse_citations_json(text);
  if (!part) return std::unexpected(json_error(part.error()));
  if (part->format != "morsund/citations")
    return std::unexpected(sentence("this part says it is " + part->format + ", which is not a citations part"));
  return std::move(*part);
}

bool is_carried_variable(std::string_view name) {
  return std::find(kCarried.begin(), kCarried.end(), name) != kCarried.end();
}

bool is_library_field(std::string_view name) {
  return std::find(kLibraryFields.begin(), kLibraryFields.end(), name) != kLibraryFields.end();
}

// One unknown id, or one without any stamps, fails the whole call and no part is returned. Works
// come out in the order of ids, and an id listed twice gives two records.
CiteResult<Citations> document_work_from_library(const LibraryState& state, const std::vector<std::string>& ids,
                                                 Provenance provenance) {
  Citations out{"morsund/citations", "1.0.0", 1, std::move(provenance), {}};
  for (const auto& id : ids) {
    auto resolved = resolve_work(state, id);
    if (!resolved) return std::unexpected(sentence("this library holds no work " + id));
    const std::string canonical = canonical_work_id(state, id);
    std::optional<Hlc> latest;
    // Keeps the greatest stamp seen over all fields. With stamps at ms 1000 counter 2 and ms 1000
    // counter 5, the second wins; the device decides only when both numbers are equal.
    auto consider = [&](const EntityState& e) {
      for (const auto& [f, s] : e.stamps)
        if (!latest || *latest < s) latest = s;
    };
    // The clock covers every work id that stands for the same work, not just the one asked for, so
    // a change made under a merged id counts as well.
    for (const auto& g : same_work_ids(state, canonical))
      if (auto it = state.works.find(g); it != state.works.end()) consider(it->second);
    // Memberships name their work by an id that may since have been merged, so it is made
    // canonical before comparing. This scans every membership once per requested id.
    for (const auto& [mid, m] : state.memberships) {
      auto w = m.fields.find("work");
      if (w != m.fields.end() && w->second.is_string() && canonical_work_id(state, w->second.as_string()) == canonical)
        consider(m);
    }
    if (!latest) return std::unexpected(sentence(id + " has no entries, so it has no clock"));
    DocumentWork work;
    work.id = resolved->id;
    work.hlc = *latest;
    // Keys that do not convert are dropped and the work is still carried, with an empty key list.
    if (auto k = resolved->fields.find("keys"); k != resolved->fields.end() && k->second.is_array())
      if (auto keys = keys_from_value(k->second)) work.keys = std::move(*keys);
    for (const auto& [name, value] : resolved->fields)
      if (is_carried_variable(name)) work.csl[name] = value;
    out.works.push_back(std::move(work));
  }
  return out;
}

// The entries get fresh stamps from the caller's clock; work.hlc plays no part. On return the
// clock stands at the last stamp handed out, so the caller has to go on from that same clock.
std::vector<Entry> document_work_entries(DocumentWork work, Hlc& clock, std::uint64_t now) {
  std::vector<Key> keys = std::move(work.keys);
  // This has to run before the loop over csl, which moves the values away. A derived key is added
  // only if no key with the same kind and value is there; keying is not compared, so the
  // document's own key stays.
  for (auto& k : identity_keys(work.csl)) {
    bool known = std::any_of(keys.begin(), keys.end(),
                             [&](const Key& have) { return have.kind == k.kind && have.value == k.value; });
    if (!known) keys.push_back(std::move(k));
  }
  std::vector<Entry> out;
  for (auto& [name, value] : work.csl) {
    // Everything the document knew of the work comes along, but a part never hides the
    // work it adds nor files it under another.
    if (name == "purged" || name == "deleted" || name == "redirect_to") continue;
    Hlc stamp = next_stamp(clock, now);
    out.push_back(entry_from_parts(stamp, EntityKind::Work, work.id, name, std::move(value)));
  }
  if (!keys.empty()) {
    Hlc stamp = next_stamp(clock, now);
    out.push_back(entry_from_parts(stamp, EntityKind::Work, work.id, "keys", keys_to_value(keys)));
  }
  return out;
}

}  // namespace quelt::cite
