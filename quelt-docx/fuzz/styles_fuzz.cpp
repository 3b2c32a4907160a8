// The style sheet and numbering readers and what the import asks of them, over
// arbitrary bytes: nothing may crash, hang or read out of bounds, chains and lists stay
// within their bounds, and list numbers stay short.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "import/block_styles.hpp"
#include "import/line_spacing.hpp"
#include "import/list_numbers.hpp"
#include "import/numbering.hpp"
#include "import/run_format.hpp"
#include "import/style_sheet.hpp"
#include "import/symbols.hpp"
#include "import/toc_values.hpp"

using namespace quelt::docx;

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

// At most this many ids are questioned, so that one input stays quick.
constexpr std::size_t kQuestions = 64;

void styles(std::string_view styles_xml, std::string_view theme_xml) {
  const StyleSheet sheet = read_styles(styles_xml, theme_xml);
  check(sheet.styles.size() <= kMaxStyles);
  const BodyDefaults defaults = default_font_and_size(sheet);
  std::size_t asked = 0;
  for (const auto& [id, def] : sheet.styles) {
    if (++asked > kQuestions) break;
    check(style_chain(sheet, id).size() <= kMaxStyleChain);
    check(def.para_props.tabs.size() <= kMaxReadTabStops);
    const ParaProps para = style_para_props(sheet, id);
    check(resolve_paragraph_tabs(def.para_props, sheet, id, &para).size() <= kMaxResolvedTabStops);
    (void)style_look_of(sheet, id);
    (void)block_style_of(sheet, id);
    (void)block_style_fallback(id);
    (void)style_kept_para_attrs(sheet, id);
    (void)style_kept_run_attrs(sheet, id);
    (void)is_toc_style(sheet, id);
    (void)styles_named(sheet, def.name);
    OwnRunProps own;
    static_cast<RunProps&>(own) = def.run_props;
    own.char_style = def.based_on.value_or("");
    const Run run = resolve_run_format(sheet, id, own, asked % 2 == 0, defaults);
    (void)line_height_text(run.font, para.line_spacing);
    (void)is_symbol_font(def.name);
  }
}

void numbering(std::string_view xml) {
  NumberingDefs defs = read_numbering(xml);
  check(defs.nums.size() <= kMaxNumberingIds && defs.abstracts.size() <= kMaxNumberingIds);
  for (const auto& [id, levels] : defs.abstracts) {
    for (const auto& [n, level] : levels) check(n < kListLevels && level.para.tabs.size() <= kMaxReadTabStops);
  }
  std::vector<std::string> ids;
  for (const auto& [id, instance] : defs.nums) {
    if (ids.size() == kQuestions) break;
    ids.push_back(id);
  }
  for (const std::string& id : ids) {
    check(level_marks(defs, id).size() <= kListLevels);
    check(level_kept_texts(defs, id).size() <= kListLevels);
    check(level_bullets(defs, id).size() <= kListLevels);
    if (auto heading = list_level_lookup2(defs, id)) check(heading->levels.size() == 6);
    (void)is_numbered_level(defs, id);
    for (std::uint32_t level = 0; level < 10; ++level) {
      if (auto number = list_number_text(defs, level, id)) check(number->text.size() <= kMaxNumberTextBytes);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // The part before the first NUL is the styles part, the rest the theme.
  const std::size_t nul = text.find('\0');
  const std::string_view first = text.substr(0, nul);
  const std::string_view rest = nul == std::string_view::npos ? std::string_view() : text.substr(nul + 1);
  styles(first, rest);
  numbering(first);
  (void)map_symbol_run_text(first, "Wingdings");
  (void)symbol_char("Symbol", first.substr(0, 12));
  (void)block_style_name(first.substr(0, 256));
  return 0;
}
