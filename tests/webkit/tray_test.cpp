// The tray against the real start-up in child processes of this program and
// a fake status-notifier watcher on the private bus: the item registers, its
// menu reads and acts, and the build's own configuration loads no tray at all.

#include <dlfcn.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "background_child.h"
#include "scenario_support.h"
#include "vessa/tray_library.h"

namespace kezo {
namespace {

using testing::run_scenario;
using testing::say;
using testing::wait_until;

// ---- child side.

bool tray_library_loaded() {
    for (const std::string& name : vessa::default_tray_library_names()) {
        // RTLD_NOLOAD gives a handle only for a library already in the process, so the probe
        // cannot itself cause what it looks for. A handle it does get counts as one more
        // reference, which dlclose gives back.
        if (void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD)) {
            dlclose(handle);
            return true;
        }
    }
    return false;
}

// Reports the main window's visibility and new windows as they change, and
// runs until the tray's "Quit".
void report_until_quit(vessa::App& app) {
    if (!wait_until([&] { return testing::loaded(app); })) {
        say("never_shown");
        app.exit(3);
        return;
    }
    testing::report_visibility(testing::main_of(app).gtk_window().get());
    // Added once the main window has loaded, so only windows made later are named; the
    // single-window test relies on this when it expects no "window=" at all.
    app.add_window_listener(
        [](vessa::App&, const vessa::WindowHandle& made) { say("window=" + made.label()); });
    // Said after both reporters are in place: a parent that waits for it before clicking cannot
    // miss a change.
    say("ready");
}

// The child's role, picked by name. No branch returns, since run_scenario does not come back; an
// unknown name ends with status 2, distinct from the 3 that report_until_quit uses for a page that
// never loaded.
[[noreturn]] void scenario(const std::string& name) {
    const char* icon = g_getenv("KEZO_TEST_TRAY_ICON");
    auto tray_on = [&](bool multi_window) {
        return testing::test_config([&](KezoConfig& c) {
            c.system_tray.linux = true;
            // The application's bus name stays free for the other tests.
            c.multi_instance = true;
            // Decides whether the menu has the entry for a new window: four entries with it, three
            // without.
            c.multi_window = multi_window;
            c.system_tray_path = icon != nullptr ? icon : "";
        });
    };
    if (name == "tray_single" || name == "tray_multi") {
        run_scenario(tray_on(name == "tray_multi"), &report_until_quit);
    }
    if (name == "tray_off") {
        run_scenario(testing::test_config(), [](vessa::App& app) {
            bool shown = wait_until([&] { return testing::loaded(app); });
            say(std::string("shown=") + (shown ? "1" : "0"));
            // Asked only after the page has loaded or the wait has run out, so a library pulled in
            // during start-up would be seen.
            say(std::string("tray_library_loaded=") + (tray_library_loaded() ? "1" : "0"));
            app.exit(0);
        });
    }
    if (name == "tray_missing") {
        // Has to come before run_scenario starts the application. The made-up name makes the
        // lookup fail even on a machine where the real library is installed.
        vessa::set_tray_library_names({"libkezo-missing-tray.so.1"});
        StartupConfig config = tray_on(false);
        config.kezo.windows.front().start_to_tray = true;
        run_scenario(std::move(config), [](vessa::App& app) {
            bool shown = wait_until([&] { return testing::loaded(app); });
            say(std::string("shown=") + (shown ? "1" : "0"));
            app.exit(0);
        });
    }
    std::fprintf(stderr, "[Kezo] unknown scenario %s\n", name.c_str());
    std::exit(2);
}

// ---- parent side: the fake watcher and a host's calls on the item.

const char* const WATCHER_XML = R"xml(
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>)xml";

// Where a registered item answers: the bus name to call and the object path on it.
struct Item {
    std::string bus;
    std::string path;
};

