#include "font_embed.hpp"

namespace tavlen {

void register_font_commands() {}
void install_font_services(Services&) {}

}  // namespace tavlen
