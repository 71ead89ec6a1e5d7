#pragma once

// The "IMAG" chunk that stores an image inside a chunked file (the terrain's saved masks):
//   folder "IMAG" v1, named with the image's name
//     data "ATTR" v1: kind, width, height (32-bit integers)
//     data "DATA" v1: the image's data; RGBA32 as 32-bit words, other kinds as bytes
//     data "PAL8" (palette images only): v2 holds all 256 entries as 32-bit colours;
//          v1 (read only) holds the first entry
// The layout is described in docs/formats/imagechunk.md.

#include "engine/filesystem/chunky.h"
#include "shared/renderanim/image.h"

// Sides of a stored image are at most this many pixels.
constexpr uint32_t kMaxImageChunkSide = 16384;

// Reads the next "IMAG" chunk into a new image the caller owns. Malformed or unknown contents
// (an unknown kind, sides over the limit, data of the wrong size, a short chunk) throw
// fs::Chunky::Exception (or the stream's exception); nothing is left allocated.
Image* ReadImageChunk(fs::Chunky& chunky);
void WriteImageChunk(fs::Chunky& chunky, const Image& image);
