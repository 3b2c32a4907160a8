// Rendering citations through the processor that runs in this process, with the
// built-in styles: the style table, the preparation of items, the placing of affixes,
// the reference list's entries and the whole render over a library and a document.
#include <gtest/gtest.h>

#include <set>

#include "engine.hpp"
#include "render.hpp"
#include "styles.hpp"
#include "text.hpp"

using namespace quelt::cite;

// The processor's context lives as long as the process: what it holds at exit is no leak.
extern "C" const char* __lsan_default_suppressions();  // the sanitizer's hook, found by name
// The returned text is a suppression list with one pattern to a line: a leak whose stack passes
// through a module or function matching the pattern is not reported. C linkage keeps the symbol
// name unmangled, without which the sanitizer's runtime would not find it.
extern "C" const char* __lsan_default_suppressions() { return "leak:libjavascriptcoregtk\n"; }
using quelt::json::Value;

namespace {

// Turns the text of a JSON object into the field map that a work holds. The text must be a valid
// object, because a parse error is recorded as a failure but does not stop the function.
ValueMap item(const std::string& json) {
  auto v = quelt::json::parse(json);
  EXPECT_TRUE(v.has_value()) << json;
  ValueMap m;
  for (auto& [k, val] : v->members()) m.insert_or_assign(k, val);
  return m;
}

// The order matters to callers: Smith is position 0 and Brown position 1. The first title carries
// an ampersand and angle brackets so that escaping shows in the HTML form.
WorkList two_works() {
  return {{"smith2020", item(R"({"type":"article-journal","title":"Rivers & <lakes>","author":[{"family":"Smith","given":"Jo"},{"family":"Jones","given":"Al"}],"issued":{"date-parts":[[2020]]},"container-title":"Journal of Water","volume":"4","page":"10-20"})")},
          {"brown2019", item(R"({"type":"book","title":"A Book of Hills","author":[{"family":"Brown","given":"Bo"}],"issued":{"date-parts":[[2019]]},"publisher":"Hill Press"})")}};
}

// Builds one citation from positions in the work list, not from ids, and with no locator.
Cluster cites(std::initializer_list<std::size_t> works) {
  Cluster c;
  for (auto w : works) c.push_back({w, std::nullopt});
  return c;
}

// Makes a library whose works are live and hold the given fields. Each field also gets a default
// stamp, so that fields and stamps have the same keys.
LibraryState library_with(const WorkList& works) {
  LibraryState state;
  for (const auto& [id, fields] : works) {
    EntityState e;
    e.id = id;
    e.fields = fields;
    for (const auto& [k, v] : fields) e.stamps[k] = Hlc{};
    state.works.emplace(id, std::move(e));
  }
  return state;
}

}  // namespace

TEST(CiteStyles, TheTableHoldsThirtyTwoStylesEachRenderable) {
  ASSERT_EQ(BUILTIN_STYLES.size(), 32u);
  EXPECT_EQ(BUILTIN_STYLES.front().id, "apa");
  EXPECT_EQ(BUILTIN_STYLES.back().id, "environmental-modelling-and-software");
  EXPECT_EQ(BUILTIN_STYLES[27].name, "Taylor & Francis Chicago (author-date)");
  EXPECT_EQ(BUILTIN_STYLES[28].name, "NLM/Vancouver (superscript)");
  std::set<std::string_view> ids;
  // Each style is loaded and then run on the same two citations, the second of which cites both
  // works, so a style that loads but cannot render fails here under its own id.
  for (const auto& s : BUILTIN_STYLES) {
    ids.insert(s.id);
    auto loaded = load_builtin_style(s.id);
    ASSERT_TRUE(loaded.has_value()) << s.id << ": " << loaded.error();
    EXPECT_EQ(loaded->note, s.id == "chicago-notes") << s.id;
    auto rendered = render_with_style(two_works(), {cites({0}), cites({1, 0})}, s.id);
    ASSERT_TRUE(rendered.has_value()) << s.id << ": " << rendered.error();
    ASSERT_EQ(rendered->plain.size(), 2u);
    EXPECT_FALSE(rendered->plain[0].empty()) << s.id;
    EXPECT_FALSE(rendered->html[1].empty()) << s.id;
    EXPECT_EQ(rendered->bibliography.size(), 2u) << s.id;
    for (const auto& e : rendered->bibliography) {
      // The text is lower-cased before the search, so a style that prints names in capitals passes
      // too.
      EXPECT_NE(to_lower(e.text).find(e.id == "smith2020" ? "smith" : "brown"), std::string::npos) << s.id << ": " << e.text;
      // Item text is escaped in the HTML form, never raw.
      EXPECT_EQ(e.html.find("<lakes>"), std::string::npos) << s.id;
    }
  }
  // The ids went into a set, so 32 here means that no id appears twice in the table.
  EXPECT_EQ(ids.size(), 32u);
  EXPECT_GT(builtin_locale_count(), 40u);
}

