#include "furniture/furniture.hpp"

#include "export/rels.hpp"
#include "export/root_xml.hpp"
#include "export/runs.hpp"
#include "export/spacing.hpp"
#include "import/body.hpp"
#include "import/notices.hpp"
#include "xml/writer.hpp"

namespace quelt::docx {


std::string write_default_header(std::string_view header) {
  std::string out(kXmlDeclaration);
  out += "<w:hdr";
  out += kDocumentNamespaces;
  out += "><w:p><w:pPr><w:pBdr><w:bottom w:val=\"single\" w:sz=\"4\" w:space=\"4\" w:color=\"D8DEE9\"/></w:pBdr>"
         "<w:spacing w:after=\"0\"/></w:pPr>";
  out += write_run(new_furniture_run(header));
  out += "</w:p></w:hdr>";
  return out;
}

std::string write_default_footer(std::string_view footer, bool page_numbers) {
  std::string out(kXmlDeclaration);
  out += "<w:ftr";
  out += kDocumentNamespaces;
  out += "><w:p><w:pPr><w:tabs><w:tab w:val=\"right\" w:pos=\"9026\"/></w:tabs><w:spacing w:after=\"0\"/>";
  out += footer.empty() ? "<w:jc w:val=\"right\"/>" : "<w:jc w:val=\"left\"/>";
  out += "</w:pPr>";
  if (!footer.empty()) out += write_run(new_furniture_run(footer));
  if (page_numbers) {
    if (!footer.empty()) out += "<w:r><w:tab/></w:r>";
    Run page = new_furniture_run("1");
    page.field = "page";
    out += write_run(page);
  }
  out += "</w:p></w:ftr>";
  return out;
}

}  // namespace quelt::docx
