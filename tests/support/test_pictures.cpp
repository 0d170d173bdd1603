/*
 * Builds small test pictures and writes them as BMP, PNG, JPEG, GIF, ICO and PCX bytes. Each
 * encoder lays out the file by hand, except PNG (icon::encodePng) and JPEG (libjpeg into memory).
 * Pixels are 0xAARRGGBB values read through TestImage::at. The GIF and PCX encoders first turn
 * them into palette indices through indexed, and every multi-byte field is written little-endian
 * by put16 and put32. encode picks the encoder for a PictureKind, and writeTestFile stores the
 * bytes, failing the test on an open or write error.
 */
#include "support/test_pictures.h"

#include <gtest/gtest.h>

#include <cstdio>  // jpeglib.h needs FILE
#include <cstdlib>
#include <fstream>
#include <map>
// clang-format off
#include <jpeglib.h>
// clang-format on

#include "icon/png_image.h"

namespace icogen::test {
namespace {

// Little-endian: 0x1234 goes out as 34 12. put32 writes the low half first, so 0x11223344 becomes
// 44 33 22 11.
void put16(ByteBuffer& b, unsigned v) {
    b.push_back(static_cast<std::uint8_t>(v & 0xFF));
    b.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}
void put32(ByteBuffer& b, std::uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
// Only alpha 0 counts as transparent. Any other alpha, even 1, is written as an opaque colour by
// these encoders.
bool transparent(std::uint32_t argb) {
    return (argb >> 24) == 0;
}
std::uint8_t red(std::uint32_t argb) {
    return static_cast<std::uint8_t>(argb >> 16);
}
std::uint8_t green(std::uint32_t argb) {
    return static_cast<std::uint8_t>(argb >> 8);
}
std::uint8_t blue(std::uint32_t argb) {
    return static_cast<std::uint8_t>(argb);
}

// The image's opaque colours as palette indices (at most 255 of them); transparent pixels get
// index 255.
struct Indexed {
    // Slots no colour claims keep 0xFFFF00FF. With at most 255 colours, slot 255, the transparent
    // index, keeps that value.
    std::vector<std::uint32_t> palette = std::vector<std::uint32_t>(256, 0xFFFF00FF);
    std::vector<std::uint8_t> indices;
    bool anyTransparent = false;
};
Indexed indexed(const TestImage& image) {
    Indexed out;
    std::map<std::uint32_t, int> seen;
    for (std::uint32_t p : image.argb) {
        if (transparent(p)) {
            out.indices.push_back(255);
            out.anyTransparent = true;
            continue;
        }
        // Colours are keyed with alpha forced to 0xFF, so pixels that differ only in non-zero
        // alpha share an index. Each new colour's index is the count seen before it, so the first
        // colour gets 0.
        auto [it, added] = seen.emplace(p | 0xFF000000, static_cast<int>(seen.size()));
        if (added) {
            // From the 256th distinct colour on, the test fails. The & 0xFF keeps the palette
            // write within its 256 slots.
            if (it->second >= 255) ADD_FAILURE() << "test picture has too many colours";
            out.palette[static_cast<std::size_t>(it->second) & 0xFF] = p;
        }
        out.indices.push_back(static_cast<std::uint8_t>(it->second));
    }
    return out;
}

// Baseline JPEG at the given quality, libjpeg's defaults otherwise (4:2:0, JFIF header).
// Transparency is dropped.
ByteBuffer jpegOf(const TestImage& image, int quality) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);  // exits on error: the images here are always valid
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    // libjpeg allocates the output buffer and sets out and outSize. It is copied into a ByteBuffer
    // and released with std::free at the end.
    jpeg_mem_dest(&cinfo, &out, &outSize);
    cinfo.image_width = static_cast<JDIMENSION>(image.width);
    cinfo.image_height = static_cast<JDIMENSION>(image.height);
    // Three components per pixel; alpha is never handed to libjpeg, which is why transparency is
    // dropped.
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    // TRUE limits the quantisation tables to baseline values.
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(image.width) * 3);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const std::uint32_t p = image.at(x, y);
            row[3 * static_cast<std::size_t>(x)] = red(p);
            row[3 * static_cast<std::size_t>(x) + 1] = green(p);
            row[3 * static_cast<std::size_t>(x) + 2] = blue(p);
        }
        // One scanline per call, top row first.
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    ByteBuffer bytes(out, out + outSize);
    std::free(out);
    return bytes;
}

}  // namespace

