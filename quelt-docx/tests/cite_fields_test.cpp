// Reference-manager citation fields: which instructions are citations, reference lists or
// EndNote data, and the works a CSL citation field cites.
#include <gtest/gtest.h>

#include "cite/field_read.hpp"
#include <cstdio>
#include <regex>

#include "corpus_files.hpp"

using namespace quelt::docx;

// Matching ignores case, white space at the start and a missing space after ADDIN, but ADDIN must
// come first and the name must be whole. EN.CITE.DATA begins like EN.CITE and yet counts only as
// data, while EN.CITEX still counts as a citation.
TEST(CiteFields, InstructionKinds) {
  struct Case {
    const char* instruction;
    bool citation, bibliography, data, endnote;
  } cases[] = {
      {" \t addin zotero_item CSL_CITATION {}", true, false, false, false},
      {"ADDINZOTERO_ITEM", true, false, false, false},
      {"ADDIN ZOTERO_ITE", false, false, false, false},
      {"ADDIN CSL_CITATION {}", true, false, false, false},
      {"ADDIN Mendeley Citation{x}", true, false, false, false},
      {"ADDIN EN.CITE <EndNote>", true, false, false, true},
      {"ADDIN EN.CITE.DATA", false, false, true, false},
      {"ADDIN EN.CITEX", true, false, false, true},
      {"ADDIN EN.REFLIST", false, true, false, false},
      {"ADDIN ZOTERO_BIBL {}", false, true, false, false},
      {"ADDIN Mendeley Bibliography CSL_BIBLIOGRAPHY", false, true, false, false},
      {"HYPERLINK ADDIN ZOTERO_ITEM", false, false, false, false},
      {"\u00a0ADDIN ZOTERO_ITEM", true, false, false, false},  // no-break space is white space
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.instruction);
    EXPECT_EQ(is_citation_field(c.instruction), c.citation);
    EXPECT_EQ(is_bibliography_field(c.instruction), c.bibliography);
    EXPECT_EQ(is_endnote_data_field(c.instruction), c.data);
    EXPECT_EQ(is_endnote_cite_field(c.instruction), c.endnote);
  }
  // The words come back in upper case without ADDIN and the white space around it; the space at
  // the end stays.
  EXPECT_EQ(field_instruction_words("  AdDiN  zotero_item x "), "ZOTERO_ITEM X ");
}

TEST(CiteFields, CslCitationItems) {
  // An address with this prefix marks a work of the library, and what follows the prefix is its
  // library id.
  const std::string own = std::string(kItemAddressPrefix) + "01ABC";
  // Seven entries go in and four come out. The one with an empty address is dropped although it
  // has a DOI, and so are the one with empty itemData and the bare 7. Text after the closing brace
  // does no harm.
  const std::string instruction =
      R"(ADDIN ZOTERO_ITEM CSL_CITATION {"citationID":"x","citationItems":[)"
      R"({"id":1,"uris":["http://zotero.org/users/1/items/A",")" + own + R"("],"itemData":{"id":9,"type":"book","title":"T","author":[{"family":" Smith ","given":"Jo "}]},"locator":12},)"
      R"({"uris":["http://zotero.org/users/1/items/B"],"itemData":{"title":"U"},"locator":"  ","label":"chapter"},)"
      R"({"uris":5,"uri":"http://ignored","itemData":{"DOI":"  10.1/ABC ","title":"V"},"locator":"3","label":"chapter"},)"
      R"({"uris":[""],"itemData":{"DOI":"10.1/skip"}},)"
      R"({"itemData":{"title":"Σίσυφος ΟΔΟΣ","issued":{"date-parts":[[2020]]}}},)"
      R"({"itemData":{}},)"
      R"(7]} trailing text)";
  auto items = read_csl_citation_json(instruction, "");
  ASSERT_TRUE(items.has_value());
  ASSERT_EQ(items->size(), 4u);
  // The library address wins although a Zotero address stands before it in the list.
  EXPECT_EQ((*items)[0].key, "olvar:01ABC");
  EXPECT_EQ((*items)[0].library_id, "01ABC");
  // A locator given as a number becomes text, and without a label it counts as a page.
  EXPECT_EQ((*items)[0].locator, "12");
  EXPECT_EQ((*items)[0].label, "page");
  // The id inside itemData is the reference manager's own and is not carried over.
  EXPECT_EQ((*items)[0].csl.count("id"), 0u);
  EXPECT_EQ(quelt::json::to_string((*items)[0].csl.at("author")), R"([{"family":"Smith","given":"Jo"}])");
  EXPECT_EQ((*items)[1].key, "http://zotero.org/users/1/items/B");
  // A locator of spaces only counts as none, even with a label beside it.
  EXPECT_FALSE((*items)[1].locator.has_value());
  // The value of uris is no list here, and uri is not used in its place, so the key falls back to
  // the DOI, trimmed and in lower case.
  EXPECT_EQ((*items)[2].key, "doi:10.1/abc");
  EXPECT_EQ((*items)[2].label, "chapter");
  // With neither address nor DOI the key is the title in lower case, a bar and the issued date as
  // compact JSON. Lower case covers Greek, with the final form of sigma at the end of a word.
  EXPECT_EQ((*items)[3].key, "title:σίσυφος οδος|{\"date-parts\":[[2020]]}");

  // A field that yields no item at all gives no value rather than an empty list, whether its JSON
  // is broken, missing, of the wrong kind or only without data.
  struct Absent {
    const char* instruction;
  } absent[] = {
      {"ADDIN ZOTERO_ITEM CSL_CITATION {\"citationItems\":{}}"},
      {"ADDIN ZOTERO_ITEM CSL_CITATION {\"citationItems\":[{\"itemData\":{}}]}"},
      {"ADDIN ZOTERO_ITEM CSL_CITATION {not json"},
      {"ADDIN ZOTERO_ITEM CSL_CITATION"},
  };
  for (const auto& a : absent) EXPECT_FALSE(read_csl_citation_json(a.instruction, "").has_value()) << a.instruction;
  // Nesting deeper than the field reader's limit is refused, not followed.
  std::string deep = "ADDIN CSL_CITATION {\"citationItems\":[{\"uri\":\"u\",\"itemData\":{\"note\":";
  for (int i = 0; i < 100; ++i) deep += "[";
  EXPECT_FALSE(read_csl_citation_json(deep, "").has_value());
}

