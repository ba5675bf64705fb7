// The page runtime in the real program: link clicks, the browser keys, zoom
// kept across restarts, downloads and the context menu, driven by real input
// events that GTK hands to the web view. Each scenario runs the real start-up
// in a child process; the pages come from this program's HTTP server.

#include <cmath>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include "game_page.h"
#include "input_events.h"
#include "support.h"
#include "vessa/timers.h"
// Last: the X11 headers define macros that our headers' names would meet.
#include "window_manager.h"

namespace kezo {
namespace {

using testing::page_json;
using testing::press;
using testing::say;
using testing::wait_until;

// ---- child side

vessa::WindowHandle main_of(vessa::App& app) {
    // The window is looked up afresh on each call, so a polling caller notices when it appears or
    // goes away. Without a window of that name the caller gets a default-constructed handle and
    // chooses its own fallback with value_or.
    return app.window("kezo").value_or(vessa::WindowHandle());
}

// The fallback covers an unset variable, while one that is set but empty comes back as an empty
// string.
std::string env_or(const char* name, const char* fallback = "") {
    const char* value = g_getenv(name);
    return value != nullptr ? value : fallback;
}

// The server's base address, as the parent passes it.
std::string base() {
    return env_or("KEZO_TEST_BASE");
}

// A file that cannot be opened reads as an empty string, so a poll can compare contents from the
// start, before a download has created the file.
std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The URIs that the launcher hook in run_scenario received, in order and with repeats kept, so a
// link opened twice shows up as two entries.
std::vector<std::string>& opened() {
    static std::vector<std::string> uris;
    return uris;
}

// Polls until the window exists, is visible and has finished loading its document. The null test
// comes first because the later conditions use the view, and the script runs last, on a view that
// has stopped loading. page_json returns JSON text, hence the quotes inside the compared string.
WebKitWebView* loaded_view(vessa::App& app) {
    WebKitWebView* view = nullptr;
    wait_until([&] {
        auto handle = main_of(app).webview();
        view = handle.get();
        return view != nullptr && main_of(app).is_visible().value_or(false) &&
               !webkit_web_view_is_loading(view) &&
               page_json(view, "return document.readyState;") == "\"complete\"";
    });
    return view;
}

// A finished load is required as well as the address, so a click that follows finds the elements
// of the new page. The result says whether the page was reached; some callers report it as 1 or 0,
// others use the call just to wait.
bool at(WebKitWebView* view, const std::string& uri) {
    return wait_until([&] {
        return !webkit_web_view_is_loading(view) && webkit_web_view_get_uri(view) == uri &&
               page_json(view, "return document.readyState;") == "\"complete\"";
    });
}

// A click (or right click) at the middle of the element with that id.
void click(WebKitWebView* view, const std::string& id, guint button = 1) {
    // The rectangle is measured at click time in CSS pixels, which match widget coordinates at
    // zoom 1.00; the keys scenario therefore resets the zoom before it clicks. On links.html the
    // element "ext" has left 10, top 0, width 300 and height 24, so the script returns [160,12].
    // If the script yields no value, the point 0,0 is used.
    std::string where = page_json(view, "const r = document.getElementById('" + id +
                                            "').getBoundingClientRect();"
                                            "return [r.left + r.width / 2, r.top + r.height / 2];")
                            .value_or("[0,0]");
    double x = 0, y = 0;
    std::sscanf(where.c_str(), "[%lf,%lf]", &x, &y);
    testing::send_button(view, GDK_BUTTON_PRESS, button, x, y);
    testing::send_button(view, GDK_BUTTON_RELEASE, button, x, y);
}

// Two decimals hide the rounding of repeated 0.1 steps, so a level such as 1.2000000000000002
// still prints as 1.20 and the parent can compare plain text.
std::string zoom_of(WebKitWebView* view) {
    char text[16];
    std::snprintf(text, sizeof text, "%.2f", webkit_web_view_get_zoom_level(view));
    return text;
}

// The tolerance is needed because levels such as 1.1 and 1.2 have no exact double value; an
// equality test could fail on a correct zoom.
bool zoom_is(WebKitWebView* view, double level) {
    return wait_until(
        [&] { return std::fabs(webkit_web_view_get_zoom_level(view) - level) < 0.001; });
}

// Reads the state GDK has learned from the display, not what was last requested, so it changes
// some time after the key press and callers have to poll. The parent runs a WindowManager for the
// tests that use this. A widget without a GdkWindow yet counts as not fullscreen.
bool fullscreen(vessa::App& app) {
    GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(main_of(app).gtk_window().get()));
    return window != nullptr && (gdk_window_get_state(window) & GDK_WINDOW_STATE_FULLSCREEN) != 0;
}

// GTK runs the main loop while it waits for the clipboard's owner, so other handlers may run
// during this call. A clipboard without text gives an empty string, and g_autofree releases the
// returned copy.
std::string clipboard_text() {
    g_autofree gchar* text =
        gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    return text != nullptr ? text : "";
}

// Grabbing the focus only selects the focus widget inside its toplevel, so the window itself is
// presented as well.
void focus(vessa::App& app, WebKitWebView* view) {
    gtk_window_present(main_of(app).gtk_window().get());
    gtk_widget_grab_focus(GTK_WIDGET(view));
}

std::string joined(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& item : items) {
        out += (out.empty() ? "" : " ") + item;
    }
    return out;
}

