#pragma once

// Which collision layers meet: 5 layers, a bit per ordered pair (a + 5 b), kept symmetric.
// Layer 0 is disabled, and a pair involving a disabled or out-of-range layer always collides.

#include <cstdint>

namespace Phy
{
class CollisionLayerRules
{
public:
    static constexpr uint32_t kLayerCount = 5;

    // The defaults: dynamic bodies meet everything; terrain, fixed and keyframed layers meet
    // none of each other.
    CollisionLayerRules();

    bool CanCollide(uint32_t a, uint32_t b) const;
    bool IsLayerEnabled(uint32_t a) const;
    void EnablePair(uint32_t a, uint32_t b);
    void DisablePair(uint32_t a, uint32_t b);

private:
    uint32_t m_layerEnabled;  // bit a
    uint32_t m_pairs;         // bit a + 5 b
};
}  // namespace Phy
