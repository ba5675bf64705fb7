#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "vessa/application.h"
#include "vessa/result.h"

namespace vessa {

// Kinds of window state, as bit flags.
enum WindowStateFlags : std::uint32_t {
    kStateSize = 1,
    kStatePosition = 2,
    kStateMaximized = 4,
    kStateVisible = 8,
    kStateDecorations = 16,
    kStateFullscreen = 32,
};

// What is remembered of one window. Size and position are those of the
// window in its normal state (not maximized, not fullscreen).
struct WindowGeometry {
    int width = 0;
    int height = 0;
    int x = 0;
    int y = 0;
    bool has_size = false;
    bool has_position = false;
    bool maximized = false;
    bool visible = true;
    bool decorated = true;
    bool fullscreen = false;
};

using WindowStates = std::map<std::string, WindowGeometry>;

// The saved states. An entry that is not an object is left out, with its
// reason in `skipped`; only a file that is not a JSON object is an error.
Result<WindowStates> parse_window_states(std::string_view text,
                                         std::vector<std::string>* skipped = nullptr);
std::string serialize_window_states(const WindowStates& states);

struct WindowStateOptions {
    // The kinds restored on new windows.
    std::uint32_t flags = kStateSize | kStatePosition | kStateMaximized | kStateDecorations;
    // Windows for which this returns false are neither saved nor restored.
    std::function<bool(const std::string& label)> filter;
    std::string file_name = ".window-state.json";
};

// Keeps the state of tracked windows in the application's configuration
// folder: restored onto each new window before it is shown, saved when a
// tracked window goes and when the application ends.
Plugin window_state_plugin(WindowStateOptions options);

// The application's configuration folder: the user's one joined with the identifier.
Result<std::string> app_config_dir(const AppConfig& config);

// Writes the state of the tracked windows now; `flags` names the kinds taken
// from the living windows (the others keep what was remembered).
Status save_window_state(App& app, std::uint32_t flags);

}  // namespace vessa
