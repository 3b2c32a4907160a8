/*
 * Handles tracked changes and comments, both while the body is read and when the comments parts
 * are turned into threads. The body handlers work on a shared BodyState: start marks push onto
 * lists of open changes, move ranges and comments, end marks remove from them, and after each
 * change mark the revision that new runs take is worked out again. Change records are made on
 * first sight of an id, and keep_used_changes later drops those that no run names. Comments are
 * read in two steps, first as flat entries and then as threads, with replies joined through
 * paragraph ids.
 */
#include "import/review.hpp"

#include <algorithm>
#include <cctype>
#include <unordered_set>
#include <utility>

#include "import/body_state.hpp"
#include "import/record_filters.hpp"
#include "import/state.hpp"
#include "keep/keep.hpp"
#include "xml/attributes.hpp"

namespace quelt::docx {

namespace {

// Blank: only white space (ASCII, no-break, the typographic spaces, ideographic space).
bool is_blank_text(std::string_view text) {
  // Steps by the byte length of the character matched: one for ASCII, two for the no-break space,
  // three for the rest. The bytes E2 80 followed by 80 to 8A are U+2000 to U+200A. A character cut
  // off at the end of the text matches nothing and counts as not blank, while empty text is blank.
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == ' ' || (c >= 0x09 && c <= 0x0D)) {
      ++i;
    } else if (text.substr(i, 2) == "\u00A0") {
      i += 2;
    } else if (text.substr(i, 3) == "\u3000" || text.substr(i, 3) == "\u2028" || text.substr(i, 3) == "\u2029" ||
               (text.substr(i, 2) == "\xE2\x80" && i + 2 < text.size() &&
                static_cast<unsigned char>(text[i + 2]) >= 0x80 && static_cast<unsigned char>(text[i + 2]) <= 0x8A)) {
      i += 3;
    } else {
      return false;
    }
  }
  return true;
}

// The revision runs take: the innermost deletion when one is open (text inserted and then
// deleted or moved away is gone once all is accepted, never live), else the innermost.
void reopen_top(BodyState& s) {
  // Must run after each push to or pop from open_changes, since change_id and in_deletion are
  // derived from it. With insertion A, deletion B and insertion C open in that order, B is taken;
  // once B is gone, the innermost one left is.
  if (s.open_changes.empty()) {
    s.change_id.reset();
    s.in_deletion = false;
    return;
  }
  auto take = s.open_changes.rbegin();
  for (auto it = s.open_changes.rbegin(); it != s.open_changes.rend(); ++it) {
    if (it->second) {
      take = it;
      break;
    }
  }
  s.change_id = take->first;
  s.in_deletion = take->second;
}

void collect_changes(const std::vector<Run>& runs, std::unordered_set<std::string>& ids) {
  for (const Run& run : runs)
    if (!run.change.empty()) ids.insert(run.change);
}

}  // namespace

namespace {

// The change record of a w:ins, w:del, w:moveFrom or w:moveTo, made the first time its id
// is met; answers the id runs refer to.
std::string note_change(BodyState& s, const XmlEvent& e, bool deletion) {
  const std::string_view name = e.name;
  const bool moved = name == "w:moveFrom" || name == "w:moveTo";
  // The prefix keeps these ids in a form of their own. If w:id 5 is met first on an insertion,
  // that is "wt5"; a deletion numbered 5 then becomes "wt5-del", and so does each later deletion
  // with that number.
  std::string id = "wt" + attr_value(e, "w:id").value_or("");
  // An insertion and a deletion that share a w:id (as some writers number them) stay two
  // changes: one record per id would let the deleted text in as inserted, live text.
  if (auto seen = s.change_kinds.find(id); seen != s.change_kinds.end() && seen->second != deletion)
    id += deletion ? "-del" : "-ins";
  // The emplace succeeds only the first time, so later marks with the same id reuse the record
  // with the author and date of the first. The kind is the element name without "w:", such as
  // "del" or "moveTo".
  if (s.change_kinds.emplace(id, deletion).second) {
    Change change{id, std::string(name.substr(2)), attr_value(e, "w:author").value_or(""),
                  attr_value(e, "w:date").value_or(""), {}};
    const auto& ranges = name == "w:moveFrom" ? s.open_moves_from : s.open_moves_to;
    // The most recently opened range that is still open gives the move its name. Outside a range
    // the move stays unnamed.
    if (moved && !ranges.empty()) change.move = ranges.back().second;
    s.changes.push_back(std::move(change));
    count_record(s, sizeof(Change));
  }
  return id;
}

}  // namespace

