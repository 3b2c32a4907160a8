// Word's table styles kept: rebuilt from an allow-list, selected for the tables that
// use them, checked again with their base links.
#include <gtest/gtest.h>

#include <string>

#include "keep/keep.hpp"

namespace {

using quelt::docx::check_kept_table_styles;
using quelt::docx::read_kept_table_styles;
using quelt::docx::select_kept_table_styles;
using quelt::docx::TextPair;

// Binds the w prefix once on the root, so a case spells out only its own styles.
std::string styles(const std::string& inside) {
  return R"(<w:styles xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)" + inside + "</w:styles>";
}
// Nothing is escaped, and attrs is pasted straight after the closing quote of the styleId, so it
// has to bring its own leading space.
std::string table_style(const std::string& id, const std::string& inside = "", const std::string& attrs = "") {
  return "<w:style w:type=\"table\" w:styleId=\"" + id + "\"" + attrs + ">" + inside + "</w:style>";
}
std::string based(const std::string& id, const std::string& base) {
  return table_style(id, "<w:basedOn w:val=\"" + base + "\"/>");
}

// Each case compares the exact text that comes back, so it pins attribute order and the collapsing
// of an empty style to a self-closing tag as well as what is dropped.
TEST(KeepTableStyles, ReadingCleansEachStyle) {
  struct Case {
    const char* what;
    std::string xml;
    std::string kept;  // ids and XML, "|" between styles
  } cases[] = {
      {"a paragraph style and a style without a valid id are not table styles",
       "<w:style w:type=\"paragraph\" w:styleId=\"P\"/><w:style w:type=\"table\" w:styleId=\"a b\"/>", ""},
      {"a self-closing table style", "<w:style w:type=\"table\" w:styleId=\"T\" w:customStyle=\"true\" w:default=\"0\"/>",
       "T=<w:style w:type=\"table\" w:styleId=\"T\" w:customStyle=\"1\"/>"},
      {"children and attributes outside the allow-list go",
       table_style("G", "<w:name w:val=\"Grid\"/><w:hidden/><x:foo xmlns:x=\"urn:x\"/><w:rPr w:rsidR=\"00AB\" w14:paraId=\"1\">"
                        "<w:b/><w:bogus/></w:rPr>"),
       "G=<w:style w:type=\"table\" w:styleId=\"G\"><w:name w:val=\"Grid\"/><w:rPr><w:b/></w:rPr></w:style>"},
      {"an attribute of 161 characters goes, its element stays",
       table_style("L", "<w:name w:val=\"" + std::string(161, 'n') + "\"/>"),
       "L=<w:style w:type=\"table\" w:styleId=\"L\"><w:name/></w:style>"},
      {"the second pPr goes; repeated regions stay; unknown regions go",
       table_style("R", "<w:pPr><w:jc w:val=\"left\"/></w:pPr><w:pPr/><w:tblStylePr w:type=\"firstRow\"><w:rPr><w:b/></w:rPr></w:tblStylePr>"
                        "<w:tblStylePr w:type=\"firstRow\"/><w:tblStylePr w:type=\"middle\"/><w:tblStylePr/>"),
       "R=<w:style w:type=\"table\" w:styleId=\"R\"><w:pPr><w:jc w:val=\"left\"/></w:pPr><w:tblStylePr w:type=\"firstRow\">"
       "<w:rPr><w:b/></w:rPr></w:tblStylePr><w:tblStylePr w:type=\"firstRow\"/></w:style>"},
      {"a style based on itself loses the link", based("S", "S"), "S=<w:style w:type=\"table\" w:styleId=\"S\"/>"},
      {"the first of two styles with one id wins", table_style("D", "<w:name w:val=\"a\"/>") + table_style("D"),
       "D=<w:style w:type=\"table\" w:styleId=\"D\"><w:name w:val=\"a\"/></w:style>"},
      {"values: &apos; comes back plain, a quote as &quot;",
       table_style("Q", "<w:name w:val=\"it&apos;s &quot;x&quot;\"/>"),
       "Q=<w:style w:type=\"table\" w:styleId=\"Q\"><w:name w:val=\"it's &quot;x&quot;\"/></w:style>"},
      {"a style written past 32 KiB goes whole",
       table_style("Big", [] {
         // One border is 154 characters, so 300 of them make about 46,000, well past 32,768. The
         // colour stays at 120 characters on purpose: at 161 the attribute itself would be
         // dropped, and the style would shrink to about 7,000 characters and be kept.
         std::string s = "<w:tblPr><w:tblBorders>";
         for (int i = 0; i < 300; ++i) s += "<w:top w:val=\"single\" w:color=\"" + std::string(120, 'c') + "\"/>";
         return s + "</w:tblBorders></w:tblPr>";
       }()),
       ""},
  };
  for (const auto& c : cases) {
    std::string got;
    // The bar is added only once something has been collected, so a single style has none and an
    // empty result is the empty string.
    for (const auto& s : read_kept_table_styles(styles(c.xml))) got += (got.empty() ? "" : "|") + s.id + "=" + s.xml;
    EXPECT_EQ(got, c.kept) << c.what;
  }
}

TEST(KeepTableStyles, SelectionFollowsBaseChains) {
  // A leads to B and B to C, while U is neither used nor anyone's base, so it must not turn up in
  // a selection.
  const auto list = read_kept_table_styles(styles(based("A", "B") + based("B", "C") + table_style("C") + table_style("U")));
  // Ids are joined without a separator, so the expected strings check the order of the result as
  // well as its content.
  auto ids = [](const std::vector<TextPair>& pairs) {
    std::string out;
    for (const auto& p : pairs) out += p.first;
    return out;
  };
  EXPECT_EQ(ids(select_kept_table_styles(list, {"A"})), "ABC");
  // A used id with no style behind it is passed over and does not spoil the rest of the selection.
  EXPECT_EQ(ids(select_kept_table_styles(list, {"C", "Missing"})), "C");
  EXPECT_EQ(ids(select_kept_table_styles(list, {})), "");

  // More than 100 used ids: no chain is followed at all.
  const auto two = read_kept_table_styles(styles(table_style("Base") + based("S", "Base")));
  // The result follows the order of the list, not of the walk: Base is reached through S yet
  // stands first. A hundred uses of S still give each style once.
  EXPECT_EQ(ids(select_kept_table_styles(two, std::vector<std::string>(100, "S"))), "BaseS");
  // The limit counts entries, not different ids: 101 copies of S are enough to leave Base out,
  // though S itself is still selected.
  EXPECT_EQ(ids(select_kept_table_styles(two, std::vector<std::string>(101, "S"))), "S");
  // The reader and the check keep 100 styles at most.
  std::string many;
  std::vector<TextPair> pairs;
  // Ids run from S0 to S100, one more than the limit. Dropping the surplus from the end leaves S99
  // last.
  for (int i = 0; i < 101; ++i) {
    many += table_style("S" + std::to_string(i));
    pairs.emplace_back("S" + std::to_string(i), table_style("S" + std::to_string(i)));
  }
  EXPECT_EQ(read_kept_table_styles(styles(many)).size(), 100u);
  const auto checked = check_kept_table_styles(pairs);
  // An assertion that ends the test, because back() on an empty vector is undefined.
  ASSERT_EQ(checked.size(), 100u);
  EXPECT_EQ(checked.back().first, "S99");
}

TEST(KeepTableStyles, CheckCutsBrokenLinks) {
  // The styles pass through the reader first, so the check starts from XML that is already cleaned
  // and has lost any link of a style to itself.
  auto pairs = [](const std::string& xml) {
    std::vector<TextPair> out;
    for (const auto& s : read_kept_table_styles(styles(xml))) out.emplace_back(s.id, s.xml);
    return out;
  };
  // Writes each surviving id with "+" if it still has a base link and "-" if not. A style dropped
  // whole leaves no mark at all.
  auto links = [](const std::vector<TextPair>& checked) {
    std::string out;
    for (const auto& [id, xml] : checked) out += id + (xml.find("w:basedOn") == std::string::npos ? "-" : "+");
    return out;
  };
  // A chain of n styles: S0 based on S1 ... S(n-1) standing alone.
  auto chain = [](int n) {
    std::string s;
    // Stops one short of n, so the last style is added without a base: chain(3) gives S0 on S1, S1
    // on S2, and S2 alone.
    for (int i = 0; i + 1 < n; ++i) s += based("S" + std::to_string(i), "S" + std::to_string(i + 1));
    return s + table_style("S" + std::to_string(n - 1));
  };
  // Links are judged as they came in, not after earlier cuts. In the cycle of two, cutting A first
  // would leave B with a sound chain to A, yet both lose their link. Likewise A keeps its link to
  // B although B's own link to Normal is cut.
  struct Case {
    const char* what;
    std::string xml;
    std::string links;
  } cases[] = {
      {"a cycle of two", based("A", "B") + based("B", "A"), "A-B-"},
      {"a base that is not kept", based("A", "Normal"), "A-"},
      {"only the first link must lead inside", based("A", "B") + based("B", "Normal"), "A+B-"},
      {"a circle not through the style itself, cut by the step limit", based("S", "A") + based("A", "B") + based("B", "A"),
       "S-A-B-"},
  };
  for (const auto& c : cases) EXPECT_EQ(links(check_kept_table_styles(pairs(c.xml))), c.links) << c.what;
  // 25 styles: the chain from S0 reaches S24 in 24 steps and ends there; with 26 it is cut for S0 only.
  const auto ok = links(check_kept_table_styles(pairs(chain(25))));
  EXPECT_EQ(ok.substr(0, 3), "S0+");
  const auto cut = links(check_kept_table_styles(pairs(chain(26))));
  // From S0 the end is now 25 steps away, one too many, but from S1 it is still 24, so S1 keeps
  // its link.
  EXPECT_EQ(cut.substr(0, 6), "S0-S1+");

  // Pairs edited outside the editor: a wrong id, two styles in one pair, a repeated id.
  std::vector<TextPair> edited = {{"X", table_style("Y")}, {"Y", table_style("Y") + table_style("Z")},
                                  {"Z", table_style("Z")}, {"Z", table_style("Z")}};
  // X names another style than its XML holds, Y's pair holds two styles, and the second Z repeats
  // an id, so one Z is left. Its "-" only says that it has no base.
  EXPECT_EQ(links(check_kept_table_styles(edited)), "Z-");
}

}  // namespace
