/*
 * Checks that the installed GLib log writer puts its prefix on every line written to standard
 * error, by pointing that descriptor at a scratch file while messages are logged.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include <glib.h>
#include <gtest/gtest.h>

#include "support/scratch_folder.h"
#include "vessa/log.h"

namespace {

using kezo::testing_support::ScratchFolder;

// Runs `emit` with standard error sent to a file and returns what was written.
template <typename Emit>
std::string captured_stderr(const ScratchFolder& folder, Emit emit) {
    // Flushed before each switch so that buffered text lands on the side it was written for.
    std::fflush(stderr);
    int saved = dup(STDERR_FILENO);
    int file = open(folder.file("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(file, STDERR_FILENO);
    close(file);
    emit();
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    return folder.read("stderr");
}

TEST(LogWriter, EveryLineOfAMessageCarriesThePrefix) {
    vessa::install_log_writer("[Kezo] ");
    ScratchFolder folder;
    std::string written = captured_stderr(folder, [] {
        // The level tag appears on the first line only, the empty line is kept, and the final
        // newline adds no extra line.
        g_log("Gtk", G_LOG_LEVEL_WARNING, "first line\nsecond line\n\nfourth line\n");
        g_log(nullptr, G_LOG_LEVEL_MESSAGE, "single");
    });
    EXPECT_EQ(written,
              "[Kezo] Gtk-WARNING: first line\n"
              "[Kezo] second line\n"
              "[Kezo] \n"
              "[Kezo] fourth line\n"
              "[Kezo] Message: single\n");
}

}  // namespace