bool change_start(BodyState& s, const XmlEvent& e, bool empty) {
  if (empty) return true;  // a mark with nothing in it opens nothing
  const bool deletion = e.name == "w:del" || e.name == "w:moveFrom";
  std::string id = note_change(s, e, deletion);
  s.open_changes.emplace_back(std::move(id), deletion);
  reopen_top(s);
  return true;
}

namespace {

// A change of a run's or a paragraph's look, kept in the document's list under the token
// "rev=N" of its kept properties; one of each kind where it stands.
bool keep_look_change(BodyState& s, std::string_view name, std::string_view xml) {
  // Picks the list the token goes into. A run's own properties come first; a paragraph's count
  // only outside tables and text boxes, and there w:rPrChange must stand inside the mark's w:rPr
  // and w:pPrChange outside it. Anything else has no place and answers false.
  std::vector<std::string>* kept = nullptr;
  if (name == "w:rPrChange" && s.in_run && s.in_rpr) kept = &s.run_props.kept;
  else if (s.in_ppr && !s.table && s.textbox_depth == 0 &&
           ((name == "w:rPrChange" && s.in_rpr) || (name == "w:pPrChange" && !s.in_rpr) || name == "w:numberingChange"))
    kept = &s.paragraph.state.props.kept;
  if (!kept) return false;
  const std::string clean = kept_revisions(xml, {name});
  if (clean.empty()) return false;
  // A list that already has a token gets the new change added to the same stored text, so a
  // paragraph's w:pPrChange and w:rPrChange share one number.
  std::string* target = nullptr;
  for (const std::string& entry : *kept)
    if (entry.starts_with("rev=")) {
      // Tokens count from 1: "rev=3" is kept_changes[2]. Text that is no number parses as 0 and is
      // refused by the range check.
      const std::size_t n = std::strtoull(entry.c_str() + 4, nullptr, 10);
      if (n >= 1 && n <= s.kept_changes.size()) target = &s.kept_changes[n - 1];
    }
  if (target) {
    if (target->find("<" + std::string(name)) != std::string::npos || target->size() + clean.size() > kKeptRevisionsMaxBytes)
      return false;
    *target += clean;
    return true;
  }
  // Bounds the number of stored changes for the document; past it the change is reported as not
  // kept.
  if (s.kept_changes.size() >= 1000000) return false;
  count_record(s, clean.size());
  s.kept_changes.push_back(clean);
  // The size is read after the push, so the first entry gets "rev=1", which matches the minus one
  // in the lookup above.
  push_kept_entry(*kept, "rev", "rev=" + std::to_string(s.kept_changes.size()));
  return true;
}

}  // namespace

bool keep_revision(BodyState& s, std::string_view name, std::string_view xml) {
  if (name == "w:rPrChange" || name == "w:pPrChange" || name == "w:numberingChange") return keep_look_change(s, name, xml);
  std::string* target = nullptr;
  // Only the outermost table takes revisions. In a nested table, or outside any, t is null, the
  // chain below picks no target and the answer is false.
  TableState* t = s.table && s.table_depth == 1 ? &*s.table : nullptr;
  if (!t) {
  } else if (name == "w:tblPrChange" || name == "w:tblGridChange") {
    // Changes to the table itself belong before its rows; once a row is open they are refused.
    if (!t->row_open) target = &t->table_rev;
  } else if (name == "w:trPrChange" || name == "w:ins" || name == "w:del") {
    // The flag tells a row's own w:ins or w:del from one that wraps runs, as the element names are
    // the same.
    if (s.in_row_props) target = &t->row_rev;
  } else if (name == "w:tcPrChange" || name == "w:cellIns" || name == "w:cellDel" || name == "w:cellMerge") {
    if (s.in_cell_props) target = &t->cell_rev;
  }
  // The searches below end the name with a space, an angle bracket or a slash, so that looking for
  // w:ins doesn't match a longer name such as w:instrText.
  if (!target) return false;
  // One of each kind where it stands.
  if (target->find("<" + std::string(name) + " ") != std::string::npos ||
      target->find("<" + std::string(name) + ">") != std::string::npos ||
      target->find("<" + std::string(name) + "/>") != std::string::npos)
    return false;
  const std::string clean = kept_revisions(xml, {name});
  // An element that would pass the size limit is refused whole, never cut, so the stored text
  // stays a row of complete elements.
  if (clean.empty() || target->size() + clean.size() > kKeptRevisionsMaxBytes) return false;
  *target += clean;
  return true;
}

