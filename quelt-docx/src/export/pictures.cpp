#include "export/pictures.hpp"

namespace quelt::docx {

std::string write_inline_picture(const Picture&, std::int64_t, ExportRels&, MediaList&) { return {}; }

std::optional<std::string> add_media_part(std::string_view, std::string_view, ExportRels&, MediaList&) {
  return std::nullopt;
}

std::string write_block_picture(const Block&, const Wrap&, std::int64_t, ExportRels&, MediaList&) { return {}; }

std::pair<std::string, std::string> write_picture_bullet_numbering(std::string numbering,
                                                                    const std::vector<std::string>&,
                                                                    const MediaList&) {
  return {std::move(numbering), std::string()};
}

}  // namespace quelt::docx
