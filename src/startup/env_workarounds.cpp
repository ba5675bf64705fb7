/*
 * Adjusts environment variables that GDK and WebKitGTK read, based on the display session, the
 * WebKit version and a safe-mode switch. apply_environment_workarounds first picks a display
 * backend, then decides on the WebKit variables with that choice already in place. Apart from the
 * off switch, which removes two variables, WebKit values that are already set are kept.
 */
#include "startup/env_workarounds.h"

#include <array>

#include <glib.h>

namespace kezo {

namespace {

constexpr const char* kSafeMode = "KEZO_LINUX_WEBKIT_SAFE_MODE";
constexpr const char* kDisableDmabuf = "WEBKIT_DISABLE_DMABUF_RENDERER";
constexpr const char* kDisableCompositing = "WEBKIT_DISABLE_COMPOSITING_MODE";
constexpr const char* kForceShm = "WEBKIT_DMABUF_RENDERER_FORCE_SHM";

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The result is a view into the caller's text and is valid only as long as that text.
std::string_view trim(std::string_view text) {
    while (!text.empty() && is_space(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && is_space(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

void set_if_unset(Environment& env, const char* name) {
    if (!env.is_set(name)) {
        env.set(name, "1");
    }
}

}  // namespace

bool is_non_blank(const std::optional<std::string>& value) {
    return value.has_value() && !trim(*value).empty();
}

bool equals_ignore_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (g_ascii_tolower(a[i]) != g_ascii_tolower(b[i])) {
            return false;
        }
    }
    return true;
}

bool is_off_value(std::string_view value) {
    static constexpr std::array<std::string_view, 6> kOff = {"0",  "false",  "off",
                                                             "no", "native", "disabled"};
    std::string_view trimmed = trim(value);
    for (std::string_view off : kOff) {
        if (equals_ignore_ascii_case(trimmed, off)) {
            return true;
        }
    }
    return false;
}

// A non-blank socket variable is enough. Otherwise each desktop name is split at colons,
// semicolons, commas and spaces and compared item by item: "GNOME:niri" matches, "niri-session"
// does not.
bool is_niri_session(const std::optional<std::string>& niri_socket,
                     const std::vector<std::optional<std::string>>& desktop_names) {
    if (is_non_blank(niri_socket)) {
        return true;
    }
    for (const std::optional<std::string>& name : desktop_names) {
        if (!name) {
            continue;
        }
        std::string_view rest = *name;
        while (true) {
            std::size_t cut = rest.find_first_of(":;, ");
            if (equals_ignore_ascii_case(rest.substr(0, cut), "niri")) {
                return true;
            }
            if (cut == std::string_view::npos) {
                break;
            }
            rest.remove_prefix(cut + 1);
        }
    }
    return false;
}

void apply_display_backend(Environment& env) {
    // Wayland is chosen only when no backend is given and there is a Wayland display but no X11
    // one; blank values count as absent.
    if (!is_non_blank(env.text("GDK_BACKEND")) && is_non_blank(env.text("WAYLAND_DISPLAY")) &&
        !is_non_blank(env.text("DISPLAY"))) {
        env.set("GDK_BACKEND", "wayland");
    }
}

void apply_webkit_workarounds(Environment& env, WebKitVersion webkit) {
    const std::optional<std::string> safe_mode = env.text(kSafeMode);
    // An off value such as "0" or " Native " also clears values set by the user. A blank one is
    // not an off value, so it falls through to automatic detection.
    if (safe_mode && is_off_value(*safe_mode)) {
        env.remove(kDisableDmabuf);
        env.remove(kDisableCompositing);
        return;
    }
    const bool forced = is_non_blank(safe_mode);
    const bool niri = is_niri_session(
        env.text("NIRI_SOCKET"), {env.text("XDG_CURRENT_DESKTOP"), env.text("XDG_SESSION_DESKTOP"),
                                  env.text("DESKTOP_SESSION")});
    // Forcing safe mode overrides the niri exception; without it, a niri session gets none of the
    // variables set below.
    const bool keep_dmabuf = forced ? false : niri;

    const std::optional<std::string> backend = env.text("GDK_BACKEND");
    const bool x11_backend = backend && equals_ignore_ascii_case(trim(*backend), "x11");
    const bool no_compositing =
        forced || (!x11_backend && is_non_blank(env.text("WAYLAND_DISPLAY")) && !niri);

    const bool new_webkit = webkit.major > 2 || (webkit.major == 2 && webkit.minor >= 52);

    // From WebKit 2.52 on, forcing shared memory replaces both disable switches. If either switch
    // is already set, this branch is skipped and the older handling below fills in the rest.
    if (new_webkit && !forced && !keep_dmabuf && !env.is_set(kDisableDmabuf) &&
        !env.is_set(kDisableCompositing)) {
        set_if_unset(env, kForceShm);
        return;
    }
    if (!keep_dmabuf) {
        set_if_unset(env, kDisableDmabuf);
    }
    // On WebKit 2.50 under Wayland, outside niri, both switches are set; with GDK_BACKEND at x11
    // and no forcing, only the DMA-BUF one is.
    if (no_compositing) {
        set_if_unset(env, kDisableCompositing);
    }
}

void apply_environment_workarounds(Environment& env, WebKitVersion webkit) {
    apply_display_backend(env);
    apply_webkit_workarounds(env, webkit);
}

}  // namespace kezo
