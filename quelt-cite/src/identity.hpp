// Identity keys: short normalised texts computed from a CSL item alone, so that two
// works with an equal key (same kind and value) are known as one publication however
// they reached the library. Pure functions; a rule that does not apply gives nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "record.hpp"

namespace quelt::cite {

// The revision of these rules, stamped on every key they make.
inline constexpr std::uint32_t kKeying = 2;

// Keys in the order doi, arxiv, isbn, title-year-author, title-author.
std::vector<Key> identity_keys(const ValueMap& item);

std::optional<std::string> normalise_doi(std::string_view text);
std::optional<std::string> normalise_arxiv(std::string_view text);
std::optional<std::string> normalise_isbn(std::string_view text);
std::optional<std::string> title_year_author_key(const ValueMap& item);
std::optional<std::string> title_author_key(const ValueMap& item);
// Lower-case words joined by single spaces, accents and punctuation gone.
std::string fold_text(std::string_view text);
std::string alnum_upper(std::string_view text);
bool is_preprint_doi(std::string_view text);

}  // namespace quelt::cite