// Ids are matched exactly: no case folding, no trimming and no match on a prefix. The sentence
// repeats the id as it was sent, so the leading space and the empty id stay visible between the
// quotes.
TEST(CiteStyles, RefusedIdsNameExactlyWhatWasSent) {
  struct Case {
    std::string id, sentence;
  } cases[] = {
      {"APA", "No citation style \"APA\""},
      {" apa", "No citation style \" apa\""},
      {"", "No citation style \"\""},
      {"elsevier-harvard-x", "No citation style \"elsevier-harvard-x\""},
      {"chicago-note-bibliography", "No citation style \"chicago-note-bibliography\""},  // a file name, not an id
  };
  for (const auto& c : cases) {
    auto loaded = load_builtin_style(c.id);
    ASSERT_FALSE(loaded.has_value()) << c.id;
    EXPECT_EQ(loaded.error(), c.sentence);
  }
}

TEST(CiteStyles, AliasesRenderAsElsevierHarvard) {
  auto base = render_with_style(two_works(), {cites({0, 1})}, "elsevier-harvard");
  ASSERT_TRUE(base.has_value());
  for (const char* alias : {"journal-of-hydrology", "environmental-modelling-and-software"}) {
    auto r = render_with_style(two_works(), {cites({0, 1})}, alias);
    ASSERT_TRUE(r.has_value()) << alias;
    EXPECT_EQ(r->plain, base->plain) << alias;
    ASSERT_EQ(r->bibliography.size(), base->bibliography.size());
    for (std::size_t i = 0; i < r->bibliography.size(); ++i) EXPECT_EQ(r->bibliography[i].text, base->bibliography[i].text);
  }
}

TEST(CiteStyles, ApaCitationSortLosesItsNameLimitsOnly) {
  // The sample has name limits in three places: on the author-bib key of the citation sort, on the
  // issued key beside it, and on the author-bib key of the bibliography sort. Only the first may
  // lose them, so a plain replace over the whole text would fail.
  const std::string style =
      R"(<style class="in-text"><citation><sort><key macro="author-bib" names-min="3" names-use-first="1"/><key variable="issued" names-min="2"/></sort><layout/></citation>)"
      R"(<bibliography><sort><key macro="author-bib" names-min="3"/></sort></bibliography></style>)";
  const std::string changed = without_citation_sort_name_limits(style);
  EXPECT_NE(changed.find(R"(<key macro="author-bib"/>)"), std::string::npos) << changed;
  EXPECT_NE(changed.find(R"(<key variable="issued" names-min="2"/>)"), std::string::npos);
  EXPECT_NE(changed.find(R"(<bibliography><sort><key macro="author-bib" names-min="3"/>)"), std::string::npos);
  auto apa = load_builtin_style("apa");
  ASSERT_TRUE(apa.has_value());
  // Loading leaves the style text as it is, name limits included; removing them is a separate step
  // on that text.
  EXPECT_NE(apa->text.find("names-use-first=\"1\""), std::string::npos);
  EXPECT_EQ(without_citation_sort_name_limits(apa->text).find("<key macro=\"author-bib\" names-min"), std::string::npos);
}

