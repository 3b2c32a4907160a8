/*
 * Turns the model's changes and comment threads into what a Word file needs: records and numbers
 * looked up by id, marks on the runs, and the two comments parts. The records and numbers come
 * first, and note_move_run reads the records to note where each move range begins and ends.
 * mark_review_runs then replaces the ids on the runs, so the noting has to be done before it, with
 * the same run numbering as ReviewContext::counter. The comments parts are built from the same
 * CommentNumbers as the run marks, which is what ties a range in the text to its comment.
 */
#include "export/comments.hpp"

#include <cstdio>

#include "export/root_xml.hpp"
#include "export/runs.hpp"
#include "model/value_texts.hpp"
#include "xml/attributes.hpp"
#include "xml/writer.hpp"

namespace quelt::docx {

namespace {

// Eight upper-case digits with leading zeros, so 255 becomes "000000FF".
std::string hex8(std::uint32_t value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%08X", value);
  return buffer;
}

// Length of the Unicode white-space character at `i`, 0 when there is none.
std::size_t white_space_at(std::string_view s, std::size_t i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
  // Reads past the end give 0, which matches none of the bytes tested below, so a sequence cut off
  // at the end is not taken for white space.
  auto at = [&](std::size_t k) { return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0; };
  if (c == 0xC2 && (at(1) == 0x85 || at(1) == 0xA0)) return 2;
  if (c == 0xE1 && at(1) == 0x9A && at(2) == 0x80) return 3;
  // These are U+2000 to U+200A, the line and paragraph separators U+2028 and U+2029, and the
  // narrow no-break space U+202F.
  if (c == 0xE2 && at(1) == 0x80 && ((at(2) >= 0x80 && at(2) <= 0x8A) || at(2) == 0xA8 || at(2) == 0xA9 || at(2) == 0xAF))
    return 3;
  if (c == 0xE2 && at(1) == 0x81 && at(2) == 0x9F) return 3;
  if (c == 0xE3 && at(1) == 0x80 && at(2) == 0x80) return 3;
  return 0;
}

// Judged from the lead byte alone, without checking what follows. A stray continuation byte counts
// as one, and the caller cuts the length to the bytes left.
std::size_t character_length(unsigned char c) {
  if (c >= 0xF0) return 4;
  if (c >= 0xE0) return 3;
  if (c >= 0xC0) return 2;
  return 1;
}

// The first character of each word, whole even when it takes several bytes and with its case kept:
// "copy Editor" gives "cE". An empty or blank author gives "".
std::string initials(std::string_view author) {
  std::string out;
  bool in_word = false;
  for (std::size_t i = 0; i < author.size();) {
    if (std::size_t n = white_space_at(author, i)) {
      in_word = false;
      i += n;
      continue;
    }
    std::size_t len = std::min(character_length(static_cast<unsigned char>(author[i])), author.size() - i);
    if (!in_word) out.append(author.substr(i, len));
    in_word = true;
    i += len;
  }
  return out;
}

}  // namespace

// A record has four fields, or six for a move with a usable name. When two changes share an id,
// the later record replaces the earlier one.
std::unordered_map<std::string, std::string> make_change_records(const std::vector<Change>& changes) {
  std::unordered_map<std::string, std::string> records;
  std::unordered_map<std::string, std::size_t> ranges;  // side and name -> range number
  for (std::size_t i = 0; i < changes.size(); ++i) {
    const Change& change = changes[i];
    const bool moved = change.kind == "moveFrom" || change.kind == "moveTo";
    std::string record = change.kind == "del" || moved ? change.kind : "ins";
    record += kChangeFieldSeparator;
    record += std::to_string(i + 1);
    record += kChangeFieldSeparator;
    record += change.author;
    record += kChangeFieldSeparator;
    record += change.at.empty() ? std::string(kFixedReviewDate) : change.at;
    // A name containing the separator would split into extra fields when the record is read back,
    // so such a move goes without a range.
    if (moved && !change.move.empty() && change.move.find(kChangeFieldSeparator) == std::string::npos) {
      // Range numbers start after the change numbers so that the two do not meet. With 5 changes
      // the first side and name gets 6 and the next new pair 7, while a pair seen before keeps its
      // number.
      auto range = ranges.try_emplace(change.kind + kChangeFieldSeparator + change.move,
                                      changes.size() + ranges.size() + 1);
      record += kChangeFieldSeparator;
      record += std::to_string(range.first->second);
      record += kChangeFieldSeparator;
      record += change.move;
    }
    records[change.id] = std::move(record);
  }
  return records;
}

namespace {

// The side and name of a prepared move record with a range, or "".
std::string move_range_key(std::string_view record) {
  // Six fields mean a move with a range. A record that already carries its "<" or ">" ends has
  // seven and gives "".
  auto parts = split_text(record, kChangeFieldSeparator);
  if (parts.size() != 6) return {};
  return std::string(parts[0]) + kChangeFieldSeparator + std::string(parts[5]);
}

}  // namespace

// Expects `run.change` to be still the change id, as it is before mark_review_runs. Runs that
// write no change mark are passed over, so that a range does not open or close on a run where
// nothing is written.
void note_move_run(const Run& run, ReviewContext& context, std::uint64_t number) {
  if (run.change.empty() || !writes_change_mark(run)) return;
  auto record = context.changes.find(run.change);
  if (record == context.changes.end()) return;
  std::string key = move_range_key(record->second);
  if (key.empty()) return;
  // The first number stays and the last is overwritten at each call, so runs have to be noted in
  // ascending order.
  context.firstMoveRun.try_emplace(key, number);
  context.lastMoveRun[key] = number;
}

// A thread with two replies followed by a lone thread gets 0, 1, 2 and then 3, and the first
// thread's list is {0, 1, 2}. A repeated id still uses up a number, and the last one given is the
// one found.
CommentNumbers number_comments(const std::vector<Thread>& threads) {
  CommentNumbers out;
  std::uint32_t counter = 0;
  for (const Thread& thread : threads) {
    std::vector<std::uint32_t> list{counter};
    out.numbers[thread.id] = counter++;
    for (const Reply& reply : thread.replies) {
      list.push_back(counter);
      out.numbers[reply.id] = counter++;
    }
    out.threads[thread.id] = std::move(list);
  }
  return out;
}

// The counter is not reset here, so successive calls go on counting through the document. Each run
// advances it exactly once, with or without marks; a missed step would shift all later range ends.
void mark_review_runs(std::vector<Run>& runs, ReviewContext& context) {
  for (Run& run : runs) {
    // A run without a change stays so, even when some change has an empty id.
    if (!run.change.empty()) {
      auto change = context.changes.find(run.change);
      // The record takes the place of the id, so a second pass over the same runs would no longer
      // find the change.
      run.change = change == context.changes.end() ? std::string() : change->second;
      if (std::string key = move_range_key(run.change); !key.empty()) {
        std::string ends;
        if (auto first = context.firstMoveRun.find(key); first != context.firstMoveRun.end() && first->second == context.counter)
          ends += '<';
        if (auto last = context.lastMoveRun.find(key); last != context.lastMoveRun.end() && last->second == context.counter)
          ends += '>';
        // The ends become a seventh field: "<" on the first run of the range, ">" on the last, and
        // "<>" when one run is both.
        if (!ends.empty()) run.change += kChangeFieldSeparator + ends;
      }
    }
    if (run.comments.empty()) {
      ++context.counter;
      continue;
    }
    std::vector<std::string> marks;
    // Only the first and last run of a thread get marks, for the thread and each of its replies.
    // Thread 0 with reply 1 gives "<0" and "<1" at its first run and ">0" and ">1" at its last;
    // runs between end up with an empty list.
    for (const auto& id : run.comments) {
      if (!context.comments) break;
      auto thread = context.comments->threads.find(id);
      if (thread == context.comments->threads.end()) continue;
      auto first = context.firstRun.find(id);
      if (first != context.firstRun.end() && first->second == context.counter)
        for (auto n : thread->second) marks.push_back("<" + std::to_string(n));
      auto last = context.lastRun.find(id);
      if (last != context.lastRun.end() && last->second == context.counter)
        for (auto n : thread->second) marks.push_back(">" + std::to_string(n));
    }
    run.comments = std::move(marks);
    ++context.counter;
  }
}

void assign_comment_para_ids(std::unordered_map<std::uint32_t, std::string>& ids,
                             std::unordered_set<std::string>& used, std::uint32_t number, std::string_view kept) {
  if (ids.contains(number)) return;
  std::string id(kept);
  // Upper case first, so that two kept ids differing only in case count as the same one.
  for (char& c : id)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (!(is_valid_para_id(id) && !used.contains(id))) {
    // Comment 5 tries 10000005, then 11000005, 12000005 and so on. The mask keeps each candidate
    // below 80000000, the bound for paragraph ids, and the 127 steps go through the other values
    // of the top byte.
    std::uint32_t base = number + 0x10000000u;
    id = hex8(base & 0x7FFFFFFFu);
    for (std::uint32_t k = 0; used.contains(id) && k < 127; ++k) id = hex8(((k + 1) * 0x1000000u + base) & 0x7FFFFFFFu);
    // All made candidates taken: count on from the base until a free id turns up, so
    // no two comments share a paragraph id.
    for (std::uint32_t step = 1; used.contains(id); ++step) id = hex8((base + step) & 0x7FFFFFFFu);
  }
  used.insert(id);
  ids[number] = std::move(id);
}

// Each line of the text becomes a paragraph, so "a\nb" gives two and an empty text still gives
// one.
void write_comment(const std::unordered_map<std::uint32_t, std::string>& ids, std::string& out, std::uint32_t number,
                   std::string_view author, std::string_view date, std::string_view text) {
  XmlWriter x(out);
  x.start("w:comment", {{"w:id", std::to_string(number)},
                        {"w:author", author},
                        {"w:date", date.empty() ? kFixedReviewDate : date},
                        {"w:initials", initials(author)}});
  auto found = ids.find(number);
  std::string para_id = found != ids.end() ? found->second : hex8(number + 0x10000000u);
  std::size_t start = 0;
  bool first = true;
  for (;;) {
    std::size_t stop = text.find('\n', start);
    bool last = stop == std::string_view::npos;
    std::string_view piece = text.substr(start, last ? std::string_view::npos : stop - start);
    out += "<w:p";
    // Only the last paragraph carries the id, because commentsExtended refers to a comment by its
    // last paragraph.
    if (last) out += " w14:paraId=\"" + para_id + "\"";
    out += "><w:pPr><w:pStyle w:val=\"CommentText\"/></w:pPr>";
    // The reference mark belongs once at the head of the comment, so later paragraphs go without
    // it.
    if (first) out += "<w:r><w:rPr><w:rStyle w:val=\"CommentReference\"/></w:rPr><w:annotationRef/></w:r>";
    x.start("w:r");
    x.start("w:t", {{"xml:space", "preserve"}});
    x.text(piece);
    x.end("w:t");
    x.end("w:r");
    x.end("w:p");
    first = false;
    if (last) break;
    start = stop + 1;
  }
  out += "</w:comment>";
}

std::pair<std::string, std::string> write_comments_parts(const std::vector<Thread>& threads,
                                                         const CommentNumbers& numbers) {
  auto number_of = [&](const std::string& id) -> const std::uint32_t* {
    auto it = numbers.numbers.find(id);
    return it == numbers.numbers.end() ? nullptr : &it->second;
  };
  std::unordered_map<std::uint32_t, std::string> ids;
  std::unordered_set<std::string> used;
  // All paragraph ids are settled before anything is written, in the order of the threads. An
  // earlier comment therefore has first claim on a kept id that occurs twice.
  for (const Thread& thread : threads) {
    if (auto* n = number_of(thread.id)) assign_comment_para_ids(ids, used, *n, thread.para);
    for (const Reply& reply : thread.replies)
      if (auto* r = number_of(reply.id)) assign_comment_para_ids(ids, used, *r, reply.para);
  }

  std::string comments(kXmlDeclaration);
  comments += "<w:comments";
  comments += kDocumentNamespaces;
  comments += ">";
  std::string extended(kXmlDeclaration);
  extended +=
      "<w15:commentsEx xmlns:w15=\"http://schemas.microsoft.com/office/word/2012/wordml\" "
      "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" mc:Ignorable=\"w15\">";
  // Ids repeated in the model share one number; each number is written once.
  std::unordered_set<std::uint32_t> written;
  for (const Thread& thread : threads) {
    const std::uint32_t* n = number_of(thread.id);
    // A thread whose number was already written is skipped together with its replies.
    if (!n || !written.insert(*n).second) continue;
    write_comment(ids, comments, *n, thread.author, thread.at, thread.text);
    extended += "<w15:commentEx w15:paraId=\"" + ids[*n] + "\" w15:done=\"" + (thread.resolved ? "1" : "0") + "\"/>";
    for (const Reply& reply : thread.replies) {
      const std::uint32_t* r = number_of(reply.id);
      if (!r || !written.insert(*r).second) continue;
      write_comment(ids, comments, *r, reply.author, reply.at, reply.text);
      // A reply is tied to its thread through the paragraph id of the thread's own comment. The
      // resolved state is written on the thread alone, so replies have 0.
      extended += "<w15:commentEx w15:paraId=\"" + ids[*r] + "\" w15:paraIdParent=\"" + ids[*n] + "\" w15:done=\"0\"/>";
    }
  }
  comments += "</w:comments>";
  extended += "</w15:commentsEx>";
  return {comments, extended};
}

}  // namespace quelt::docx
