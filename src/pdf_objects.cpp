/*
 * Turns the program's texts and page ranges into the plain values the qpdf_work functions take,
 * and their error text into std::expected, where an empty string means success. Joining and
 * cutting build a second file next to the target and rename it into place. Stamping works on bytes
 * in memory, so its caller writes the result.
 */
#include "pdf_objects.hpp"

#include <filesystem>

#include "quelt-container/src/meta.hpp"
#include "quelt-container/src/utf8.hpp"
#include "src/config.hpp"
#include "src/pdf_print.hpp"
#include "src/pdf_qpdf.hpp"

namespace tavlen {

namespace fs = std::filesystem;
namespace container = quelt::container;

std::string xmp_namespace() { return maker_site() + "/ns/quelt/1.0/"; }

std::string pdf_text_bytes(std::string_view text) {
  bool plain = true;
  // One tab, line feed or non-ASCII byte sends the whole text to UTF-16; an empty text counts as
  // plain and gets no byte order mark.
  for (unsigned char c : text)
    if (c < 0x20 || c > 0x7E) plain = false;
  if (plain) return std::string(text);
  std::string out = "\xFE\xFF";
  auto unit = [&out](char32_t u) {
    out += static_cast<char>((u >> 8) & 0xFF);
    out += static_cast<char>(u & 0xFF);
  };
  for (std::size_t pos = 0; pos < text.size();) {
    char32_t c = container::next_utf8(text, pos);
    // Above U+FFFF a character takes two units: U+1F600 less 0x10000 is 0xF600, which gives D83D
    // and DE00.
    if (c >= 0x10000) {
      c -= 0x10000;
      unit(0xD800 + (c >> 10));
      unit(0xDC00 + (c & 0x3FF));
    } else {
      unit(c);
    }
  }
  return out;
}

std::expected<void, std::string> join_printed_runs(const std::vector<std::string>& runs, const std::string& target) {
  // For an export to "a.pdf" the target here is "a.pdf.printed", so the join is built in
  // "a.pdf.printed.tmp".
  const std::string joining = target + ".tmp";
  std::error_code ec;
  if (auto failed = qpdf_work::join(runs, joining, target); !failed.empty()) {
    fs::remove(joining, ec);  // what a full disk let through is no PDF
    return std::unexpected(failed);
  }
  if (auto settled = flush_and_replace(joining, target); !settled) {
    fs::remove(joining, ec);
    return std::unexpected("cannot write " + target + ": " + settled.error());
  }
  return {};
}

std::expected<std::uint32_t, std::string> count_pdf_pages(const std::string& path) {
  std::uint32_t pages = 0;
  if (auto failed = qpdf_work::count(path, pages); !failed.empty()) return std::unexpected(failed);
  return pages;
}

// accepted_pdf takes a print only when this gives a value, so an error here rejects the printed
// file.
std::expected<std::uint32_t, std::string> whole_pdf_pages(const std::string& path) {
  std::uint32_t pages = 0;
  if (auto failed = qpdf_work::read_whole(path, pages); !failed.empty()) return std::unexpected(failed);
  return pages;
}

std::expected<std::uint32_t, std::string> cut_pdf_pages(const std::string& path, const std::vector<PageRange>& ranges) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
  for (const auto& r : ranges) pairs.emplace_back(r.first, r.last);
  std::uint32_t left = 0;
  bool written = false;
  if (auto failed = qpdf_work::cut(path, pairs, left, written); !failed.empty()) return std::unexpected(failed);
  // Without a written file there is nothing to rename, and `left` is already the answer.
  if (!written) return left;
  const std::string cutting = path + ".cut";
  std::error_code ec;
  fs::rename(cutting, path, ec);
  if (ec) {
    // A second error code keeps the rename's reason in `ec` for the sentence below.
    std::error_code ignored;
    fs::remove(cutting, ignored);
    return std::unexpected("cannot put the cut PDF in place: " + ec.message());
  }
  return left;
}

std::expected<std::string, std::string> stamp_pdf_metadata(std::string_view pdf, const PdfProperties& p) {
  // A bad modification time refuses the whole stamp, unlike a bad creation time, which is only
  // passed over.
  auto modified = container::format_meta_value(p.modified);
  if (!modified) return std::unexpected(p.modified + " is not a W3CDTF time");
  qpdf_work::Stamp values;
  values.producer = pdf_text_bytes(p.producer);
  values.moddate = pdf_text_bytes(*modified);
  if (p.title) values.title = pdf_text_bytes(*p.title);
  if (p.author) values.author = pdf_text_bytes(*p.author);
  // A creation time that is not a W3CDTF time leaves the file's own.
  if (p.created)
    if (auto created = container::format_meta_value(*p.created)) values.creation_date = pdf_text_bytes(*created);
  // The packet takes the texts and times as they came, not the PDF string forms made above. The
  // values go in by position, so their order must match the fields of XmpFields.
  container::XmpFields fields{p.producer, p.modified, std::nullopt, p.title, p.author, p.last_saved_by, p.created};
  values.xmp = container::write_xmp_packet(fields, xmp_namespace());
  std::string out;
  if (auto failed = qpdf_work::stamp(pdf.data(), pdf.size(), values, out); !failed.empty()) return std::unexpected(failed);
  return out;
}

}  // namespace tavlen
