/*
 * Follows a download's body from a file without a visible name to its final place, and checks how
 * names are held meanwhile. A PartialFile is created in the target folder, written, finished, and
 * then either published under a free name or discarded. Reservations keep two running downloads of
 * one application from choosing the same path before either exists on disk. The last test covers
 * the name picked for downloads the web engine starts.
 */
#include <sys/stat.h>
#include <unistd.h>
#include "support/scratch_folder.h"

#include <fstream>
#include <set>

#include <dirent.h>
#include <glib.h>
#include <gtest/gtest.h>

#include "app/download/download_file_store.h"
#include "app/download/download_reservations.h"
#include "app/download/engine_download.h"

namespace kezo {
namespace {

using Folder = testing_support::ScratchFolder;

// Gives back an open, still unfinished file that owns its data, so it is moved out. EXPECT is used
// because ASSERT returns without a value and does not compile in a function that has to return
// one.
PartialFile written(const Folder& folder, const std::string& text) {
    Result<PartialFile> file = PartialFile::create(folder.path());
    EXPECT_TRUE(file) << file.error();
    EXPECT_TRUE(file->write(text.data(), text.size()));
    return std::move(file.value());
}

TEST(PartialFile, IsInvisibleUntilPublishedUnderAFreeName) {
    Folder folder;
    std::ofstream(folder.file("report.pdf")) << "mine";
    // A dangling link occupies report-1.pdf. Publishing has to step over it, and must not write
    // through it into gone.
    ASSERT_EQ(symlink(folder.file("gone").c_str(), folder.file("report-1.pdf").c_str()), 0);
    PartialFile file = written(folder, "new body");
    // While being written the body has no entry in the folder, so a half-finished download is not
    // seen there.
    EXPECT_EQ(folder.entries(), (std::set<std::string>{"report.pdf", "report-1.pdf"}));
    ASSERT_TRUE(file.finish_writing());
    // The wanted name is taken by a file and -1 by the link, so the result is report-2.pdf and the
    // existing file is left alone.
    Result<std::string> path =
        file.publish(std::make_shared<DownloadReservations>(), folder.file("report.pdf"), 100);
    ASSERT_TRUE(path) << path.error();
    EXPECT_EQ(path.value(), folder.file("report-2.pdf"));
    EXPECT_EQ(folder.entries(),
              (std::set<std::string>{"report.pdf", "report-1.pdf", "report-2.pdf"}));
    std::ifstream in(path.value());
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "new body");
    // Had the body gone through the link, its target would exist now.
    EXPECT_FALSE(g_file_test(folder.file("gone").c_str(), G_FILE_TEST_EXISTS));
}

// Covers three ways to end without a result: destruction while still writing, discarding after
// finishing, and discarding after publishing has failed.
TEST(PartialFile, DiscardedOrGivenUpLeavesNothing) {
    Folder folder;
    { PartialFile dropped = written(folder, "abandoned"); }
    PartialFile discarded = written(folder, "cancelled");
    ASSERT_TRUE(discarded.finish_writing());
    EXPECT_FALSE(folder.entries().empty());  // the finished file has a hidden name now
    ASSERT_TRUE(discarded.discard(nullptr));
    EXPECT_TRUE(folder.entries().empty());

    // Every name taken: at the numeric limit the search gives up.
    std::ofstream(folder.file("x-4294967295.txt")) << "taken";
    PartialFile limited = written(folder, "body");
    ASSERT_TRUE(limited.finish_writing());
    Result<std::string> path = limited.publish(std::make_shared<DownloadReservations>(),
                                               folder.file("x-4294967295.txt"), 100);
    ASSERT_FALSE(path);
    EXPECT_EQ(path.error(), "no free download filename");
    // A failed publish does not use up the file, so the caller still has to discard it to leave
    // only the name that was there before.
    ASSERT_TRUE(limited.discard(nullptr));
    EXPECT_EQ(folder.entries(), std::set<std::string>{"x-4294967295.txt"});
}

TEST(PartialFile, CreationErrorsAreSystemTexts) {
    Result<PartialFile> file = PartialFile::create("/nonexistent-kezo-folder");
    ASSERT_FALSE(file);
    // The text is the system's message for the error followed by its number, here 2 for a missing
    // folder.
    EXPECT_EQ(file.error(), "No such file or directory (os error 2)");
}

TEST(ReservedPath, HeldNamesAreNotHandedOutTwiceWithinOneApplication) {
    Folder folder;
    auto reservations = std::make_shared<DownloadReservations>();
    ReservedPath first = reserve_free_download_path(reservations, folder.file("photo.png"));
    // Nothing is on disk yet; photo.png is refused only because the first hold still has it.
    ReservedPath second = reserve_free_download_path(reservations, folder.file("photo.png"));
    EXPECT_EQ(first.path(), folder.file("photo.png"));
    EXPECT_EQ(second.path(), folder.file("photo-1.png"));
    // Releasing makes the name available again at once, although the second hold on photo-1.png
    // goes on.
    first.release();
    EXPECT_EQ(reserve_free_download_path(reservations, folder.file("photo.png")).path(),
              folder.file("photo.png"));

    // Another application's downloads hold names of their own.
    auto other = std::make_shared<DownloadReservations>();
    // The first set still holds photo-1.png, yet this one gives it out, since each set knows only
    // its own names.
    EXPECT_EQ(reserve_free_download_path(other, folder.file("photo-1.png")).path(),
              folder.file("photo-1.png"));

    // A hold outlives the application's own reference to its set.
    ReservedPath kept = reserve_free_download_path(other, folder.file("photo.png"));
    other.reset();
    // Releasing must work after the application has let go of its set, as a download can end later
    // than that.
    kept.release();
    EXPECT_FALSE(kept.held());
}

// Stands in for an application without settings, windows or download state, so the chosen name can
// depend only on the arguments passed in the test below.
class NoWindows : public DownloadApp {
  public:
    std::optional<std::string> download_dir_setting() override { return std::nullopt; }
    std::shared_ptr<DownloadState> download_state() override { return nullptr; }
    std::shared_ptr<DownloadWindow> window_for_label(const std::string&) override {
        return nullptr;
    }
    std::optional<std::string> label_of(WebKitWebView*) override { return std::nullopt; }
};

TEST(EngineDownloadDestination, NameFromTheEngineTheAddressOrDownload) {
    Folder folder;
    NoWindows app;
    Result<std::string> dir(folder.path());
    struct Case {
        const char* address;
        std::optional<std::string> suggested;
        const char* expected;
    };
    // A suggested name wins if it is non-empty valid UTF-8, and is cleaned like other names:
    // sub/../name.txt gives name.txt. Otherwise the last part of the address path is used, without
    // its query and with escapes such as %20 left as they are. The byte \xff is not valid UTF-8,
    // so that row falls back to f. Addresses of the blob and data kind offer no name and give
    // download.
    const Case cases[] = {
        {"https://h/x.png", std::string("pic.png"), "pic.png"},
        {"https://h/a%20b.png?x=1", std::nullopt, "a%20b.png"},
        {"https://h/a%20b.png", std::string(""), "a%20b.png"},
        {"blob:https://h/1234", std::nullopt, "download"},
        {"data:text/plain,hi", std::nullopt, "download"},
        {"https://h/dir/", std::string("  sub/../name.txt "), "name.txt"},
        {"https://h/f", std::string("\xff.bin"), "f"},
    };
    for (const Case& c : cases) {
        Result<ReservedPath> chosen =
            choose_engine_download_destination(app, std::nullopt, dir, c.address, c.suggested);
        ASSERT_TRUE(chosen) << c.address;
        // Two names occur twice in the table and still come back without a number, so a choice
        // made in an earlier pass must not block a later one.
        EXPECT_EQ(chosen->path(), folder.file(c.expected)) << c.address;
    }
    // The folder is handed over as a result, so its error has to come out unchanged and not be
    // replaced by a path.
    Result<ReservedPath> refused = choose_engine_download_destination(
        app, std::string("kezo"), failure<std::string>("unknown path"), "https://h/f",
        std::nullopt);
    EXPECT_EQ(refused.error(), "unknown path");
}

}  // namespace
}  // namespace kezo
