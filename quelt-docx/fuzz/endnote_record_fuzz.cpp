// EndNote's citation records carried as field data: the input (after its first byte) cut into
// pieces of a length the first byte picks, each base64-encoded and padded on its own as Word
// writes long data. The pieces must decode to the input, and the field must give the works
// the record text gives; the raw input also goes through the decoder and the record reader.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "cite/field_read.hpp"
#include "quelt-container/src/base64.hpp"
#include "quelt-container/src/utf8.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > 100000) return 0;
  const std::size_t piece = 1 + data[0] % 64;
  const std::string_view record(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string pieces;
  for (std::size_t at = 0; at < record.size(); at += piece) {
    quelt::container::base64_encode(record.substr(at, piece), pieces);
    if (data[0] & 0x40) pieces += "\r\n";
  }
  const std::string text = quelt::container::utf8_lossy(record);
  const auto decoded = quelt::docx::decode_endnote_data(pieces);
  if (!decoded || *decoded != text) __builtin_trap();

  const auto found = quelt::docx::read_csl_citation_json(" ADDIN EN.CITE.DATA ", pieces);
  const std::size_t at = text.find("<EndNote");
  const auto direct = at == std::string::npos ? decltype(quelt::docx::read_endnote_record("")){}
                                              : quelt::docx::read_endnote_record(std::string_view(text).substr(at));
  if (found.has_value() == direct.empty()) __builtin_trap();
  if (found && found->size() != direct.size()) __builtin_trap();
  for (const auto& item : direct)
    if (item.key.empty()) __builtin_trap();

  (void)quelt::docx::decode_endnote_data(record);
  (void)quelt::docx::read_endnote_record(record);
  return 0;
}
