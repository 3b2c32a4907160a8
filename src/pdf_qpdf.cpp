#include "pdf_qpdf.hpp"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <memory>

namespace tavlen::qpdf_work {

namespace {

// A document loaded from a file, quietly (qpdf's warnings would go to standard error).
std::shared_ptr<QPDF> load_file(const std::string& path) {
  auto q = std::make_shared<QPDF>();
  q->setSuppressWarnings(true);
  q->processFile(path.c_str());
  return q;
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
    return "cannot write " + target + ": " + e.what();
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
    return std::string("cannot write the PDF with its pages cut: ") + e.what();
  }
  cut_written = true;
  return {};
}

std::string stamp(const char* pdf, std::size_t size, const Stamp& v, std::string& out) {
  try {
    QPDF q;
    q.setSuppressWarnings(true);
    q.processMemoryFile("printed PDF", pdf, size);
    QPDFObjectHandle trailer = q.getTrailer();
    QPDFObjectHandle old = trailer.getKey("/Info");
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
