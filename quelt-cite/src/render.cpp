/*
 * Renders citations and bibliographies from resolved works, in plain text and HTML.
 * render_citations gathers the cited works into one list and turns each group into a cluster of
 * positions in it; render_with_style then runs the engine over the same list and clusters once per
 * pass and puts the affixes in place. The positions tie everything together, so list, items and
 * clusters must stay in step, while bibliography entries of the two passes are matched by key.
 * render_bibliography takes the same passes with one cluster per work.
 */
#include "render.hpp"

#include <algorithm>
#include <array>

#include "citations.hpp"
#include "quelt-container/src/meta.hpp"
#include "styles.hpp"
#include "text.hpp"

namespace quelt::cite {

// An empty label becomes "page", but a label alone does not keep located: if locator, prefix and
// suffix are all blank after trimming, it is dropped and the citation counts as a bare one.
Cited normalise_cited(Cited cited) {
  if (!cited.located) return cited;
  Located& l = *cited.located;
  if (l.label.empty()) l.label = "page";
  l.locator = std::string(trim(l.locator));
  l.prefix = std::string(trim(l.prefix));
  l.suffix = std::string(trim(l.suffix));
  if (l.locator.empty() && l.prefix.empty() && l.suffix.empty()) cited.located.reset();
  return cited;
}

namespace {

// Library fields are left out, so what goes on to the processor is the rest of the work's fields.
ValueMap csl_item_of(const ValueMap& fields) {
  ValueMap item;
  for (const auto& [k, v] : fields)
    if (!is_library_field(k)) item.emplace(k, v);
  return item;
}

std::string quoted(std::string_view before, std::string_view id, std::string_view after) {
  return std::string(before) + "\"" + std::string(id) + "\"" + std::string(after);
}

}  // namespace

std::expected<RenderReply, std::string> render_citations(const LibraryState& state,
                                                         const std::vector<std::vector<Cited>>& groups,
                                                         std::string_view style,
                                                         const std::map<std::string, ValueMap>& document_works) {
  // Both limits are tested before any work is resolved. The second counts citations, so a work
  // cited three times counts three times.
  if (groups.size() > kMaxGroups)
    return std::unexpected("This document has more citations than can be rendered at once (" +
                           std::to_string(groups.size()) + " groups, at most " + std::to_string(kMaxGroups) + ")");
  std::size_t cited_count = 0;
  for (const auto& g : groups) cited_count += g.size();
  if (cited_count > kMaxCited)
    return std::unexpected("This document cites more works than can be rendered at once (" +
                           std::to_string(cited_count) + " citations, at most " + std::to_string(kMaxCited) + ")");

  WorkList works;
  // Maps a canonical id to its index in works. Two ids that lead to the same canonical id share
  // one position, so the work is listed once.
  std::map<std::string, std::size_t> position;
  RenderReply reply;
  std::vector<Cluster> clusters(groups.size());
  std::vector<bool> complete(groups.size());
  for (std::size_t g = 0; g < groups.size(); ++g) {
    // A group is complete while each of its citations has a position. An empty group starts out
    // incomplete and gets no text.
    complete[g] = !groups[g].empty();
    for (const auto& cited : groups[g]) {
      const std::string canonical = canonical_work_id(state, cited.id);
      if (auto at = position.find(canonical); at != position.end()) {
        clusters[g].push_back({at->second, cited.located});
        continue;
      }
      auto resolved = resolve_work(state, canonical);
      if (resolved && !resolved->deleted) {
        position.emplace(canonical, works.size());
        clusters[g].push_back({works.size(), cited.located});
        works.emplace_back(canonical, csl_item_of(resolved->fields));
        continue;
      }
      // Reported even if the document carries its own copy, which only decides whether the group
      // can still be rendered. An id is listed once.
      if (std::find(reply.missing.begin(), reply.missing.end(), cited.id) == reply.missing.end())
        reply.missing.push_back(cited.id);
      if (auto carried = document_works.find(cited.id); carried != document_works.end()) {
        position.emplace(canonical, works.size());
        clusters[g].push_back({works.size(), cited.located});
        // The carried copy keeps the id the document used, while position is keyed by the
        // canonical id, so a later citation of the same work finds this entry.
        works.emplace_back(cited.id, carried->second);
      } else {
        complete[g] = false;
      }
    }
  }
  // Nothing to render, so the style is not loaded and an unknown style id goes unreported here.
  // The reply still has one empty slot per group, along with the missing ids.
  if (works.empty()) {
    reply.citations.assign(groups.size(), std::nullopt);
    reply.citations_html.assign(groups.size(), std::nullopt);
    return reply;
  }
  // An incomplete group loses its whole cluster rather than showing part of its works. The empty
  // cluster keeps its place, so with group 1 of 0 to 2 incomplete, group 2 still finds its text at
  // index 2. Its works stay in the list, because other clusters point into it by index.
  for (std::size_t g = 0; g < groups.size(); ++g)
    if (!complete[g]) clusters[g].clear();
  auto styled = render_with_style(works, clusters, style);
  if (!styled) return std::unexpected(styled.error());
  const std::size_t n = std::min(styled->plain.size(), groups.size());
  reply.citations.assign(groups.size(), std::nullopt);
  reply.citations_html.assign(groups.size(), std::nullopt);
  for (std::size_t i = 0; i < n; ++i) {
    // An incomplete group or an empty text leaves the slot without a value, so callers can tell it
    // from a rendered citation.
    if (!complete[i] || styled->plain[i].empty()) continue;
    reply.citations[i] = styled->plain[i];
    reply.citations_html[i] = i < styled->html.size() ? styled->html[i] : std::string();
  }
  reply.note_style = styled->note_style;
  reply.bibliography = std::move(styled->bibliography);
  return reply;
}

namespace {

// The request points at the local items, so run_engine has to finish before this function returns.
[[nodiscard]] std::expected<EngineRun, std::string> run_citation_pass(const WorkList& works, const std::vector<Cluster>& clusters,
                                                        std::string_view style, Pass pass) {
  auto items = collect_cited_items(works, pass);
  if (!items) return std::unexpected(items.error());
  EngineRequest request;
  request.style = style;
  request.items = &*items;
  request.html = pass == Pass::Html;
  for (const auto& cluster : clusters) {
    std::vector<EngineCite> cites;
    // Positions outside the list are dropped. A cluster that loses all its cites is still pushed,
    // as an empty one, which renders() recognises by the same bound.
    for (const auto& item : cluster)
      if (auto c = citation_item_for(item, items->size(), pass)) cites.push_back(std::move(*c));
    request.clusters.push_back(std::move(cites));
  }
  return run_engine(request);
}

// A cluster renders when some position lies inside the work list.
bool renders(const Cluster& cluster, std::size_t works) {
  return std::any_of(cluster.begin(), cluster.end(), [&](const ClusterItem& c) { return c.work < works; });
}

}  // namespace

std::expected<StyledRender, std::string> render_with_style(const WorkList& works, const std::vector<Cluster>& clusters,
                                                           std::string_view style_id) {
  auto loaded = load_builtin_style(style_id);
  if (!loaded) return std::unexpected(loaded.error());
  // Both passes below run on the same style text, adjusted or not, so their results can be paired.
  const std::string style = style_id == "apa" ? without_citation_sort_name_limits(loaded->text) : loaded->text;

  auto plain = run_citation_pass(works, clusters, style, Pass::Plain);
  if (!plain) return std::unexpected(plain.error());
  auto html = run_citation_pass(works, clusters, style, Pass::Html);
  if (!html) return std::unexpected(html.error());

  StyledRender out;
  out.note_style = loaded->note;
  // k counts the engine's citations, not the clusters: it moves only for clusters that render.
  // With clusters {0}, {} and {1}, slot 0 takes citation 0, slot 1 stays empty and slot 2 takes
  // citation 1.
  std::size_t k = 0;
  const std::size_t rendered = std::min(plain->citations.size(), html->citations.size());
  for (const auto& cluster : clusters) {
    if (!renders(cluster, works.size())) {
      out.plain.emplace_back();
      out.html.emplace_back();
      continue;
    }
    // Too few results fail the whole call, since the remaining clusters would have no text to
    // take.
    if (k >= rendered) return std::unexpected(std::string("The style rendered fewer citations than asked"));
    std::string p = plain->citations[k];
    std::string h = html->citations[k];
    ++k;
    std::vector<std::string> prefixes, suffixes;
    for (const auto& item : cluster)
      if (item.located) {
        prefixes.push_back(item.located->prefix);
        suffixes.push_back(item.located->suffix);
      }
    // The affixes of all works in a cluster are gathered around the whole citation, not around
    // each work: prefixes "see" and "also" give "see also". Blank ones are skipped, so no double
    // spaces arise.
    auto join = [](const std::vector<std::string>& texts) {
      std::string s;
      for (const auto& t : nonblank_trimmed(texts)) {
        if (!s.empty()) s += ' ';
        s += t;
      }
      return s;
    };
    const std::string prefix = join(prefixes), suffix = join(suffixes);
    if (!prefix.empty() || !suffix.empty()) {
      // The layout affixes come from the plain pass for both forms.
      p = place_affixes(p, prefix, suffix, plain->layout_prefix, plain->layout_suffix, Pass::Plain);
      h = place_affixes(h, prefix, suffix, plain->layout_prefix, plain->layout_suffix, Pass::Html);
    }
    out.plain.push_back(std::move(p));
    out.html.push_back(std::move(h));
  }
  if (plain->bibliography) {
    // The plain pass decides which entries appear and in what order. The HTML is looked up by key,
    // so the two orders need not agree; an entry without a match keeps an empty html.
    std::map<std::string, std::string> html_entries;
    if (html->bibliography)
      for (const auto& e : *html->bibliography) {
        auto written = bibliography_entry_html(e, Pass::Html);
        if (!written) return std::unexpected(written.error());
        html_entries.insert_or_assign(e.key, std::move(*written));
      }
    for (const auto& e : *plain->bibliography) {
      auto written = bibliography_entry_html(e, Pass::Plain);
      if (!written) return std::unexpected(written.error());
      RenderedEntry entry{e.key, std::move(*written), {}, {}};
      if (auto h = html_entries.find(e.key); h != html_entries.end()) entry.html = std::move(h->second);
      out.bibliography.push_back(std::move(entry));
    }
  }
  return out;
}

std::expected<std::vector<RenderedEntry>, std::string> render_bibliography(const WorkList& works,
                                                                           std::string_view style_id) {
  auto loaded = load_builtin_style(style_id);
  if (!loaded) return std::unexpected(loaded.error());
  std::vector<Cluster> clusters;
  // One cluster per work, in list order, so that citation k belongs to works[k]. Each has a valid
  // position, so no counter of rendered clusters is needed here.
  for (std::size_t i = 0; i < works.size(); ++i) clusters.push_back({ClusterItem{i, std::nullopt}});
  auto plain = run_citation_pass(works, clusters, loaded->text, Pass::Plain);
  if (!plain) return std::unexpected(plain.error());
  std::map<std::string, std::string> citation_of;
  for (std::size_t k = 0; k < works.size() && k < plain->citations.size(); ++k)
    citation_of.insert_or_assign(works[k].first, plain->citations[k]);
  // Unlike render_with_style, which returns an empty list in this case, a style without a
  // bibliography is an error here. It is found before the HTML pass is run.
  if (!plain->bibliography) return std::unexpected(quoted("Citation style ", style_id, " has no bibliography"));
  auto html = run_citation_pass(works, clusters, loaded->text, Pass::Html);
  if (!html) return std::unexpected(html.error());
  std::map<std::string, std::string> html_entries;
  if (html->bibliography)
    for (const auto& e : *html->bibliography) {
      auto written = bibliography_entry_html(e, Pass::Html);
      if (!written) return std::unexpected(written.error());
      html_entries.insert_or_assign(e.key, std::move(*written));
    }
  std::vector<RenderedEntry> entries;
  for (const auto& e : *plain->bibliography) {
    auto written = bibliography_entry_html(e, Pass::Plain);
    if (!written) return std::unexpected(written.error());
    RenderedEntry entry{e.key, std::move(*written), {}, {}};
    if (auto h = html_entries.find(e.key); h != html_entries.end()) entry.html = std::move(h->second);
    // Each entry also gets the work's own plain citation, found through the id under which the
    // work was listed.
    if (auto c = citation_of.find(e.key); c != citation_of.end()) entry.citation = std::move(c->second);
    entries.push_back(std::move(entry));
  }
  return entries;
}

// ---- items

// Only the angle brackets: no tag can come from a work's text, while the processor still
// sees its ampersands (page lists, "1 & 2") and straight quotes (made typographic), and
// escapes the ampersands itself (engine/adapter.js).
static std::string escape_angle_brackets(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else out += c;
  }
  return out;
}

