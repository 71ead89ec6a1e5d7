#pragma once

// The ground's side of the rain splashes: the splashes the rain splash maker queued this frame
// (those whose landing point is not known) offered to the terrain visual's world pass, which
// lands them on the ground or the water; each landing goes back into the maker with its height,
// normal and surface material. Refresh after the maker's PrepareFrame, before the world pass.
// Main thread.

#include <cstdint>
#include <vector>

#include "game/viz/terrainvisual.h"

namespace ra
{
class RainSplashMaker;
}

class RainSplashGround final : public RainSplashPlacement
{
public:
    explicit RainSplashGround(ra::RainSplashMaker& maker) : m_maker(maker) {}

    // Takes the maker's queue of this frame: a splash an object's surface holds already keeps
    // its height as the lowest ground it may land on; the others land on any ground.
    void Refresh();

    bool AreSplashesEnabled() const override;
    int32_t GetPendingCount() const override;
    Pending& GetPending(int32_t index) override;
    // Writes the landing back into the maker and gives the splash the material's effect.
    void SetPendingMaterial(int32_t index, const char* material) override;

private:
    ra::RainSplashMaker& m_maker;
    std::vector<Pending> m_pending;
    Pending m_none;  // answered for an index out of range
};
