/*
 * Answers whether two layers meet from a mask of enabled layers and a mask of pairs. EnablePair
 * and DisablePair write both orders of a pair, so CanCollide needs to test only one.
 */
#include "shared/havok/physics/collisionlayerrules.h"

namespace Phy
{
// 32 - 2 = 30 sets bits 1 to 4 and leaves layer 0 disabled.
CollisionLayerRules::CollisionLayerRules() : m_layerEnabled((1u << kLayerCount) - 2u), m_pairs(0)
{
    EnablePair(3, 4);
    EnablePair(2, 4);
    EnablePair(1, 4);
    EnablePair(4, 4);
    DisablePair(3, 2);
    DisablePair(3, 1);
    DisablePair(3, 3);
    DisablePair(2, 1);
    DisablePair(2, 2);
    DisablePair(1, 1);
}

bool CollisionLayerRules::IsLayerEnabled(uint32_t a) const
{
    return a < kLayerCount && (m_layerEnabled & (1u << a)) != 0;
}

bool CollisionLayerRules::CanCollide(uint32_t a, uint32_t b) const
{
    if (a == 0 || b == 0 || !IsLayerEnabled(a) || !IsLayerEnabled(b))
    {
        return true;
    }
    return (m_pairs & (1u << (a + kLayerCount * b))) != 0;
}

void CollisionLayerRules::EnablePair(uint32_t a, uint32_t b)
{
    if (a < kLayerCount && b < kLayerCount)
    {
        // Layers 3 and 4 set bits 23 and 19; the highest bit, for 4 with 4, is 24 and fits the
        // word.
        m_pairs |= (1u << (a + kLayerCount * b)) | (1u << (b + kLayerCount * a));
    }
}

void CollisionLayerRules::DisablePair(uint32_t a, uint32_t b)
{
    if (a < kLayerCount && b < kLayerCount)
    {
        m_pairs &= ~((1u << (a + kLayerCount * b)) | (1u << (b + kLayerCount * a)));
    }
}
}  // namespace Phy
