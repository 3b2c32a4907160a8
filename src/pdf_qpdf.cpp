#include "pdf_qpdf.hpp"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFSystemError.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

namespace tavlen::qpdf_work {

namespace {

// A document loaded from a file, quietly (qpdf's warnings would go to standard error).
std::shared_ptr<QPDF> load_file(const std::string& path) {
  auto q = std::make_shared<QPDF>();
  q->setSuppressWarnings(true);
  q->processFile(path.c_str());
  return q;
}

// What the system said when qpdf could not write a file, as the system says it (qpdf's own
// text names its pipeline); its text otherwise.
std::string write_failure(const std::exception& e) {
  if (auto* system = dynamic_cast<const QPDFSystemError*>(&e)) return std::strerror(system->getErrno());
  return e.what();
}

// The Lang of a run's catalog, or an uninitialised handle.
QPDFObjectHandle lang_of(QPDFObjectHandle trailer) {
  QPDFObjectHandle root = trailer.getKey("/Root");
  if (root.isDictionary() && root.hasKey("/Lang")) return root.getKey("/Lang").shallowCopy();
  return QPDFObjectHandle();
}

}  // namespace

std::string join(const std::vector<std::string>& runs, const std::string& joining, const std::string& target) {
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
      return std::string("cannot read a printed run of pages: ") + e.what();
    }
    loaded.push_back(run);
    try {
      QPDFObjectHandle trailer = run->getTrailer();
      // Info and Lang come from the first run that has an Info; without one, Lang is the last run's.
      if (!info_found) {
        lang = lang_of(trailer);
        if (trailer.hasKey("/Info")) {
          QPDFObjectHandle found = trailer.getKey("/Info");
          if (found.isIndirect()) {
            info = out.copyForeignObject(found);
          } else if (found.isDictionary()) {
            info = out.makeIndirectObject(found.shallowCopy());
          }
          info_found = true;
        }
      }
      QPDFPageDocumentHelper pages(*run);
      // Every page carries its MediaBox, CropBox, Resources and Rotate itself.
      pages.pushInheritedAttributesToPage();
      for (auto& page : pages.getAllPages()) {
        QPDFObjectHandle dict = page.getObjectHandle();
        if (!dict.isDictionary()) return "a printed page could not be read: not a dictionary";
        dict.removeKey("/StructParents");
        out_pages.addPage(page, false);
      }
    } catch (const std::exception& e) {
      return std::string("a printed page could not be read: ") + e.what();
    }
  }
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
    return "cannot write " + target + ": " + write_failure(e);
  }
  return {};
}

std::string count(const std::string& path, std::uint32_t& pages) {
  try {
    auto q = load_file(path);
    pages = static_cast<std::uint32_t>(QPDFPageDocumentHelper(*q).getAllPages().size());
    return {};
  } catch (const std::exception& e) {
    return std::string("cannot read the PDF to count its pages: ") + e.what();
  }
}

std::string read_whole(const std::string& path, std::uint32_t& pages) {
  try {
    QPDF q;
    q.setSuppressWarnings(true);
    // A file cut short loses its end first: repair would rebuild a table for what is left.
    q.setAttemptRecovery(false);
    q.processFile(path.c_str());
    if (!q.getTrailer().isDictionary() || !q.getRoot().isDictionary()) return "it has no trailer naming its catalog";
    pages = static_cast<std::uint32_t>(QPDFPageDocumentHelper(q).getAllPages().size());
    if (pages == 0) return "it has no pages";
    return {};
  } catch (const std::exception& e) {
    std::string why = e.what();
    return why.empty() ? std::string("it does not read") : why;
  }
}

