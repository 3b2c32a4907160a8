// The scripts the shell injects into the page (top frame of the application's origin
// only, at document start).
#pragma once

namespace tavlen::platform {

// The isolated script world that alone holds the message handler: no page script and
// no other frame can reach the host except through window.QueltBridge.
inline constexpr const char* kBridgeWorld = "quelt-bridge";
inline constexpr const char* kMessageHandler = "quelt";
// The name a part of a long call comes under: no command has it.
inline constexpr const char* kPartName = "quelt-bridge:part";

// Runs in the page's own world: defines window.QueltBridge.
extern const char* const kPageBridgeScript;
// Runs in the bridge world: carries calls to the host and replies and events back.
extern const char* const kCarrierScript;

}  // namespace tavlen::platform
