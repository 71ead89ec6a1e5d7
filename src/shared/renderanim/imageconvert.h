#pragma once

// Conversions between image kinds, S3TC block decoding and the reduction of a 32-bit picture
// to a 256-colour palette (median cut).

#include <cstdint>

#include "shared/renderanim/image.h"

// A new image of `targetKind` with the source's size, or null where the conversion quietly
// does not exist (to L8 from anything but a palette image; to PAL8 from anything but RGBA32 or
// RGB888). Conversions that are not handled at all are fatal stops.
Image* ConvertImage(int32_t targetKind, const Image& source);

// Reduces an RGBA32 image to at most `maxColours` (at most 256) palette colours: `output` is
// allocated to the source's size and gets the indices and the entries of the boxes found.
// An image of at most that many distinct colours is reproduced exactly.
void QuantizeToPalette(const Image_RGBA32& source, Image_Palette& output, uint32_t maxColours);
