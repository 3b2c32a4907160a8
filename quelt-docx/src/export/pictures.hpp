// Pictures of an exported document: inline and block pictures with their media parts,
// and picture bullets in the numbering part.
//
// Each distinct picture (bytes and extension) is stored once as word/media/imageN.ext;
// a picture whose type the writer does not know is stored under the extension its
// bytes show (BMP as .bmp), never as PNG for other bytes. Every drawing of an export
// takes the next drawing number; pictures use it as their docPr id.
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

// The picture a picture block shows: its bytes, size, alt text, crop, turn and outline.
Picture picture_of_block(const Block& block);
std::string write_inline_picture(DocxExportState& state, const Picture& picture, std::int64_t width, ExportRels& rels, MediaList& media);
// Registers a picture as a media part and links it; its name, or none.
std::optional<std::string> add_media_part(std::string_view bytes, std::string_view mime, ExportRels& rels,
                                          MediaList& media);
// The same, giving the media name and the relationship id.
std::pair<std::string, std::string> add_media_part_linked(std::string_view bytes, std::string_view mime,
                                                          ExportRels& rels, MediaList& media);
std::string write_block_picture(DocxExportState& state, const Block& block, const Wrap& wrap, std::int64_t width, ExportRels& rels,
                                MediaList& media);
// The nine levels of picture bullet `p`'s list definition.
std::string write_picture_bullet_levels(std::uint32_t p);
// The numbering part with the picture bullets added, and its relationships text.
std::pair<std::string, std::string> write_picture_bullet_numbering(std::string numbering,
                                                                    const std::vector<std::string>& bullets,
                                                                    const MediaList& media);

// The extension a media part of this type and these bytes is stored under.
std::string media_extension(std::string_view mime, std::string_view bytes);
// The content type declared for a media extension ("" for one the writer never makes).
std::string_view media_content_type(std::string_view extension);
// " rot=.. flipH=.. flipV=.." of a picture's transform, or empty.
std::string turn_attributes(const std::optional<Turn>& turn);

}  // namespace quelt::docx
