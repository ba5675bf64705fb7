/*
 * Plays the far ends of a download: servers that answer as a test dictates, and window and
 * application objects whose public fields a test fills in beforehand and reads afterwards.
 * TestServer and the cookie answers of FakeWindow run from the main context, so a test has to turn
 * it, for instance through run_until, before they arrive. RawServer works on its own threads
 * instead and guards its request counts with a mutex. Both servers listen on a port picked by the
 * kernel, so addresses have to be built with url().
 */
#pragma once

// Shared pieces of the download tests: a loopback HTTP server, fake window and
// application, a scratch folder and a way to wait on the main loop.

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include "support/scratch_folder.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <glib.h>
#include <libsoup/soup.h>

#include "app/download/download_host.h"

namespace kezo::testing {

// Spins the default main context until `done` holds; `seconds` only guards
// against a hang.
inline bool run_until(const std::function<bool()>& done, double seconds = 60) {
    // The end is taken on the monotonic clock, so a change of the system time neither shortens nor
    // stretches the wait.
    gint64 end = g_get_monotonic_time() + static_cast<gint64>(seconds * G_USEC_PER_SEC);
    while (!done()) {
        // Looked at after done(), so a condition that already holds returns true without turning
        // the loop, even with seconds at 0.
        if (g_get_monotonic_time() > end) {
            return false;
        }
        // FALSE keeps the iteration from blocking when no event is pending, so done() and the
        // deadline are looked at again even if nothing arrives or another thread makes done()
        // true. The short sleep keeps this polling from taking a whole core.
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(200);
    }
    return true;
}

using testing_support::ScratchFolder;

class FakeWindow : public DownloadWindow {
  public:
    Status evaluate_script(const std::string& script) override {
        scripts.push_back(script);
        return success();
    }
    std::optional<std::string> current_url() override { return url; }
    void cookies_for(const std::string& address,
                     std::function<void(std::vector<Cookie>)> done) override {
        asked.push_back(address);
        std::vector<Cookie> found;
        // The map is sorted and each match replaces the one before, so the longest matching prefix
        // wins. With keys x/ and x/a/, the address x/a/f matches both and gets the second list.
        // Lists are not merged, and no match gives an empty one.
        for (const auto& [prefix, list] : cookies) {
            if (address.rfind(prefix, 0) == 0) {
                found = list;
            }
        }
        // The answer waits for a later turn of the main loop, so done does not run inside this
        // call. The heap pair carries copies of the callback and the list, since the locals are
        // gone by then; the destroy notify deletes it once the source is removed.
        g_idle_add_full(
            G_PRIORITY_DEFAULT,
            [](gpointer data) -> gboolean {
                auto* call = static_cast<
                    std::pair<std::function<void(std::vector<Cookie>)>, std::vector<Cookie>>*>(
                    data);
                call->first(call->second);
                return G_SOURCE_REMOVE;
            },
            new std::pair<std::function<void(std::vector<Cookie>)>, std::vector<Cookie>>(done,
                                                                                         found),
            [](gpointer data) {
                delete static_cast<
                    std::pair<std::function<void(std::vector<Cookie>)>, std::vector<Cookie>>*>(
                    data);
            });
    }

    std::vector<std::string> scripts;
    std::optional<std::string> url;
    std::map<std::string, std::vector<Cookie>> cookies;
    // Every address asked for, in call order, including those no prefix matched.
    std::vector<std::string> asked;
};

class FakeApp : public DownloadApp {
  public:
    std::optional<std::string> download_dir_setting() override { return download_dir; }
    std::shared_ptr<DownloadState> download_state() override { return state; }
    std::shared_ptr<DownloadWindow> window_for_label(const std::string& label) override {
        auto found = windows.find(label);
        // An unknown label gives a null pointer, while label_of gives nullopt for an unknown view.
        return found == windows.end() ? nullptr : found->second;
    }
    std::optional<std::string> label_of(WebKitWebView* view) override {
        auto found = labels.find(view);
        if (found == labels.end()) {
            return std::nullopt;
        }
        return found->second;
    }

    std::optional<std::string> download_dir;
    std::shared_ptr<DownloadState> state = std::make_shared<DownloadState>();
    std::map<std::string, std::shared_ptr<DownloadWindow>> windows;
    std::map<WebKitWebView*, std::string> labels;
};

// A SoupServer on 127.0.0.1 whose paths are answered by test functions.
class TestServer {
  public:
    using Handler = std::function<void(SoupServerMessage*, const std::string& path)>;

    TestServer() {
        server_ = soup_server_new(nullptr, nullptr);
        // The null path sends every request to dispatch, so on() can add handlers after listening
        // has begun. The server keeps this as a raw pointer, so the object must stay at its
        // address until it is destroyed.
        soup_server_add_handler(server_, nullptr, &TestServer::dispatch, this, nullptr);
        GError* error = nullptr;
        // Port 0 asks the kernel for a free port, which is then read back from the server's own
        // URIs. A failure ends the process through g_error.
        soup_server_listen_local(server_, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error);
        if (error != nullptr) {
            g_error("test server: %s", error->message);
        }
        GSList* uris = soup_server_get_uris(server_);
        port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
        g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    }
    ~TestServer() {
        soup_server_disconnect(server_);
        g_object_unref(server_);
    }

    int port() const { return port_; }
    std::string url(const std::string& path, const std::string& host = "127.0.0.1") const {
        return "http://" + host + ":" + std::to_string(port_) + path;
    }
    void on(const std::string& path, Handler handler) { handlers_[path] = std::move(handler); }
    // The request headers of every request to `path`, in order.
    std::vector<std::map<std::string, std::string>> requests(const std::string& path) const {
        auto found = requests_.find(path);
        return found == requests_.end() ? std::vector<std::map<std::string, std::string>>{}
                                        : found->second;
    }

