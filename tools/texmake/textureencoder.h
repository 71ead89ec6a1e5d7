#pragma once

// The bytes of a painted texture in the file form its description names: a 32-bit TGA, an RGBA
// PNG, or a DDS (A8R8G8B8, DXT1, DXT3 or DXT5, with the full mip chain when asked).

#include <cstdint>
#include <string>
#include <vector>

#include "shared/renderanim/image.h"
#include "texturedescription.h"

class TextureEncoder
{
public:
    // False with `error` set when the encoder refuses the picture.
    static bool Encode(const TextureDescription& description, const Image_RGBA32& picture,
                       std::vector<uint8_t>& out, std::string& error);
    // The encoding's name as texmake prints it ("TGA 32-bit", "DDS DXT5"...).
    static const char* Describe(TextureDescription::Encoding encoding);
};