void TestImage::fill(int x0, int y0, int x1, int y1, std::uint32_t value) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) at(x, y) = value;
}

TestImage quadrantImage(int width, int height, std::uint32_t topLeft, std::uint32_t topRight,
                        std::uint32_t bottomLeft, std::uint32_t bottomRight,
                        bool transparentCorner) {
    TestImage image(width, height);
    // With odd sizes the right and bottom parts get the extra column or row. For width 5, mx is 2,
    // so columns 0–1 are left and 2–4 are right.
    const int mx = width / 2, my = height / 2;
    image.fill(0, 0, mx, my, topLeft);
    image.fill(mx, 0, width, my, topRight);
    image.fill(0, my, mx, height, bottomLeft);
    // Only the alpha byte is cleared, so the corner keeps its RGB while transparent() reads it as
    // transparent.
    image.fill(mx, my, width, height, transparentCorner ? (bottomRight & 0x00FFFFFF) : bottomRight);
    return image;
}

const char* kindName(PictureKind kind) {
    switch (kind) {
        case PictureKind::Bmp:
            return "Bmp";
        case PictureKind::Png:
            return "Png";
        case PictureKind::Jpeg:
            return "Jpeg";
        case PictureKind::Gif:
            return "Gif";
        case PictureKind::Ico:
            return "Ico";
        case PictureKind::Pcx:
            return "Pcx";
    }
    return "?";
}

// BMP and JPEG drop alpha, and PCX writes transparent pixels as index 255 of a palette without
// alpha.
bool keepsTransparency(PictureKind kind) {
    return kind == PictureKind::Png || kind == PictureKind::Gif || kind == PictureKind::Ico;
}

ByteBuffer encodeBmp(const TestImage& image) {
    // Rows are padded to a multiple of 4 bytes: width 5 gives 15 bytes, rounded up to 16.
    const std::uint32_t stride = (static_cast<std::uint32_t>(image.width) * 3 + 3) & ~3u;
    const std::uint32_t dataSize = stride * static_cast<std::uint32_t>(image.height);
    ByteBuffer b{'B', 'M'};
    // 54 is the 14-byte file header plus the 40-byte info header, so pixel data starts at offset
    // 54.
    put32(b, 54 + dataSize);
    put32(b, 0);
    put32(b, 54);
    put32(b, 40);
    put32(b, static_cast<std::uint32_t>(image.width));
    // A positive height means rows are stored bottom-up, hence the loop from the last row.
    put32(b, static_cast<std::uint32_t>(image.height));
    put16(b, 1);
    put16(b, 24);
    put32(b, 0);
    put32(b, dataSize);
    put32(b, 2835);
    put32(b, 2835);
    put32(b, 0);
    put32(b, 0);
    // Each pixel is written in blue, green, red order.
    for (int y = image.height - 1; y >= 0; --y) {
        std::uint32_t written = 0;
        for (int x = 0; x < image.width; ++x, written += 3) {
            const std::uint32_t p = image.at(x, y);
            b.insert(b.end(), {blue(p), green(p), red(p)});
        }
        for (; written < stride; ++written) b.push_back(0);
    }
    return b;
}

ByteBuffer encodePng(const TestImage& image) {
    ByteBuffer png = icon::encodePng(static_cast<std::uint32_t>(image.width),
                                     static_cast<std::uint32_t>(image.height), image.argb);
    if (png.empty()) ADD_FAILURE() << "libpng cannot write the test picture";
    return png;
}

