// An edited paragraph written from its own source, its text changed where the model's
// text of it changed.
#include "export/source_text.hpp"

#include <string>
#include <unordered_set>
#include <vector>

#include "source/source.hpp"
#include "xml/attributes.hpp"
#include "xml/reader.hpp"
#include "xml/writer.hpp"

namespace quelt::docx {

namespace {

std::string_view prefix_of(std::string_view name) {
  const auto colon = name.find(':');
  return colon == std::string_view::npos ? std::string_view() : name.substr(0, colon);
}

// One character of a paragraph's text as it reads: from a text element (`element`, at
// `offset` in its text) or a tab or hyphen element (-1), with the looks of the run that
// holds it; `fixed`: not to be changed in place (a tab or hyphen, a field's result).
// `inserted`: inside a tracked insertion, `ins` the innermost one's start tag.
struct Unit {
  std::string bytes;
  int element = -1;
  std::size_t offset = 0;
  std::string look;
  bool fixed = false;
  int run = -1;  // which run of the text holds it
  bool inserted = false;
  std::string ins;
  // A tab, hyphen or line break outside any field or ruby: one a person types or deletes.
  bool typable = false;
  // In the result of a complex field (after its separator), not nested in another.
  bool result = false;
  std::size_t begin = 0, end = 0;  // a tab's, hyphen's or break's element
};

// A text element of the paragraph: where its start tag and its content stand, its text,
// and the run that holds it (its start tag and properties), which an edit tracked as a
// change splits where it may.
struct TextElement {
  std::size_t open_begin = 0, open_end = 0, close_begin = 0, close_end = 0;
  bool preserved = false;  // says xml:space="preserve"
  std::string text;
  std::string run_open, run_props;
  bool splittable = false;  // the direct child of a run outside any tracked change
};

// A tracked deletion, before the `position`-th character of the text.
struct Deletion {
  std::size_t position = 0;
  std::string open, text;
};

struct Reading {
  std::vector<Unit> units;
  std::vector<TextElement> elements;
  std::vector<Deletion> deletions;
  std::unordered_set<std::string> bookmarks;  // the names its bookmarks start
};

// Elements whose content is the paragraph's text: the walk goes into them. Every other
// element (properties, drawings, field instructions) is passed over whole.
bool holds_text(std::string_view n) {
  static const std::unordered_set<std::string_view> names = {
      "p", "r", "hyperlink", "sdt", "sdtContent", "smartTag", "customXml", "fldSimple", "ins", "moveTo", "ruby",
      "rubyBase", "dir", "bdo"};
  return names.contains(n);
}

// Where a run may be split around a tracked change of its text.
bool holds_changes(std::string_view n) {
  return n == "p" || n == "hyperlink" || n == "sdtContent" || n == "smartTag" || n == "customXml";
}

// A character element of a run and the character the model's text holds for it.
std::string_view character_of(std::string_view n) {
  if (n == "tab") return "\t";
  if (n == "noBreakHyphen") return "\u2011";
  if (n == "softHyphen") return "\u00AD";
  if (n == "sym") return "\uFFFD";
  return {};
}

// The element that stands in a run for a character typed that a text element cannot hold.
std::string_view element_of(std::string_view c) {
  if (c == "\t") return "tab";
  if (c == "\u2011") return "noBreakHyphen";
  if (c == "\u00AD") return "softHyphen";
  if (c == "\n") return "br";
  return {};
}

// A line break (not a page or column break) of a run.
bool is_line_break(std::string_view n, std::string_view tag) {
  if (n == "cr") return true;
  return n == "br" && (tag.find("type=") == std::string_view::npos || tag.find("type=\"textWrapping\"") != std::string_view::npos);
}

// The text of an element's text children (`w:delText` of a deletion).
std::string text_of(std::string_view xml, std::string_view local) {
  XmlReader reader(xml);
  std::string out;
  int inside = 0;
  for (XmlEvent e = reader.next(); e.kind != XmlEventKind::Eof; e = reader.next()) {
    if (e.kind == XmlEventKind::Start && source_local_name(e.name) == local) ++inside;
    else if (e.kind == XmlEventKind::End && source_local_name(e.name) == local) --inside;
    else if (inside > 0 && (e.kind == XmlEventKind::Text || e.kind == XmlEventKind::CData)) out.append(e.body);
    else if (inside > 0 && e.kind == XmlEventKind::Reference) out += xml_unescape("&" + std::string(e.name) + ";");
  }
  return out;
}

// The text of a paragraph or of a paragraph's content, character by character, in the
// elements of the main namespace's `prefix`.
std::optional<Reading> read_text(std::string_view xml, std::string_view prefix) {
  Reading out;
  XmlReader reader(xml);
  struct Open {
    std::string_view tag, name;
    bool fixes = false;  // a simple field or ruby: its text is not changed in place
  };
  std::vector<Open> open;  // the containers open now
  std::string run_look, run_open;
  std::vector<std::string_view> insertions;  // the start tags of the tracked insertions open
  int fields = 0, fixed = 0;  // complex fields open; simple fields and ruby open
  bool separated = false;     // the outermost complex field open is past its separator
  int runs = -1;
  // A run's looks: its properties and the containers around it, but for tracked insertions,
  // which are told apart on their own.
  const auto look = [&] {
    std::string out;
    for (const Open& o : open)
      if (o.name != "ins" && o.name != "moveTo") out += o.tag;
    return out + run_look;
  };
  for (XmlEvent e = reader.next(); e.kind != XmlEventKind::Eof; e = reader.next()) {
    if (e.kind == XmlEventKind::End) {
      if (open.empty()) return std::nullopt;
      if (open.back().fixes) --fixed;
      if (open.back().name == "ins" || open.back().name == "moveTo") insertions.pop_back();
      open.pop_back();
      continue;
    }
    if (e.kind != XmlEventKind::Start && e.kind != XmlEventKind::Empty) continue;
    const std::string_view n = source_local_name(e.name);
    const std::string_view tag = xml.substr(e.begin, e.end - e.begin);
    const bool own = prefix_of(e.name) == prefix;
    if (own && n == "rPr" && !open.empty() && open.back().name == "r") {
      if (e.kind == XmlEventKind::Start) {
        const XmlEvent end = reader.skip_element();
        if (end.kind != XmlEventKind::End) return std::nullopt;
        run_look = std::string(xml.substr(e.begin, end.end - e.begin));
      } else {
        run_look = std::string(tag);
      }
      continue;
    }
    if (own && n == "t" && e.kind == XmlEventKind::Start) {
      TextElement t;
      t.open_begin = e.begin;
      t.open_end = e.end;
      t.preserved = tag.find("xml:space=\"preserve\"") != std::string_view::npos ||
                    tag.find("xml:space='preserve'") != std::string_view::npos;
      for (XmlEvent c = reader.next();; c = reader.next()) {
        if (c.kind == XmlEventKind::End) {
          t.close_begin = c.begin;
          t.close_end = c.end;
          break;
        }
        if (c.kind == XmlEventKind::Text || c.kind == XmlEventKind::CData) t.text.append(c.body);
        else if (c.kind == XmlEventKind::Reference) t.text += xml_unescape("&" + std::string(c.name) + ";");
        else if (c.kind != XmlEventKind::Comment) return std::nullopt;
      }
      t.run_open = run_open;
      t.run_props = run_look;
      t.splittable = open.size() >= 2 && open.back().name == "r" && holds_changes(open[open.size() - 2].name) &&
                     insertions.empty() && fields == 0 && fixed == 0;
      const int element = static_cast<int>(out.elements.size());
      const std::string key = look();
      const std::string ins = insertions.empty() ? std::string() : std::string(insertions.back());
      for (std::size_t i = 0; i < t.text.size();) {
        std::size_t j = i + 1;
        while (j < t.text.size() && (static_cast<unsigned char>(t.text[j]) & 0xC0) == 0x80) ++j;
        out.units.push_back({t.text.substr(i, j - i), element, i, key, fields > 0 || fixed > 0, runs, !insertions.empty(),
                             ins, false, fields == 1 && separated && fixed == 0});
        i = j;
      }
      out.elements.push_back(std::move(t));
      continue;
    }
    if (own && e.kind == XmlEventKind::Empty) {
      if (n == "fldChar") {
        const auto type = tag.find("fldCharType=\"begin\"") != std::string_view::npos ? 1
                          : tag.find("fldCharType=\"end\"") != std::string_view::npos ? -1
                                                                                       : 0;
        fields += type;
        if (fields < 0) return std::nullopt;
        if (fields == 0 || (fields == 1 && type == 1)) separated = false;
        else if (fields == 1 && tag.find("fldCharType=\"separate\"") != std::string_view::npos) separated = true;
      } else if (n == "bookmarkStart") {
        out.bookmarks.insert(attr_value(e, std::string(prefix) + ":name").value_or(""));
      } else if (const std::string_view c = is_line_break(n, tag) ? std::string_view("\n") : character_of(n); !c.empty()) {
        out.units.push_back({std::string(c), -1, 0, look(), true, runs, !insertions.empty(),
                             insertions.empty() ? std::string() : std::string(insertions.back()),
                             c != "\uFFFD" && fields == 0 && fixed == 0 && !open.empty() && open.back().name == "r", false,
                             e.begin, e.end});
      }
      continue;
    }
    if (own && e.kind == XmlEventKind::Start && (n == "del" || n == "moveFrom")) {
      const XmlEvent end = reader.skip_element();
      if (end.kind != XmlEventKind::End) return std::nullopt;
      out.deletions.push_back({out.units.size(), std::string(tag), text_of(xml.substr(e.begin, end.end - e.begin), "delText")});
      continue;
    }
    if (own && e.kind == XmlEventKind::Start && holds_text(n)) {
      const bool fixes = n == "fldSimple" || n == "ruby";
      if (fixes) ++fixed;
      if (n == "r") run_look.clear(), run_open = std::string(tag), ++runs;
      if (n == "ins" || n == "moveTo") insertions.push_back(tag);
      open.push_back({tag, n, fixes});
      continue;
    }
    if (e.kind == XmlEventKind::Start && reader.skip_element().kind != XmlEventKind::End) return std::nullopt;
  }
  if (reader.error() != XmlError::None || !open.empty()) return std::nullopt;
  return out;
}

// A text element's start tag, saying xml:space="preserve" where its text needs it.
std::string text_open(std::string_view open, bool preserved, std::string_view text) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  // Spaces at either end of a text element are kept only where it says so.
  if (preserved || text.empty() || !(space(text.front()) || space(text.back()))) return std::string(open);
  return std::string(open.substr(0, open.size() - 1)) + " xml:space=\"preserve\">";
}

// A text element's new text, `typed` (from `from`, its bytes) written as it reads: the tabs,
// hyphens and line breaks typed stand as their own elements of the run between pieces of
// text, as Word writes them.
std::string text_written(std::string_view open, std::string_view close, bool preserved, std::string_view prefix,
                         std::string_view text, std::size_t from, std::size_t typed) {
  std::string out;
  std::size_t piece = 0;
  const auto flush = [&](std::size_t to) {
    const std::string_view t = text.substr(piece, to - piece);
    if (!t.empty()) out += text_open(open, preserved, t) + escape_xml_text(t) + std::string(close);
  };
  for (std::size_t i = from; i < from + typed && i < text.size();) {
    std::size_t j = i + 1;
    while (j < text.size() && (static_cast<unsigned char>(text[j]) & 0xC0) == 0x80) ++j;
    if (const std::string_view name = element_of(text.substr(i, j - i)); !name.empty()) {
      flush(i);
      out += "<" + std::string(prefix) + (prefix.empty() ? "" : ":") + std::string(name) + "/>";
      piece = j;
    }
    i = j;
  }
  flush(text.size());
  // A text element left with nothing keeps its place: the run still reads as it did.
  if (out.empty()) out = std::string(open) + std::string(close);
  return out;
}

// A change mark's start tag with a revision id of the file's own.
std::optional<std::string> with_id(std::string_view tag, std::uint64_t id) {
  const auto at = tag.find(" w:id=\"");
  if (at == std::string_view::npos) return std::nullopt;
  const auto start = at + 7;
  const auto close = tag.find('"', start);
  if (close == std::string_view::npos) return std::nullopt;
  return std::string(tag.substr(0, start)) + std::to_string(id) + std::string(tag.substr(close));
}

}  // namespace

