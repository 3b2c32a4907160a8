// The window's own face. The page's style asks for "Segoe UI", then system-ui, then sans-serif,
// and the web engine looks every name of that list up again for each size and weight the page
// shows; a name it passes over costs about as much as one it takes. With a few hundred faces
// installed that was most of the first layout. The host settles once which names the engine
// would take and gives the page only those, so the face shown stays the same.
#pragma once

#include <fontconfig/fontconfig.h>

#include <string>

namespace tavlen {

// False only when the engine surely passes `family` over: no installed face bears the name,
// the configuration binds no other name to it strongly (or as the same), and its best match is
// not the configuration's first name for it either. Weak aliases, like the generic families a
// configuration appends to every name, do not count. `config` null: the current one.
bool engine_may_take_family(const char* family, FcConfig* config = nullptr);

// The interface's family list without the names the engine would pass over, as a CSS
// font-family value; empty when the first one may be taken, the list then staying as it is.
std::string ui_font_families(FcConfig* config = nullptr);

}  // namespace tavlen
