/*
 * Turns the fog grid into an alpha image on the CPU, fades it a step per update and uploads it to
 * one of two textures that shaders find through a global variable. Each frame
 * UpdateFOWTextureForFrame picks a vision mask, UpdateFromGrid copies the grid and resizes the
 * image if needed, and Update fades and uploads. Display requests arrive separately through
 * ForwardFogDisplay and wait in an atomic until the next Update takes them.
 * CreateFOWTextureInstance connects the world and the observer panel to the instance, and
 * DestroyFOWTextureInstance disconnects them before deleting it.
 */
#include "game/gameengine/fowtexture.h"

#include <algorithm>
#include <string>

#include "engine/debug/format.h"
#include "engine/debug/trace.h"
#include "engine/prismel/device.h"
#include "engine/prismel/shaderglobals.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/worldfow.h"
#include "game/gamemodui/bindings/bindingobserverpanel.h"

namespace
{
std::unique_ptr<FOWTexture> g_fowTexture;

// The observer's fog choices: by player fields for scenarios of two, by team (two fields each)
// for larger ones; then everything, then nothing.
constexpr uint32_t kObserverFogMasks[2][4] = {{0x0Fu, 0xF0u, 0xFFFFFFFFu, 0u},
                                              {0xFFu, 0xFF00u, 0xFFFFFFFFu, 0u}};
// The observer's current choice (main thread): every field at first.
int32_t g_observerFogSet = 1;
int32_t g_observerFogOption = 2;

// The world's fog switch goes to the texture's display switch.
void ForwardFogDisplay(bool shown)
{
    // Without an instance the request is dropped, not remembered for a later one.
    if (FOWTexture* texture = GetFOWTextureInstance())
    {
        texture->RequestSwitch(shown ? FOWTexture::kSwitchOn : FOWTexture::kSwitchOff);
    }
}

// The observer panel's fog choices: the display switch (never the world's own) and the
// vision shown without a local player.
bool IsFogDisplayShown()
{
    const FOWTexture* texture = GetFOWTextureInstance();
    if (texture == nullptr)
    {
        return false;
    }
    // A request still waiting wins over the applied state, so a switch reads back at once: with
    // the fog enabled and kSwitchOff pending this gives false, although IsEnabled stays true until
    // the next Update.
    const int32_t pending = texture->GetPendingSwitch();
    return pending == FOWTexture::kSwitchNone ? texture->IsEnabled()
                                              : pending == FOWTexture::kSwitchOn;
}

// The observer panel receives the address of this table, so it has static storage and outlives
// every FOWTexture instance.
const ViewerFogDisplay kViewerFogDisplay = {&IsFogDisplayShown, &ForwardFogDisplay,
                                            &SetObserverFogChoice};
}  // namespace

void FOWGridSnapshot::Take(const WorldFOW& grid)
{
    width = grid.GetWidth();
    height = grid.GetHeight();
    grid.CopyCells(cells);
}

FOWTexture::FOWTexture()
{
    // A failed registration is traced and construction goes on; the image still works on the CPU
    // side.
    if (!pm::ShaderGlobals::AddTexture(kTextureVariable, nullptr))
    {
        dbTracef("RENDERING -- Could not add FOWTexture global shader variable");
    }
    if (!pm::ShaderGlobals::AddVector4(kScaleOffsetVariable, {1.0f, 1.0f, 0.0f, 0.0f}))
    {
        dbTracef("RENDERING -- Could not add FOWTextureWorldScaleOffset global shader variable");
    }
}

FOWTexture::~FOWTexture()
{
    // The shader variable lets go of its texture before the textures are deleted, so it never
    // points at a freed one here.
    pm::ShaderGlobals::SetTexture(kTextureVariable, nullptr);
    for (auto& texture : m_textures)
    {
        texture.reset();
    }
    pm::ShaderGlobals::Remove(kTextureVariable);
    pm::ShaderGlobals::Remove(kScaleOffsetVariable);
}

uint8_t FOWTexture::GetAlpha(uint32_t x, uint32_t y) const
{
    // Outside the image the answer is 0, the same as a fully seen cell. Inside, with a width of 4,
    // texel (1, 2) has its alpha at byte (2 * 4 + 1) * 4 + 3 = 39.
    if (x >= m_width || y >= m_height)
    {
        return 0;
    }
    return m_image[(static_cast<size_t>(y) * m_width + x) * 4 + 3];
}

