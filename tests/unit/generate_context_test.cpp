/*
 * Checks the application context that is built in: its configuration, package data, assets and
 * icons, and the thread it is created on. The context is generated on a dedicated named thread
 * that is joined before the call returns, so the tests can read the results directly. The
 * configuration exists both as a literal and as JSON text, and one test compares the two field by
 * field.
 */
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "context/built_in.h"
#include "context/context_thread.h"
#include "context/generate_context.h"
#include "startup/startup_config.h"
#include "vessa/app_config.h"

namespace {

// Pixels lie row by row with four bytes each, alpha last. In an image 512 wide, x 1 and y 2 give
// (2 * 512 + 1) * 4 + 3 = 4103. The row is widened to size_t before multiplying, so the product is
// not limited to 32 bits. Coordinates are not checked and must lie inside the image.
std::uint8_t alpha_at(const vessa::IconImage& icon, std::uint32_t x, std::uint32_t y) {
    return icon.rgba[(std::size_t{y} * icon.width + x) * 4 + 3];
}

TEST(GenerateContext, CarriesTheConfigurationPackageAndAssets) {
    vessa::Context context = kezo::generate_context_on_thread(kezo::context::built_in_assets());

    const vessa::AppConfig& config = context.app_config;
    EXPECT_EQ(config.product_name, "ombel-hollen");
    EXPECT_EQ(config.main_binary_name, "kezo-ombel-hollen");
    EXPECT_EQ(config.version, "1.0.0");
    EXPECT_EQ(config.identifier, "com.kezo.a0a8705");
    EXPECT_EQ(config.frontend_dist, "../dist");
    EXPECT_FALSE(config.global_page_api);
    EXPECT_FALSE(config.content_security_policy.has_value());
    EXPECT_TRUE(config.headers.empty());
    EXPECT_EQ(config.bundle_icons, std::vector<std::string>{"png/ombel-hollen_512.png"});
    ASSERT_TRUE(config.tray_icon.has_value());
    EXPECT_EQ(config.tray_icon->id, "kezo-tray");
    EXPECT_EQ(config.tray_icon->icon_path, "png/vorple_512.png");

    const vessa::PackageMetadata& package = context.package_info;
    EXPECT_EQ(package.name, "ombel-hollen");
    // The configuration holds the version as text and the package holds it parsed, so the text is
    // parsed here before comparing.
    EXPECT_EQ(package.version, vessa::parse_version("1.0.0").value());
    EXPECT_TRUE(package.version.pre.empty());
    EXPECT_TRUE(package.version.build.empty());
    EXPECT_EQ(package.module_name, "kezo");
    EXPECT_FALSE(package.authors.empty());
    EXPECT_FALSE(package.description.empty());

    // ASSERT ends the test on a null pointer, which the next line would dereference.
    ASSERT_NE(context.assets, nullptr);
    EXPECT_EQ(context.assets->iterate().size(), kezo::context::built_in_assets().iterate().size());
}

// A changed name, version, identifier or icon list has to be entered in both the literal and the
// JSON text, or this test fails.
TEST(GenerateContext, LiteralAgreesWithTheConfigurationText) {
    auto text = vessa::read_app_config(kezo::compiled_vessa_json());
    ASSERT_TRUE(text.ok()) << text.error();
    vessa::AppConfig literal = kezo::app_config_literal();
    EXPECT_EQ(literal.product_name, text->product_name);
    EXPECT_EQ(literal.main_binary_name, text->main_binary_name);
    EXPECT_EQ(literal.version, text->version);
    EXPECT_EQ(literal.identifier, text->identifier);
    EXPECT_EQ(literal.frontend_dist, text->frontend_dist);
    EXPECT_EQ(literal.bundle_icons, text->bundle_icons);
    // The tray block lives in the literal only.
    EXPECT_FALSE(text->tray_icon.has_value());
    EXPECT_TRUE(literal.tray_icon.has_value());
}

TEST(GenerateContext, IconsAreDecoded512Squares) {
    std::optional<vessa::IconImage> window = kezo::context::built_in_window_icon();
    std::optional<vessa::IconImage> tray = kezo::context::built_in_tray_icon();
    // The icon files may be absent from the source tree. The test is then skipped before it
    // demands that the icons have a value.
    if (!std::filesystem::exists(KEZO_SOURCE_DIR "/png/ombel-hollen_512.png") ||
        !std::filesystem::exists(KEZO_SOURCE_DIR "/png/vorple_512.png")) {
        GTEST_SKIP() << "the icons are not in png/ yet";
    }
    ASSERT_TRUE(window.has_value());
    ASSERT_TRUE(tray.has_value());
    for (const vessa::IconImage* icon : {&*window, &*tray}) {
        EXPECT_EQ(icon->width, 512u);
        EXPECT_EQ(icon->height, 512u);
        // 512 * 512 pixels of four bytes make 1048576.
        EXPECT_EQ(icon->rgba.size(), 1048576u);
    }
    std::size_t window_not_opaque = 0;
    std::size_t tray_clear = 0;
    std::size_t tray_partial = 0;
    // Starting at 3 in steps of 4 visits the alpha bytes only. One index serves both images, which
    // relies on their equal size. Each comparison adds 0 or 1 to its count.
    for (std::size_t i = 3; i < window->rgba.size(); i += 4) {
        window_not_opaque += window->rgba[i] != 255;
        tray_clear += tray->rgba[i] == 0;
        tray_partial += tray->rgba[i] != 0 && tray->rgba[i] != 255;
    }
    EXPECT_EQ(window_not_opaque, 0u);
    // The tray picture has to leave its corners fully transparent, while the window icon has no
    // transparent pixel at all.
    for (auto [x, y] : {std::pair{0u, 0u}, {511u, 0u}, {0u, 511u}, {511u, 511u}}) {
        EXPECT_EQ(alpha_at(*tray, x, y), 0) << x << "," << y;
    }
    EXPECT_GT(tray_clear, 0u);
    // Values strictly between 0 and 255 show that the alpha channel is graded and not just an
    // on-off mask.
    EXPECT_GT(tray_partial, 0u);
    // Some pixel is fully opaque: the picture itself.
    EXPECT_EQ(alpha_at(*tray, 256, 256), 255);
}

// Set by a thread-local destructor: those run as the thread exits, so a
// joined thread has run them before the join returns.
std::atomic<bool> context_thread_exited{false};

// Its destructor is the signal: one thread-local instance reports the moment its thread ends.
struct ExitWitness {
    ~ExitWitness() { context_thread_exited = true; }
};

TEST(GenerateContext, CreationThreadHasItsNameAndStackAndIsJoined) {
    // The other thread writes these locals without a lock. The join orders those writes before the
    // reads below.
    std::string name;
    std::size_t stack = 0;
    pid_t thread_id = 0;
    // Cleared first, so that a repeated run in the same process cannot pass on the value left by
    // the previous one.
    context_thread_exited = false;
    const bool ran = kezo::run_on_context_thread([&] {
        // A thread-local inside a function is constructed when its declaration is reached on that
        // thread, so the witness belongs to the new thread and not to the caller.
        thread_local ExitWitness witness;
        (void)witness;
        // Linux limits a thread name to 16 bytes with its terminator, so 32 are enough.
        char buffer[32] = {};
        pthread_getname_np(pthread_self(), buffer, sizeof buffer);
        name = buffer;
        pthread_attr_t attributes;
        // Reads the attributes of the running thread, not the defaults for new ones. They have to
        // be destroyed after use, as they may own memory.
        pthread_getattr_np(pthread_self(), &attributes);
        pthread_attr_getstacksize(&attributes, &stack);
        pthread_attr_destroy(&attributes);
        thread_id = static_cast<pid_t>(syscall(SYS_gettid));
    });
    ASSERT_TRUE(ran);
    EXPECT_EQ(name, kezo::context_thread_name);
    EXPECT_EQ(stack, 8u * 1024 * 1024);
    // Different kernel thread ids prove that the work was not simply run on the calling thread.
    EXPECT_NE(thread_id, static_cast<pid_t>(syscall(SYS_gettid)));
    // Joined before returning: the thread has finished exiting.
    EXPECT_TRUE(context_thread_exited);
}

}  // namespace
