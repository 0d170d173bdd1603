/*
 * Reads the picture collections' manifests and the reference pixels some files come with, and
 * measures decoded pictures against them. inRepo() and wider() each build their Collection once,
 * on first call, from a root folder and its MANIFEST.tsv parsed by loadManifest(). referencesFor()
 * turns a row into reference paths from folder conventions, a fixed table and "ref"/"reference"
 * markers in the notes. loadReference() reads those through libpng or a hand-written 32-bit BMP
 * reader into 0xAARRGGBB rows top-down. compare() and blockAverage() then weigh a decoder Picture
 * against such an Image.
 */
#include "picture/corpus.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace icogen::picture::corpus {
namespace fs = std::filesystem;

namespace {

// Keeps empty fields and always returns at least one part: "a\t\tb" gives {"a", "", "b"}, "a\t"
// gives {"a", ""}, and "" gives {""}.
std::vector<std::string> splitOn(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    for (;;) {
        const auto end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

// Empty text and text with anything after the digits ("12x") give nullopt; a minus sign is
// dropped, so "-32" gives 32, and a result above 0xFFFFFFFF gives nullopt.
std::optional<std::uint32_t> parseSide(const std::string& field) {
    if (field.empty()) return std::nullopt;
    char* end = nullptr;
    const long long value = std::strtoll(field.c_str(), &end, 10);
    if (*end != '\0') return std::nullopt;
    const long long side = value < 0 ? -value : value;
    if (side > 0xFFFFFFFFLL) return std::nullopt;
    return static_cast<std::uint32_t>(side);
}

bool endsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() &&
           s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool startsWith(const std::string& s, const std::string& prefix) {
    // rfind starting at position 0 can only find the prefix at 0, so this is a plain prefix test.
    return s.rfind(prefix, 0) == 0;
}

std::uint32_t argb(unsigned r, unsigned g, unsigned b, unsigned a) {
    // Packs 0xAARRGGBB, e.g. (0x11, 0x22, 0x33, 0x44) gives 0x44112233; each argument is taken to
    // fit in a byte, or it spills into the next channel.
    return std::uint32_t{a} << 24 | std::uint32_t{r} << 16 | std::uint32_t{g} << 8 | b;
}

// libpng reports errors by longjmp; this frame holds only trivially destructible objects, the
// buffers belong to the caller.
bool readPngRows(std::FILE* file, std::vector<png_byte>& rgba, std::vector<png_bytep>& rows,
                 png_uint_32& width, png_uint_32& height) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    // libpng errors raised from here on, png_read_image's included, jump back to this branch;
    // errors before it are caught by the null checks above.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    // Plain 8-bit RGBA: palettes, low depths and tRNS expanded, 16-bit channels cut to their
    // high byte, grey spread to RGB, no gamma handling.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    // Adds an opaque alpha byte after the colour only where the image has none, so every pixel
    // ends up four bytes.
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    // Makes png_read_image hand back whole deinterlaced rows for interlaced files.
    png_set_interlace_handling(png);
    // Without this update the row size and sides below would describe the file's stored format,
    // not the transformed one.
    png_read_update_info(png, info);
    width = png_get_image_width(png, info);
    height = png_get_image_height(png, info);
    // A 100-pixel-wide image must give 400 row bytes after the transforms; sides over 20000 are
    // refused before the buffer is sized.
    if (png_get_rowbytes(png, info) != std::size_t{width} * 4 || height > 20000 || width > 20000) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    rgba.resize(std::size_t{width} * height * 4);
    rows.resize(height);
    // Row pointers point into the one contiguous buffer, top row first, so rgba ends up in Image
    // order.
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = rgba.data() + std::size_t{y} * width * 4;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

std::optional<Image> loadPng(const fs::path& path) {
    std::FILE* file = std::fopen(path.string().c_str(), "rb");
    if (!file) return std::nullopt;
    std::vector<png_byte> rgba;
    std::vector<png_bytep> rows;
    png_uint_32 width = 0, height = 0;
    const bool ok = readPngRows(file, rgba, rows, width, height);
    // The file is closed on both outcomes before the result is looked at.
    std::fclose(file);
    if (!ok) return std::nullopt;
    Image image{width, height, std::vector<std::uint32_t>(std::size_t{width} * height)};
    for (std::size_t i = 0; i < image.argb.size(); ++i) {
        const png_byte* p = rgba.data() + i * 4;
        image.argb[i] = argb(p[0], p[1], p[2], p[3]);
    }
    return image;
}

// Reads four bytes little-endian with no bounds check: callers ensure at + 4 is within b.
std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
           std::uint32_t{b[at + 3]} << 24;
}

// The renderings of the PNG suite: 32 bits a pixel, bytes blue, green, red, alpha.
std::optional<Image> loadBmp32(const fs::path& path) {
    const auto b = readFile(path);
    // 54 bytes is the 14-byte file header plus a 40-byte info header, enough for every field read
    // below.
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return std::nullopt;
    const std::uint32_t offset = le32(b, 10);
    const std::uint32_t headerSize = le32(b, 14);
    const auto width = static_cast<std::int32_t>(le32(b, 18));
    const auto height = static_cast<std::int32_t>(le32(b, 22));
    const unsigned bits = b[28] | b[29] << 8;
    const std::uint32_t compression = le32(b, 30);
    if (bits != 32 || (compression != 0 && compression != 3)) return std::nullopt;
    // A negative height marks rows stored top-down; width must be positive.
    if (width <= 0 || height == 0 || width > 20000 || height > 20000 || height < -20000)
        return std::nullopt;
    // With bitfields, only the usual masks (red, green, blue, alpha at bytes 54 to 69) are
    // accepted; other layouts are refused rather than remapped.
    if (compression == 3) {
        if (headerSize < 56 || b.size() < 70) return std::nullopt;
        if (le32(b, 54) != 0x00FF0000 || le32(b, 58) != 0x0000FF00 || le32(b, 62) != 0x000000FF ||
            le32(b, 66) != 0xFF000000)
            return std::nullopt;
    }
    const std::uint32_t w = static_cast<std::uint32_t>(width);
    const std::uint32_t h = static_cast<std::uint32_t>(height < 0 ? -height : height);
    // Checked in 64 bits so that the pixel data must lie wholly within the file.
    if (std::uint64_t{offset} + std::uint64_t{w} * h * 4 > b.size()) return std::nullopt;
    Image image{w, h, std::vector<std::uint32_t>(std::size_t{w} * h)};
    for (std::uint32_t y = 0; y < h; ++y) {
        // Positive height means bottom-up: with h = 3, output row 0 comes from file row 2.
        const std::uint32_t fileRow = height > 0 ? h - 1 - y : y;
        const std::uint8_t* p = b.data() + offset + std::size_t{fileRow} * w * 4;
        for (std::uint32_t x = 0; x < w; ++x, p += 4)
            image.argb[std::size_t{y} * w + x] = argb(p[2], p[1], p[0], p[3]);
    }
    return image;
}

// Files whose notes name no reference although the folder holds one per entry: the decoder
// may take either entry.
const std::map<std::string, std::vector<std::string>>& entryReferences() {
    // Each key maps to alternatives, any one of which a decoded picture may match.
    static const std::map<std::string, std::vector<std::string>> table = {
        {"mozilla-ico/order/icon.ico",
         {"mozilla-ico/order/icon-1.png", "mozilla-ico/order/icon-2.png"}},
        {"mozilla-ico/order/icon_reorder.ico",
         {"mozilla-ico/order/icon-1.png", "mozilla-ico/order/icon-2.png"}},
        {"mozilla-ico/png/2png.ico", {"mozilla-ico/png/2png1.png", "mozilla-ico/png/2png2.png"}},
    };
    return table;
}

}  // namespace

std::vector<Row> loadManifest(const fs::path& root) {
    std::vector<Row> rows;
    std::ifstream in(root / "MANIFEST.tsv");
    std::string line;
    // A missing manifest fails this first read, so an absent collection gives no rows.
    if (!std::getline(in, line)) return rows;  // the header
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        auto f = splitOn(line, '\t');
        // Lines with fewer than six tab-separated fields are skipped silently.
        if (f.size() < 6) continue;
        // A braced list is evaluated left to right, so f[0] to f[5] are copied before f is moved
        // into fields.
        rows.push_back({f[0], f[1], f[2], parseSide(f[3]), parseSide(f[4]), f[5], std::move(f)});
    }
    return rows;
}