ByteBuffer encodeJpeg(const TestImage& image) {
    return jpegOf(image, 100);
}

ByteBuffer encodeGif(const TestImage& image) {
    const Indexed ix = indexed(image);
    ByteBuffer b{'G', 'I', 'F', '8', '9', 'a'};
    put16(b, static_cast<unsigned>(image.width));
    put16(b, static_cast<unsigned>(image.height));
    // 0xF7 sets the global-table flag with size field 7, meaning 2^(7+1) = 256 entries. Background
    // index and aspect follow as 0.
    b.insert(b.end(), {0xF7, 0, 0});  // global table of 256 colours
    for (std::uint32_t c : ix.palette) b.insert(b.end(), {red(c), green(c), blue(c)});
    // Graphic control extension: index 255 transparent.
    b.insert(b.end(),
             {0x21, 0xF9, 4, static_cast<std::uint8_t>(ix.anyTransparent ? 1 : 0), 0, 0, 255, 0});
    b.push_back(0x2C);
    put16(b, 0);
    put16(b, 0);
    put16(b, static_cast<unsigned>(image.width));
    put16(b, static_cast<unsigned>(image.height));
    // No local table and no interlacing.
    b.push_back(0);
    // LZW with minimum code size 8, kept at 9-bit codes by a clear code every 100 literals.
    b.push_back(8);
    ByteBuffer data;
    std::uint32_t bits = 0;
    int count = 0;
    auto code = [&](unsigned c) {
        // Codes are packed least-significant bit first, 9 bits each. At most 7 bits are left over
        // between calls.
        bits |= c << count;
        count += 9;
        while (count >= 8) {
            data.push_back(static_cast<std::uint8_t>(bits & 0xFF));
            bits >>= 8;
            count -= 8;
        }
    };
    for (std::size_t i = 0; i < ix.indices.size(); ++i) {
        // With minimum code size 8, clear is 256 and end is 257. After a clear, each literal but
        // the first adds a table entry from 258 on, so clearing every 100 keeps the next code at
        // most 357, below 512, and the decoder stays at 9 bits.
        if (i % 100 == 0) code(256);
        code(ix.indices[i]);
    }
    code(257);
    // Flushes the last partial byte.
    if (count > 0) data.push_back(static_cast<std::uint8_t>(bits & 0xFF));
    // Data goes out in sub-blocks of at most 255 bytes, each preceded by its length. Then come the
    // 0 terminator and the 0x3B trailer.
    for (std::size_t i = 0; i < data.size(); i += 255) {
        const std::size_t n = std::min<std::size_t>(255, data.size() - i);
        b.push_back(static_cast<std::uint8_t>(n));
        b.insert(b.end(), data.begin() + static_cast<std::ptrdiff_t>(i),
                 data.begin() + static_cast<std::ptrdiff_t>(i + n));
    }
    b.push_back(0);
    b.push_back(0x3B);
    return b;
}

