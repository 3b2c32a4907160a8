// libFuzzer target over the Document reader: any bytes, parsed as the dispatcher parses
// a command's arguments (sorted keys) and as JSON text read directly (source order,
// repeated members refused), must give a Document or one failure sentence; a Document
// read must write, read back and write again to the same bytes (a document holding a
// float beyond the 32-bit range, written as null, after one more round).
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "model/model.hpp"

namespace {

void round_trip(const quelt::docx::Document& doc) {
  const std::string first = quelt::docx::document_to_json(doc);
  auto again = quelt::docx::document_from_text(first);
  const bool non_finite = first.find("null") != std::string::npos;
  if (!again) {
    // Only a float beyond the 32-bit range, written as null, may fail to come back.
    if (!non_finite) std::abort();
    return;
  }
  const std::string second = quelt::docx::document_to_json(*again);
  if (!non_finite) {
    if (second != first) std::abort();
    return;
  }
  // An optional float written as null comes back as none: stable from then on.
  auto third = quelt::docx::document_from_text(second);
  if (third && quelt::docx::document_to_json(*third) != second) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto v = quelt::json::parse(text)) {
    auto doc = quelt::docx::document_from_value(*v);
    if (doc) round_trip(*doc);
    else if (doc.error().empty()) std::abort();
    auto arg = quelt::docx::doc_argument_from_invoke(&*v);
    if (arg.has_value() != doc.has_value()) std::abort();
  }
  auto direct = quelt::docx::document_from_text(text);
  if (direct) round_trip(*direct);
  else if (direct.error().empty()) std::abort();
  return 0;
}
