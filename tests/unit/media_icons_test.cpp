// The committed icons: sizes, pixel format and transparency.
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace media_test {
namespace {

// Pixels are stored row by row, four bytes each in the order red, green, blue, alpha. In a
// 512-wide image the alpha of x=1, y=2 is at (2 * 512 + 1) * 4 + 3 = 4103. Neither accessor checks
// its range.
struct Image {
    uint32_t width = 0, height = 0;
    int bit_depth = 0, colour_type = 0;
    std::vector<uint8_t> rgba;
    uint8_t alpha(uint32_t x, uint32_t y) const { return rgba[(y * width + x) * 4 + 3]; }
    const uint8_t* pixel(uint32_t x, uint32_t y) const { return &rgba[(y * width + x) * 4]; }
};

// A file that cannot be opened as PNG records a test failure and gives an empty image with zero
// sizes, so loops over its width and height do nothing.
Image load(const std::string& relative) {
    std::string path = std::string(KEZO_SOURCE_DIR) + "/" + relative;
    Image img;
    png_image png{};
    // libpng's simplified API requires the caller to set the version before the first read call.
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        ADD_FAILURE() << path << ": " << png.message;
        return img;
    }
    // The header's own format, before any conversion.
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        // The 8-byte signature, 4-byte chunk length, 4-byte type, width and height take up 24
        // bytes, which puts bit depth at offset 24 and colour type at 25.
        unsigned char ihdr[26];
        if (std::fread(ihdr, 1, sizeof ihdr, f) == sizeof ihdr) {
            img.bit_depth = ihdr[24];
            img.colour_type = ihdr[25];
        }
        std::fclose(f);
    }
    // Must be set before the size is computed and the pixels are read, since both follow the
    // requested format. A file of another format would be converted, which is why the raw header
    // is read separately.
    png.format = PNG_FORMAT_RGBA;
    img.width = png.width;
    img.height = png.height;
    img.rgba.resize(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, img.rgba.data(), 0, nullptr)) {
        ADD_FAILURE() << path << ": " << png.message;
    }
    return img;
}

TEST(Icons, SizesAndFormat) {
    struct Case {
        const char* file;
        uint32_t size;
    } cases[] = {
        {"png/ombel-hollen_512.png", 512},
        {"png/vorple_512.png", 512},
        {"dist/ombel_icon_8bit.png", 147},
    };
    for (const Case& c : cases) {
        Image img = load(c.file);
        EXPECT_EQ(img.width, c.size) << c.file;
        EXPECT_EQ(img.height, c.size) << c.file;
        EXPECT_EQ(img.bit_depth, 8) << c.file;
        EXPECT_EQ(img.colour_type, PNG_COLOR_TYPE_RGB_ALPHA) << c.file;
        EXPECT_EQ(img.rgba.size(), size_t{c.size} * c.size * 4) << c.file;
    }
}

TEST(Icons, WindowIconsAreFullyOpaque) {
    for (const char* file : {"png/ombel-hollen_512.png", "dist/ombel_icon_8bit.png"}) {
        Image img = load(file);
        size_t see_through = 0;
        for (uint32_t y = 0; y < img.height; y++) {
            for (uint32_t x = 0; x < img.width; x++) {
                // The comparison adds 0 or 1, so this counts the pixels that are not fully opaque.
                see_through += img.alpha(x, y) != 255;
            }
        }
        EXPECT_EQ(see_through, 0u) << file;
    }
}

// The page icon is the window icon's picture: each of its 3-pixel cells has
// the colour of the matching 10-pixel cell of the large one.
TEST(Icons, PageIconIsTheWindowIconsPicture) {
    Image big = load("png/ombel-hollen_512.png");
    Image small = load("dist/ombel_icon_8bit.png");
    // Stops the test on a wrong size, because the fixed coordinates below would otherwise read
    // outside the pixel data.
    ASSERT_EQ(big.width, 512u);
    ASSERT_EQ(small.width, 147u);
    size_t differ = 0, colours_seen = 0;
    std::vector<uint32_t> seen;
    // The small icon is 49 cells of 3 pixels, 147 in all. The large one is 49 cells of 10 with an
    // 11-pixel border on each side: 11 + 490 + 11 = 512.
    for (uint32_t cy = 0; cy < 49; cy++) {
        for (uint32_t cx = 0; cx < 49; cx++) {
            // Samples the middle of each cell, away from its edges. The last cell, 48, is read at
            // 145 in the small icon and at 496 in the large one.
            const uint8_t* a = small.pixel(cx * 3 + 1, cy * 3 + 1);
            const uint8_t* b = big.pixel(11 + cx * 10 + 5, 11 + cy * 10 + 5);
            differ += a[0] != b[0] || a[1] != b[1] || a[2] != b[2];
            // Packs the three colour bytes into one number so that distinct colours can be
            // compared and counted.
            uint32_t key = a[0] << 16 | a[1] << 8 | a[2];
            if (std::find(seen.begin(), seen.end(), key) == seen.end()) {
                seen.push_back(key);
                colours_seen++;
            }
        }
    }
    EXPECT_EQ(differ, 0u);
    EXPECT_GT(colours_seen, 20u) << "a drawing, not a flat fill";
}