// Builds the configuration, installs the hooks and hands control to the real start-up, which does
// not come back; a scenario ends its process through app.exit or by closing or quitting the
// window. The body is queued with run_on_main instead of being called inside the hook, and it is
// captured by value because the queued lambda runs after the hook has returned.
[[noreturn]] void run_scenario(const std::function<void(KezoConfig&)>& change,
                               std::function<void(vessa::App&)> body) {
    StartupConfig config = testing::test_config([&](KezoConfig& c) {
        WindowConfig& window = c.windows[0];
        window.url = base() + "/links.html";
        window.url_type = "web";
        // Runs that share user directories, as the two zoom runs do, must all begin at the address
        // set here and not at one remembered from before.
        window.restore_last_url = false;
        c.download_dir = env_or("KEZO_TEST_DOWNLOADS");
        // Scenarios without changes pass {}, an empty std::function that would throw if called.
        // The change runs after the common settings so that it can replace them, as the game
        // scenario does with url and url_type.
        if (change) {
            change(c);
        }
    });
    RunHooks hooks = testing::test_hooks(
        [body](vessa::App& app) { vessa::run_on_main([&app, body] { body(app); }); });
    // Stands in for the desktop's launcher: the URI is recorded and the request resolved at once,
    // so no browser starts during the tests.
    hooks.uri_launcher = [](const std::string& uri, vessa::Responder responder) {
        opened().push_back(uri);
        responder.resolve(nullptr);
    };
    run_application(std::move(config), testing::test_context(), std::move(hooks));
}

// The steps share one view and depend on their order. The element ids exist only on links.html, so
// after each visit to another page the scenario goes back and waits for that address before the
// next click.
void clicks(vessa::App& app) {
    WebKitWebView* view = loaded_view(app);
    std::string links = base() + "/links.html";
    // The parent compares this with the User-Agent header its server saw on the PDF request, to
    // show that the download identified itself as the page does.
    say("user_agent=" + page_json(view, "return navigator.userAgent;").value_or(""));
    // A link opened twice would be sent before the sentinel's click.
    click(view, "ext");
    click(view, "extblank");
    click(view, "sentinel");
    // The emptiness test guards back(), which is undefined on an empty vector.
    wait_until(
        [] { return !opened().empty() && opened().back() == "https://example.org/sentinel"; });
    say("opened=" + joined(opened()));
    say(std::string("view_stayed=") + (webkit_web_view_get_uri(view) == links ? "1" : "0"));

    click(view, "intblank");
    say(std::string("internal_blank_in_place=") + (at(view, base() + "/second.html") ? "1" : "0"));
    say("windows=" + std::to_string(app.windows().all().size()));
    webkit_web_view_go_back(view);
    at(view, links);

    click(view, "signin");
    say(std::string("signin_in_view=") + (at(view, env_or("KEZO_TEST_SIGNIN")) ? "1" : "0"));
    webkit_web_view_go_back(view);
    at(view, links);

    std::string downloads = env_or("KEZO_TEST_DOWNLOADS");
    click(view, "pdf");
    // Waiting for the full contents, not just for the file to exist, keeps a partly written
    // download from passing.
    wait_until([&] { return read_file(downloads + "/guide.pdf") == "%PDF-1.4 guide"; });
    click(view, "blob");
    wait_until([&] { return read_file(downloads + "/photo.png") == "PNGDATA"; });
    // The list is reported a second time because the parent expects it to equal the first report,
    // which shows that nothing since then went to the launcher.
    say("opened_after=" + joined(opened()));
    app.exit(0);
}

