/*
 * Answers page requests without reading assets on the main thread: on_request checks the address
 * and starts a GTask, serve_on_worker computes the response on a worker thread, and on_served
 * finishes the WebKit request back on the main thread. Only the URI and the assets are used by the
 * worker; it does not touch the request itself. Failures while reading or answering become errors
 * on the request, since exceptions must not pass through the C code of GLib and WebKit.
 */
#include "vessa/page_protocol.h"

#include <new>
#include <string>

#include "vessa/gobject_ptr.h"
#include "vessa/serve.h"

namespace vessa {

namespace {

using Assets = std::shared_ptr<const AssetProvider>;

// Owned by the task and freed with it. The copied URI and the shared reference make the worker
// independent of the registration that holds the assets.
struct PendingRequest {
    std::string uri;
    Assets assets;
};

// Only vessa://localhost is ours; another host under the scheme is no page of this program.
bool is_page_address(std::string_view uri) {
    const std::string origin = std::string(page_scheme) + "://" + std::string(page_host);
    if (!uri.starts_with(origin)) {
        return false;
    }
    std::string_view rest = uri.substr(origin.size());
    // What follows the host must be empty or begin a path, query or fragment. A bare prefix test
    // would also accept localhostile and localhost:80.
    return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

void finish_with_error(WebKitURISchemeRequest* request, GQuark domain, int code,
                       const char* message) {
    g_autoptr(GError) error = g_error_new_literal(domain, code, message);
    webkit_uri_scheme_request_finish_error(request, error);
}

void serve_on_worker(GTask* task, gpointer, gpointer task_data, GCancellable*) noexcept {
    const PendingRequest& pending = *static_cast<PendingRequest*>(task_data);
    try {
        auto* response = new ServeResponse(serve(pending.uri, *pending.assets));
        // The task owns the response until on_served propagates it; the deleter runs only if that
        // does not happen.
        g_task_return_pointer(task, response,
                              [](gpointer data) { delete static_cast<ServeResponse*>(data); });
    } catch (const std::bad_alloc&) {
        g_task_return_new_error(task, G_IO_ERROR, G_IO_ERROR_NO_SPACE,
                                "out of memory while reading %s", pending.uri.c_str());
    } catch (...) {
        g_task_return_new_error(task, G_IO_ERROR, G_IO_ERROR_FAILED, "failed to read %s",
                                pending.uri.c_str());
    }
}

GBytes* take_bytes(std::vector<std::uint8_t> body) {
    // The vector moves to the heap and the GBytes points into its buffer, so the body is not
    // copied; the last unref deletes the vector.
    auto* owned = new std::vector<std::uint8_t>(std::move(body));
    return g_bytes_new_with_free_func(
        owned->data(), owned->size(),
        [](gpointer data) { delete static_cast<std::vector<std::uint8_t>*>(data); }, owned);
}

const char* reason_phrase(int status) {
    return status == 200 ? "OK" : "Internal Server Error";
}

// Back on the main thread: hand the answer to the engine.
void on_served(GObject* source, GAsyncResult* result, gpointer) noexcept {
    auto* request = WEBKIT_URI_SCHEME_REQUEST(source);
    g_autoptr(GError) error = nullptr;
    // Propagating passes ownership to this function. The worker returns either a real response or
    // an error, so null means that error is set.
    auto* served = static_cast<ServeResponse*>(g_task_propagate_pointer(G_TASK(result), &error));
    if (served == nullptr) {
        webkit_uri_scheme_request_finish_error(request, error);
        return;
    }
    std::unique_ptr<ServeResponse> answer(served);
    try {
        // Taken before the body is moved out on the next line, after which its size would be lost.
        const gint64 length = static_cast<gint64>(answer->body.size());
        g_autoptr(GBytes) bytes = take_bytes(std::move(answer->body));
        auto stream = GObjectPtr<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes));
        auto response = GObjectPtr<WebKitURISchemeResponse>::adopt(
            webkit_uri_scheme_response_new(stream.get(), length));
        webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(answer->status),
                                              reason_phrase(answer->status));
        webkit_uri_scheme_response_set_content_type(response.get(), answer->content_type.c_str());
        // Pages read these through fetch(); the engine hands them over as given.
        SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
        soup_message_headers_replace(headers, "Content-Type", answer->content_type.c_str());
        soup_message_headers_set_content_length(headers, length);
        // The response takes ownership of the headers, so they are not unreferenced here.
        webkit_uri_scheme_response_set_http_headers(response.get(), headers);
        // Last in the block: nothing after it can throw, so the catch cannot finish the request a
        // second time.
        webkit_uri_scheme_request_finish_with_response(request, response.get());
    } catch (...) {
        finish_with_error(request, G_IO_ERROR, G_IO_ERROR_FAILED, "failed to answer the request");
    }
}

void on_request(WebKitURISchemeRequest* request, gpointer user_data) noexcept {
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    if (uri == nullptr || !is_page_address(uri)) {
        finish_with_error(request, G_IO_ERROR, G_IO_ERROR_NOT_FOUND,
                          "only vessa://localhost is served");
        return;
    }
    try {
        // The only step here that can throw, so the catch runs only while there is no task that
        // would finish the request too.
        auto* pending = new PendingRequest{uri, *static_cast<Assets*>(user_data)};
        // The task holds the request until the answer is handed over.
        g_autoptr(GTask) task = g_task_new(request, nullptr, &on_served, nullptr);
        g_task_set_task_data(task, pending,
                             [](gpointer data) { delete static_cast<PendingRequest*>(data); });
        g_task_run_in_thread(task, &serve_on_worker);
    } catch (...) {
        finish_with_error(request, G_IO_ERROR, G_IO_ERROR_FAILED, "failed to start the request");
    }
}

}  // namespace

void register_page_protocol(WebKitWebContext* context,
                            std::shared_ptr<const AssetProvider> assets) {
    const std::string scheme(page_scheme);
    // The user data is a heap copy of the shared pointer; its deleter releases the assets when the
    // registration goes.
    webkit_web_context_register_uri_scheme(
        context, scheme.c_str(), &on_request, new Assets(std::move(assets)),
        [](gpointer data) { delete static_cast<Assets*>(data); });
    // A secure context, so pages get the APIs that need one. Not "local": that
    // would stop pages fetching their own files.
    webkit_security_manager_register_uri_scheme_as_secure(
        webkit_web_context_get_security_manager(context), scheme.c_str());
}

}  // namespace vessa
