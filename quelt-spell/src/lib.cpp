/*
 * Keeps loaded dictionaries in a map by code, on top of the built-in rows and a store of packs on
 * disk. Checking and suggesting go through one loader, which builds a checker at first use, adds
 * the language's personal words and keeps it for later calls. A new personal word goes to the
 * store and to the loaded checkers of its language. Installing or removing a pack drops the loaded
 * copy, so the next use starts afresh. The free functions split tags into language and region and
 * choose the nearest code.
 */
#include "lib.hpp"

#include <algorithm>
#include <cstdlib>

namespace quelt::spell {

namespace {

// Only A to Z change, whatever the process locale is, so the same tag always gives the same key;
// other bytes pass through.
std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string ascii_upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// A variable's value when it is set and valid UTF-8.
std::optional<std::string> variable(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !is_utf8(v)) return std::nullopt;
  return std::string(v);
}

// Decides between regions when nothing better is known: plain "pt" prefers "pt-PT" to "pt-BR". A
// language outside the table gives an empty view.
std::string_view default_region(std::string_view language) {
  static constexpr std::pair<std::string_view, std::string_view> table[] = {
      {"en", "US"}, {"pt", "PT"}, {"de", "DE"}, {"fr", "FR"}, {"es", "ES"}, {"nl", "NL"}};
  for (auto [l, r] : table)
    if (l == language) return r;
  return {};
}

}  // namespace

std::string language_of(std::string_view tag) {
  tag = trim_white_space(tag);
  // Without a separator the whole tag is the language. "en_GB.UTF-8" gives "en".
  return ascii_lower(tag.substr(0, tag.find_first_of("-._")));
}

std::string region_of(std::string_view tag) {
  tag = trim_white_space(tag);
  // The encoding must go before the search for a separator, or "en.UTF-8" would yield the region
  // "8".
  tag = tag.substr(0, tag.find('.'));
  std::size_t start = tag.find_first_of("-_");
  if (start == std::string_view::npos) return {};
  std::string_view rest = tag.substr(start + 1);
  return ascii_upper(rest.substr(0, rest.find_first_of("-_")));
}

std::string dictionary_locale() {
  // A variable that is empty or not valid UTF-8 is passed over like one that is not set.
  for (const char* name : {"LC_ALL", "LC_MESSAGES"})
    if (auto v = variable(name); v && !v->empty()) return *v;
  return variable("LANG").value_or("");
}

std::string_view state_name(DictionaryState state) {
  switch (state) {
    case DictionaryState::Bundled: return "bundled";
    case DictionaryState::Installed: return "installed";
    case DictionaryState::Available: return "available";
  }
  return "bundled";
}

// Both sides are split the same way, so "en_GB.UTF-8" finds "en-GB". A tag without a region
// matches just a code without one, and the first match in the list wins.
std::optional<std::string> find_code(const std::vector<std::string>& candidates, std::string_view tag) {
  const std::string language = language_of(tag), region = region_of(tag);
  for (const auto& c : candidates)
    if (language_of(c) == language && region_of(c) == region) return c;
  return std::nullopt;
}

// Goes from the closest match to the loosest, within one language. With "en-US" and "en-GB" on
// offer, "en" under the locale "en_GB.UTF-8" gives "en-GB", while "en-AU" finds no such region and
// no bare "en", and ends at the default "en-US".
std::optional<std::string> pick_dictionary(const std::vector<std::string>& codes, std::string_view wanted,
                                           std::string_view locale) {
  const std::string language = language_of(wanted);
  if (language.empty()) return std::nullopt;
  std::vector<std::string> candidates;
  for (const auto& c : codes)
    if (language_of(c) == language) candidates.push_back(c);
  if (candidates.empty()) return std::nullopt;
  const std::string region = region_of(wanted);
  // The locale has a say only when the wanted tag names no region and both share a language; an
  // explicit region is not overruled by it.
  if (!region.empty()) {
    if (auto c = find_code(candidates, wanted)) return c;
  } else if (language_of(locale) == language && !region_of(locale).empty()) {
    if (auto c = find_code(candidates, language + "-" + region_of(locale))) return c;
  }
  if (auto c = find_code(candidates, language)) return c;
  if (auto r = default_region(language); !r.empty())
    if (auto c = find_code(candidates, language + "-" + std::string(r))) return c;
  // The order of `codes` decides here: "de-AT" with "de-CH" as the sole German code gives "de-CH".
  return candidates.front();
}

bool gpl_switch_from_environment() {
  const char* v = std::getenv("QUELT_SPELL_GPL");
  return v && std::string_view(v) == "1";
}

SpellingService::SpellingService(std::filesystem::path root, bool gpl) : root_(std::move(root)), gpl_(gpl) {}

// The pointer leads into the map, whose nodes do not move when others are added. It ends when this
// code is removed or installed again, so callers should not keep it across those calls.
std::expected<Checker*, std::string> SpellingService::load_dictionary(std::string_view code) {
  if (auto it = dictionaries_.find(code); it != dictionaries_.end()) return &it->second;
  // Declared outside the branch because the views may point into it and must hold until the
  // checker is built.
  PackTexts pack;
  std::string_view affix, words;
  // A built-in code is found first, so a pack with the same code in the store is not read.
  if (const BuiltinDictionary* b = find_builtin(code)) {
    affix = b->affix;
    words = b->words;
  } else {
    auto read = read_pack(store(), code);
    if (!read) return std::unexpected(read.error());
    pack = std::move(*read);
    affix = pack.affix;
    words = pack.words;
  }
  auto built = Checker::build(affix, words);
  if (!built) return std::unexpected("the " + std::string(code) + " dictionary is not readable: " + built.error());
  // Personal words belong to the language and not to the code, so "en-US" and "en-GB" share them.
  for (const auto& word : read_personal_words(store(), language_of(code))) built->add(word);  // a refusal is skipped
  auto [it, _] = dictionaries_.emplace(std::string(code), std::move(*built));
  return &it->second;
}

