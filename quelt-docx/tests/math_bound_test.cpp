// An equation too long to draw comes in as its text with a notice, and goes back to Word
// as it came; one just under the bound is converted as usual.
#include <gtest/gtest.h>

#include "export/export.hpp"
#include "import_test_support.hpp"
#include "math/math.hpp"

using namespace quelt::test;
namespace docx = quelt::docx;

namespace {

// An m:oMath of runs "x+" (with Word's run formatting) until it passes `bytes`.
std::string long_equation(std::size_t bytes, char letter = 'x') {
  // The size is tested before the closing tag goes on. One run is 75 bytes and the end tag 10, so
  // the result is between `bytes` + 10 and `bytes` + 84 bytes long.
  std::string xml = "<m:oMath>";
  // The std::string around the literal is needed: a bare literal plus a char would move a pointer
  // instead of appending the letter. The braces are plain characters of the equation, and the
  // tests expect them back escaped, as \{ and \}.
  const std::string run = std::string("<m:r><w:rPr><w:rFonts w:ascii=\"Cambria Math\"/></w:rPr><m:t>") + letter + "{+}</m:t></m:r>";
  while (xml.size() < bytes) xml += run;
  return xml + "</m:oMath>";
}

// Writes the document to a package in memory, opens those bytes as a zip and returns one unpacked
// part. When the write fails, the test is marked as failed here and the empty string returned
// makes a later search for an equation fail too.
std::string document_part(const docx::Document& d, const char* name = "word/document.xml") {
  auto package = docx::write_docx_package(d, "2026-03-04T05:06:07Z");
  EXPECT_TRUE(package.has_value()) << (package ? "" : package.error());
  if (!package) return {};
  auto zip = quelt::container::ZipArchive::open_bytes(*package);
  auto index = zip->find(name);
  auto entry = zip->entry(**index);
  return *zip->read(**index, entry->size, entry->size);
}

}  // namespace

