/*
 * Checks the download_file command over real HTTP on loopback, with a fake window and a fake app
 * in place of the program's own. A test registers answers on the fixture's server, or starts a raw
 * one that sends fixed bytes, and calls download(), which turns the main loop until the outcome
 * arrives. It then compares four things: the outcome's text, the toast scripts in their order, the
 * files in a scratch folder and the request headers the server saw. The folder is checked after
 * failures as well, because a failed download must leave no partial file. Some tests change
 * process-wide settings and put them back before their checks.
 */
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "app/download/download_file.h"
#include "app/download/download_http.h"
#include "download_support.h"

namespace kezo {
namespace {

using testing::FakeApp;
using testing::FakeWindow;
using testing::RawServer;
using testing::ScratchFolder;
using testing::TestServer;

const std::string kStartToast = "kezoToast(\"Start downloading~\");";
const std::string kFailedToast = "kezoToast(\"Download failed~\");";
const std::string kCannotSaveToast = "kezoToast(\"Cannot save to the download directory~\");";
const std::string kSavedToast =
    "kezoToast(\"Download successful, click to show in folder~\", \"reveal_download\");";

// A fresh folder, window, app and server for each test, so toasts, files and recorded requests
// start out empty.
class DownloadFileTest : public ::testing::Test {
  protected:
    DownloadFileTest() { app->download_dir = folder.path(); }

    // Runs one download to its end and returns its outcome.
    Status download(const std::string& url, const std::string& filename,
                    std::optional<std::string> page_url = std::nullopt,
                    std::optional<std::string> user_agent = std::nullopt) {
        // The fields go by position: address, file name, one these tests leave unset, user agent
        // and page address.
        DownloadFileParams params{url, filename, std::nullopt, user_agent, page_url};
        std::optional<Status> outcome;
        download_file(window, app, params, [&outcome](Status status) { outcome = status; });
        EXPECT_TRUE(testing::run_until([&] { return outcome.has_value(); }));
        // A download that gives no outcome in time becomes an ordinary failure, so the caller's
        // own checks report it.
        return outcome.value_or(failure("never finished"));
    }

