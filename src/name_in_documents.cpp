/*
 * Chooses and cleans the name that goes into saved documents. document_author_name ranks the
 * candidates and sends the chosen one through normalize_display_name; its shorter overload first
 * collects the system sources itself. The preview takes that same path with the switch held on, so
 * both give the same name for the same account and system. The passwd entry and the environment
 * are read anew on each collection.
 */
#include "name_in_documents.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "settings.hpp"
#include "unicode_text.hpp"

namespace tavlen {

std::optional<std::string> normalize_display_name(std::string_view text) {
  std::string out;
  std::size_t count = 0;  // scalar values in `out`
  bool pending_space = false;
  for (std::size_t pos = 0; pos < text.size() && count < 255;) {
    auto c = next_code_point(text, pos).value_or(U'\uFFFD');
    if (is_white_space(c) || is_control(c)) {
      // A space is only noted here and written before the next visible character, so leading and
      // trailing runs vanish: "  Ann \t Lee " gives "Ann Lee".
      pending_space = !out.empty();
      continue;
    }
    if (pending_space) {
      out += ' ';
      pending_space = false;
      // The joining space counts towards the 255; when it is the last one allowed, c is dropped.
      if (++count == 255) break;
    }
    append_utf8(out, c);
    ++count;
  }
  // A cut right after a joining space leaves it at the end.
  while (!out.empty() && out.back() == ' ') out.pop_back();
  if (out.empty()) return std::nullopt;
  return out;
}

std::optional<std::string> login_name_from_env() {
  for (const char* name : {"USER", "LOGNAME", "USERNAME"}) {
    const char* value = std::getenv(name);
    if (!value || !is_valid_utf8(value)) continue;
    std::string trimmed = trim_white_space(value);
    if (trimmed.empty()) return std::nullopt;
    return trimmed;
  }
  return std::nullopt;
}

std::optional<std::string> system_display_name() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when it has no fixed limit, hence the fallback size.
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  struct passwd pw {};
  struct passwd* found = nullptr;
  // getpwuid_r returns its error number directly; ERANGE means the buffer is too small, so it
  // doubles until it reaches 1 MiB.
  while (getpwuid_r(getuid(), &pw, buffer.data(), buffer.size(), &found) == ERANGE && buffer.size() < (1u << 20))
    buffer.resize(buffer.size() * 2);
  if (!found || !pw.pw_gecos) return std::nullopt;
  // The fields of pw point into buffer, so the result must be a copy that outlives it.
  return full_name_from_gecos(pw.pw_gecos, pw.pw_name ? pw.pw_name : "");
}

std::optional<std::string> full_name_from_gecos(std::string_view gecos, std::string_view login) {
  gecos = gecos.substr(0, gecos.find(','));
  std::string full;
  for (char c : gecos) {
    if (c != '&') {
      full += c;
      continue;
    }
    // Only an ASCII first letter is raised: "& Smith,Room 4" with login "ann" gives "Ann Smith".
    std::string name(login);
    if (!name.empty() && name[0] >= 'a' && name[0] <= 'z') name[0] = static_cast<char>(name[0] - 'a' + 'A');
    full += name;
  }
  std::string trimmed = trim_white_space(lossy_utf8(full));
  if (trimmed.empty()) return std::nullopt;
  return trimmed;
}

NameSources current_name_sources() { return {system_display_name(), login_name_from_env()}; }

std::optional<std::string> document_author_name(bool on, const std::optional<std::string>& account_name,
                                                 const NameSources& sources) {
  if (!on) return std::nullopt;
  // An account name that cleans to nothing falls through to the system sources.
  if (account_name)
    if (auto name = normalize_display_name(*account_name)) return name;
  // A system name that is there wins even when it cleans to nothing.
  const auto& chosen = sources.system_display ? sources.system_display : sources.login;
  if (!chosen) return std::nullopt;
  return normalize_display_name(*chosen);
}

std::optional<std::string> document_author_name(bool on, const std::optional<std::string>& account_name) {
  // Returning here spares the passwd lookup when the switch is off.
  if (!on) return std::nullopt;
  return document_author_name(on, account_name, current_name_sources());
}

std::optional<std::string> name_in_documents_preview(AppHandle& app) {
  return document_author_name(true, account_display_name(load_settings(app)));
}

namespace bodies {

Reply name_in_documents_preview(const Args&, CallContext& ctx) {
  // Qualified because the body's own name hides the outer function.
  auto name = tavlen::name_in_documents_preview(*ctx.app);
  return reply_value(name ? quelt::json::Value(*name) : quelt::json::Value());
}

}  // namespace bodies

}  // namespace tavlen