const pm::Texture* FOWTexture::GetTexture(int32_t slot) const
{
    return slot == 0 || slot == 1 ? m_textures[static_cast<size_t>(slot)].get() : nullptr;
}

void FOWTexture::Size(uint32_t width, uint32_t height)
{
    m_width = width;
    m_height = height;
    // Starting at fully fogged means that seen cells fade in after a resize instead of appearing
    // at once. A zero width or height leaves the image empty, which makes Update return early.
    m_image.assign(static_cast<size_t>(width) * height * 4, 0);
    for (size_t i = 3; i < m_image.size(); i += 4)
    {
        m_image[i] = 0xFF;  // 0xFF000000: black, fully fogged
    }
    CreateTextures(width, height);
    // The zero check avoids a division by zero; a width of 128 gives 0.5 / 128 = 0.00390625.
    const float w = width > 0 ? 0.5f / static_cast<float>(width) : 1.0f;
    const float h = height > 0 ? 0.5f / static_cast<float>(height) : 1.0f;
    if (!pm::ShaderGlobals::SetVector4(kScaleOffsetVariable, {w, h, 0.0f, 0.0f}))
    {
        dbTracef("RENDERING -- unable to set global FOWTextureWorldScaleOffset variable");
    }
}

void FOWTexture::CreateTextures(uint32_t width, uint32_t height)
{
    pm::Texture::Format format;
    format.width = static_cast<int32_t>(width);
    format.height = static_cast<int32_t>(height);
    format.texelType = pm::Texture::kTexelColour32Alpha;
    pm::Device* device = pm::Device::Instance();
    for (size_t slot = 0; slot < m_textures.size(); ++slot)
    {
        std::unique_ptr<pm::Texture>& texture = m_textures[slot];
        // A texture of the right size is kept, contents included; one of another size is released
        // here and made anew below.
        if (texture != nullptr && (texture->GetFormat().width != format.width ||
                                   texture->GetFormat().height != format.height))
        {
            texture.reset();
        }
        // Without a device the slots stay null, and the later uploads skip them while the image
        // keeps fading.
        if (texture == nullptr && device != nullptr)
        {
            const int32_t usage = device->IsFormatSupported(format, pm::Texture::kUsageManaged)
                                      ? pm::Texture::kUsageManaged
                                      : pm::Texture::kUsageSystem;
            texture =
                device->CreateTexture(format, db::Format("Fog of War texture %zu", slot), usage);
            if (texture != nullptr)
            {
                texture->Clear();
            }
        }
    }
    // The index restarts at 0 to match the texture published here, so the first upload after
    // sizing goes into slot 1.
    m_currentIndex = 0;
    if (!pm::ShaderGlobals::SetTexture(kTextureVariable, m_textures[0].get()))
    {
        dbTracef("RENDERING -- unable to set global FOWTexture variable");
    }
}

void FOWTexture::UploadCurrent()
{
    // Flipping the lowest bit alternates 0 and 1. The whole image is uploaded each time, so it
    // does not matter that the other slot holds older contents.
    m_currentIndex ^= 1;
    pm::Texture* current = m_textures[static_cast<size_t>(m_currentIndex)].get();
    if (current != nullptr)
    {
        current->Upload(m_image.data(), m_image.size());
    }
    if (!pm::ShaderGlobals::SetTexture(kTextureVariable, current))
    {
        dbTracef("RENDERING -- unable to set global FOWTexture variable");
    }
}

