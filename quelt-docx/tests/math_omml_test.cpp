// Equations read from Office Math into LaTeX: one table of small OMML fragments and
// the LaTeX each gives, with the count of pieces written approximately.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "math/math.hpp"
#include "quelt-json/src/json.hpp"
#include "xml/reader.hpp"

namespace {

using quelt::docx::read_omml;

// Builds one math run. The text goes into the XML as it is, so callers write &lt; for a less-than
// sign. Without props the m:rPr element is left out altogether.
std::string r(const std::string& text, const std::string& props = "") {
  return "<m:r>" + (props.empty() ? "" : "<m:rPr>" + props + "</m:rPr>") + "<m:t>" + text + "</m:t></m:r>";
}
// Run property for upright letters, passed as the second argument of r().
const std::string P = "<m:sty m:val=\"p\"/>";
std::string e(const std::string& inner) { return "<m:e>" + inner + "</m:e>"; }
// An empty type leaves out m:fPr, which tests the reader's default: a plain \frac.
std::string frac(const std::string& type) {
  return "<m:f>" + (type.empty() ? "" : "<m:fPr><m:type m:val=\"" + type + "\"/></m:fPr>") + "<m:num>" + r("a") +
         "</m:num><m:den>" + r("b") + "</m:den></m:f>";
}
// Writes m:dPr even when props is empty. The delimiters that props does not name are then up to
// the reader, which is expected to take round brackets and "|" between bases.
std::string delim(const std::string& props, const std::string& bases) {
  return "<m:d><m:dPr>" + props + "</m:dPr>" + bases + "</m:d>";
}
// The same two rows serve for cases and for bmatrix; the brackets put around them decide which one
// is expected.
const std::string ROWS = "<m:eqArr>" + e(r("a")) + e(r("b")) + "</m:eqArr>";
const std::string MATRIX = "<m:m><m:mr>" + e(r("a")) + e(r("b")) + "</m:mr><m:mr>" + e(r("c")) + e(r("d")) +
                           "</m:mr></m:m>";
// The sum or integral of x from i=1 to n. Without an m:chr in props the reader is expected to give
// \int.
std::string nary(const std::string& props) {
  return "<m:nary><m:naryPr>" + props + "</m:naryPr><m:sub>" + r("i=1") + "</m:sub><m:sup>" + r("n") +
         "</m:sup>" + e(r("x")) + "</m:nary>";
}

struct Case {
  const char* what;
  std::string xml;
  std::string latex;
  std::uint64_t lossy;
};

// Neighbouring runs are judged together, not one by one: upright "si" and "n" give \sin, while
// upright "si" before an italic x is no function name and gives "six". Text rules show in the
// first rows: "ab" stays letters, the long "velocity" becomes \text{velocity}, "if x" is a phrase
// but "x y" is two variables, and an operator ends a phrase, so "if x > 0" gives \text{if x }>0.
TEST(MathOmml, InlineEquationsGiveTheirLatex) {
  // In the bracket rows a missing m:begChr means a round bracket, but one that is present and
  // empty means no bracket, written "\left.". Equation rows in square brackets become a bmatrix,
  // while a real matrix in the same brackets stays a matrix between \left[ and \right]. With "{"
  // and an empty end both become cases. The last two rows are broken XML: the reader gives what it
  // had read, so a fraction cut after its numerator comes out as \frac{a}{}.
  const std::vector<Case> cases = {
      {"runs side by side", r("x") + r("+", P) + r("1"), "x+1", 0},
      {"function name across runs", r("si", P) + r("n", P), "\\sin", 0},
      {"upright word", r("ab", P), "\\mathrm{ab}", 0},
      {"italic word", r("ab"), "ab", 0},
      {"mixed stretch is not upright", r("ab", P) + r("c"), "abc", 0},
      {"an upright function name then its argument", r("sin", P) + r("x"), "\\sin x", 0},
      {"a function name split over upright runs, then its argument", r("lo", P) + r("g", P) + r("y") + r("+", P) + r("1"),
       "\\log y+1", 0},
      {"an upright word that is no function name stays one stretch", r("si", P) + r("x"), "six", 0},
      {"long word is text", r("velocity"), "\\text{velocity}", 0},
      {"one-letter words", r("x y"), "xy", 0},
      {"phrase", r("if x"), "\\text{if x}", 0},
      {"phrase then operator", r("if x &gt; 0"), "\\text{if x }>0", 0},
      {"operator then phrase", r("a = if x"), "a=\\text{ if x}", 0},
      {"percent", r("50%"), "50\\%", 0},
      {"minus sign", r("a\u2212b"), "a-b", 0},
      {"underscore dropped", r("x_1"), "x1", 0},
      {"greek capital", r("\u0394"), "\\Delta", 0},
      {"escaped less-than", r("a&lt;b"), "a<b", 0},
      {"normal text", r("speed {m/s}", "<m:nor/>"), "\\text{speed m/s}", 0},
      {"normal text switched off", r("ab", "<m:nor m:val=\"0\"/>"), "ab", 0},
      {"fraction", frac(""), "\\frac{a}{b}", 0},
      {"linear fraction", frac("lin"), "{a}/{b}", 0},
      {"fraction without bar", frac("noBar"), "\\left( \\frac{a}{b} \\right)", 1},
      {"binomial", delim("", e(frac("noBar"))), "\\binom{a}{b}", 0},
      {"cases", delim("<m:begChr m:val=\"{\"/><m:endChr m:val=\"\"/>", e(ROWS)),
       "\\begin{cases} a \\\\ b \\end{cases}", 0},
      {"bmatrix", delim("<m:begChr m:val=\"[\"/><m:endChr m:val=\"]\"/>", e(ROWS)),
       "\\begin{bmatrix} a \\\\ b \\end{bmatrix}", 0},
      {"matrix in brackets", delim("<m:begChr m:val=\"[\"/><m:endChr m:val=\"]\"/>", e(MATRIX)),
       "\\left[ \\begin{matrix} a & b \\\\ c & d \\end{matrix} \\right]", 0},
      {"matrix as cases", delim("<m:begChr m:val=\"{\"/><m:endChr m:val=\"\"/>", e(MATRIX)),
       "\\begin{cases} a & b \\\\ c & d \\end{cases}", 0},
      {"two bases", delim("", e(r("a")) + e(r("b"))), "\\left( a | b \\right)", 0},
      {"ampersand separator", delim("<m:sepChr m:val=\"&amp;\"/>", e(r("a")) + e(r("b"))),
       "\\left( a \\& b \\right)", 0},
      {"angle brackets then run",
       delim("<m:begChr m:val=\"\u27E8\"/><m:endChr m:val=\"\u27E9\"/>", e(r("x"))) + r("y"),
       "\\left\\langle x \\right\\rangle y", 0},
      {"empty opening", delim("<m:begChr m:val=\"\"/>", e(r("x"))), "\\left. x \\right)", 0},
      {"less-than delimiter", delim("<m:begChr m:val=\"&lt;\"/>", e(r("x"))), "\\left< x \\right)", 0},
      {"hidden degree", "<m:rad><m:radPr><m:degHide m:val=\"1\"/></m:radPr><m:deg/>" + e(r("x")) + "</m:rad>",
       "\\sqrt{x}", 0},
      {"cube root", "<m:rad><m:deg>" + r("3") + "</m:deg>" + e(r("x")) + "</m:rad>", "\\sqrt[3]{x}", 0},
      {"empty degree", "<m:rad><m:deg></m:deg>" + e(r("x")) + "</m:rad>", "\\sqrt{x}", 0},
      {"superscript", "<m:sSup>" + e(r("x")) + "<m:sup>" + r("2") + "</m:sup></m:sSup>", "{x}^{2}", 0},
      {"pre-script", "<m:sPre><m:sub>" + r("1") + "</m:sub><m:sup>" + r("2") + "</m:sup>" + e(r("X")) + "</m:sPre>",
       "{}_{1}^{2}{X}", 0},
      {"sum", nary("<m:chr m:val=\"\u2211\"/>"), "\\sum_{i=1}^{n} {x}", 0},
      {"hidden lower limit", nary("<m:chr m:val=\"\u2211\"/><m:subHide m:val=\"1\"/>"), "\\sum^{n} {x}", 0},
      {"integral by default", nary(""), "\\int_{i=1}^{n} {x}", 0},
      {"unknown operator", nary("<m:chr m:val=\"*\"/>"), "\\sum_{i=1}^{n} {x}", 1},
      {"dot accent", "<m:acc><m:accPr><m:chr m:val=\"\u0307\"/></m:accPr>" + e(r("x")) + "</m:acc>", "\\dot{x}", 0},
      {"overline accent", "<m:acc><m:accPr><m:chr m:val=\"\u203E\"/></m:accPr>" + e(r("y")) + "</m:acc>", "\\bar{y}", 0},
      {"unknown accent", "<m:acc><m:accPr><m:chr m:val=\"*\"/></m:accPr>" + e(r("x")) + "</m:acc>", "\\hat{x}", 1},
      {"bar below", "<m:bar><m:barPr><m:pos m:val=\"bot\"/></m:barPr>" + e(r("x")) + "</m:bar>", "{x}", 1},
      {"function", "<m:func><m:fName>" + r("sin", P) + "</m:fName>" + e(r("x")) + "</m:func>", "\\sin {x}", 0},
      {"aligned rows",
       "<m:eqArr>" + e(r("a") + r("=", "<m:aln/>") + r("b")) + "</m:eqArr>", "\\begin{aligned} a & =b \\end{aligned}",
       0},
      {"alignment outside an array", r("a") + r("=", "<m:aln/>") + r("b"), "a=b", 0},
      {"phantom", "<m:phant>" + e(r("x")) + "</m:phant>", "{x}", 0},
      {"spaces evened", r("\u00A0a") + "<m:r><m:rPr><m:nor/></m:rPr><m:t>b  \u2003c</m:t></m:r>", "a\\text{b c}", 0},
      {"unclosed element", "<m:sSup>" + e(r("x")) + "<m:sup>" + r("2"), "{x}^{2}", 0},
      {"mismatched end tag", r("x") + "<m:f><m:num>" + r("a") + "</m:den>", "x\\frac{a}{}", 0},
  };
  for (const Case& c : cases) {
    // A fresh counter for each row, so that a count from one row cannot show up in the next.
    std::uint64_t lossy = 0;
    const auto out = read_omml("<m:oMath>" + c.xml + "</m:oMath>", false, lossy);
    // Stops the whole table when the number of equations is wrong, since out[0] is read next.
    ASSERT_EQ(out.size(), 1u) << c.what;
    EXPECT_EQ(out[0], c.latex) << c.what;
    EXPECT_EQ(lossy, c.lossy) << c.what;
  }
}

TEST(MathOmml, DisplayEquationsAreTheOMathChildren) {
  std::uint64_t lossy = 0;
  // Properties first, then two equations with a space between them: neither the properties nor the
  // space may come out as an equation.
  const std::string para = "<m:oMathParaPr><m:jc m:val=\"center\"/></m:oMathParaPr><m:oMath>" + r("x") +
                           "</m:oMath> <m:oMath>" + r("y") + "</m:oMath>";
  // As a display, each m:oMath child gives a string of its own, whether or not the m:oMathPara
  // around them is there. Read as inline, the same XML gives one string with both joined, "xy".
  EXPECT_EQ(read_omml("<m:oMathPara>" + para + "</m:oMathPara>", true, lossy), (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(read_omml(para, true, lossy), (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(read_omml(para, false, lossy), (std::vector<std::string>{"xy"}));
  // A run straight under m:oMathPara belongs to no m:oMath, so a display read finds nothing. The
  // two checks after it also expect an empty list, not an empty string: one equation holds just
  // spaces, the other has its text in a CDATA section.
  EXPECT_TRUE(read_omml("<m:oMathPara>" + r("x") + "</m:oMathPara>", true, lossy).empty());
  EXPECT_TRUE(read_omml("<m:oMath>" + r("  ") + "</m:oMath>", false, lossy).empty());
  EXPECT_TRUE(read_omml("<m:oMath><!-- x --><m:r><m:t><![CDATA[y]]></m:t></m:r></m:oMath>", false, lossy).empty());
  // The counter was shared by all the calls above, so this also shows that an empty result is not
  // counted as an approximation.
  EXPECT_EQ(lossy, 0u);
}

TEST(MathOmml, TooDeepAnEquationComesInAsItsTextCountedOnce) {
  std::string xml = "<m:oMath>";
  // Each turn opens two elements, so x lies 800 deep. Converted, it would carry the braces of its
  // superscripts; the bare "x" expected below shows that the reader fell back to text. The count
  // is 1 for the equation, not one for each level.
  for (int k = 0; k < 400; ++k) xml += "<m:sSup><m:e>";
  xml += r("x");
  for (int k = 0; k < 400; ++k) xml += "</m:e></m:sSup>";
  xml += "</m:oMath>";
  std::uint64_t lossy = 0;
  EXPECT_EQ(read_omml(xml, false, lossy), (std::vector<std::string>{"x"}));
  EXPECT_EQ(lossy, 1u);

  // Far deeper than the XML reader holds: still no crash, still text.
  std::string deep = "<m:oMath>";
  // Opened and left unclosed, with no text inside. Either no equation or a single one is accepted,
  // because the point is that the call returns.
  for (int k = 0; k < 20000; ++k) deep += "<m:e>";
  lossy = 0;
  EXPECT_LE(read_omml(deep, false, lossy).size(), 1u);
}

}  // namespace

namespace {

// The page's equation module writes the OMML of the shared table; the reader gives back
// the LaTeX listed beside it, and both sides know the same function names and letters.
TEST(MathOmml, ThePageWrittenEquationsReadBack) {
  // The path starts from a source directory fixed at compile time, so the test does not depend on
  // where it is run from.
  std::ifstream in(std::string(TAVLEN_SOURCE_DIR) + "/quelt-docx/tests/data/equations_readback.json", std::ios::binary);
  ASSERT_TRUE(in.good());
  std::stringstream bytes;
  bytes << in.rdbuf();
  const auto table = quelt::json::parse(bytes.str());
  ASSERT_TRUE(table.has_value()) << table.error();

  // Function names are compared in the order they are listed, without sorting. A name added on one
  // side must go to the same position on the other.
  std::vector<std::string> functions;
  for (const auto& f : table->find("functions")->items()) functions.push_back(f.as_string());
  std::vector<std::string> ours(quelt::docx::math_function_names().begin(), quelt::docx::math_function_names().end());
  EXPECT_EQ(functions, ours);

  std::vector<std::pair<std::string, std::string>> greek, our_greek;
  for (const auto& g : table->find("greek")->items()) greek.emplace_back(g.items()[0].as_string(), g.items()[1].as_string());
  // The reader's table is keyed by code point and the file by the character itself, so each key is
  // turned into UTF-8 before the two are compared.
  for (const auto& [c, name] : quelt::docx::greek_latex()) {
    std::string ch;
    quelt::docx::append_utf8(ch, c);
    our_greek.emplace_back(ch, std::string(name));
  }
  // Both lists are sorted because here the order may differ. A letter missing or listed twice on
  // one side still fails.
  std::sort(greek.begin(), greek.end());
  std::sort(our_greek.begin(), our_greek.end());
  EXPECT_EQ(greek, our_greek);

  const auto& rows = table->find("readback")->items();
  // Keeps an emptied or shortened table from passing without having tested anything.
  ASSERT_GE(rows.size(), 10u);
  // The reader's answer is compared with "latex", which is what reading back should give. The
  // "tex" of the row serves just to name it in a failure. Every row must read back with no
  // approximation.
  for (const auto& row : rows) {
    std::uint64_t lossy = 0;
    const auto out = read_omml(row.find("omml")->as_string(), false, lossy);
    ASSERT_EQ(out.size(), 1u) << row.find("tex")->as_string();
    EXPECT_EQ(out[0], row.find("latex")->as_string()) << row.find("tex")->as_string();
    EXPECT_EQ(lossy, 0u) << row.find("tex")->as_string();
  }
}

}  // namespace
