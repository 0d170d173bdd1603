// The one vocabulary for icon sizes and formats, shared by icon/, the conversion, the windows and
// icogen-convert.
//
// A classic size is one square image, 16x16 or 32x32. A format is the set of classic sizes an
// icon file holds: one of them, both, or none. The program-wide state record stores the size being
// edited as a size code (1 = 16x16, 2 = 32x32); sizeCode and sizeOfCode are the only places that
// translate.
#pragma once

#include <cstdint>

namespace icogen::icon {

enum class IconSize { Size16, Size32 };

// The icon format the main window's checked radio button names, and the sizes icogen-convert
// writes. The window never remembers it: every step that depends on it reads the radio buttons
// afresh.
enum class IconFormat { None, Size16, Size32, Dual };

// Pixels a side: 16 or 32.
constexpr int side(IconSize size) {
    return size == IconSize::Size16 ? 16 : 32;
}

// The size code the state record keeps: 1 for 16x16, 2 for 32x32.
constexpr int sizeCode(IconSize size) {
    return size == IconSize::Size16 ? 1 : 2;
}

// Where an image of any square size is stored, each with its own largest side: an ICO directory
// keeps a side in one byte (0 standing for 256); PNG files and .icns entries go up to 1024.
enum class ImageOutput { Ico, Png, Icns };

constexpr std::uint32_t maxSide(ImageOutput output) {
    return output == ImageOutput::Ico ? 256 : 1024;
}

// The size a code stands for: 1 is 16x16, every other code 32x32.
constexpr IconSize sizeOfCode(int code) {
    return code == 1 ? IconSize::Size16 : IconSize::Size32;
}

// The format holding just this size.
constexpr IconFormat formatOf(IconSize size) {
    return size == IconSize::Size16 ? IconFormat::Size16 : IconFormat::Size32;
}

// Whether an icon of this format holds an image of this size.
constexpr bool hasSize(IconFormat format, IconSize size) {
    return format == IconFormat::Dual || format == formatOf(size);
}

// The size shown first: 16x16 when the format holds it (or holds nothing), else 32x32.
constexpr IconSize firstSize(IconFormat format) {
    return format == IconFormat::Size32 ? IconSize::Size32 : IconSize::Size16;
}

}  // namespace icogen::icon
