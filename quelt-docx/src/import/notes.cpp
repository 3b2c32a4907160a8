/*
 * Reads the footnotes and endnotes parts into a table of notes, from which each is moved out once
 * when the body refers to it. NotesReader makes one forward pass over the XML events, with flags
 * for the open elements, a stack of open fields and the note being built, which enters the result
 * only at its end tag. read_note_table runs it for both parts, and place_note then takes notes out
 * under their new ids. The citation reading and the counts belong to the caller and are shared by
 * both parts.
 */
#include "import/notes.hpp"

#include <utility>

#include "cite/field_read.hpp"
#include "import/notices.hpp"
#include "import/run_format.hpp"
#include "import/state.hpp"
#include "import/symbols.hpp"
#include "math/math.hpp"
#include "xml/attributes.hpp"
#include "xml/reader.hpp"

namespace quelt::docx {

namespace {

// Change records hold former properties, which would otherwise overwrite the run's current ones;
// mc:Fallback repeats content already given in another form, so its text would come in twice.
bool is_skipped_whole(std::string_view name) {
  return (name.size() >= 8 && name.ends_with("PrChange")) || name == "mc:Fallback" || name == "w:numberingChange" ||
         name == "w:tblGridChange";
}

// Carries no text, only the flag by which end() recognises and strips breaks at the end of a note.
Run break_run() {
  Run run = new_run();
  run.br = true;
  return run;
}

// The reader of one notes part.
class NotesReader {
 public:
  // kind, rels and sheet are held as views or references and must outlive the reader. Any kind but
  // "foot" selects endnotes. Without citations or counts, fields are not tracked and their shown
  // text goes into the note as ordinary text.
  NotesReader(std::string_view xml, std::string_view kind, const RelTargets& rels, const StyleSheet& sheet,
              CitationReading* citations, ImportCounts* counts)
      : reader_(xml), kind_(kind), element_(kind == "foot" ? "w:footnote" : "w:endnote"), rels_(rels),
        sheet_(sheet), defaults_(default_font_and_size(sheet)), citations_(citations), counts_(counts) {}

  // Call once: each way out moves the map away. A note still open at that moment is left out.
  std::map<std::string, Note> read() {
    for (;;) {
      // Past the budget the part ends as at an error: the finished notes stay.
      if (record_bytes_ > kMaxNotesRecordBytes) return std::move(notes_);
      const XmlEvent e = reader_.next();
      switch (e.kind) {
        case XmlEventKind::Start:
          if (is_skipped_whole(e.name)) {
            // Stopped inside: the part ends as at any error.
            if (reader_.skip_element().kind != XmlEventKind::End) return std::move(notes_);
            break;
          }
          start(e, false);
          break;
        // An empty element has no content to step over, so skip_element is not called; it would
        // run on into what follows.
        case XmlEventKind::Empty:
          if (!is_skipped_whole(e.name)) start(e, true);
          break;
        case XmlEventKind::End:
          end(e.name);
          break;
        case XmlEventKind::Text:
          text(utf8_lossy(e.body));
          break;
        case XmlEventKind::Reference:
          text(xml_reference_text(e.name));
          break;
        case XmlEventKind::Eof:
          // At an error the note being read is dropped; the finished ones stay.
          return std::move(notes_);
        default:
          break;
      }
    }
  }