std::string cut(const std::string& path, const std::vector<std::pair<std::uint32_t, std::uint32_t>>& ranges,
                std::uint32_t& left, bool& cut_written) {
  cut_written = false;
  std::shared_ptr<QPDF> q;
  std::vector<QPDFPageObjectHelper> pages;
  try {
    q = load_file(path);
    pages = QPDFPageDocumentHelper(*q).getAllPages();
  } catch (const std::exception& e) {
    return std::string("cannot read the PDF to cut its pages: ") + e.what();
  }
  const std::uint32_t n = static_cast<std::uint32_t>(pages.size());
  auto asked = [&ranges](std::uint32_t p) {
    for (const auto& r : ranges)
      if (r.first <= p && p <= r.second) return true;
    return false;
  };
  std::vector<std::uint32_t> drop;
  for (std::uint32_t p = 1; p <= n; ++p)
    if (!asked(p)) drop.push_back(p);
  if (drop.size() == n)
    return "none of the pages asked for is in the document, which has " + std::to_string(n) + " page" +
           (n == 1 ? "" : "s");
  left = n - static_cast<std::uint32_t>(drop.size());
  if (drop.empty()) return {};  // every page asked for: the file stays as it is
  // The writer opens its file by this name when it writes: the name must outlive it.
  const std::string cutting = path + ".cut";
  try {
    QPDFPageDocumentHelper helper(*q);
    for (auto p : drop) helper.removePage(pages[p - 1]);
    QPDFWriter writer(*q, cutting.c_str());
    writer.write();
  } catch (const std::exception& e) {
    std::remove(cutting.c_str());  // a cut written short is nobody's file
    return "cannot write the PDF with its pages cut: " + write_failure(e);
  }
  cut_written = true;
  return {};
}

namespace {

// The information dictionary the stamp gives: the old one's entries with the stamp's values.
QPDFObjectHandle stamped_info(QPDFObjectHandle old, const Stamp& v) {
  QPDFObjectHandle info = QPDFObjectHandle::newDictionary();
  if (old.isIndirect() && old.isDictionary()) info = old.shallowCopy();
  info.replaceKey("/Producer", QPDFObjectHandle::newString(v.producer));
  info.replaceKey("/Creator", QPDFObjectHandle::newString(v.producer));
  info.replaceKey("/ModDate", QPDFObjectHandle::newString(v.moddate));
  if (v.title) info.replaceKey("/Title", QPDFObjectHandle::newString(*v.title));
  if (v.author)
    info.replaceKey("/Author", QPDFObjectHandle::newString(*v.author));
  else
    info.removeKey("/Author");
  if (v.creation_date) info.replaceKey("/CreationDate", QPDFObjectHandle::newString(*v.creation_date));
  return info;
}

// The stamp as an update appended to the printed file (its bytes stay as they are): the
// information dictionary under the id it had, a new metadata stream, and the catalog that
// names it, with a cross-reference section of their own. Only for a file whose last section
// is a classic cross-reference table, that is read without repair and has no metadata stream
// yet (an old packet would stay in the file's bytes); false leaves it to a whole rewrite.
bool append_stamp(const char* pdf, std::size_t size, const Stamp& v, std::string& out) {
  QPDF q;
  q.setSuppressWarnings(true);
  q.processMemoryFile("printed PDF", pdf, size);
  if (q.anyWarnings() || q.isEncrypted()) return false;
  QPDFObjectHandle trailer = q.getTrailer();
  QPDFObjectHandle catalog = q.getRoot();
  if (!catalog.isIndirect() || !catalog.isDictionary() || catalog.hasKey("/Metadata")) return false;
  if (trailer.hasKey("/XRefStm") || !trailer.getKey("/Size").isInteger()) return false;
  const std::string_view bytes(pdf, size);
  const std::size_t at = bytes.rfind("startxref");
  if (at == std::string_view::npos) return false;
  std::size_t pos = at + 9;
  while (pos < size && (bytes[pos] == ' ' || bytes[pos] == '\r' || bytes[pos] == '\n')) ++pos;
  std::size_t last_xref = 0;
  bool digits = false;
  for (; pos < size && bytes[pos] >= '0' && bytes[pos] <= '9'; ++pos, digits = true)
    last_xref = last_xref * 10 + static_cast<std::size_t>(bytes[pos] - '0');
  if (!digits || last_xref + 4 > size || bytes.substr(last_xref, 4) != "xref") return false;

  QPDFObjectHandle old = trailer.getKey("/Info");
  QPDFObjectHandle info = stamped_info(old, v);
  // New ids come after every id in use. The stand-ins are dictionaries: a key given a null
  // would be dropped.
  QPDFObjectHandle info_ref = old.isIndirect() ? old : q.makeIndirectObject(QPDFObjectHandle::newDictionary());
  QPDFObjectHandle metadata_ref = q.makeIndirectObject(QPDFObjectHandle::newDictionary());
  QPDFObjectHandle new_catalog = catalog.shallowCopy();
  new_catalog.replaceKey("/Metadata", metadata_ref);

  std::string metadata = "<< /Type /Metadata /Subtype /XML /Length " + std::to_string(v.xmp.size()) + " >>\nstream\n" +
                         v.xmp + "\nendstream";
  struct Written {
    QPDFObjGen id;
    std::string body;
  };
  std::vector<Written> objects = {{info_ref.getObjGen(), info.unparse()},
                                  {catalog.getObjGen(), new_catalog.unparse()},
                                  {metadata_ref.getObjGen(), metadata}};
  out.assign(pdf, size);
  if (!out.empty() && out.back() != '\n') out.push_back('\n');
  std::vector<std::size_t> offsets;
  long long top = trailer.getKey("/Size").getIntValue();
  for (const auto& o : objects) {
    offsets.push_back(out.size());
    out += std::to_string(o.id.getObj()) + " " + std::to_string(o.id.getGen()) + " obj\n" + o.body + "\nendobj\n";
    top = std::max<long long>(top, o.id.getObj() + 1);
  }
  const std::size_t xref_at = out.size();
  out += "xref\n";
  for (std::size_t i = 0; i < objects.size(); ++i) {
    char entry[32];
    std::snprintf(entry, sizeof entry, "%010zu %05d n \n", offsets[i], objects[i].id.getGen());
    out += std::to_string(objects[i].id.getObj()) + " 1\n" + entry;
  }
  QPDFObjectHandle new_trailer = trailer.shallowCopy();
  new_trailer.replaceKey("/Size", QPDFObjectHandle::newInteger(top));
  new_trailer.replaceKey("/Info", info_ref);
  new_trailer.replaceKey("/Prev", QPDFObjectHandle::newInteger(static_cast<long long>(last_xref)));
  out += "trailer\n" + new_trailer.unparse() + "\nstartxref\n" + std::to_string(xref_at) + "\n%%EOF\n";

  // The update must read back as written, without repair.
  QPDF check;
  check.setSuppressWarnings(true);
  check.processMemoryFile("stamped PDF", out.data(), out.size());
  QPDFObjectHandle read_info = check.getTrailer().getKey("/Info");
  QPDFObjectHandle read_metadata = check.getRoot().getKey("/Metadata");
  if (check.anyWarnings() || !read_info.isDictionary() || !read_info.getKey("/ModDate").isString() ||
      read_info.getKey("/ModDate").getStringValue() != v.moddate || !read_metadata.isStream())
    return false;
  return true;
}

}  // namespace

