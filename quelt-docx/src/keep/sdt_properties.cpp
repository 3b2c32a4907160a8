// Content-control properties carried from a Word file to the page and back: one filter
// for both ways, which keeps a known, bounded vocabulary in a canonical form.
#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "keep/keep.hpp"
#include "ns/ns.hpp"
#include "xml/filter.hpp"
#include "xml/reader.hpp"
#include "xml/writer.hpp"

namespace quelt::docx {

namespace {

// One flat list serves all levels: it says which names may appear, not which may stand inside
// which. The array's size must follow the list, since a larger one would be filled up with empty
// names.
constexpr std::array<std::string_view, 37> kSdtPropertyElements = {
    "w:alias", "w:tag", "w:id", "w:lock", "w:placeholder", "w:docPart", "w:temporary", "w:showingPlcHdr",
    "w:dataBinding", "w:label", "w:tabIndex", "w:rPr", "w:comboBox", "w:listItem", "w:date", "w:dateFormat", "w:lid",
    "w:storeMappedDataAs", "w:calendar", "w:dropDownList", "w:picture", "w:richText", "w:text", "w:citation",
    "w:group", "w:bibliography", "w:equation", "w14:checkbox", "w14:checked", "w14:checkedState",
    "w14:uncheckedState", "w15:appearance", "w15:color", "w15:repeatingSection", "w15:repeatingSectionItem",
    "w15:sectionTitle", "w15:doNotAllowInsertDeleteSection"};

// Holds the place of the root's namespace declarations, which are known only after the whole
// element has been read.
constexpr std::string_view kMark = "@NS@";

// Inside an open w:rPr the list is widened to any "w:" name of up to 40 bytes, so run properties
// need not be listed. Names of other prefixes must still be in the list there.
bool allowed_element(std::string_view name, std::size_t open_rpr) {
  if (std::find(kSdtPropertyElements.begin(), kSdtPropertyElements.end(), name) != kSdtPropertyElements.end())
    return true;
  return open_rpr > 0 && name.starts_with("w:") && name.size() >= 2 && name.size() <= 40;
}

// "w:val" and "w14:val" pass; "r:id" fails on its prefix, and a name with "-" or "_" fails on its
// characters.
bool allowed_attribute_name(std::string_view a) {
  if (a.size() < 2 || a.size() > 40) return false;
  if (!a.starts_with("w:") && !a.starts_with("w14:") && !a.starts_with("w15:")) return false;
  return std::all_of(a.begin(), a.end(), [](char c) { return is_ascii_letter(c) || is_ascii_digit(c) || c == ':'; });
}

}  // namespace

namespace {

// The vocabulary of content-control properties; it notes the w14 and w15 names it lets
// through, whose declarations the root then carries.
class SdtPropertyFilter : public XmlElementFilter {
 public:
  XmlFilterStep element(const XmlEvent& e, std::size_t depth) override {
    const std::string_view n = e.name;
    if (depth == 0 ? n != "w:sdtPr" : !allowed_element(n, open_rpr_)) return XmlFilterStep::Refuse;
    note_prefix(n);
    return XmlFilterStep::Keep;
  }

  // One attribute outside the vocabulary gives none for the whole tag rather than being dropped,
  // while malformed pieces and repeats are skipped. The root's text begins with the mark.
  std::optional<std::string> attributes(const XmlEvent& e, std::size_t depth) override {
    std::string attrs(depth == 0 ? kMark : std::string_view());
    std::vector<std::string_view> seen;
    XmlAttributes walk(e, false);
    XmlAttribute a;
    for (;;) {
      const auto step = walk.next(a);
      if (step == XmlAttributes::Step::End) break;
      if (step == XmlAttributes::Step::Malformed) continue;
      if (std::find(seen.begin(), seen.end(), a.name) != seen.end()) continue;  // a repeat is written once
      seen.push_back(a.name);
      // The file's own declarations are dropped because declarations() writes those the kept names
      // need. Any other, such as xmlns:r, goes on to the name test and fails it.
      if (a.name == "xmlns:w" || a.name == "xmlns:w14" || a.name == "xmlns:w15") continue;
      if (!allowed_attribute_name(a.name)) return std::nullopt;
      note_prefix(a.name);
      // Unescaped first, so that the check judges the characters a reference stands for and not
      // its spelling.
      const std::string value = xml_unescape_b(a.value);
      if (!is_plain_attribute_value(value, 2000, true)) return std::nullopt;
      append_attribute(attrs, a.name, value);
    }
    // Only a start tag counts, as an empty w:rPr has no children to admit. The closed() below
    // takes the count back, and nested ones add up.
    if (e.kind == XmlEventKind::Start && e.name == "w:rPr") ++open_rpr_;
    return attrs;
  }

  void closed(std::string_view name) override {
    // The test for zero keeps the unsigned count from wrapping round, which would leave the wider
    // rule open.
    if (name == "w:rPr" && open_rpr_ > 0) --open_rpr_;
  }

  std::string declarations() const {
    std::string out;
    if (w14_) out += " xmlns:w14=\"" + std::string(kW14Ns) + "\"";
    if (w15_) out += " xmlns:w15=\"" + std::string(kW15Ns) + "\"";
    return out;
  }

 private:
  void note_prefix(std::string_view name) {
    if (name.starts_with("w14:")) w14_ = true;
    if (name.starts_with("w15:")) w15_ = true;
  }

  std::size_t open_rpr_ = 0;
  bool w14_ = false;
  bool w15_ = false;
};

}  // namespace

// Each call needs a fresh filter, because its flags and its w:rPr count belong to a single
// element.
std::optional<std::string> keep_sdt_properties(std::string_view sdt_pr) {
  SdtPropertyFilter filter;
  auto out = filter_xml_element(sdt_pr, 16000, filter);
  if (!out) return std::nullopt;
  const std::size_t at = out->find(kMark);
  // The first mark found is the root's own, since only the fixed name w:sdtPr is written before
  // it. With w14 names alone it becomes the w14 declaration; with neither prefix it becomes
  // nothing.
  if (at != std::string::npos) out->replace(at, kMark.size(), filter.declarations());
  return out;
}

}  // namespace quelt::docx
