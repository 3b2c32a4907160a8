// Citation fields of Word files: an instruction and its field data, split at the first NUL,
// through the kind tests and the reader of CSL citation JSON and EndNote field data; the whole
// input as a custom properties part naming a style.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "cite/field_read.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view all(reinterpret_cast<const char*>(data), size);
  const std::size_t nul = all.find('\0');
  const std::string_view instruction = all.substr(0, nul);
  const std::string_view field_data = nul == std::string_view::npos ? std::string_view() : all.substr(nul + 1);
  (void)quelt::docx::is_citation_field(instruction);
  (void)quelt::docx::is_bibliography_field(instruction);
  (void)quelt::docx::is_endnote_data_field(instruction);
  if (auto items = quelt::docx::read_csl_citation_json(instruction, field_data))
    for (const auto& item : *items)
      if (item.key.empty()) __builtin_trap();  // every item has a key
  (void)quelt::docx::decode_endnote_data(field_data);
  (void)quelt::docx::read_mendeley_fields(all);
  return 0;
}
