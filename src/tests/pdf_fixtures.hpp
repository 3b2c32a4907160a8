// Small PDFs made in the test, a fake browser environment, and the readers the PDF tests
// check with (qpdf's library, and poppler's pdftotext and pdfinfo).
#pragma once

#include <stdlib.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <array>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "file_fakes.hpp"

namespace tavlen::testing {

// Sizes are in points; 595 by 842 is A4 upright. The text is put between the parentheses of a PDF
// string as it stands, so it must hold no backslash or unbalanced parenthesis.
struct PageSpec {
  int width = 595, height = 842;
  std::string text;
};

struct PdfSpec {
  // Not explicit, so a braced list of pages can stand where a PdfSpec is wanted, as the fixtures
  // and make_pdf calls in the tests do.
  PdfSpec(std::vector<PageSpec> p = {}) : pages(std::move(p)) {}
  std::vector<PageSpec> pages;
  // Needs at least one page, as the first page's size becomes the box of the whole tree; the sizes
  // of later pages then only place their text.
  bool inherit = false;        // MediaBox and Resources on the page tree, Rotate on its root
  bool structure = false;      // a structure tree, MarkInfo and StructParents on pages
  std::optional<std::string> info_title, info_author, info_creator, info_created;
  std::optional<std::string> lang;
  bool metadata = false;       // an existing Metadata stream in the catalog
  bool classic = false;        // a classic cross-reference table, as Chromium writes
};

// The PDF's bytes.
inline std::string make_pdf(const PdfSpec& spec) {
  QPDF q;
  q.emptyPDF();
  // An indirect object, so every page refers to one font instead of holding a copy.
  QPDFObjectHandle font = q.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"));
  QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
  QPDFObjectHandle fonts = QPDFObjectHandle::newDictionary();
  fonts.replaceKey("/F1", font);
  resources.replaceKey("/Font", fonts);
  QPDFPageDocumentHelper helper(q);
  int i = 0;
  for (const auto& p : spec.pages) {
    // The text starts 40 points from the left and 80 below the top edge: a height of 842 puts the
    // baseline at 762.
    std::string content = "BT /F1 20 Tf 40 " + std::to_string(p.height - 80) + " Td (" + p.text + ") Tj ET\n";
    content += "% padding so that every test file is comfortably above the least size of a printed PDF\n";
    QPDFObjectHandle page = q.makeIndirectObject(QPDFObjectHandle::newDictionary());
    page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
    page.replaceKey("/Contents", QPDFObjectHandle::newStream(&q, content));
    std::string box = "[0 0 " + std::to_string(p.width) + " " + std::to_string(p.height) + "]";
    // With `inherit` the page carries neither key, and a reader has to climb to the page tree to
    // find them.
    if (!spec.inherit) {
      page.replaceKey("/MediaBox", QPDFObjectHandle::parse(box));
      page.replaceKey("/Resources", resources);
    }
    if (spec.structure) page.replaceKey("/StructParents", QPDFObjectHandle::newInteger(i));
    // False appends the page after those already there, which keeps the order of the spec.
    helper.addPage(QPDFPageObjectHelper(page), false);
    ++i;
  }
  QPDFObjectHandle root = q.getRoot();
  if (spec.inherit) {
    QPDFObjectHandle tree = root.getKey("/Pages");
    const auto& first = spec.pages.front();
    tree.replaceKey("/MediaBox", QPDFObjectHandle::parse("[0 0 " + std::to_string(first.width) + " " +
                                                         std::to_string(first.height) + "]"));
    tree.replaceKey("/Resources", resources);
    tree.replaceKey("/Rotate", QPDFObjectHandle::newInteger(90));
  }
  if (spec.structure) {
    root.replaceKey("/StructTreeRoot", q.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /StructTreeRoot >>")));
    root.replaceKey("/MarkInfo", QPDFObjectHandle::parse("<< /Marked true >>"));
    root.replaceKey("/Outlines", q.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Outlines /Count 0 >>")));
  }
  if (spec.lang) root.replaceKey("/Lang", QPDFObjectHandle::newString(*spec.lang));
  if (spec.metadata) {
    QPDFObjectHandle old = QPDFObjectHandle::newStream(&q, "<old/>");
    old.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/Metadata"));
    old.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/XML"));
    root.replaceKey("/Metadata", old);
  }
  // With none of the four set, the trailer gets no Info entry at all, which is the case of a file
  // without properties.
  if (spec.info_title || spec.info_author || spec.info_creator || spec.info_created) {
    QPDFObjectHandle info = QPDFObjectHandle::newDictionary();
    if (spec.info_title) info.replaceKey("/Title", QPDFObjectHandle::newString(*spec.info_title));
    if (spec.info_author) info.replaceKey("/Author", QPDFObjectHandle::newString(*spec.info_author));
    // One value fills both keys, since a browser names itself in each.
    if (spec.info_creator) {
      info.replaceKey("/Creator", QPDFObjectHandle::newString(*spec.info_creator));
      info.replaceKey("/Producer", QPDFObjectHandle::newString(*spec.info_creator));
    }
    if (spec.info_created) info.replaceKey("/CreationDate", QPDFObjectHandle::newString(*spec.info_created));
    q.getTrailer().replaceKey("/Info", q.makeIndirectObject(info));
  }
  QPDFWriter w(q);
  w.setOutputMemory();
  // A fixed file identifier makes the same spec give the same bytes each time; by default the
  // identifier depends on such things as the time.
  w.setStaticID(true);
  // Like a browser's: PDF 1.5 with object streams, or Chromium's classic table.
  w.setObjectStreamMode(spec.classic ? qpdf_o_disable : qpdf_o_generate);
  w.write();
  auto b = w.getBufferSharedPointer();
  return std::string(reinterpret_cast<const char*>(b->getBuffer()), b->getSize());
}

// A program's standard output and exit status.
struct Ran {
  // The wait status as pclose gives it, not the bare exit code: 0 is a normal exit with code 0,
  // while exit code 1 shows as 256. It stays -1 when the shell could not be started.
  int status = -1;
  std::string out;
};
// Runs the command through the shell and drops its standard error, so messages never mix with the
// text the tests compare.
inline Ran run_tool(const std::string& command) {
  Ran r;
  std::FILE* p = ::popen((command + " 2>/dev/null").c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf;
  std::size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
  r.status = ::pclose(p);
  return r;
}
// Keeps spaces and percent signs from the shell. The path itself must hold no single quote, which
// would end the quoting early.
inline std::string quoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

// The value of one line of `pdfinfo` ("Title:   x" gives "x").
inline std::string pdfinfo_field(const std::filesystem::path& pdf, const std::string& field) {
  auto out = run_tool("pdfinfo " + quoted(pdf)).out;
  auto at = out.find(field + ":");
  if (at == std::string::npos) return "(none)";
  auto end = out.find('\n', at);
  // Skips the name and its colon: for Title that is 5 + 1 characters from where the match begins,
  // up to the line's end.
  std::string value = out.substr(at + field.size() + 1, end - at - field.size() - 1);
  // For a blank value the search gives npos; taking the smaller of that and the size yields an
  // empty string instead of an out-of-range throw.
  return value.substr(std::min(value.size(), value.find_first_not_of(' ')));
}

// The text of one page, trimmed.
inline std::string page_text(const std::filesystem::path& pdf, int page) {
  // Pages count from 1. The same number as first and last page limits the output to one page, and
  // the final dash sends it to standard output.
  auto out = run_tool("pdftotext -f " + std::to_string(page) + " -l " + std::to_string(page) + " " + quoted(pdf) + " -").out;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\f' || out.back() == ' ')) out.pop_back();
  return out;
}

// Sets an environment variable for the life of a test and puts back what was there.
class EnvSetting {
 public:
  // The old value is copied at once, because setenv and unsetenv may invalidate what getenv
  // returned. An absent value removes the variable, which is not the same as setting it to an
  // empty string.
  EnvSetting(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }
  // Two settings of one variable must end in the reverse order of their making, as locals do;
  // otherwise the wrong value is left behind.
  ~EnvSetting() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name has to outlive the setting; string literals do.
  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace tavlen::testing
