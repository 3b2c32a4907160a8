// The custom scheme "tavlen": every request of the web view on the application's
// origin is answered from the embedded asset table.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "src/assets.hpp"

namespace tavlen::platform {

// Registers the scheme on `context`, secure and CORS-enabled (so the page is a secure
// context with crypto.subtle). The table and policy must outlive the context.
void register_app_scheme(WebKitWebContext* context, const AssetTable& table, const std::string& csp);

}  // namespace tavlen::platform