// How many times WebKit's own menu was asked for.
int engine_menus = 0;

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                         gpointer) {
    engine_menus += 1;
    return TRUE;  // no real menu on the test display
}

// The answer is JSON text: a hidden or absent menu gives a pair of quotes, a shown one gives its
// entries joined by bars inside quotes, and a script without a result gives a bare question mark.
// Comparisons must therefore use the quoted empty string, not an empty std::string.
std::string menu_items(WebKitWebView* view) {
    return page_json(view,
                     "const m = document.getElementById('kezo-context-menu');"
                     "return m && m.style.display !== 'none' ?"
                     "  [...m.children].map((i) => i.textContent).join('|') : '';")
        .value_or("?");
}

// The image comes first, while the counter is still zero, so a count of 0 there shows that
// WebKit's menu was not asked for, and the later 1 can be put down to the text click alone.
void menu(vessa::App& app) {
    WebKitWebView* view = loaded_view(app);
    g_signal_connect(view, "context-menu", G_CALLBACK(&on_context_menu), nullptr);
    click(view, "img", 3);
    wait_until([&] { return menu_items(view) != "\"\""; });
    say("image_menu=" + menu_items(view));
    say("engine_menus_after_image=" + std::to_string(engine_menus));
    // Our menu has to be gone before the text is clicked, or the last check could not tell a menu
    // left over from the image from a newly opened one.
    press(view, GDK_KEY_Escape);
    wait_until([&] { return menu_items(view) == "\"\""; });
    say("after_escape=" + menu_items(view));
    click(view, "text", 3);
    wait_until([] { return engine_menus > 0; });
    say("engine_menus_after_text=" + std::to_string(engine_menus));
    say("our_menu_after_text=" + menu_items(view));
    app.exit(0);
}

void keys(vessa::App& app) {
    WebKitWebView* view = loaded_view(app);
    focus(app, view);
    std::string levels;
    // From 1.00 the levels go to 1.10, 1.20, 1.10 and 1.00. The order matters: each key must
    // change the level, because the wait looks for any difference from the level before. Ctrl+0
    // pressed while already at 1.00 would change nothing and the wait would run to its limit.
    for (guint key : {GDK_KEY_equal, GDK_KEY_equal, GDK_KEY_minus, GDK_KEY_0}) {
        double before = webkit_web_view_get_zoom_level(view);
        press(view, key, GDK_CONTROL_MASK);
        wait_until(
            [&] { return std::fabs(webkit_web_view_get_zoom_level(view) - before) > 0.001; });
        levels += (levels.empty() ? "" : " ") + zoom_of(view);
    }
    say("zoom_steps=" + levels);

    // The same key enters and leaves fullscreen, so the first change must have arrived before the
    // second press; otherwise the second wait could succeed on the state from before either key.
    press(view, GDK_KEY_F11);
    say(std::string("fullscreen=") + (wait_until([&] { return fullscreen(app); }) ? "1" : "0"));
    press(view, GDK_KEY_F11);
    say(std::string("left_fullscreen=") +
        (wait_until([&] { return !fullscreen(app); }) ? "1" : "0"));

    // Ctrl+L is expected to put the page address on the clipboard. This is checked before the next
    // step overwrites the clipboard with the text to paste.
    press(view, GDK_KEY_l, GDK_CONTROL_MASK);
    wait_until([&] { return clipboard_text() == base() + "/links.html"; });
    say("clipboard=" + clipboard_text());

    gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), "pasted words", -1);
    // The field starts with the value "field text", so it is emptied first: whatever it holds
    // afterwards came from the paste.
    page_json(view,
              "const f = document.getElementById('field'); f.value = ''; f.focus(); return 1;");
    press(view, GDK_KEY_v, GDK_CONTROL_MASK);
    std::string field = "return document.getElementById('field').value;";
    wait_until([&] { return page_json(view, field) != "\"\""; });
    // A fallback paste on release would land after these round trips.
    page_json(view, "await new Promise((r) => setTimeout(r, 0)); return 1;");
    page_json(view, "await new Promise((r) => setTimeout(r, 0)); return 1;");
    // The whole value is reported, so a text pasted twice would read "pasted wordspasted words"
    // and fail the parent's comparison.
    say("pasted=" + page_json(view, field).value_or(""));

    // Following this link creates the history entry that Alt+Left (GDK_MOD1_MASK is Alt) then goes
    // back over.
    click(view, "intblank");
    at(view, base() + "/second.html");
    focus(app, view);
    press(view, GDK_KEY_Left, GDK_MOD1_MASK);
    say(std::string("alt_left_back=") + (at(view, base() + "/links.html") ? "1" : "0"));
    app.exit(0);
}