std::string Collection::describe() const {
    if (present()) return name + ": " + std::to_string(rows.size()) + " files in " + root.string();
    if (namedByEnvironment)
        return name + ": ICOGEN_TESTDATA names " + root.string() + ", which holds no MANIFEST.tsv";
    return name + ": not there (looked in " + root.string() +
           "; set ICOGEN_TESTDATA to the folder of the wider collection to use it)";
}

const Collection& inRepo() {
    // Built once on first call; later calls return the same object without reading the manifest
    // again.
    static const Collection collection = [] {
        Collection c{"repo", fs::path(ICOGEN_SOURCE_DIR) / "tests" / "data" / "corpus", {}, false};
        c.rows = loadManifest(c.root);
        return c;
    }();
    return collection;
}

const Collection& wider() {
    static const Collection collection = [] {
        Collection c{"wider", {}, {}, false};
        const char* named = std::getenv("ICOGEN_TESTDATA");
        // An empty ICOGEN_TESTDATA counts as unset, so the folder beside the source tree is used.
        if (named != nullptr && *named != '\0') {
            c.root = fs::path(named);
            c.namedByEnvironment = true;
        } else {
            // lexically_normal folds the ".." so describe() prints a plain path.
            c.root =
                (fs::path(ICOGEN_SOURCE_DIR) / ".." / "shared" / "testdata").lexically_normal();
        }
        c.rows = loadManifest(c.root);
        return c;
    }();
    return collection;
}

