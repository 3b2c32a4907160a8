/*
 * Answers the page's spelling commands and finds a system dictionary for the web view's own
 * checker. Commands on words and installed dictionaries take the service lock out of `Shared` and
 * call the service, the slower ones on the blocking pool. Listing and downloading also use the
 * cached dictionary list: they lock it briefly, release it, use the network, then lock again to
 * store or install the result. The system dictionary search uses none of this state; it turns a
 * language and a locale into file names and looks for them in a list of folders.
 */
#include "spelling.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

#include "app_folders.hpp"
#include "quelt-container/src/user_folders.hpp"
#include "build_facts.hpp"
#include "runtime.hpp"

#ifndef TAVLEN_DICTIONARY_SITE
// Only a fallback: a build that defines the macro itself keeps its own value.
#define TAVLEN_DICTIONARY_SITE "https://www.morsund.org"
#endif

namespace tavlen {

namespace fs = std::filesystem;
namespace spell = quelt::spell;
using quelt::json::Value;

// The service and the list sit behind shared pointers, so a job on the blocking pool can hold the
// service by itself. The list starts without a value, which means that none has been fetched yet.
Shared::Shared(spell::SpellingService s, spell::DictionarySite site_)
    : service(std::make_shared<PoisonMutex<spell::SpellingService>>(std::in_place, std::move(s))),
      list(std::make_shared<PoisonMutex<std::optional<spell::Manifest>>>()),
      site(std::move(site_)) {}

fs::path spelling_root() { return suite_state_folder().value_or(fs::path()); }

spell::DictionarySite builtin_dictionary_site() {
  spell::DictionarySite site;
  site.origin = TAVLEN_DICTIONARY_SITE;
  site.user_agent = "Morsund/" + std::string(app_version());
  return site;
}

namespace {

Value text_list(const std::vector<std::string>& texts) {
  Value out = Value::array();
  for (const auto& t : texts) out.push(Value(t));
  return out;
}

Value optional_text(const std::optional<std::string>& text) { return text ? Value(*text) : Value(); }

// Runs `work` with the service lock held, on the blocking pool.
template <class F>
[[nodiscard]] Reply with_service_blocking(const std::shared_ptr<PoisonMutex<spell::SpellingService>>& service, F work) {
  // The lock is taken inside the job, so a wait for it holds up a thread of the blocking pool and
  // not a worker. The captured pointer keeps the service alive until the job ends.
  auto done = run_blocking([service, work = std::move(work)]() -> Reply {
    auto guard = service->lock();
    if (!guard) return std::unexpected(std::string(kSpellingUnavailable));
    return work(**guard);
  });
  // Two layers of failure: the outer one means that the job threw or never ran, the inner Reply is
  // what the job itself answered.
  if (!done) return std::unexpected(done.error());
  return std::move(*done);
}

[[nodiscard]] std::expected<Shared*, std::string> shared_of(CallContext& ctx) { return ctx.service<Shared>("shared"); }

// nullopt has two meanings. If `error` was filled, the lock could not be used; if it is untouched,
// there is no list yet. The caller must therefore pass in an empty string.
std::optional<std::vector<spell::ManifestEntry>> cached_entries(Shared& shared, std::string& error) {
  auto guard = shared.list->lock();
  if (!guard) {
    error = kDictionaryListBusy;
    return std::nullopt;
  }
  if (!**guard) return std::nullopt;
  return (**guard)->dictionaries;
}

// Empty text is refused, so a tag such as "en_" yields no region.
bool ascii_letters(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  return true;
}

// Changes ASCII letters only and, unlike std::tolower, does not depend on the process locale.
std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

}  // namespace

Value languages_reply_json(const std::vector<spell::DictionaryInfo>& rows, bool online,
                           const std::optional<std::string>& message) {
  Value list = Value::array();
  for (const auto& r : rows) {
    list.push(Value::object({{"code", Value(r.code)},
                             {"name", Value(r.name)},
                             {"licence", Value(r.licence)},
                             {"gpl", Value(r.gpl)},
                             {"size", Value(r.size)},
                             {"state", Value(spell::state_name(r.state))}}));
  }
  return Value::object({{"languages", std::move(list)}, {"online", Value(online)}, {"message", optional_text(message)}});
}

Reply list_dictionaries(Shared& shared, bool refresh) {
  std::string busy;
  bool cached = false;
  {
    // The block ends the lock before the fetch below; otherwise a slow network would hold up every
    // other user of the list.
    auto guard = shared.list->lock();
    if (!guard) return std::unexpected(std::string(kDictionaryListBusy));
    cached = (*guard)->has_value();
  }
  std::optional<std::string> message;
  if (refresh || !cached) {
    auto fetched = spell::fetch_dictionary_list(shared.site);
    if (!fetched) {
      // A failed fetch does not fail the command. Its text goes into the reply, and a list fetched
      // earlier stays in the cache and is still shown.
      message = fetched.error();
    } else {
      auto guard = shared.list->lock();
      if (!guard) return std::unexpected(std::string(kDictionaryListBusy));
      **guard = std::move(*fetched);
    }
  }
  auto entries = cached_entries(shared, busy);
  if (!busy.empty()) return std::unexpected(busy);
  std::vector<spell::DictionaryInfo> rows;
  {
    auto guard = shared.service->lock();
    if (!guard) return std::unexpected(std::string(kSpellingUnavailable));
    // A null pointer tells the service that there is no list to merge in.
    rows = (*guard)->list_languages(entries ? &*entries : nullptr);
  }
  // `online` means that a list is at hand and no fetch failed in this call. A cached list used
  // without a fetch counts as online; a failed refresh gives false, even though the rows still
  // draw on the old list.
  return reply_value(languages_reply_json(rows, !message && entries.has_value(), message));
}

Reply download_dictionary(Shared& shared, const std::string& code) {
  std::optional<spell::Manifest> list;
  {
    auto guard = shared.list->lock();
    if (!guard) return std::unexpected(std::string(kDictionaryListBusy));
    // A copy, so the lock can go before the network is used and `found` below points into memory
    // that no other thread changes.
    list = **guard;
  }
  if (!list) {
    auto fetched = spell::fetch_dictionary_list(shared.site);
    if (!fetched) return std::unexpected(fetched.error());
    list = std::move(*fetched);
    auto guard = shared.list->lock();
    // Copied, not moved: `list` is still searched below.
    if (!guard) return std::unexpected(std::string(kDictionaryListBusy));
    **guard = *list;
  }
  const spell::ManifestEntry* found = spell::find_manifest_entry(*list, code);
  if (!found) return std::unexpected("There is no " + code + " dictionary to download.");
  const spell::ManifestEntry entry = *found;
  // Tested before the download, so a pack that may not be offered costs no network traffic.
  if (entry.gpl) {
    auto guard = shared.service->lock();
    if (!guard) return std::unexpected(std::string(kSpellingUnavailable));
    if (!(*guard)->gpl()) return std::unexpected("The " + entry.name + " dictionary is not offered yet.");
  }
  auto bytes = spell::fetch_from_dictionary_site(shared.site, entry.url, spell::pack_limit(entry));
  if (!bytes) return std::unexpected(bytes.error());
  // Locked again only now that the bytes are here, so spell checks can go on during the download.
  auto guard = shared.service->lock();
  if (!guard) return std::unexpected(std::string(kSpellingUnavailable));
  if (auto installed = (*guard)->install_dictionary(entry, *bytes); !installed) return std::unexpected(installed.error());
  return reply_null();
}

// ---------------------------------------------------------------- the web view's checker

std::optional<std::string> web_view_locale() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(name);
    // A value that is not UTF-8 is passed over and the next name is tried.
    if (v && spell::is_utf8(v)) return std::string(v);
  }
  return std::nullopt;
}