    static void reply(SoupServerMessage* message, guint status, const std::string& body,
                      const char* type = "application/octet-stream") {
        soup_server_message_set_status(message, status, nullptr);
        // Copied because body may be a temporary that is gone before the main loop writes the
        // response out.
        soup_server_message_set_response(message, type, SOUP_MEMORY_COPY, body.data(), body.size());
    }
    static void redirect(SoupServerMessage* message, guint status, const std::string& location) {
        soup_server_message_set_status(message, status, nullptr);
        soup_message_headers_replace(soup_server_message_get_response_headers(message), "Location",
                                     location.c_str());
    }

  private:
    static void dispatch(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*,
                         gpointer self_pointer) {
        auto* self = static_cast<TestServer*>(self_pointer);
        std::map<std::string, std::string> headers;
        SoupMessageHeadersIter iter;
        soup_message_headers_iter_init(&iter, soup_server_message_get_request_headers(message));
        const char* name = nullptr;
        const char* value = nullptr;
        while (soup_message_headers_iter_next(&iter, &name, &value)) {
            gchar* lower = g_ascii_strdown(name, -1);
            std::string key = lower;
            g_free(lower);
            // Names are lowered so tests can look them up in one spelling, and repeated headers
            // are joined: X-A: 1 followed by x-a: 2 is kept as "1, 2" under x-a. The right side is
            // evaluated first, so count() does not see the entry the assignment creates.
            headers[key] = headers.count(key) ? headers[key] + ", " + value : value;
        }
        // Recorded before the handler lookup, so requests answered with 404 are kept too, and a
        // handler already finds its own request in requests().
        self->requests_[path].push_back(headers);
        auto found = self->handlers_.find(path);
        if (found == self->handlers_.end()) {
            reply(message, 404, "not here");
            return;
        }
        found->second(message, path);
    }

    SoupServer* server_ = nullptr;
    int port_ = 0;
    std::map<std::string, Handler> handlers_;
    std::map<std::string, std::vector<std::map<std::string, std::string>>> requests_;
};

// A server on raw sockets, for answers no HTTP library would send: each
// connection gets the raw response for its request's path (or the one
// response given for every path), after which the connection is closed at
// once or held open for the reply's `hold_ms` or until the server goes.
class RawServer {
  public:
    struct Reply {
        std::string response;
        int hold_ms = 0;
    };

    RawServer(std::string response, int hold_ms)
        : RawServer(std::map<std::string, Reply>{{"", Reply{std::move(response), hold_ms}}}) {}
    explicit RawServer(std::map<std::string, Reply> routes) : routes_(std::move(routes)) {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // sin_port is still zero here, so the kernel chooses the port and getsockname reports it.
        bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(listener_, 4);
        socklen_t size = sizeof address;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
        // Started last, when the listener is ready and all members are constructed, since the
        // thread uses them. Each connection gets its own thread, so one held open does not keep
        // others waiting.
        acceptor_ = std::thread([this] {
            for (;;) {
                int client = accept(listener_, nullptr, nullptr);
                if (client < 0) {
                    return;  // the listener was shut down
                }
                std::lock_guard<std::mutex> lock(mutex_);
                connections_.emplace_back([this, client] { answer(client); });
            }
        });
    }
    ~RawServer() {
        // The order matters. stop_ ends the replies being held, shutdown wakes the blocked accept,
        // and joining the acceptor first means nothing can append to connections_ while it is
        // walked without the lock.
        stop_ = true;
        shutdown(listener_, SHUT_RDWR);
        close(listener_);
        acceptor_.join();
        for (std::thread& connection : connections_) {
            connection.join();
        }
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    // How many requests for `path` came in.
    int requests(const std::string& path) const {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = requested_.find(path);
        return found == requested_.end() ? 0 : found->second;
    }

  private:
    void answer(int client) {
        char buffer[4096];
        std::string request;
        while (request.find("\r\n\r\n") == std::string::npos) {
            // TCP may deliver the request in pieces, so reading goes on until the blank line that
            // ends the headers, or until the peer closes or an error occurs.
            ssize_t got = recv(client, buffer, sizeof buffer, 0);
            if (got <= 0) {
                break;
            }
            request.append(buffer, static_cast<std::size_t>(got));
        }
        // "GET /path HTTP/1.1"
        std::size_t begin = request.find(' ') + 1;
        // For "GET /a HTTP/1.1" begin is 4 and the next space is at 6, which leaves "/a". A query
        // string stays part of the path and has to be in the route key as well.
        std::string path = request.substr(begin, request.find(' ', begin) - begin);
        auto route = routes_.find(path);
        if (route == routes_.end()) {
            route = routes_.find("");
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Counted before anything is sent, so a client that has its answer can rely on
            // requests() including it.
            ++requested_[path];
        }
        if (route != routes_.end()) {
            // MSG_NOSIGNAL below keeps a client that has already hung up from killing the test
            // process with SIGPIPE.
            const Reply& reply = route->second;
            (void)!send(client, reply.response.data(), reply.response.size(), MSG_NOSIGNAL);
            // Waits in steps of 10 ms so that stop_ is noticed soon: a hold_ms of 25 sleeps three
            // times, about 30 ms, and 0 closes at once.
            for (int waited = 0; waited < reply.hold_ms && !stop_; waited += 10) {
                usleep(10000);
            }
        }
        close(client);
    }

    // Not changed after construction, so the connection threads read it without the lock.
    std::map<std::string, Reply> routes_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread acceptor_;
    mutable std::mutex mutex_;
    std::vector<std::thread> connections_;
    std::map<std::string, int> requested_;
};

}  // namespace kezo::testing