ByteBuffer encodeIco(const TestImage& image) {
    const auto w = static_cast<std::uint32_t>(image.width);
    const auto h = static_cast<std::uint32_t>(image.height);
    // The colour image is 24-bit rows padded to 4 bytes. The mask is 1 bit per pixel, padded to
    // 32-bit words. For width 16 that gives 48 and 4 bytes.
    const std::uint32_t xorStride = (w * 3 + 3) & ~3u;
    const std::uint32_t andStride = (w + 31) / 32 * 4;
    const std::uint32_t blockSize = 40 + (xorStride + andStride) * h;
    ByteBuffer b;
    put16(b, 0);
    put16(b, 1);
    put16(b, 1);
    b.insert(b.end(),
             {static_cast<std::uint8_t>(w & 0xFF), static_cast<std::uint8_t>(h & 0xFF), 0, 0});
    put16(b, 1);
    put16(b, 24);
    put32(b, blockSize);
    // Data starts at 22: the 6-byte header plus one 16-byte entry.
    put32(b, 22);
    put32(b, 40);
    put32(b, w);
    // The doubled height covers the colour rows and the mask rows.
    put32(b, h * 2);
    put16(b, 1);
    put16(b, 24);
    put32(b, 0);
    put32(b, (xorStride + andStride) * h);
    for (int i = 0; i < 4; ++i) put32(b, 0);
    for (int y = image.height - 1; y >= 0; --y) {
        std::uint32_t written = 0;
        for (int x = 0; x < image.width; ++x, written += 3) {
            // Transparent pixels are written as black; their mask bit is set below.
            const std::uint32_t p = transparent(image.at(x, y)) ? 0 : image.at(x, y);
            b.insert(b.end(), {blue(p), green(p), red(p)});
        }
        for (; written < xorStride; ++written) b.push_back(0);
    }
    for (int y = image.height - 1; y >= 0; --y) {
        ByteBuffer row(andStride, 0);
        for (int x = 0; x < image.width; ++x)
            if (transparent(image.at(x, y)))
                row[static_cast<std::size_t>(x) / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        b.insert(b.end(), row.begin(), row.end());
    }
    return b;
}

ByteBuffer encodePcx(const TestImage& image) {
    const Indexed ix = indexed(image);
    // Bytes per line are rounded up to even: width 5 gives 6, and the extra byte is written as
    // index 0.
    const unsigned bytesPerLine = (static_cast<unsigned>(image.width) + 1) & ~1u;
    // The 0x0A marker, version 5, encoding 1 (run-length) and 8 bits per pixel, then a window from
    // (0,0) to (width−1, height−1) and 72 dpi.
    ByteBuffer b{0x0A, 5, 1, 8};
    put16(b, 0);
    put16(b, 0);
    put16(b, static_cast<unsigned>(image.width - 1));
    put16(b, static_cast<unsigned>(image.height - 1));
    put16(b, 72);
    put16(b, 72);
    // The 48-byte 16-colour palette is left zero. Then come a reserved 0 and one plane.
    b.resize(b.size() + 48, 0);
    b.push_back(0);
    b.push_back(1);
    put16(b, bytesPerLine);
    put16(b, 1);
    // Pads the header to its 128 bytes.
    b.resize(128, 0);
    for (int y = 0; y < image.height; ++y) {
        for (unsigned x = 0; x < bytesPerLine; ++x) {
            const std::uint8_t v = x < static_cast<unsigned>(image.width)
                                       ? ix.indices[static_cast<std::size_t>(y) * image.width + x]
                                       : 0;
            // A byte with its top two bits set would read as a run count, so it goes out as a run
            // of one, 0xC1, followed by the value. For example, 0xC8 becomes C1 C8.
            if ((v & 0xC0) == 0xC0) b.push_back(0xC1);
            b.push_back(v);
        }
    }
    // The 0x0C marker, then the 256-colour palette (768 bytes) at the end of the file.
    b.push_back(0x0C);
    for (std::uint32_t c : ix.palette) b.insert(b.end(), {red(c), green(c), blue(c)});
    return b;
}

ByteBuffer encode(PictureKind kind, const TestImage& image) {
    switch (kind) {
        case PictureKind::Bmp:
            return encodeBmp(image);
        case PictureKind::Png:
            return encodePng(image);
        case PictureKind::Jpeg:
            return encodeJpeg(image);
        case PictureKind::Gif:
            return encodeGif(image);
        case PictureKind::Ico:
            return encodeIco(image);
        case PictureKind::Pcx:
            return encodePcx(image);
    }
    return {};
}

void writeTestFile(const std::string& path, const ByteBuffer& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    // ASSERT_TRUE returns from this function on failure. The second check catches a failed write
    // or close.
    ASSERT_TRUE(file) << path;
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    file.close();
    ASSERT_TRUE(file) << path;
}

}  // namespace icogen::test