void paragraph_mark_change(BodyState& s, const XmlEvent& e) {
  // The first mark wins: Word writes one, and a second would only move the first.
  if (!s.paragraph.mark_change.empty()) return;
  // Only the record's id is noted. Nothing goes onto open_changes, so the paragraph's runs don't
  // take this change.
  s.paragraph.mark_change = note_change(s, e, e.name == "w:del" || e.name == "w:moveFrom");
}

void change_end(BodyState& s, std::string_view) {
  // The name isn't checked: an end closes the innermost open change. The test for empty lets an
  // end without a start pass without effect.
  if (!s.open_changes.empty()) s.open_changes.pop_back();
  reopen_top(s);
}

void move_range(BodyState& s, const XmlEvent& e) {
  const std::string_view name = e.name;
  auto& ranges = name.starts_with("w:moveFrom") ? s.open_moves_from : s.open_moves_to;
  std::string id = attr_value(e, "w:id").value_or("");
  if (name.ends_with("RangeEnd")) {
    // Ends are matched by id, not by position, because ranges may overlap: after starts 1 and 2,
    // the end of 1 leaves 2 open.
    std::erase_if(ranges, [&](const auto& range) { return range.first == id; });
    return;
  }
  // A name is what pairs the two sides; a range without one pairs nothing.
  std::string move = attr_value(e, "w:name").value_or("");
  // A start refused here is simply not recorded, and moves inside it get no name from it. The
  // limits are 255 bytes for a name and 64 ranges open at once on each side.
  if (move.empty() || move.size() > 255 || ranges.size() >= 64) return;
  ranges.emplace_back(std::move(id), std::move(move));
}

bool comment_start(BodyState& s, const XmlEvent& e, bool) {
  const std::string_view name = e.name;
  auto id = attr_value(e, "w:id");
  if (!id) return true;
  std::string key = comment_key(std::move(*id));
  if (name == "w:commentRangeStart") {
    s.open_comments.push_back(std::move(key));
  } else if (name == "w:commentRangeEnd") {
    std::erase(s.open_comments, key);
  } else if (name == "w:commentReference") {
    // A comment already placed on a run needs nothing more from its reference mark.
    if (s.commented_ids.contains(key)) return true;
    std::vector<Run>& runs = run_target(s);
    // Walks back from the newest run to the last one with visible text and hangs the comment
    // there. If all runs are blank, the comment is placed nowhere and its id stays out of
    // commented_ids.
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
      if (is_blank_text(run->text)) continue;
      if (std::find(run->comments.begin(), run->comments.end(), key) == run->comments.end())
        run->comments.push_back(key);
      // The loop has to end right after this, because key has been moved from.
      s.commented_ids.insert(std::move(key));
      break;
    }
  }
  return true;
}

std::vector<Change> keep_used_changes(std::vector<Change> changes, const Document& doc) {
  // Ids are gathered from body blocks, notes, headers and footers before anything is filtered; a
  // place left out here would lose the records of its changes. Notes hold runs directly, so they
  // need no block walk.
  std::unordered_set<std::string> used;
  auto visit = [&](const Run& run) {
    if (!run.change.empty()) used.insert(run.change);
  };
  for (const Block& block : doc.blocks) for_each_run_in_block(block, visit);
  for (const Note& note : doc.notes) collect_changes(note.runs, used);
  for (const Furniture& part : doc.furniture)
    for (const Block& block : part.blocks) for_each_run_in_block(block, visit);
  return filter_by_known_names(std::move(changes), used);
}

// ---- The comments parts ---------------------------------------------------------------

std::string comment_key(std::string id) { return "wc" + std::move(id); }

