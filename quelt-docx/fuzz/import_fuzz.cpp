// The whole Word import over arbitrary input: nothing may crash, hang or read out of
// bounds, every import either answers a Document whose JSON reads back or one of its
// sentences.
//
// An input that starts with "PK" is taken as the Word file itself. Any other input is
// cut at each "\x01\x02" into the texts of the usual parts (document, styles,
// numbering, notes, settings, relationships, content types, theme, kept parts), which are packed
// into a package first, so that the readers behind the ZIP layer are reached.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "import/import.hpp"
#include "model/model.hpp"
#include "quelt-container/src/zip.hpp"

using namespace quelt::docx;

namespace {

constexpr const char* kPartNames[] = {
    "word/document.xml",  "word/styles.xml",   "word/numbering.xml",          "word/footnotes.xml",
    "word/endnotes.xml",  "word/settings.xml", "word/_rels/document.xml.rels", "[Content_Types].xml",
    "word/theme/theme1.xml", "word/_rels/numbering.xml.rels", "word/_rels/footnotes.xml.rels", "docProps/core.xml",
    // Parts the import keeps without modelling them.
    "_rels/.rels", "customXml/item1.xml", "word/glossary/document.xml", "docMetadata/LabelInfo.xml",
    "word/webextensions/webextension1.xml", "docProps/custom.xml",
};

void check(bool ok) {
  if (!ok) std::abort();
}

std::string package_of(std::string_view input) {
  std::vector<quelt::container::ZipEntrySource> entries;
  std::size_t part = 0;
  while (part < std::size(kPartNames)) {
    const std::size_t cut = input.find("\x01\x02");
    std::string content(input.substr(0, cut));
    quelt::container::ZipEntrySource e;
    e.name = kPartNames[part++];
    e.size = content.size();
    e.fill = [content = std::move(content)](std::string& out) -> std::expected<void, std::string> {
      out = content;
      return {};
    };
    entries.push_back(std::move(e));
    if (cut == std::string_view::npos) break;
    input.remove_prefix(cut + 2);
  }
  auto bytes = quelt::container::write_zip_bytes(entries);
  return bytes ? std::move(*bytes) : std::string();
}

// The input file, held in memory and named through /proc.
struct InputFile {
  int fd = ::memfd_create("import_fuzz", 0);
  std::string path = "/proc/self/fd/" + std::to_string(fd);
  void put(std::string_view bytes) const {
    check(::ftruncate(fd, 0) == 0);
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
      check(n > 0);
      done += static_cast<std::size_t>(n);
    }
  }
};

bool is_sentence(const std::string& path, const std::string& error) {
  return error.starts_with("not a .docx: ") || error.starts_with(path + " was not opened: ") ||
         error == "no word/document.xml: this is not a Word document" || error.starts_with(path + " is not readable: ");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const InputFile file;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  file.put(input.starts_with("PK") ? std::string(input) : package_of(input));
  auto doc = read_docx(file.path);
  if (!doc) {
    check(is_sentence(file.path, doc.error()));
    return 0;
  }
  check(!doc->title.empty());
  const std::string json = document_to_json(*doc);
  auto back = document_from_text(json);
  check(back.has_value());
  check(back->blocks.size() == doc->blocks.size());
  return 0;
}
