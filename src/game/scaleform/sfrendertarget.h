#pragma once

// Render textures shown inside movies. The registry keeps, per movie definition, the textures
// registered under a name (ASCII case ignored); a clip of that movie shows one by loading
// "img://" + its name. Each entry has a picture of its own for the movie: a labelled checker
// until the renderer marks the texture filled, after which the renderer draws the texture in
// its place. SFRenderTarget is the widget that attaches one texture to its movie.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "game/scaleform/sfwidget.h"
#include "kits/gfx/gfxvalue.h"

class GFxMovieDef;
class GImageInfo;
namespace pm
{
class Texture;
}

class SFRenderTextureRegistry
{
public:
    static constexpr uint32_t kCheckerSize = 64;  // pixels of the stand-in picture's side
    static constexpr uint32_t kLabelHeight = 26;  // rows of the band the name is written in

    static SFRenderTextureRegistry& Instance();

    // Registers (or replaces) the texture under the name for the definition; false for a null
    // definition or texture or an empty name. A render target (`renderTarget`) shows the
    // checker until the renderer marks it filled; another texture (a video's, which its
    // decoder fills) is shown at once.
    // A texture the device draws into holds its rows bottom up (`bottomUp`): it is shown
    // turned the right way up.
    bool Register(const GFxMovieDef* definition, std::string_view name, pm::Texture* texture,
                  bool renderTarget, bool bottomUp = false);
    // Nothing when the name is not registered for the definition.
    void Unregister(const GFxMovieDef* definition, std::string_view name);

    // The picture a clip of the definition shows for the name, one reference for the caller;
    // null when the name is not registered.
    GImageInfo* FindImage(const GFxMovieDef* definition, std::string_view name) const;
    // The same for an image loader that does not know the movie asking: the entry of that
    // name registered last, for any definition.
    GImageInfo* FindImageByName(std::string_view name) const;
    // The texture drawn in place of a picture (by its texture id) once filled; null while the
    // checker shows or for a picture of no registered texture.
    // `bottomUp`, when given, says whether its rows are held bottom up.
    pm::Texture* FindFilledTexture(uint32_t textureId, bool* bottomUp = nullptr) const;
    // The renderer has drawn into the texture (or the decoder filled it): from now on it is
    // shown instead of the checker, under every name it is registered as.
    void MarkFilled(const pm::Texture* texture);
    // The texture is about to be deleted by its owner: every entry of it keeps its name and
    // shows its checker again until a texture is registered under the name anew.
    void ForgetTexture(const pm::Texture* texture);
    size_t GetCount() const;

private:
    struct Entry
    {
        pm::Texture* texture = nullptr;
        bool filled = false;
        bool bottomUp = false;
        GFxPtr<GImageInfo> image;  // the checker, labelled with the name
        uint64_t order = 0;        // of registration
    };
    using Key = std::pair<const GFxMovieDef*, std::string>;  // the name in lower case

    mutable std::mutex m_mutex;  // guards m_entries: loaders ask from their threads
    std::map<Key, Entry> m_entries;
    uint64_t m_registrations = 0;
};

class SFRenderTarget : public SFWidget
{
public:
    SFRenderTarget(SFMovie* movie, const char* clipPath);
    ~SFRenderTarget() override;

    // With a texture: detaches another name first, then registers the texture under `name`
    // for the movie's definition and answers the registry (`bottomUp`: a texture the device
    // draws into, its rows bottom up). Without one: detaches, true. False when the movie has
    // no view.
    bool SetRenderTexture(const char* name, pm::Texture* texture, bool bottomUp = false);
    const std::string& GetRenderTextureName() const { return m_textureName; }

private:
    void Detach();

    std::string m_textureName;
    const GFxMovieDef* m_definition = nullptr;  // of the attached name
};