    ScratchFolder folder;
    std::shared_ptr<FakeWindow> window = std::make_shared<FakeWindow>();
    std::shared_ptr<FakeApp> app = std::make_shared<FakeApp>();
    TestServer server;
};

TEST_F(DownloadFileTest, SavesTheBodyAndRecordsTheDownload) {
    server.on("/file.bin", [](SoupServerMessage* message, const std::string&) {
        // The explicit length keeps the zero byte inside the body; without it the string would end
        // after "hello".
        TestServer::reply(message, 200, std::string("hello\0world", 11));
    });
    // The folder part of the wanted name is dropped: "dir/saved.bin" is saved as "saved.bin".
    Status status = download(server.url("/file.bin"), "dir/saved.bin");
    ASSERT_TRUE(status) << status.error();
    EXPECT_EQ(folder.entries(), std::set<std::string>{"saved.bin"});
    EXPECT_EQ(folder.read("saved.bin"), std::string("hello\0world", 11));
    EXPECT_EQ(app->state->last_download(), folder.file("saved.bin"));
    EXPECT_EQ(window->scripts, (std::vector<std::string>{kStartToast, kSavedToast}));
    struct stat info;
    ASSERT_EQ(stat(folder.file("saved.bin").c_str(), &info), 0);
    // The mask can be read only by setting it, so it is set to 0 and put back at once.
    mode_t mask = umask(0);
    umask(mask);
    // The saved file must have the permissions of any newly created file: with a mask of 022 that
    // is 0666 & ~022 = 0644.
    EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
    EXPECT_EQ(server.requests("/file.bin").at(0).at("accept"), "*/*");
    EXPECT_EQ(server.requests("/file.bin").at(0).count("user-agent"), 0u);
    // The body is stored as it was sent, so the client must not ask for a compressed one.
    EXPECT_EQ(server.requests("/file.bin").at(0).count("accept-encoding"), 0u);
}

TEST_F(DownloadFileTest, ABodyOfManyChunksArrivesByteForByteInOrder) {
    // Bytes that differ from one position to the next, so that a chunk lost,
    // written twice or out of order shows.
    std::string body(5 * 1024 * 1024 + 123, '\0');
    for (std::size_t i = 0; i < body.size(); ++i) {
        // Keeps bits 11 to 18 of the product: position 0 gives 0, position 1 gives 239 and
        // position 2 gives 222. The odd 123 bytes at the end make the last piece an uneven one.
        body[i] = static_cast<char>((i * 2654435761u) >> 11);
    }
    server.on("/many", [&body](SoupServerMessage* message, const std::string&) {
        TestServer::reply(message, 200, body);
    });
    Status status = download(server.url("/many"), "many.bin");
    ASSERT_TRUE(status) << status.error();
    // Compared as a truth value so that a mismatch does not print two bodies of 5 MiB.
    EXPECT_TRUE(folder.read("many.bin") == body);
    EXPECT_EQ(folder.entries(), std::set<std::string>{"many.bin"});
}

TEST_F(DownloadFileTest, FollowsTenRedirectsAndRefusesTheEleventh) {
    // /hop/N redirects to /hop/N-1 (relative, then absolute); /hop/0 is the file.
    for (int n = 0; n <= 11; ++n) {
        std::string path = "/hop/" + std::to_string(n);
        server.on(path, [n, this](SoupServerMessage* message, const std::string&) {
            if (n == 0) {
                TestServer::reply(message, 200, "arrived");
                return;
            }
            std::string next = std::to_string(n - 1);
            const guint statuses[] = {301, 302, 303, 307, 308};
            // From /hop/10 down to /hop/1 each status comes up twice, once with a relative target
            // and once with an absolute one. At n = 9 the answer is 308 to "../hop/8", which
            // resolves against /hop/9 to /hop/8; at n = 10 it is 301 with the full address.
            TestServer::redirect(message, statuses[n % 5],
                                 n % 2 ? "../hop/" + next : server.url("/hop/" + next));
        });
    }
    // Starting at 10 takes exactly ten redirects to reach the file at /hop/0.
    Status ten = download(server.url("/hop/10"), "ten.txt");
    ASSERT_TRUE(ten) << ten.error();
    EXPECT_EQ(folder.read("ten.txt"), "arrived");

    window->scripts.clear();
    // Starting at 11, the tenth redirect leads to /hop/1, whose own answer would be the eleventh.
    Status eleven = download(server.url("/hop/11"), "eleven.txt");
    ASSERT_FALSE(eleven);
    EXPECT_EQ(eleven.error(), "Download exceeded 10 redirects");
    EXPECT_EQ(window->scripts, (std::vector<std::string>{kStartToast, kFailedToast}));
    EXPECT_EQ(folder.entries(), std::set<std::string>{"ten.txt"});
}

TEST_F(DownloadFileTest, RefusesBadRedirects) {
    // Each row holds a path, the Location it answers with and the exact error. The first two have
    // a scheme other than HTTP(S), the third has bytes outside ASCII in the header, and the fourth
    // has a port above 65535.
    const std::tuple<const char*, const char*, const char*> targets[] = {
        {"/to-ftp", "ftp://127.0.0.1/file", "Downloads require an HTTP(S) URL"},
        {"/to-data", "data:text/plain,hello", "Downloads require an HTTP(S) URL"},
        {"/to-text", "/caf\xc3\xa9",
         "Invalid download redirect: failed to convert header to a str"},
        {"/to-port", "http://127.0.0.1:99999/", "Invalid download redirect: invalid port number"},
    };
    for (const auto& [path, target, error] : targets) {
        // Copied to a string that the handler can capture by value; a C++17 lambda cannot capture
        // a name from a structured binding.
        std::string location = target;
        server.on(path, [location](SoupServerMessage* message, const std::string&) {
            TestServer::redirect(message, 302, location);
        });
        window->scripts.clear();
        Status status = download(server.url(path), "x.txt");
        ASSERT_FALSE(status) << path;
        EXPECT_EQ(status.error(), error);
        EXPECT_EQ(window->scripts.back(), kFailedToast);
    }
    EXPECT_TRUE(folder.entries().empty());
}

TEST_F(DownloadFileTest, ReportsStatusesAddressesAndClientFailures) {
    server.on("/missing", [](SoupServerMessage* message, const std::string&) {
        TestServer::reply(message, 404, "no");
    });
    // A 302 without a Location gives nothing to follow, so it must end as a failed status and not
    // as a redirect error.
    server.on("/no-location", [](SoupServerMessage* message, const std::string&) {
        soup_server_message_set_status(message, 302, nullptr);
    });
    // 599 has no standard reason phrase, which brings out the placeholder text in the error.
    server.on("/odd", [](SoupServerMessage* message, const std::string&) {
        TestServer::reply(message, 599, "?");
    });
    server.on("/empty", [](SoupServerMessage* message, const std::string&) {
        TestServer::reply(message, 204, "");
    });
    // 299 is the top of the success range and must be accepted like 200.
    server.on("/edge", [](SoupServerMessage* message, const std::string&) {
        TestServer::reply(message, 299, "edge");
    });
    EXPECT_EQ(download(server.url("/missing"), "a").error(),
              "Download failed with HTTP status 404 Not Found");
    EXPECT_EQ(download(server.url("/no-location"), "a").error(),
              "Download failed with HTTP status 302 Found");
    EXPECT_EQ(download(server.url("/odd"), "a").error(),
              "Download failed with HTTP status 599 <unknown status code>");
    EXPECT_EQ(window->scripts.back(), kFailedToast);
    EXPECT_TRUE(folder.entries().empty());

    // The next three fail on the address or the output path, before any request: each shows the
    // start toast and no failure toast.
    window->scripts.clear();
    EXPECT_EQ(download("/relative", "a").error(), "Invalid URL: relative URL without a base");
    EXPECT_EQ(download("http://127.0.0.1:99999/", "a").error(), "Invalid URL: invalid port number");
    // The name has a zero byte in the middle, which no path can hold; the length 3 keeps it in the
    // string.
    EXPECT_EQ(download(server.url("/empty"), std::string("a\0b", 3)).error(),
              "Invalid output path");
    EXPECT_EQ(window->scripts, (std::vector<std::string>{kStartToast, kStartToast, kStartToast}));

    // Nothing is expected to listen on port 1. Only the start of the message is compared, because
    // the reason after it comes from the system; rfind with position 0 can match at the very
    // beginning and nowhere else.
    std::string refused = download("http://127.0.0.1:1/x", "a").error();
    EXPECT_EQ(refused.rfind("error sending request for url (http://127.0.0.1:1/x)", 0), 0u)
        << refused;

    // A success without a body still leaves a file, which is empty.
    ASSERT_TRUE(download(server.url("/empty"), "empty.txt"));
    ASSERT_TRUE(download(server.url("/edge"), "edge.txt"));
    EXPECT_EQ(folder.read("empty.txt"), "");
    EXPECT_EQ(folder.read("edge.txt"), "edge");
}

TEST_F(DownloadFileTest, EarlyFailuresShowTheirToasts) {
    app->download_dir = "relative/dir";
    EXPECT_EQ(download(server.url("/x"), "a").error(),
              "Download directory must be an absolute path or ~/path");
    EXPECT_EQ(window->scripts, (std::vector<std::string>{kStartToast, kCannotSaveToast}));
    // No configured folder at all is a different error from an unusable one.
    app->download_dir.reset();
    EXPECT_EQ(download(server.url("/x"), "a").error(), "Missing app download configuration");

    // A client that could not be built fails every download the same way.
    app->download_dir = folder.path();
    window->scripts.clear();
    std::optional<Status> outcome;
    // Takes the place of download_file so that the test can pass in a failed client; the client's
    // error must reach the callback unchanged.
    download_file_with_client(
        failure<vessa::GObjectPtr<SoupSession>>("Failed to build download HTTP client: no TLS"),
        window, app,
        DownloadFileParams{server.url("/x"), "a", std::nullopt, std::nullopt, std::nullopt},
        [&](Status status) { outcome = status; });
    ASSERT_TRUE(testing::run_until([&] { return outcome.has_value(); }));
    EXPECT_EQ(outcome->error(), "Failed to build download HTTP client: no TLS");
    EXPECT_EQ(window->scripts, (std::vector<std::string>{kStartToast, kFailedToast}));
}

TEST_F(DownloadFileTest, StoresAnEncodedBodyByteForByte) {
    // A real gzip stream, sent as it is with its encoding named.
    const std::string text(20000, 'z');
    GZlibCompressor* compressor = g_zlib_compressor_new(G_ZLIB_COMPRESSOR_FORMAT_GZIP, 9);
    // The stream reads straight from text without copying it, so text must outlive the stream.
    GInputStream* plain = g_memory_input_stream_new_from_data(text.data(), text.size(), nullptr);
    GInputStream* zipped = g_converter_input_stream_new(plain, G_CONVERTER(compressor));
    GOutputStream* sink = g_memory_output_stream_new_resizable();
    // Splicing pulls the plain bytes through the compressor into the sink; closing the sink at the
    // end completes it.
    g_output_stream_splice(sink, zipped, G_OUTPUT_STREAM_SPLICE_CLOSE_TARGET, nullptr, nullptr);
    // The sink owns the buffer, so the bytes are copied out before the sink is released.
    std::string gzipped(
        static_cast<const char*>(g_memory_output_stream_get_data(G_MEMORY_OUTPUT_STREAM(sink))),
        g_memory_output_stream_get_data_size(G_MEMORY_OUTPUT_STREAM(sink)));
    g_object_unref(sink);
    g_object_unref(zipped);
    g_object_unref(plain);
    g_object_unref(compressor);
    // Makes sure the two forms differ; otherwise the comparison at the end could not tell a stored
    // body from a decoded one.
    ASSERT_LT(gzipped.size(), text.size());

    server.on("/z", [gzipped](SoupServerMessage* message, const std::string&) {
        TestServer::reply(message, 200, gzipped, "text/plain");
        // The header invites a client to decode. One that did would save the 20000 bytes of text,
        // not the shorter stream.
        soup_message_headers_replace(soup_server_message_get_response_headers(message),
                                     "Content-Encoding", "gzip");
    });
    ASSERT_TRUE(download(server.url("/z"), "z.txt.gz"));
    EXPECT_EQ(folder.read("z.txt.gz"), gzipped);
}

TEST_F(DownloadFileTest, ABodyCutShortIsAFailureAndLeavesNothing) {
    // Chunk sizes are hexadecimal: 1388 is 4096 + 768 + 128 + 8 = 5000, the number of bytes that
    // follow.
    const std::string chunk = "1388\r\n" + std::string(5000, 'c') + "\r\n";
    const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    struct Case {
        const char* name;
        std::string response;
        std::string error;
    };
    // Three ways to end too early: fewer bytes than Content-Length names, a whole chunk without
    // the closing one of size 0, and a chunk announced as 2710 in hexadecimal, 10000 bytes, of
    // which 5000 arrive.
    const std::vector<Case> cases = {
        {"5,000 of 100,000 bytes",
         "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + std::string(5000, 'x'),
         "Failed to get chunk: error reading response body: "},
        {"chunked without its last chunk", chunked + chunk,
         "Failed to get chunk: error reading response body: the connection closed before the last "
         "chunk"},
        {"chunked, cut inside a chunk", chunked + "2710\r\n" + std::string(5000, 'c'),
         "Failed to get chunk: error reading response body: "},
    };
    for (const Case& c : cases) {
        window->scripts.clear();
        RawServer raw(c.response, 0);
        Status status = download(raw.url("/cut"), "cut.bin");
        ASSERT_FALSE(status) << c.name;
        EXPECT_EQ(status.error().rfind(c.error, 0), 0u) << c.name << ": " << status.error();
        // A body that fails on its way shows no second toast here; the error reaches the caller
        // through the outcome alone.
        EXPECT_EQ(window->scripts, std::vector<std::string>{kStartToast}) << c.name;
        EXPECT_TRUE(folder.entries().empty()) << c.name;
    }
    // None of the cut downloads may be recorded as the last finished one.
    EXPECT_FALSE(app->state->last_download());
}

TEST_F(DownloadFileTest, AChunkedBodyWithItsLastChunkIsComplete) {
    // The closing "0" chunk and the empty line after it mark the end of the body.
    const std::string body = "1388\r\n" + std::string(5000, 'c') + "\r\n0\r\n\r\n";
    // The server keeps the connection, or says it closes it and does.
    RawServer kept("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + body, 60000);
    // The connection stays open after the answer, so the client has to take the last chunk as the
    // end and not wait for the close.
    Status status = download(kept.url("/kept"), "kept.bin");
    ASSERT_TRUE(status) << status.error();
    EXPECT_EQ(folder.read("kept.bin"), std::string(5000, 'c'));

    RawServer closed(
        "HTTP/1.1 200 OK\r\nConnection: close\r\nTransfer-Encoding: chunked\r\n\r\n" + body, 0);
    // Here the connection does close, and after a last chunk that must not count as a body cut
    // short.
    status = download(closed.url("/closed"), "closed.bin");
    ASSERT_TRUE(status) << status.error();
    EXPECT_EQ(folder.read("closed.bin"), std::string(5000, 'c'));
}

TEST_F(DownloadFileTest, ATransferWithoutProgressFails) {
    // Held open until the test ends: only the client's own time-out can end it.
    RawServer raw("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + std::string(1000, 'x'),
                  600000);
    DownloadFileParams params{raw.url("/stall"), "stall.bin", std::nullopt, std::nullopt,
                              std::nullopt};
    std::optional<Status> outcome;
    // Passes in a client made with a short time-out, so that the stall ends soon; 1000 of the
    // 100000 bytes have been sent by then.
    download_file_with_client(make_download_client(1), window, app, params,
                              [&outcome](Status status) { outcome = status; });
    ASSERT_TRUE(testing::run_until([&] { return outcome.has_value(); }));
    ASSERT_FALSE(*outcome);
    EXPECT_EQ(outcome->error().rfind("Failed to get chunk: ", 0), 0u) << outcome->error();
    EXPECT_TRUE(folder.entries().empty());
}

TEST_F(DownloadFileTest, AWriteFailureShowsTheCannotSaveToastAndLeavesNothing) {
    server.on("/big", [](SoupServerMessage* message, const std::string&) {
        TestServer::reply(message, 200, std::string(1 << 20, 'b'));
    });
    struct rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    struct rlimit limited = saved;
    // Only the soft limit goes down, to 65536 bytes, so it can be raised again later. The 1 MiB
    // body runs into it partway. Linux reports error 27 for such a write only if SIGXFSZ is not
    // left at its default action, which ends the process.
    limited.rlim_cur = 64 * 1024;
    setrlimit(RLIMIT_FSIZE, &limited);
    Status status = download(server.url("/big"), "big.bin");
    // The limit holds for the whole process and is restored before the checks, because a failed
    // ASSERT leaves the test at once and later tests would inherit the limit.
    setrlimit(RLIMIT_FSIZE, &saved);
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error(), "Failed to write chunk: File too large (os error 27)");
    EXPECT_EQ(window->scripts, (std::vector<std::string>{kStartToast, kCannotSaveToast}));
    EXPECT_TRUE(folder.entries().empty());
}

TEST_F(DownloadFileTest, ParallelDownloadsOfOneNameGetDistinctCompleteFiles) {
    const std::string body(300 * 1024, 'p');
    server.on("/same", [body](SoupServerMessage* message, const std::string&) {
        TestServer::reply(message, 200, body);
    });
    // A dangling link under the wanted name is taken, and never written through.
    ASSERT_EQ(symlink(folder.file("nowhere").c_str(), folder.file("name.txt").c_str()), 0);
    constexpr int kCount = 30;
    int finished = 0;
    std::vector<std::string> errors;
    // All thirty are started before the loop below waits for them, so they compete for the same
    // name while running side by side.
    for (int i = 0; i < kCount; ++i) {
        DownloadFileParams params{server.url("/same"), "name.txt", std::nullopt, std::nullopt,
                                  std::nullopt};
        download_file(window, app, params, [&](Status status) {
            ++finished;
            if (!status) {
                errors.push_back(status.error());
            }
        });
    }
    ASSERT_TRUE(testing::run_until([&] { return finished == kCount; }, 60));
    // The message is built only when the check fails, so front() is not reached with an empty
    // list.
    EXPECT_TRUE(errors.empty()) << errors.front();
    // The link keeps "name.txt", so the downloads must fill name-1.txt to name-30.txt without a
    // gap.
    std::set<std::string> expected = {"name.txt"};
    for (int i = 1; i <= kCount; ++i) {
        expected.insert("name-" + std::to_string(i) + ".txt");
    }
    EXPECT_EQ(folder.entries(), expected);
    // Two downloads that shared a file would show here as a mixed or short body.
    for (int i = 1; i <= kCount; ++i) {
        EXPECT_EQ(folder.read("name-" + std::to_string(i) + ".txt"), body) << i;
    }
    // The link points at "nowhere"; a file by that name would mean that a download had written
    // through the link.
    EXPECT_FALSE(g_file_test(folder.file("nowhere").c_str(), G_FILE_TEST_EXISTS));
}

TEST_F(DownloadFileTest, SendsCookiesUserAgentAndReferrerPerHop) {
    // 127.0.0.1 -> localhost (another origin) -> localhost file.
    server.on("/start", [this](SoupServerMessage* message, const std::string&) {
        TestServer::redirect(message, 302, server.url("/next", "localhost"));
    });
    server.on("/next", [](SoupServerMessage* message, const std::string&) {
        TestServer::redirect(message, 307, "/end");
    });
    server.on("/end", [](SoupServerMessage* message, const std::string&) {
        TestServer::reply(message, 200, "end");
    });
    window->url = server.url("/page?q=1");
    // The cookies are listed by origin, with different ones for each host name, so a request that
    // carried the wrong set would show.
    window->cookies[server.url("/")] = {{"a", "1"}, {"b", "2"}};
    window->cookies[server.url("/", "localhost")] = {{"c", "3"}};
    // The page address carries a user, a password and a fragment on purpose; the Referer on the
    // first request must have lost them and kept "/page?q=1".
    Status status =
        download(server.url("/start"), "end.txt",
                 "http://user:pw@127.0.0.1:" + std::to_string(server.port()) + "/page?q=1#frag",
                 "TestAgent/1.0");
    ASSERT_TRUE(status) << status.error();

    auto start = server.requests("/start").at(0);
    EXPECT_EQ(start["cookie"], "a=1; b=2");
    EXPECT_EQ(start["user-agent"], "TestAgent/1.0");
    EXPECT_EQ(start["referer"], server.url("/page?q=1"));
    auto next = server.requests("/next").at(0);
    EXPECT_EQ(next["cookie"], "c=3");
    // Once the request goes to localhost, another origin than the page's, the referrer is cut to
    // "/" of the page's origin, and it stays so on the last hop.
    EXPECT_EQ(next["referer"], server.url("/"));
    auto end = server.requests("/end").at(0);
    EXPECT_EQ(end["referer"], server.url("/"));

    // A user agent that cannot be a header value is left out.
    ASSERT_TRUE(download(server.url("/end"), "again.txt", std::nullopt, "bad\nagent"));
    EXPECT_EQ(server.requests("/end").at(1).count("user-agent"), 0u);
    // No page address was passed this time, so no Referer is sent, although the window still has
    // its url.
    EXPECT_EQ(server.requests("/end").at(1).count("referer"), 0u);
}

TEST_F(DownloadFileTest, RefusesAnUntrustedCertificate) {
    // A self-signed certificate made for this run only.
    std::string key = folder.file("key.pem");
    std::string cert = folder.file("cert.pem");
    std::string command =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
        "-keyout '" +
        key + "' -out '" + cert + "' 2>/dev/null";
    // Needs the openssl program on the machine; without it the test stops here.
    ASSERT_EQ(system(command.c_str()), 0);
    GError* error = nullptr;
    GTlsCertificate* certificate =
        g_tls_certificate_new_from_files(cert.c_str(), key.c_str(), &error);
    ASSERT_NE(certificate, nullptr) << error->message;
    // The certificate has been read into memory, and both files must go so that the folder is
    // empty again for the last check.
    unlink(key.c_str());
    unlink(cert.c_str());
    SoupServer* tls = soup_server_new("tls-certificate", certificate, nullptr);
    g_object_unref(certificate);
    // A null path makes this handler answer for every address on the server.
    soup_server_add_handler(
        tls, nullptr,
        +[](SoupServer*, SoupServerMessage* message, const char*, GHashTable*, gpointer) {
            TestServer::reply(message, 200, "secret");
        },
        nullptr, nullptr);
    // Port 0 lets the system pick a free one, which is why the address is read back from the
    // server below.
    ASSERT_TRUE(
        soup_server_listen_local(tls, 0,
                                 static_cast<SoupServerListenOptions>(SOUP_SERVER_LISTEN_IPV4_ONLY |
                                                                      SOUP_SERVER_LISTEN_HTTPS),
                                 &error));
    GSList* uris = soup_server_get_uris(tls);
    std::string url =
        "https://127.0.0.1:" + std::to_string(g_uri_get_port(static_cast<GUri*>(uris->data))) +
        "/file";
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));

