#include "pdf_objects.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>

#include "quelt-container/src/meta.hpp"
#include "quelt-container/src/utf8.hpp"
#include "src/config.hpp"
#include "src/pdf_print.hpp"

namespace tavlen {

namespace fs = std::filesystem;
namespace container = quelt::container;

namespace {

// A document loaded from a file, quietly (qpdf's warnings would go to standard error).
std::shared_ptr<QPDF> load_file(const std::string& path) {
  auto q = std::make_shared<QPDF>();
  q->setSuppressWarnings(true);
  q->processFile(path.c_str());
  return q;
}

std::string reason_of(const std::exception& e) { return e.what(); }

QPDFObjectHandle text_string(std::string_view text) { return QPDFObjectHandle::newString(pdf_text_bytes(text)); }

}  // namespace

std::string xmp_namespace() { return maker_site() + "/ns/quelt/1.0/"; }

std::string pdf_text_bytes(std::string_view text) {
  bool plain = true;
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

// ------------------------------------------------------------------ joining runs

std::expected<void, std::string> join_printed_runs(const std::vector<std::string>& runs, const std::string& target) {
  // The runs stay loaded until the joined file is written: their streams are read then.
  std::vector<std::shared_ptr<QPDF>> loaded;
  QPDF out;
  out.setSuppressWarnings(true);
  out.emptyPDF();
  QPDFPageDocumentHelper out_pages(out);
  bool info_found = false;
  QPDFObjectHandle info, lang;
  for (const auto& path : runs) {
    std::shared_ptr<QPDF> run;
    try {
      run = load_file(path);
    } catch (const std::exception& e) {
      return std::unexpected("cannot read a printed run of pages: " + reason_of(e));
    }
    loaded.push_back(run);
    try {
      QPDFObjectHandle trailer = run->getTrailer();
      if (!info_found && trailer.hasKey("/Info")) {
        QPDFObjectHandle found = trailer.getKey("/Info");
        if (found.isIndirect()) {
          info = out.copyForeignObject(found);
        } else if (found.isDictionary()) {
          info = out.makeIndirectObject(found.shallowCopy());
        }
        info_found = true;
        lang = QPDFObjectHandle();
        QPDFObjectHandle root = trailer.getKey("/Root");
        if (root.isDictionary() && root.hasKey("/Lang")) lang = root.getKey("/Lang").shallowCopy();
      } else if (!info_found) {
        QPDFObjectHandle root = trailer.getKey("/Root");
        lang = root.isDictionary() && root.hasKey("/Lang") ? root.getKey("/Lang").shallowCopy() : QPDFObjectHandle();
      }
      QPDFPageDocumentHelper pages(*run);
      // Every page carries its MediaBox, CropBox, Resources and Rotate itself.
      pages.pushInheritedAttributesToPage();
      for (auto& page : pages.getAllPages()) {
        QPDFObjectHandle dict = page.getObjectHandle();
        if (!dict.isDictionary()) return std::unexpected(std::string("a printed page could not be read: not a dictionary"));
        dict.removeKey("/StructParents");
        out_pages.addPage(page, false);
      }
    } catch (const std::exception& e) {
      return std::unexpected("a printed page could not be read: " + reason_of(e));
    }
  }
  const std::string joining = target + ".tmp";
  try {
    QPDFObjectHandle catalog = out.getRoot();
    if (lang.isInitialized() && !lang.isNull()) catalog.replaceKey("/Lang", lang);
    if (info.isInitialized()) out.getTrailer().replaceKey("/Info", info);
    QPDFWriter writer(out, joining.c_str());
    writer.setObjectStreamMode(qpdf_o_disable);  // a classic cross-reference table
    writer.forcePDFVersion("1.4");
    writer.setCompressStreams(true);
    writer.write();
  } catch (const std::exception& e) {
    return std::unexpected("cannot write " + target + ": " + reason_of(e));
  }
  if (auto settled = flush_and_replace(joining, target); !settled) return std::unexpected("cannot write " + target + ": " + settled.error());
  return {};
}

// ------------------------------------------------------------------ counting and cutting

std::expected<std::uint32_t, std::string> count_pdf_pages(const std::string& path) {
  try {
    auto q = load_file(path);
    return static_cast<std::uint32_t>(QPDFPageDocumentHelper(*q).getAllPages().size());
  } catch (const std::exception& e) {
    return std::unexpected("cannot read the PDF to count its pages: " + reason_of(e));
  }
}

std::expected<std::uint32_t, std::string> cut_pdf_pages(const std::string& path, const std::vector<PageRange>& ranges) {
  std::shared_ptr<QPDF> q;
  std::vector<QPDFPageObjectHelper> pages;
  try {
    q = load_file(path);
    pages = QPDFPageDocumentHelper(*q).getAllPages();
  } catch (const std::exception& e) {
    return std::unexpected("cannot read the PDF to cut its pages: " + reason_of(e));
  }
  const std::uint32_t n = static_cast<std::uint32_t>(pages.size());
  auto asked = [&ranges](std::uint32_t p) {
    for (const auto& r : ranges)
      if (r.first <= p && p <= r.last) return true;
    return false;
  };
  std::vector<std::uint32_t> drop;
  for (std::uint32_t p = 1; p <= n; ++p)
    if (!asked(p)) drop.push_back(p);
  if (drop.size() == n)
    return std::unexpected("none of the pages asked for is in the document, which has " + std::to_string(n) + " page" +
                           (n == 1 ? "" : "s"));
  if (drop.empty()) return n;
  const std::string cutting = path + ".cut";
  try {
    QPDFPageDocumentHelper helper(*q);
    for (auto p : drop) helper.removePage(pages[p - 1]);
    QPDFWriter writer(*q, cutting.c_str());
    writer.write();
  } catch (const std::exception& e) {
    return std::unexpected("cannot write the PDF with its pages cut: " + reason_of(e));
  }
  std::error_code ec;
  fs::rename(cutting, path, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(cutting, ignored);
    return std::unexpected("cannot put the cut PDF in place: " + ec.message());
  }
  return n - static_cast<std::uint32_t>(drop.size());
}

// ------------------------------------------------------------------ properties

namespace {

std::expected<void, std::string> set_pdf_properties(QPDF& q, const PdfProperties& p) {
  auto modified = container::format_meta_value(p.modified);
  if (!modified) return std::unexpected(p.modified + " is not a W3CDTF time");
  QPDFObjectHandle trailer = q.getTrailer();
  QPDFObjectHandle old = trailer.getKey("/Info");
  std::optional<QPDFObjGen> place;
  QPDFObjectHandle info = QPDFObjectHandle::newDictionary();
  if (old.isIndirect()) {
    place = old.getObjGen();
    if (old.isDictionary()) info = old.shallowCopy();
  }
  info.replaceKey("/Producer", text_string(p.producer));
  info.replaceKey("/Creator", text_string(p.producer));
  info.replaceKey("/ModDate", text_string(*modified));
  if (p.title) info.replaceKey("/Title", text_string(*p.title));
  if (p.author)
    info.replaceKey("/Author", text_string(*p.author));
  else
    info.removeKey("/Author");
  if (p.created)
    if (auto created = container::format_meta_value(*p.created)) info.replaceKey("/CreationDate", text_string(*created));
  if (place) {
    q.replaceObject(*place, info);
  } else {
    trailer.replaceKey("/Info", q.makeIndirectObject(info));
  }

  container::XmpFields fields{p.producer, p.modified, std::nullopt, p.title, p.author, p.last_saved_by, p.created};
  const std::string packet = container::write_xmp_packet(fields, xmp_namespace());
  QPDFObjectHandle catalog = q.getRoot();
  QPDFObjectHandle current = catalog.getKey("/Metadata");
  QPDFObjectHandle stream;
  if (current.isIndirect() && current.isStream()) {
    // The stream under its own id gets the new packet.
    stream = current;
    stream.replaceStreamData(packet, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
  } else {
    stream = QPDFObjectHandle::newStream(&q, packet);
    if (current.isIndirect()) q.swapObjects(current.getObjGen(), stream.getObjGen());
    stream = current.isIndirect() ? q.getObjectByObjGen(current.getObjGen()) : stream;
  }
  QPDFObjectHandle dict = stream.getDict();
  dict.replaceKey("/Type", QPDFObjectHandle::newName("/Metadata"));
  dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/XML"));
  dict.removeKey("/Filter");
  dict.removeKey("/DecodeParms");
  catalog.replaceKey("/Metadata", stream);
  return {};
}

}  // namespace

std::expected<std::string, std::string> stamp_pdf_metadata(std::string_view pdf, const PdfProperties& properties) {
  try {
    QPDF q;
    q.setSuppressWarnings(true);
    // processMemoryFile keeps a pointer to the bytes: they stay alive until the write.
    q.processMemoryFile("printed PDF", pdf.data(), pdf.size());
    if (auto set = set_pdf_properties(q, properties); !set) return std::unexpected(set.error());
    QPDFWriter writer(q);
    writer.setOutputMemory();
    writer.write();
    auto buffer = writer.getBufferSharedPointer();
    return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
  } catch (const std::exception& e) {
    return std::unexpected(reason_of(e));
  }
}

}  // namespace tavlen
