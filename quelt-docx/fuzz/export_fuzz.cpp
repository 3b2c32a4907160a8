// The Word writer over what the reader makes of arbitrary input: a file read (as the import
// fuzz target takes its input) is saved as it came and with one block edited; each save must
// be written unless the document is past what a Word file can carry, and must open again,
// the edit in it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "export/export.hpp"
#include "import/import.hpp"
#include "model/model.hpp"
#include "word_input.hpp"

using namespace quelt::docx;
using namespace word_fuzz;

namespace {

constexpr std::string_view kTime = "2026-03-04T05:06:07Z";
constexpr std::string_view kEdit = "Tavlen fuzz edit";

// The writer refuses only documents past its bounds; anything else it could not write is
// a file the person could not save.
bool is_bounds_refusal(const std::string& error) {
  const std::string lead = not_written_message("");
  return error.starts_with(lead + "the document nests blocks more than ") ||
         error.starts_with(lead + "a table is larger than a Word table can be");
}

// The save opens again; answers the reopened document's JSON.
std::string reopened(const InputFile& file, const std::string& package) {
  file.put(package);
  auto again = read_docx(file.path);
  check(again.has_value());
  return document_to_json(*again);
}

// The document with its first paragraph's text changed, or a paragraph put first, marked
// as the page marks them: an edited paragraph that alone came from its source child is a
// frame (count 1, its own properties as they came); any other names no source.
Document edited(Document doc) {
  for (Block& block : doc.blocks) {
    if (block.kind != "p") continue;
    for (Run& run : block.runs) {
      if (run.picture || !run.field.empty() || !run.noteId.empty() || !run.math.empty()) continue;
      run.text += " " + std::string(kEdit);
      if (block.sourceCount == 0 && block.sourceTo == block.sourceFrom + 1) {
        block.sourceCount = 1;
      } else {
        block.sourceFrom = block.sourceTo = block.sourceCount = 0;
      }
      return doc;
    }
  }
  Block block;
  block.kind = "p";
  Run run;
  run.text = std::string(kEdit);
  block.runs.push_back(std::move(run));
  doc.blocks.insert(doc.blocks.begin(), std::move(block));
  return doc;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const InputFile file;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  file.put(package_of(input));
  auto doc = read_docx(file.path);
  if (!doc) {
    check(is_import_sentence(file.path, doc.error()));
    return 0;
  }
  // As the page sends a document nothing was done to.
  doc->sourceUnedited = true;
  auto as_it_came = write_docx_package(*doc, kTime);
  if (!as_it_came) {
    check(is_bounds_refusal(as_it_came.error()));
    return 0;
  }
  (void)reopened(file, *as_it_came);

  auto changed = write_docx_package(edited(std::move(*doc)), kTime);
  check(changed.has_value());
  check(reopened(file, *changed).find(kEdit) != std::string::npos);
  return 0;
}
