/*
 * Builds the HTML page shown when an address cannot be opened. A caller gets the host from host_of
 * and passes it to load_failure_page, which escapes it and joins it with fixed texts. Style and
 * button script are inline, so the page fetches nothing over a network that may be down.
 */
#include "app/recovery/load_failure_page.h"

#include "util/url.h"

namespace kezo {

namespace {

// These texts enter the markup unescaped, so they must not contain characters that HTML treats as
// markup.
struct PageTexts {
    const char* heading;
    const char* hint;
    const char* button;
};

constexpr PageTexts kEnglish{"Can't open this page", "Check your network, then try again.",
                             "Try Again"};
constexpr PageTexts kChinese{"无法打开此页面", "检查网络后再试一次", "重试"};

// The dark rules come last because they override light ones of equal weight.
constexpr char kStyle[] =
    "html, body { height: 100%; margin: 0; }\n"
    "body { display: flex; align-items: center; justify-content: center; font: 14px/1.5 "
    "system-ui, -apple-system, \"Segoe UI\", \"Noto Sans CJK SC\", sans-serif; background: #fff; "
    "color: #1d1d1f; }\n"
    "main { text-align: center; padding: 24px; max-width: 420px; }\n"
    "h1 { font-size: 20px; font-weight: 600; margin: 0 0 6px; }\n"
    "p { margin: 0; color: #6e6e73; }\n"
    ".host { margin-top: 2px; word-break: break-all; }\n"
    "button { margin-top: 20px; font: inherit; padding: 7px 18px; border-radius: 8px; border: 0; "
    "background: #1d1d1f; color: #fff; cursor: pointer; }\n"
    "@media (prefers-color-scheme: dark) { body { background: #1c1c1e; color: #f5f5f7; } "
    "p { color: #98989d; } button { background: #f5f5f7; color: #1c1c1e; } }\n";

}  // namespace

std::string escape_html_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // A single pass over the input, so the ampersand of an inserted entity is not escaped a second
    // time. Quotes stay as they are, which suits element text but not attribute values.
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string host_of(const char* address) {
    if (address == nullptr) {
        return "";
    }
    Result<Url> url = parse_url(address);
    return url ? url->host() : "";
}

std::string load_failure_page(std::string_view host, bool chinese) {
    const PageTexts& texts = chinese ? kChinese : kEnglish;
    std::string page =
        "<!doctype html><html><head><meta charset=\"utf-8\">"
        "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">";
    page += std::string("<title>") + texts.heading + "</title><style>\n" + kStyle +
            "</style></head><body><main>";
    page += std::string("<h1>") + texts.heading + "</h1>";
    page += std::string("<p>") + texts.hint + "</p>";
    page += "<p class=\"host\">" + escape_html_text(host) + "</p>";
    // Reloading retries the failed address only if the page was loaded under that address, as
    // load_error_page does.
    page += std::string("<button onclick=\"location.reload()\">") + texts.button + "</button>";
    page += "</main></body></html>";
    return page;
}

}  // namespace kezo
