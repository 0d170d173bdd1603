// The words of the command line and of --list: size lists, and one line per icon image.
#include "cli/size_list.h"

#include <gtest/gtest.h>

#include "cli/modes.h"

namespace icogen::cli {
namespace {

// A valid list is comma-separated decimal numbers from 1 up to the limit, kept in the given order
// ("256,1" stays as written). The rejected forms are an empty item, a space, a sign, a leading
// zero, a duplicate, another separator and overflow. The limit is inclusive: "1024" fails at 256
// but passes at 1024.
TEST(SizeList, ParsesOnlyWellFormedListsUpToTheLimit) {
    using Sizes = std::vector<std::uint32_t>;
    EXPECT_EQ(parseSizeList("16,32,48", 256), (Sizes{16, 32, 48}));
    EXPECT_EQ(parseSizeList("256,1", 256), (Sizes{256, 1}));
    EXPECT_EQ(parseSizeList("1024,512", 1024), (Sizes{1024, 512}));
    for (const char* bad : {"", "16,", ",16", "16,,32", "16 ,32", "+16", "-1", "0", "257", "0016",
                            "016", "16,16", "x", "16;32", "99999999999", "1024"})
        EXPECT_FALSE(parseSizeList(bad, 256)) << '"' << bad << '"';
    // With a limit of 1024, a value one over, ten times over, or written with a leading zero still
    // fails.
    for (const char* bad : {"1025", "10240", "01024"})
        EXPECT_FALSE(parseSizeList(bad, 1024)) << '"' << bad << '"';
}

// A line reads width x height, then "N-bit" only when bitCount is nonzero, then the coding name
// and the byte count. Any problem follows in parentheses.
TEST(ListLine, SaysSizeDepthStorageBytesAndAnyProblem) {
    struct Case {
        picture::IconEntry entry;
        const char* line;
    };
    // Builds an entry. Passing png = true forces the coding to Png, whatever coding argument is
    // given.
    auto entry = [](std::uint64_t w, std::uint64_t h, std::uint32_t bits, bool png,
                    std::uint64_t bytes, std::optional<picture::Failure> problem = {},
                    picture::IconData coding = picture::IconData::Bitmap) {
        picture::IconEntry e;
        e.width = w;
        e.height = h;
        e.bitCount = bits;
        e.png = png;
        e.coding = png ? picture::IconData::Png : coding;
        e.byteSize = bytes;
        e.problem = problem;
        return e;
    };
    // A bitCount of 0 drops the depth word, as the "48x48 BMP 10 bytes" case shows. Corrupt shows
    // as "(corrupt)" and Unsupported as "(unsupported variant)".
    const Case cases[] = {
        {entry(16, 16, 32, false, 1128), "16x16 32-bit BMP 1128 bytes"},
        {entry(32, 16, 32, false, 4264), "32x16 32-bit BMP 4264 bytes"},
        {entry(256, 256, 32, true, 9000), "256x256 32-bit PNG 9000 bytes"},
        {entry(48, 48, 0, false, 10), "48x48 BMP 10 bytes"},
        {entry(32, 32, 0, false, 4264, picture::Failure::Corrupt),
         "32x32 BMP 4264 bytes (corrupt)"},
        // .icns images.
        {entry(16, 16, 32, false, 130, {}, picture::IconData::RunLength),
         "16x16 32-bit RLE 130 bytes"},
        {entry(256, 256, 0, false, 15311, picture::Failure::Unsupported,
               picture::IconData::Jpeg2000),
         "256x256 JPEG 2000 15311 bytes (unsupported variant)"},
    };
    for (const Case& c : cases) EXPECT_EQ(describeEntry(c.entry), c.line);
}

}  // namespace
}  // namespace icogen::cli
