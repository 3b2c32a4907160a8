// Replay: a library's state is what the entries of all its logs add up to, rebuilt on
// every command. Per entity and field the later stamp wins (equal stamps: the entry
// given later); purged works leave with what hangs off them; "same" pairs and
// "redirect_to" join ids into classes standing under their smallest id.
//
// Resolution turns a work id into the one work shown and cited: the fields of every
// member of its class merged, published versions over preprints.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "log.hpp"
#include "record.hpp"

namespace quelt::cite {

struct EntityState {
  std::string id;
  ValueMap fields;
  std::map<std::string, Hlc> stamps;
  std::set<std::string> edited;
  bool deleted = false;
};

struct LogAuthor {
  Hlc stamp;
  std::optional<std::string> name;
};

struct LibraryState {
  std::map<std::string, EntityState> works, collections, notes, attachments, memberships, pairs;
  std::set<std::string> purged;
  std::set<std::string> orphaned_blobs;
  std::map<std::string, std::vector<LogAuthor>> log_authors;
  std::map<std::string, std::string> canonical;
  std::map<std::string, std::vector<std::string>> same_groups;
  std::set<std::string> conflicted;
  std::uint64_t skipped = 0;
  // What reading the logs passed over (not part of the replay itself).
  std::uint64_t skipped_lines = 0;
  std::uint64_t skipped_files = 0;
};

[[nodiscard]] CiteResult<LibraryState> replay_library(const Library& library);
LibraryState replay_entries(const std::vector<Entry>& entries);
// The same, moving each entry's value into the state.
LibraryState replay_entries(std::vector<Entry>&& entries);

// Sameness classes: parent links with path compression; the root is the smallest id.
using Parents = std::unordered_map<std::string, std::string>;
void record_pair(Parents& parents, const std::string& a, const std::string& b);
std::string find_root(Parents& parents, const std::string& id);

std::string canonical_work_id(const LibraryState& state, const std::string& id);
std::vector<std::string> same_work_ids(const LibraryState& state, const std::string& id);
std::optional<std::string> log_author_at(const LibraryState& state, const Hlc& stamp);

// ---- resolution

std::optional<EntityState> resolve_work(const LibraryState& state, const std::string& id);
void merge_work_fields(const std::vector<const EntityState*>& sources, EntityState& target,
                       const std::vector<std::string_view>& skip);
std::optional<Value> preprint_relation(const EntityState& version, const std::optional<std::string>& published_doi);

struct KeyHash {
  std::size_t operator()(const std::pair<std::string, std::string>& k) const {
    return std::hash<std::string>()(k.first) * 31 + std::hash<std::string>()(k.second);
  }
};
using KeyIndex = std::unordered_map<std::pair<std::string, std::string>, std::string, KeyHash>;
KeyIndex library_key_index(const LibraryState& state);

}  // namespace quelt::cite
