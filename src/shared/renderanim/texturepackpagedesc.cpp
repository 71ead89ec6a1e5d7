/*
 * Fills a page description and decides whether two of them are the same, so that an owner can tell
 * whether the pack it holds still fits. Init turns its bools into 0 or 1 and cuts the pack and
 * default texture names, and the comparison then works by plain equality, field by field.
 */
#include "shared/renderanim/texturepackpagedesc.h"

namespace
{
std::string CutName(const char* name)
{
    std::string text = name != nullptr ? name : "";
    if (text.size() > TexturePackPageDesc::kMaxNameLength)
    {
        // Two pack names that differ only after byte 255 become the same name here and compare
        // equal.
        text.resize(TexturePackPageDesc::kMaxNameLength);
    }
    return text;
}

bool EntriesEqual(const TexturePackPageDesc::Entry& a, const TexturePackPageDesc::Entry& b)
{
    return a.width == b.width && a.height == b.height && a.texelType == b.texelType &&
           a.name == b.name;
}
}  // namespace

void TexturePackPageDesc::Init(const std::vector<Entry>& pageEntries, bool overflow, bool mipMaps,
                               int32_t drop, bool cube, bool defaultForMissing, uint32_t rules,
                               int32_t uvs, const char* packName, const char* defaultName,
                               int32_t keyOfDefault)
{
    entries = pageEntries;
    allowOverflow = overflow ? 1 : 0;
    pageMipMaps = mipMaps ? 1 : 0;
    mipDrop = drop;
    cubePages = cube ? 1 : 0;
    useDefaultForMissing = defaultForMissing ? 1 : 0;
    flags = rules;
    uvMode = uvs;
    name = CutName(packName);
    if (defaultName != nullptr)
    {
        defaultTexture = CutName(defaultName);
    }
    defaultKey = keyOfDefault;
    // Init takes no minimum size, so a caller that wants one must set these three after the call.
    enforceMinSize = 0;
    minWidth = 0;
    minHeight = 0;
}

bool TexturePackPageDescEquals(const TexturePackPageDesc& a, const TexturePackPageDesc& b)
{
    // Equal counts keep b.entries[i] in range below. Entries are compared by position, so the same
    // pages in another order differ.
    if (a.entries.size() != b.entries.size())
    {
        return false;
    }
    for (size_t i = 0; i < a.entries.size(); ++i)
    {
        if (!EntriesEqual(a.entries[i], b.entries[i]))
        {
            return false;
        }
    }
    return a.allowOverflow == b.allowOverflow && a.pageMipMaps == b.pageMipMaps &&
           a.cubePages == b.cubePages && a.useDefaultForMissing == b.useDefaultForMissing &&
           a.enforceMinSize == b.enforceMinSize && a.mipDrop == b.mipDrop && a.flags == b.flags &&
           a.uvMode == b.uvMode && a.name == b.name && a.defaultTexture == b.defaultTexture &&
           a.defaultKey == b.defaultKey && a.minWidth == b.minWidth && a.minHeight == b.minHeight;
}
