// Numbered lists in the Word export: each list block counts from its own start, as the
// page draws it, instead of going on with the count of an earlier list of its format.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>

#include "import/import.hpp"
#include "quelt-container/src/base64.hpp"
#include "import/list_numbers.hpp"
#include "import/numbering.hpp"
#include "export_test_support.hpp"
#include "import_test_support.hpp"
#include "xmllint.hpp"

namespace export_test {
namespace {

// The last fixed num; with no heading numbering, list instances or picture bullets,
// whatever follows it up to "</w:numbering>" are the lists' own nums.
constexpr std::string_view kLastFixedNum = "<w:num w:numId=\"6\"><w:abstractNumId w:val=\"5\"/></w:num>";

// The text must match the exporter's output byte for byte, attribute order and closing tags
// included, because the tests compare whole strings. Only level 0 gets an override; deeper levels
// have none and count as the definition says.
std::string restart_num(int id, int abstract_id, long long start) {
  return "<w:num w:numId=\"" + std::to_string(id) + "\"><w:abstractNumId w:val=\"" + std::to_string(abstract_id) +
         "\"/><w:lvlOverride w:ilvl=\"0\"><w:startOverride w:val=\"" + std::to_string(start) +
         "\"/></w:lvlOverride></w:num>";
}

// The values of one attribute form ("<w:numId w:val=\"") in order.
std::vector<std::string> values_after(std::string_view text, std::string_view lead) {
  std::vector<std::string> out;
  // The search resumes one character after the last hit, so every occurrence is found, in document
  // order, and duplicates are kept. The order matters to the callers that compare with a list of
  // ids, the duplicates to the one that looks for repeated ids.
  for (std::size_t at = text.find(lead); at != std::string_view::npos; at = text.find(lead, at + 1)) {
    std::size_t from = at + lead.size();
    // The lead has to end with the opening quote, since the value is cut at the next quote. With
    // no closing quote the count wraps to a huge number and substr takes the rest of the text.
    out.emplace_back(text.substr(from, text.find('"', from) - from));
  }
  return out;
}

std::string nums_after_fixed(const std::string& numbering) {
  std::size_t from = numbering.find(kLastFixedNum);
  std::size_t to = numbering.rfind("</w:numbering>");
  // A missing marker gives "?" and not an empty string, because an empty string is the expected
  // result for a document that needs no nums of its own and would let such a case pass.
  if (from == std::string::npos || to == std::string::npos) return "?";
  from += kLastFixedNum.size();
  return numbering.substr(from, to - from);
}

// The numbers Word shows in front of the document's numbered paragraphs, counted as
// Word counts them (per definition, an instance's start override restarting it once).
std::vector<std::string> shown_numbers(const std::vector<docx::PackageEntry>& list) {
  // The definitions are read afresh on each call and then handed to every list_number_text call
  // below, so counting starts from nothing for each package and goes on from paragraph to
  // paragraph within it. The paragraphs must therefore be visited in document order.
  docx::NumberingDefs defs = docx::read_numbering(part(list, "word/numbering.xml"));
  std::string document = part(list, "word/document.xml");
  auto levels = values_after(document, "<w:ilvl w:val=\"");
  auto ids = values_after(document, "<w:numId w:val=\"");
  std::vector<std::string> out;
  // Levels and ids are paired by position, which holds as long as each numbered paragraph carries
  // one w:ilvl and one w:numId. If the two lists differ in length, the surplus is ignored here.
  for (std::size_t i = 0; i < ids.size() && i < levels.size(); ++i) {
    auto number = docx::list_number_text(defs, static_cast<std::uint32_t>(std::stoul(levels[i])), ids[i]);
    // "?" marks a paragraph for which no number came back at all. That differs from an empty text,
    // which the cases expect for bullets.
    out.push_back(number ? number->text : "?");
  }
  return out;
}

// An ordinary paragraph without numbering: it separates two lists in the model but adds no w:numId
// to the document, so the expected id vectors skip it.
const std::string kPara = R"({"kind":"p","runs":[{"text":"between"}]})";

// The members are pasted in right after the kind, so they must be empty or begin with a comma. The
// default items are two paragraphs at level 0, which is why each list in the cases below accounts
// for two ids and two shown numbers.
std::string list(std::string_view members, std::string_view items = R"([{"runs":[{"text":"x"}]},{"runs":[{"text":"y"}]}])") {
  return "{\"kind\":\"list\"" + std::string(members) + ",\"items\":" + std::string(items) + "}";
}

TEST(ExportLists, EachNumberedListCountsFromItsOwnStart) {
  const std::string kOrdered = R"(,"ordered":true)";
  // A list with levelMarks gets a level definition of its own, with ids from 1000, instead of the
  // shared num 2 that a plain ordered list uses.
  const std::string kMarks = R"(,"ordered":true,"levelMarks":["right::"])";
  struct Case {
    std::string name;
    std::string blocks;
    std::vector<std::string> numIds;   // of the item paragraphs, in order
    std::string nums;                  // the nums written after the fixed ones
    std::vector<std::string> shown;    // the numbers Word shows
  };
  // The first plain ordered list uses num 2; later ones of the same format take new nums from
  // 20000 on, each pointing at abstract 1. A start above 1 needs a new num even for the first
  // list. Three lists with starts 1, 0 and -3 thus get nums 2, 20000 and 20001, both new ones
  // restarting at 1. The huge start is cut to 2147483647, and the second item then shows
  // 2147483648, so the counter must go beyond a signed 32-bit value.
  std::vector<Case> cases = {
      {"a single numbered list keeps the shared num", "[" + list(kOrdered) + "]", {"2", "2"}, "", {"1.", "2."}},
      {"two numbered lists around a paragraph: the second starts again",
       "[" + list(kOrdered) + "," + kPara + "," + list(kOrdered) + "]", {"2", "2", "20000", "20000"},
       restart_num(20000, 1, 1), {"1.", "2.", "1.", "2."}},
      {"two numbered lists side by side stay two lists", "[" + list(kOrdered) + "," + list(kOrdered) + "]",
       {"2", "2", "20000", "20000"}, restart_num(20000, 1, 1), {"1.", "2.", "1.", "2."}},
      {"a list starting at 5", "[" + list(kOrdered + R"(,"start":5)") + "]", {"20000", "20000"},
       restart_num(20000, 1, 5), {"5.", "6."}},
      {"starts 0, 1 and below are the ordinary start",
       "[" + list(kOrdered + R"(,"start":1)") + "," + list(kOrdered + R"(,"start":0)") + "," +
           list(kOrdered + R"(,"start":-3)") + "]",
       {"2", "2", "20000", "20000", "20001", "20001"}, restart_num(20000, 1, 1) + restart_num(20001, 1, 1),
       {"1.", "2.", "1.", "2.", "1.", "2."}},
      {"a start past Word's range is held to it", "[" + list(kOrdered + R"(,"start":9999999999)") + "]",
       {"20000", "20000"}, restart_num(20000, 1, 2147483647), {"2147483647.", "2147483648."}},
      {"bullet lists share num 1 and need no restart",
       "[" + list("") + "," + kPara + "," + list(R"(,"start":4)") + "]", {"1", "1", "1", "1"}, "",
       {"", "", "", ""}},
      {"lists of different formats count apart already",
       "[" + list(kOrdered) + "," + list(kOrdered + R"(,"listFormat":"upperRoman")") + "]", {"2", "2", "6", "6"}, "",
       {"1.", "2.", "I.", "II."}},
      {"deeper levels stay on the list's own num",
       "[" + list(kOrdered) + "," + kPara + "," +
           list(kOrdered, R"([{"runs":[{"text":"a"}]},{"level":1,"runs":[{"text":"b"}]},{"runs":[{"text":"c"}]}])") + "]",
       {"2", "2", "20000", "20000", "20000"}, restart_num(20000, 1, 1), {"1.", "2.", "1.", "a.", "2."}},
      {"a list in a table cell starts again too",
       "[" + list(kOrdered) + R"(,{"kind":"table","rows":[[{"blocks":[)" + list(kOrdered + R"(,"start":3)") + "]}]]}]",
       {"2", "2", "20000", "20000"}, restart_num(20000, 1, 3), {"1.", "2.", "3.", "4."}},
      {"a list with no items takes nothing", "[" + list(kOrdered, "[]") + "," + list(kOrdered) + "]", {"2", "2"}, "",
       {"1.", "2."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Three views of one export are checked: the ids the paragraphs refer to, the raw nums behind
    // them, and the numbers that result when both are counted. The last catches ids and nums that
    // look right alone but do not work together.
    auto written = entries(doc("{\"blocks\":" + c.blocks + "}"));
    EXPECT_EQ(values_after(part(written, "word/document.xml"), "<w:numId w:val=\""), c.numIds);
    EXPECT_EQ(nums_after_fixed(part(written, "word/numbering.xml")), c.nums);
    EXPECT_EQ(shown_numbers(written), c.shown);
  }

  // Lists with their own level definitions restart on that definition.
  auto written = entries(doc("{\"blocks\":[" + list(kMarks) + "," + kPara + "," + list(kMarks + R"(,"start":7)") + "]}"));
  // The first list uses its instance num 1000 directly. The second, with start 7, gets num 20000,
  // which still points at abstract 1000, so it keeps the same marks and shows 7 and 8.
  EXPECT_EQ(values_after(part(written, "word/document.xml"), "<w:numId w:val=\""),
            (std::vector<std::string>{"1000", "1000", "20000", "20000"}));
  std::string numbering = part(written, "word/numbering.xml");
  // The check on the end of the part also fixes the order: the instance's num comes first, then
  // the restart num, and nothing follows before the closing tag.
  EXPECT_TRUE(numbering.ends_with("<w:num w:numId=\"1000\"><w:abstractNumId w:val=\"1000\"/></w:num>" +
                                  restart_num(20000, 1000, 7) + "</w:numbering>"))
      << numbering;
  EXPECT_EQ(shown_numbers(written), (std::vector<std::string>{"1.", "2.", "7.", "8."}));
}

TEST(ExportLists, OneListWritesWhatItWroteBefore) {
  // A document with one numbered list (or none) has exactly the fixed numbering part.
  std::string bare = part(entries(doc(R"({"blocks":[]})")), "word/numbering.xml");
  // The second document holds two bullet lists, because bullets show no count and may share a num
  // without a restart. The comparison covers the whole part, so a stray num or definition would
  // show up.
  for (std::string blocks : {"[" + list(R"(,"ordered":true)") + "]", "[" + list("") + "," + list("") + "]"}) {
    auto written = entries(doc("{\"blocks\":" + blocks + "}"));
    EXPECT_EQ(part(written, "word/numbering.xml"), bare) << blocks;
  }
}

TEST(ExportLists, EveryNumIdIsWrittenOnceAndEveryPartReads) {
  // Heading numbering with a restart, list instances and restarted lists all at once.
  std::string json = R"({"headingNumbers":[{},{},{},{},{},{}],"blocks":[
      {"kind":"p","style":"Heading1","runs":[{"text":"h"}]},
      {"kind":"p","style":"Heading1","numberAt":3,"runs":[{"text":"h"}]},)" +
                     list(R"(,"ordered":true)") + "," + list(R"(,"ordered":true,"levelMarks":["right::"])") + "," +
                     kPara + "," + list(R"(,"ordered":true)") + "," +
                     list(R"(,"ordered":true,"levelMarks":["right::"],"start":2)") + "," +
                     list(R"(,"ordered":true,"listFormat":"lowerRoman","start":12)") + "]}";
  auto written = entries(doc(json));
  std::string numbering = part(written, "word/numbering.xml");
  auto ids = values_after(numbering, "<w:num w:numId=\"");
  std::set<std::string> unique(ids.begin(), ids.end());
  // A set drops repeats, so the sizes agree only if no num id was written twice.
  EXPECT_EQ(unique.size(), ids.size()) << numbering;
  auto abstracts = values_after(numbering, "<w:abstractNum w:abstractNumId=\"");
  std::set<std::string> defined(abstracts.begin(), abstracts.end());
  // Each num has to point at an abstract definition that exists in the same part; a dangling
  // reference would leave its list without a format.
  for (const auto& used : values_after(numbering, "<w:abstractNumId w:val=\""))
    EXPECT_TRUE(defined.contains(used)) << used;
  std::set<std::string> nums(ids.begin(), ids.end());
  for (const auto& used : values_after(part(written, "word/document.xml"), "<w:numId w:val=\""))
    EXPECT_TRUE(nums.contains(used)) << used;
  // Only XML and relationship parts are handed to xmllint. An empty result means that it had
  // nothing to report.
  for (const auto& entry : written) {
    if (!entry.name.ends_with(".xml") && !entry.name.ends_with(".rels")) continue;
    EXPECT_EQ(xmllint(entry.bytes), "") << entry.name;
  }
  // In order: two headings with empty text, the plain list, the marked list, the plain list again
  // from 1, the marked list from 2, and the lower roman list from 12, shown as xii and xiii. That
  // makes twelve entries, two for each group.
  EXPECT_EQ(shown_numbers(written),
            (std::vector<std::string>{"", "", "1.", "2.", "1.", "2.", "1.", "2.", "2.", "3.", "xii.", "xiii."}))
      << "the two headings first, then the lists";
}

// A list whose bullet is a picture names a num that the numbering part defines, with the
// picture behind it, so Word and others show a bullet (before, the num was left undefined
// and the list showed no bullet at all); the picture comes back on reading.
TEST(ExportLists, APictureBulletListWritesItsPictureAndNum) {
  // The eight bytes of the PNG signature followed by plain text. That is enough for the picture to
  // travel through export and import as bytes, although no decoder could draw it. The explicit
  // length fixes how much of the literal is taken.
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "a bullet picture";
  std::string data;
  quelt::container::base64_encode(png, data);
  // The second list is an ordinary bullet list, so the test also shows that the picture stays with
  // the list it belongs to. The encoded data must be ready before this string is built.
  const std::string json = "{\"blocks\":[" + list(R"(,"bulletMime":"image/png","bulletData":")" + data + "\"") + "," +
                           kPara + "," + list("") + "]}";
  quelt::test::ScratchDir dir;
  const std::string path = dir.path("bullets.docx");
  auto exported = docx::export_docx_to_path(doc(json), path, kTime);
  ASSERT_TRUE(exported.has_value()) << exported.error();
  // The model is exported a second time in memory to look at single parts, while the file written
  // above is used further down for reading back.
  auto written = entries(doc(json));
  const std::string numbering = part(written, "word/numbering.xml");
  EXPECT_EQ(xmllint(numbering), "");
  // The next checks follow the chain a reader has to walk: num 10000 leads to abstract 10000, its
  // level names picture bullet 0, that bullet is defined, and the relationships of the numbering
  // part lead to the image file. A break in any link would lose the bullet.
  EXPECT_TRUE(contains(numbering, "<w:num w:numId=\"10000\"><w:abstractNumId w:val=\"10000\"/></w:num>")) << numbering;
  EXPECT_TRUE(contains(numbering, "<w:lvlPicBulletId w:val=\"0\"/>")) << numbering;
  EXPECT_TRUE(contains(numbering, "<w:numPicBullet w:numPicBulletId=\"0\">")) << numbering;
  const std::string rels = part(written, "word/_rels/numbering.xml.rels");
  EXPECT_TRUE(contains(rels, "Target=\"media/image1.png\"")) << rels;
  EXPECT_TRUE(has_part(written, "word/media/image1.png"));
  auto ids = values_after(numbering, "<w:num w:numId=\"");
  std::set<std::string> nums(ids.begin(), ids.end());
  for (const auto& used : values_after(part(written, "word/document.xml"), "<w:numId w:val=\""))
    EXPECT_TRUE(nums.contains(used)) << used;

  auto read = docx::read_docx(path);
  ASSERT_TRUE(read.has_value()) << read.error();
  std::vector<std::string> bullets;
  for (const auto& block : read->blocks)
    if (block.kind == "list") bullets.push_back(block.bulletMime.str());
  // The paragraph between the lists is skipped above, so two entries remain. The empty second one
  // says that the ordinary bullet list came back without a picture.
  EXPECT_EQ(bullets, (std::vector<std::string>{"image/png", ""}));
}

TEST(ExportLists, ReadBackTheListsStaySeparateAndStartWhereTheModelSaid) {
  // The import takes a list's start from the number Word shows on its first item, so a
  // start written as a start override comes back.
  struct Case {
    std::string name;
    std::string blocks;
    std::vector<long long> starts;     // of the list blocks read back
    std::vector<std::string> shown;    // the numbers counted while reading
  };
  const std::string kOrdered = R"(,"ordered":true)";
  // A start of 0 read back stands for the ordinary start: the list shows 1 and 2, yet the model
  // gets 0 and not 1. Only a first number other than 1, such as 5 or 3 here, comes back as a
  // start.
  std::vector<Case> cases = {
      {"two lists around a paragraph", "[" + list(kOrdered) + "," + kPara + "," + list(kOrdered) + "]", {0, 0},
       {"1.", "2.", "1.", "2."}},
      {"two lists side by side", "[" + list(kOrdered) + "," + list(kOrdered) + "]", {0, 0}, {"1.", "2.", "1.", "2."}},
      {"a later list starting at 5", "[" + list(kOrdered) + "," + kPara + "," + list(kOrdered + R"(,"start":5)") + "]",
       {0, 5}, {"1.", "2.", "5.", "6."}},
      {"a first list starting at 3", "[" + list(kOrdered + R"(,"start":3)") + "," + kPara + "," + list(kOrdered) + "]",
       {3, 0}, {"3.", "4.", "1.", "2."}},
  };
  quelt::test::ScratchDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    docx::Document model = doc("{\"blocks\":" + c.blocks + "}");
    // All cases write to the same path, so each export has to replace the file that the previous
    // case left.
    std::string path = dir.path("lists.docx");
    auto exported = docx::export_docx_to_path(model, path, kTime);
    ASSERT_TRUE(exported.has_value()) << exported.error();
    auto read = docx::read_docx(path);
    ASSERT_TRUE(read.has_value()) << read.error();
    std::vector<long long> starts;
    std::vector<std::size_t> sizes;
    for (const auto& block : read->blocks)
      if (block.kind == "list") {
        EXPECT_TRUE(block.ordered);
        starts.push_back(block.start);
        sizes.push_back(block.items.size());
      }
    EXPECT_EQ(starts, c.starts);
    // The parentheses build a vector with one entry of 2 per expected list, for example {2, 2}.
    // Two lists side by side that were merged on reading would give a single entry of 4 and fail.
    EXPECT_EQ(sizes, std::vector<std::size_t>(c.starts.size(), 2));
    // The numbers are counted on the very file that was imported, not on a new export. Binary mode
    // keeps the archive bytes unchanged on platforms that translate line ends.
    std::ifstream file(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<docx::PackageEntry> parts;
    for (auto& [name, content] : unzip(bytes)) parts.push_back({name, content});
    EXPECT_EQ(shown_numbers(parts), c.shown);
  }
}

// A numbered paragraph of list `num` at `level`.
std::string numbered(int num, int level, std::string_view text) {
  // The text goes into the XML unescaped, so callers may pass only characters that need no
  // escaping.
  return "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"" + std::to_string(level) + "\"/><w:numId w:val=\"" +
         std::to_string(num) + "\"/></w:numPr></w:pPr><w:r><w:t>" + std::string(text) + "</w:t></w:r></w:p>";
}

// A format beginning with "custom=" is written as Word's alternate content: the pattern after
// those seven characters goes into w:format of the w14 choice, with decimal as the fallback.
// "custom=001, 002, 003, ..." thus gives the pattern "001, 002, 003, ...". Other formats become a
// plain w:numFmt. Every level starts at 1.
std::string word_level(int ilvl, std::string_view format, std::string_view text) {
  std::string fmt = format.starts_with("custom=")
                        ? "<mc:AlternateContent><mc:Choice Requires=\"w14\"><w:numFmt w:val=\"custom\" w:format=\"" +
                              std::string(format.substr(7)) +
                              "\"/></mc:Choice><mc:Fallback><w:numFmt w:val=\"decimal\"/></mc:Fallback></mc:AlternateContent>"
                        : "<w:numFmt w:val=\"" + std::string(format) + "\"/>";
  return "<w:lvl w:ilvl=\"" + std::to_string(ilvl) + "\"><w:start w:val=\"1\"/>" + fmt + "<w:lvlText w:val=\"" +
         std::string(text) + "\"/></w:lvl>";
}

TEST(ExportLists, LevelFormatsAndTextsOfWordComeBackAsWordShowsThem) {
  // Each case: the abstract definitions' levels (format, text) and the paragraphs as
  // (num, level); every list's num N uses abstract N.
  struct Case {
    std::string name;
    std::vector<std::vector<std::pair<std::string, std::string>>> abstracts;
    std::vector<std::pair<int, int>> paragraphs;
    std::vector<std::string> shown;  // what Word shows, before and after
  };
  // In a level text, %1 stands for the count of level 0 and %2 for that of level 1. In the first
  // case the levels 0, 1, 1, 0 give "1)", "(a)", "(b)", "2)": the outer count goes on across the
  // nested items. An empty shown vector sets no fixed expectation, and only the comparison before
  // and after the round trip applies.
  const std::vector<Case> cases = {
      {"own level texts: \"1)\" and \"(a)\"", {{{"decimal", "%1)"}, {"lowerLetter", "(%2)"}}}, {{1, 0}, {1, 1}, {1, 1}, {1, 0}},
       {"1)", "(a)", "(b)", "2)"}},
      {"a nested list of its own, decimals at level 1 (as pandoc writes)",
       {{{"decimal", "%1."}, {"decimal", "%2."}}, {{"decimal", "%1."}, {"decimal", "%2."}}}, {{1, 0}, {2, 1}, {2, 1}},
       {"1.", "1.", "2."}},
      {"ordinal and words", {{{"ordinal", "%1"}, {"cardinalText", "%2:"}}}, {{1, 0}, {1, 1}, {1, 0}}, {}},
      {"a custom zero-padded format", {{{"custom=001, 002, 003, ...", "%1."}}}, {{1, 0}, {1, 0}}, {"001.", "002."}},
      {"a bullet level inside a numbered list", {{{"decimal", "%1."}, {"bullet", "-"}}}, {{1, 0}, {1, 1}, {1, 0}},
       {"1.", "", "2."}},
      {"Japanese counting with an ideographic comma, circled numbers below",
       {{{"japaneseCounting", "%1、"}, {"decimalEnclosedCircle", "%2"}}}, {{1, 0}, {1, 1}, {1, 1}, {1, 0}},
       {"一、", "①", "②", "二、"}},
      {"a format this editor does not draw counts in decimals", {{{"hebrew2", "%1."}}}, {{1, 0}, {1, 0}}, {"1.", "2."}},
      {"upper letters at level 0, lower roman at level 1, both with the usual text",
       {{{"upperLetter", "%1."}, {"lowerRoman", "%2."}}}, {{1, 0}, {1, 1}}, {"A.", "i."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string numbering, nums, body;
    // Ids are the index plus one, the same for a num and its definition, so a paragraph's num N
    // leads to abstract N. Definitions and nums are collected apart because in the numbering part
    // all w:abstractNum elements must stand before the first w:num.
    for (std::size_t a = 0; a < c.abstracts.size(); ++a) {
      numbering += "<w:abstractNum w:abstractNumId=\"" + std::to_string(a + 1) + "\">";
      for (std::size_t l = 0; l < c.abstracts[a].size(); ++l)
        numbering += word_level(static_cast<int>(l), c.abstracts[a][l].first, c.abstracts[a][l].second);
      numbering += "</w:abstractNum>";
      nums += "<w:num w:numId=\"" + std::to_string(a + 1) + "\"><w:abstractNumId w:val=\"" + std::to_string(a + 1) +
              "\"/></w:num>";
    }
    for (std::size_t k = 0; k < c.paragraphs.size(); ++k)
      body += numbered(c.paragraphs[k].first, c.paragraphs[k].second, "item " + std::to_string(k));
    // The relationship is needed as well as the part itself: it is what ties numbering.xml to the
    // document.
    const quelt::test::Parts parts = {
        {"word/document.xml", quelt::test::document_xml(body)},
        {"word/numbering.xml", quelt::test::word_part("w:numbering", numbering + nums)},
        {"word/_rels/document.xml.rels",
         quelt::test::relationships(R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/numbering" Target="numbering.xml"/>)")},
    };
    std::vector<docx::PackageEntry> original;
    for (const auto& [name, content] : parts) original.push_back({name, content});
    // Original and saved package go through the same counter, so the later comparison tests what
    // the round trip changed, independently of the fixed texts.
    const auto before = shown_numbers(original);
    if (!c.shown.empty()) EXPECT_EQ(before, c.shown);
    auto model = quelt::test::import_parts(parts);
    ASSERT_TRUE(model.has_value()) << model.error();
    const auto saved = entries(*model);
    EXPECT_EQ(shown_numbers(saved), before);
    // The format goes back by its own name, also one that shows as decimals here.
    const std::string saved_numbering = part(saved, "word/numbering.xml");
    // Custom formats are left out, since the "custom=" spelling exists only in these cases and
    // never appears as a w:numFmt value.
    for (const auto& abstract : c.abstracts)
      for (const auto& [format, text] : abstract)
        if (!format.starts_with("custom="))
          EXPECT_NE(saved_numbering.find("w:numFmt w:val=\"" + format + "\""), std::string::npos) << format;
  }
}

// Headings numbered in Word's written formats come in numbered by the editor, their
// format kept, and go back to Word in the same format.
TEST(ExportLists, HeadingNumbersInWrittenFormatsGoBackAsTheyCame) {
  for (const std::string fmt : {"ordinal", "cardinalText", "ordinalText", "chineseCounting", "upperRoman"}) {
    SCOPED_TRACE(fmt);
    std::string lvls;
    // All nine levels that Word knows are defined, but only level 0 carries the format under test.
    // A format that slipped to another level on the way would therefore be noticed.
    for (int k = 0; k < 9; ++k) {
      lvls += "<w:lvl w:ilvl=\"" + std::to_string(k) + "\"><w:start w:val=\"1\"/><w:numFmt w:val=\"" +
              (k == 0 ? fmt : std::string("decimal")) + "\"/><w:lvlText w:val=\"%" + std::to_string(k + 1) + ".\"/></w:lvl>";
    }
    const std::string numbering = quelt::test::word_part(
        "w:numbering", "<w:abstractNum w:abstractNumId=\"0\">" + lvls +
                           "</w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>");
    const std::string styles = quelt::test::word_part(
        "w:styles", R"(<w:style w:type="paragraph" w:styleId="Heading1"><w:name w:val="heading 1"/><w:pPr><w:outlineLvl w:val="0"/></w:pPr></w:style>)");
    std::string body;
    for (const char* t : {"Lakes", "Rivers", "Seas"}) {
      // The literal is wrapped in std::string because two C strings cannot be joined with a plus.
      body += std::string(R"(<w:p><w:pPr><w:pStyle w:val="Heading1"/><w:numPr><w:ilvl w:val="0"/><w:numId w:val="1"/></w:numPr></w:pPr><w:r><w:t>)") +
              t + "</w:t></w:r></w:p>";
    }
    const docx::Document d =
        quelt::test::import_body(body, {{"word/numbering.xml", numbering}, {"word/styles.xml", styles}});
    // The source defines nine levels, while the model holds six. This is an ASSERT because the
    // next line reads the first entry.
    ASSERT_EQ(d.headingNumbers.size(), 6u);
    EXPECT_EQ(d.headingNumbers[0].fmt, fmt);
    std::vector<std::string> texts;
    for (const auto& b : d.blocks) {
      if (b.style == "Heading1") texts.push_back(quelt::test::run_texts(b.runs));
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"Lakes", "Rivers", "Seas"}));  // the number is the editor's, not text
    const std::string back = part(entries(d), "word/numbering.xml");
    // The searched text starts with the level element itself, so the format must stand on level 0,
    // right after a start of 1; finding it elsewhere in the part does not count.
    EXPECT_TRUE(contains(back, "<w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"" + fmt + "\"/>")) << back;
  }
}

// pandoc writes each nested level as a list definition of its own, its items at level 1:
// they stand nested in the outer list with their own level's number, and go back so.
TEST(ExportLists, NestedLevelsOfTheirOwnDefinitionStandNested) {
  // Both definitions are decimal throughout except for level 1, whose format is the parameter.
  // That makes it possible to tell which definition a nested item got its number from.
  auto abstract = [](int id, const std::string& level1) {
    std::string lvls;
    for (int k = 0; k < 9; ++k) {
      lvls += "<w:lvl w:ilvl=\"" + std::to_string(k) + "\"><w:start w:val=\"1\"/><w:numFmt w:val=\"" +
              (k == 1 ? level1 : std::string("decimal")) + "\"/><w:lvlText w:val=\"%" + std::to_string(k + 1) + ".\"/></w:lvl>";
    }
    return "<w:abstractNum w:abstractNumId=\"" + std::to_string(id) + "\">" + lvls + "</w:abstractNum>";
  };
  const std::string numbering = quelt::test::word_part(
      "w:numbering", abstract(0, "decimal") + abstract(1, "upperLetter") +
                         R"(<w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num><w:num w:numId="2"><w:abstractNumId w:val="1"/></w:num>)");
  auto item = [](const char* num, int ilvl, const char* text) {
    return std::string("<w:p><w:pPr><w:numPr><w:ilvl w:val=\"") + std::to_string(ilvl) + "\"/><w:numId w:val=\"" + num +
           "\"/></w:numPr></w:pPr><w:r><w:t>" + text + "</w:t></w:r></w:p>";
  };
  // The first four paragraphs switch between nums 1 and 2 but are to form one list, with the two
  // basins nested under "Lakes". The plain paragraph ends that list, so "Alone" starts another,
  // still at level 1.
  const std::string body = item("1", 0, "Lakes") + item("2", 1, "Northern basin") + item("2", 1, "Southern basin") +
                           item("1", 0, "Rivers") + "<w:p><w:r><w:t>After.</w:t></w:r></w:p>" + item("2", 1, "Alone");
  const docx::Document d = quelt::test::import_body(body, {{"word/numbering.xml", numbering}});
  std::vector<std::pair<std::string, std::uint32_t>> items;
  std::size_t lists = 0;
  for (const auto& b : d.blocks) {
    if (b.kind != "list") continue;
    ++lists;
    for (const auto& it : b.items) items.emplace_back(quelt::test::run_texts(it.runs), it.level);
  }
  ASSERT_EQ(lists, 2u);  // the lone level-1 item after a paragraph is a list of its own
  const std::vector<std::pair<std::string, std::uint32_t>> want = {
      {"Lakes", 0}, {"Northern basin", 1}, {"Southern basin", 1}, {"Rivers", 0}, {"Alone", 1}};
  EXPECT_EQ(items, want);
  // Takes the first list whether or not another block comes before it. The size check that follows
  // protects the access to level 1.
  const auto& first = d.blocks[0].kind == "list" ? d.blocks[0] : d.blocks[1];
  ASSERT_GE(first.levelNumbers.size(), 2u);
  // The entry joins the format name and the level text with a colon. It comes from num 2, not from
  // the outer list's own definition, whose level 1 is decimal.
  EXPECT_EQ(first.levelNumbers[1], "upperLetter:%2.");  // the joining level's own number
  const auto written = entries(d);
  const std::string doc_xml = part(written, "word/document.xml");
  const std::string back = part(written, "word/numbering.xml");
  EXPECT_TRUE(contains(back, "<w:numFmt w:val=\"upperLetter\"/>")) << back;
  // Three items sit at level 1: the two basins and "Alone". A nested item flattened on export
  // would lower the count, and an outer one pushed down would raise it.
  EXPECT_EQ(count(doc_xml, "<w:ilvl w:val=\"1\"/>"), 3u) << doc_xml;
}

}  // namespace
}  // namespace export_test