TEST(CiteRender, ProcessorFieldsJoinTextListsAndEscapeInTheHtmlPass) {
  struct Case {
    const char* value;
    Pass pass;
    const char* expected;  // null: left out
  } cases[] = {
      {R"(["1234-5678","8765-4321"])", Pass::Plain, R"("1234-5678, 8765-4321")"},
      {R"([])", Pass::Plain, nullptr},
      {R"([])", Pass::Html, nullptr},
      {R"("Fish & <chips> \"x\" 'y'")", Pass::Plain, R"("Fish & <chips> \"x\" 'y'")"},
      {R"("Fish & <chips> \"x\" 'y'")", Pass::Html, R"("Fish & &lt;chips&gt; \"x\" 'y'")"},
      {R"([{"family":"<b>"}])", Pass::Html, R"([{"family":"&lt;b&gt;"}])"},
      {R"([1,"a"])", Pass::Plain, R"([1,"a"])"},
      {R"(12)", Pass::Html, R"(12)"},
  };
  for (const auto& c : cases) {
    auto v = quelt::json::parse(c.value);
    ASSERT_TRUE(v.has_value());
    // A list of strings becomes one string joined by a comma and a space, and an empty list yields
    // no field at all. A list with anything else in it, such as [1,"a"], keeps its shape. In the
    // HTML pass only the angle brackets are escaped, at any depth, while the ampersand and quotes
    // stay for the processor to handle.
    auto out = processor_field(*v, c.pass);
    if (!c.expected) {
      EXPECT_FALSE(out.has_value()) << c.value;
      continue;
    }
    ASSERT_TRUE(out.has_value()) << c.value;
    EXPECT_EQ(quelt::json::to_string(*out), c.expected) << c.value;
  }
}

TEST(CiteRender, ItemsThatAreNoCslItemsAreRefusedByWork) {
  // The author is a string where a list of names is needed. One such work refuses the whole
  // collection, and the message starts with that work's id, not with its position.
  WorkList works = {{"ok", item(R"({"type":"book","title":"T"})")},
                    {"bad", item(R"({"type":"book","author":"Smith"})")}};
  auto items = collect_cited_items(works, Pass::Plain);
  ASSERT_FALSE(items.has_value());
  EXPECT_EQ(items.error().rfind("Cannot format bad: ", 0), 0u) << items.error();
  // The id of the work replaces any id the item carried, and is never escaped.
  WorkList one = {{"a&b", item(R"({"id":"other","type":"book","title":"T"})")}};
  auto html = collect_cited_items(one, Pass::Html);
  ASSERT_TRUE(html.has_value());
  EXPECT_EQ((*html)[0].find("id")->as_string(), "a&b");
}

TEST(CiteRender, NormalisingCitedElements) {
  struct Case {
    Located in;
    std::optional<Located> out;
  } cases[] = {
      {{"", "12", "", ""}, Located{"page", "12", "", ""}},
      {{"Chapter", " 3 ", "", ""}, Located{"Chapter", "3", "", ""}},
      {{"", "  ", "", ""}, std::nullopt},
      {{"chapter", "", " see ", ""}, Located{"chapter", "", "see", ""}},
  };
  for (const auto& c : cases) {
    // A locator without a label is taken as a page, so "12" becomes page 12. Locator and prefix
    // are trimmed, a label keeps its own spelling, and an element whose texts are all blank is
    // dropped. A prefix alone is enough to keep it.
    Cited n = normalise_cited({"w", c.in});
    ASSERT_EQ(n.located.has_value(), c.out.has_value());
    if (!c.out) continue;
    EXPECT_EQ(n.located->label, c.out->label);
    EXPECT_EQ(n.located->locator, c.out->locator);
    EXPECT_EQ(n.located->prefix, c.out->prefix);
  }
  // The term is matched as written, so "Chapter" and " chapter" are unknown and fall back to
  // "page". "sub verbo" is the case where the term itself changes, its space becoming a hyphen.
  EXPECT_EQ(locator_term("Chapter"), "page");
  EXPECT_EQ(locator_term(" chapter"), "page");
  EXPECT_EQ(locator_term("chapter"), "chapter");
  EXPECT_EQ(locator_term("sub verbo"), "sub-verbo");
}

TEST(CiteRender, AffixesArePlacedInsideTheDelimiters) {
  struct Case {
    const char *text, *prefix, *suffix, *lp, *ls, *expected;
  } cases[] = {
      {"(Smith, 2020)", "see", "", "(", ")", "(see Smith, 2020)"},
      {"(Smith, 2020)", "", ", p. 4", "(", ")", "(Smith, 2020, p. 4)"},
      {"(Smith, 2020)", "", "emphasis added", "(", ")", "(Smith, 2020 emphasis added)"},
      {"[1]", "see", "table 2", "", "", "[see 1 table 2]"},
      {"Smith, Rivers.", "", "emphasis added.", "", ".", "Smith, Rivers emphasis added."},
      {"Smith, Rivers.", "", "ibid", "", "", "Smith, Rivers ibid."},
      {"Smith, Rivers.", "", "really?", "", "", "Smith, Rivers really?"},
      {"Smith 2020", "see", "", "", "", "see Smith 2020"},
  };
  // A suffix is set off by a space unless it starts with punctuation, as ", p. 4" does. With no
  // delimiters given, "[1]" still takes its affixes inside the brackets. A closing full stop moves
  // behind the suffix, is not doubled after "emphasis added." and is dropped after "really?".
  for (const auto& c : cases)
    EXPECT_EQ(place_affixes(c.text, c.prefix, c.suffix, c.lp, c.ls, Pass::Plain), c.expected) << c.text << "|" << c.suffix;
  // In the HTML pass the affixes are escaped in full, ampersand included, because they are added
  // after the processor has run.
  EXPECT_EQ(place_affixes("(Smith, 2020)", "<b>", "& co", "(", ")", Pass::Html), "(&lt;b&gt; Smith, 2020 &amp; co)");
}

