#pragma once

// The fog-of-war texture: the fog grid as a texture that the shaders read through the global
// variables "FOWTexture" and "FOWTextureWorldScaleOffset". One texel per grid cell, row-major;
// only the alpha byte (the fourth of each texel) carries fog, 255 where the player does not
// see and 0 where it sees, moving at most 32 per update so that the border fades over eight
// updates. Two renderer textures alternate: each upload goes into the one not uploaded last.
//
// Presentation state on the main thread. It never reads the grid the simulation writes: the
// simulation hands a copy of the cells over at the frame boundary (FOWGridSnapshot), and each
// update reads that copy. The display switch (shown or hidden) is the only field other code
// writes, with an atomic exchange, from the simulation (the world's fog switch) or the HUD.
// One instance exists while a game is loaded (the game-load step "FoW Texture").

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/prismel/texture.h"

class WorldFOW;

// The grid's cells as the simulation left them at the end of a step.
struct FOWGridSnapshot
{
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint32_t> cells;  // width x height, row-major

    // Between steps, on the simulation thread.
    void Take(const WorldFOW& grid);
};

class FOWTexture
{
public:
    // Display switch requests.
    static constexpr int32_t kSwitchNone = 0;
    static constexpr int32_t kSwitchOn = 1;
    static constexpr int32_t kSwitchOff = 2;
    static constexpr int32_t kFadeStep = 32;
    static constexpr const char* kTextureVariable = "FOWTexture";
    static constexpr const char* kScaleOffsetVariable = "FOWTextureWorldScaleOffset";

    // No image, no textures, index 0, enabled, nothing pending; registers both variables
    // ("FOWTexture" with no texture, the scale offset (1, 1, 0, 0)), tracing a failure.
    FOWTexture();
    // Releases the textures, sets "FOWTexture" to no texture and drops both variables.
    ~FOWTexture();
    FOWTexture(const FOWTexture&) = delete;
    FOWTexture& operator=(const FOWTexture&) = delete;

    // A new black (fully fogged) image of that size, the textures made or kept for it, and
    // the scale offset (0.5 / width, 0.5 / height, 0, 0).
    void Size(uint32_t width, uint32_t height);
    // Fades every texel towards the snapshot's cells under the mask (visible: alpha 0, else
    // 255; with the fog switched off, towards 0), then uploads the image into the other
    // texture and points "FOWTexture" at it. Nothing without an image; a snapshot of another
    // size leaves the image as it is.
    void Update(const FOWGridSnapshot& grid, uint32_t mask);
    // At the frame boundary, while no step runs: the grid's cells handed over into the
    // texture's snapshot, the image sized to the grid when it is not, then Update.
    void UpdateFromGrid(const WorldFOW& grid, uint32_t mask);
    // No fog at all: the image cleared and uploaded.
    void Clear();
    // Any thread: a display switch for the next update.
    void RequestSwitch(int32_t request) { m_pendingSwitch.exchange(request); }
    int32_t GetPendingSwitch() const { return m_pendingSwitch.load(); }

    // State
    uint32_t GetWidth() const { return m_width; }
    uint32_t GetHeight() const { return m_height; }
    // Four bytes a texel; empty before Size.
    const std::vector<uint8_t>& GetImage() const { return m_image; }
    uint8_t GetAlpha(uint32_t x, uint32_t y) const;
    bool IsEnabled() const { return m_enabled; }
    int32_t GetCurrentIndex() const { return m_currentIndex; }
    const pm::Texture* GetTexture(int32_t slot) const;

private:
    void CreateTextures(uint32_t width, uint32_t height);
    void UploadCurrent();

    FOWGridSnapshot m_snapshot;
    std::vector<uint8_t> m_image;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    std::array<std::unique_ptr<pm::Texture>, 2> m_textures;
    int32_t m_currentIndex = 0;
    bool m_enabled = true;
    std::atomic<int32_t> m_pendingSwitch{kSwitchNone};
};

// The instance while a game is loaded: true when it was made, false when one exists already.
bool CreateFOWTextureInstance();
// The instance's frame update from the world's grid with the local player's vision (the
// observer's choice without one), visible bits only; nothing without an instance or a grid.
void UpdateFOWTextureForFrame(uint32_t localPlayerID);
// The observer's fog choices, a row of four per option set (0: the first and the second
// player's field; 1: the first and the second team's two fields; both: every field, then
// none): the fields whose sight is shown. Outside the sets or rows, every field.
uint32_t GetObserverFogMask(int32_t optionSet, int32_t option);
// The choice the frame update shows without a local player (main thread; set 1, option 2 at
// first: every field). The observer panel sets it.
void SetObserverFogChoice(int32_t optionSet, int32_t option);
void DestroyFOWTextureInstance();
FOWTexture* GetFOWTextureInstance();
