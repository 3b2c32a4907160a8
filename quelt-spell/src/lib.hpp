// The spelling service: the loaded dictionaries, checking, suggesting, personal words,
// removing and installing packs, and the dictionary rows and language choice.
//
// The service is not locked here: the host keeps it behind its service lock and calls
// every operation with that lock held. Sentences:
//   "the {code} dictionary is not readable: {why}", "that is not a word to add",
//   "a built-in dictionary cannot be removed",
//   "the {name} dictionary is under the GPL and is not offered yet",
//   and the store's sentences unchanged.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "builtin.hpp"
#include "checker.hpp"
#include "manifest.hpp"
#include "store.hpp"

namespace quelt::spell {

inline constexpr std::size_t kLongestSuggestedWord = 360;  // bytes of UTF-8

// Trimmed, cut before the first "-", "." or "_", lower-cased.
std::string language_of(std::string_view tag);
// Trimmed, cut before the first "."; the part after the first "-" or "_" up to the next; upper-cased.
std::string region_of(std::string_view tag);

// The locale for choosing a dictionary: the first of LC_ALL and LC_MESSAGES set to a
// non-empty value, else LANG, else empty.
std::string dictionary_locale();

enum class DictionaryState { Bundled, Installed, Available };
std::string_view state_name(DictionaryState state);  // "bundled", "installed", "available"

struct DictionaryInfo {
  std::string code;
  std::string name;
  std::string licence;
  bool gpl = false;
  std::uint64_t size = 0;
  DictionaryState state = DictionaryState::Bundled;
};

std::optional<std::string> find_code(const std::vector<std::string>& candidates, std::string_view tag);
std::optional<std::string> pick_dictionary(const std::vector<std::string>& codes, std::string_view wanted,
                                           std::string_view locale);

// The GPL switch: QUELT_SPELL_GPL is exactly "1".
bool gpl_switch_from_environment();

class SpellingService {
 public:
  SpellingService(std::filesystem::path root, bool gpl);

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path store() const { return root_ / "dictionaries"; }
  bool gpl() const { return gpl_; }
  bool is_loaded(std::string_view code) const { return dictionaries_.contains(std::string(code)); }

  [[nodiscard]] std::expected<Checker*, std::string> load_dictionary(std::string_view code);
  [[nodiscard]] std::expected<std::vector<bool>, std::string> check_words(std::string_view code, const std::vector<std::string>& words);
  [[nodiscard]] std::expected<std::vector<std::string>, std::string> suggest_words(std::string_view code, const std::string& word,
                                                                     std::size_t limit);
  [[nodiscard]] std::expected<void, std::string> add_personal_word(std::string_view code, std::string_view word);
  [[nodiscard]] std::expected<void, std::string> remove_dictionary(std::string_view code);
  [[nodiscard]] std::expected<void, std::string> install_dictionary(const ManifestEntry& entry, std::string_view bytes);

  // Built-in codes, then the installed packs in byte order (read from disk each call).
  std::vector<std::string> dictionary_codes() const;
  std::optional<std::string> dictionary_licence(std::string_view code) const;
  std::optional<std::string> resolve_dictionary(std::string_view wanted, std::string_view locale) const;
  std::vector<DictionaryInfo> list_languages(const std::vector<ManifestEntry>* entries) const;

 private:
  std::filesystem::path root_;
  std::map<std::string, Checker, std::less<>> dictionaries_;
  bool gpl_;
};

}  // namespace quelt::spell