void disabled_shortcuts(vessa::App& app) {
    WebKitWebView* view = loaded_view(app);
    focus(app, view);
    press(view, GDK_KEY_equal, GDK_CONTROL_MASK);
    press(view, GDK_KEY_F11);
    // Selecting the field gives Ctrl+C a known text to copy. Its arrival on the clipboard is
    // something to wait for, whereas the two disabled keys are expected to have no effect that
    // could be awaited.
    page_json(view,
              "const f = document.getElementById('field'); f.focus(); f.select();"
              "return 1;");
    // Overwrites the clipboard with a different text, so "field text" can only get there through
    // the key press below.
    gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), "before", -1);
    press(view, GDK_KEY_c, GDK_CONTROL_MASK);
    wait_until([] { return clipboard_text() == "field text"; });
    say("clipboard=" + clipboard_text());
    // Whatever the two keys did would have reached the window by now.
    say("zoom=" + zoom_of(view));
    say(std::string("fullscreen=") + (fullscreen(app) ? "1" : "0"));
    app.exit(0);
}

void zoom_twice(vessa::App& app) {
    WebKitWebView* view = loaded_view(app);
    focus(app, view);
    press(view, GDK_KEY_equal, GDK_CONTROL_MASK);
    // The second press is held back until the first step has taken effect, so that the two add up
    // to 1.20.
    zoom_is(view, 1.1);
    press(view, GDK_KEY_equal, GDK_CONTROL_MASK);
    zoom_is(view, 1.2);
    say("zoom=" + zoom_of(view));
    // The page keeps its zoom as a percentage, so level 1.20 is stored as "120%". localStorage
    // belongs to the origin, port included, so a later run finds the value only if it is served
    // from the same port.
    say("stored=" + page_json(view, "return localStorage.getItem('htmlZoom');").value_or(""));
    // Ends the run by closing the window, unlike the scenarios that call app.exit; the parent
    // still expects status 0.
    main_of(app).close();
}

void zoom_at_start(vessa::App& app) {
    WebKitWebView* view = loaded_view(app);
    std::string want = env_or("KEZO_TEST_ZOOM");
    // The level may be set after the page has loaded, hence the poll. The wanted value must have
    // zoom_of's two-decimal form, for instance "1.20". The level is printed whether or not it was
    // reached, so a failure shows the actual one.
    wait_until([&] { return zoom_of(view) == want; });
    say("zoom=" + zoom_of(view));
    app.exit(0);
}

void quit_key(vessa::App& app) {
    WebKitWebView* view = loaded_view(app);
    focus(app, view);
    // Printed before the key so the parent can tell a quit caused by Ctrl+Q from a process that
    // ended with status 0 before getting this far.
    say("pressing");
    press(view, GDK_KEY_q, GDK_CONTROL_MASK);
    // The quit is carried out by the event loop, once this returns.
    g_timeout_add_seconds(
        20,
        [](gpointer data) -> gboolean {
            // Reached only if the loop is still running 20 seconds after the key press. Status 3
            // and this line make the parent's checks fail, where otherwise the child would go on
            // running.
            say("still_running");
            static_cast<vessa::App*>(data)->exit(3);
            return G_SOURCE_REMOVE;
        },
        &app);
}

void close_key(vessa::App& app) {
    WebKitWebView* view = loaded_view(app);
    focus(app, view);
    press(view, GDK_KEY_w, GDK_CONTROL_MASK);
    // An unknown visibility counts as visible here, the opposite of loaded_view, so that a window
    // that has vanished altogether does not pass for a hidden one.
    bool hidden = wait_until([&] { return !main_of(app).is_visible().value_or(true); });
    say(std::string("hidden=") + (hidden ? "1" : "0"));
    say(std::string("window_kept=") + (app.window("kezo") ? "1" : "0"));
    app.exit(0);
}

