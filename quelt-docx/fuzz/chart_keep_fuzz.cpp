// The chart keeper over an in-memory package cut from the input: the chart part, its
// relationships part and one related part, each a piece between "\x01" marks. Whatever is
// kept must pass its own plan again and be written; the input alone also goes through the
// workbook and object checks and the XML checks of kept parts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

#include "chartkeep/chartkeep.hpp"

namespace docx = quelt::docx;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string_view pieces[3];
  std::size_t at = 0;
  for (int i = 0; i < 3; ++i) {
    const auto cut = text.find('\x01', at);
    pieces[i] = text.substr(at, cut == std::string_view::npos ? std::string_view::npos : cut - at);
    if (cut == std::string_view::npos) break;
    at = cut + 1;
  }
  std::map<std::string, std::string, std::less<>> package = {
      {"word/charts/_rels/chart1.xml.rels", std::string(pieces[1])},
      {"word/charts/style1.xml", std::string(pieces[2])},
      {"word/embeddings/Microsoft_Excel_Worksheet.xlsx", std::string(pieces[2])},
      {"word/embeddings/oleObject1.bin", std::string(pieces[2])},
      {"word/media/image1.png", std::string(pieces[2])},
  };
  const docx::ChartPartReader reader = [&](std::string_view name) -> std::optional<std::string> {
    const auto it = package.find(name);
    if (it == package.end()) return std::nullopt;
    return it->second;
  };
  const docx::ChartContentType types = [](std::string_view name) -> std::string {
    if (name.ends_with(".xlsx")) return "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
    if (name.ends_with(".bin")) return "application/vnd.openxmlformats-officedocument.oleObject";
    return "application/vnd.ms-office.chartstyle+xml";
  };
  auto kept = docx::keep_chart_parts("chart1", "word/charts/chart1.xml", pieces[0], reader, types);
  if (kept) {
    if (!docx::plan_kept_chart_parts(kept->shape)) std::abort();
    if (!docx::write_kept_chart_parts(kept->shape, 1)) std::abort();
  }
  (void)docx::root_local_name(text);
  (void)docx::relationship_references(text);
  (void)docx::remove_external_data(text);
  (void)docx::external_data_relationship_id(text);
  (void)docx::chart_reference(text);
  (void)docx::is_chartex_part(text);
  (void)docx::package_has_macros(text);
  (void)docx::check_ole_object(text);
  return 0;
}
