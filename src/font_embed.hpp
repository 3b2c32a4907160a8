// The system's fonts and their subsets (filled in below).
#pragma once

#include "src/command.hpp"

namespace tavlen {

void register_font_commands();
void install_font_services(Services& services);

}  // namespace tavlen