 private:
  // The order of the branches matters: inside w:rPr a child not named above that test is taken as
  // a run property and never gets as far as run_child.
  void start(const XmlEvent& e, bool empty) {
    const std::string_view name = e.name;
    if (name == element_) {
      note_.reset();
      const auto type = attr_value(e, "w:type");
      auto id = attr_value(e, "w:id");
      // Separators and other special notes carry a type, and a note without an id cannot be
      // referred to. note_ then stays empty, and everything up to the next note is discarded.
      if ((type && *type != "normal") || !id) return;
      note_ = Note{std::move(*id), std::string(kind_), {}};
      paragraphs_ = 0;
      // A field left open in one note must not swallow the text of the next.
      fields_.clear();
      ignored_fields_ = 0;
      // An empty element brings no end event, so the note is stored here.
      if (empty) end(e.name);
    } else if (name == "w:p") {
      // Paragraphs become breaks: "A", "", "B" give A, break, break, B, while an empty first
      // paragraph adds none because there are no runs yet.
      if (note_ && paragraphs_ > 0 && !note_->runs.empty()) push(break_run());
      ++paragraphs_;
    } else if (name == "w:r") {
      own_ = OwnRunProps{};
      in_run_ = !empty;
    } else if (name == "w:rPr") {
      // The w:rPr of a paragraph mark lies outside any run, so its properties are not taken for
      // those of text.
      in_rpr_ = !empty && in_run_;
    } else if (in_rpr_) {
      if (name == "w:rStyle") {
        own_.char_style = attr_value(e, "w:val").value_or("");
      } else {
        read_run_prop(e, own_);
      }
    } else if (name == "w:t") {
      in_text_ = !empty;
    } else if (name == "w:instrText") {
      in_instr_ = !empty;
    } else if (name == "w:fldData") {
      in_data_ = !empty;
    } else if (name == "w:fldChar") {
      field_char(attr_value(e, "w:fldCharType").value_or(""));
    } else if (name == "w:hyperlink") {
      // An id missing from the relationships leaves the text in place, only without a link.
      link_.reset();
      if (auto id = attr_value(e, "r:id")) {
        if (auto it = rels_.find(*id); it != rels_.end()) link_ = it->second;
      }
      if (empty) link_.reset();
    } else if (name == "m:oMath" || name == "m:oMathPara") {
      if (!empty) read_equation(e, name == "m:oMathPara");
    } else if (in_run_) {
      run_child(e);
    }
  }

  // Reached only inside a run, so the w:tab elements that define a paragraph's tab stops add no
  // text.
  void run_child(const XmlEvent& e) {
    const std::string_view name = e.name;
    if (name == "w:tab") {
      add_text("\t");
    } else if (name == "w:noBreakHyphen") {
      add_text("\u2011");
    } else if (name == "w:sym") {
      const auto font = attr_value(e, "w:font");
      const auto code = attr_value(e, "w:char");
      if (code) {
        if (auto text = symbol_char(font.value_or(""), *code)) add_text(*text);
      }
    } else if (name == "w:br") {
      // The break's type is not read: page and column breaks become plain breaks too.
      if (note_) push(break_run());
    }
  }

  void end(std::string_view name) {
    if (name == element_) {
      if (note_) {
        while (!note_->runs.empty() && note_->runs.back().br) note_->runs.pop_back();
        // Copied before the call, because moving the note takes its id along.
        std::string id = note_->id;
        notes_.insert_or_assign(std::move(id), std::move(*note_));
      }
      note_.reset();
    } else if (name == "w:r") {
      in_run_ = false;
      in_rpr_ = false;
    } else if (name == "w:rPr") {
      in_rpr_ = false;
    } else if (name == "w:t") {
      in_text_ = false;
    } else if (name == "w:instrText") {
      in_instr_ = false;
    } else if (name == "w:fldData") {
      in_data_ = false;
    } else if (name == "w:hyperlink") {
      link_.reset();
    }
  }

  // Fields: their instructions and data are gathered; the text a citation field shows
  // goes to the field, any other field's text into the note as before.
  struct NoteField {
    std::string instruction, data, shown;
    // citation is decided at the separator, once the instruction is complete; until then it is
    // false.
    bool separated = false, citation = false;
    std::vector<FoundItem> items;  // of citation fields nested in it
  };

  // Begins beyond the limit are only counted, so that their ends pair up: with 64 fields open, a
  // 65th begin sets the count to 1 and its end returns it to 0 without closing the 64th.
  void field_char(std::string_view type) {
    if (!note_ || !citations_ || !counts_) return;
    if (type == "begin") {
      if (fields_.size() >= kMaxNoteFields || ignored_fields_ > 0) {
        ++ignored_fields_;
        return;
      }
      fields_.emplace_back();
    } else if (type == "separate") {
      if (ignored_fields_ > 0 || fields_.empty() || fields_.back().separated) return;
      fields_.back().separated = true;
      fields_.back().citation = is_citation_field(fields_.back().instruction);
    } else if (type == "end") {
      if (ignored_fields_ > 0) {
        --ignored_fields_;
        return;
      }
      if (fields_.empty()) return;
      // Popped first, so that end_field sees only the enclosing fields on the stack.
      NoteField field = std::move(fields_.back());
      fields_.pop_back();
      end_field(std::move(field));
    }
  }