// Escapes string values at every depth. Object keys, numbers, booleans and null stay as they are.
Value escape_json_strings(Value value) {
  if (value.is_string()) return Value(escape_angle_brackets(value.as_string()));
  if (value.is_array())
    for (auto& v : value.items()) v = escape_json_strings(std::move(v));
  if (value.is_object())
    for (auto& m : value.members()) m.second = escape_json_strings(std::move(m.second));
  return value;
}

// A list made up of strings is joined into one: ["ab","cd"] becomes "ab, cd". Other lists, such as
// names given as objects, keep their form.
std::optional<Value> processor_field(const Value& value, Pass pass) {
  Value out = value;
  if (value.is_array() && std::all_of(value.items().begin(), value.items().end(),
                                      [](const Value& v) { return v.is_string(); })) {
    // all_of is true for an empty list, so any empty list arrives here and the field is left out.
    if (value.items().empty()) return std::nullopt;
    std::string joined;
    for (const auto& v : value.items()) {
      // The comparison with the first element keeps the separator after an empty first string:
      // ["","x"] becomes ", x".
      if (!joined.empty() || &v != &value.items().front()) joined += ", ";
      joined += v.as_string();
    }
    out = Value(std::move(joined));
  }
  // Done after joining, so one call covers joined text and nested values alike. In the plain pass
  // the text stays unescaped.
  if (pass == Pass::Html) out = escape_json_strings(std::move(out));
  return out;
}