void game(vessa::App& app) {
    WebKitWebView* view = testing::game_view(app, "keyDown");
    if (view == nullptr) {
        say("no_game");
        app.exit(1);
    }
    focus(app, view);
    g_signal_connect(view, "context-menu", G_CALLBACK(&on_context_menu), nullptr);
    // The listener must be in place before the first key is sent, since the loop below counts the
    // entries it records.
    page_json(view,
              "window.__keys = [];"
              "addEventListener('keydown', (e) => __keys.push(e.key));"
              "return 1;");
    // A first start asks for a name; the game's own Continue takes it.
    page_json(view,
              "document.getElementById('wnm').value = 'Kim';"
              "if (WELCOME_ON) welcomeGo(); return 1;");
    click(view, "c", 3);
    wait_until([] { return engine_menus > 0; });
    say("engine_menus=" + std::to_string(engine_menus));
    say("our_menu=" + menu_items(view));
    int sent = 0;
    // The next key waits until the page has counted the previous one, which keeps the recorded
    // order equal to the sending order. The count is compared as JSON text, so one key gives "1".
    for (guint key : {GDK_KEY_Left, GDK_KEY_space, GDK_KEY_a, GDK_KEY_Escape}) {
        press(view, key);
        sent += 1;
        std::string count = std::to_string(sent);
        wait_until([&] { return page_json(view, "return __keys.length;") == count; });
    }
    // The space bar's key value is a single space, which is why the expected list reads
    // "ArrowLeft, ,a,Escape".
    say("keys=" + page_json(view, "return __keys.join(',');").value_or(""));
    app.exit(0);
}

// The names must match those the tests pass to run_child. run_scenario does not return, so the
// tests need no else, and the code after them is reached only for an unknown name, which ends with
// status 2.
[[noreturn]] void scenario(const std::string& name) {
    if (name == "clicks") {
        run_scenario({}, &clicks);
    }
    if (name == "menu") {
        run_scenario({}, &menu);
    }
    if (name == "keys") {
        run_scenario({}, &keys);
    }
    if (name == "disabled_shortcuts") {
        run_scenario([](KezoConfig& c) { c.windows[0].disabled_web_shortcuts = true; },
                     &disabled_shortcuts);
    }
    if (name == "zoom_twice") {
        run_scenario({}, &zoom_twice);
    }
    if (name == "zoom_at_start") {
        run_scenario(
            [](KezoConfig& c) {
                // The setting is a percentage while WebKit's level is a factor: 125 here is
                // expected to show as 1.25. Without the variable it is 100.
                c.windows[0].zoom = std::stod(env_or("KEZO_TEST_CONFIG_ZOOM", "100"));
            },
            &zoom_at_start);
    }
    if (name == "quit_key") {
        run_scenario({}, &quit_key);
    }
    if (name == "close_key") {
        run_scenario([](KezoConfig& c) { c.windows[0].hide_on_close = true; }, &close_key);
    }
    if (name == "game") {
        run_scenario(
            [](KezoConfig& c) {
                c.windows[0].url = "vessa://localhost/game.html";
                c.windows[0].url_type = "local";
            },
            &game);
    }
    std::fprintf(stderr, "[Kezo] unknown scenario %s\n", name.c_str());
    std::exit(2);
}

// ---- parent side: the HTTP server, on a thread of its own so that it
// answers while the parent waits for a child.

struct Served {
    // Guards the fields below: serve writes them on the server's thread while the test thread
    // reads them, so both sides must hold it.
    std::mutex mutex;
    std::vector<std::string> paths;
    std::string pdf_user_agent;
    std::string pdf_referer;
};

Served& served() {
    static Served record;
    return record;
}

// The rows are placed absolutely, 30 pixels apart and 24 high, so that click targets never overlap
// or move with fonts. The image has a fixed height of 40 because /pic.png is answered with an HTML
// page and would have no size of its own.
std::string links_page(guint port) {
    std::string signin = "http://localhost:" + std::to_string(port) + "/login";
    return "<!doctype html><html><head><style>"
           "body { margin: 0; font: 16px sans-serif; }"
           "a, p, img, input { position: absolute; left: 10px; width: 300px; height: 24px;"
           "  display: block; margin: 0; }"
           "</style></head><body>"
           "<a id=ext style='top: 0' href='https://example.org/plain'>ext</a>"
           "<a id=extblank style='top: 30px' target=_blank href='https://example.org/blank'>b</a>"
           "<a id=sentinel style='top: 60px' href='https://example.org/sentinel'>s</a>"
           "<a id=intblank style='top: 90px' target=_blank href='/second.html'>internal</a>"
           "<a id=signin style='top: 120px' href='" +
           signin +
           "'>sign in</a>"
           "<a id=pdf style='top: 150px' href='/files/guide.pdf'>guide</a>"
           "<a id=blob style='top: 180px' download='photo.png'>photo</a>"
           "<img id=img style='top: 210px; height: 40px' src='/pic.png'>"
           "<p id=text style='top: 260px'>plain text here</p>"
           "<input id=field style='top: 300px' value='field text'>"
           "<script>"
           "document.getElementById('blob').href ="
           "  URL.createObjectURL(new Blob(['PNGDATA'], {type: 'image/png'}));"
           "</script></body></html>";
}

