// Looking inside icon files (ICO, CUR and .icns) image by image: what the directory holds, one
// image decoded, and which image suits a given icon size best.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "picture/picture.h"

namespace icogen::picture {

// How an entry's image is stored.
enum class IconData : std::uint8_t {
    Bitmap,     // ICO and CUR: a bitmap and its AND mask
    Png,        // a PNG file
    RunLength,  // .icns: run-length RGB with an 8-bit mask, or run-length ARGB
    Jpeg2000,   // .icns: never decoded (its problem is Unsupported)
};

struct IconEntry {
    std::uint32_t index = 0;  // position in the directory (.icns: among the file's images)
    // The size and depth as the image itself states them (its bitmap header or PNG header);
    // the directory's size when the image gives none. bitCount is 0 when unknown.
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    std::uint32_t bitCount = 0;
    bool png = false;  // coding is Png
    IconData coding = IconData::Bitmap;
    std::uint64_t offset = 0;    // where the image starts in the file (.icns: its data)
    std::uint64_t byteSize = 0;  // the image's size as the directory gives it (.icns: its data's)
    // Why the image cannot be read, as far as its headers tell (an image that passes may still
    // turn out broken when decoded); none when it looks readable.
    std::optional<Failure> problem;
};

// The entries of an icon file, or why they cannot be listed (`failure`; the directory tests false
// then).
struct IconDirectory : Check {
    Kind kind = Kind::Ico;  // Ico, Cur or Icns
    std::vector<IconEntry> entries;

    IconDirectory() : Check(fail(Failure::NotAPicture)) {}
    IconDirectory(Failed failed) : Check(failed) {}
    IconDirectory(Kind kind, std::vector<IconEntry> entries)
        : kind(kind), entries(std::move(entries)) {}
};

// The entries of an ICO or CUR file in directory order, or an .icns file's images in file order
// (other entries are skipped). NotAPicture for other bytes, Corrupt for an empty or cut-short
// directory (.icns: no image entry), TooLarge when memory runs out.
IconDirectory listIconEntries(std::span<const std::uint8_t> bytes);

// Decodes image `index` of an icon file, with its mask and alpha (alphaUse OverBoard,
// alphaMeaningful), as decodePicture would have decoded it had it been the one shown.
DecodeResult decodeIconEntry(std::span<const std::uint8_t> bytes, std::uint32_t index,
                             const DecodeOptions& options = {});

// The readable entries in the order they suit a side x side icon: first those at least that
// large on both sides, smallest first; then the rest, largest first. Among equal sizes the
// deepest comes first, then the earliest. Entries with a problem are left out.
std::vector<std::uint32_t> entriesForSide(const std::vector<IconEntry>& entries,
                                          std::uint32_t side);

}  // namespace icogen::picture
