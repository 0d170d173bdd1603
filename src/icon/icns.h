// macOS icon files (.icns), big-endian throughout:
//
//   header      'icns', the file's length
//   'TOC '      the length of this entry, then the type and length of every entry after it
//   entries     each a four-letter type, its length (with these 8 header bytes), its data
//
// Which entries a side feeds:
//   16    'is32' run-length RGB and 's8mk' its 8-bit alpha mask
//   32    'il32' run-length RGB and 'l8mk' its mask; 'ic11' PNG (16 at twice the density)
//   64    'ic12' PNG (32 at twice the density)
//   128   'ic07' PNG
//   256   'ic13' PNG (128 at twice the density), 'ic08' PNG
//   512   'ic14' PNG (256 at twice the density), 'ic09' PNG
//   1024  'ic10' PNG (512 at twice the density)
// The small sizes are never stored as PNG ('icp4', 'icp5'): Finder shows PNG data there as noise.
//
// Run-length RGB stores the red channel, then green, then blue, each on its own: a control byte
// below 0x80 is followed by that many plus one literal bytes; from 0x80 up, the next byte is
// repeated (control - 125) times, 3 to 130. A mask is the alpha, one byte a pixel, uncompressed.
#pragma once

#include <cstdint>
#include <span>

#include "icon/modern_icon.h"

namespace icogen::icon {

// One square image, as a modern icon takes it (rows top-down, 0xAARRGGBB, straight alpha); the
// side is one of kIcnsSides.
using IcnsImage = IconImage;

// The sides an .icns file has entries for.
inline constexpr std::uint32_t kIcnsSides[] = {16, 32, 64, 128, 256, 512, 1024};

// The file's bytes, or why there are none (NoImages, SideNotInIcns, DuplicateSide,
// WrongPixelCount, PngFailed, OutOfMemory).
using IcnsResult = ModernIconResult;

// The .icns file holding `images` (in any order), each side with every entry it feeds. `pngs`,
// when given, holds a PNG file of each image in the same order (an empty one for an image whose
// PNG is to be made here), so that a caller that writes those PNG files anyway encodes them once.
IcnsResult writeIcns(std::span<const IcnsImage> images, std::span<const ByteBuffer> pngs = {});

// One channel of `side` x `side` bytes in the run-length form above.
ByteBuffer packIcnsChannel(std::span<const std::uint8_t> channel);

}  // namespace icogen::icon