TEST(CiteFields, LocatorLabels) {
  // The label "sub verbo" gets a hyphen; an empty or missing one becomes "page".
  const std::pair<const char*, const char*> cases[] = {
      {R"("label":"chapter")", "chapter"}, {R"("label":"sub verbo")", "sub-verbo"}, {R"("label":"")", "page"}, {"", "page"}};
  for (const auto& [label, want] : cases) {
    // The comma goes in only with a label, else the JSON would be broken and the case would test
    // something different.
    const std::string instruction = std::string(R"(ADDIN ZOTERO_ITEM CSL_CITATION {"citationItems":[{"uris":["http://z/items/A"],"itemData":{"title":"T"},"locator":"4")") +
                                    (*label ? "," : "") + label + "}]}";
    auto items = read_csl_citation_json(instruction, "");
    ASSERT_TRUE(items.has_value()) << instruction;
    EXPECT_EQ(items->at(0).label, want) << instruction;
  }
}

// White space is skipped, and padding may end a piece in the middle, after which the next piece
// starts afresh. A last piece that is not a multiple of four characters, or a character outside
// the alphabet, refuses the whole. Bytes that are not UTF-8 turn into the replacement character
// U+FFFD.
TEST(CiteFields, EndNoteDataDecodesWholeOrInPaddedPieces) {
  struct Case {
    const char* data;
    std::optional<std::string> text;
  } cases[] = {
      {"", std::string()},
      {"PEVu ZE5v dGU+", std::string("<EndNote>")},
      {"PEVuZA==PE5vdGU+", std::string("<End<Note>")},
      {"PEVuZA==PE5vd", std::nullopt},
      {"PEVu*ZE5v", std::nullopt},
      {"/w==", std::string("\xEF\xBF\xBD")},
  };
  for (const auto& c : cases) {
    auto text = decode_endnote_data(c.data);
    EXPECT_EQ(text, c.text) << c.data;
  }
}

namespace {

// The instructions of a Word file's fields, each joined from its pieces (as the reader joins them).
std::vector<std::string> field_instructions(const std::filesystem::path& file) {
  std::string xml;
  const std::string command = "unzip -p '" + file.string() + "' word/document.xml";
  // If the command cannot be started, xml stays empty and no instructions are returned.
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) xml.append(buf, n);
    ::pclose(pipe);
  }
  std::vector<std::string> out;
  std::string current;
  bool in_field = false;
  // Group 1 is set for a field mark and group 2 for a piece of instruction text, so one pass sees
  // both in document order.
  static const std::regex token(R"re(<w:fldChar[^>]*w:fldCharType="(begin|separate|end)"|<w:instrText[^>]*>([^<]*)</w:instrText>)re");
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), token); it != std::sregex_iterator(); ++it) {
    const auto& m = *it;
    if (m[1].matched) {
      // A begin mark starts the text anew. The first separate or end mark after it closes the
      // instruction, so a field without a result counts too and the end mark after a separate adds
      // nothing.
      if (m[1] == "begin") { in_field = true; current.clear(); }
      else if (in_field) { out.push_back(current); in_field = false; }
      continue;
    }
    if (!in_field) continue;
    std::string text = m[2];
    // The ampersand is replaced last: done first, "&amp;lt;" would turn into "&lt;" and then into
    // "<".
    for (auto [from, to] : {std::pair<std::string, std::string>{"&quot;", "\""}, {"&lt;", "<"}, {"&gt;", ">"}, {"&apos;", "'"}, {"&amp;", "&"}})
      for (std::size_t at; (at = text.find(from)) != std::string::npos;) text.replace(at, from.size(), to);
    current += text;
  }
  return out;
}

}  // namespace