void FOWTexture::Update(const FOWGridSnapshot& grid, uint32_t mask)
{
    // This comes before the exchange below, so a switch requested before the first sizing stays
    // pending and is not lost.
    if (m_image.empty())
    {
        return;
    }
    // Taking the request and resetting it is one atomic operation, so a request made meanwhile is
    // either taken now or kept for the next update. Of several requests between two updates, the
    // last one counts.
    switch (m_pendingSwitch.exchange(kSwitchNone))
    {
        case kSwitchOn:
            m_enabled = true;
            break;
        case kSwitchOff:
            m_enabled = false;
            break;
        default:
            break;
    }
    const size_t texels = static_cast<size_t>(m_width) * m_height;
    const bool fits =
        grid.width == m_width && grid.height == m_height && grid.cells.size() == texels;
    // A snapshot of another size is refused just while the fog is enabled, because the fade to
    // clear reads no cells and can go on without one.
    if (m_enabled && !fits)
    {
        return;
    }
    for (size_t i = 0; i < texels; ++i)
    {
        // The enabled test comes first, so the cells are not indexed when the fog is off and the
        // snapshot may not fit. A mask of 0 matches no cell and fogs everything.
        const int32_t target = m_enabled && (grid.cells[i] & mask) == 0 ? 255 : 0;
        uint8_t& alpha = m_image[i * 4 + 3];
        // The difference is computed in signed 32 bits, since a byte could not hold a negative
        // step. The clamp also lands exactly on the target: from 255 seven steps reach 31, and the
        // eighth subtracts 31, not 32.
        const int32_t step =
            std::clamp(target - static_cast<int32_t>(alpha), -kFadeStep, kFadeStep);
        alpha = static_cast<uint8_t>(alpha + step);
    }
    UploadCurrent();
}

void FOWTexture::UpdateFromGrid(const WorldFOW& grid, uint32_t mask)
{
    m_snapshot.Take(grid);
    // The image must match the grid before Update runs, which would otherwise refuse the snapshot
    // while the fog is enabled.
    if (m_snapshot.width != m_width || m_snapshot.height != m_height)
    {
        Size(m_snapshot.width, m_snapshot.height);
    }
    Update(m_snapshot, mask);
}

void FOWTexture::Clear()
{
    // The enabled state is left alone, so with the fog on, the following updates fade unseen cells
    // back in from 0.
    std::fill(m_image.begin(), m_image.end(), uint8_t{0});
    UploadCurrent();
}

bool CreateFOWTextureInstance()
{
    // An existing instance keeps its image and its connections; the caller learns of it from the
    // false result.
    if (g_fowTexture != nullptr)
    {
        return false;
    }
    g_fowTexture = std::make_unique<FOWTexture>();
    ModWorld::SetFogDisplaySink(&ForwardFogDisplay);
    ObserverPanelServices::SetViewerFogDisplay(&kViewerFogDisplay);
    return true;
}

void DestroyFOWTextureInstance()
{
    // Both callbacks are withdrawn before the instance goes, so neither the world nor the panel is
    // left connected to a display that no longer exists.
    ModWorld::SetFogDisplaySink(nullptr);
    ObserverPanelServices::SetViewerFogDisplay(nullptr);
    g_fowTexture.reset();
}

void UpdateFOWTextureForFrame(uint32_t localPlayerID)
{
    const ModWorld* world = ModWorld::Instance();
    if (g_fowTexture == nullptr || world == nullptr || world->GetFogGrid() == nullptr)
    {
        return;
    }
    // The cast gives null both for an ID without a player and for a player that is no ModPlayer;
    // either way the observer's choice decides the mask.
    const auto* local = dynamic_cast<const ModPlayer*>(world->GetPlayerFromID(localPlayerID));
    const uint32_t vision = local != nullptr
                                ? local->GetFOW().GetVisionMask()
                                : GetObserverFogMask(g_observerFogSet, g_observerFogOption);
    g_fowTexture->UpdateFromGrid(*world->GetFogGrid(), vision & PlayerFOW::kVisibleBits);
}

FOWTexture* GetFOWTextureInstance()
{
    return g_fowTexture.get();
}

uint32_t GetObserverFogMask(int32_t optionSet, int32_t option)
{
    // The bounds are checked here, at the table, because SetObserverFogChoice stores whatever it
    // is given. Set 0 with option 1 gives 0xF0; set 2 falls outside and gives all bits.
    if (optionSet < 0 || optionSet > 1 || option < 0 || option > 3)
    {
        return 0xFFFFFFFFu;
    }
    return kObserverFogMasks[optionSet][option];
}

void SetObserverFogChoice(int32_t optionSet, int32_t option)
{
    g_observerFogSet = optionSet;
    g_observerFogOption = option;
}
