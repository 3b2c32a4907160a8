// What the Word fuzz targets share: an input taken as a Word file, or cut into the texts of
// the usual parts and packed; the file held in memory and named through /proc; and the
// sentences an import may end with.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "quelt-container/src/zip.hpp"

namespace word_fuzz {

inline constexpr const char* kPartNames[] = {
    "word/document.xml",  "word/styles.xml",   "word/numbering.xml",          "word/footnotes.xml",
    "word/endnotes.xml",  "word/settings.xml", "word/_rels/document.xml.rels", "[Content_Types].xml",
    "word/theme/theme1.xml", "word/_rels/numbering.xml.rels", "word/_rels/footnotes.xml.rels", "docProps/core.xml",
    // Parts the import keeps without modelling them.
    "_rels/.rels", "customXml/item1.xml", "word/glossary/document.xml", "docMetadata/LabelInfo.xml",
    "word/webextensions/webextension1.xml", "docProps/custom.xml",
};

inline void check(bool ok) {
  if (!ok) std::abort();
}

// An input that starts with "PK" is the Word file itself; any other is cut at each
// "\x01\x02" into the texts of the parts above, in order, and packed.
inline std::string package_of(std::string_view input) {
  if (input.starts_with("PK")) return std::string(input);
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

// A file held in memory and named through /proc.
struct InputFile {
  int fd = ::memfd_create("word_fuzz", 0);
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

// One of the sentences `read_docx` ends with.
inline bool is_import_sentence(const std::string& path, const std::string& error) {
  return error.starts_with("not a .docx: ") || error.starts_with(path + " was not opened: ") ||
         error == "no word/document.xml: this is not a Word document" || error.starts_with(path + " is not readable: ") ||
         error.ends_with(" are one part name written twice (letter case does not tell part names apart)");
}

}  // namespace word_fuzz