namespace {

// The size is written out, so it must change with the list: too small does not compile, too large
// leaves empty names at the end that would match an empty key. The same holds for the two other
// tables in this file.
constexpr std::array<std::string_view, 27> kNameVariables = {
    "author",       "chair",       "collection-editor", "compiler",       "composer",          "container-author",
    "contributor",  "curator",     "director",          "editor",         "editorial-director", "executive-producer",
    "guest",        "host",        "illustrator",       "interviewer",    "narrator",          "organizer",
    "original-author", "performer", "producer",         "recipient",      "reviewed-author",   "script-writer",
    "series-creator", "translator", "editor-translator"};
constexpr std::array<std::string_view, 6> kDateVariables = {"accessed",  "available-date", "event-date",
                                                            "issued",    "original-date",  "submitted"};

std::string_view kind_name(const Value& v) {
  switch (v.kind()) {
    case json::Kind::Null: return "null";
    case json::Kind::Bool: return "a boolean";
    case json::Kind::UInt:
    case json::Kind::Int:
    case json::Kind::Float: return "a number";
    case json::Kind::String: return "a string";
    case json::Kind::Array: return "an array";
    case json::Kind::Object: return "an object";
  }
  return "a value";
}

}  // namespace

// Returns the first problem as a phrase for a message, or nothing. It checks only the shapes of
// the type, names and dates; an absent field is no problem.
std::optional<std::string> csl_item_problem(const Value& item) {
  for (const auto& [key, v] : item.members()) {
    if (key == "type" && !v.is_string()) return "`type` is " + std::string(kind_name(v)) + ", not a string";
    if (std::find(kNameVariables.begin(), kNameVariables.end(), key) != kNameVariables.end()) {
      // A list of plain strings has been joined by processor_field before this check, so an author
      // given as ["Smith"] is reported as a string.
      if (!v.is_array()) return "`" + key + "` is " + std::string(kind_name(v)) + ", not a list of names";
      for (const auto& name : v.items())
        if (!name.is_object()) return "a name of `" + key + "` is " + std::string(kind_name(name)) + ", not a name";
      continue;
    }
    if (std::find(kDateVariables.begin(), kDateVariables.end(), key) != kDateVariables.end()) {
      if (!v.is_object()) return "`" + key + "` is " + std::string(kind_name(v)) + ", not a date";
      // A date without date-parts passes. With them, a list of lists is required, whose parts may
      // be numbers or strings: [[2020,"5"]] is accepted.
      if (const auto* parts = v.find("date-parts")) {
        if (!parts->is_array()) return "the date parts of `" + key + "` are not a list";
        for (const auto& part : parts->items()) {
          if (!part.is_array()) return "the date parts of `" + key + "` are not lists";
          for (const auto& n : part.items())
            if (!n.is_number() && !n.is_string())
              return "a date part of `" + key + "` is " + std::string(kind_name(n));
        }
      }
    }
  }
  return std::nullopt;
}

