// An edited block spliced into a strict file: the writer's text (the transitional
// vocabulary) put in the strict one, so that the file stays one vocabulary throughout.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quelt::docx {

// The strict namespace that stands for a transitional one of the writers (same prefix);
// none when it has no strict form.
std::optional<std::string_view> strict_namespace(std::string_view transitional);

// A relationship type in its strict form; one without a strict form as it came.
std::string strict_relationship_type(std::string_view type);

// Text the writer made, in the strict vocabulary: the namespaces it declares, left and
// right as start and end (alignments, tab stops, indents, table borders and margins),
// on and off as true and false, a table's share of the width as a percentage, a table
// look without its bit mask, the text directions by their strict names, a drawing's kind
// named by its strict namespace. Prefixes keep their meaning by the file's own
// declarations. None where the text does not read or names a changed element that holds
// content.
std::optional<std::string> strict_text(std::string_view text);

}  // namespace quelt::docx