TEST(CiteFields, ZoteroAndMendeleyFilesOfTheCorpus) {
  struct Case {
    const char* file;
    const char* first_key;  // empty: not checked
  } cases[] = {
      {"pandoc/zotero_citations.docx", "http://zotero.org/users/40613/items/3GKMD43T"},
      {"pandoc/mendeley_citations.docx", ""},
  };
  for (const auto& c : cases) {
    const auto path = corpus::docx_root() / c.file;
    if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is not there (set TAVLEN_SHARED)";
    std::size_t citations = 0, items = 0;
    std::string first;
    for (const auto& instruction : field_instructions(path)) {
      // Page numbers, links and other fields are passed over, so a failed read below always
      // concerns a citation.
      if (!is_citation_field(instruction)) continue;
      ++citations;
      auto found = read_csl_citation_json(instruction, "");
      ASSERT_TRUE(found.has_value()) << instruction.substr(0, 120);
      for (const auto& item : *found) {
        EXPECT_FALSE(item.key.empty());
        EXPECT_TRUE(item.csl.count("title")) << item.key;
        if (first.empty()) first = item.key;
      }
      items += found->size();
    }
    // Without this a file in which no field was found would pass unchecked. A citation that could
    // be read has at least one item, hence the second bound.
    EXPECT_GT(citations, 0u) << c.file;
    EXPECT_GE(items, citations) << c.file;
    if (*c.first_key) EXPECT_EQ(first, c.first_key);
  }
}

// read_mendeley_fields also reads Zotero's preferences, which are spread over numbered properties
// and may stand out of order. The style is the last part of its address, so ".../styles/ieee/"
// gives "ieee". Zotero's is tried first and Mendeley's used if it names none. A property whose
// suffix is no number is ignored, and a style found before the XML breaks still counts.
TEST(CiteFields, TheStyleAWordFileNames) {
  auto props = [](std::string body) {
    return R"(<?xml version="1.0"?><Properties xmlns="x" xmlns:vt="v">)" + body + "</Properties>";
  };
  // The value goes in as it stands, so callers must pass it already escaped for XML.
  auto prop = [](std::string name, std::string value) {
    return R"(<property fmtid="{D5CDD505}" pid="2" name=")" + name + R"("><vt:lpwstr>)" + value + "</vt:lpwstr></property>";
  };
  struct Case {
    std::string xml;
    std::optional<std::string> style;
  } cases[] = {
      {props(prop("ZOTERO_PREF_2", "ensity&quot; /&gt;") + prop("ZOTERO_PREF_1", "&lt;data&gt;&lt;style id=&quot;http://www.zotero.org/styles/apa&quot; loc") +
             prop("ZOTERO_PREF_10", "tail")),
       "apa"},
      {props(prop("Mendeley Citation Style_1", " http://www.zotero.org/styles/ieee/ ")), "ieee"},
      {props(prop("ZOTERO_PREF_1", "&lt;style id=&quot;http://x/styles/chicago-author-date")), "chicago-author-date"},
      {props(prop("ZOTERO_PREF_1", "no style here") + prop("Mendeley Citation Style_1", "nature")), "nature"},
      {props(prop("ZOTERO_PREF_x", "&lt;style id=&quot;a/b&quot;")), std::nullopt},
      {props(prop("Other", "&lt;style id=&quot;a/b&quot;")), std::nullopt},
      {props(prop("Mendeley Citation Style_1", "///")), std::nullopt},
      {"<Properties><property name=\"Mendeley Citation Style_1\">ama</property><broken", "ama"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_mendeley_fields(c.xml), c.style) << c.xml;
}
