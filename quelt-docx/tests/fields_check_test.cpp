// The one verdict on a field instruction, the kinds of fields, legacy form-field data
// and the link rule, each as a table of instructions or fragments and their outcomes.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "fields/fields.hpp"

namespace {

using namespace quelt::docx;
using V = FieldCheck::Verdict;

// Each row is one whole verdict: for Keep the kept text is the instruction with its outer white
// space gone and its inside untouched, for Refused and Unknown it is empty.
TEST(FieldsCheck, InstructionsAreKeptRefusedOrUnknown) {
  // The prefix has 5 characters, so 5 + 995 makes exactly 1000. That length is still kept, also
  // with two spaces on either side, so the limit counts the trimmed text; one more "y" makes 1001
  // and the verdict Unknown.
  const std::string thousand = "PAGE " + std::string(995, 'x');
  struct Case {
    std::string instruction;
    V verdict;
    std::string kept;
  };
  const std::vector<Case> cases = {
      {"  PAGE  ", V::Keep, "PAGE"},
      {" page \\* MERGEFORMAT ", V::Keep, "page \\* MERGEFORMAT"},
      {"  " + thousand + "  ", V::Keep, thousand},
      {thousand + "y", V::Unknown, ""},
      {"DATE \\@ \"d\tM\"", V::Keep, "DATE \\@ \"d\tM\""},
      {"DATE \\@ \"d\nM\"", V::Unknown, ""},
      {"DATE \\@ \"d\rM\"", V::Unknown, ""},
      {"DATE \u0085 x", V::Unknown, ""},
      {"=SUM(ABOVE)", V::Keep, "=SUM(ABOVE)"},
      {"= 1 + 2", V::Keep, "= 1 + 2"},
      {"PAGE\"x\"", V::Keep, "PAGE\"x\""},
      {"\"PAGE\"", V::Unknown, ""},
      {"\"x\" \\\\server\\share", V::Refused, ""},
      {"includepicture \"a.png\"", V::Refused, ""},
      {"Link Excel.Sheet \"a\"", V::Refused, ""},
      {"rd b.docx", V::Refused, ""},
      {"HYPERLINK \"https://example.com/\"", V::Keep, "HYPERLINK \"https://example.com/\""},
      {"REF https://example.com/", V::Refused, ""},
      {"MERGEFIELD \\\\host", V::Refused, ""},
      {"REF x file:y", V::Refused, ""},
      {"HYPERLINKX http://a", V::Refused, ""},
      {"ADDIN ZOTERO_ITEM", V::Unknown, ""},
      {"ASK x", V::Unknown, ""},
      {"FILLIN", V::Unknown, ""},
      {"SET a 1", V::Unknown, ""},
      {"INCLUDEX", V::Unknown, ""},
      {"FORMCHECKBOX", V::Keep, "FORMCHECKBOX"},
      {"GOTOBUTTON here Go", V::Keep, "GOTOBUTTON here Go"},
      {"MACROBUTTON Run Go", V::Refused, ""},
      {"", V::Unknown, ""},
      {" \t ", V::Unknown, ""},
  };
  for (const Case& c : cases) {
    const FieldCheck check = check_field_instruction(c.instruction);
    EXPECT_EQ(check.verdict, c.verdict) << c.instruction;
    // The kept text is compared for the other verdicts too, so a refused instruction that still
    // handed its text back would fail here.
    EXPECT_EQ(check.instruction, c.kept) << c.instruction;
  }
}

TEST(FieldsCheck, FieldKindsFromInstructions) {
  using K = FieldKind::Kind;
  struct Case {
    std::string instruction;
    K kind;
    // `value` is the target of a link, the bookmark of a reference or the normalised sort of a
    // caption. `show` says what a reference displays and is empty for a plain one.
    std::string value, show;
  };
  // The kind depends on more than the field's name. An empty quoted argument or a missing one
  // gives Other, as does a TOC with \c, which lists captions and not headings. Caption labels fold
  // to one word, so "Figure" and "Abbildung" both give "figure", and an unlisted label such as
  // "Chart" gives Other. "EN.CITE.DATA" starts with "EN.CITE" but must not count as a citation, so
  // a bare prefix match would be wrong.
  const std::vector<Case> cases = {
      {" HYPERLINK \"https://a.example\" ", K::Link, "https://a.example", ""},
      {"HYPERLINK \\l \"_Toc1\"", K::Other, "", ""},
      {"HYPERLINK \"\"", K::Other, "", ""},
      {"PAGEREF \"\" \\h", K::Other, "", ""},
      {"REF \"\"", K::Other, "", ""},
      {"PAGEREF _Toc1 \\h", K::Ref, "_Toc1", "page"},
      {"TOC \\o \"1-3\" \\h \\z \\u", K::Contents, "", ""},
      {"TOC \\h \\z \\c \"Figure\"", K::Other, "", ""},
      {"SEQ Figure \\* ARABIC", K::Caption, "figure", ""},
      {"SEQ Abbildung", K::Caption, "figure", ""},
      {"SEQ Table", K::Caption, "table", ""},
      {"SEQ eq", K::Caption, "equation", ""},
      {"SEQ Equation", K::Caption, "equation", ""},
      {"SEQ Chart", K::Other, "", ""},
      {"REF _Ref1 \\h", K::Ref, "_Ref1", ""},
      {"REF _Ref1 \\p \\h", K::Ref, "_Ref1", "position"},
      {"REF _Ref1 \\r \\h", K::Ref, "_Ref1", "hnumber"},
      {"REF \\h", K::Other, "", ""},
      {"ADDIN ZOTERO_ITEM CSL_CITATION {}", K::Citation, "", ""},
      {"addin EN.CITE <x/>", K::Citation, "", ""},
      {"ADDIN EN.CITE.DATA abc", K::Other, "", ""},
      {"ADDIN ZOTERO_BIBL {}", K::Bibliography, "", ""},
      {"ADDIN Mendeley Bibliography", K::Bibliography, "", ""},
      {"PAGE", K::Other, "", ""},
  };
  for (const Case& c : cases) {
    const FieldKind kind = classify_field(c.instruction);
    // All three members are compared, so the rows for Other also prove that no value or display
    // word is left behind.
    EXPECT_EQ(kind.kind, c.kind) << c.instruction;
    EXPECT_EQ(kind.value, c.value) << c.instruction;
    EXPECT_EQ(kind.show, c.show) << c.instruction;
  }
  // The table classes this instruction as Other; the separate predicate is what tells it from
  // other unclassified fields, and it too accepts leading space.
  EXPECT_TRUE(is_endnote_data_field(" ADDIN EN.CITE.DATA x"));
}

// Form data is either rewritten in one plain form or refused whole. Dropped parts (root
// attributes, white space, macros) leave the rest usable, while a part that is not understood
// refuses everything.
TEST(FieldsForms, FormDataIsVettedAndRewritten) {
  // This fragment is already in the form the rewriter puts out, which is why the first row expects
  // it back byte for byte.
  const std::string check_box =
      "<w:ffData><w:name w:val=\"Check1\"/><w:enabled/><w:checkBox><w:sizeAuto/><w:default w:val=\"0\"/>"
      "<w:checked w:val=\"1\"/></w:checkBox></w:ffData>";
  std::string entries;
  // 25 entries is the most a list may hold here; the row that adds one more, "z", is refused and
  // not cut short.
  for (int k = 0; k < 25; ++k) entries += "<w:listEntry w:val=\"e\"/>";
  struct Case {
    const char* what;
    std::string in;
    std::optional<std::string> out;
  };
  // A dropped macro goes with its children: the unknown w:x inside w:exitMacro does not cause the
  // refusal that an unknown element causes elsewhere. "&#9;" decodes to a tab and is refused, but
  // "&#1;" stays as typed, so its ampersand comes out as "&amp;#1;". A value may have 300
  // characters, not 301.
  const std::vector<Case> cases = {
      {"check box unchanged", check_box, check_box},
      {"root attributes dropped", "<w:ffData xmlns:w=\"u\" a=\"b\"><w:name w:val=\"N\"/></w:ffData>",
       "<w:ffData><w:name w:val=\"N\"/></w:ffData>"},
      {"empty root", "<w:ffData/>", "<w:ffData></w:ffData>"},
      {"white space dropped", "<w:ffData>\n  <w:name w:val=\"N\"/>\n</w:ffData>",
       "<w:ffData><w:name w:val=\"N\"/></w:ffData>"},
      {"text refused", "<w:ffData><w:name w:val=\"N\">word</w:name></w:ffData>", std::nullopt},
      {"macros dropped", "<w:ffData><w:entryMacro w:val=\"M\"/><w:exitMacro><w:x/></w:exitMacro><w:name w:val=\"N\"/></w:ffData>",
       "<w:ffData><w:name w:val=\"N\"/></w:ffData>"},
      {"foreign attribute", "<w:ffData><w:name w14:val=\"N\"/></w:ffData>", std::nullopt},
      {"attribute on check box", "<w:ffData><w:checkBox w:val=\"1\"/></w:ffData>", std::nullopt},
      {"unknown element", "<w:ffData><w:script/></w:ffData>", std::nullopt},
      {"tab in value", "<w:ffData><w:name w:val=\"a&#9;b\"/></w:ffData>", std::nullopt},
      {"control reference kept literal", "<w:ffData><w:name w:val=\"a&#1;b\"/></w:ffData>",
       "<w:ffData><w:name w:val=\"a&amp;#1;b\"/></w:ffData>"},
      {"300 characters", "<w:ffData><w:name w:val=\"" + std::string(300, 'a') + "\"/></w:ffData>",
       "<w:ffData><w:name w:val=\"" + std::string(300, 'a') + "\"/></w:ffData>"},
      {"301 characters", "<w:ffData><w:name w:val=\"" + std::string(301, 'a') + "\"/></w:ffData>", std::nullopt},
      {"25 entries", "<w:ffData><w:ddList>" + entries + "</w:ddList></w:ffData>",
       "<w:ffData><w:ddList>" + entries + "</w:ddList></w:ffData>"},
      {"26 entries", "<w:ffData><w:ddList>" + entries + "<w:listEntry w:val=\"z\"/></w:ddList></w:ffData>",
       std::nullopt},
      {"comment", "<w:ffData><!-- x --></w:ffData>", std::nullopt},
      {"second root", "<w:ffData/><w:ffData/>", std::nullopt},
      {"unclosed", "<w:ffData><w:ddList>", std::nullopt},
      {"other root", "<w:name w:val=\"x\"/>", std::nullopt},
      {"too long", "<w:ffData>" + std::string(16000, ' ') + "</w:ffData>", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(sanitise_ffdata(c.in), c.out) << c.what;
  // The opening tag has 10 characters and the closing one 11, so 15979 spaces bring the input to
  // exactly 16000. The "too long" row above has 16021.
  const std::string exact = "<w:ffData>" + std::string(16000 - 21, ' ') + "</w:ffData>";
  // Guards the sum above: if a tag changed length, the next check would no longer test the limit.
  ASSERT_EQ(exact.size(), 16000u);
  // The limit applies to the text as given, before white space is dropped; the result here is only
  // 21 characters long.
  EXPECT_EQ(sanitise_ffdata(exact), "<w:ffData></w:ffData>");
}

TEST(FieldsForms, ShownTextOfEachKind) {
  const std::string abc = "<w:listEntry w:val=\"A\"/><w:listEntry w:val=\"B\"/><w:listEntry w:val=\"C\"/>";
  struct Case {
    std::string kind, data, shown;
  };
  // Entries count from 0, so result 1 shows "B". A result past the end shows nothing, while a
  // negative or unreadable one falls back to the first entry; without a result the default 2 picks
  // "C". A w:checked without a value means checked, and a w:checked of 0 wins over a default of 1.
  // An empty text default shows five en spaces, so the field keeps a visible width.
  const std::vector<Case> cases = {
      {"drop", "<w:ffData><w:ddList><w:result w:val=\"1\"/>" + abc + "</w:ddList></w:ffData>", "B"},
      {"drop", "<w:ffData><w:ddList><w:result w:val=\"7\"/>" + abc + "</w:ddList></w:ffData>", ""},
      {"drop", "<w:ffData><w:ddList><w:result w:val=\"-1\"/>" + abc + "</w:ddList></w:ffData>", "A"},
      {"drop", "<w:ffData><w:ddList><w:result w:val=\"x\"/>" + abc + "</w:ddList></w:ffData>", "A"},
      {"drop", "<w:ffData><w:ddList><w:default w:val=\"2\"/>" + abc + "</w:ddList></w:ffData>", "C"},
      {"check", "<w:ffData><w:checkBox><w:checked/></w:checkBox></w:ffData>", "\u2612"},
      {"check", "<w:ffData><w:checkBox><w:default w:val=\"1\"/><w:checked w:val=\"0\"/></w:checkBox></w:ffData>",
       "\u2610"},
      {"check", "<w:ffData><w:checkBox/></w:ffData>", "\u2610"},
      {"text", "<w:ffData><w:textInput><w:default w:val=\"\"/></w:textInput></w:ffData>",
       "\u2002\u2002\u2002\u2002\u2002"},
      {"text", "<w:ffData><w:textInput><w:default w:val=\"Name\"/></w:textInput></w:ffData>", "Name"},
      {"text", "<w:ffData><w:textInput><w:default w:val=\"A &amp; B\"/></w:textInput></w:ffData>", "A & B"},
  };
  for (const Case& c : cases) EXPECT_EQ(form_field_shown_text(c.kind, c.data), c.shown) << c.data;
  // The kind is found whatever the case or outer spaces, but the whole word must match: one extra
  // letter gives no kind at all.
  EXPECT_EQ(form_field_kind("  formcheckbox "), "check");
  EXPECT_EQ(form_field_kind("FORMCHECKBOXX"), std::nullopt);
  EXPECT_EQ(form_field_kind(""), std::nullopt);
}

TEST(FieldsLinks, OnlyWebMailPhoneAndAnchorTargetsPass) {
  // Targets pass by a short list of schemes, matched in any case, plus "#" with a name after it.
  // Whatever is not on the list fails, including relative paths such as "a.docx", a lone "#" and
  // the empty string.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"https://a.example/", true}, {"HTTP://a.example/", true}, {"mailto:a@b.example", true}, {"#intro", true}, {"tel:+4722334455", true}, {"TEL:112", true},
      {"#", false}, {"file:///etc/passwd", false}, {"javascript:alert(1)", false}, {"\\\\server\\share", false},
      {"smb://host/x", false}, {"a.docx", false}, {"", false}, {"data:text/html,x", false}};
  for (const auto& [target, ok] : cases) EXPECT_EQ(is_safe_link_target(target), ok) << target;
}

}  // namespace