  void end_field(NoteField field) {
    // EndNote's data comes in a field of its own inside the citation's instruction.
    if (is_endnote_data_field(field.instruction)) {
      if (!fields_.empty()) fields_.back().data += field.data;
      return;
    }
    // The shown text of other fields has already gone into the note through text().
    if (!field.citation) return;
    // Unreadable citation data leaves an empty list; the citation run is still made, with its
    // shown text.
    std::vector<FoundItem> items = read_csl_citation_json(field.instruction, field.data).value_or(std::vector<FoundItem>{});
    for (FoundItem& item : field.items) items.push_back(std::move(item));
    // A citation inside another's result is folded into the nearest such citation, text and items
    // alike, so one run stands for both.
    for (auto it = fields_.rbegin(); it != fields_.rend(); ++it) {
      if (it->separated && it->citation) {
        it->shown += field.shown;
        for (FoundItem& item : items) it->items.push_back(std::move(item));
        return;
      }
    }
    // own_ holds the properties of the latest run opened, normally the one with the field's end
    // mark, and these give the citation its look.
    Run look = resolve_run_format(sheet_, std::string_view("\0", 1), own_, false, defaults_);
    push(citation_run(*citations_, *counts_, std::move(look), field.instruction, field.shown, field.data, std::move(items)));
  }

  // Instruction and data are tested before visible text, so field codes do not show up in the
  // note. Text outside w:t, such as white space between elements, is dropped.
  void text(std::string text) {
    if (in_instr_) {
      if (ignored_fields_ == 0 && !fields_.empty() && !fields_.back().separated) fields_.back().instruction += text;
      return;
    }
    if (in_data_) {
      if (ignored_fields_ == 0 && !fields_.empty()) fields_.back().data += text;
      return;
    }
    if (!in_text_) return;
    for (auto it = fields_.rbegin(); it != fields_.rend(); ++it) {
      if (it->separated && it->citation) {
        it->shown += text;
        return;
      }
    }
    add_text(std::move(text));
  }

  void add_text(std::string text) {
    if (text.empty() || !note_) return;
    // No paragraph style: "\0" names none, so only the document defaults, the
    // character style and the run's own properties make the look.
    Run run = resolve_run_format(sheet_, std::string_view("\0", 1), own_, link_.has_value(), defaults_);
    // The font goes once the characters are mapped; kept, it would have them drawn as symbols
    // again.
    if (is_symbol_font(run.font)) {
      text = map_symbol_run_text(text, run.font);
      run.font.clear();
    }
    run.text = std::move(text);
    if (link_) run.link = *link_;
    // Merging may extend the last run instead of adding one, so the budget is charged only when
    // the list grew.
    const std::size_t before = note_->runs.size();
    push_run_merging(note_->runs, std::move(run));
    if (note_->runs.size() > before) record_bytes_ += sizeof(Run);
  }

  // Needs an open note: callers test note_ first.
  void push(Run run) {
    record_bytes_ += sizeof(Run);
    note_->runs.push_back(std::move(run));
  }

  // Takes the element whole, so its inner elements do not reach start(). The slice runs from the
  // start tag through the end tag: begin 100 and end 340 give 240 bytes.
  void read_equation(const XmlEvent& start, bool display) {
    const XmlEvent end = reader_.skip_element();
    if (end.kind != XmlEventKind::End) return;  // the error ends the part
    const std::string_view xml = reader_.text().substr(start.begin, end.end - start.begin);
    std::uint64_t approximations = 0;  // notes do not count toward the equations notice
    // Notes' equations share the document's bound; one past it comes in as in the body.
    if (!equation_converts(counts_ ? counts_->equation_bytes : note_equation_bytes_, xml.size())) {
      if (!note_) return;
      EquationAsText kept = equation_as_text(xml);
      // When the XML no longer fits its budget, the text form still comes in and only
      // equations_unkept is raised; otherwise the count tells an equation too large by itself from
      // one past the shared total.
      if (!kept.omml.empty() && !equation_kept(counts_ ? counts_->kept_equation_bytes : note_kept_bytes_, kept.omml.size())) {
        kept.omml.clear();
        if (counts_) ++counts_->equations_unkept;
      } else if (counts_) {
        ++(xml.size() > kMaxMathBytes ? counts_->equations_as_text : counts_->equations_over_budget);
      }
      Run run = new_run();
      run.math = std::move(kept.tex);
      run.omml = std::move(kept.omml);
      record_bytes_ += run.math.size() + run.omml.size();
      push(std::move(run));
      return;
    }
    for (std::string& tex : read_omml(xml, display, approximations)) {
      if (!note_) continue;
      Run run = new_run();
      run.math = std::move(tex);
      push(std::move(run));
    }
  }

