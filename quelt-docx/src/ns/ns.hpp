// Canonical namespace prefixes for every XML part the DOCX import reads.
//
// The readers match qualified names literally ("w:p", "r:id", "mc:AlternateContent").
// A package may bind the usual namespaces to other prefixes, put the main namespace
// in the default namespace, use the Strict URIs, or bind a usual prefix to a
// namespace of its own. `canonicalise_namespaces` rewrites one part so that every
// known namespace (Transitional or Strict) has its canonical prefix and a canonical
// prefix never stands for an unknown one ("other-" is put in front). The URIs
// themselves never change. Element order, text, comments and instructions pass
// through as written.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "xml/reader.hpp"

namespace quelt::docx {

// The Transitional URIs the writers declare and the checks compare by name.
inline constexpr std::string_view kMainNs = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
inline constexpr std::string_view kRelsNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr std::string_view kMathNs = "http://schemas.openxmlformats.org/officeDocument/2006/math";
inline constexpr std::string_view kMcNs = "http://schemas.openxmlformats.org/markup-compatibility/2006";
inline constexpr std::string_view kW14Ns = "http://schemas.microsoft.com/office/word/2010/wordml";
inline constexpr std::string_view kW15Ns = "http://schemas.microsoft.com/office/word/2012/wordml";

struct NamespaceBinding {
  std::string_view prefix;
  std::string_view uri;
};

// The 16 Transitional namespaces and the 7 Strict ones, with their canonical prefixes.
extern const std::span<const NamespaceBinding> TRANSITIONAL_NAMESPACES;
extern const std::span<const NamespaceBinding> STRICT_NAMESPACES;

// The namespace context of one rewrite.
struct NamespaceScopes {
  // Looked up by every name of the part: found by view, without making a string.
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::vector<std::vector<std::string>> declared;  // per open element
  std::unordered_map<std::string, std::vector<std::string>, Hash, std::equal_to<>> bindings;  // prefix -> URIs, innermost last
};

// The part rewritten, or nothing when it needs no change or cannot be read (the
// caller then keeps the text it has).
std::optional<std::string> canonicalise_namespaces(std::string_view xml);

std::optional<std::string_view> canonical_prefix(std::string_view uri);
bool is_reserved_prefix(std::string_view prefix);
// The prefix to write instead of `prefix` here, or nothing when it stays.
std::optional<std::string> replacement_prefix(const NamespaceScopes& scopes, std::string_view prefix);
// An attribute without a prefix keeps its name: it is in no namespace.
std::string rename_qualified_name(const NamespaceScopes& scopes, std::string_view name, bool is_attribute);

struct RenamedTag {
  std::string name;  // the element's new qualified name
  std::string text;  // "<" name attributes, without ">" or "/>"
};
// Rebuilds a start or empty tag and opens its scope; nothing on a malformed or
// repeated attribute.
std::optional<RenamedTag> rename_namespace_prefixes(NamespaceScopes& scopes, const XmlEvent& tag);
void pop_namespace_scope(NamespaceScopes& scopes);

// A whitespace-separated list of prefixes (an mc:Ignorable value) with each prefix
// replaced where `rename` gives a new one; the caller joins them with single spaces.
template <typename Rename>
std::vector<std::string> rename_prefix_list(std::string_view list, Rename&& rename);

template <typename Rename>
std::vector<std::string> rename_prefix_list(std::string_view list, Rename&& rename) {
  std::vector<std::string> out;
  std::size_t i = 0;
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (i < list.size()) {
    while (i < list.size() && space(list[i])) ++i;
    const std::size_t start = i;
    while (i < list.size() && !space(list[i])) ++i;
    if (i == start) break;
    const std::string_view prefix = list.substr(start, i - start);
    std::optional<std::string> renamed = rename(prefix);
    out.push_back(renamed ? std::move(*renamed) : std::string(prefix));
  }
  return out;
}

// The namespace declarations (prefix, URI) on the root element of a part, the first
// declaration of a prefix standing; a default namespace is not among them.
std::vector<std::pair<std::string, std::string>> root_namespaces(std::string_view xml);

}  // namespace quelt::docx