// The answers stand in the order of `words`, one for each. A dictionary that cannot be loaded
// fails the whole call, even when `words` is empty.
std::expected<std::vector<bool>, std::string> SpellingService::check_words(std::string_view code,
                                                                           const std::vector<std::string>& words) {
  auto checker = load_dictionary(code);
  if (!checker) return std::unexpected(checker.error());
  std::vector<bool> known;
  known.reserve(words.size());
  for (const auto& w : words) known.push_back((*checker)->check(w));
  return known;
}

std::expected<std::vector<std::string>, std::string> SpellingService::suggest_words(std::string_view code,
                                                                                   const std::string& word,
                                                                                   std::size_t limit) {
  auto checker = load_dictionary(code);
  if (!checker) return std::unexpected(checker.error());
  // An overlong word gives an empty list and no error, but only after loading, so an unreadable
  // dictionary is still reported.
  if (word.size() > kLongestSuggestedWord) return std::vector<std::string>{};
  auto all = (*checker)->suggest(word);
  // Resizing without the test would pad a short list with empty strings.
  if (all.size() > limit) all.resize(limit);
  return all;
}

std::expected<void, std::string> SpellingService::add_personal_word(std::string_view code, std::string_view word) {
  std::string_view trimmed = trim_white_space(word);
  // The white space test runs on the trimmed text, so " foo " is taken as "foo" and "foo bar" is
  // refused. A slash starts the flags in Hunspell's word lists.
  if (trimmed.empty() || contains_white_space(trimmed) || trimmed.find('/') != std::string_view::npos ||
      !is_utf8(trimmed))
    return std::unexpected(std::string("that is not a word to add"));
  const std::string language = language_of(code);
  // The store comes first: if the append fails, the loaded checkers have not changed and memory
  // does not run ahead of the disk.
  if (auto appended = append_personal_word(store(), language, trimmed); !appended) return appended;
  const std::string w(trimmed);
  // Dictionaries that are not loaded yet pick the word up from the store when they are.
  for (auto& [c, checker] : dictionaries_)
    if (language_of(c) == language) checker.add(w);  // a refusal leaves that dictionary as it was
  return {};
}

std::expected<void, std::string> SpellingService::remove_dictionary(std::string_view code) {
  if (find_builtin(code)) return std::unexpected(std::string("a built-in dictionary cannot be removed"));
  // The loaded copy goes before the pack does, so it is dropped even if the removal then fails.
  if (auto it = dictionaries_.find(code); it != dictionaries_.end()) dictionaries_.erase(it);
  return remove_pack(store(), code);
}

std::expected<void, std::string> SpellingService::install_dictionary(const ManifestEntry& entry, std::string_view bytes) {
  // The switch guards installing, and below it hides offers; loading does not look at it, so a
  // pack already in the store still works.
  if (entry.gpl && !gpl_)
    return std::unexpected("the " + entry.name + " dictionary is under the GPL and is not offered yet");
  if (auto installed = install_pack(store(), entry, bytes); !installed) return installed;
  // Dropped only after a successful install, so a failed one leaves the loaded dictionary in use.
  if (auto it = dictionaries_.find(entry.code); it != dictionaries_.end()) dictionaries_.erase(it);
  return {};
}

std::vector<std::string> SpellingService::dictionary_codes() const {
  std::vector<std::string> codes;
  for (const auto& b : builtin_dictionaries()) codes.emplace_back(b.code);
  for (auto& c : installed_codes(store())) codes.push_back(std::move(c));
  return codes;
}

std::optional<std::string> SpellingService::dictionary_licence(std::string_view code) const {
  if (const BuiltinDictionary* b = find_builtin(code)) return std::string(b->licence_text);
  return pack_licence_text(store(), code);
}

std::optional<std::string> SpellingService::resolve_dictionary(std::string_view wanted, std::string_view locale) const {
  return pick_dictionary(dictionary_codes(), wanted, locale);
}

// A null `entries` means there is no list, which leaves the built-in rows and the installed packs.
// Otherwise the list's rows stand between them, in the list's own order.
std::vector<DictionaryInfo> SpellingService::list_languages(const std::vector<ManifestEntry>* entries) const {
  std::vector<DictionaryInfo> rows;
  for (const auto& b : builtin_dictionaries())
    rows.push_back({std::string(b.code), std::string(b.name), std::string(b.licence), false, 0, DictionaryState::Bundled});
  const auto installed = installed_codes(store());
  if (entries) {
    for (const auto& e : *entries) {
      bool is_installed = std::find(installed.begin(), installed.end(), e.code) != installed.end();
      // With the switch off, a GPL entry is hidden only while it is not installed.
      if (!is_installed && e.gpl && !gpl_) continue;
      rows.push_back({e.code, e.name, e.licence, e.gpl, is_installed ? pack_size(store(), e.code) : e.size,
                      is_installed ? DictionaryState::Installed : DictionaryState::Available});
    }
  }
  for (const auto& code : installed) {
    // Keeps a pack already named above from getting a second row; without a list, this loop is
    // where installed packs come in.
    bool listed = std::any_of(rows.begin(), rows.end(), [&](const DictionaryInfo& r) { return r.code == code; });
    if (listed) continue;
    rows.push_back({code, code, pack_display_name(store(), code).value_or(""), false, pack_size(store(), code),
                    DictionaryState::Installed});
  }
  return rows;
}

}  // namespace quelt::spell
