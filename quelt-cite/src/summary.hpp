// Short texts of a work for the library list, read straight from its CSL item without
// any citation style: title, year, author label and the in-text label. Never fail.
#pragma once

#include <string>
#include <vector>

#include "record.hpp"

namespace quelt::cite {

std::string csl_text_field(const ValueMap& item, const char* name);
std::string csl_year(const ValueMap& item);
std::vector<std::string> csl_name_parts(const std::vector<Value>& names);
// "Smith", "Smith and Jones", "Smith et al."
std::string author_label(const ValueMap& item);
// "(Smith, 2020)", "(Smith, no date)", "(2020)", "(no author, no date)"
std::string inline_label(const std::string& author, const std::string& year);

}  // namespace quelt::cite
