#include "game/scaleform/sfrendertarget.h"

#include "engine/base/asciicase.h"
#include "game/scaleform/sfmovie.h"
#include "kits/gfx/gfx.h"

namespace
{
// A grey checker of 8-pixel squares, the stand-in until the texture is filled.
GImageInfo* MakeChecker(const std::string& name)
{
    constexpr uint32_t size = SFRenderTextureRegistry::kCheckerSize;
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
            const uint8_t level = ((x / 8 + y / 8) % 2 == 0) ? 0x60 : 0xA0;
            uint8_t* pixel = &image->data[static_cast<size_t>(y) * image->pitch + x * 4];
            pixel[0] = level;
            pixel[1] = level;
            pixel[2] = level;
            pixel[3] = 0xFF;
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
                                       pm::Texture* texture, bool renderTarget)
{
    if (definition == nullptr || texture == nullptr || name.empty())
    {
        return false;
    }
    Entry entry;
    entry.texture = texture;
    entry.renderTarget = renderTarget;
    entry.image = GFxPtr<GImageInfo>(MakeChecker(std::string(name)));
    std::lock_guard<std::mutex> lock(m_mutex);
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
    return GFxPtr<GImageInfo>::Share(found->second.image.Get()).Detach();
}

pm::Texture* SFRenderTextureRegistry::FindFilledTexture(uint32_t textureId) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& [key, entry] : m_entries)
    {
        if (entry.image->GetTextureId() == textureId)
        {
            return entry.filled ? entry.texture : nullptr;
        }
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

bool SFRenderTarget::SetRenderTexture(const char* name, pm::Texture* texture)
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
    if (!m_textureName.empty() && !base::EqualsNoCase(m_textureName, newName))
    {
        Detach();
    }
    m_textureName.assign(newName);
    m_definition = view->GetMovieDef();
    return SFRenderTextureRegistry::Instance().Register(m_definition, m_textureName, texture, true);
}

void SFRenderTarget::Detach()
{
    if (!m_textureName.empty())
    {
        SFRenderTextureRegistry::Instance().Unregister(m_definition, m_textureName);
    }
    m_textureName.clear();
    m_definition = nullptr;
}