// The body is often a temporary that is gone when the handler returns, so libsoup has to take a
// copy.
void respond(SoupServerMessage* message, const char* type, const std::string& body) {
    soup_server_message_set_status(message, 200, nullptr);
    soup_server_message_set_response(message, type, SOUP_MEMORY_COPY, body.data(), body.size());
}

// Runs on the server's thread and holds the lock for the whole request. Paths without a branch of
// their own, such as /second.html, /login and /pic.png, get a small HTML page that names the path.
void serve(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer) {
    Served& record = served();
    std::lock_guard<std::mutex> lock(record.mutex);
    record.paths.emplace_back(path);
    std::string where = path;
    if (where == "/links.html") {
        respond(message, "text/html",
                links_page(g_uri_get_port(soup_server_message_get_uri(message))));
    } else if (where == "/files/guide.pdf") {
        SoupMessageHeaders* headers = soup_server_message_get_request_headers(message);
        const char* agent = soup_message_headers_get_one(headers, "User-Agent");
        const char* referer = soup_message_headers_get_one(headers, "Referer");
        record.pdf_user_agent = agent != nullptr ? agent : "";
        record.pdf_referer = referer != nullptr ? referer : "";
        respond(message, "application/pdf", "%PDF-1.4 guide");
    } else {
        respond(message, "text/html", "<!doctype html><title>page</title><p>" + where);
    }
}

class Server {
  public:
    Server() {
        std::mutex ready_mutex;
        std::condition_variable ready;
        thread_ = std::thread([this, &ready_mutex, &ready] {
            // libsoup attaches its sources to the thread's default context, so this has to be
            // pushed before the server is created. On the global context the requests would wait
            // for the parent's own loop, which is not running while it waits for a child.
            GMainContext* context = g_main_context_new();
            g_main_context_push_thread_default(context);
            loop_ = g_main_loop_new(context, FALSE);
            SoupServer* server = soup_server_new(nullptr, nullptr);
            soup_server_add_handler(server, nullptr, &serve, nullptr, nullptr);
            // Port 0 lets the system choose a free port; the real number is then read back from
            // the server's URIs.
            soup_server_listen_local(server, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, nullptr);
            GSList* uris = soup_server_get_uris(server);
            {
                std::lock_guard<std::mutex> lock(ready_mutex);
                port_ = static_cast<guint>(g_uri_get_port(static_cast<GUri*>(uris->data)));
            }
            g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
            ready.notify_one();
            // Blocks until the destructor quits the loop. The server and its context are then
            // released on the thread that created them.
            g_main_loop_run(loop_);
            soup_server_disconnect(server);
            g_object_unref(server);
            g_main_loop_unref(loop_);
            g_main_context_pop_thread_default(context);
            g_main_context_unref(context);
        });
        std::unique_lock<std::mutex> lock(ready_mutex);
        // Port 0 doubles as "not listening yet". Testing it in the predicate covers both a
        // spurious wake-up and a thread that was ready before this wait began.
        ready.wait(lock, [this] { return port_ != 0; });
    }
    ~Server() {
        // The loop must be told to quit before the join, or the join would wait forever; and the
        // thread has to be joined because destroying a joinable std::thread terminates the
        // program.
        g_main_loop_quit(loop_);
        thread_.join();
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::string signin() const { return "http://localhost:" + std::to_string(port_) + "/login"; }

  private:
    std::thread thread_;
    GMainLoop* loop_ = nullptr;
    guint port_ = 0;
};

// Set by main in the parent and not owned. Child processes return from none of that code path, so
// they learn the addresses from the environment instead.
Server* g_server = nullptr;

// Each call makes a new set of directories. A test that wants state to survive between two runs
// must keep the returned map and pass it twice, as the zoom test does.
std::map<std::string, std::string> child_dirs() {
    std::map<std::string, std::string> env = testing::fresh_user_dirs();
    env["KEZO_TEST_BASE"] = g_server->base();
    env["KEZO_TEST_SIGNIN"] = g_server->signin();
    env["KEZO_TEST_DOWNLOADS"] = env["HOME"] + "/Downloads";
    g_mkdir_with_parents(env["KEZO_TEST_DOWNLOADS"].c_str(), 0700);
    return env;
}

// A folder that cannot be opened gives an empty list. The names are sorted because g_dir_read_name
// returns them in no fixed order, and the caller compares against a fixed list.
std::vector<std::string> folder_names(const std::string& folder) {
    std::vector<std::string> names;
    GDir* dir = g_dir_open(folder.c_str(), 0, nullptr);
    if (dir == nullptr) {
        return names;
    }
    while (const char* name = g_dir_read_name(dir)) {
        names.emplace_back(name);
    }
    g_dir_close(dir);
    std::sort(names.begin(), names.end());
    return names;
}

// The equals sign is part of the prefix, so looking up "opened" skips the line "opened_after=...".
// The first match wins, and a missing key yields a text that stands out in a failed comparison.
std::string line_of(const testing::ChildOutput& child, const std::string& key) {
    std::string prefix = key + "=";
    std::istringstream lines(child.out);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(prefix, 0) == 0) {
            return line.substr(prefix.size());
        }
    }
    return "(missing)";
}