TEST(CiteRender, EntriesAreTrimmedAndTidied) {
  struct Case {
    EngineEntry entry;
    Pass pass;
    const char* expected;
  } cases[] = {
      {{"a", "[1]", "Smith J. Rivers."}, Pass::Plain, "[1] Smith J. Rivers."},
      {{"a", "[1]", "Smith J. Rivers."}, Pass::Html,
       "<span class=\"csl-left-margin\">[1]</span><span class=\"csl-right-inline\">Smith J. Rivers.</span>"},
      {{"a", std::nullopt, "  Smith (2020,) Rivers,.  Lakes   "}, Pass::Plain, "Smith (2020) Rivers. Lakes"},
  };
  for (const auto& c : cases) {
    // Both passes go through this one function. A label such as "[1]" is joined to the text by a
    // space in the plain pass and gets a span of its own in the HTML pass. The third case shows
    // the tidying: "(2020,)" loses its comma, ",." becomes ".", runs of spaces shrink to one and
    // the ends are trimmed.
    auto out = bibliography_entry_html(c.entry, c.pass);
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(*out, c.expected);
  }
}

TEST(CiteRender, LibraryAndDocumentWorksRenderTogether) {
  auto works = two_works();
  LibraryState state = library_with({works[0]});
  // "gone" has the same fields as brown2019 under another id and is marked deleted in the library,
  // while the document still carries a copy of it.
  state.works["gone"] = library_with({{"gone", works[1].second}}).works["gone"];
  state.works["gone"].deleted = true;
  // "old" now stands for smith2020, so a citation of either one means the same work.
  state.canonical["old"] = "smith2020";
  std::map<std::string, ValueMap> document = {{"brown2019", works[1].second}, {"gone", works[1].second}};
  // Each group covers one path: a replaced id with a locator, no works at all, an unknown work
  // beside a known one, a work found in the document alone, and a deleted work.
  std::vector<std::vector<Cited>> groups = {
      {{"old", Located{"page", "12", "", ""}}},
      {},
      {{"nowhere", std::nullopt}, {"smith2020", std::nullopt}},
      {{"brown2019", std::nullopt}},
      {{"gone", std::nullopt}},
  };
  auto r = render_citations(state, groups, "apa", document);
  ASSERT_TRUE(r.has_value()) << r.error();
  ASSERT_EQ(r->citations.size(), 5u);
  EXPECT_EQ(r->citations[0], "(Smith & Jones, 2020, p. 12)");
  // The result keeps one slot for each group. An empty group has no citation, and neither does the
  // third, where one unknown work withholds the whole group although smith2020 could be rendered.
  EXPECT_FALSE(r->citations[1].has_value());
  EXPECT_FALSE(r->citations_html[2].has_value());
  // The deleted work renders from the document's copy: two like works, told apart.
  EXPECT_EQ(r->citations[3], "(Brown, 2019a)");
  EXPECT_EQ(r->citations[4], "(Brown, 2019b)");
  // Missing means not live in the library, in the order cited. brown2019 and gone are listed even
  // though the document's copies let them render; "old" is not, since it leads to a live work.
  EXPECT_EQ(r->missing, (std::vector<std::string>{"nowhere", "brown2019", "gone"}));
  // smith2020 is reached by two ids but has one entry, under the id it resolves to.
  ASSERT_EQ(r->bibliography.size(), 3u);
  std::set<std::string> keys;
  for (const auto& e : r->bibliography) keys.insert(e.id);
  EXPECT_EQ(keys, (std::set<std::string>{"smith2020", "brown2019", "gone"}));
  EXPECT_FALSE(r->note_style);
}

