// Runs: one run's WordprocessingML, the groupings of a run sequence, run properties.
#include <gtest/gtest.h>

#include "export/setup.hpp"
#include "export/runs.hpp"
#include "model/values.hpp"
#include "export_test_support.hpp"

namespace export_test {
namespace {

// Checks the docx run writers by comparing their output with exact WordprocessingML strings. The
// table tests turn a JSON object into a docx::Run through run and hand it to write_run or
// write_run_properties with a default export state, so a row shows both the input keys and the
// markup they lead to. Text splitting, bookmark names and math fragments are tested directly on
// strings. The sequence test instead fills a state from a document and passes it through repeated
// write_runs calls, because bookmark numbering carries over from one call to the next.
docx::Run run(std::string_view json) {
  auto value = quelt::json::parse(json);
  EXPECT_TRUE(value.has_value());
  // Both expectations are non-fatal: JSON that fails to parse goes on as a default Value, and an
  // unreadable run comes back as a default Run. The table loop therefore continues, and the bad
  // row is reported here as well as in its XML comparison.
  auto read = docx::run_from_value(value.value_or(quelt::json::Value()));
  EXPECT_TRUE(read.has_value()) << (read ? "" : read.error());
  return read.value_or(docx::Run{});
}

const std::string kSep(1, docx::kChangeFieldSeparator);

TEST(ExportRuns, WriteRun) {
  struct Case {
    std::string json;
    // An empty string means the run writes nothing at all, not even an empty w:r. A note id
    // without a usable number or an unknown field gives this, even when the run has text.
    std::string xml;
  };
  // A change holds kind, id, author and date. An empty date still counts, as in del, 2, Ann & Bo,
  // but with only three parts the run is written unwrapped. Kinds other than del come out as
  // w:ins, format included. In note ids, f: selects a footnote and both e: and x: an endnote; +7
  // is read as 7, while -1 and 4294967296 are refused. Comment starts go before the run, and ends
  // with their reference after it, whatever their order in the list; entries without < or > are
  // ignored.
  std::vector<Case> cases = {
      {"{\"br\":true,\"b\":true,\"change\":\"del\\u00011\\u0001A\\u0001D\",\"comments\":[\"<1\"]}", "<w:r><w:br/></w:r>"},
      {R"({"noteId":"f:3"})",
       "<w:r><w:rPr><w:rStyle w:val=\"FootnoteReference\"/></w:rPr><w:footnoteReference w:id=\"3\"/></w:r>"},
      {R"({"noteId":"e:12"})",
       "<w:r><w:rPr><w:rStyle w:val=\"EndnoteReference\"/></w:rPr><w:endnoteReference w:id=\"12\"/></w:r>"},
      {R"({"noteId":"x:2"})",
       "<w:r><w:rPr><w:rStyle w:val=\"EndnoteReference\"/></w:rPr><w:endnoteReference w:id=\"2\"/></w:r>"},
      {R"({"noteId":"f:+7"})",
       "<w:r><w:rPr><w:rStyle w:val=\"FootnoteReference\"/></w:rPr><w:footnoteReference w:id=\"7\"/></w:r>"},
      {R"({"noteId":"f:","text":"x"})", ""},
      {R"({"noteId":"f:-1"})", ""},
      {R"({"noteId":"f:4294967296"})", ""},
      {R"({"field":"page"})",
       "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> PAGE "
       "</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t "
       "xml:space=\"preserve\">1</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>"},
      {R"({"field":"heading","text":"Intro","b":true})",
       "<w:r><w:rPr><w:b/></w:rPr><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:rPr><w:b/></w:rPr><w:instrText "
       "xml:space=\"preserve\"> STYLEREF \"Heading 1\" </w:instrText></w:r><w:r><w:rPr><w:b/></w:rPr><w:fldChar "
       "w:fldCharType=\"separate\"/></w:r><w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">Intro</w:t></w:r><w:r>"
       "<w:rPr><w:b/></w:rPr><w:fldChar w:fldCharType=\"end\"/></w:r>"},
      {R"({"field":"chapter","text":"x"})", ""},
      {"{\"text\":\"a\\t\\tb\"}",
       "<w:r><w:t xml:space=\"preserve\">a</w:t><w:tab/><w:t xml:space=\"preserve\"></w:t><w:tab/><w:t "
       "xml:space=\"preserve\">b</w:t></w:r>"},
      {"{\"text\":\"x\\ty\",\"change\":\"del\\u00012\\u0001Ann & Bo\\u0001\"}",
       "<w:del w:id=\"2\" w:author=\"Ann &amp; Bo\" w:date=\"\"><w:r><w:delText xml:space=\"preserve\">x</w:delText><w:tab/>"
       "<w:delText xml:space=\"preserve\">y</w:delText></w:r></w:del>"},
      {"{\"text\":\"x\",\"change\":\"format\\u00013\\u0001A\\u0001D\"}",
       "<w:ins w:id=\"3\" w:author=\"A\" w:date=\"D\"><w:r><w:t xml:space=\"preserve\">x</w:t></w:r></w:ins>"},
      {"{\"text\":\"x\",\"change\":\"del\\u00013\\u0001A\"}", "<w:r><w:t xml:space=\"preserve\">x</w:t></w:r>"},
      {R"({"text":"x","comments":["<4",">4","<5","","?6"]})",
       "<w:commentRangeStart w:id=\"4\"/><w:commentRangeStart w:id=\"5\"/><w:r><w:t "
       "xml:space=\"preserve\">x</w:t></w:r><w:commentRangeEnd w:id=\"4\"/><w:r><w:rPr><w:rStyle "
       "w:val=\"CommentReference\"/></w:rPr><w:commentReference w:id=\"4\"/></w:r>"},
      {R"({"math":"a<b","omml":"  <m:oMath><m:r><m:t>a</m:t></m:r></m:oMath>\n"})",
       "<m:oMath><m:r><m:t>a</m:t></m:r></m:oMath>"},
      {R"({"math":"a<b","omml":"<m:oMath><w:r/></m:oMath>"})", "<w:r><w:t xml:space=\"preserve\">a&lt;b</w:t></w:r>"},
      {R"({"math":"x","omml":"<m:oMath><m:r></m:oMath>"})", "<w:r><w:t xml:space=\"preserve\">x</w:t></w:r>"},
      {R"({"text":"ids","cite":"W1 W2"})", "<w:r><w:t xml:space=\"preserve\">ids</w:t></w:r>"},
      {R"j({"text":"(Lee 2020)","cite":"ADDIN ZOTERO_ITEM CSL_CITATION {\"a\":1}","citeData":"QUJD\nRA=="})j",
       "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> ADDIN ZOTERO_ITEM "
       "CSL_CITATION {&quot;a&quot;:1} </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t "
       "xml:space=\"preserve\">(Lee 2020)</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>"},
      // A tracked change over a field holds the field's runs; a deleted field's texts are deleted texts.
      {R"j({"text":"(Lee 2020)","cite":"ADDIN ZOTERO_ITEM CSL_CITATION {}","change":"del\u00017\u0001Ann\u0001D"})j",
       "<w:del w:id=\"7\" w:author=\"Ann\" w:date=\"D\"><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r>"
       "<w:delInstrText xml:space=\"preserve\"> ADDIN ZOTERO_ITEM CSL_CITATION {} </w:delInstrText></w:r><w:r>"
       "<w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:delText xml:space=\"preserve\">(Lee 2020)</w:delText>"
       "</w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:del>"},
      {R"({"field":"page","text":"3","change":"ins\u00018\u0001Bo\u0001D"})",
       "<w:ins w:id=\"8\" w:author=\"Bo\" w:date=\"D\"><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r>"
       "<w:instrText xml:space=\"preserve\"> PAGE </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/>"
       "</w:r><w:r><w:t xml:space=\"preserve\">3</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:ins>"},
      {R"({"field":"page","text":"3","change":"del\u00019\u0001Bo"})",
       "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> PAGE </w:instrText>"
       "</w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t xml:space=\"preserve\">3</w:t></w:r><w:r>"
       "<w:fldChar w:fldCharType=\"end\"/></w:r>"},
  };
  const docx::DocxExportState state;
  // The JSON is streamed into the message because all rows share this one line; without it a
  // failure would not say which input caused it.
  for (const auto& c : cases) EXPECT_EQ(docx::write_run(state, run(c.json)), c.xml) << c.json;

