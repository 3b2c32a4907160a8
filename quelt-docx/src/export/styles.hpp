// The styles part of an exported document, "word/styles.xml": document defaults from
// the document's body font, size, language and widow setting, the fixed "Normal" and
// grid styles, the table styles the document kept, the thirteen paragraph styles the
// body refers to (with the looks the document gives them), the note and comment styles
// and the contents styles TOC1 to TOC9.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "export/state.hpp"
#include "model/model.hpp"

namespace quelt::docx {

// A Word file's own paragraph defaults and paragraph styles (the Document's
// `paragraphDefaults` and `paragraphStyles`), written in place of the writer's where
// they pass their checks.
struct StyleBasis {
  std::string_view paragraphDefaults;
  const std::vector<TextPair>* paragraphStyles = nullptr;
};

std::string write_styles_part(const DocxExportState& state, std::string_view body_font, float body_size_pt, const std::vector<StyleLook>& looks,
                              std::string_view language, std::string_view widow_default,
                              const std::vector<TextPair>& kept_table_styles, const StyleBasis& basis = {});

// The file's own Normal among its kept paragraph styles, when it is one whole paragraph
// style marked the default; else none, and the writer's Normal stands.
std::optional<std::string_view> own_normal_style(const std::vector<TextPair>& styles);

// The run properties a look gives a style (font, colour, size unless it equals the
// default size in half-points); may be empty.
std::string write_style_run_properties(const StyleLook& look, std::int64_t default_size);

}  // namespace quelt::docx