TEST(PageRuntime, LinkClicksOpenOutsideStayInsideAndDownload) {
    auto env = child_dirs();
    testing::ChildOutput child = testing::run_child("clicks", env);
    ASSERT_EQ(child.status, 0) << child.out << child.err;
    EXPECT_EQ(line_of(child, "opened"),
              "https://example.org/plain https://example.org/blank https://example.org/sentinel")
        << "each external link opens with the desktop exactly once";
    EXPECT_EQ(line_of(child, "view_stayed"), "1");
    EXPECT_EQ(line_of(child, "internal_blank_in_place"), "1");
    EXPECT_EQ(line_of(child, "windows"), "1") << "no window opens for an internal new-tab link";
    EXPECT_EQ(line_of(child, "signin_in_view"), "1");
    EXPECT_EQ(line_of(child, "opened_after"), line_of(child, "opened"))
        << "sign-in and download links open nothing outside";

    std::lock_guard<std::mutex> lock(served().mutex);
    // The scenario printed the agent as a JSON string, so the raw header is put in quotes before
    // comparing.
    EXPECT_EQ("\"" + served().pdf_user_agent + "\"", line_of(child, "user_agent"));
    EXPECT_EQ(served().pdf_referer, g_server->base() + "/links.html");
    EXPECT_EQ(folder_names(env["KEZO_TEST_DOWNLOADS"]),
              (std::vector<std::string>{"guide.pdf", "photo.png"}))
        << "the native download named the file, the engine saved the blob, each once";
}

TEST(PageRuntime, OurMenuOnImagesTheEnginesOnText) {
    testing::ChildOutput child = testing::run_child("menu", child_dirs());
    ASSERT_EQ(child.status, 0) << child.out << child.err;
    EXPECT_EQ(line_of(child, "image_menu"), "\"Download Image|Copy Address|Open in Browser\"");
    EXPECT_EQ(line_of(child, "engine_menus_after_image"), "0");
    EXPECT_EQ(line_of(child, "after_escape"), "\"\"") << "Escape hides our menu";
    EXPECT_EQ(line_of(child, "engine_menus_after_text"), "1");
    EXPECT_EQ(line_of(child, "our_menu_after_text"), "\"\"");
}

TEST(PageRuntime, BrowserKeysZoomFullscreenCopyPasteAndBack) {
    // Must exist before the child starts and until it ends: fullscreen changes are carried out by
    // a window manager, and the test display may have no other.
    testing::WindowManager window_manager;
    testing::ChildOutput child = testing::run_child("keys", child_dirs());
    ASSERT_EQ(child.status, 0) << child.out << child.err;
    EXPECT_EQ(line_of(child, "zoom_steps"), "1.10 1.20 1.10 1.00");
    EXPECT_EQ(line_of(child, "fullscreen"), "1");
    EXPECT_EQ(line_of(child, "left_fullscreen"), "1");
    EXPECT_EQ(line_of(child, "clipboard"), g_server->base() + "/links.html");
    EXPECT_EQ(line_of(child, "pasted"), "\"pasted words\"");
    EXPECT_EQ(line_of(child, "alt_left_back"), "1");
}