// Stands in for the desktop's watcher and records which items register. Create it before the
// child, so that the item finds a watcher when it starts. Its callbacks run from this thread's
// main loop, so items_ grows only while a wait or settle turns that loop.
class FakeWatcher {
  public:
    FakeWatcher() {
        connection_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        node_ = g_dbus_node_info_new_for_xml(WATCHER_XML, nullptr);
        static const GDBusInterfaceVTable vtable = {
            &FakeWatcher::on_method, &FakeWatcher::on_property, nullptr, {}};
        // The object is exported before the name is requested; a client that sees the name appear
        // can then call it straight away.
        object_ = g_dbus_connection_register_object(connection_, "/StatusNotifierWatcher",
                                                    node_->interfaces[0], &vtable, this, nullptr,
                                                    nullptr);
        name_ = g_bus_own_name_on_connection(connection_, "org.kde.StatusNotifierWatcher",
                                             G_BUS_NAME_OWNER_FLAGS_NONE, &FakeWatcher::on_owned,
                                             nullptr, this, nullptr);
        // Owning the name is asynchronous: on_owned arrives through the main loop, so the
        // constructor turns it until then. Without the name a child would find no watcher here.
        EXPECT_TRUE(wait_until([this] { return owned_; })) << "the watcher name was not ours";
    }
    ~FakeWatcher() {
        // The name goes first, so that it never points at a connection whose object is gone. The
        // callbacks hold this object's address, so both registrations must end with it.
        g_bus_unown_name(name_);
        g_dbus_connection_unregister_object(connection_, object_);
        g_dbus_node_info_unref(node_);
        g_object_unref(connection_);
    }

    GDBusConnection* connection() const { return connection_; }
    const std::vector<Item>& items() const { return items_; }

  private:
    static void on_owned(GDBusConnection*, const char*, gpointer self) {
        static_cast<FakeWatcher*>(self)->owned_ = true;
    }
    static void on_method(GDBusConnection*, const char* sender, const char*, const char*,
                          const char* method, GVariant* parameters,
                          GDBusMethodInvocation* invocation, gpointer self) {
        auto* watcher = static_cast<FakeWatcher*>(self);
        if (g_strcmp0(method, "RegisterStatusNotifierItem") == 0) {
            const char* service = nullptr;
            // "&s" only borrows the text from parameters; the Item below keeps its own copy, as it
            // outlives the call.
            g_variant_get(parameters, "(&s)", &service);
            // An item names its object path, or its bus name at the usual path.
            if (service[0] == '/') {
                // From sender ":1.42" the argument "/org/demo/Item" is kept as {":1.42",
                // "/org/demo/Item"}; the argument "org.demo.Item" is kept as {"org.demo.Item",
                // "/StatusNotifierItem"}.
                watcher->items_.push_back({sender, service});
            } else {
                watcher->items_.push_back({service, "/StatusNotifierItem"});
            }
        }
        // Neither declared method has an out argument, so one empty reply serves both, and a
        // host's registration is accepted without being recorded.
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }
    static GVariant* on_property(GDBusConnection*, const char*, const char*, const char*,
                                 const char* property, GError**, gpointer) {
        if (g_strcmp0(property, "IsStatusNotifierHostRegistered") == 0) {
            // Claims that a host is present, although the test itself plays that part through its
            // own calls.
            return g_variant_new_boolean(TRUE);
        }
        if (g_strcmp0(property, "ProtocolVersion") == 0) {
            return g_variant_new_int32(0);
        }
        // Reached for RegisteredStatusNotifierItems, which is answered as an empty list whatever
        // has registered; the tests look at items() instead.
        return g_variant_new_strv(nullptr, 0);
    }

    GDBusConnection* connection_ = nullptr;
    GDBusNodeInfo* node_ = nullptr;
    guint object_ = 0;
    guint name_ = 0;
    bool owned_ = false;
    std::vector<Item> items_;
};

// Makes one blocking call on the item. A failure, or an answer of another type than reply, is
// noted as a test failure and gives null, so callers must check before unpacking. The caller owns
// the answer. The main loop does not turn meanwhile, so what the child sends to the watcher waits
// for the next turn.
GVariant* call(GDBusConnection* bus, const Item& item, const std::string& path,
               const char* interface, const char* method, GVariant* parameters, const char* reply) {
    g_autoptr(GError) error = nullptr;
    GVariant* answer =
        g_dbus_connection_call_sync(bus, item.bus.c_str(), path.c_str(), interface, method,
                                    parameters, reply != nullptr ? G_VARIANT_TYPE(reply) : nullptr,
                                    G_DBUS_CALL_FLAGS_NONE, testing::kHangGuardMs, nullptr, &error);
    if (error != nullptr) {
        ADD_FAILURE() << method << ": " << error->message;
    }
    return answer;
}