std::vector<const Collection*> presentCollections() {
    // The repository subset is always listed first, present or not.
    std::vector<const Collection*> found{&inRepo()};
    if (wider().present()) found.push_back(&wider());
    return found;
}

const Collection& collectionNamed(const std::string& name) {
    // Any name other than "wider" gives the subset.
    return name == "wider" ? wider() : inRepo();
}

std::vector<std::uint8_t> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty buffer, the same as an empty file.
    if (!in) return {};
    in.seekg(0, std::ios::end);
    // The size comes from the end position, so the buffer holds exactly the file's bytes.
    const auto size = static_cast<std::size_t>(in.tellg());
    in.seekg(0);
    std::vector<std::uint8_t> bytes(size);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
    return bytes;
}

std::optional<Kind> kindOfFormat(const std::string& format) {
    // Only these seven names have a kind; "other", "tiff" and "empty" give nullopt.
    static const std::map<std::string, Kind> kinds = {
        {"bmp", Kind::Bmp}, {"jpeg", Kind::Jpeg}, {"png", Kind::Png}, {"gif", Kind::Gif},
        {"ico", Kind::Ico}, {"cur", Kind::Cur},   {"pcx", Kind::Pcx}};
    const auto it = kinds.find(format);
    if (it == kinds.end()) return std::nullopt;
    return it->second;
}

bool isSupportedFormat(const std::string& format) {
    return kindOfFormat(format).has_value();
}

