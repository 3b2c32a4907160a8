// The record handlers of the two metafile formats, called by the record loops.
#pragma once

#include <cstdint>
#include <string_view>

#include "preview/render.hpp"

namespace quelt::docx::preview {

// The window a WMF without a placeable header is framed by.
struct WmfBox {
  bool window = false;
  double org_x = 0, org_y = 0, ext_x = 0, ext_y = 0;
};

// One record; false when a field the record needs lies beyond the picture, which ends
// the whole picture without a result.
bool wmf_record(MetafileRenderer& r, WmfBox& box, std::string_view bytes, std::uint64_t rec, std::uint32_t size,
                std::uint16_t function);
bool emf_record(MetafileRenderer& r, std::string_view bytes, std::uint64_t rec, std::uint32_t type,
                std::uint32_t size);

}  // namespace quelt::docx::preview
