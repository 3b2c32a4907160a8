/*
 * Entries are put in stamp order and folded one by one into per-kind maps of entities, each field
 * kept with the stamp that set it. Purged works are then taken out, and only after that are the
 * remaining pairs and redirects turned into classes with a canonical id. The lookups further down
 * read the finished state without changing it. Resolution goes from an id to its class, splits the
 * members into preprints and the rest, and merges their fields by stamp; the key index is built
 * from those resolved works.
 */
#include "replay.hpp"

#include <algorithm>

#include "identity.hpp"

namespace quelt::cite {

// The skip counts are set after the replay because replay_entries builds a fresh state that knows
// nothing of the reading. A read error is handed on unchanged.
CiteResult<LibraryState> replay_library(const Library& library) {
  auto logs = read_library_logs(library.path / "log");
  if (!logs) return std::unexpected(logs.error());
  LibraryState state = replay_entries(std::move(logs->entries));
  state.skipped_lines = logs->skipped_lines;
  state.skipped_files = logs->skipped_files;
  return state;
}

// Both ids are registered even when they are equal or already joined. The smaller root always
// becomes the parent, so the order of the pairs does not matter: (c, b) puts c under b, then (b,
// a) puts b under a, and all three end at a.
void record_pair(Parents& parents, const std::string& a, const std::string& b) {
  parents.try_emplace(a, a);
  parents.try_emplace(b, b);
  std::string ra = find_root(parents, a), rb = find_root(parents, b);
  if (ra == rb) return;
  if (ra < rb) parents[rb] = ra;
  else parents[ra] = rb;
}

// An id that was never recorded is its own root and is not inserted. The links are rewritten on
// the way, which is why a mere lookup needs a mutable map.
std::string find_root(Parents& parents, const std::string& id) {
  std::string root = id;
  for (;;) {
    auto it = parents.find(root);
    if (it == parents.end() || it->second == root) break;
    root = it->second;
  }
  // Every id on the walk now points at the root directly.
  std::string x = id;
  for (;;) {
    auto it = parents.find(x);
    if (it == parents.end() || it->second == root || it->second == x) break;
    // The old parent is taken out before the link is overwritten, or the walk would lose its next
    // step.
    std::string next = std::move(it->second);
    it->second = root;
    x = std::move(next);
  }
  return root;
}

namespace {

// Log entries have no map of their own; replay_in_order handles them before it dereferences this
// result.
std::map<std::string, EntityState>* map_of(LibraryState& s, EntityKind k) {
  switch (k) {
    case EntityKind::Work: return &s.works;
    case EntityKind::Collection: return &s.collections;
    case EntityKind::Note: return &s.notes;
    case EntityKind::Attachment: return &s.attachments;
    case EntityKind::Membership: return &s.memberships;
    case EntityKind::Pair: return &s.pairs;
    case EntityKind::Log: return nullptr;
  }
  return nullptr;
}

// Null covers both a missing field and one that is not a string. The pointer reaches into the
// entity and lasts only as long as that field stays untouched.
const std::string* string_field(const EntityState& e, const std::string& name) {
  auto it = e.fields.find(name);
  return it != e.fields.end() && it->second.is_string() ? &it->second.as_string() : nullptr;
}

// The two ids of a pair, split at its first colon.
std::optional<std::pair<std::string, std::string>> pair_ids(const std::string& id) {
  auto colon = id.find(':');
  // An id without a colon names no two works: purge leaves such a pair in place and the sameness
  // steps pass over it.
  if (colon == std::string::npos) return std::nullopt;
  return std::make_pair(id.substr(0, colon), id.substr(colon + 1));
}

// Has to run before build_sameness, so that pairs naming a purged work no longer join anything.
void purge(LibraryState& s) {
  for (const auto& id : s.purged) s.works.erase(id);
  auto hangs_off_purged = [&](const EntityState& e) {
    const std::string* w = string_field(e, "work");
    return w && s.purged.count(*w);
  };
  std::erase_if(s.notes, [&](const auto& kv) { return hangs_off_purged(kv.second); });
  std::erase_if(s.memberships, [&](const auto& kv) { return hangs_off_purged(kv.second); });
  std::erase_if(s.attachments, [&](const auto& kv) {
    if (!hangs_off_purged(kv.second)) return false;
    // The blob is noted here because the attachment that names it is erased as soon as this
    // returns true.
    if (const std::string* blob = string_field(kv.second, "blob")) s.orphaned_blobs.insert(*blob);
    return true;
  });
  std::erase_if(s.pairs, [&](const auto& kv) {
    auto ids = pair_ids(kv.first);
    return ids && (s.purged.count(ids->first) || s.purged.count(ids->second));
  });
}

// All joins are made before a "distinct" pair is looked at, since a later join could still change
// a root. One contradiction dissolves the whole class: with a:b and b:c the same but a:c distinct,
// a, b and c each stand alone and are marked conflicted.
void build_sameness(LibraryState& s) {
  Parents parents;
  for (const auto& [id, pair] : s.pairs) {
    if (pair.deleted) continue;
    const std::string* rel = string_field(pair, "relation");
    if (!rel || *rel != "same") continue;
    if (auto ids = pair_ids(id)) record_pair(parents, ids->first, ids->second);
  }
  for (const auto& [id, work] : s.works) {
    const std::string* to = string_field(work, "redirect_to");
    // Purge removes pairs but not redirects held by surviving works, so a purged target is refused
    // here; otherwise it could become the canonical id.
    if (to && !s.purged.count(*to)) record_pair(parents, id, *to);
  }
  std::set<std::string> conflicted_roots;
  for (const auto& [id, pair] : s.pairs) {
    if (pair.deleted) continue;
    const std::string* rel = string_field(pair, "relation");
    if (!rel || *rel != "distinct") continue;
    auto ids = pair_ids(id);
    // An id that no join has recorded shares a class with nothing, so it cannot contradict one.
    if (!ids || !parents.count(ids->first) || !parents.count(ids->second)) continue;
    std::string ra = find_root(parents, ids->first);
    if (ra == find_root(parents, ids->second)) conflicted_roots.insert(ra);
  }
  std::vector<std::string> ids;
  ids.reserve(parents.size());
  for (const auto& kv : parents) ids.push_back(kv.first);
  // The parent map is unordered. Sorting gives each group its members in id order, with the root
  // first, whatever the hashing.
  std::sort(ids.begin(), ids.end());
  for (const auto& id : ids) {
    std::string r = find_root(parents, id);
    if (conflicted_roots.count(r)) {
      s.canonical[id] = id;
      s.conflicted.insert(id);
      s.same_groups[id] = {id};
    } else {
      s.canonical[id] = r;
      s.same_groups[r].push_back(id);
    }
  }
}

}  // namespace

namespace {

// Replays the entries in the given order; `take` moves each value into the state
// (the caller gives up its entries) instead of copying it.
LibraryState replay_in_order(const std::vector<Entry*>& order, bool take);

// Holds pointers into the caller's entries, which must stay in place until the replay ends. The
// sort is stable so that entries with equal stamps keep the order they were given in. Dropping
// const lets one list type serve both overloads; values are written through it only when `take` is
// set, which only the rvalue overload does.
std::vector<Entry*> stamp_order(const std::vector<Entry>& entries) {
  std::vector<Entry*> order;
  order.reserve(entries.size());
  for (const auto& e : entries) order.push_back(const_cast<Entry*>(&e));
  auto earlier = [](const Entry* a, const Entry* b) { return a->hlc < b->hlc; };
  if (!std::is_sorted(order.begin(), order.end(), earlier)) std::stable_sort(order.begin(), order.end(), earlier);
  return order;
}

}  // namespace

LibraryState replay_entries(const std::vector<Entry>& entries) { return replay_in_order(stamp_order(entries), false); }

LibraryState replay_entries(std::vector<Entry>&& entries) { return replay_in_order(stamp_order(entries), true); }

namespace {

LibraryState replay_in_order(const std::vector<Entry*>& order, bool take) {
  LibraryState s;
  for (Entry* e : order) {
    // Entries with a schema of 2 or more, or an entity that is not a known kind, are counted and
    // leave no other trace.
    if (e->schema >= 2 || !std::holds_alternative<EntityKind>(e->entity)) {
      ++s.skipped;
      continue;
    }
    const EntityKind kind = std::get<EntityKind>(e->entity);
    if (kind == EntityKind::Log) {
      // A value that is not a string is kept as "no name", so it ends the previous name from that
      // stamp on.
      if (e->field == "author")
        s.log_authors[e->id].push_back(
            {e->hlc, e->value.is_string() ? std::optional<std::string>(e->value.as_string()) : std::nullopt});
      continue;
    }
    // Purging is final: a later entry setting the field to false does not take the id out of the
    // set.
    if (kind == EntityKind::Work && e->field == "purged" && e->value.is_bool() && e->value.as_bool())
      s.purged.insert(e->id);
    auto& map = *map_of(s, kind);
    auto it = map.find(e->id);
    if (it == map.end()) {
      it = map.emplace(e->id, EntityState{}).first;
      it->second.id = e->id;
    }
    EntityState& st = it->second;
    auto stamp = st.stamps.find(e->field);
    // Only a strictly later stamp holds an entry back; an equal one passes and overwrites.
    if (stamp != st.stamps.end() && stamp->second > e->hlc) continue;
    // Read before the value may be moved away below. Anything but a true boolean counts as not
    // deleted.
    const bool deleted_true = e->value.is_bool() && e->value.as_bool();
    if (take) st.fields[e->field] = std::move(e->value);
    else st.fields[e->field] = e->value;
    if (stamp != st.stamps.end()) stamp->second = e->hlc;
    else st.stamps.emplace(e->field, e->hlc);
    // The mark describes the value now standing: a later entry without the "edit" origin clears
    // it. resolve_work relies on this to tell hand edits from other values.
    auto origin = e->extra.find("origin");
    if (origin != e->extra.end() && origin->second.is_string() && origin->second.as_string() == "edit")
      st.edited.insert(e->field);
    else
      st.edited.erase(e->field);
    if (e->field == "deleted") st.deleted = deleted_true;
  }
  // Waits for the end of the loop because entries about a purged work, or notes hanging off it,
  // may carry later stamps than the purge itself.
  if (!s.purged.empty()) purge(s);
  build_sameness(s);
  return s;
}

}  // namespace

std::string canonical_work_id(const LibraryState& state, const std::string& id) {
  auto it = state.canonical.find(id);
  return it != state.canonical.end() ? it->second : id;
}

// An id in no class comes back alone, whether or not a work with that id exists.
std::vector<std::string> same_work_ids(const LibraryState& state, const std::string& id) {
  auto it = state.same_groups.find(canonical_work_id(state, id));
  if (it != state.same_groups.end()) return it->second;
  return {id};
}

// Picks the latest name set at or before the stamp: with names set at 3 and 8, a stamp of 5 gets
// the first and a stamp of 8 the second. Among equal stamps the one listed last wins.
std::optional<std::string> log_author_at(const LibraryState& state, const Hlc& stamp) {
  auto it = state.log_authors.find(stamp.device);
  if (it == state.log_authors.end()) return std::nullopt;
  const LogAuthor* best = nullptr;
  for (const auto& a : it->second)
    if (!(a.stamp > stamp) && (!best || !(best->stamp > a.stamp))) best = &a;
  return best ? best->name : std::nullopt;
}

// ---------------------------------------------------------------- resolution

namespace {

bool string_is(const EntityState& e, const char* field, std::string_view value) {
  const std::string* s = string_field(e, field);
  return s && *s == value;
}

bool has_preprint_doi(const EntityState& e) {
  const std::string* doi = string_field(e, "DOI");
  return doi && is_preprint_doi(*doi);
}

}  // namespace

// Merges into what the target already holds, whose stamps compete too. On a tie the value already
// there stays, so the earlier source wins, unlike in the replay: titles stamped 5 and 7 give the
// second, 5 and 5 the first. Fields without a stamp are passed over.
void merge_work_fields(const std::vector<const EntityState*>& sources, EntityState& target,
                       const std::vector<std::string_view>& skip) {
  for (const EntityState* src : sources) {
    for (const auto& [name, value] : src->fields) {
      if (std::find(skip.begin(), skip.end(), name) != skip.end()) continue;
      auto sstamp = src->stamps.find(name);
      if (sstamp == src->stamps.end()) continue;
      auto tstamp = target.stamps.find(name);
      if (tstamp != target.stamps.end() && !(tstamp->second < sstamp->second)) continue;
      target.fields[name] = value;
      target.stamps[name] = sstamp->second;
      if (src->edited.count(name)) target.edited.insert(name);
      else target.edited.erase(name);
    }
  }
}

std::optional<Value> preprint_relation(const EntityState& version, const std::optional<std::string>& published_doi) {
  std::vector<json::Member> members;
  if (const std::string* doi = string_field(version, "DOI")) {
    std::optional<std::string> mine = normalise_doi(*doi);
    std::optional<std::string> theirs = published_doi ? normalise_doi(*published_doi) : std::nullopt;
    // The DOI is left out when it normalises to the published one, or when neither side yields a
    // normalised DOI.
    if (!((!mine && !theirs) || (mine && theirs && *mine == *theirs))) members.emplace_back("DOI", Value(*doi));
  }
  if (const std::string* url = string_field(version, "URL")) members.emplace_back("URL", Value(*url));
  members.emplace_back("relation", Value("preprint"));
  // A relation with neither DOI nor URL points nowhere, so it is dropped.
  if (members.size() < 2) return std::nullopt;
  return Value::object(std::move(members));
}

std::optional<EntityState> resolve_work(const LibraryState& state, const std::string& id) {
  std::vector<const EntityState*> members;
  const std::vector<std::string> group = same_work_ids(state, id);
  for (const auto& g : group)
    if (auto it = state.works.find(g); it != state.works.end()) members.push_back(&it->second);
  // Classes are formed from pairs and redirects alone, so a group can hold ids that have no work.
  if (members.empty()) return std::nullopt;
  EntityState target;
  target.id = canonical_work_id(state, id);
  bool has_published = false;
  for (const EntityState* m : members)
    if (!string_is(*m, "type", "preprint") && !has_preprint_doi(*m) && !string_is(*m, "type", "document") &&
        m->fields.count("container-title"))
      has_published = true;
  // A "document" counts as a preprint only beside a member that looks published, meaning one with
  // a container title; otherwise it is a main version.
  std::vector<const EntityState*> preprints, mains;
  for (const EntityState* m : members) {
    bool pre = string_is(*m, "type", "preprint") || has_preprint_doi(*m) ||
               (string_is(*m, "type", "document") && has_published);
    (pre ? preprints : mains).push_back(m);
  }
  if (preprints.empty() || mains.empty()) {
    merge_work_fields(members, target, {});
  } else {
    // Preprint fields form the base. DOI and URL are held back so that the published work is not
    // cited with a preprint's address; they go into "_related" below.
    merge_work_fields(preprints, target, {"DOI", "URL"});
    EntityState published;
    merge_work_fields(mains, published, {});
    std::optional<std::string> published_doi;
    if (const std::string* doi = string_field(published, "DOI")) published_doi = *doi;
    // Stamps are not compared here: a published title stamped 5 replaces a preprint title stamped
    // 9.
    for (const auto& [name, value] : published.fields) {
      target.fields[name] = value;
      if (auto s = published.stamps.find(name); s != published.stamps.end()) target.stamps[name] = s->second;
    }
    // When the versions were declared the same: the latest "same" pair inside the group.
    std::optional<Hlc> standing;
    for (const auto& [pid, pair] : state.pairs) {
      if (pair.deleted || !string_is(pair, "relation", "same")) continue;
      auto ids = pair_ids(pid);
      if (!ids || std::find(group.begin(), group.end(), ids->first) == group.end() ||
          std::find(group.begin(), group.end(), ids->second) == group.end())
        continue;
      auto s = pair.stamps.find("relation");
      if (s != pair.stamps.end() && (!standing || !(s->second < *standing))) standing = s->second;
    }
    // A hand edit on a preprint beats the published value only if it is later than both the
    // pairing and that value. With the pair at 10 and the published field at 5, an edit at 12 wins
    // and one at 8 does not. A class joined by redirects alone has no such stamp, so the published
    // values stay.
    if (standing) {
      EntityState view;
      merge_work_fields(preprints, view, {"DOI", "URL"});
      for (const auto& [name, value] : view.fields) {
        auto s = view.stamps.find(name);
        if (s == view.stamps.end() || !view.edited.count(name) || !(*standing < s->second)) continue;
        auto t = target.stamps.find(name);
        if (t != target.stamps.end() && !(t->second < s->second)) continue;
        target.fields[name] = value;
        target.stamps[name] = s->second;
      }
    }
    std::vector<Value> related;
    std::optional<Hlc> related_stamp;
    for (const EntityState* p : preprints) {
      if (auto rel = preprint_relation(*p, published_doi)) related.push_back(std::move(*rel));
      for (const char* f : {"DOI", "URL"})
        if (auto s = p->stamps.find(f); s != p->stamps.end() && (!related_stamp || !(s->second < *related_stamp)))
          related_stamp = s->second;
    }
    if (!related.empty()) {
      target.fields["_related"] = Value::array(std::move(related));
      if (related_stamp) target.stamps["_related"] = *related_stamp;
    }
    // Here the keys are a union rather than the latest list, so the work can be found by the keys
    // of any version. Main versions come first and duplicates are dropped.
    std::vector<Value> keys;
    for (const auto* list : {&mains, &preprints})
      for (const EntityState* m : *list) {
        auto k = m->fields.find("keys");
        if (k == m->fields.end() || !k->second.is_array()) continue;
        for (const auto& item : k->second.items())
          if (std::find(keys.begin(), keys.end(), item) == keys.end()) keys.push_back(item);
      }
    if (!keys.empty()) target.fields["keys"] = Value::array(std::move(keys));
  }
  // One deleted member marks the whole resolved work as deleted, which keeps it out of the key
  // index.
  for (const EntityState* m : members)
    if (m->deleted) target.deleted = true;
  return target;
}

KeyIndex library_key_index(const LibraryState& state) {
  KeyIndex index;
  for (const auto& [id, work] : state.works) {
    auto r = resolve_work(state, id);
    if (!r || r->deleted) continue;
    auto k = r->fields.find("keys");
    if (k == r->fields.end() || !k->second.is_array()) continue;
    for (const auto& item : k->second.items()) {
      const Value* kind = item.find("kind");
      const Value* value = item.find("value");
      if (!item.is_object() || !kind || !value || !kind->is_string() || !value->is_string()) continue;
      // Members of one class write the same canonical id again, which changes nothing. When
      // separate works share a key, the one with the greatest id wins, as the works are walked in
      // id order.
      index[{kind->as_string(), value->as_string()}] = canonical_work_id(state, id);
    }
  }
  return index;
}

}  // namespace quelt::cite
