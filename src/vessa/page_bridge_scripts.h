#pragma once

#include <string>

namespace vessa {

// Names one bridge uses; all but the label are random per web view.
struct BridgeNames {
    std::string world;
    std::string handler;
    std::string call_event;
    std::string label;
};

// The page's side (main world, top frame): `window.__VESSA_INTERNALS__`.
std::string bridge_page_script(const BridgeNames& names);

// The private world's side (top frame): forwards calls to the native handler
// and hands its answers back.
std::string bridge_world_script(const BridgeNames& names);

}  // namespace vessa
