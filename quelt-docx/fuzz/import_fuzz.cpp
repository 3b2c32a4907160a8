// The whole Word import over arbitrary input: nothing may crash, hang or read out of
// bounds, every import either answers a Document whose JSON reads back or one of its
// sentences.
//
// An input that starts with "PK" is taken as the Word file itself. Any other input is
// cut at each "\x01\x02" into the texts of the usual parts (document, styles,
// numbering, notes, settings, relationships, content types, theme, kept parts), which are packed
// into a package first, so that the readers behind the ZIP layer are reached.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "import/import.hpp"
#include "model/model.hpp"
#include "word_input.hpp"

using namespace quelt::docx;
using namespace word_fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const InputFile file;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  file.put(package_of(input));
  auto doc = read_docx(file.path);
  if (!doc) {
    check(is_import_sentence(file.path, doc.error()));
    return 0;
  }
  check(!doc->title.empty());
  const std::string json = document_to_json(*doc);
  auto back = document_from_text(json);
  check(back.has_value());
  check(back->blocks.size() == doc->blocks.size());
  return 0;
}
