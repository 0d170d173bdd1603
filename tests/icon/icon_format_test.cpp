// The size vocabulary: sizes, their sides and the state record's size codes, the sizes each
// format holds; and the one-image icons patched through it.
#include "icon/icon_format.h"

#include <gtest/gtest.h>

#include "icon/icon_file.h"

namespace icogen::icon {
namespace {

TEST(IconVocabulary, SizesHaveOneSideAndOneCode) {
    const struct {
        IconSize size;
        int side, code;
        IconFormat format;
    } cases[] = {{IconSize::Size16, 16, 1, IconFormat::Size16},
                 {IconSize::Size32, 32, 2, IconFormat::Size32}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.side);
        EXPECT_EQ(side(c.size), c.side);
        EXPECT_EQ(sizeCode(c.size), c.code);
        EXPECT_EQ(sizeOfCode(c.code), c.size);
        EXPECT_EQ(formatOf(c.size), c.format);
    }
    // The record holds 0 before the editor first opens; every code but 1 has always meant 32x32.
    for (int code : {0, 3, -1}) EXPECT_EQ(sizeOfCode(code), IconSize::Size32) << code;
}

TEST(IconVocabulary, FormatsHoldTheirSizes) {
    const struct {
        IconFormat format;
        bool has16, has32;
        IconSize first;
    } cases[] = {{IconFormat::None, false, false, IconSize::Size16},
                 {IconFormat::Size16, true, false, IconSize::Size16},
                 {IconFormat::Size32, false, true, IconSize::Size32},
                 {IconFormat::Dual, true, true, IconSize::Size16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.format));
        EXPECT_EQ(hasSize(c.format, IconSize::Size16), c.has16);
        EXPECT_EQ(hasSize(c.format, IconSize::Size32), c.has32);
        EXPECT_EQ(firstSize(c.format), c.first);
    }
}

// Every pixel made transparent: all colour bytes of the image are cleared, every mask bit of the
// image is set, the headers and a 16-pixel row's padding bytes stay as they were, and the size
// code names the same size.
TEST(PatchWorkIcon, EveryPixelOfEitherSizeIsReachedAndNothingElse) {
    for (IconSize size : {IconSize::Size16, IconSize::Size32}) {
        const int w = side(size);
        SCOPED_TRACE(w);
        const auto t = size == IconSize::Size16 ? template16() : template32();
        ByteBuffer icon(t.begin(), t.end());
        const std::size_t colourEnd = 62 + static_cast<std::size_t>(w) * w * 3;
        for (std::size_t i = 62; i < colourEnd; ++i) icon[i] = 0x5A;
        ByteBuffer byCode = icon;
        const ByteBuffer before = icon;

        for (int y = 1; y <= w; ++y) {
            for (int x = 1; x <= w; ++x) {
                patchWorkIcon(icon, size, x, y, true, 0x00FFFFFF);
                patchWorkIcon(byCode, sizeCode(size), x, y, true, 0x00FFFFFF);
            }
        }
        EXPECT_EQ(icon, byCode);
        ASSERT_EQ(icon.size(), before.size());
        EXPECT_TRUE(std::equal(before.begin(), before.begin() + 62, icon.begin()));
        for (std::size_t i = 62; i < colourEnd; ++i) ASSERT_EQ(icon[i], 0) << i;
        for (int row = 0; row < w; ++row) {
            for (int b = 0; b < 4; ++b) {
                const std::size_t at = colourEnd + static_cast<std::size_t>(row) * 4 + b;
                EXPECT_EQ(icon[at], b < w / 8 ? 0xFF : before[at])
                    << "row " << row << " byte " << b;
            }
        }
    }
}

}  // namespace
}  // namespace icogen::icon