// Counts fully opaque pixels whose channels each lie within the tolerance. The bytes are promoted
// to int before subtracting, so differences can be negative without wrapping: 0x2f with tolerance
// 12 accepts 35 to 59.
size_t count_near(const Image& img, uint8_t r, uint8_t g, uint8_t b, int tolerance) {
    size_t n = 0;
    for (size_t i = 0; i < img.rgba.size(); i += 4) {
        n += img.rgba[i + 3] == 255 && std::abs(img.rgba[i] - r) <= tolerance &&
             std::abs(img.rgba[i + 1] - g) <= tolerance &&
             std::abs(img.rgba[i + 2] - b) <= tolerance;
    }
    return n;
}

// What a player should recognise: the pale snow field all round, the blue
// scarf and the brown fur; the cup's dark lid and brown sleeve on white.
TEST(Icons, PicturesShowWhatTheyShould) {
    Image ombel = load("png/ombel-hollen_512.png");
    for (auto [x, y] : {std::pair{0u, 0u}, {511u, 0u}, {0u, 511u}, {511u, 511u}}) {
        const uint8_t* p = ombel.pixel(x, y);
        EXPECT_GT(p[0], 190) << x << "," << y;
        EXPECT_GE(p[2], p[0]) << "pale blue-white at " << x << "," << y;
    }
    EXPECT_GT(count_near(ombel, 0x2f, 0x6f, 0xe0, 12), 2000u) << "blue scarf";
    EXPECT_GT(count_near(ombel, 0x7a, 0x4e, 0x2d, 12), 10000u) << "brown fur";

    Image cup = load("png/vorple_512.png");
    EXPECT_GT(count_near(cup, 0x2b, 0x2d, 0x36, 16), 5000u) << "dark lid";
    EXPECT_GT(count_near(cup, 0x94, 0x60, 0x2f, 16), 10000u) << "brown sleeve";
    // Tolerance 0 accepts pure white only, and the bound is about 15 percent of the 262144 pixels.
    EXPECT_GT(count_near(cup, 0xff, 0xff, 0xff, 0), 40000u) << "white square";
}

TEST(Icons, TrayIconIsARoundedSquareWithSoftEdges) {
    Image img = load("png/vorple_512.png");
    ASSERT_EQ(img.width, 512u);
    // The four corners, then two points on row 60 mirrored about the centre (60 + 451 = 511). They
    // are clear while the middle of the same row is opaque, which shows that the corners are
    // rounded.
    for (auto [x, y] :
         {std::pair{0u, 0u}, {511u, 0u}, {0u, 511u}, {511u, 511u}, {60u, 60u}, {451u, 60u}}) {
        EXPECT_EQ(img.alpha(x, y), 0) << x << "," << y;
    }
    EXPECT_EQ(img.alpha(256, 256), 255);
    EXPECT_EQ(img.alpha(256, 60), 255);  // inside the square's top edge
    size_t clear = 0, partial = 0;
    for (uint32_t y = 0; y < 512; y++) {
        for (uint32_t x = 0; x < 512; x++) {
            uint8_t a = img.alpha(x, y);
            clear += a == 0;
            partial += a > 0 && a < 255;
        }
    }
    EXPECT_GT(clear, 40000u);
    // Many in-between alpha values show that the outline is smoothed; a hard-edged shape would
    // have none.
    EXPECT_GT(partial, 1000u);
    // Partly transparent pixels lie only near the square's outline.
    for (uint32_t y = 80; y < 432; y++) {
        for (uint32_t x = 80; x < 432; x++) {
            // An assertion rather than an expectation, so a bad icon reports its first wrong pixel
            // and not up to 352 * 352 of them.
            ASSERT_EQ(img.alpha(x, y), 255) << x << "," << y;
        }
    }
}

}  // namespace
}  // namespace media_test