    Status status = download(url, "secret.txt");
    // The server is stopped before the checks, since a failed ASSERT would leave the test without
    // reaching the clean-up.
    soup_server_disconnect(tls);
    g_object_unref(tls);
    ASSERT_FALSE(status);
    // The message must name the address asked for; the TLS reason that follows is the library's
    // own wording and is not compared.
    EXPECT_EQ(status.error().rfind("error sending request for url (" + url + "): ", 0), 0u)
        << status.error();
    EXPECT_EQ(window->scripts.back(), kFailedToast);
    EXPECT_TRUE(folder.entries().empty());
}

TEST_F(DownloadFileTest, GoesThroughTheProxyTheEnvironmentNames) {
    // The proxy is this test's server: it sees the full address and answers.
    server.on("/via-proxy", [](SoupServerMessage* message, const std::string&) {
        TestServer::reply(message, 200, "proxied");
    });
    // Points the proxy variable at the fixture's server for this one download.
    g_setenv("http_proxy", server.url("").c_str(), TRUE);
    // The .test domain is reserved and has no public hosts, so the download can succeed only
    // through the proxy.
    Status status = download("http://downloads.example.test/via-proxy", "proxied.txt");
    // Taken back before the checks, so that a failure here does not send later downloads through a
    // server that is gone.
    g_unsetenv("http_proxy");
    ASSERT_TRUE(status) << status.error();
    EXPECT_EQ(folder.read("proxied.txt"), "proxied");
    // The Host header names the site asked for, although the connection went to the proxy.
    EXPECT_EQ(server.requests("/via-proxy").at(0).at("host"), "downloads.example.test");
}

}  // namespace
}  // namespace kezo

int main(int argc, char** argv) {
    // Loopback servers only: a proxy of the machine's must not stand in between.
    for (const char* name :
         {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"}) {
        g_unsetenv(name);
    }
    // GTK takes its own options out of the arguments before the test library reads the rest.
    gtk_init(&argc, &argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
