// The name a save records as the last person to save the document: the signed-in
// account's name, else this login's full name from the passwd entry, else the login
// name from the environment; cleaned before use. The suite-wide switch that turns it
// off is `nameInDocuments` in prefs.json (suite_state.hpp).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "src/app.hpp"
#include "src/command.hpp"

namespace tavlen {

// Whitespace and control characters split the text; the words are joined by single
// spaces and cut to 255 characters. None when nothing is left.
std::optional<std::string> normalize_display_name(std::string_view text);

// The first of USER, LOGNAME, USERNAME that is set and valid UTF-8, trimmed; a blank
// one ends the search with none.
std::optional<std::string> login_name_from_env();
// This login's full name: the passwd entry's GECOS field up to its first comma, "&"
// standing for the login name with its first letter in capitals; trimmed.
std::optional<std::string> system_display_name();
std::optional<std::string> full_name_from_gecos(std::string_view gecos, std::string_view login);

struct NameSources {
  std::optional<std::string> system_display;
  std::optional<std::string> login;
};
NameSources current_name_sources();

// The recorded name: none when `on` is false; else the account name when it
// normalises to a name; else the system display name (or, without one, the login
// name), normalised.
std::optional<std::string> document_author_name(bool on, const std::optional<std::string>& account_name,
                                                 const NameSources& sources);
std::optional<std::string> document_author_name(bool on, const std::optional<std::string>& account_name);

// The name the next save would record with the switch on (the switch is not read).
std::optional<std::string> name_in_documents_preview(AppHandle& app);

namespace bodies {
[[nodiscard]] Reply name_in_documents_preview(const Args& args, CallContext& ctx);
}  // namespace bodies

}  // namespace tavlen
