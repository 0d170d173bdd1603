// SVG in the Windows build, which draws none (librsvg is not built for Windows): SVG is still
// told apart from other bytes, and fails Unsupported, so that it is reported as such; what only
// looks like SVG is still no picture at all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "picture/picture.h"
#include "picture/svg.h"
#include "picture/text_fixtures.h"

namespace icogen::picture {
namespace {

using fixtures::bytesOf;
using fixtures::gzip;

const std::string kSvg =
    "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\">"
    "<rect width=\"4\" height=\"4\" fill=\"red\"/></svg>";

TEST(SvgOnWindows, IsToldApartAndRefusedAsUnsupported) {
    EXPECT_FALSE(svgReadable());
    for (const auto& bytes : {bytesOf(kSvg), gzip(bytesOf(kSvg))}) {
        EXPECT_EQ(sniffKind(bytes), Kind::Svg);
        const DecodeResult decoded = decodePicture(bytes);
        ASSERT_FALSE(decoded);
        EXPECT_EQ(decoded.failure, Failure::Unsupported);
        const SvgOpenResult opened = SvgDocument::open(bytes);
        ASSERT_FALSE(opened);
        EXPECT_EQ(opened.failure, Failure::Unsupported);
    }
}

TEST(SvgOnWindows, OtherTextIsStillNoPicture) {
    for (const std::string text : {"<html><svg/></html>", "hello <svg/>", "<svgfoo/>"}) {
        EXPECT_FALSE(sniffKind(bytesOf(text)).has_value()) << text;
        const DecodeResult decoded = decodePicture(bytesOf(text));
        ASSERT_FALSE(decoded) << text;
        EXPECT_EQ(decoded.failure, Failure::NotAPicture) << text;
        const SvgOpenResult opened = SvgDocument::open(bytesOf(text));
        ASSERT_FALSE(opened) << text;
        EXPECT_EQ(opened.failure, Failure::NotAPicture) << text;
    }
}

}  // namespace
}  // namespace icogen::picture
