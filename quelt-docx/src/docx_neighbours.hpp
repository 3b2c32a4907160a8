// What the Word writer uses of neighbouring subsystems whose own modules have not
// landed yet. Each entry point here has the signature its owner will give it and,
// until then, the plainest behaviour that keeps the package sound: a kept item is left
// out, a drawing writes nothing, a content control is not opened. When the owner's
// module lands, its definition replaces the one in docx_neighbours.cpp.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace quelt::docx {

// End records of a whole ZIP archive in memory (the container's check). Until it lands
// the ZIP reader's own consistency check stands in for it.
std::expected<void, std::string> check_zip_end(std::string_view archive);

// The check of a kept "docMetadata/LabelInfo.xml" (kept parts). Nothing is kept yet,
// so nothing reaches it.
std::expected<void, std::string> check_label_metadata(std::string_view bytes);

}  // namespace quelt::docx