TEST(CiteRender, NothingFoundLoadsNoStyle) {
  LibraryState state;
  // The style name is looked up only once a work has been found, so an unknown style gives no
  // error here. Both groups still get their empty slot.
  auto r = render_citations(state, {{{"a", std::nullopt}}, {}}, "no-such-style", {});
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->citations.size(), 2u);
  EXPECT_FALSE(r->citations[0].has_value());
  EXPECT_EQ(r->missing, std::vector<std::string>{"a"});
  EXPECT_TRUE(r->bibliography.empty());
  auto none = render_citations(state, {}, "", {});
  ASSERT_TRUE(none.has_value());
  EXPECT_TRUE(none->citations.empty());
  // The same kind of bad name is an error as soon as one cited work exists.
  auto bad = render_citations(library_with(two_works()), {{{"brown2019", std::nullopt}}}, "APA", {});
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error(), "No citation style \"APA\"");
}

TEST(CiteRender, NumericAndNoteStyles) {
  LibraryState state = library_with(two_works());
  // Brown is cited first although it comes second in the work list, so the numbers below show that
  // IEEE counts by order of citation.
  std::vector<std::vector<Cited>> groups = {{{"brown2019", std::nullopt}}, {{"smith2020", Located{"page", "3", "", ""}}}};
  auto ieee = render_citations(state, groups, "ieee", {});
  ASSERT_TRUE(ieee.has_value()) << ieee.error();
  EXPECT_EQ(ieee->citations[0], "[1]");
  EXPECT_EQ(ieee->citations[1], "[2, p. 3]");
  ASSERT_EQ(ieee->bibliography.size(), 2u);
  EXPECT_EQ(ieee->bibliography[0].text.rfind("[1] B. Brown", 0), 0u) << ieee->bibliography[0].text;
  EXPECT_EQ(ieee->bibliography[0].html.rfind("<span class=\"csl-left-margin\">[1]</span>", 0), 0u);
  auto notes = render_citations(state, groups, "chicago-notes", {});
  ASSERT_TRUE(notes.has_value());
  EXPECT_TRUE(notes->note_style);
  EXPECT_NE(notes->citations[0]->find("Brown"), std::string::npos);
}

TEST(CiteRender, ALocatorCarryingMarkupIsEscapedInTheHtml) {
  LibraryState state = library_with(two_works());
  const std::string attack = "<img src=x onerror=alert(1)>";
  for (const char* style : {"apa", "ieee", "chicago-notes"}) {
    // The locator, the prefix and the suffix all carry tags, so each of the three ways in for a
    // user's text is covered.
    auto r = render_citations(state, {{{"brown2019", Located{"page", attack, "<i>", "</i>"}}}}, style, {});
    ASSERT_TRUE(r.has_value()) << style;
    ASSERT_TRUE(r->citations_html[0].has_value());
    EXPECT_EQ(r->citations_html[0]->find("<img"), std::string::npos) << *r->citations_html[0];
    EXPECT_EQ(r->citations_html[0]->find("<i>"), std::string::npos) << *r->citations_html[0];
    // Finding the escaped form shows that the locator was kept as text and not just dropped. The
    // plain form must still hold it unchanged.
    EXPECT_NE(r->citations_html[0]->find("&lt;img"), std::string::npos) << *r->citations_html[0];
    EXPECT_NE(r->citations[0]->find(attack), std::string::npos) << *r->citations[0];
  }
}

TEST(CiteRender, TheBibliographyAloneCarriesEachWorksCitation) {
  auto entries = render_bibliography(two_works(), "apa");
  ASSERT_TRUE(entries.has_value()) << entries.error();
  ASSERT_EQ(entries->size(), 2u);
  // The list comes back in the style's order, Brown before Smith, not in the order of the works
  // passed in. Entries therefore have to be matched by id and not by position.
  EXPECT_EQ((*entries)[0].id, "brown2019");
  EXPECT_EQ((*entries)[0].citation, "(Brown, 2019)");
  EXPECT_EQ((*entries)[1].citation, "(Smith & Jones, 2020)");
  EXPECT_NE((*entries)[1].html.find("Rivers &amp; &lt;lakes&gt;"), std::string::npos) << (*entries)[1].html;
}

