// `picture_preview`: the preview of a picture the page cannot draw (EMF, WMF, TIFF),
// for a document saved before previews were made on import. The drawing runs on the
// blocking pool; the answer is a data URL or null, never a sentence.
#pragma once

#include "src/command.hpp"

namespace tavlen {

void register_preview_commands();

namespace bodies {
[[nodiscard]] Reply picture_preview(const Args& args, CallContext& ctx);
}

}  // namespace tavlen