  XmlReader reader_;
  std::string_view kind_;
  std::string_view element_;
  const RelTargets& rels_;
  const StyleSheet& sheet_;
  BodyDefaults defaults_;
  // Empty between notes and inside skipped ones; content is added only while it is set.
  std::optional<Note> note_;
  std::size_t paragraphs_ = 0;
  OwnRunProps own_;
  std::optional<std::string> link_;
  bool in_run_ = false, in_rpr_ = false, in_text_ = false, in_instr_ = false, in_data_ = false;
  static constexpr std::size_t kMaxNoteFields = 64;
  std::vector<NoteField> fields_;
  std::size_t ignored_fields_ = 0;
  CitationReading* citations_;
  ImportCounts* counts_;
  std::uint64_t note_equation_bytes_ = 0;  // without counts: this part's equations
  std::uint64_t note_kept_bytes_ = 0;  // and their kept XML
  // Runs over the whole part and is not reset between notes.
  std::uint64_t record_bytes_ = 0;
  std::map<std::string, Note> notes_;  // by Word id: a later note of one id replaces the earlier
};

}  // namespace

std::vector<Note> read_notes_part(std::string_view xml, std::string_view kind, const RelTargets& rels,
                                  const StyleSheet& sheet, CitationReading* citations, ImportCounts* counts) {
  std::vector<Note> out;
  // The map orders ids as text, so "10" comes before "2"; the result does not follow the order of
  // the part.
  for (auto& [id, note] : NotesReader(xml, kind, rels, sheet, citations, counts).read()) out.push_back(std::move(note));
  return out;
}

NoteTable read_note_table(const container::ZipArchive& package, const StyleSheet& sheet, CitationReading* citations,
                          ImportCounts* counts) {
  NoteTable table;
  struct Kind {
    std::string_view kind, part;
  };
  for (const Kind& k : {Kind{"foot", "footnotes"}, Kind{"end", "endnotes"}}) {
    const std::string part = "word/" + std::string(k.part) + ".xml";
    const auto xml = read_package_part(package, part);
    if (!xml) continue;
    // Relationship ids are local to a part, so links must be looked up in this part's own file.
    const auto rels_xml = read_package_part(package, "word/_rels/" + std::string(k.part) + ".xml.rels");
    const RelTargets rels = rels_xml ? read_relationships(*rels_xml) : RelTargets{};
    for (Note& note : read_notes_part(*xml, k.kind, rels, sheet, citations, counts)) {
      // The kind belongs in the key because both parts may use the same id, such as "2".
      auto key = std::make_pair(std::string(k.kind), note.id);
      table.insert_or_assign(std::move(key), std::move(note));
    }
  }
  return table;
}

// Moves the note out of the table, so a second reference to it gets nullopt. Kind "foot" with id
// "2" becomes "wf2", and "end" with "2" becomes "we2", which keeps the two apart in `placed`.
std::optional<std::string> place_note(NoteTable& table, std::string_view kind, std::string_view word_id,
                                      std::vector<Note>& placed) {
  const auto it = table.find(std::make_pair(std::string(kind), std::string(word_id)));
  if (it == table.end()) return std::nullopt;
  Note note = std::move(it->second);
  table.erase(it);
  note.id = "w" + std::string(kind.substr(0, 1)) + std::string(word_id);
  std::string id = note.id;
  placed.push_back(std::move(note));
  return id;
}

// Lists references in document order, repeats included, with the kind names the note table uses as
// keys. A reader that stops early yields those found so far.
std::vector<std::pair<std::string, std::string>> collect_note_references(std::string_view xml) {
  std::vector<std::pair<std::string, std::string>> out;
  XmlReader reader(xml);
  for (XmlEvent e = reader.next(); e.kind != XmlEventKind::Eof; e = reader.next()) {
    if (e.kind != XmlEventKind::Start && e.kind != XmlEventKind::Empty) continue;
    const char* kind = e.name == "w:footnoteReference" ? "foot" : e.name == "w:endnoteReference" ? "end" : nullptr;
    if (!kind) continue;
    if (auto id = attr_value(e, "w:id")) out.emplace_back(kind, std::move(*id));
  }
  return out;
}

}  // namespace quelt::docx