TEST(PageRuntime, DisabledWebShortcutsLeaveTheClipboardKeys) {
    testing::WindowManager window_manager;
    testing::ChildOutput child = testing::run_child("disabled_shortcuts", child_dirs());
    ASSERT_EQ(child.status, 0) << child.out << child.err;
    EXPECT_EQ(line_of(child, "clipboard"), "field text");
    EXPECT_EQ(line_of(child, "zoom"), "1.00");
    EXPECT_EQ(line_of(child, "fullscreen"), "0");
}

TEST(PageRuntime, ZoomIsKeptPerSiteAcrossRestarts) {
    auto env = child_dirs();
    testing::ChildOutput first = testing::run_child("zoom_twice", env);
    ASSERT_EQ(first.status, 0) << first.out << first.err;
    EXPECT_EQ(line_of(first, "zoom"), "1.20");
    EXPECT_EQ(line_of(first, "stored"), "\"120%\"");
    // The same directories are passed again, so the only source of 1.20 in the second run is what
    // the first one stored.
    env["KEZO_TEST_ZOOM"] = "1.20";
    testing::ChildOutput second = testing::run_child("zoom_at_start", env);
    ASSERT_EQ(second.status, 0) << second.out << second.err;
    EXPECT_EQ(line_of(second, "zoom"), "1.20") << "the second run opens at the kept zoom";

    // New directories hold no stored zoom, which leaves the configured 125 percent to decide the
    // level.
    auto fresh = child_dirs();
    fresh["KEZO_TEST_CONFIG_ZOOM"] = "125";
    fresh["KEZO_TEST_ZOOM"] = "1.25";
    testing::ChildOutput configured = testing::run_child("zoom_at_start", fresh);
    ASSERT_EQ(configured.status, 0) << configured.out << configured.err;
    EXPECT_EQ(line_of(configured, "zoom"), "1.25");
}

TEST(PageRuntime, CtrlQSavesTheStateAndEndsWithStatusZero) {
    auto env = child_dirs();
    testing::ChildOutput child = testing::run_child("quit_key", env);
    EXPECT_EQ(child.status, 0) << child.out << child.err;
    EXPECT_TRUE(child.has("pressing")) << child.out;
    EXPECT_EQ(child.out.find("still_running"), std::string::npos);
    // The directories were created for this test, so the file can only have been written by this
    // child.
    EXPECT_TRUE(
        g_file_test((env["XDG_CONFIG_HOME"] + "/com.kezo.a0a8705/.window-state.json").c_str(),
                    G_FILE_TEST_EXISTS));
}

TEST(PageRuntime, CtrlWClosesTheWindowWhichHidesWithHideOnClose) {
    testing::ChildOutput child = testing::run_child("close_key", child_dirs());
    ASSERT_EQ(child.status, 0) << child.out << child.err;
    EXPECT_EQ(line_of(child, "hidden"), "1");
    EXPECT_EQ(line_of(child, "window_kept"), "1");
}

TEST(PageRuntime, TheGameKeepsTheEnginesMenuAndItsKeys) {
    testing::ChildOutput child = testing::run_child("game", child_dirs());
    ASSERT_EQ(child.status, 0) << child.out << child.err;
    EXPECT_EQ(line_of(child, "engine_menus"), "1");
    EXPECT_EQ(line_of(child, "our_menu"), "\"\"");
    EXPECT_EQ(line_of(child, "keys"), "\"ArrowLeft, ,a,Escape\"");
}

}  // namespace
}  // namespace kezo

int main(int argc, char** argv) {
    // The same program plays both parts: run_child's scenarios arrive as --scenario=NAME, and 11
    // is the length of that prefix. This comes before gtk_init and the server because a child goes
    // through the application's own start-up and does not return here.
    if (argc > 1 && std::strncmp(argv[1], "--scenario=", 11) == 0) {
        kezo::scenario(argv[1] + 11);
    }
    gtk_init(&argc, &argv);
    ::testing::InitGoogleTest(&argc, argv);
    kezo::Server server;
    kezo::g_server = &server;
    return RUN_ALL_TESTS();
}
