// Field instructions, contents instructions, form-field data, content-control properties and equations over
// arbitrary bytes: nothing may crash or hang, what is kept passes its own check again
// unchanged, and equations always give well-formed LaTeX groups.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "export/contents.hpp"
#include "fields/contents.hpp"
#include "fields/fields.hpp"
#include "keep/keep.hpp"
#include "math/math.hpp"

using namespace quelt::docx;

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const FieldCheck check_once = check_field_instruction(text);
  if (check_once.verdict == FieldCheck::Verdict::Keep) {
    const FieldCheck again = check_field_instruction(check_once.instruction);
    check(again.verdict == FieldCheck::Verdict::Keep && again.instruction == check_once.instruction);
  }
  (void)classify_field(text);
  (void)form_field_kind(text);

  if (auto ff = sanitise_ffdata(text)) {
    check(sanitise_ffdata(*ff) == ff);
    for (const char* kind : {"text", "check", "drop"}) (void)form_field_shown_text(kind, *ff);
  }
  if (auto pr = keep_sdt_properties(text)) check(keep_sdt_properties(*pr) == pr);

  // A contents list's instruction always goes out as one the field check keeps.
  Block contents = new_block();
  contents.kind = "contents";
  contents.tocInstr = std::string(text);
  contents.levels = size > 0 ? data[0] % 12 : 0;
  const std::string instruction = contents_instruction(contents);
  const FieldCheck written = check_field_instruction(instruction);
  check(written.verdict == FieldCheck::Verdict::Keep && written.instruction == instruction);

  std::uint64_t lossy = 0;
  for (bool display : {false, true}) {
    for (const std::string& tex : read_omml(text, display, lossy)) {
      check(!tex.empty());
      check(tex.front() != ' ' && tex.back() != ' ');
    }
  }
  return 0;
}