// Gives one item per work in the same order, because clusters refer to items by index. A work that
// cannot be formatted therefore fails the whole call instead of being skipped, which would shift
// the ones behind it.
std::expected<std::vector<Value>, std::string> collect_cited_items(const WorkList& works, Pass pass) {
  std::vector<Value> items;
  items.reserve(works.size());
  for (const auto& [id, csl] : works) {
    Value item = Value::object();
    for (const auto& [key, value] : csl) {
      // The id comes from the work list, not from the fields, and is pushed unescaped below, so
      // both passes use the same one.
      if (key == "id") continue;
      if (auto field = processor_field(value, pass)) item.push(key, std::move(*field));
    }
    item.push("id", Value(id));
    if (auto problem = csl_item_problem(item)) return std::unexpected("Cannot format " + id + ": " + *problem);
    items.push_back(std::move(item));
  }
  return items;
}

// The match is exact, so "Chapter" with a capital falls back to "page", like any unknown label.
// The result points at static text, not into label.
std::string_view locator_term(std::string_view label) {
  static constexpr std::array<std::string_view, 29> kTerms = {
      "act",   "appendix", "article-locator", "book",   "canon",   "chapter",      "column", "elocation",
      "equation", "figure", "folio",          "issue",  "line",    "note",         "opus",   "page",
      "paragraph", "part",  "rule",           "scene",  "section", "sub-verbo",    "supplement",
      "table", "timestamp", "title-locator",  "verse",  "version", "volume"};
  for (auto t : kTerms)
    if (t == label) return t;
  if (label == "sub verbo") return "sub-verbo";  // the term's older spelling, as Zotero writes it
  return "page";
}

