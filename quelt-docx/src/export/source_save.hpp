// The save from a Word file's own parts: a document that is as it came goes back as its
// source byte for byte, an edited one as the source with its edited blocks written in
// from the model (export/source_splice). See source/source.hpp for what travels.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "export/export.hpp"
#include "model/model.hpp"

namespace quelt::docx {

struct BlockSpan;

// The package's entries given back from the source; none when the document is not as
// it came or its source cannot be used.
std::optional<std::vector<PackageEntry>> source_package_entries(const Document& doc, std::string_view export_time);

// The package's entries for an edited document whose page says everything beside its
// body is as it came: the source's parts, with the body's unedited blocks as they came
// and the edited ones written from the model in their place (a paragraph whose own
// properties are as they came keeps them). None where that cannot be done soundly:
// the whole document is then written from the model. `model` is the model's package and
// `spans` where its blocks stand in the model's main part.
std::optional<std::vector<PackageEntry>> spliced_package_entries(const Document& doc, std::string_view export_time,
                                                                 const std::vector<PackageEntry>& model,
                                                                 const std::vector<BlockSpan>& spans);

struct DecodedSource {
  std::vector<PackageEntry> parts;  // every part but the content types, in order
  std::string types;                // [Content_Types].xml
  std::size_t main = 0;             // word/document.xml in `parts`
};
// The source parts of a document whose page says that everything beside the body is as
// it came; none otherwise.
std::optional<DecodedSource> decoded_source(const Document& doc);
// The source's parts as a package: its content types (with `added_types` put in), the
// package's properties written afresh and its own relationships as they came (written
// afresh where one no longer names a part the package holds); none when a relationship
// would name a part the package does not hold.
std::optional<std::vector<PackageEntry>> finished_source_package(const Document& doc, std::string_view export_time,
                                                                 DecodedSource source, std::string_view added_types);

}  // namespace quelt::docx
