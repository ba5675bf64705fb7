// The runtime's styles in the real program on a page served over HTTP whose
// policy forbids inline styles: they arrive as adopted constructed sheets,
// and a style text with an import rule stays blocked.

#include <libsoup/soup.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support.h"

namespace kezo {
namespace {

using nlohmann::json;
using testing::page_value;
using testing::wait_until;

// One application and one page serve both tests, so what a test changes in the page is still there
// for the next one. main sets this before the tests run.
vessa::App* g_app = nullptr;
std::string g_page;

void serve(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer) {
    // The page's own scroll bars take room (overlay ones would not), so a
    // shown root scroll bar can be measured.
    static const char tall_css[] =
        "div{height:5000px} html::-webkit-scrollbar{width:30px;background:#00f}";
    static const char tall_html[] =
        "<!doctype html><title>Tall</title><link rel=stylesheet href=/tall.css>"
        "<div>tall</div>";
    // Any path other than the style sheet gets the page.
    bool css = g_strcmp0(path, "/tall.css") == 0;
    const char* body = css ? tall_css : tall_html;
    // Only the server's own sheets are allowed, so the linked /tall.css applies while inline style
    // elements are refused.
    soup_message_headers_append(soup_server_message_get_response_headers(message),
                                "Content-Security-Policy", "style-src 'self'");
    soup_server_message_set_status(message, 200, nullptr);
    // The static memory mode makes libsoup keep the pointer without copying, which is right here
    // because both bodies are static arrays.
    soup_server_message_set_response(message, css ? "text/css" : "text/html", SOUP_MEMORY_STATIC,
                                     body, std::strlen(body));
}

WebKitWebView* loaded_view() {
    std::optional<vessa::WindowHandle> window = g_app->window("kezo");
    // ASSERT macros return void and cannot be used in a function with a result, so a missing
    // window is reported here and passed on as null, which the tests then assert on.
    EXPECT_TRUE(window);
    if (!window) {
        return nullptr;
    }
    WebKitWebView* view = window->webview().get();
    EXPECT_TRUE(wait_until([&] {
        // Loaded, and the fullscreen polyfill (which retries until the
        // head exists) has started.
        return window->is_visible().value_or(false) &&
               page_value(view,
                          "return document.readyState === 'complete' &&"
                          " Object.hasOwn(document, 'fullscreenEnabled');") == true;
    }));
    return view;
}

TEST(PageStyles, UnderAPolicyWithoutInlineStylesTheyArriveAsAdoptedSheets) {
    WebKitWebView* view = loaded_view();
    ASSERT_NE(view, nullptr);
    // Gathers everything in one script so the values describe the same moment. The sheet texts are
    // sorted, which makes the indexes below independent of the order of adoption: "body..." comes
    // before "html...".
    json seen = page_value(view,
                           "return {"
                           "  element: !!document.querySelector("
                           "    '#kezo-content-style, #kezo-fullscreen-style'),"
                           "  sheets: [...document.adoptedStyleSheets].map("
                           "    (s) => [...s.cssRules].map((r) => r.cssText).join(' ')).sort(),"
                           "  tall: document.documentElement.scrollHeight > innerHeight * 2,"
                           "  bar: innerWidth - document.documentElement.clientWidth};");
    EXPECT_EQ(seen["element"], false);
    // The fullscreen polyfill's style and the content style.
    ASSERT_EQ(seen["sheets"].size(), 2u) << seen.dump();
    // A find result of 0 means the text starts with this selector, so the rest of the rules can
    // change without touching the test.
    EXPECT_EQ(seen["sheets"][0].get<std::string>().find("body.kezo-fullscreen-active"), 0u)
        << seen.dump();
    EXPECT_EQ(seen["sheets"][1].get<std::string>().find("html::-webkit-scrollbar"), 0u)
        << seen.dump();
    EXPECT_EQ(seen["tall"], true) << "the page's own linked sheet applies";
    // innerWidth includes a root scroll bar and clientWidth does not, so the difference is the
    // bar's width: 0 here, and 30 from the page's own rule once the adopted sheets are taken away
    // below. That script waits two animation frames for the new layout and then puts the sheets
    // back for the next test.
    EXPECT_EQ(seen["bar"], 0) << "no root scroll bar";

    // Without the sheet the same page has one: the rule is what hides it.
    EXPECT_EQ(page_value(
                  view,
                  "const kept = document.adoptedStyleSheets;"
                  "document.adoptedStyleSheets = [];"
                  "await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));"
                  "const bar = innerWidth - document.documentElement.clientWidth;"
                  "document.adoptedStyleSheets = kept;"
                  "return bar;")
                  .get<int>(),
              30);
}

TEST(PageStyles, AStyleWithAnImportRuleStaysBlockedAndAnIdIsAdoptedOnce) {
    WebKitWebView* view = loaded_view();
    ASSERT_NE(view, nullptr);
    // Both spellings must be recognised as imports: the upper-case one, and the escaped one, which
    // reaches CSS as @\69mport, where 69 is the hexadecimal code of "i". Each call returns a style
    // element instead of an adopted sheet; the first is in the document with a null sheet, as the
    // policy refused it. The difference of 0 shows that neither was adopted.
    EXPECT_EQ(page_value(view,
                         "const before = document.adoptedStyleSheets.length;"
                         "const blocked = __KEZO_INJECT_STYLE__("
                         "  '@IMPORT url(\"/tall.css\"); p{color:red}', 'kezo-test-import');"
                         "const escaped = __KEZO_INJECT_STYLE__('@\\\\69mport \"/tall.css\";');"
                         "return [blocked instanceof HTMLStyleElement, blocked.sheet === null,"
                         "        blocked === document.getElementById('kezo-test-import'),"
                         "        escaped instanceof HTMLStyleElement,"
                         "        document.adoptedStyleSheets.length - before];"),
              json({true, true, true, true, 0}));
    // The second call with the same id returns the first sheet and ignores its new text, so the
    // div stays red, rgb(255, 0, 0), and does not turn blue.
    EXPECT_EQ(
        page_value(view,
                   "const first = __KEZO_INJECT_STYLE__('div{color:red}', 'kezo-test-once');"
                   "const second = __KEZO_INJECT_STYLE__('div{color:blue}', 'kezo-test-once');"
                   "return [first instanceof CSSStyleSheet, first === second,"
                   "        !document.getElementById('kezo-test-once'),"
                   "        getComputedStyle(document.querySelector('div')).color];"),
        json({true, true, true, "rgb(255, 0, 0)"}));
    // The find panel's style takes the same road.
    EXPECT_EQ(
        page_value(view,
                   "kezoFind.open();"
                   "const panel = document.getElementById('kezo-find-panel');"
                   "return [!document.getElementById('kezo-find-style'),"
                   "        getComputedStyle(panel).position, getComputedStyle(panel).display];"),
        json({true, "fixed", "flex"}));
}

}  // namespace
}  // namespace kezo

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    ::testing::InitGoogleTest(&argc, argv);
    // Created on the main thread, so requests are answered by the same main loop that runs the
    // application and must keep turning while a test waits for the page.
    SoupServer* server = soup_server_new(nullptr, nullptr);
    soup_server_add_handler(server, nullptr, &kezo::serve, nullptr, nullptr);
    GError* error = nullptr;
    // Port 0 asks for any free port, so the page address can be put together only after this call
    // has succeeded.
    if (!soup_server_listen_local(server, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
        std::fprintf(stderr, "[Kezo] %s\n", error->message);
        return 1;
    }
    GSList* uris = soup_server_get_uris(server);
    int port = g_uri_get_port(static_cast<GUri*>(uris->data));
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    // Has to be set before the application starts, because the configuration lambda below reads it
    // for the window's address.
    kezo::g_page = "http://127.0.0.1:" + std::to_string(port) + "/tall.html";
    kezo::g_app =
        &kezo::testing::start_in_process(kezo::testing::test_config([](kezo::KezoConfig& c) {
            c.windows.front().url_type = "web";
            c.windows.front().url = kezo::g_page;
            // The second test opens the find panel through kezoFind.
            c.windows.front().enable_find = true;
            c.multi_instance = true;
        }));
    int status = RUN_ALL_TESTS();
    // The server is released only after the tests, since the page loads from it while they run.
    g_object_unref(server);
    return status;
}
