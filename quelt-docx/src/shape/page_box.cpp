// Text boxes of headers and footers that hold only the page number: the page draws the
// number itself, set as the box sets it.
#include <vector>

#include "model/values.hpp"
#include "shape/kept.hpp"

namespace quelt::docx {

namespace {

// What one walk over a text box gathers: text outside fields, one instruction per field begun, and
// the stack of fields still open.
struct BoxWalk {
  std::string text;
  std::vector<std::string> instructions;
  std::vector<bool> open;  // per open field: true once in its result part
  bool unsupported = false;
};

// Joins only the element's direct text children, with entities resolved.
std::string unescaped_text_of(const XmlNode& e) {
  std::string out;
  for (const auto& c : e.children)
    if (!c.is_element()) out += xml_unescape(c.text);
  return out;
}

// Follows the field marks in document order. For a usual page number, begin pushes false,
// instrText adds " PAGE ", separate sets true, the old result "3" is skipped and end pops, leaving
// one instruction and no text. Once `unsupported` is set, the remaining calls return at once.
void collect_box_fields(const XmlNode& e, BoxWalk& walk, std::size_t depth = 0) {
  if (walk.unsupported) return;
  const std::string_view n = e.name;
  if (n == "w:txbxContent" || n == "w:p" || n == "w:r" || n == "w:ins" || n == "w:smartTag" || n == "w:customXml") {
    if (depth > kMaxKeptDrawingDepth) {
      walk.unsupported = true;
      return;
    }
    for (const auto& c : e.children)
      if (c.is_element()) collect_box_fields(c, walk, depth + 1);
    return;
  }
  if (n == "w:pPr" || n == "w:rPr" || n == "w:proofErr" || n == "w:smartTagPr" || n == "w:customXmlPr" ||
      n == "w:bookmarkStart" || n == "w:bookmarkEnd" || n == "w:lastRenderedPageBreak")
    return;
  if (n == "w:t") {
    // Text in a field's result part is Word's last value and is ignored; text between begin and
    // separate is not expected and refuses the box.
    if (walk.open.empty()) walk.text += unescaped_text_of(e);
    else if (!walk.open.back()) walk.unsupported = true;
    return;
  }
  if (n == "w:fldChar") {
    const auto type = attr_text(e, "w:fldCharType");
    if (type == std::optional<std::string>("begin")) {
      walk.open.push_back(false);
      walk.instructions.emplace_back();
    } else if (type == std::optional<std::string>("separate") && !walk.open.empty()) {
      walk.open.back() = true;
    } else if (type == std::optional<std::string>("end") && !walk.open.empty()) {
      walk.open.pop_back();
    } else {
      walk.unsupported = true;
    }
    return;
  }
  if (n == "w:instrText") {
    if (!walk.instructions.empty() && !walk.open.empty() && !walk.open.back()) walk.instructions.back() += unescaped_text_of(e);
    else walk.unsupported = true;
    return;
  }
  // The instruction sits in an attribute, and the children, which hold only the last result, are
  // not entered.
  if (n == "w:fldSimple") {
    walk.instructions.push_back(attr_text(e, "w:instr").value_or(""));
    return;
  }
  // Whatever is not listed above, such as a tab, a break, a nested drawing or a deletion, means
  // the box holds more than a number.
  walk.unsupported = true;
}

// Tests ASCII whitespace directly, so it depends on no locale and takes negative char values too.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Gives the field's name without its switches: " page \* MERGEFORMAT " yields "PAGE". NUMPAGES
// stays a different word and does not match.
std::string first_word_upper(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && is_space(text[i])) ++i;
  std::string out;
  while (i < text.size() && !is_space(text[i])) {
    char c = text[i++];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    out += c;
  }
  return out;
}

}  // namespace

std::optional<PageBox> read_page_box(const XmlNode& root) {
  std::vector<const XmlNode*> boxes;
  visit_elements(root, [&](const XmlNode& e) {
    if (e.name == "w:txbxContent") boxes.push_back(&e);
  });
  if (boxes.size() != 1) return std::nullopt;
  const XmlNode& content = *boxes.front();
  BoxWalk walk;
  collect_box_fields(content, walk);
  // Every field must be closed and there must be exactly one; a nested or second field adds
  // another instruction and fails here. Whitespace round the field is allowed, but "Page 3" is
  // refused by the text check below.
  if (walk.unsupported || !walk.open.empty() || walk.instructions.size() != 1) return std::nullopt;
  for (char c : walk.text)
    if (!is_space(c)) return std::nullopt;
  if (first_word_upper(walk.instructions.front()) != "PAGE") return std::nullopt;

  PageBox box;
  box.align = "left";
  if (const XmlNode* p = find_descendant(content, "w:p"))
    if (const XmlNode* ppr = find_child(*p, "w:pPr"))
      if (const XmlNode* jc = find_child(*ppr, "w:jc")) {
        const std::string v = attr_text(*jc, "w:val").value_or("");
        // Other values, such as "both", leave the alignment at left.
        if (v == "right" || v == "end") box.align = "right";
        else if (v == "center") box.align = "center";
      }
  // Takes the first run that has properties of its own, which need not be the run showing the
  // number.
  const XmlNode* rpr = nullptr;
  visit_elements(content, [&](const XmlNode& e) {
    if (!rpr && e.name == "w:r") rpr = find_child(e, "w:rPr");
  });
  if (rpr) {
    // w:sz counts half points: 24 gives 12 pt. Values outside 2 to 3276 (1 to 1638 pt) are ignored
    // and the default size stays.
    if (const XmlNode* sz = find_child(*rpr, "w:sz"))
      if (auto v = attr_number(*sz, "w:val"); v && *v >= 2 && *v <= 3276) box.sizePt = static_cast<float>(*v / 2);
    if (const XmlNode* colour = find_child(*rpr, "w:color"))
      box.color = keep_hex_colour(attr_text(*colour, "w:val")).value_or("");
    box.bold = on_off_flag(find_child(*rpr, "w:b"));
  }
  box.valign = "top";
  // Walks the whole drawing rather than the box's content, because the vertical anchor is set on
  // the shape around the text: in wps:bodyPr for DrawingML, in a style for VML. If several
  // elements set it, the last one wins.
  visit_elements(root, [&](const XmlNode& e) {
    if (e.name == "wps:bodyPr") {
      const auto a = attr_text(e, "anchor");
      if (a == std::optional<std::string>("b")) box.valign = "bottom";
      else if (a == std::optional<std::string>("ctr")) box.valign = "middle";
    } else if (e.name.starts_with("v:")) {
      const std::string style = attr_text(e, "style").value_or("");
      if (style.find("v-text-anchor:middle") != std::string::npos) box.valign = "middle";
      else if (style.find("v-text-anchor:bottom") != std::string::npos) box.valign = "bottom";
    }
  });
  return box;
}

}  // namespace quelt::docx
