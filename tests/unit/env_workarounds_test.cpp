/*
 * Checks which environment variables are changed to steer WebKitGTK and GDK around rendering
 * trouble, depending on the display, the desktop session and the WebKit version. Each table row
 * gives an environment and a version, runs the workarounds on a map, and compares the complete map
 * afterwards. The later tests pin the small text predicates for off values, case folding and
 * session detection. Variables the user has set are mostly respected; an explicit off value is the
 * exception.
 */
#include "startup/env_workarounds.h"

#include <map>
#include <string>

#include <gtest/gtest.h>

namespace kezo {
namespace {

using Vars = std::map<std::string, std::string>;

// One row of the table. The two maps are complete environments, so unchanged variables have to be
// repeated in the second one.
struct WorkaroundCase {
    const char* name;
    // Present but empty differs from absent. An empty WEBKIT_DISABLE_DMABUF_RENDERER or
    // WEBKIT_DMABUF_RENDERER_FORCE_SHM counts as set by the user and blocks further changes,
    // whereas an empty NIRI_SOCKET counts as no session.
    Vars before;
    // The major number is compared first: 3.0 counts as new, which a look at the minor number
    // alone would get wrong.
    WebKitVersion webkit;
    Vars after;
};

class WorkaroundTable : public testing::TestWithParam<WorkaroundCase> {};

TEST_P(WorkaroundTable, GivesTheExpectedEnvironment) {
    const WorkaroundCase& c = GetParam();
    MapEnvironment env(c.before);
    // The mode variable decides first. An off value such as Native removes both WEBKIT_DISABLE
    // variables, even if the user set them. A forcing value such as yes or 1 sets both to 1 where
    // they are missing, whatever the version. Unset, blank or non-UTF-8 text leaves the choice to
    // the session and version, and a niri session then gets no WebKit variable at all.
    apply_environment_workarounds(env, c.webkit);
    // Comparing the whole map also catches a variable that was added or removed without being
    // expected.
    EXPECT_EQ(env.values(), c.after);
}

// Old versions get WEBKIT_DISABLE_DMABUF_RENDERER, and on Wayland WEBKIT_DISABLE_COMPOSITING_MODE
// as well. A GDK_BACKEND of X11, trimmed and in either case, makes a Wayland session count as X11,
// so compositing stays on there. The row for 2.51 shows that the old range reaches right up to
// 2.52.
const WebKitVersion kOld{2, 50};
// New versions get only WEBKIT_DMABUF_RENDERER_FORCE_SHM. If the user has already set
// WEBKIT_DISABLE_COMPOSITING_MODE, WEBKIT_DISABLE_DMABUF_RENDERER is added in its place.
const WebKitVersion kNew{2, 52};

// GDK_BACKEND follows a rule of its own, separate from the WebKit variables: it becomes wayland
// when WAYLAND_DISPLAY is present, DISPLAY is absent and the user has not chosen a backend. That
// is why it appears even in the rows for an off value and for niri. With both displays present it
// stays unset. When adding a row, work out this variable as well as the WebKit ones.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, WorkaroundTable,
    testing::Values(
        WorkaroundCase{"off_value_removes_both_even_when_user_set_them",
                       {{"KEZO_LINUX_WEBKIT_SAFE_MODE", "  Native \t"},
                        {"WEBKIT_DISABLE_DMABUF_RENDERER", "1"},
                        {"WEBKIT_DISABLE_COMPOSITING_MODE", "0"},
                        {"WAYLAND_DISPLAY", "wayland-0"}},
                       kNew,
                       {{"KEZO_LINUX_WEBKIT_SAFE_MODE", "  Native \t"},
                        {"WAYLAND_DISPLAY", "wayland-0"},
                        {"GDK_BACKEND", "wayland"}}},
        WorkaroundCase{"forced_sets_both_on_new_webkit_and_never_shm",
                       {{"KEZO_LINUX_WEBKIT_SAFE_MODE", "yes"}, {"DISPLAY", ":0"}},
                       kNew,
                       {{"KEZO_LINUX_WEBKIT_SAFE_MODE", "yes"},
                        {"DISPLAY", ":0"},
                        {"WEBKIT_DISABLE_DMABUF_RENDERER", "1"},
                        {"WEBKIT_DISABLE_COMPOSITING_MODE", "1"}}},
        WorkaroundCase{"forced_keeps_a_value_the_user_set",
                       {{"KEZO_LINUX_WEBKIT_SAFE_MODE", "1"},
                        {"WEBKIT_DISABLE_COMPOSITING_MODE", "keep"},
                        {"DISPLAY", ":0"}},
                       kOld,
                       {{"KEZO_LINUX_WEBKIT_SAFE_MODE", "1"},
                        {"WEBKIT_DISABLE_COMPOSITING_MODE", "keep"},
                        {"DISPLAY", ":0"},
                        {"WEBKIT_DISABLE_DMABUF_RENDERER", "1"}}},
        WorkaroundCase{"blanks_only_safe_mode_behaves_as_unset",
                       {{"KEZO_LINUX_WEBKIT_SAFE_MODE", "   "}, {"DISPLAY", ":0"}},
                       kNew,
                       {{"KEZO_LINUX_WEBKIT_SAFE_MODE", "   "},
                        {"DISPLAY", ":0"},
                        {"WEBKIT_DMABUF_RENDERER_FORCE_SHM", "1"}}},
        WorkaroundCase{"niri_by_desktop_list_sets_nothing",
                       {{"XDG_CURRENT_DESKTOP", "GNOME:Niri"}, {"WAYLAND_DISPLAY", "wayland-1"}},
                       kOld,
                       {{"XDG_CURRENT_DESKTOP", "GNOME:Niri"},
                        {"WAYLAND_DISPLAY", "wayland-1"},
                        {"GDK_BACKEND", "wayland"}}},
        WorkaroundCase{"niri_by_socket_sets_nothing",
                       {{"NIRI_SOCKET", "/run/niri.sock"}, {"DISPLAY", ":0"}},
                       kNew,
                       {{"NIRI_SOCKET", "/run/niri.sock"}, {"DISPLAY", ":0"}}},
        WorkaroundCase{"new_webkit_sets_only_shm",
                       {{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "wayland-0"}},
                       kNew,
                       {{"DISPLAY", ":0"},
                        {"WAYLAND_DISPLAY", "wayland-0"},
                        {"WEBKIT_DMABUF_RENDERER_FORCE_SHM", "1"}}},
        WorkaroundCase{"webkit_3_0_counts_as_new",
                       {{"DISPLAY", ":0"}},
                       WebKitVersion{3, 0},
                       {{"DISPLAY", ":0"}, {"WEBKIT_DMABUF_RENDERER_FORCE_SHM", "1"}}},
        WorkaroundCase{"webkit_2_51_counts_as_old_on_wayland",
                       {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}},
                       WebKitVersion{2, 51},
                       {{"WAYLAND_DISPLAY", "wayland-0"},
                        {"DISPLAY", ":0"},
                        {"WEBKIT_DISABLE_DMABUF_RENDERER", "1"},
                        {"WEBKIT_DISABLE_COMPOSITING_MODE", "1"}}},
        WorkaroundCase{"old_webkit_on_plain_x11_disables_only_dmabuf",
                       {{"DISPLAY", ":0"}},
                       kOld,
                       {{"DISPLAY", ":0"}, {"WEBKIT_DISABLE_DMABUF_RENDERER", "1"}}},
        WorkaroundCase{"user_set_compositing_on_new_webkit_falls_back_to_disable_dmabuf",
                       {{"WEBKIT_DISABLE_COMPOSITING_MODE", "1"}, {"DISPLAY", ":0"}},
                       kNew,
                       {{"WEBKIT_DISABLE_COMPOSITING_MODE", "1"},
                        {"DISPLAY", ":0"},
                        {"WEBKIT_DISABLE_DMABUF_RENDERER", "1"}}},
        WorkaroundCase{"empty_presence_variable_counts_as_set",
                       {{"WEBKIT_DISABLE_DMABUF_RENDERER", ""}, {"DISPLAY", ":0"}},
                       kNew,
                       {{"WEBKIT_DISABLE_DMABUF_RENDERER", ""}, {"DISPLAY", ":0"}}},
        WorkaroundCase{"empty_shm_variable_is_not_overwritten",
                       {{"WEBKIT_DMABUF_RENDERER_FORCE_SHM", ""}, {"DISPLAY", ":0"}},
                       kNew,
                       {{"WEBKIT_DMABUF_RENDERER_FORCE_SHM", ""}, {"DISPLAY", ":0"}}},
        WorkaroundCase{"x11_backend_in_capitals_on_wayland_keeps_compositing",
                       {{"GDK_BACKEND", "  X11 "}, {"WAYLAND_DISPLAY", "wayland-0"}},
                       kOld,
                       {{"GDK_BACKEND", "  X11 "},
                        {"WAYLAND_DISPLAY", "wayland-0"},
                        {"WEBKIT_DISABLE_DMABUF_RENDERER", "1"}}},
        WorkaroundCase{"both_displays_leave_backend_unset",
                       {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":1"}},
                       kNew,
                       {{"WAYLAND_DISPLAY", "wayland-0"},
                        {"DISPLAY", ":1"},
                        {"WEBKIT_DMABUF_RENDERER_FORCE_SHM", "1"}}},
        WorkaroundCase{"non_utf8_safe_mode_reads_as_absent",
                       {{"KEZO_LINUX_WEBKIT_SAFE_MODE", "\xff\xfe"}, {"DISPLAY", ":0"}},
                       kNew,
                       {{"KEZO_LINUX_WEBKIT_SAFE_MODE", "\xff\xfe"},
                        {"DISPLAY", ":0"},
                        {"WEBKIT_DMABUF_RENDERER_FORCE_SHM", "1"}}},
        WorkaroundCase{
            "empty_niri_socket_is_blank",
            {{"NIRI_SOCKET", ""}, {"DISPLAY", ":0"}},
            kOld,
            {{"NIRI_SOCKET", ""}, {"DISPLAY", ":0"}, {"WEBKIT_DISABLE_DMABUF_RENDERER", "1"}}}),
    [](const testing::TestParamInfo<WorkaroundCase>& info) {
        // GoogleTest builds the test name from this text, so each row's name has to be unique and
        // made of letters, digits and underscores only.
        return std::string(info.param.name);
    });

