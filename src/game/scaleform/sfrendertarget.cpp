/*
 * Builds a labelled checker picture for each registered name and answers lookups from one
 * mutex-guarded map. SetRenderTexture registers a texture under the movie's definition; a loader
 * then takes the picture through FindImage or FindImageByName, and when it is drawn, its texture
 * id leads back to the entry through FindFilledTexture. That lookup gives null until the entry is
 * marked filled, and again after ForgetTexture. The registry holds plain texture pointers without
 * owning them, so an owner must call ForgetTexture before deleting a texture.
 */
#include "game/scaleform/sfrendertarget.h"

#include "engine/base/asciicase.h"
#include "game/scaleform/sfmovie.h"
#include "kits/gfx/gfx.h"

namespace
{
// Glyphs of 3 x 5 pixels for the label, rows from the top, '1' for a lit pixel.
struct LabelGlyph
{
    char character;
    // Exactly 15 characters, the pixel of a column and row at row * 3 + column; MakeChecker reads
    // indexes 0 to 14 without checking the length.
    const char* rows;
};
constexpr LabelGlyph kLabelGlyphs[] = {
    {'A', "010101111101101"}, {'B', "110101110101110"}, {'C', "011100100100011"},
    {'D', "110101101101110"}, {'E', "111100110100111"}, {'F', "111100110100100"},
    {'G', "011100101101011"}, {'H', "101101111101101"}, {'I', "111010010010111"},
    {'J', "001001001101010"}, {'K', "101101110101101"}, {'L', "100100100100111"},
    {'M', "101111111101101"}, {'N', "110101101101101"}, {'O', "010101101101010"},
    {'P', "110101110100100"}, {'Q', "010101101110011"}, {'R', "110101110101101"},
    {'S', "011100010001110"}, {'T', "111010010010010"}, {'U', "101101101101111"},
    {'V', "101101101101010"}, {'W', "101101111111101"}, {'X', "101101010101101"},
    {'Y', "101101010010010"}, {'Z', "111001010100111"}, {'0', "111101101101111"},
    {'1', "010110010010111"}, {'2', "110001010100111"}, {'3', "110001010001110"},
    {'4', "101101111001001"}, {'5', "111100110001110"}, {'6', "011100111101111"},
    {'7', "111001010010010"}, {'8', "111101111101111"}, {'9', "111101111001110"},
    {'_', "000000000000111"}, {'-', "000000111000000"}, {'.', "000000000000010"},
    {' ', "000000000000000"},
};
constexpr const char* kUnknownGlyph = "110001010000010";  // '?'

// Lower case is folded onto the capitals, the only letters in the table. A character without an
// entry, such as a byte of a non-ASCII name, gives the unknown glyph, so the result is never null.
const char* GlyphRows(char c)
{
    const char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    for (const LabelGlyph& glyph : kLabelGlyphs)
    {
        if (glyph.character == upper)
        {
            return glyph.rows;
        }
    }
    return kUnknownGlyph;
}

// The three colour bytes are equal, so their order does not matter; the last byte makes the pixel
// opaque. Pixels outside the picture are dropped.
void SetPixel(GImage& image, uint32_t x, uint32_t y, uint8_t level)
{
    if (x < image.width && y < image.height)
    {
        uint8_t* pixel =
            &image.data[static_cast<size_t>(y) * image.pitch + static_cast<size_t>(x) * 4];
        pixel[0] = level;
        pixel[1] = level;
        pixel[2] = level;
        pixel[3] = 0xFF;
    }
}

// A grey checker of 8-pixel squares with the name written in white over a dark band at the
// top (glyphs doubled, eight characters a line, two lines): the stand-in until the texture is
// filled.
GImageInfo* MakeChecker(const std::string& name)
{
    constexpr uint32_t size = SFRenderTextureRegistry::kCheckerSize;
    constexpr uint32_t scale = 2;
    constexpr uint32_t advance = 4 * scale;  // 3 pixels and a gap
    constexpr uint32_t lineHeight = 6 * scale;
    // 64 / 8 = 8 characters a line; the last starts at x = 57 and its pixels end at 62, inside the
    // picture.
    constexpr size_t perLine = size / advance;
    GImage* image = GFxNew<GImage>();
    image->format = GImage::ARGB8888;
    image->width = size;
    image->height = size;
    image->pitch = size * 4;
    image->data.resize(static_cast<size_t>(image->pitch) * size);
    for (uint32_t y = 0; y < size; ++y)
    {
        for (uint32_t x = 0; x < size; ++x)
        {
            const bool band = y < SFRenderTextureRegistry::kLabelHeight;
            // Below the band the squares alternate: at (0, 32) the sum 0 + 4 is even and gives
            // 0x60, at (8, 32) 1 + 4 is odd and gives 0xA0.
            SetPixel(*image, x, y, band ? 0x20 : (((x / 8 + y / 8) % 2 == 0) ? 0x60 : 0xA0));
        }
    }
    for (size_t i = 0; i < name.size() && i < 2 * perLine; ++i)
    {
        const char* rows = GlyphRows(name[i]);
        const uint32_t left = 1 + static_cast<uint32_t>(i % perLine) * advance;
        const uint32_t top = 1 + static_cast<uint32_t>(i / perLine) * lineHeight;
        for (uint32_t bit = 0; bit < 15; ++bit)
        {
            if (rows[bit] != '1')
            {
                continue;
            }
            for (uint32_t dy = 0; dy < scale; ++dy)
            {
                for (uint32_t dx = 0; dx < scale; ++dx)
                {
                    // A lit bit becomes a 2 x 2 block: bit 7 is column 1, row 2, so it fills x
                    // from left + 2 to left + 3 and y from top + 4 to top + 5.
                    SetPixel(*image, left + (bit % 3) * scale + dx, top + (bit / 3) * scale + dy,
                             0xFF);
                }
            }
        }
    }
    return GFxNew<GImageInfo>(image, name);
}
}  // namespace