std::optional<std::string> parent_comment_id(const CommentExtras& extras,
                                             const std::unordered_map<std::string, std::string>& by_para,
                                             const CommentEntry& entry) {
  // Takes two lookups: from the entry's paragraph id to its parent's paragraph id, then from that
  // to a comment id. If paragraph B names A as parent and A belongs to comment 3, the answer is
  // "3", without the "wc" prefix. A miss at either step means no parent.
  auto extra = extras.find(entry.para_id);
  if (extra == extras.end() || !extra->second.parent) return std::nullopt;
  auto parent = by_para.find(*extra->second.parent);
  if (parent == by_para.end()) return std::nullopt;
  return parent->second;
}

namespace {

struct CommentsPart {
  std::vector<CommentEntry> entries;
  bool damaged = false;
};

// Reads the part in one pass, with open holding the comment being built. Text counts only inside
// both a comment and a w:t, and a comment joins the list when its end tag arrives.
CommentsPart read_comment_entries(std::string_view xml) {
  CommentsPart out;
  XmlReader reader(xml);
  std::optional<CommentEntry> open;
  int paragraphs = 0;
  bool in_text = false;
  for (;;) {
    const XmlEvent e = reader.next();
    switch (e.kind) {
      case XmlEventKind::Start:
      case XmlEventKind::Empty: {
        const std::string_view name = e.name;
        const bool empty = e.kind == XmlEventKind::Empty;
        if (name == "w:comment") {
          open = CommentEntry{attr_value(e, "w:id").value_or(""), attr_value(e, "w:author").value_or(""),
                              attr_value(e, "w:date").value_or(""), {}, {}};
          paragraphs = 0;
          // An empty element has no end event, so it must be stored here.
          if (empty) {
            out.entries.push_back(std::move(*open));
            open.reset();
          }
        } else if (name == "w:p") {
          if (open) {
            // Paragraphs are joined by line breaks, with none before the first: "a" and "b" become
            // "a", a break, "b". The paragraph id is overwritten each time, even by an empty one,
            // so the last paragraph decides.
            if (paragraphs > 0) open->text += '\n';
            open->para_id = attr_value(e, "w14:paraId").value_or("");
          }
          ++paragraphs;
        } else if (name == "w:t") {
          // An empty w:t must not switch the flag on, as no end event would switch it off.
          in_text = !empty;
        } else if (name == "w:tab") {
          if (open) open->text += '\t';
        }
        break;
      }
      case XmlEventKind::End:
        if (e.name == "w:comment") {
          if (open) out.entries.push_back(std::move(*open));
          open.reset();
        } else if (e.name == "w:t") {
          in_text = false;
        }
        break;
      case XmlEventKind::Text:
        if (in_text && open) open->text += xml_unescape(utf8_lossy(e.body));
        break;
      case XmlEventKind::Reference:
        // References arrive as events of their own, so a text with an ampersand in the middle is
        // put together from several pieces.
        if (in_text && open) open->text += xml_reference_text(e.name);
        break;
      case XmlEventKind::Eof:
        // The reader reports both a normal end and an XML error as Eof; only its error value tells
        // them apart. A comment still open at this point is left out.
        out.damaged = reader.error() != XmlError::None;
        return out;
      default:
        break;
    }
  }
}

CommentExtras read_comment_extras(std::string_view xml) {
  CommentExtras extras;
  XmlReader reader(xml);
  for (;;) {
    const XmlEvent e = reader.next();
    if (e.kind == XmlEventKind::Eof) return extras;
    if ((e.kind != XmlEventKind::Start && e.kind != XmlEventKind::Empty) || e.name != "w15:commentEx") continue;
    auto para = attr_value(e, "w15:paraId");
    if (!para) continue;
    CommentExtra extra;
    // Only the exact value "1" marks a comment as done; a missing attribute or another value
    // leaves it open.
    extra.done = attr_value(e, "w15:done") == std::optional<std::string>("1");
    extra.parent = attr_value(e, "w15:paraIdParent");
    extras.insert_or_assign(std::move(*para), std::move(extra));
  }
}

// Exactly eight hexadecimal digits, either case, kept as written.
std::string usable_para(const std::string& para) {
  // Filters only what goes into the model. Threading uses the ids as read, so an odd id can still
  // join a reply to its parent.
  if (para.size() != 8) return {};
  for (char c : para)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return {};
  return para;
}

Thread thread_of(const CommentEntry& entry, const CommentExtras& extras) {
  Thread thread;
  thread.id = comment_key(entry.id);
  thread.author = entry.author;
  thread.at = entry.date;
  thread.text = entry.text;
  auto extra = extras.find(entry.para_id);
  thread.resolved = extra != extras.end() && extra->second.done;
  thread.para = usable_para(entry.para_id);
  return thread;
}

}  // namespace