// Gives file names without their ending, best match first. For "en-GB" with the locale
// "en_AU.UTF-8" the steps add en_GB, en_AU, en_US, en_GB, en_EN and en; the repeated en_GB is
// dropped, which leaves five.
std::vector<std::string> system_dictionary_candidates(const std::string& lang, const std::optional<std::string>& locale) {
  std::string tag(spell::trim_white_space(lang));
  for (char& c : tag)
    if (c == '-') c = '_';
  std::vector<std::string> parts;
  // Runs at least once, so parts[0] exists even for an empty tag. After a trailing "_", `at`
  // equals the length, which substr allows and answers with an empty part.
  for (std::size_t at = 0;;) {
    std::size_t end = tag.find('_', at);
    parts.push_back(tag.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  // Only letters reach a file name: a page-sent "../" names no folder.
  const std::string language = lower(parts[0]);
  if (!ascii_letters(language)) return {};
  std::vector<std::string> out;
  if (parts.size() > 1 && ascii_letters(parts[1])) out.push_back(language + "_" + upper(parts[1]));
  if (locale) {
    std::string head = locale->substr(0, locale->find('.'));
    std::string low = lower(head);
    // The locale helps only if it is for the same language and names a region. "C" is too short,
    // and "de_DE@euro" leaves "DE@euro", which the letter test refuses.
    if (low.size() > language.size() && low.starts_with(language + "_")) {
      std::string rest = head.substr(language.size() + 1);
      if (ascii_letters(rest)) out.push_back(language + "_" + upper(rest));
    }
  }
  static const std::pair<std::string_view, std::vector<std::string_view>> defaults[] = {
      {"en", {"US", "GB"}}, {"pt", {"PT", "BR"}}, {"de", {"DE", "AT", "CH"}},
      {"fr", {"FR", "CA", "BE"}}, {"es", {"ES", "MX"}}, {"nl", {"NL", "BE"}}};
  for (const auto& [l, regions] : defaults)
    if (l == language)
      for (auto r : regions) out.push_back(language + "_" + std::string(r));
  // Serves languages outside the table whose region repeats the code, as in it_IT.
  out.push_back(language + "_" + upper(language));
  out.push_back(language);
  std::vector<std::string> unique;
  // Keeps the first of each name and so the order of preference; sorting to remove repeats would
  // lose it.
  for (auto& c : out)
    if (std::find(unique.begin(), unique.end(), c) == unique.end()) unique.push_back(std::move(c));
  return unique;
}

std::vector<fs::path> system_dictionary_folders() {
  std::vector<fs::path> folders = {"/usr/share/hunspell", "/usr/share/myspell", "/usr/share/myspell/dicts",
                                   "/usr/local/share/hunspell"};
  if (auto data = quelt::container::base_folder(quelt::container::BaseFolder::Data)) {
    folders.push_back(*data / "enchant/hunspell");
    folders.push_back(*data / "hunspell");
  }
  return folders;
}

// Candidates are the outer loop, so a better match in the last folder beats a weaker one in the
// first. `enabled` is only passed through and does not affect the search.
SpellCheckingReply find_system_dictionary(const std::string& lang, bool enabled, const std::optional<std::string>& locale,
                                          const std::vector<fs::path>& folders) {
  SpellCheckingReply reply{enabled, {}};
  for (const auto& candidate : system_dictionary_candidates(lang, locale)) {
    for (const auto& folder : folders) {
      struct stat st {};
      // stat follows symbolic links, so a link to a regular file counts.
      if (::stat((folder / (candidate + ".dic")).c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        reply.languages.push_back(candidate);
        return reply;
      }
    }
  }
  return reply;
}

// ---------------------------------------------------------------- registration

void register_spelling_commands() {
  register_body("spell_check_words", [](const Args& args, CallContext& ctx) -> Reply {
    auto shared = shared_of(ctx);
    if (!shared) return std::unexpected(shared.error());
    return with_service_blocking((*shared)->service, [code = args.text("code"), words = args.text_list("words")](
                                                         spell::SpellingService& s) -> Reply {
      auto known = s.check_words(code, words);
      if (!known) return std::unexpected(known.error());
      std::string out = "[";
      // Builds the JSON array by hand, in the order of the results: true then false gives
      // [true,false].
      for (std::size_t i = 0; i < known->size(); ++i) out += (i ? "," : "") + std::string((*known)[i] ? "true" : "false");
      return out + "]";
    });
  });
  register_body("spell_suggest", [](const Args& args, CallContext& ctx) -> Reply {
    auto shared = shared_of(ctx);
    if (!shared) return std::unexpected(shared.error());
    return with_service_blocking((*shared)->service, [code = args.text("code"), word = args.text("word")](
                                                         spell::SpellingService& s) -> Reply {
      auto found = s.suggest_words(code, word, 5);
      if (!found) return std::unexpected(found.error());
      return reply_value(text_list(*found));
    });
  });
  register_body("spell_add", [](const Args& args, CallContext& ctx) -> Reply {
    auto shared = shared_of(ctx);
    if (!shared) return std::unexpected(shared.error());
    return with_service_blocking((*shared)->service, [code = args.text("code"), word = args.text("word")](
                                                         spell::SpellingService& s) -> Reply {
      if (auto added = s.add_personal_word(code, word); !added) return std::unexpected(added.error());
      return reply_null();
    });
  });
  register_body("spell_remove", [](const Args& args, CallContext& ctx) -> Reply {
    auto shared = shared_of(ctx);
    if (!shared) return std::unexpected(shared.error());
    return with_service_blocking((*shared)->service, [code = args.text("code")](spell::SpellingService& s) -> Reply {
      if (auto removed = s.remove_dictionary(code); !removed) return std::unexpected(removed.error());
      return reply_null();
    });
  });
  register_body("spell_languages", [](const Args& args, CallContext& ctx) -> Reply {
    // Takes shared ownership of the whole `Shared`, since the job needs the list and the site as
    // well as the service.
    auto shared = ctx.services ? ctx.services->share<Shared>() : nullptr;
    if (!shared) return std::unexpected(ctx.missing_service("shared"));
    auto done = run_blocking([shared, refresh = args.boolean("refresh")] { return list_dictionaries(*shared, refresh); });
    if (!done) return std::unexpected(done.error());
    return std::move(*done);
  });
  register_body("spell_download", [](const Args& args, CallContext& ctx) -> Reply {
    auto shared = ctx.services ? ctx.services->share<Shared>() : nullptr;
    if (!shared) return std::unexpected(ctx.missing_service("shared"));
    auto done = run_blocking([shared, code = args.text("code")] { return download_dictionary(*shared, code); });
    if (!done) return std::unexpected(done.error());
    return std::move(*done);
  });
  register_body("spell_resolve", [](const Args& args, CallContext& ctx) -> Reply {
    auto shared = shared_of(ctx);
    if (!shared) return std::unexpected(shared.error());
    auto guard = (*shared)->service->lock();
    if (!guard) return std::unexpected(std::string(kSpellingUnavailable));
    const std::string& lang = args.text("lang");
    auto code = (*guard)->resolve_dictionary(lang, spell::dictionary_locale());
    // `code` is null when no dictionary fits; `wanted` is sent either way, so the page can still
    // tell which language was asked for.
    return reply_value(Value::object({{"code", optional_text(code)}, {"wanted", Value(spell::language_of(lang))}}));
  });
  register_body("spell_licence", [](const Args& args, CallContext& ctx) -> Reply {
    auto shared = shared_of(ctx);
    if (!shared) return std::unexpected(shared.error());
    auto guard = (*shared)->service->lock();
    if (!guard) return std::unexpected(std::string(kSpellingUnavailable));
    return reply_value(optional_text((*guard)->dictionary_licence(args.text("code"))));
  });
  register_body("set_spell_checking", [](const Args& args, CallContext&) -> Reply {
    auto reply = find_system_dictionary(args.text("lang"), args.boolean("enabled"), web_view_locale(),
                                        system_dictionary_folders());
    // An empty `languages` is how the page learns that no dictionary was found; `missing` is null
    // in every reply.
    return reply_value(Value::object(
        {{"enabled", Value(reply.enabled)}, {"languages", text_list(reply.languages)}, {"missing", Value()}}));
  });
}

void install_spelling_services(Services& services) {
  services.put(std::make_shared<Shared>(
      spell::SpellingService(spelling_root(), spell::gpl_switch_from_environment()), builtin_dictionary_site()));
}

// Without an origin nothing changes. Otherwise the built-in site is the base, so its user agent
// stays and only the origin and the CA file differ. The new `Shared` has its own service and an
// empty list.
void use_test_dictionary_site(Services& services) {
  const char* origin = std::getenv("TAVLEN_TEST_DICTIONARY_SITE");
  if (!origin || !*origin) return;
  auto site = builtin_dictionary_site();
  site.origin = origin;
  if (const char* ca = std::getenv("TAVLEN_TEST_DICTIONARY_CA")) site.ca_file = ca;
  services.put(std::make_shared<Shared>(
      spell::SpellingService(spelling_root(), spell::gpl_switch_from_environment()), std::move(site)));
}

}  // namespace tavlen