TEST(MathBound, AnEquationPastTheBoundComesInAsItsTextAndGoesBackAsItCame) {
  // One more than the bound is asked for, and the builder adds at least ten bytes to that, so the
  // equation is past the bound by itself, without the text around it.
  const std::string eq = long_equation(docx::kMaxMathBytes + 1);
  struct Case {
    const char* what;
    std::string body;
    bool display;
  };
  // The two places an equation can stand: alone in an m:oMathPara, where it becomes a block of its
  // own, and among the runs of a paragraph, where it becomes a run.
  const Case cases[] = {
      {"display", "<w:p><m:oMathPara>" + eq + "</m:oMathPara></w:p>", true},
      {"in a line", "<w:p><w:r><w:t>Before </w:t></w:r>" + eq + "</w:p>", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const docx::Document doc = import_body(c.body);
    ASSERT_EQ(doc.blocks.size(), 1u);
    std::string tex, omml;
    // A display equation carries its LaTeX and its XML on the block. One in a line carries them on
    // its run, here the second, after "Before "; the size check above the index keeps a wrong
    // import from reading past the runs.
    if (c.display) {
      EXPECT_EQ(doc.blocks[0].kind, "equation");
      tex = doc.blocks[0].tex.str();
      omml = doc.blocks[0].omml.str();
    } else {
      ASSERT_EQ(doc.blocks[0].runs.size(), 2u);
      tex = doc.blocks[0].runs[1].math.str();
      omml = doc.blocks[0].runs[1].omml.str();
    }
    // The fallback is the equation's characters inside one \text{...} with the braces escaped.
    // Start and end are both checked, so a text cut short would fail. The message shows 40
    // characters because the whole is very long.
    EXPECT_TRUE(tex.starts_with("\\text{x\\{+\\}x\\{+\\}")) << tex.substr(0, 40);
    EXPECT_TRUE(tex.ends_with("x\\{+\\}}"));
    // Compared as a plain bool: EXPECT_EQ would print both long strings on a failure.
    EXPECT_TRUE(omml == eq);
    EXPECT_EQ(doc.importNotes,
              std::vector<std::string>{"1 equation was too long to draw and came in as its text; it goes back to Word as it came"});
    // Saved as Word, the equation is the one that came.
    EXPECT_NE(document_part(doc).find(eq), std::string::npos);
  }
}

TEST(MathBound, AnEquationUnderTheBoundIsConverted) {
  // The margin of 200 covers the builder's overshoot: at most 84 bytes are added, so the equation
  // ends at least 116 bytes under the bound.
  const std::string eq = long_equation(docx::kMaxMathBytes - 200);
  const docx::Document doc = import_body("<w:p><m:oMathPara>" + eq + "</m:oMathPara></w:p>");
  ASSERT_EQ(doc.blocks.size(), 1u);
  EXPECT_EQ(doc.blocks[0].kind, "equation");
  // No \text{ at the start: that is what tells a converted equation from one that came in as its
  // text.
  EXPECT_TRUE(doc.blocks[0].tex.str().starts_with("x\\{+\\}x")) << doc.blocks[0].tex.str().substr(0, 40);
  // A converted equation keeps no source XML beside its LaTeX. The next test relies on the same
  // rule to tell the two outcomes apart.
  EXPECT_TRUE(doc.blocks[0].omml.str().empty());
  EXPECT_TRUE(doc.importNotes.empty());
}

// The equations of one document share the bound of one: notes first (read before the
// body), then the body; each that no longer fits comes in as its text and goes back to
// Word as it came, wherever it stands.
TEST(MathBound, TheEquationsOfOneDocumentShareTheBound) {
  // Sizes are in tenths of the shared bound: 6, 6, 3 and 3, read in that order. The first note
  // fits (6), the second would make 12 and does not, the first in the body makes 9 and fits, the
  // second would make 12 again. So an equation that is refused must use up none of the bound, or
  // the third would not fit either.
  const std::size_t tenth = docx::kMaxMathBytesInAll / 10;
  const std::string note_a = long_equation(6 * tenth, 'a'), note_b = long_equation(6 * tenth, 'b');
  const std::string body_c = long_equation(3 * tenth, 'c'), body_d = long_equation(3 * tenth, 'd');
  const std::string footnotes = word_part("w:footnotes", "<w:footnote w:id=\"1\"><w:p>" + note_a +
                                                             "</w:p></w:footnote><w:footnote w:id=\"2\"><w:p>" + note_b +
                                                             "</w:p></w:footnote>");
  const docx::Document doc =
      import_body("<w:p><w:r><w:footnoteReference w:id=\"1\"/><w:footnoteReference w:id=\"2\"/></w:r></w:p>"
                  "<w:p><m:oMathPara>" + body_c + "</m:oMathPara></w:p><w:p><m:oMathPara>" + body_d + "</m:oMathPara></w:p>",
                  {{"word/footnotes.xml", footnotes}});
  ASSERT_EQ(doc.notes.size(), 2u);
  ASSERT_EQ(doc.blocks.size(), 3u);
  // Gives the LaTeX and the kept XML of the first run of a note that holds math. A note without
  // any gives two empty strings, which then fail the check of how the LaTeX starts.
  auto math_of = [](const docx::Note& n) {
    for (const auto& r : n.runs)
      if (!r.math.empty()) return std::make_pair(r.math.str(), r.omml.str());
    return std::make_pair(std::string(), std::string());
  };
  struct Case {
    const char* what;
    std::string tex, omml;
    char letter;
    bool converted;
  };
  // The body equations are blocks 1 and 2 because block 0 is the paragraph that holds the two note
  // references.
  const Case cases[] = {
      {"first note", math_of(doc.notes[0]).first, math_of(doc.notes[0]).second, 'a', true},
      {"second note", math_of(doc.notes[1]).first, math_of(doc.notes[1]).second, 'b', false},
      {"first in the body", doc.blocks[1].tex.str(), doc.blocks[1].omml.str(), 'c', true},
      {"second in the body", doc.blocks[2].tex.str(), doc.blocks[2].omml.str(), 'd', false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string start = c.converted ? std::string(1, c.letter) + "\\{+\\}" : "\\text{" + std::string(1, c.letter);
    EXPECT_TRUE(c.tex.starts_with(start)) << c.tex.substr(0, 40);
    // Kept XML and conversion exclude each other: the XML must be empty exactly when the equation
    // was converted.
    EXPECT_EQ(c.omml.empty(), c.converted);
  }
  // One notice counts both refused equations, though one stands in a note and the other in the
  // body.
  EXPECT_EQ(doc.importNotes, std::vector<std::string>{"2 equations came in as their text: the document's equations together "
                                                      "are more than Tavlen draws in one document, and they go back to "
                                                      "Word as they came"});
  const std::string written = document_part(doc);
  EXPECT_NE(written.find(body_d), std::string::npos);
  EXPECT_NE(document_part(doc, "word/footnotes.xml").find(note_b), std::string::npos);
}

// What is kept of the equations that come in as their text is bounded for the document too:
// past it each comes in as its text alone, and the text around them is all there.
TEST(MathBound, TheKeptXmlOfTheEquationsOfOneDocumentIsBounded) {
  // Each equation is nine tenths of the bound for one, so none is too long by itself and what
  // happens to it depends on those before it.
  const std::size_t each = docx::kMaxMathBytes / 10 * 9;
  const std::string letters = "abcde";
  std::string body;
  // Each letter adds a text paragraph and then an equation, so pair i lands in blocks 2i and 2i +
  // 1. Five pairs and the closing paragraph make the 11 blocks checked below.
  for (char c : letters)
    body += std::string("<w:p><w:r><w:t>Before ") + c + "</w:t></w:r></w:p><w:p><m:oMathPara>" + long_equation(each, c) +
            "</m:oMathPara></w:p>";
  const docx::Document doc = import_body(body + "<w:p><w:r><w:t>After all</w:t></w:r></w:p>");
  ASSERT_EQ(doc.blocks.size(), 11u);
  struct Case {
    char letter;
    bool converted, kept;
  };
  // The first equation is converted and has no XML to keep. The next two no longer fit for drawing
  // but their XML is kept, and the last two find that second bound used up as well.
  const Case cases[] = {{'a', true, false}, {'b', false, true}, {'c', false, true}, {'d', false, false}, {'e', false, false}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(std::string(1, c.letter));
    const docx::Block& text = doc.blocks[2 * i];
    ASSERT_FALSE(text.runs.empty());
    EXPECT_EQ(text.runs[0].text, std::string("Before ") + c.letter);
    const docx::Block& eq = doc.blocks[2 * i + 1];
    EXPECT_EQ(eq.kind, "equation");
    const std::string start = c.converted ? std::string(1, c.letter) + "\\{+\\}" : "\\text{" + std::string(1, c.letter);
    EXPECT_TRUE(eq.tex.str().starts_with(start)) << eq.tex.str().substr(0, 40);
    EXPECT_EQ(!eq.omml.str().empty(), c.kept);
    if (c.kept) EXPECT_TRUE(eq.omml.str().starts_with("<m:oMath>"));
  }
  ASSERT_FALSE(doc.blocks[10].runs.empty());
  EXPECT_EQ(doc.blocks[10].runs[0].text, "After all");
  // The two notices split the four unconverted equations: "b" and "c" go back as they came, "d"
  // and "e" as text. The whole list is compared, so order and wording count.
  EXPECT_EQ(doc.importNotes,
            (std::vector<std::string>{"2 equations came in as their text: the document's equations together are more "
                                      "than Tavlen draws in one document, and they go back to Word as they came",
                                      "2 equations came in as their text alone: the document's equations together are "
                                      "more than Tavlen keeps in one document, and they go back to Word as that text"}));
}
