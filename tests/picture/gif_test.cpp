// GIF decoding: the first image on its logical screen, transparency, colour tables, clipping,
// interlacing, reduction, cut-short and oversized files. Fixtures are written with giflib here.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "picture/corpus.h"
#include "picture/decoders.h"
#include "picture/picture.h"

namespace icogen::picture {
namespace {

using Bytes = std::vector<std::uint8_t>;

// One image of a fixture file, as writeGif emits it. left, top, width and height are in screen
// pixels and may reach past the screen.
struct Frame {
    int left = 0, top = 0, width = 0, height = 0;
    bool interlaced = false;
    std::vector<std::uint8_t> indices;  // rows top-down, whatever the interlacing
    std::vector<GifColorType> localMap;
    // A negative value writes no Graphics Control Extension for this frame.
    int transparent = -1;  // a Graphics Control Extension naming it goes before the frame
};

// The whole fixture: the logical screen size, a global colour table that is left out when empty,
// and the frames in file order.
struct GifPlan {
    int width = 0, height = 0;
    std::vector<GifColorType> globalMap;
    std::vector<Frame> frames;
};

// Colour table indexed 0 red, 1 green, 2 blue, 3 white. This is the same order in which indicesOf
// maps the letters R, G, B and W.
const std::vector<GifColorType> kRgbw = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};

// giflib's output callback. EGifOpen stores the Bytes pointer in UserData, and returning the full
// length tells giflib every byte was taken.
int appendToVector(GifFileType* gif, const GifByteType* data, int length) {
    auto* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

// Frame indices "RGB/BWR" in the order R, G, B, W = 0, 1, 2, 3 (and digits as themselves).
std::vector<std::uint8_t> indicesOf(const std::string& rows) {
    static const std::map<char, std::uint8_t> letters = {{'R', 0}, {'G', 1}, {'B', 2}, {'W', 3}};
    std::vector<std::uint8_t> out;
    for (char ch : rows) {
        // '/' only separates rows for the reader. The indices come out as one flat top-down list,
        // so the frame's width decides where rows break.
        if (ch == '/') continue;
        out.push_back(letters.count(ch) ? letters.at(ch) : static_cast<std::uint8_t>(ch - '0'));
    }
    return out;
}

// Writes the plan through giflib so that fixtures are real encoder output. EGifSetGifVersion(gif,
// true) asks for GIF89a, which extensions need. A frame's lines go out in interlace order when it
// is flagged, and its local table is freed once its lines are written.
Bytes writeGif(const GifPlan& s) {
    Bytes out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, appendToVector, &error);
    EXPECT_NE(gif, nullptr);
    EGifSetGifVersion(gif, true);
    ColorMapObject* global =
        s.globalMap.empty()
            ? nullptr
            : GifMakeMapObject(static_cast<int>(s.globalMap.size()), s.globalMap.data());
    // Colour resolution 8 and background index 0.
    EXPECT_EQ(EGifPutScreenDesc(gif, s.width, s.height, 8, 0, global), GIF_OK);
    for (const Frame& f : s.frames) {
        if (f.transparent >= 0) {
            // The extension body: flag 0x01 turns the transparent index on, the two delay bytes
            // stay 0, and the last byte is the index itself.
            const GifByteType gce[4] = {0x01, 0, 0, static_cast<GifByteType>(f.transparent)};
            EXPECT_EQ(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, gce), GIF_OK);
        }
        ColorMapObject* local =
            f.localMap.empty()
                ? nullptr
                : GifMakeMapObject(static_cast<int>(f.localMap.size()), f.localMap.data());
        EXPECT_EQ(EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, f.interlaced, local),
                  GIF_OK);
        std::vector<int> order;
        if (f.interlaced) {
            // The four interlace passes are rows 0, 8, 16..., then 4, 12..., then 2, 6..., then
            // the odd rows. For height 5 the order is 0, 4, 2, 1, 3.
            for (auto [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
                for (int y = start; y < f.height; y += step) order.push_back(y);
        } else {
            for (int y = 0; y < f.height; ++y) order.push_back(y);
        }
        std::vector<GifPixelType> line(static_cast<std::size_t>(f.width));
        for (int y : order) {
            // Copies row y of the top-down indices, so the same Frame gives the same picture
            // whether written interlaced or not.
            std::copy_n(f.indices.begin() + static_cast<std::ptrdiff_t>(y) * f.width, f.width,
                        line.begin());
            EXPECT_EQ(EGifPutLine(gif, line.data(), f.width), GIF_OK);
        }
        GifFreeMapObject(local);
    }
    // Closing writes the trailer into out. The global table is freed only after the screen and
    // every frame are written.
    EGifCloseFile(gif, &error);
    GifFreeMapObject(global);
    return out;
}

// Calls the GIF decoder directly, without sniffing the kind. sizeHint 0 leaves the picture at full
// size, which the hint-0 checks below rely on.
DecodeResult decode(const Bytes& bytes, std::uint32_t sizeHint = 0, Limits limits = {}) {
    DecodeOptions options;
    options.sizeHint = sizeHint;
    options.limits = limits;
    return detail::decodeGif(bytes, options);
}

// The picture as letters, rows separated by '/': R G B W, K for opaque black, '.' for
// transparent, '?' for anything else.
std::string render(const Picture& p) {
    std::string out;
    for (std::uint32_t y = 0; y < p.pixelHeight; ++y) {
        if (y) out += '/';
        for (std::uint32_t x = 0; x < p.pixelWidth; ++x) {
            // size_t{y} keeps the row offset from being computed in 32 bits.
            const std::uint32_t v = p.pixels[std::size_t{y} * p.pixelWidth + x];
            // Every zero-alpha pixel renders as '.', whatever colour bits it keeps, so
            // expectations never depend on the colour of transparent pixels.
            if (v >> 24 == 0) {
                out += '.';
                continue;
            }
            switch (v) {
                case 0xFFFF0000:
                    out += 'R';
                    break;
                case 0xFF00FF00:
                    out += 'G';
                    break;
                case 0xFF0000FF:
                    out += 'B';
                    break;
                case 0xFFFFFFFF:
                    out += 'W';
                    break;
                case 0xFF000000:
                    out += 'K';
                    break;
                default:
                    out += '?';
            }
        }
    }
    return out;
}

// A frame with no local table and no transparent index, with rows written as in indicesOf.
Frame frame(int left, int top, int width, int height, const std::string& rows) {
    Frame f;
    f.left = left;
    f.top = top;
    f.width = width;
    f.height = height;
    f.indices = indicesOf(rows);
    return f;
}

// Each case is a screen with its frames and the expected rendering of the whole screen. The
// decoded picture's declared size must also equal the screen size.
TEST(GifDecode, FirstImageOnItsScreen) {
    struct Case {
        const char* name;
        GifPlan plan;
        std::string want;
    };
    std::vector<Case> cases;
    cases.push_back({"frame inside the screen; the rest is transparent",
                     {6, 4, kRgbw, {frame(1, 1, 3, 2, "RGB/BWR")}},
                     "....../.RGB../.BWR../......"});
    // A 3 x 3 frame at (4, 2) on a 6 x 4 screen puts only columns 4 and 5 of rows 2 and 3 on
    // screen, so the frame's top-left "RG/GB" shows.
    cases.push_back({"frame reaching past the screen is clipped",
                     {6, 4, kRgbw, {frame(4, 2, 3, 3, "RGB/GBW/BWR")}},
                     "....../....../....RG/....GB"});
    // The frame starts at x 6 on a 6-wide screen, so nothing of it shows, yet the decode still
    // succeeds.
    cases.push_back({"frame wholly off the screen",
                     {6, 2, kRgbw, {frame(6, 0, 2, 2, "RG/BW")}},
                     "....../......"});
    {
        Frame f = frame(0, 0, 3, 2, "RGB/BWG");
        // Index 1 is green, so every G becomes transparent.
        f.transparent = 1;
        cases.push_back(
            {"transparent index from the control extension", {3, 2, kRgbw, {f}}, "R.B/BW."});
    }
    {
        Frame f = frame(0, 0, 4, 1, "RGBW");
        // This local map reverses kRgbw, so indices 0 to 3 show white, blue, green and red. The
        // local table wins whether or not a global one exists.
        f.localMap = {{255, 255, 255}, {0, 0, 255}, {0, 255, 0}, {255, 0, 0}};
        cases.push_back({"local colour table over the global one", {4, 1, kRgbw, {f}}, "WBGR"});
        cases.push_back({"local colour table and no global one", {4, 1, {}, {f}}, "WBGR"});
    }
    // With only two colours, indices 2 and 3 have no entry and come out opaque black.
    cases.push_back({"index beyond the colour table is black",
                     {4, 1, {{255, 0, 0}, {0, 255, 0}}, {frame(0, 0, 4, 1, "RGBW")}},
                     "RGKK"});
    {
        Frame second = frame(0, 0, 3, 1, "WWW");
        second.transparent = 0;  // comes after the first image: not its extension
        cases.push_back({"only the first image, without later extensions",
                         {3, 1, kRgbw, {frame(0, 0, 3, 1, "RGB"), second}},
                         "RGB"});
    }
    {
        Frame f = frame(0, 0, 2, 1, "RG");
        f.transparent = 3;  // a transparent index the image does not use
        cases.push_back({"unused transparent index", {2, 1, kRgbw, {f}}, "RG"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No size hint, so pixels map one to one onto the screen.
        const auto result = decode(writeGif(c.plan));
        ASSERT_TRUE(result) << failureName(result.failure);
        const Picture& p = *result.picture;
        EXPECT_EQ(p.kind, Kind::Gif);
        EXPECT_EQ(p.alphaUse, AlphaUse::OverBoard);
        EXPECT_EQ(p.width, static_cast<std::uint32_t>(c.plan.width));
        EXPECT_EQ(p.height, static_cast<std::uint32_t>(c.plan.height));
        EXPECT_EQ(render(p), c.want);
    }
}

// 16 colours and a frame of pseudo-random indices.
std::vector<GifColorType> sixteenColours() {
    std::vector<GifColorType> map;
    for (int i = 0; i < 16; ++i)
        map.push_back({static_cast<GifByteType>(i * 16), static_cast<GifByteType>(255 - i * 13),
                       static_cast<GifByteType>(i * 7)});
    return map;
}

// The seed 11 is fixed, so the plain and interlaced plans built for one case hold identical
// indices. Index 5 is made transparent to mix transparent pixels in.
Frame noiseFrame(int left, int top, int width, int height, bool interlaced) {
    Frame f;
    f.left = left;
    f.top = top;
    f.width = width;
    f.height = height;
    f.interlaced = interlaced;
    std::mt19937 rng(11);
    for (int i = 0; i < width * height; ++i)
        f.indices.push_back(static_cast<std::uint8_t>(rng() % 16));
    f.transparent = 5;
    return f;
}

TEST(GifDecode, InterlacedRowsLandWhereTheyBelong) {
    struct Case {
        int screenW, screenH, left, top, width, height;
        std::uint32_t hint;
    };
    // In the second case an 11-row frame at y 3 on a 9-row screen loses its rows 6 to 10. The 1 x
    // 1 frame has only the pass-one row 0. Hints 4 and 7 make the reduced pictures be compared
    // too.
    for (const Case c :
         {Case{5, 11, 0, 0, 5, 11, 0}, Case{7, 9, 2, 3, 5, 11, 0},  // bottom rows off-screen
          Case{30, 20, 3, 1, 21, 17, 4}, Case{30, 20, 0, 0, 30, 20, 7},
          Case{3, 3, 0, 0, 1, 1, 0}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " at " +
                     std::to_string(c.left) + "," + std::to_string(c.top) + " hint " +
                     std::to_string(c.hint));
        const GifPlan plain{c.screenW,
                            c.screenH,
                            sixteenColours(),
                            {noiseFrame(c.left, c.top, c.width, c.height, false)}};
        GifPlan interlaced = plain;
        interlaced.frames[0].interlaced = true;
        const auto a = decode(writeGif(plain), c.hint);
        const auto b = decode(writeGif(interlaced), c.hint);
        ASSERT_TRUE(a);
        ASSERT_TRUE(b);
        // The interlaced file must decode to exactly the plain file's pixels, at full size and
        // reduced alike.
        EXPECT_EQ(a.picture->pixelWidth, b.picture->pixelWidth);
        EXPECT_EQ(a.picture->pixelHeight, b.picture->pixelHeight);
        EXPECT_EQ(a.picture->pixels, b.picture->pixels);
        if (c.hint == 0) {
            // Spot-check the plain one against the indices themselves.
            const Frame& f = plain.frames[0];
            const auto colours = sixteenColours();
            for (int y = 0; y < c.screenH; ++y) {
                for (int x = 0; x < c.screenW; ++x) {
                    // Screen pixel (x, y) takes frame pixel (x - left, y - top) when that lies
                    // inside the frame. Outside it, or at the transparent index, only zero alpha
                    // is required.
                    const int fx = x - c.left, fy = y - c.top;
                    std::uint32_t want = 0;
                    if (fx >= 0 && fy >= 0 && fx < f.width && fy < f.height) {
                        const int index = f.indices[static_cast<std::size_t>(fy * f.width + fx)];
                        const GifColorType& col = colours[static_cast<std::size_t>(index)];
                        if (index != f.transparent)
                            want = 0xFF000000u | std::uint32_t{col.Red} << 16 |
                                   std::uint32_t{col.Green} << 8 | col.Blue;
                    }
                    const std::uint32_t got =
                        a.picture->pixels[static_cast<std::size_t>(y * c.screenW + x)];
                    if (want >> 24 == 0)
                        ASSERT_EQ(got >> 24, 0u) << x << "," << y;
                    else
                        ASSERT_EQ(got, want) << x << "," << y;
                }
            }
        }
    }
}

TEST(GifDecode, SizeHintReducesAndWeighsTransparency) {
    // A 30 x 20 screen, a red frame 13 wide at the left: reduced by 5, the third block column
    // is 3/5 covered, so it stays pure red at 3/5 opacity.
    std::string rows;
    // 20 rows of 13 R's; indicesOf skips the trailing '/'.
    for (int y = 0; y < 20; ++y) rows += std::string(13, 'R') + "/";
    for (bool interlaced : {false, true}) {
        SCOPED_TRACE(interlaced ? "interlaced" : "plain");
        Frame f = frame(0, 0, 13, 20, rows);
        f.interlaced = interlaced;
        const auto result = decode(writeGif({30, 20, kRgbw, {f}}), 4);
        ASSERT_TRUE(result);
        const Picture& p = *result.picture;
        EXPECT_EQ(p.width, 30u);
        EXPECT_EQ(p.height, 20u);
        // Hint 4 gives 6 x 4 here, that is blocks of 5 x 5 screen pixels. Block columns 0 and 1
        // span x 0 to 9 and are wholly red, while column 3 spans x 15 to 19, past the frame.
        ASSERT_EQ(p.pixelWidth, 6u);
        ASSERT_EQ(p.pixelHeight, 4u);
        for (std::uint32_t y = 0; y < 4; ++y) {
            EXPECT_EQ(p.pixels[y * 6 + 0], 0xFFFF0000u);
            EXPECT_EQ(p.pixels[y * 6 + 1], 0xFFFF0000u);
            EXPECT_EQ(p.pixels[y * 6 + 2], 0x99FF0000u);  // 255 x 3/5 = 153
            EXPECT_EQ(p.pixels[y * 6 + 3] >> 24, 0u);
        }
    }
}

TEST(GifDecode, CutShortKeepsTheRowsThatArrived) {
    for (bool interlaced : {false, true}) {
        SCOPED_TRACE(interlaced ? "interlaced" : "plain");
        // noiseFrame's index 5 is transparent, so the file carries a control extension, which
        // dataStart counts.
        const Bytes whole =
            writeGif({16, 16, sixteenColours(), {noiseFrame(0, 0, 16, 16, interlaced)}});
        const auto full = decode(whole);
        ASSERT_TRUE(full);
        // Header 13, colour table 48, control extension 8, image descriptor 10, code size 1.
        const std::size_t dataStart = 13 + 48 + 8 + 10 + 1;
        int partial = 0;
        // Tries every cut from empty up to one byte short. A cut at or before dataStart holds no
        // image data and must fail as Corrupt; a longer cut may fail or give a partial picture.
        for (std::size_t length = 0; length < whole.size(); ++length) {
            SCOPED_TRACE("length " + std::to_string(length));
            const auto result =
                decode(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length)));
            if (length <= dataStart) {
                EXPECT_FALSE(result);
                EXPECT_EQ(result.failure, Failure::Corrupt);
                continue;
            }
            // A longer cut may still fail. Only the successful ones are checked and counted.
            if (!result) continue;
            ++partial;
            // Every row is either as in the whole file or wholly transparent, and some arrived.
            const auto& got = result.picture->pixels;
            ASSERT_EQ(got.size(), 256u);
            int arrived = 0;
            for (std::size_t y = 0; y < 16; ++y) {
                const bool same = std::equal(got.begin() + y * 16, got.begin() + y * 16 + 16,
                                             full.picture->pixels.begin() + y * 16);
                const bool clear = std::all_of(got.begin() + y * 16, got.begin() + y * 16 + 16,
                                               [](std::uint32_t v) { return v >> 24 == 0; });
                // A row counts as arrived only when it equals the full decode, so a partly
                // received row must be entirely transparent, never half drawn.
                EXPECT_TRUE(same || clear) << "row " << y;
                arrived += same;
            }
            EXPECT_GT(arrived, 0);
        }
        EXPECT_GT(partial, 0);
        // Without the trailer the picture is whole.
        const auto noTrailer = decode(Bytes(whole.begin(), whole.end() - 1));
        ASSERT_TRUE(noTrailer);
        EXPECT_EQ(noTrailer.picture->pixels, full.picture->pixels);
    }
}

TEST(GifDecode, BrokenOrOversizedFilesFail) {
    // 4 x 4 with the 4-colour global table and no control extension, so the image descriptor sits
    // right after the table.
    const Bytes good = writeGif({4, 4, kRgbw, {frame(0, 0, 4, 4, "RGBW/RGBW/RGBW/RGBW")}});
    ASSERT_TRUE(decode(good));
    // Writes v little-endian at byte at, the way GIF stores sizes, into a copy of good.
    auto patch16 = [&](std::size_t at, std::uint16_t v) {
        Bytes f = good;
        f[at] = static_cast<std::uint8_t>(v);
        f[at + 1] = static_cast<std::uint8_t>(v >> 8);
        return f;
    };
    // 13 bytes of header and screen descriptor, plus 4 colours of 3 bytes each.
    const std::size_t descriptor = 13 + 12;  // after the 4-colour table
    ASSERT_EQ(good[descriptor], ',');
    // Screen width is at bytes 6 and 7 and height at 8 and 9; both become 65535.
    Bytes screenHuge = patch16(6, 65535);
    screenHuge[8] = 0xFF;
    screenHuge[9] = 0xFF;
    // In the image descriptor, after ',' and the left and top fields, width starts at +5 and
    // height at +7.
    Bytes frameHuge = patch16(descriptor + 5, 65535);
    frameHuge[descriptor + 7] = 0xFF;
    frameHuge[descriptor + 8] = 0xFF;
    // The trailer follows the colour table directly.
    Bytes noImage(good.begin(), good.begin() + descriptor);
    noImage.push_back(';');
    Bytes badRecord = good;
    // 0x42 is none of the block introducers ',', '!' or ';'.
    badRecord[descriptor] = 0x42;

    struct Case {
        const char* name;
        Bytes file;
        Limits limits;
        Failure failure;
    };
    // The good file is 4 x 4, 16 pixels, so a side limit of 3 and a pixel limit of 15 each fall
    // one short. A zero width is Corrupt, while huge sizes are TooLarge.
    const std::vector<Case> cases = {
        {"screen 65535 x 65535 (4.3e9 pixels)", screenHuge, {}, Failure::TooLarge},
        {"screen width 0", patch16(6, 0), {}, Failure::Corrupt},
        {"frame 65535 x 65535 on a small screen", frameHuge, {}, Failure::TooLarge},
        {"beyond a side limit", good, {3, 1000}, Failure::TooLarge},
        {"beyond a pixel limit", good, {100, 15}, Failure::TooLarge},
        {"no image before the trailer", noImage, {}, Failure::Corrupt},
        {"unknown record", badRecord, {}, Failure::Corrupt},
        {"header only", Bytes(good.begin(), good.begin() + 6), {}, Failure::Corrupt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = decode(c.file, 0, c.limits);
        EXPECT_FALSE(result);
        EXPECT_EQ(result.failure, c.failure);
    }
}

// GIF's LZW by hand, for any minimum code size 2 to 11, with codes growing and the table
// restarting when full the way decoders expect. Indices may go up to 2^minCodeSize - 1.
Bytes lzwEncode(const std::vector<std::uint16_t>& indices, int minCodeSize) {
    // clear is 2^minCodeSize and end is one above it. With minCodeSize 2 they are 4 and 5, the
    // first free code is 6, and codes start 3 bits wide.
    const int clear = 1 << minCodeSize, end = clear + 1;
    Bytes out;
    std::uint32_t buffer = 0;
    int bits = 0, size = minCodeSize + 1, next = clear + 2;
    // Maps (code of a prefix, next index) to the code of the longer string.
    std::map<std::pair<int, int>, int> table;
    // Packs codes low bit first across bytes, as GIF's LZW requires. buffer keeps fewer than 8
    // pending bits between calls.
    auto emit = [&](int code) {
        buffer |= static_cast<std::uint32_t>(code) << bits;
        bits += size;
        while (bits >= 8) {
            out.push_back(static_cast<std::uint8_t>(buffer));
            buffer >>= 8;
            bits -= 8;
        }
    };
    // The decoder defines an entry for each code after the first one following a clear.
    auto defined = [&]() {
        // next - 1 is the decoder's next free code, one behind ours because it defines nothing for
        // the first code after a clear. Once that reaches 2^size the decoder reads one bit wider,
        // so we must write wider. With minCodeSize 2, after three codes next is 9 and size grows
        // from 3 to 4.
        if (next < 4096) ++next;
        if (next - 1 == (1 << size) && size < 12) ++size;
    };
    emit(clear);
    // indices.at(0) throws on an empty list instead of encoding nothing.
    int w = indices.at(0);
    for (std::size_t i = 1; i < indices.size(); ++i) {
        const int k = indices[i];
        const auto found = table.find({w, k});
        if (found != table.end()) {
            w = found->second;
            continue;
        }
        emit(w);
        // Once next reaches 4096 the table is full and no entry is added.
        if (next < 4096) table[{w, k}] = next;
        defined();
        // The clear is written at the current width, and then both sides restart at minCodeSize +
        // 1 bits.
        if (next == 4096) {
            emit(clear);
            table.clear();
            size = minCodeSize + 1;
            next = clear + 2;
        }
        w = k;
    }
    // Writes the last string's code, then calls defined() so that the end code goes out at the
    // width the decoder expects after it.
    emit(w);
    defined();
    emit(end);
    // Flushes the final partial byte; its unused high bits are zero.
    if (bits > 0) out.push_back(static_cast<std::uint8_t>(buffer));
    return out;
}

// A GIF put together by hand: 4-colour global table, one frame covering the screen.
Bytes handMadeGif(int width, int height, int minCodeSize, const std::vector<std::uint16_t>& indices,
                  bool interlaced) {
    Bytes f = {'G', 'I', 'F', '8', '9', 'a'};
    auto put16 = [&](int v) {
        f.push_back(static_cast<std::uint8_t>(v));
        f.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    put16(width);
    put16(height);
    // 0x81 sets the global-table flag with size field 1, which means 2^(1 + 1) = 4 colours,
    // matching kRgbw.
    f.insert(f.end(), {0x81, 0, 0});  // global table of 4 colours
    for (const GifColorType& c : kRgbw) f.insert(f.end(), {c.Red, c.Green, c.Blue});
    f.push_back(',');
    put16(0);
    put16(0);
    put16(width);
    put16(height);
    // 0x40 is the interlace flag; no local table is declared.
    f.push_back(interlaced ? 0x40 : 0x00);
    f.push_back(static_cast<std::uint8_t>(minCodeSize));
    std::vector<std::uint16_t> ordered;
    std::vector<int> rows;
    if (interlaced) {
        for (auto [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
            for (int y = start; y < height; y += step) rows.push_back(y);
    } else {
        for (int y = 0; y < height; ++y) rows.push_back(y);
    }
    // Rows are laid out in interlace order before encoding, so callers pass indices top-down.
    for (int y : rows)
        ordered.insert(ordered.end(), indices.begin() + y * width,
                       indices.begin() + (y + 1) * width);
    const Bytes data = lzwEncode(ordered, minCodeSize);
    // Data goes in sub-blocks of at most 255 bytes, each after its length byte. A zero-length
    // block ends the data and ';' ends the file. Everything before the data takes 6 + 7 + 12 + 10
    // + 1 = 36 bytes.
    for (std::size_t at = 0; at < data.size(); at += 255) {
        const std::size_t n = std::min<std::size_t>(255, data.size() - at);
        f.push_back(static_cast<std::uint8_t>(n));
        f.insert(f.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                 data.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
    f.push_back(0);
    f.push_back(';');
    return f;
}

TEST(GifDecode, CodeSizesAboveEightAreReadToo) {
    // Runs and repeats, so that the table is used (including a code defined by itself), and
    // with 64 x 70 pixels it fills up and restarts for the larger code sizes.
    const int w = 64, h = 70;
    std::vector<std::uint16_t> indices;
    std::mt19937 rng(5);
    for (int i = 0; i < w * h; ++i)
        indices.push_back(static_cast<std::uint16_t>(rng() % 7 < 4 ? (i / 11) % 4 : rng() % 4));
    std::string want;
    for (int y = 0; y < h; ++y) {
        if (y) want += '/';
        for (int x = 0; x < w; ++x) want += "RGBW"[indices[static_cast<std::size_t>(y * w + x)]];
    }
    // Code sizes 2 and 8 go through giflib and check the hand-made encoding itself.
    for (int codeSize : {2, 8, 9, 10, 11}) {
        for (bool interlaced : {false, true}) {
            SCOPED_TRACE("code size " + std::to_string(codeSize) +
                         (interlaced ? " interlaced" : ""));
            const auto result = decode(handMadeGif(w, h, codeSize, indices, interlaced));
            ASSERT_TRUE(result) << failureName(result.failure);
            EXPECT_EQ(render(*result.picture), want);
        }
    }
    // An index past any colour table shows black; cut short, the rows that arrived stay.
    const Bytes wide = handMadeGif(4, 2, 9, {0, 300, 511, 3, 1, 2, 3, 0}, false);
    const auto result = decode(wide);
    ASSERT_TRUE(result);
    EXPECT_EQ(render(*result.picture), "RKKW/GBWR");
    const Bytes big = handMadeGif(w, h, 11, indices, false);
    // Half of the 11-bit file: the first two rows, 2 x 64 letters each followed by '/', are
    // present, and the last row is entirely transparent.
    const auto cut =
        decode(Bytes(big.begin(), big.begin() + static_cast<std::ptrdiff_t>(big.size() / 2)));
    ASSERT_TRUE(cut);
    const std::string got = render(*cut.picture);
    EXPECT_EQ(got.substr(0, 2 * 65), want.substr(0, 2 * 65));
    EXPECT_EQ(got.substr(got.size() - 64), std::string(64, '.'));
    // Code sizes above 11 leave no room for the table and are refused.
    EXPECT_EQ(decode(handMadeGif(4, 2, 12, {0, 1, 2, 3, 0, 1, 2, 3}, false)).failure,
              Failure::Corrupt);
}

// Data that breaks off says why: a code the table does not hold yet in wide-code data read here,
// and giflib's message for data it reads.
TEST(GifDecode, BrokenDataSaysWhy) {
    // 36 bytes up to and including the code size; then 10-bit codes, low bits first: clear (512),
    // index 0, and 600 where the next free code is 514.
    const Bytes header = handMadeGif(2, 1, 9, {0, 0}, false);
    // Keeps the 36 bytes up to the code size, then adds one 4-byte sub-block, the block terminator
    // and the trailer.
    Bytes wide(header.begin(), header.begin() + 36);
    wide.insert(wide.end(), {4, 0x00, 0x02, 0x80, 0x25, 0, ';'});
    const auto result = decode(wide);
    EXPECT_EQ(result.failure, Failure::Corrupt);
    // The detail text is checked word for word, so changing the decoder's message breaks this
    // test.
    EXPECT_EQ(result.detail.text(), "LZW code beyond the table");

    // Data giflib reads (code size 2) that ends right after the code size: giflib's words.
    const Bytes narrow = handMadeGif(2, 1, 2, {0, 0}, false);
    // These 36 bytes end right after the code size, before any sub-block.
    const auto giflib = decode(Bytes(narrow.begin(), narrow.begin() + 36));
    EXPECT_EQ(giflib.failure, Failure::Corrupt);
    EXPECT_EQ(giflib.detail.text(), "failed to read from given file");
}

// ---------------------------------------------------------------------------------------------

Bytes readFile(const std::filesystem::path& path) {
    // Reads the whole file as bytes; a file that cannot be opened gives none.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Each corpus GIF is decoded with decodePicture and compared with the PNG reference of the same
// name, decoded the same way. A pixel differs unless both are transparent or both are equal, so
// colours under transparency are free.
TEST(GifCorpus, FirstFramesMatchReferenceRenderings) {
    const std::filesystem::path root = corpus::inRepo().root / "image-rs";
    for (const char* name :
         {"simple/sample_1.gif", "simple/alpha_gif_a.gif", "simple/issue_1455_oversized.gif",
          "anim/interlaced.gif", "anim/oob.gif", "anim/issue_1455_undersized.gif",
          "anim/border_touching_layers.gif"}) {
        SCOPED_TRACE(name);
        const auto ours = decodePicture(readFile(root / "images/gif" / name));
        const auto reference =
            decodePicture(readFile(root / "reference/gif" / (std::string(name) + ".png")));
        ASSERT_TRUE(ours);
        ASSERT_TRUE(reference);
        // Sizes are checked first because the loop indexes both pixel vectors by ours' size.
        ASSERT_EQ(ours.picture->width, reference.picture->width);
        ASSERT_EQ(ours.picture->height, reference.picture->height);
        std::size_t differing = 0;
        for (std::size_t i = 0; i < ours.picture->pixels.size(); ++i) {
            const std::uint32_t a = ours.picture->pixels[i], b = reference.picture->pixels[i];
            differing += !((a >> 24 == 0 && b >> 24 == 0) || a == b);
        }
        EXPECT_EQ(differing, 0u);
    }
}

}  // namespace
}  // namespace icogen::picture