std::string item_property(GDBusConnection* bus, const Item& item, const char* name) {
    g_autoptr(GVariant) answer =
        call(bus, item, item.path, "org.freedesktop.DBus.Properties", "Get",
             g_variant_new("(ss)", "org.kde.StatusNotifierItem", name), "(v)");
    if (answer == nullptr) {
        return "";
    }
    // Properties.Get wraps every value in a variant, which is opened here. g_variant_get_string
    // takes a plain string as well as an object path, so the same code reads "IconName" and
    // "Menu"; the text is copied before the variants are released.
    g_autoptr(GVariant) value = nullptr;
    g_variant_get(answer, "(v)", &value);
    return g_variant_get_string(value, nullptr);
}

struct MenuEntry {
    int id = 0;
    std::string label;
};

// The menu's top level as a host reads it.
std::vector<MenuEntry> menu_layout(GDBusConnection* bus, const Item& item,
                                   const std::string& menu) {
    std::vector<MenuEntry> entries;
    const char* none[] = {nullptr};
    // Parent 0 is the menu's root, depth -1 asks for all levels, and the empty name list asks for
    // all properties.
    g_autoptr(GVariant) answer = call(bus, item, menu, "com.canonical.dbusmenu", "GetLayout",
                                      g_variant_new("(ii^as)", 0, -1, none), "(u(ia{sv}av))");
    if (answer == nullptr) {
        return entries;
    }
    // The answer holds a revision and then the root node; a node is (id, properties, children),
    // hence index 1 here and index 2 for the children.
    g_autoptr(GVariant) root = g_variant_get_child_value(answer, 1);
    g_autoptr(GVariant) children = g_variant_get_child_value(root, 2);
    for (gsize i = 0; i < g_variant_n_children(children); ++i) {
        // The children are an array of variants, so each one has to be unboxed before its tuple
        // can be read.
        g_autoptr(GVariant) boxed = g_variant_get_child_value(children, i);
        g_autoptr(GVariant) child = g_variant_get_variant(boxed);
        MenuEntry entry;
        g_autoptr(GVariant) properties = nullptr;
        g_variant_get(child, "(i@a{sv}av)", &entry.id, &properties, nullptr);
        const char* label = nullptr;
        // An entry without a label, such as a separator, stays in the list with an empty text, so
        // it would show up in a comparison of labels.
        if (g_variant_lookup(properties, "label", "&s", &label)) {
            entry.label = label;
        }
        entries.push_back(entry);
    }
    return entries;
}

std::vector<std::string> labels_of(const std::vector<MenuEntry>& entries) {
    std::vector<std::string> labels;
    for (const MenuEntry& entry : entries) {
        labels.push_back(entry.label);
    }
    return labels;
}

// Sends the event a host sends for a click, to the first entry with this label. The ids come from
// the layout read once at registration. The reply does not prove the effect, so tests wait for the
// child's own line afterwards.
void click(GDBusConnection* bus, const Item& item, const std::string& menu,
           const std::vector<MenuEntry>& entries, const std::string& label) {
    for (const MenuEntry& entry : entries) {
        if (entry.label == label) {
            g_autoptr(GVariant) answer = call(
                bus, item, menu, "com.canonical.dbusmenu", "Event",
                g_variant_new("(isvu)", entry.id, "clicked", g_variant_new_int32(0), 0u), nullptr);
            return;
        }
    }
    ADD_FAILURE() << "no menu entry " << label;
}

std::map<std::string, std::string> child_env(const std::string& lang, const std::string& icon) {
    auto env = testing::fresh_user_dirs();
    // LC_ALL and LC_MESSAGES outrank LANG when the message language is looked up. Overriding both
    // keeps the tester's own settings out, so that lang picks the menu's language.
    env["LC_ALL"] = "";
    env["LC_MESSAGES"] = "";
    env["LANG"] = lang;
    env["KEZO_TEST_TRAY_ICON"] = icon;
    return env;
}

// A file that cannot be opened gives an empty text, which then fails the JSON check in the test
// that reads it.
std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A picture's size and its pixels as RGBA rows.
std::vector<int> pixels_of(GdkPixbuf* image) {
    if (image == nullptr) {
        return {};
    }
    // Adds an opaque alpha channel where there is none, so that pictures with and without alpha
    // compare in one layout.
    g_autoptr(GdkPixbuf) rgba = gdk_pixbuf_add_alpha(image, FALSE, 0, 0, 0);
    int width = gdk_pixbuf_get_width(rgba);
    int height = gdk_pixbuf_get_height(rgba);
    // Size goes in front so that equal bytes in another shape still differ. A picture 3 wide and 2
    // high gives 2 + 2 * 12 = 26 numbers.
    std::vector<int> out = {width, height};
    const guchar* data = gdk_pixbuf_read_pixels(rgba);
    for (int y = 0; y < height; ++y) {
        // Rows may end in padding bytes of no defined value; only the first width * 4 bytes of
        // each are copied.
        const guchar* row = data + y * gdk_pixbuf_get_rowstride(rgba);
        out.insert(out.end(), row, row + width * 4);
    }
    return out;
}

