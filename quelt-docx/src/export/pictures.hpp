// Pictures of an exported document: inline and block pictures with their media parts,
// and picture bullets in the numbering part.
//
// Until they land, a picture writes nothing and the numbering part stays as it is.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "export/rels.hpp"
#include "export/state.hpp"
#include "model/model.hpp"

namespace quelt::docx {

std::string write_inline_picture(const Picture& picture, std::int64_t width, ExportRels& rels, MediaList& media);
// Registers a picture as a media part and links it; its name, or none.
std::optional<std::string> add_media_part(std::string_view bytes, std::string_view mime, ExportRels& rels,
                                          MediaList& media);
std::string write_block_picture(const Block& block, const Wrap& wrap, std::int64_t width, ExportRels& rels,
                                MediaList& media);
// The numbering part with the picture bullets added, and its relationships text.
std::pair<std::string, std::string> write_picture_bullet_numbering(std::string numbering,
                                                                    const std::vector<std::string>& bullets,
                                                                    const MediaList& media);

}  // namespace quelt::docx
