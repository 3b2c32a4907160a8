// The integrated title bar's host side.
//
// The page's own caption needs a host that can take the system caption away and
// treat the page's Maximise button as the window's own; that is done through the
// native Windows window. This build has no Win32 window handle, so it gives the
// answers of a window without one: installing and reporting the button rectangle
// fail with the handle sentence (the page then keeps the system caption), the hover
// flag stays false, and the look and the default are answered as they are.
#pragma once

#include <string>

namespace tavlen {

// The sentence for a window that has no native Windows handle.
inline constexpr const char* kNoWin32Handle = "the window has no native Windows handle on this system";

// The reply of `titlebar_appearance`: keys platform, style, layout, icons, cornerRadius.
std::string titlebar_look_json();

// Registers `titlebar_default`, `titlebar_appearance`, `titlebar_max_hovered`,
// `titlebar_set_max_button` and `titlebar_install`.
void register_titlebar_commands();

}  // namespace tavlen