std::vector<int> pixels_of_file(const std::string& path) {
    // An unreadable file gives null and so an empty list, which cannot equal the pixels of a real
    // picture.
    g_autoptr(GdkPixbuf) image = gdk_pixbuf_new_from_file(path.c_str(), nullptr);
    return pixels_of(image);
}

// Whatever the child said so far has been read; D-Bus calls that reached
// this process before have been handled.
void settle(GDBusConnection* bus) {
    // The bus delivers messages to a connection in order, so once GetId is answered, earlier calls
    // have arrived here. The loop then handles them without blocking. Checking for an empty
    // items() without this could pass while a registration is still queued.
    g_autoptr(GVariant) answer = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId",
        nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, testing::kHangGuardMs, nullptr, nullptr);
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    // The search resumes one character after each hit, so overlapping hits count too: "aa" is
    // found twice in "aaa".
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// The first item with what a host needs to drive it: the menu's object path, on the item's own bus
// name, and the entries read from there.
struct Registered {
    Item item;
    std::string menu;
    std::vector<MenuEntry> entries;
};

// Goes from the registration to the item's "Menu" property and from there to the layout. When
// nothing registers in time it notes a failure with the child's output and returns empty entries.
Registered wait_for_item(const FakeWatcher& watcher, testing::BackgroundChild& child) {
    Registered registered;
    if (!wait_until([&] { return !watcher.items().empty(); })) {
        ADD_FAILURE() << "no item registered; child said: " << child.out() << child.err();
        return registered;
    }
    registered.item = watcher.items().front();
    registered.menu = item_property(watcher.connection(), registered.item, "Menu");
    registered.entries = menu_layout(watcher.connection(), registered.item, registered.menu);
    return registered;
}

TEST(Tray, ItemRegistersAndItsMenuHidesShowsAndQuitsWithTheStateSaved) {
    FakeWatcher watcher;
    g_autofree gchar* dir = g_dir_make_tmp("kezo-tray-XXXXXX", nullptr);
    std::string png = std::string(dir) + "/tray.png";
    g_autoptr(GdkPixbuf) picture = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 3, 2);
    // The value is RGBA, here an opaque green; PNG is lossless, so the pixels can be compared
    // exactly.
    gdk_pixbuf_fill(picture, 0x20c040ff);
    ASSERT_TRUE(gdk_pixbuf_save(picture, png.c_str(), "png", nullptr, nullptr));

    auto env = child_env("C.UTF-8", png);
    testing::BackgroundChild child("tray_single", env);
    Registered tray = wait_for_item(watcher, child);
    // Stops the test here when no menu was read, as the clicks below would have nothing to act on.
    ASSERT_FALSE(tray.entries.empty());
    EXPECT_EQ(labels_of(tray.entries), (std::vector<std::string>{"Hide", "Show", "Quit"}));
    // The property is used as a file path, and the pixels are compared rather than the path, so
    // the child may serve the picture from a file of its own.
    EXPECT_EQ(pixels_of_file(item_property(watcher.connection(), tray.item, "IconName")),
              pixels_of(picture));

    // The item may register before the child reports changes; a click sent earlier could hide the
    // window unreported.
    ASSERT_TRUE(child.wait_for_line("ready")) << child.out() << child.err();
    click(watcher.connection(), tray.item, tray.menu, tray.entries, "Hide");
    EXPECT_TRUE(child.wait_for_line("visible.1=0")) << child.out();
    click(watcher.connection(), tray.item, tray.menu, tray.entries, "Show");
    EXPECT_TRUE(child.wait_for_line("visible.2=1")) << child.out();
    // The number rises with each change, so this second hide is told apart from the first. It also
    // leaves the window hidden for the state that Quit saves.
    click(watcher.connection(), tray.item, tray.menu, tray.entries, "Hide");
    EXPECT_TRUE(child.wait_for_line("visible.3=0")) << child.out();
    click(watcher.connection(), tray.item, tray.menu, tray.entries, "Quit");
    EXPECT_EQ(child.wait_exit(), 0) << child.err();

    // Only the quit's save takes visibility: the window was hidden.
    std::string state = read_file(env["XDG_CONFIG_HOME"] + "/com.kezo.a0a8705/.window-state.json");
    // With false as the third argument, broken text gives a discarded value instead of an
    // exception, and the check below then prints the text.
    nlohmann::json saved = nlohmann::json::parse(state, nullptr, false);
    ASSERT_TRUE(saved.is_object()) << state;
    EXPECT_EQ(saved["kezo"]["visible"], false) << state;
    EXPECT_EQ(count_of(child.out(), "window="), 0u) << child.out();
    EXPECT_EQ(child.err().find("No tray icon available"), std::string::npos) << child.err();
}