TEST(Predicates, OffValues) {
    // Outer whitespace, including a line break, is trimmed and ASCII case is ignored before the
    // word is compared.
    for (const char* off : {"0", "false", "OFF", " no ", "Native", "DISABLED\n"}) {
        EXPECT_TRUE(is_off_value(off)) << off;
    }
    // The whole word has to match, so offf and nat ive are not off values. Empty text is not one
    // either, which lets a blank variable behave as unset.
    for (const char* on : {"", "1", "yes", "nat ive", "offf"}) {
        EXPECT_FALSE(is_off_value(on)) << on;
    }
}

TEST(Predicates, AsciiCaseFoldingOnly) {
    EXPECT_TRUE(equals_ignore_ascii_case("NiRi", "niri"));
    // Nothing is trimmed here; a caller that accepts outer blanks has to remove them first.
    EXPECT_FALSE(equals_ignore_ascii_case("niri ", "niri"));
    EXPECT_FALSE(equals_ignore_ascii_case("\xc3\x84", "\xc3\xa4"));  // Ä and ä are not folded
}

TEST(Predicates, NiriSession) {
    // Each desktop value is a list, and every entry of the outer list is examined, so an absent
    // first one does not end the search. Semicolon, comma and space separate names here, and the
    // colon does in the table above.
    EXPECT_TRUE(is_niri_session(std::nullopt, {std::nullopt, std::string("sway;niri")}));
    EXPECT_TRUE(is_niri_session(std::nullopt, {std::string("a,NIRI b")}));
    EXPECT_FALSE(is_niri_session(std::nullopt, {std::string("\tniri")}));  // tabs are kept
    // A socket variable holding only blanks is no sign of a session, so the desktop names decide.
    EXPECT_FALSE(is_niri_session(std::string(" "), {std::string("GNOME")}));
    EXPECT_FALSE(is_niri_session(std::nullopt, {}));
}

}  // namespace
}  // namespace kezo