CommentsRead read_comments(std::string_view comments_xml, std::optional<std::string_view> extended_xml) {
  CommentsPart part = read_comment_entries(comments_xml);
  const CommentExtras extras = extended_xml ? read_comment_extras(*extended_xml) : CommentExtras{};
  const std::vector<CommentEntry>& entries = part.entries;
  std::unordered_map<std::string, std::string> by_para;
  // When a paragraph id repeats, the last comment with it wins; when a comment id repeats,
  // first_by_id keeps the first. Empty paragraph ids stay out, or unrelated comments would meet
  // under one key.
  for (const CommentEntry& entry : entries)
    if (!entry.para_id.empty()) by_para.insert_or_assign(entry.para_id, entry.id);
  std::unordered_map<std::string, std::size_t> first_by_id;
  for (std::size_t i = 0; i < entries.size(); ++i) first_by_id.emplace(entries[i].id, i);

  CommentsRead out;
  out.damaged = part.damaged;
  std::unordered_map<std::string, std::size_t> thread_at;
  std::vector<std::optional<std::string>> parents(entries.size());
  // All threads must exist before replies are placed, since a reply may stand before its parent in
  // the file. Threads are remembered by index because the vector still grows.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    parents[i] = parent_comment_id(extras, by_para, entries[i]);
    if (parents[i]) continue;
    thread_at.emplace(entries[i].id, out.threads.size());
    out.threads.push_back(thread_of(entries[i], extras));
  }
  // Replies under the first thread up their chain; a chain that reaches none (too long,
  // circular, or broken) leaves its comment a thread of its own, listed after the others.
  std::vector<std::size_t> orphans;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!parents[i]) continue;
    std::optional<std::string> current = parents[i];
    std::optional<std::size_t> home;
    // Climbs one parent per try. If C answers B and B answers thread A, the first try misses on B
    // and the second finds A, so C becomes a direct reply of A beside B. A reply 18 levels deep is
    // still placed, one 19 deep is not, and the limit also ends circles.
    for (int tries = 0; current && tries < 18; ++tries) {
      if (auto t = thread_at.find(*current); t != thread_at.end()) {
        home = t->second;
        break;
      }
      auto next = first_by_id.find(*current);
      if (next == first_by_id.end()) break;
      current = parents[next->second];
    }
    if (!home) {
      orphans.push_back(i);
      continue;
    }
    const CommentEntry& entry = entries[i];
    out.threads[*home].replies.push_back(
        Reply{comment_key(entry.id), entry.author, entry.date, entry.text, usable_para(entry.para_id)});
  }
  // Added last, so the indexes in thread_at stay valid throughout the loop above. Such a comment
  // starts unresolved even if its extra entry says done.
  for (std::size_t i : orphans) {
    Thread thread = thread_of(entries[i], extras);
    thread.resolved = false;
    out.threads.push_back(std::move(thread));
  }
  return out;
}

std::vector<Thread> read_comment_threads(const container::ZipArchive& package, std::vector<std::string>& notes) {
  const auto comments = read_package_part(package, "word/comments.xml");
  if (!comments) return {};
  const auto extended = read_package_part(package, "word/commentsExtended.xml");
  // The view points into extended, which lives until this function returns; the result holds its
  // own strings.
  CommentsRead read = read_comments(*comments, extended ? std::optional<std::string_view>(*extended) : std::nullopt);
  if (read.damaged) {
    notes.push_back("word/comments.xml is damaged: the comments before the damage came in and the rest were left out");
  }
  // A member of a local object isn't moved on return by itself, so without std::move the threads
  // would be copied.
  return std::move(read.threads);
}

}  // namespace quelt::docx