TEST(Tray, MultiWindowMenuInTraditionalChineseOpensAWindowAndTakesTheWindowIcon) {
    FakeWatcher watcher;
    // The picture's path leads nowhere on purpose, so the item has to fall back to the built-in
    // window icon compared below.
    testing::BackgroundChild child("tray_multi",
                                   child_env("zh_TW.UTF-8", "/nonexistent/kezo-tray.png"));
    Registered tray = wait_for_item(watcher, child);
    EXPECT_EQ(labels_of(tray.entries),
              (std::vector<std::string>{"新增視窗", "隱藏", "顯示", "結束"}));
    std::optional<vessa::IconImage> window_icon = context::built_in_window_icon();
    ASSERT_TRUE(window_icon);
    // The bytes are not copied: window_icon owns them and is declared first, so it is destroyed
    // after the pixbuf that reads them.
    g_autoptr(GBytes) bytes =
        g_bytes_new_static(window_icon->rgba.data(), window_icon->rgba.size());
    // The icon's rows are tightly packed, four bytes a pixel, hence the row stride of width * 4.
    g_autoptr(GdkPixbuf) expected = gdk_pixbuf_new_from_bytes(
        bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(window_icon->width),
        static_cast<int>(window_icon->height), static_cast<int>(window_icon->width * 4));
    EXPECT_EQ(pixels_of_file(item_property(watcher.connection(), tray.item, "IconName")),
              pixels_of(expected));

    ASSERT_TRUE(child.wait_for_line("ready")) << child.out() << child.err();
    click(watcher.connection(), tray.item, tray.menu, tray.entries, "新增視窗");
    EXPECT_TRUE(child.wait_for_line("window=kezo-1")) << child.out();
    click(watcher.connection(), tray.item, tray.menu, tray.entries, "結束");
    EXPECT_EQ(child.wait_exit(), 0) << child.err();
    // A missing picture falls back without a word.
    EXPECT_EQ(child.err().find("No tray icon available"), std::string::npos) << child.err();
}

TEST(Tray, ThisBuildsConfigurationRegistersNoItemAndLoadsNoTrayLibrary) {
    FakeWatcher watcher;
    testing::ChildOutput child = testing::run_child("tray_off", testing::fresh_user_dirs());
    EXPECT_EQ(child.status, 0) << child.err;
    EXPECT_TRUE(child.has("shown=1")) << child.out;
    EXPECT_TRUE(child.has("tray_library_loaded=0")) << child.out;
    // The child has already exited, so a registration it sent is at most still on its way; settle
    // brings it in before the list is checked.
    settle(watcher.connection());
    EXPECT_TRUE(watcher.items().empty());
}

TEST(Tray, MissingTrayLibraryIsSaidOnceAndTheWindowShowsAsUsual) {
    FakeWatcher watcher;
    testing::ChildOutput child = testing::run_child("tray_missing", testing::fresh_user_dirs());
    EXPECT_EQ(child.status, 0) << child.err;
    // start_to_tray is set, yet with no tray the page load shows the window.
    EXPECT_TRUE(child.has("shown=1")) << child.out;
    // Counted rather than just searched for, so that a repeated message fails as well.
    EXPECT_EQ(count_of(child.err, "[Kezo] The tray needs libayatana-appindicator3"), 1u)
        << child.err;
    // The message has to name the library that was tried, which shows that the replaced list was
    // the one in use.
    EXPECT_NE(child.err.find("libkezo-missing-tray.so.1"), std::string::npos) << child.err;
    settle(watcher.connection());
    EXPECT_TRUE(watcher.items().empty());
}

}  // namespace
}  // namespace kezo

int main(int argc, char** argv) {
    // The same program plays both parts: run_child starts it again with --scenario= and a name,
    // and that name ends up in the scenario function passed here.
    return kezo::testing::scenario_main(argc, argv, &kezo::scenario);
}
