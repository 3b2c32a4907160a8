/*
 * Picks display texts out of a CSL item and joins them into labels. A field that is missing or has
 * an unexpected shape gives an empty string or is passed over, so callers test for empty text and
 * not for an error. inline_label takes finished author and year texts and does not look at the
 * item.
 */
#include "summary.hpp"

#include "text.hpp"

namespace quelt::cite {

namespace {

std::string value_text(const Value& v) {
  if (v.is_string()) return v.as_string();
  // A year stored as the number 2020 and one stored as the string "2020" give the same text.
  if (v.is_number()) return json::to_string(v);
  return {};
}

}  // namespace

std::string csl_text_field(const ValueMap& item, const char* name) {
  auto it = item.find(name);
  return it == item.end() ? std::string() : value_text(it->second);
}

std::string csl_year(const ValueMap& item) {
  auto it = item.find("issued");
  if (it != item.end() && it->second.is_object()) {
    const Value* parts = it->second.find("date-parts");
    // Only the first part of the first date counts: [[2020, 5], [2021]] gives 2020. Without a
    // usable date the "year" field is tried.
    if (parts && parts->is_array() && !parts->items().empty() && parts->items()[0].is_array() &&
        !parts->items()[0].items().empty())
      return value_text(parts->items()[0].items()[0]);
  }
  return csl_text_field(item, "year");
}

std::vector<std::string> csl_name_parts(const std::vector<Value>& names) {
  std::vector<std::string> out;
  for (const auto& n : names) {
    if (!n.is_object()) continue;
    // A literal string wins over the family name, and an empty one drops the name altogether.
    if (const Value* literal = n.find("literal"); literal && literal->is_string()) {
      if (!literal->as_string().empty()) out.push_back(literal->as_string());
      continue;
    }
    std::string family;
    if (const Value* f = n.find("family"); f && f->is_string()) family = f->as_string();
    const Value* particle = n.find("non-dropping-particle");
    if (particle && particle->is_string() && !particle->as_string().empty() && !family.empty()) {
      // A particle "van " with the family "Dyke" gives "van Dyke". A name without a family adds
      // nothing.
      out.push_back(std::string(trim(particle->as_string())) + " " + family);
    } else if (!family.empty()) {
      out.push_back(family);
    }
  }
  return out;
}

std::string author_label(const ValueMap& item) {
  auto it = item.find("author");
  if (it == item.end() || !it->second.is_array()) return {};
  // The count is of names that gave a label: three authors, one of them without a family or
  // literal name, read as "A and B".
  auto labels = csl_name_parts(it->second.items());
  if (labels.empty()) return {};
  if (labels.size() == 1) return labels[0];
  if (labels.size() == 2) return labels[0] + " and " + labels[1];
  return labels[0] + " et al.";
}

std::string inline_label(const std::string& author, const std::string& year) {
  if (!author.empty() && !year.empty()) return "(" + author + ", " + year + ")";
  if (!author.empty()) return "(" + author + ", no date)";
  if (!year.empty()) return "(" + year + ")";
  return "(no author, no date)";
}

}  // namespace quelt::cite