std::optional<std::string> source_text_edited(std::string_view paragraph, std::string_view written,
                                              std::uint64_t& next_id, const char** why) {
  const auto no = [&](const char* reason) -> std::optional<std::string> {
    if (why) *why = reason;
    return std::nullopt;
  };
  XmlReader head(paragraph);
  const XmlEvent p = head.next();
  if ((p.kind != XmlEventKind::Start && p.kind != XmlEventKind::Empty) || source_local_name(p.name) != "p")
    return no("not a paragraph");
  const std::string_view prefix = prefix_of(p.name);
  const auto source = read_text(paragraph, prefix);
  const auto model = read_text(written, "w");
  if (!source || !model) return no("its text does not read");
  // A bookmark the model names in the paragraph (one a cross-reference elsewhere points at)
  // that the file's paragraph lacks would leave that reference pointing nowhere.
  for (const std::string& name : model->bookmarks)
    if (!source->bookmarks.contains(name)) return no("a bookmark the file's paragraph lacks");
  const std::vector<Unit>& s = source->units;
  const std::vector<Unit>& m = model->units;
  // Text that reads the same stays, but not across a tracked insertion's edge: a word typed
  // under tracking in place of one that ends alike is all of it new.
  const auto alike = [](const Unit& a, const Unit& b) { return a.bytes == b.bytes && a.inserted == b.inserted; };
  std::size_t before = 0, after = 0;
  while (before < s.size() && before < m.size() && alike(s[before], m[before])) ++before;
  while (after < s.size() - before && after < m.size() - before && alike(s[s.size() - 1 - after], m[m.size() - 1 - after]))
    ++after;
  // Text typed or deleted beside text that reads the same (a word typed after the same
  // word) could stand at more than one place: it goes where one run holds it whole, with
  // the model's text beside it for a typing.
  const auto slide = [&](const std::vector<Unit>& longer, std::size_t length, auto&& holds) {
    for (std::size_t q = before;; --q) {
      if (holds(q)) return q;
      if (q == 0 || longer[q - 1].bytes != longer[q - 1 + length].bytes) return before;
    }
  };
  if (before + after == s.size() && m.size() > s.size()) {
    const std::size_t length = m.size() - s.size();
    before = slide(m, length, [&](std::size_t q) {
      for (std::size_t k = q; k < q + length; ++k)
        if (m[k].run != m[q].run) return false;
      return (q > 0 && m[q - 1].run == m[q].run) || (q + length < m.size() && m[q + length].run == m[q].run);
    });
    after = s.size() - before;
  } else if (before + after == m.size() && s.size() > m.size()) {
    const std::size_t length = s.size() - m.size();
    before = slide(s, length, [&](std::size_t q) {
      for (std::size_t k = q; k < q + length; ++k)
        if (s[k].element != s[q].element) return false;
      return true;
    });
    after = m.size() - before;
  }
  const std::size_t gone_end = s.size() - after, typed_end = m.size() - after;
  // Where a character of the source outside the change stands in the model's text, and a
  // place between characters.
  const auto in_model = [&](std::size_t k) { return k < before ? k : k - gone_end + typed_end; };
  const auto place_in_model = [&](std::size_t k) { return k <= before ? k : k - gone_end + typed_end; };

  // Text outside the change keeps its tracked insertions, and the tracked deletions stand
  // where they stood: an accepted or rejected change is no edit of text alone.
  for (std::size_t k = 0; k < s.size(); ++k)
    if ((k < before || k >= gone_end) && s[k].inserted != m[in_model(k)].inserted)
      return no("a tracked change accepted or rejected");
  // What may change in place: text of runs or of a field's result, and the tabs, hyphens
  // and line breaks of runs, each inside a field's result or outside one as the change is.
  const auto changeable = [](const Unit& u) { return u.element >= 0 ? !u.fixed || u.result : u.typable; };
  std::string gone;
  for (std::size_t k = before; k < gone_end; ++k) {
    if (!changeable(s[k]) || s[k].result != s[before].result) return no("deleted where text cannot change");
    gone += s[k].bytes;
  }
  {
    // The same text, only in or out of a tracked insertion now: the insertion accepted, or
    // taken back, which is no edit of text.
    std::string now;
    for (std::size_t k = before; k < typed_end; ++k) now += m[k].bytes;
    if (!gone.empty() && now == gone) return no("a tracked change accepted or rejected");
  }
  const Deletion* tracked_deletion = nullptr;
  {
    std::size_t j = 0;
    for (const Deletion& d : model->deletions) {
      const bool kept = j < source->deletions.size() && source->deletions[j].text == d.text &&
                        (source->deletions[j].position <= before || source->deletions[j].position >= gone_end) &&
                        (place_in_model(source->deletions[j].position) == d.position ||
                         (before == gone_end && source->deletions[j].position == before &&
                          (d.position == before || d.position == typed_end)));
      if (kept) {
        ++j;
      } else if (!tracked_deletion && !gone.empty() && d.position == before && d.text == gone) {
        tracked_deletion = &d;
      } else {
        return no("a tracked deletion accepted, rejected or not of the text deleted");
      }
    }
    if (j != source->deletions.size()) return no("a tracked deletion accepted or rejected");
  }
  if (before == gone_end && before == typed_end) return std::string(paragraph);

  // The typed text's looks are those of its first character that is no line break (the
  // model gives a break a run of its own, without looks).
  std::size_t lead = before;
  while (lead < typed_end && m[lead].bytes == "\n") ++lead;
  std::string typed;
  for (std::size_t k = before; k < typed_end; ++k) {
    if (!changeable(m[k]) || m[k].result != m[before].result) return no("typed where text cannot change");
    if ((m[k].bytes != "\n" && m[k].look != m[lead].look) || m[k].ins != m[before].ins)
      return no("typed in more than one look");
    typed += m[k].bytes;
  }
  // Typed text joins the run before the place when the model gives it that run's looks,
  // else the run after it; inside a field's result or outside as the model has it.
  std::optional<std::size_t> after_unit, before_unit;
  if (!typed.empty()) {
    const bool breaks = lead == typed_end;
    const auto joins = [&](std::size_t sk, std::size_t mk) {
      return (breaks || m[mk].look == m[lead].look) && s[sk].element >= 0 && changeable(s[sk]) &&
             s[sk].result == m[before].result;
    };
    if (before > 0 && joins(before - 1, before - 1))
      after_unit = before - 1;
    else if (after > 0 && joins(gone_end, typed_end))
      before_unit = gone_end;
    else
      return no("typed in a look of its own");
  }
  // Typed under tracking: the model holds it in an insertion of its own, which the run
  // beside it is not in.
  const std::size_t join = after_unit ? *after_unit : before_unit.value_or(0);
  const bool tracked_insertion = !typed.empty() && m[before].inserted && m[before].ins != m[in_model(join)].ins;
  if (tracked_insertion || tracked_deletion) {
    // A change mark is split out of the one run that holds the place; the file must name
    // Word's namespace as the model does.
    if (prefix != "w") return no("a tracked change in a part of another prefix");
    if ((tracked_insertion && !gone.empty() && !tracked_deletion) || (tracked_deletion && !typed.empty() && !tracked_insertion))
      return no("a replacement tracked on one side only");
  }
  // A tracked replacement: the old text's deletion, then the new text's insertion, at one
  // place of one run.
  const bool replaced = tracked_insertion && tracked_deletion;
  if (tracked_insertion) {
    if (s[join].inserted || !source->elements[s[join].element].splittable) return no("tracked typing where a run cannot part");
    if (replaced && s[join].element != s[before].element) return no("a tracked replacement across runs");
    for (const Unit& u : std::vector<Unit>(m.begin() + before, m.begin() + typed_end))
      if (u.element < 0) return no("a tab, hyphen or break typed under tracking");
  }
  if (tracked_deletion) {
    if (s[before].element < 0 || s[before].inserted || !source->elements[s[before].element].splittable)
      return no("tracked deletion where a run cannot part");
    for (std::size_t k = before; k < gone_end; ++k)
      if (s[k].element != s[before].element) return no("tracked deletion across runs");
  }

  std::vector<std::string> texts(source->elements.size());
  // Where the typed text stands in the text of the element it joins.
  std::size_t typed_at = 0;
  std::optional<std::size_t> split_at;  // in the text of the element the tracked change splits
  for (std::size_t k = 0; k < s.size(); ++k) {
    if (s[k].element < 0) continue;  // a tab, hyphen or break: stays, or goes below
    std::string& text = texts[s[k].element];
    if (tracked_deletion && k == before) split_at = text.size();
    if (before_unit == k) {
      if (tracked_insertion) split_at = replaced ? split_at : text.size();
      else typed_at = text.size(), text += typed;
    }
    if (k < before || k >= gone_end || tracked_deletion) text += s[k].bytes;
    if (after_unit == k) {
      if (tracked_insertion) split_at = replaced ? split_at : text.size();
      else typed_at = text.size(), text += typed;
    }
  }
  // Tabs, hyphens and breaks deleted: their elements go.
  struct Cut {
    std::size_t begin, end;
  };
  std::vector<Cut> cuts;
  if (!tracked_deletion)
    for (std::size_t k = before; k < gone_end; ++k)
      if (s[k].element < 0) cuts.push_back({s[k].begin, s[k].end});
  const int typed_element = typed.empty() || tracked_insertion ? -1 : s[join].element;
  std::string out;
  std::size_t copied = 0;
  std::size_t cut = 0;
  const auto copy_to = [&](std::size_t to) {
    for (; cut < cuts.size() && cuts[cut].end <= to; ++cut) {
      out.append(paragraph.substr(copied, cuts[cut].begin - copied));
      copied = cuts[cut].end;
    }
    out.append(paragraph.substr(copied, to - copied));
    copied = to;
  };
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const TextElement& t = source->elements[i];
    const bool split = split_at && static_cast<int>(i) == s[tracked_deletion ? before : join].element;
    if (texts[i] == t.text && !split) continue;
    copy_to(t.open_begin);
    const std::string_view open = paragraph.substr(t.open_begin, t.open_end - t.open_begin);
    const std::string_view close = paragraph.substr(t.close_begin, t.close_end - t.close_begin);
    copied = t.close_end;
    const std::string& text = texts[i];
    if (!split) {
      out += text_written(open, close, t.preserved, prefix, text, typed_at,
                          static_cast<int>(i) == typed_element ? typed.size() : 0);
      continue;
    }
    // The run is closed at the place, the change stands in a run of the same looks, and the
    // rest of the text goes on in a run like the first.
    const std::size_t at = *split_at, rest = at + (tracked_deletion ? gone.size() : 0);
    const std::string head = text.substr(0, at), tail = text.substr(rest);
    const auto mark = with_id(tracked_deletion ? std::string_view(tracked_deletion->open) : std::string_view(m[before].ins),
                              next_id);
    if (!mark) return no("a change mark without an id");
    ++next_id;
    const auto then = replaced ? with_id(m[before].ins, next_id) : std::optional<std::string>(std::string());
    if (!then) return no("a change mark without an id");
    if (replaced) ++next_id;
    const std::string element = tracked_deletion ? "w:del" : "w:ins";
    const std::string inner = tracked_deletion ? "<w:delText xml:space=\"preserve\">" + escape_xml_text(gone) + "</w:delText>"
                                               : "<w:t xml:space=\"preserve\">" + escape_xml_text(typed) + "</w:t>";
    out += text_open(open, t.preserved, head) + escape_xml_text(head) + std::string(close);
    out += "</" + std::string(prefix) + ":r>" + *mark + "<w:r>" + t.run_props + inner + "</w:r></" + element + ">";
    if (replaced)
      out += *then + "<w:r>" + t.run_props + "<w:t xml:space=\"preserve\">" + escape_xml_text(typed) + "</w:t></w:r></w:ins>";
    out += t.run_open + t.run_props;
    if (!tail.empty()) out += text_open(open, t.preserved, tail) + escape_xml_text(tail) + std::string(close);
  }
  copy_to(paragraph.size());
  return out;
}

}  // namespace quelt::docx