SFRenderTextureRegistry& SFRenderTextureRegistry::Instance()
{
    static SFRenderTextureRegistry registry;
    return registry;
}

bool SFRenderTextureRegistry::Register(const GFxMovieDef* definition, std::string_view name,
                                       pm::Texture* texture, bool renderTarget, bool bottomUp)
{
    if (definition == nullptr || texture == nullptr || name.empty())
    {
        return false;
    }
    Entry entry;
    entry.texture = texture;
    entry.filled = !renderTarget;
    entry.bottomUp = bottomUp;
    entry.image = GFxPtr<GImageInfo>(MakeChecker(std::string(name)));
    // Taken only after the checker is drawn, so that loaders on other threads do not wait for
    // that; the registration counter is shared and needs the lock.
    std::lock_guard<std::mutex> lock(m_mutex);
    entry.order = ++m_registrations;
    m_entries[Key(definition, base::ToLowerAscii(name))] = std::move(entry);
    return true;
}

void SFRenderTextureRegistry::Unregister(const GFxMovieDef* definition, std::string_view name)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.erase(Key(definition, base::ToLowerAscii(name)));
}

GImageInfo* SFRenderTextureRegistry::FindImage(const GFxMovieDef* definition,
                                               std::string_view name) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_entries.find(Key(definition, base::ToLowerAscii(name)));
    if (found == m_entries.end())
    {
        return nullptr;
    }
    // Share takes the caller's reference and Detach hands it over unreleased, both under the lock,
    // so a concurrent Unregister cannot drop the entry's picture in between.
    return GFxPtr<GImageInfo>::Share(found->second.image.Get()).Detach();
}

GImageInfo* SFRenderTextureRegistry::FindImageByName(std::string_view name) const
{
    const std::string key = base::ToLowerAscii(name);
    std::lock_guard<std::mutex> lock(m_mutex);
    const Entry* newest = nullptr;
    // The map is sorted by definition first, so a name alone needs a full scan. Orders are unique
    // and grow: of two entries with orders 3 and 7, the one with 7 wins.
    for (const auto& [entryKey, entry] : m_entries)
    {
        if (entryKey.second == key && (newest == nullptr || entry.order > newest->order))
        {
            newest = &entry;
        }
    }
    return newest != nullptr ? GFxPtr<GImageInfo>::Share(newest->image.Get()).Detach() : nullptr;
}

pm::Texture* SFRenderTextureRegistry::FindFilledTexture(uint32_t textureId, bool* bottomUp) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& [key, entry] : m_entries)
    {
        if (entry.image->GetTextureId() == textureId)
        {
            // False while the checker shows, even for an entry registered as bottom up: the flag
            // describes the texture, not the checker.
            if (bottomUp != nullptr)
            {
                *bottomUp = entry.filled && entry.bottomUp;
            }
            return entry.filled ? entry.texture : nullptr;
        }
    }
    if (bottomUp != nullptr)
    {
        *bottomUp = false;
    }
    return nullptr;
}

void SFRenderTextureRegistry::MarkFilled(const pm::Texture* texture)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& [key, entry] : m_entries)
    {
        if (entry.texture == texture)
        {
            entry.filled = true;
        }
    }
}

void SFRenderTextureRegistry::ForgetTexture(const pm::Texture* texture)
{
    if (texture == nullptr)
    {
        return;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& [key, entry] : m_entries)
    {
        if (entry.texture == texture)
        {
            // The pointer is dropped as well as the flag, so that a later texture at the same
            // address is not taken for this one by MarkFilled.
            entry.texture = nullptr;
            entry.filled = false;
        }
    }
}

size_t SFRenderTextureRegistry::GetCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_entries.size();
}

SFRenderTarget::SFRenderTarget(SFMovie* movie, const char* clipPath) : SFWidget(movie, clipPath) {}

SFRenderTarget::~SFRenderTarget()
{
    Detach();
}

bool SFRenderTarget::SetRenderTexture(const char* name, pm::Texture* texture, bool bottomUp)
{
    SFMovie* movie = GetMovie();
    GFxPtr<GFxMovieView> view(movie != nullptr ? movie->GetMovieView() : nullptr);
    if (!view)
    {
        return false;
    }
    if (texture == nullptr)
    {
        Detach();
        return true;
    }
    const std::string_view newName(name != nullptr ? name : "");
    // For the same definition, a name differing only in case has the same key, so Register
    // replaces the entry and no Detach is needed.
    if (!m_textureName.empty() && !base::EqualsNoCase(m_textureName, newName))
    {
        Detach();
    }
    m_textureName.assign(newName);
    m_definition = view->GetMovieDef();
    return SFRenderTextureRegistry::Instance().Register(m_definition, m_textureName, texture, true,
                                                        bottomUp);
}

void SFRenderTarget::Detach()
{
    if (!m_textureName.empty())
    {
        // Comes before the clearing below, since name and definition together form the key.
        SFRenderTextureRegistry::Instance().Unregister(m_definition, m_textureName);
    }
    m_textureName.clear();
    m_definition = nullptr;
}