std::string sizeText(std::uint32_t width, std::uint32_t height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

void checkShape(const Picture& p, std::span<const std::uint8_t> bytes, std::uint32_t hint,
                std::vector<std::string>& problems) {
    const std::string where = "(size hint " + std::to_string(hint) + ") ";
    // A default-constructed Limits supplies the side and pixel-count bounds checked below.
    const Limits limits;
    if (p.width == 0 || p.height == 0 || p.pixelWidth == 0 || p.pixelHeight == 0)
        problems.push_back(where + "empty picture " + sizeText(p.width, p.height));
    if (p.pixels.size() != std::size_t{p.pixelWidth} * p.pixelHeight)
        problems.push_back(where + "pixel count does not match " +
                           sizeText(p.pixelWidth, p.pixelHeight));
    if (p.pixelWidth > p.width || p.pixelHeight > p.height)
        problems.push_back(where + "pixels " + sizeText(p.pixelWidth, p.pixelHeight) +
                           " larger than the declared " + sizeText(p.width, p.height));
    // Hint 0 stands for no hint: the pixel size must equal the declared size.
    if (hint == 0 && (p.pixelWidth != p.width || p.pixelHeight != p.height))
        problems.push_back(where + "reduced without a size hint");
    // Declared 256x256 with hint 84 allows pixel sides of 84 or more, so 128 passes and 64 is
    // reported; declared 32 with hint 84 must stay 32.
    if (hint != 0 &&
        (p.pixelWidth < std::min(p.width, hint) || p.pixelHeight < std::min(p.height, hint)))
        problems.push_back(where + "reduced to " + sizeText(p.pixelWidth, p.pixelHeight) +
                           ", below the hint");
    // The pixel count is multiplied in 64 bits so large sides cannot wrap below the limit.
    if (p.width > limits.maxSide || p.height > limits.maxSide ||
        std::uint64_t{p.width} * p.height > limits.maxPixels)
        problems.push_back(where + "declared size " + sizeText(p.width, p.height) +
                           " beyond the limits");
    if (sniffKind(bytes) != p.kind) problems.push_back(where + "kind differs from the first bytes");
}

std::optional<Image> loadReference(const fs::path& path) {
    const std::string name = path.string();
    // The extension test is case-sensitive; anything but ".png" or ".bmp" gives nullopt.
    if (endsWith(name, ".png")) return loadPng(path);
    if (endsWith(name, ".bmp")) return loadBmp32(path);
    return std::nullopt;
}

std::vector<fs::path> referencesFor(const fs::path& root, const Row& row) {
    std::vector<fs::path> found;
    // Only PNG or BMP files that exist under root and are not the row's own file are taken, each
    // once, in the order first added.
    auto add = [&](const fs::path& relative) {
        const std::string name = relative.string();
        if (!endsWith(name, ".png") && !endsWith(name, ".bmp")) return;
        if (relative == fs::path(row.path)) return;
        if (!fs::is_regular_file(root / relative)) return;
        if (std::find(found.begin(), found.end(), relative) == found.end())
            found.push_back(relative);
    };
    const fs::path self(row.path);
    const fs::path folder = self.parent_path();
    const std::string stem = self.stem().string();

    // "pngsuite/png/basn0g01.png" maps to "pngsuite/bmp/basn0g01.bmp".
    if (startsWith(row.path, "pngsuite/png/")) add(fs::path("pngsuite/bmp") / (stem + ".bmp"));
    if (startsWith(row.path, "image-rs/images/"))
        add(fs::path("image-rs/reference") / (row.path.substr(16) + ".png"));
    if (startsWith(row.path, "mozilla-ico/") && endsWith(row.path, ".ico"))
        add(folder / (stem + ".png"));
    if (startsWith(row.path, "libnsbmp/bmpsuite/g") && endsWith(row.path, ".bmp"))
        add(folder / "png" / (stem.substr(1) + ".png"));
    if (startsWith(row.path, "image-extras/pcx/")) add(folder / (stem + ".png"));
    if (const auto it = entryReferences().find(row.path); it != entryReferences().end())
        for (const auto& r : it->second) add(r);

    // "ref a/b.png", "ref c.png" (beside the file), "ref a/b.png|c.png" (alternatives, the
    // later ones beside the first), "reference a/b.png".
    for (const std::string marker : {"ref ", "reference "}) {
        for (auto at = row.notes.find(marker); at != std::string::npos;
             at = row.notes.find(marker, at + 1)) {
            // The marker must open the notes or follow a space, ';' or '(', so a word merely
            // ending in "ref" is not taken.
            if (at > 0 && row.notes[at - 1] != ' ' && row.notes[at - 1] != ';' &&
                row.notes[at - 1] != '(')
                continue;
            const auto begin = at + marker.size();
            // The path ends at a space, ';' or '['; with none of these it runs to the end of the
            // notes.
            const auto end = row.notes.find_first_of(" ;[", begin);
            const std::string token =
                row.notes.substr(begin, end == std::string::npos ? end : end - begin);
            fs::path base;
            // For "ref a/b.png|c.png": a/b.png exists under root, so it is taken and sets base to
            // "a"; c.png then becomes a/c.png if that exists, else it is taken beside the row's
            // file.
            for (const auto& alternative : splitOn(token, '|')) {
                if (alternative.empty()) continue;
                fs::path candidate(alternative);
                if (fs::is_regular_file(root / candidate)) {
                    base = candidate.parent_path();
                } else if (!base.empty() && fs::is_regular_file(root / base / candidate)) {
                    candidate = base / candidate;
                } else {
                    // Not checked for existence here; add() drops it when no such file is there.
                    candidate = folder / candidate;
                    base = candidate.parent_path();
                }
                add(candidate);
            }
        }
    }
    return found;
}

std::string Comparison::describe() const {
    if (!sizeMatches) return "size differs";
    if (differing == 0)
        return "match (largest channel difference " + std::to_string(maxDifference) + ")";
    char text[160];
    std::snprintf(text, sizeof text,
                  "%zu pixels differ, largest channel difference %d; first at (%u,%u): got "
                  "0x%08X, want 0x%08X",
                  differing, maxDifference, firstX, firstY, got, want);
    return text;
}

Comparison compare(const Picture& picture, const Image& expected, int tolerance,
                   bool compareAlpha) {
    Comparison c;
    // Both pixel sides and vector lengths must agree, otherwise the counts stay zero.
    c.sizeMatches = picture.pixelWidth == expected.width &&
                    picture.pixelHeight == expected.height &&
                    picture.pixels.size() == expected.argb.size();
    if (!c.sizeMatches) return c;
    for (std::uint32_t y = 0; y < expected.height; ++y) {
        for (std::uint32_t x = 0; x < expected.width; ++x) {
            const std::size_t i = std::size_t{y} * expected.width + x;
            const std::uint32_t got = picture.pixels[i];
            const std::uint32_t want = expected.argb[i];
            int worst = 0;
            const int gotAlpha = static_cast<int>(got >> 24);
            const int wantAlpha = static_cast<int>(want >> 24);
            // Alpha enters the difference only when compareAlpha is set.
            if (compareAlpha) worst = std::abs(gotAlpha - wantAlpha);
            // Colour counts only where the reference is not fully transparent and, with alpha
            // compared, the decoded pixel is not either: got 0x00FFFFFF against want 0x80000000
            // scores 128 from alpha alone.
            if (wantAlpha != 0 && (!compareAlpha || gotAlpha != 0)) {
                for (int shift : {16, 8, 0}) {
                    const int g = static_cast<int>((got >> shift) & 0xFF);
                    const int w = static_cast<int>((want >> shift) & 0xFF);
                    worst = std::max(worst, std::abs(g - w));
                }
            }
            // maxDifference also covers pixels within the tolerance, while only those beyond it
            // are counted and the first recorded.
            c.maxDifference = std::max(c.maxDifference, worst);
            if (worst > tolerance) {
                if (c.differing == 0) {
                    c.firstX = x;
                    c.firstY = y;
                    c.got = got;
                    c.want = want;
                }
                ++c.differing;
            }
        }
    }
    return c;
}

Image blockAverage(const Picture& full, std::uint32_t factor, bool fromRight, bool fromBottom) {
    Image out;
    // Sides round up, so the last block is clipped: 10 pixels with factor 4 give 3 blocks; factor
    // must be nonzero.
    out.width = (full.pixelWidth + factor - 1) / factor;
    out.height = (full.pixelHeight + factor - 1) / factor;
    // Blocks start at the left (top) edge, or end at the right (bottom) edge: then the first
    // block is the clipped one.
    const std::uint32_t ox = fromRight ? out.width * factor - full.pixelWidth : 0;
    const std::uint32_t oy = fromBottom ? out.height * factor - full.pixelHeight : 0;
    const bool weightByAlpha = full.alphaUse != AlphaUse::Opaque;
    struct Sum {
        std::uint64_t a = 0, w = 0, r = 0, g = 0, b = 0, n = 0;
    };
    std::vector<Sum> sums(std::size_t{out.width} * out.height);
    for (std::uint32_t y = 0; y < full.pixelHeight; ++y) {
        for (std::uint32_t x = 0; x < full.pixelWidth; ++x) {
            const std::uint32_t p = full.pixels[std::size_t{y} * full.pixelWidth + x];
            Sum& s = sums[std::size_t{(y + oy) / factor} * out.width + (x + ox) / factor];
            const std::uint64_t pa = p >> 24;
            // Weighting by alpha keeps the colour of transparent pixels out of the average.
            const std::uint64_t weight = weightByAlpha ? pa : 1;
            s.a += pa;
            s.w += weight;
            s.r += weight * ((p >> 16) & 0xFF);
            s.g += weight * ((p >> 8) & 0xFF);
            s.b += weight * (p & 0xFF);
            ++s.n;
        }
    }
    out.argb.resize(sums.size());
    for (std::size_t i = 0; i < sums.size(); ++i) {
        const Sum& s = sums[i];
        // A block of only transparent pixels keeps the zero from resize, 0x00000000.
        if (s.n == 0 || s.w == 0) continue;
        auto channel = [&](std::uint64_t sum) {
            // Rounded division: weights 255 and 0 with red 200 and 0 give (51000 + 127) / 255 =
            // 200.
            return static_cast<unsigned>(std::min<std::uint64_t>(255, (sum + s.w / 2) / s.w));
        };
        out.argb[i] = argb(channel(s.r), channel(s.g), channel(s.b),
                           static_cast<unsigned>((s.a + s.n / 2) / s.n));
    }
    return out;
}

}  // namespace icogen::picture::corpus