  // The change element stands inside the hyperlink: a change holds runs, not links, and
  // LibreOffice drops a link it finds inside one, text and all.
  EXPECT_EQ(docx::write_run(state, run("{\"text\":\"x\",\"change\":\"del\\u00011\\u0001A\\u0001D\"}"), std::string_view("rId10")),
            "<w:hyperlink r:id=\"rId10\"><w:del w:id=\"1\" w:author=\"A\" w:date=\"D\"><w:r><w:delText "
            "xml:space=\"preserve\">x</w:delText></w:r></w:del></w:hyperlink>");
}

// The output order is fixed by the WordprocessingML schema, not by the JSON: kern=28;dstrike is
// listed first in its row, yet dstrike lands after strike and kern between color and sz.
TEST(ExportRuns, RunProperties) {
  struct Case {
    std::string json;
    // With no property to write, the w:rPr element is left out altogether instead of being written
    // empty.
    std::string xml;
  };
  // Sizes are written in half-points and rounded: 10.5 gives 21, and 10.25 gives 20.5, which also
  // becomes 21. Where two settings compete, one wins: font over the mono default, caps over
  // smallCaps, sup over sub, and a run's own color over the link color, though the link underline
  // stays. In kept, semicolons part the properties, commas the attributes, and a colon the
  // attribute name from its value. An unknown entry such as framePr is dropped without losing its
  // neighbours, and a kept cs:Arial replaces only the cs face of Cambria.
  std::vector<Case> cases = {
      {R"({"text":"x"})", ""},
      {R"({"mono":true,"font":"Courier New"})",
       "<w:rPr><w:rFonts w:ascii=\"Courier New\" w:hAnsi=\"Courier New\" w:cs=\"Courier New\"/></w:rPr>"},
      {R"({"mono":true})", "<w:rPr><w:rFonts w:ascii=\"Consolas\" w:hAnsi=\"Consolas\" w:cs=\"Consolas\"/></w:rPr>"},
      {R"({"font":"A&B"})", "<w:rPr><w:rFonts w:ascii=\"A&amp;B\" w:hAnsi=\"A&amp;B\" w:cs=\"A&amp;B\"/></w:rPr>"},
      {R"({"link":"x","sizePt":10.5})",
       "<w:rPr><w:color w:val=\"C23049\"/><w:sz w:val=\"21\"/><w:szCs w:val=\"21\"/><w:u w:val=\"single\"/></w:rPr>"},
      {R"({"link":"x","color":"112233"})", "<w:rPr><w:color w:val=\"112233\"/><w:u w:val=\"single\"/></w:rPr>"},
      {R"({"sizePt":10.25})", "<w:rPr><w:sz w:val=\"21\"/><w:szCs w:val=\"21\"/></w:rPr>"},
      {R"({"sizePt":-3})", ""},
      {R"({"caps":true,"smallCaps":true})", "<w:rPr><w:caps/></w:rPr>"},
      {R"({"sup":true,"sub":true})", "<w:rPr><w:vertAlign w:val=\"superscript\"/></w:rPr>"},
      {R"({"lang":"de-CH"})", "<w:rPr><w:lang w:val=\"de-CH\"/></w:rPr>"},
      {R"({"lang":"de CH"})", ""},
      // Kept properties stand at their places among the modelled ones.
      {R"({"kern":0,"kept":"kern=28;dstrike","strike":true,"noProof":true,"color":"112233","sizePt":12})",
       "<w:rPr><w:strike/><w:dstrike/><w:noProof/><w:color w:val=\"112233\"/><w:kern w:val=\"28\"/><w:sz w:val=\"24\"/><w:szCs "
       "w:val=\"24\"/></w:rPr>"},
      {R"({"kept":"framePr=x:5;kern=28"})", "<w:rPr><w:kern w:val=\"28\"/></w:rPr>"},
      // Right-to-left text is bold and italic in Word by its complex-script properties.
      {R"({"b":true,"i":true,"strike":true,"noProof":true,"hidden":true,"highlight":"FFFF00","rtl":true})",
       "<w:rPr><w:b/><w:bCs/><w:i/><w:iCs/><w:strike/><w:noProof/><w:vanish/><w:shd w:val=\"clear\" w:color=\"auto\" "
       "w:fill=\"FFFF00\"/><w:rtl/></w:rPr>"},
      {R"({"b":true,"rtl":true,"kept":"bCs","sizePt":15})",
       "<w:rPr><w:b/><w:bCs/><w:sz w:val=\"30\"/><w:szCs w:val=\"30\"/><w:rtl/></w:rPr>"},
      {R"({"b":true,"i":true})", "<w:rPr><w:b/><w:i/></w:rPr>"},
      // One w:rFonts and one w:lang: the modelled face and language with the scripts' own.
      {R"({"font":"Cambria","lang":"en-GB","kept":"rFonts=hint:eastAsia,eastAsia:MS Mincho;lang=eastAsia:ja-JP"})",
       "<w:rPr><w:rFonts w:ascii=\"Cambria\" w:hAnsi=\"Cambria\" w:cs=\"Cambria\" w:hint=\"eastAsia\" w:eastAsia=\"MS "
       "Mincho\"/><w:lang w:val=\"en-GB\" w:eastAsia=\"ja-JP\"/></w:rPr>"},
      {R"({"font":"Cambria","kept":"rFonts=cs:Arial"})",
       "<w:rPr><w:rFonts w:ascii=\"Cambria\" w:hAnsi=\"Cambria\" w:cs=\"Arial\"/></w:rPr>"},
      {R"({"kept":"rFonts=hint:eastAsia;lang=bidi:ar-SA;spacing=-10;w=90;kern=16","color":"112233"})",
       "<w:rPr><w:rFonts w:hint=\"eastAsia\"/><w:color w:val=\"112233\"/><w:spacing w:val=\"-10\"/><w:w w:val=\"90\"/>"
       "<w:kern w:val=\"16\"/><w:lang w:bidi=\"ar-SA\"/></w:rPr>"},
  };
  const docx::DocxExportState state;
  for (const auto& c : cases) EXPECT_EQ(docx::write_run_properties(state, run(c.json)), c.xml) << c.json;
}

TEST(ExportRuns, TextPiecesAndChecks) {
  // A tab splits the text, and the pieces on both sides are written even when empty, so one tab
  // gives two empty text elements.
  EXPECT_EQ(docx::write_text_with_tabs("\t", "t"), "<w:t xml:space=\"preserve\"></w:t><w:tab/><w:t xml:space=\"preserve\"></w:t>");
  EXPECT_EQ(docx::write_text_with_tabs("", "t"), "<w:t xml:space=\"preserve\"></w:t>");
  // Control characters that XML 1.0 cannot hold are dropped, and the text around them joins up.
  // The literal is split because a hex escape takes every hex digit after it: written together,
  // \x0cb would be the single value 0xCB.
  EXPECT_EQ(docx::write_text_with_tabs("a\x01\x0c" "b", "t"), "<w:t xml:space=\"preserve\">ab</w:t>");
  // Optional and non-breaking hyphens as Word's own elements, in deleted text too.
  EXPECT_EQ(docx::write_text_with_tabs("co\u00ADop\u2011\tx\u00AD", "t"),
            "<w:t xml:space=\"preserve\">co</w:t><w:softHyphen/><w:t xml:space=\"preserve\">op</w:t><w:noBreakHyphen/>"
            "<w:tab/><w:t xml:space=\"preserve\">x</w:t><w:softHyphen/>");
  // Unlike a tab, a hyphen leaves no empty text element beside it, so a lone soft hyphen gives
  // just its own element.
  EXPECT_EQ(docx::write_text_with_tabs("\u00AD", "delText"), "<w:softHyphen/>");

  // Names start with a letter or underscore and have 1 to 40 characters; the rows with 40 and 41
  // letters pin the upper limit.
  for (auto [name, ok] : std::vector<std::pair<std::string, bool>>{
           {"_Toc123456", true}, {"a", true}, {"1a", false}, {"ab-c", false}, {"", false}, {std::string(41, 'a'), false},
           {std::string(40, 'a'), true}})
    EXPECT_EQ(docx::is_bookmark_name(name), ok) << name;

  // Accepted fragments go into the document as markup, so being balanced is not enough. Namespace
  // declarations, comments, bare ampersands and unquoted attribute values are refused too. In
  // write_run, a refused fragment gives way to the run's math text, escaped.
  for (auto [text, ok] : std::vector<std::pair<std::string, bool>>{
           {"<m:oMath></m:oMath>", true},
           {"<m:oMath><m:r><m:t>x</m:t></m:r></m:oMath>", true},
           {"<m:oMath><m:r><w:t>x</w:t></m:r></m:oMath>", false},
           {"<m:oMath><m:r></m:oMath>", false},
           {"<m:oMath xmlns:m=\"x\"></m:oMath>", false},
           {"<m:oMath><!-- c --></m:oMath>", false},
           {"<m:oMath><m:t>a & b</m:t></m:oMath>", false},
           {"<m:oMath><m:chr m:val=x/></m:oMath>", false},
           // Word's run formatting inside a math run, and only there.
           {"<m:oMath><m:r><w:rPr><w:rFonts w:ascii=\"Cambria Math\"/><w:i/></w:rPr><m:t>x</m:t></m:r></m:oMath>", true},
           {"<m:oMath><m:ctrlPr><w:rPr><w:b/></w:rPr></m:ctrlPr></m:oMath>", true},
           {"<m:oMath><w:rPr><w:b/></w:rPr></m:oMath>", false},
           {"<m:oMath><m:r><w:rPr></w:rPr><w:p/></m:r></m:oMath>", false}})
    EXPECT_EQ(docx::is_omml_fragment(text), ok) << text;
}

// Fields, content controls and bookmarks kept from Word wait for their vetting
// modules; until then the runs come out as plain text, balanced.
TEST(ExportRuns, RunSequences) {
  // Not const, unlike the states above: write_runs records in it which bookmark names the export
  // has already used.
  docx::DocxExportState state;
  docx::fill_export_state(state, doc("{}"));
  docx::ExportRels rels;
  docx::MediaList media;
  // The three neighbouring runs marked Keep_1 should share one bookmark, although the second is a
  // link and the third a picture. The mark 1bad starts with a digit, so it is no valid name.
  auto runs = doc(R"({"blocks":[{"kind":"p","runs":[
      {"text":"a","mark":"Keep_1"},{"text":"b","mark":"Keep_1","link":"https://x"},{"text":"c","mark":"Keep_1","picture":{"mime":"image/png","data":""},"link":"https://y"},
      {"text":"d","mark":"1bad"},{"text":"e","b":true}]}]})").blocks[0].runs;
  std::string xml = docx::write_runs(state, runs, rels, media, 9000, true);
  EXPECT_EQ(count(xml, "<w:bookmarkStart w:id=\"200001\" w:name=\"Keep_1\"/>"), 1u);
  EXPECT_EQ(count(xml, "<w:bookmarkEnd w:id=\"200001\"/>"), 1u);
  EXPECT_LT(xml.find("<w:bookmarkStart"), xml.find(">a<"));
  // A missing string makes find return npos, the largest value, which would satisfy this
  // comparison; the count of bookmarkEnd above is what proves the tag is there.
  EXPECT_LT(xml.find(">b<"), xml.find("<w:bookmarkEnd"));
  // Two runs carry a link, but only b registers one, since c has a picture.
  EXPECT_EQ(rels.entries.size(), 1u) << "a run with a picture registers no link";
  // The four are a, b, d and e; e is bold already and still gets a single w:b.
  EXPECT_EQ(count(xml, "<w:b/>"), 4u) << "header cells write every text run bold";
  // The same name in a later sequence of the export opens nothing; a new export numbers it again.
  EXPECT_FALSE(contains(docx::write_runs(state, runs, rels, media, 9000, false), "bookmarkStart"));
  // Only the state is new here, while rels and media are reused, so the restart at 200001 shows
  // that the numbering belongs to the state.
  docx::DocxExportState next;
  docx::fill_export_state(next, doc("{}"));
  EXPECT_TRUE(contains(docx::write_runs(next, runs, rels, media, 9000, false), "w:id=\"200001\""));
}

}  // namespace
}  // namespace export_test