// Prefix and suffix are not handed to the engine; place_affixes adds them to the finished text.
// Without a locator the label is dropped too.
std::optional<EngineCite> citation_item_for(const ClusterItem& item, std::size_t item_count, Pass pass) {
  if (item.work >= item_count) return std::nullopt;
  EngineCite cite{item.work, std::nullopt};
  if (item.located) {
    std::string locator(trim(item.located->locator));
    if (!locator.empty()) {
      // The locator is a document's text: the processor's HTML form escapes it as its own
      // text (engine/adapter.js), where an entity written here would be taken apart.
      cite.locator = std::make_pair(std::string(locator_term(item.located->label)), std::move(locator));
    }
  }
  return cite;
}

// ---- affixes and entries

namespace {

bool starts_with(std::string_view s, std::string_view p) { return s.size() >= p.size() && s.substr(0, p.size()) == p; }
bool ends_with(std::string_view s, std::string_view p) {
  return s.size() >= p.size() && s.substr(s.size() - p.size()) == p;
}

}  // namespace

// Puts the affixes inside the citation's outer marks: "(Smith, 2020)" with prefix "see" and suffix
// "p. 4" becomes "(see Smith, 2020 p. 4)". text is already rendered and is not escaped again,
// while the affixes are escaped in the HTML pass. With both affixes empty the text comes back
// unchanged.
std::string place_affixes(std::string_view text, std::string_view prefix, std::string_view suffix,
                          std::string_view layout_prefix, std::string_view layout_suffix, Pass pass) {
  std::string open, close;
  std::string body(text);
  bool found = false;
  if (!layout_prefix.empty() && starts_with(body, layout_prefix)) {
    open = layout_prefix;
    body.erase(0, layout_prefix.size());
    found = true;
  }
  // Tested on what is left after the prefix was cut off, so the two cannot claim the same
  // characters.
  if (!layout_suffix.empty() && ends_with(body, layout_suffix)) {
    close = layout_suffix;
    body.erase(body.size() - layout_suffix.size());
    found = true;
  }
  // Brackets are guessed only if neither layout affix was found, and only as a matching pair.
  if (!found && body.size() >= 2 &&
      ((body.front() == '(' && body.back() == ')') || (body.front() == '[' && body.back() == ']'))) {
    open = std::string(1, body.front());
    close = std::string(1, body.back());
    body = body.substr(1, body.size() - 2);
  }
  auto form = [&](std::string_view t) { return pass == Pass::Html ? container::escape_markup_text(t) : std::string(t); };
  std::string out = open;
  if (!prefix.empty()) {
    out += form(prefix);
    out += ' ';
  }
  if (suffix.empty()) {
    out += body;
    out += close;
    return out;
  }
  bool stop_removed = false;
  // A full stop at the end of the body moves behind the suffix: "Smith 2020." with "and notes"
  // becomes "Smith 2020 and notes.". It is not put back if the suffix brings its own end mark.
  if (!body.empty() && body.back() == '.') {
    body.pop_back();
    stop_removed = true;
  }
  out += body;
  const char first = suffix.front();
  // These marks attach to the word before them, so ", emphasis added" gets no space in front. The
  // unescaped suffix is tested, here and for its last character.
  if (first != ')' && first != ',' && first != '.' && first != ':' && first != ';') out += ' ';
  out += form(suffix);
  const char last = suffix.back();
  const bool ends_stop = last == '!' || last == '.' || last == '?';
  if (stop_removed && !ends_stop) out += '.';
  // Avoids a doubled stop: with a layout suffix of "." and the suffix "p. 4.", the closing stop is
  // dropped.
  if (!close.empty() && close.front() == '.' && ends_stop) close.erase(0, 1);
  out += close;
  return out;
}

// Serves both passes: a margin part such as a number is set apart by spans in HTML and by a space
// in plain text.
std::expected<std::string, std::string> bibliography_entry_html(const EngineEntry& entry, Pass pass) {
  std::string out;
  if (entry.margin) {
    if (pass == Pass::Html)
      out = "<span class=\"csl-left-margin\">" + *entry.margin + "</span><span class=\"csl-right-inline\">" +
            entry.rest + "</span>";
    else
      out = *entry.margin + " " + entry.rest;
  } else {
    out = entry.rest;
  }
  out = std::string(trim(out));
  auto replace_all = [&](std::string_view from, std::string_view to) {
    std::size_t at;
    while ((at = out.find(from)) != std::string::npos) out.replace(at, from.size(), to);
  };
  // Removes the comma left before a closing mark: "(Eds.,)" becomes "(Eds.)".
  replace_all(",)", ")");
  replace_all(",.", ".");
  replace_all("  ", " ");
  return out;
}

}  // namespace quelt::cite
