#pragma once

// The page description of a texture pack: the page textures to create (size, texel type, name)
// and the rules for placing textures in them. Users build one with Init, compare it with the
// description of the pack they hold (TexturePackPageDescEquals) and reuse or replace the pack.

#include <cstdint>
#include <string>
#include <vector>

struct TexturePackPageDesc
{
    // One page texture (six pages when the pages are cube maps).
    struct Entry
    {
        uint32_t width = 0;
        uint32_t height = 0;
        int32_t texelType = 0;  // pm::Texture::TexelType
        std::string name;       // the base of the page texture's name
    };

    // Placement rules (`flags`).
    static constexpr uint32_t kRuleMatchWidth = 1;   // fragment width == page width
    static constexpr uint32_t kRuleMatchHeight = 2;  // fragment height == page height
    static constexpr uint32_t kRuleOneKeyPerPage = 4;
    // Texture coordinates the getters return (`uvMode`).
    static constexpr int32_t kUVExact = 0;
    static constexpr int32_t kUVInset = 1;  // inset by half a texel
    static constexpr size_t kMaxNameLength = 255;

    // Fills every field from the arguments in this order; clears enforceMinSize, minWidth and
    // minHeight. Names are cut to kMaxNameLength; a null defaultTexture means none.
    void Init(const std::vector<Entry>& entries, bool allowOverflow, bool pageMipMaps,
              int32_t mipDrop, bool cubePages, bool useDefaultForMissing, uint32_t flags,
              int32_t uvMode, const char* name, const char* defaultTexture, int32_t defaultKey);

    std::vector<Entry> entries;
    uint8_t allowOverflow = 0;         // a texture that fits nowhere is used on its own
    uint8_t pageMipMaps = 0;           // page textures have mip levels
    uint8_t cubePages = 0;             // page textures are cube maps, each face a page
    uint8_t useDefaultForMissing = 0;  // a missing texture shows the default fragment
    uint8_t enforceMinSize = 0;        // fragments take at least minWidth x minHeight
    int32_t mipDrop = 0;               // top mip levels left out when copying into a page
    uint32_t flags = 0;                // kRule* bits
    int32_t uvMode = kUVExact;
    std::string name;            // carried and compared only
    std::string defaultTexture;  // file of the default fragment; empty for none
    int32_t defaultKey = 0;      // the default fragment's key
    uint32_t minWidth = 0;
    uint32_t minHeight = 0;
};

// Same entries (size, texel type, name) and every other field equal.
bool TexturePackPageDescEquals(const TexturePackPageDesc& a, const TexturePackPageDesc& b);
