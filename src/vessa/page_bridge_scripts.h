#pragma once

#include <string>

namespace vessa {

// Names the bridges use; all but the label are random, once per application:
// a page opened by another page runs its opener's scripts, so every bridge of
// the application must speak the same names.
struct BridgeNames {
    std::string world;
    std::string handler;
    std::string call_event;
    std::string label;
};

// The page's side (main world, top frame): `window.__VESSA_INTERNALS__`.
std::string bridge_page_script(const BridgeNames& names);

// The private world's side (top frame): forwards calls to the native handler
// with the key of the web view and hands its answers back. It sends nothing
// until the native side has handed it that key.
std::string bridge_world_script(const BridgeNames& names);

// Evaluated by the native side in the private world of a web view's page:
// the key that names the web view, and the label of its window.
std::string bridge_key_script(const std::string& key, const std::string& label);

}  // namespace vessa
