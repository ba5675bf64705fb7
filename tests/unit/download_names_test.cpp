/*
 * Checks how a download gets its name, its folder and its message to the user. A suggested name is
 * reduced to one plain file name, then numbered until it is free on disk, while the folder comes
 * from a setting or from the desktop's user-dirs file. The file tests use scratch folders and the
 * environment is passed in as a map, so the outcome does not depend on the user's own home or
 * locale.
 */
#include <sys/stat.h>
#include <unistd.h>
#include "support/scratch_folder.h"

#include <fstream>
#include <string>

#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include "app/download/download_dir.h"
#include "app/download/download_names.h"
#include "util/free_name.h"

namespace kezo {
namespace {

using TempFolder = testing_support::ScratchFolder;

TEST(SanitizeDownloadFilename, Cases) {
    // Both slash and backslash separate folders, and the last part that remains is trimmed of
    // outer blanks. Parts that leave no usable name, such as .. or nothing, become download, while
    // three dots are an ordinary name. Blanks and tabs inside a name are kept.
    const std::pair<const char*, const char*> cases[] = {
        {"a/b\\c.txt", "c.txt"},
        {"dir/", "dir"},
        {"  report .pdf  ", "report .pdf"},
        {"x/..", "download"},
        {"/", "download"},
        {"   ", "download"},
        {"", "download"},
        {"...", "..."},
        {"a/\u3000b\u3000/", "b"},  // ideographic spaces are trimmed
        {"tab\there", "tab\there"},
    };
    for (const auto& [given, expected] : cases) {
        EXPECT_EQ(sanitize_download_filename(given), expected) << given;
    }
}

TEST(NextFreeDownloadPath, ContinuesNumbers) {
    TempFolder dir;
    // The number after the last hyphen of the stem is raised by one; without one, -1 is added. It
    // is read as a number, so 007 becomes 8 without padding and +5 becomes 6. In a--1 the first
    // hyphen belongs to the stem. Only the last suffix counts as the extension, and a leading dot
    // does not start one.
    const std::pair<const char*, const char*> cases[] = {
        {"report.pdf", "report-1.pdf"},
        {"photo-7.png", "photo-8.png"},
        {"data-2024.csv", "data-2025.csv"},
        {"my-file.txt", "my-file-1.txt"},
        {"a-007.txt", "a-8.txt"},
        {"notes.", "notes-1."},
        {"a-+5.txt", "a-6.txt"},
        {"a--1.txt", "a--2.txt"},
        {".profile", ".profile-1"},
        {"archive.tar.gz", "archive.tar-1.gz"},
    };
    for (const auto& [taken, expected] : cases) {
        // Files of earlier rows stay in the folder, so a new row must not expect a name that an
        // earlier row has created.
        dir.touch(taken);
        EXPECT_EQ(next_free_download_path(dir.file(taken)), dir.file(expected)) << taken;
    }
    // A name that is not taken comes back without a number.
    EXPECT_EQ(next_free_download_path(dir.file("free.txt")), dir.file("free.txt"));
}

TEST(NextFreeDownloadPath, WalksPastTakenNamesAndStopsAtTheLimit) {
    TempFolder dir;
    dir.touch("r.pdf");
    dir.touch("r-1.pdf");
    dir.touch("r-2.pdf");
    EXPECT_EQ(next_free_download_path(dir.file("r.pdf")), dir.file("r-3.pdf"));

    // 4294967295 is the largest unsigned 32-bit number, so after it there is nothing left to try.
    // The path asked for is then returned even though it is taken, which means a caller cannot
    // take the result as proof of a free name.
    dir.touch("x-4294967294.txt");
    dir.touch("x-4294967295.txt");
    EXPECT_EQ(next_free_download_path(dir.file("x-4294967294.txt")), dir.file("x-4294967294.txt"));
}

TEST(NextFreeDownloadPath, ADanglingLinkIsTaken) {
    TempFolder dir;
    // The link's target does not exist. A check that follows links would call photo.png free, so
    // the link itself has to count.
    ASSERT_EQ(symlink((dir.path() + "/nowhere").c_str(), dir.file("photo.png").c_str()), 0);
    EXPECT_EQ(next_free_download_path(dir.file("photo.png")), dir.file("photo-1.png"));
}

TEST(DownloadToastText, LanguageRule) {
    MapEnvironment none;
    EXPECT_EQ(download_toast_text(0, std::string("zh-TW"), none), "开始下载中~");
    EXPECT_EQ(download_toast_text(3, std::string("zh"), none), "下载失败~");
    // The region alone can select Chinese: en-HK does so despite its English language part.
    EXPECT_EQ(download_toast_text(4, std::string("en-HK"), none), "无法保存到下载目录~");
    EXPECT_EQ(download_toast_text(2, std::string("en-US"), none),
              "Download successful, click to show in folder~");
    // An empty language still counts as given, so the Chinese LANG is not consulted.
    MapEnvironment chinese(std::map<std::string, std::string>{{"LANG", "zh_CN.UTF-8"}});
    EXPECT_EQ(download_toast_text(1, std::string(""), chinese),
              "Download successful, saved to download directory~");
    // LANG is looked at before LC_ALL, so en_US wins here.
    MapEnvironment lang_first({{"LANG", "en_US.UTF-8"}, {"LC_ALL", "zh_CN.UTF-8"}});
    EXPECT_EQ(download_toast_text(0, std::nullopt, lang_first), "Start downloading~");
    MapEnvironment language_only(std::map<std::string, std::string>{{"LANGUAGE", "zh_CN:en"}});
    EXPECT_EQ(download_toast_text(0, std::nullopt, language_only), "开始下载中~");
    // An empty LANG also ends the search: the Chinese LC_ALL behind it has no effect.
    MapEnvironment empty_lang({{"LANG", ""}, {"LC_ALL", "zh_CN"}});
    EXPECT_EQ(download_toast_text(0, std::nullopt, empty_lang), "Start downloading~");
}

TEST(ToastScript, Forms) {
    EXPECT_EQ(toast_script("Download failed~", false), "kezoToast(\"Download failed~\");");
    EXPECT_EQ(toast_script("下载成功，点击在文件夹中显示~", true),
              "kezoToast(\"下载成功，点击在文件夹中显示~\", \"reveal_download\");");
    // The message becomes a script string literal, so a quote inside it has to be escaped or it
    // would end the literal early.
    EXPECT_EQ(toast_script("a\"b", false), "kezoToast(\"a\\\"b\");");
}

TEST(ResolveDownloadDir, Settings) {
    TempFolder home;
    MapEnvironment env({{"HOME", home.path()}, {"XDG_CONFIG_HOME", home.file("cfg")}});
    // Both spellings give the home folder without a trailing slash.
    EXPECT_EQ(resolve_download_dir("~", env).value(), home.path());
    EXPECT_EQ(resolve_download_dir("~/", env).value(), home.path());
    EXPECT_EQ(resolve_download_dir("~/Downloads/app", env).value(), home.file("Downloads/app"));
    // Resolving also creates the folder together with its missing parents.
    EXPECT_TRUE(g_file_test(home.file("Downloads/app").c_str(), G_FILE_TEST_IS_DIR));
    // Removing ~/ leaves /x, which is absolute and would lead out of the home folder.
    EXPECT_EQ(resolve_download_dir("~//x", env).error(),
              "Download directory after ~/ must be relative to the home directory");
    for (const char* bad : {"~user/x", "downloads", "./x"}) {
        EXPECT_EQ(resolve_download_dir(bad, env).error(),
                  "Download directory must be an absolute path or ~/path")
            << bad;
    }
    // The explicit length 8 keeps the zero byte and the b after it. Without it the string would
    // end at /tmp/a and be a valid path.
    EXPECT_EQ(resolve_download_dir(std::string("/tmp/a\0b", 8), env).error(),
              "Download directory must be an absolute path or ~/path");
    EXPECT_EQ(resolve_download_dir(home.file("deep/er/folder"), env).value(),
              home.file("deep/er/folder"));
    // Dot-dot parts are passed on as text and are not folded away.
    EXPECT_EQ(resolve_download_dir("~/../shared", env).value(), home.path() + "/../shared");

    // A regular file stands where a parent folder is needed, so creation fails with the system's
    // own text and number.
    std::ofstream(home.file("blocker")) << "file";
    std::string error = resolve_download_dir(home.file("blocker/sub"), env).error();
    EXPECT_EQ(error, "Cannot create download directory " + home.file("blocker/sub") +
                         ": Not a directory (os error 20)");
}

TEST(ResolveDownloadDir, DesktopFolderFromUserDirs) {
    TempFolder home;
    MapEnvironment env({{"HOME", home.path()}, {"XDG_CONFIG_HOME", home.file("cfg")}});
    g_mkdir_with_parents(home.file("Downloads").c_str(), 0700);
    EXPECT_EQ(resolve_download_dir("", env).error(),
              "unknown path");  // a Downloads folder alone is not enough

    g_mkdir_with_parents(home.file("cfg").c_str(), 0700);
    // An entry that names the home folder itself does not count as a download folder. The
    // temporary stream closes at the end of the statement, so the text is on disk before it is
    // read.
    std::ofstream(home.file("cfg/user-dirs.dirs")) << "# comment\nXDG_DOWNLOAD_DIR=\"$HOME/\"\n";
    EXPECT_EQ(resolve_download_dir("", env).error(), "unknown path");
    // Opening the file again truncates it, so only these two lines remain; the entry for another
    // folder is skipped.
    std::ofstream(home.file("cfg/user-dirs.dirs")) << "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                                   << "XDG_DOWNLOAD_DIR=\"$HOME/Fetched\"\n";
    EXPECT_EQ(resolve_download_dir("", env).value(), home.file("Fetched"));
    EXPECT_TRUE(g_file_test(home.file("Fetched").c_str(), G_FILE_TEST_IS_DIR));
    // A value has to start with $HOME or be absolute.
    std::ofstream(home.file("cfg/user-dirs.dirs")) << "XDG_DOWNLOAD_DIR=\"relative/x\"\n";
    EXPECT_EQ(resolve_download_dir("", env).error(), "unknown path");

    // Without an absolute XDG_CONFIG_HOME the file is looked for under ~/.config.
    MapEnvironment relative_config({{"HOME", home.path()}, {"XDG_CONFIG_HOME", "cfg"}});
    g_mkdir_with_parents(home.file(".config").c_str(), 0700);
    std::ofstream(home.file(".config/user-dirs.dirs"))
        << "XDG_DOWNLOAD_DIR=\"" << home.file("abs") << "\"\n";
    EXPECT_EQ(resolve_download_dir("", relative_config).value(), home.file("abs"));
}

}  // namespace
}  // namespace kezo
