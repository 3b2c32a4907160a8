// The spelling commands: the service behind its lock, the dictionary list cache, the
// list and download over the network, and the web view's own checker's dictionary.
//
// `Shared` holds the service (behind the service lock) and the last accepted dictionary
// list (behind the list lock); the two are never held together, and neither while the
// network is used. Poisoned, they answer "the spelling dictionaries are not available"
// and "the dictionary list is busy".
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quelt-spell/src/download.hpp"
#include "quelt-spell/src/lib.hpp"
#include "src/command.hpp"
#include "src/poison.hpp"

namespace tavlen {

inline constexpr const char* kSpellingUnavailable = "the spelling dictionaries are not available";
inline constexpr const char* kDictionaryListBusy = "the dictionary list is busy";

struct Shared {
  Shared(quelt::spell::SpellingService service, quelt::spell::DictionarySite site);
  std::shared_ptr<PoisonMutex<quelt::spell::SpellingService>> service;
  std::shared_ptr<PoisonMutex<std::optional<quelt::spell::Manifest>>> list;
  quelt::spell::DictionarySite site;  // fixed at start-up
};

// The spelling root: $XDG_STATE_HOME/Morsund (the suite's state folder); none without one.
std::filesystem::path spelling_root();
// The built-in dictionary site (a build setting), with the system's roots.
quelt::spell::DictionarySite builtin_dictionary_site();

// The bodies, callable directly by tests.
quelt::json::Value languages_reply_json(const std::vector<quelt::spell::DictionaryInfo>& rows, bool online,
                                        const std::optional<std::string>& message);
[[nodiscard]] Reply list_dictionaries(Shared& shared, bool refresh);
[[nodiscard]] Reply download_dictionary(Shared& shared, const std::string& code);

// The web view's own checker: which system Hunspell dictionary serves `lang`.
struct SpellCheckingReply {
  bool enabled = false;
  std::vector<std::string> languages;  // at most one
};
std::vector<std::string> system_dictionary_candidates(const std::string& lang, const std::optional<std::string>& locale);
std::vector<std::filesystem::path> system_dictionary_folders();
SpellCheckingReply find_system_dictionary(const std::string& lang, bool enabled, const std::optional<std::string>& locale,
                                          const std::vector<std::filesystem::path>& folders);
// LC_ALL, LC_MESSAGES, LANG: the first that is set, even to an empty value.
std::optional<std::string> web_view_locale();

void register_spelling_commands();
void install_spelling_services(Services& services);
// With --automation only: the dictionary site and its CA from TAVLEN_TEST_DICTIONARY_SITE
// and TAVLEN_TEST_DICTIONARY_CA, so end-to-end tests can reach a fake site.
void use_test_dictionary_site(Services& services);

}  // namespace tavlen
