// What the body reader gives the steps after the body: the blocks, notes, review marks
// and sections it read, and what the fields and citations readers keep for later.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "import/section_reading.hpp"
#include "model/model.hpp"

namespace quelt::docx {

struct FieldReading;  // import/fields
struct CitationReading;  // cite/

// One numbered body paragraph that is not a heading, for heading numbering.
struct NumberedRecord {
  std::string num_id;
  std::string abstract_id;
  std::vector<HeadingLevel> levels;  // the list's first six levels
  std::string number_text;
  std::string lang;  // the language number_text's words are spelt in
  std::uint32_t level = 0;  // w:ilvl, at most 8
  std::size_t block_count = 0;  // body blocks when it was met
  bool taken = false;  // it became a list item or a numbered caption
};

// What the body gives the rest of the import.
struct BodyResult {
  std::vector<Block> blocks;
  std::vector<Note> notes;
  std::vector<NumberedRecord> numbered_records;
  std::vector<Change> changes;
  std::vector<std::string> kept_changes;
  bool cut_short = false;  // the record budget ran out
  // Sections, headers and footers (import/sections, import/furniture).
  SectionOutcome sections;
  std::shared_ptr<FieldReading> fields;  // what the fields reader keeps for after the body
  std::shared_ptr<CitationReading> citations;  // the works citation fields named (cite/)
};

}  // namespace quelt::docx