// The HTML form says what the plain form says: straight quotes become the style's quotes and a
// page list's ampersand stays one ampersand (the host once escaped them before the processor,
// which then showed "&quot;" as straight quotes and split "&amp;" into "&amp; amp;").
TEST(CiteRender, HtmlEntriesReadAsThePlainOnes) {
  // Reduces HTML to the text a reader would see: tags are dropped and three entities are turned
  // back. The ampersand comes last, since "&amp;lt;" must end as the text "&lt;" and not as a
  // bracket.
  auto unmarked = [](std::string html) {
    std::string out;
    bool in_tag = false;
    for (char c : html) {
      if (c == '<') in_tag = true;
      else if (c == '>' && in_tag) in_tag = false;
      else if (!in_tag) out += c;
    }
    for (auto [from, to] : {std::pair<std::string, std::string>{"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}})
      for (std::size_t at; (at = out.find(from)) != std::string::npos;) out.replace(at, from.size(), to);
    return out;
  };
  struct Case {
    const char* field;
    const char* value;
    const char* apa;   // shown in both forms
    const char* ieee;
  } cases[] = {
      {"title", R"("The \"new\" economy")", "\u201cnew\u201d", "\u2018new\u2019"},
      {"page", R"("10-20 & 30")", "10\u201320 & 30", "10\u201320 & 30"},
  };
  for (const char* style : {"apa", "ieee"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(style) + " " + c.value);
      ValueMap fields = item(R"({"type":"article-journal","title":"T","author":[{"family":"Lund","given":"Ola"}],"issued":{"date-parts":[[2020]]},"container-title":"J"})");
      // Replaces the title "T" in the first case and adds a page field in the second, leaving the
      // rest of the item the same.
      fields.insert_or_assign(c.field, *quelt::json::parse(c.value));
      auto entries = render_bibliography({{"w1", fields}}, style);
      ASSERT_TRUE(entries.has_value()) << entries.error();
      ASSERT_EQ(entries->size(), 1u);
      const auto& e = (*entries)[0];
      // The style is a plain char pointer, so it is wrapped in a string_view; a bare == would
      // compare addresses.
      const std::string shown = std::string_view(style) == "apa" ? c.apa : c.ieee;
      EXPECT_NE(e.text.find(shown), std::string::npos) << e.text;
      EXPECT_NE(unmarked(e.html).find(shown), std::string::npos) << e.html;
    }
  }
}

TEST(CiteRender, SameAuthorAndYearAreToldApartAcrossGroups) {
  WorkList works = {{"a", item(R"({"type":"book","title":"Alpha","author":[{"family":"Smith","given":"J"}],"issued":{"date-parts":[[2020]]}})")},
                    {"b", item(R"({"type":"book","title":"Beta","author":[{"family":"Smith","given":"J"}],"issued":{"date-parts":[[2020]]}})")}};
  // The two works differ only in title and stand in separate groups. The letters a and b can
  // appear only if all groups go through the processor together; rendered one by one, both would
  // read (Smith, 2020).
  auto r = render_citations(library_with(works), {{{"a", std::nullopt}}, {{"b", std::nullopt}}}, "apa", {});
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->citations[0], "(Smith, 2020a)");
  EXPECT_EQ(r->citations[1], "(Smith, 2020b)");
}

TEST(CiteRender, ARenderIsBoundedInGroupsAndCitedWorks) {
  LibraryState state;
  // The groups are empty and the library holds nothing, so the refusal rests on the number of
  // groups alone.
  std::vector<std::vector<Cited>> groups(kMaxGroups + 1);
  auto many = render_citations(state, groups, "apa", {});
  ASSERT_FALSE(many.has_value());
  EXPECT_EQ(many.error(), "This document has more citations than can be rendered at once (10001 groups, at most 10000)");
  // One group citing the same id 50001 times is refused, so the limit counts citations and not
  // different works.
  std::vector<std::vector<Cited>> wide(1, std::vector<Cited>(kMaxCited + 1, Cited{"w", std::nullopt}));
  auto cited = render_citations(state, wide, "apa", {});
  ASSERT_FALSE(cited.has_value());
  EXPECT_EQ(cited.error(), "This document cites more works than can be rendered at once (50001 citations, at most 50000)");
  // At the bounds the call goes on (here: nothing found, so nothing is rendered).
  groups.pop_back();
  // With one group removed there are exactly 10000, which is still allowed.
  EXPECT_TRUE(render_citations(state, groups, "apa", {}).has_value());
}