std::string stamp(const char* pdf, std::size_t size, const Stamp& v, std::string& out) {
  try {
    if (append_stamp(pdf, size, v, out)) return {};
  } catch (const std::exception&) {
    // written whole below
  }
  try {
    QPDF q;
    q.setSuppressWarnings(true);
    q.processMemoryFile("printed PDF", pdf, size);
    QPDFObjectHandle trailer = q.getTrailer();
    QPDFObjectHandle old = trailer.getKey("/Info");
    QPDFObjectHandle info = stamped_info(old, v);
    // The dictionary stays under the id it had; a file without one gets a new object.
    if (old.isIndirect())
      q.replaceObject(old.getObjGen(), info);
    else
      trailer.replaceKey("/Info", q.makeIndirectObject(info));

    QPDFObjectHandle catalog = q.getRoot();
    QPDFObjectHandle current = catalog.getKey("/Metadata");
    QPDFObjectHandle stream;
    if (current.isIndirect() && current.isStream()) {
      stream = current;
      stream.replaceStreamData(v.xmp, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
    } else {
      stream = QPDFObjectHandle::newStream(&q, v.xmp);
      if (current.isIndirect()) {
        q.swapObjects(current.getObjGen(), stream.getObjGen());
        stream = q.getObjectByObjGen(current.getObjGen());
      }
    }
    QPDFObjectHandle dict = stream.getDict();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/Metadata"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/XML"));
    catalog.replaceKey("/Metadata", stream);

    QPDFWriter writer(q);
    writer.setOutputMemory();
    writer.write();
    auto buffer = writer.getBufferSharedPointer();
    out.assign(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
    return {};
  } catch (const std::exception& e) {
    std::string why = e.what();
    return why.empty() ? std::string("the PDF could not be read") : why;
  }
}

}  // namespace tavlen::qpdf_work
