/*
 * Sets posture values on a group of entities. Both setters reach each entity's posture extension
 * through PostureOf and pass over entities without one, so a mixed group is fine. The random
 * setter draws from the world's shared random stream, so the list's order and the number of draws
 * are part of the simulation's result.
 */
#include "game/gamemod/simulation/extensions/posturevalues.h"

#include <algorithm>
#include <cstdlib>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/world.h"
#include "engine/util/fourletterid.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/postureext.h"

namespace
{
constexpr FourLetterID kDrawID{0x4D515053u};
constexpr int32_t kValueThree = 3;

PostureExt* PostureOf(Entity* entity)
{
    EntityController* controller = entity != nullptr ? entity->GetController() : nullptr;
    return controller != nullptr ? ExtensionCast<PostureExt*>(controller->QI(EXTID_Posture))
                                 : nullptr;
}
}  // namespace

void SetRandomPostureValue(const std::vector<Entity*>& entities, int32_t companion, int32_t a,
                           int32_t b)
{
    // In 64 bits: the span of two 32-bit values always fits.
    const int64_t span = std::llabs(static_cast<int64_t>(b) - static_cast<int64_t>(a));
    const int32_t low = std::min(a, b);
    for (Entity* entity : entities)
    {
        PostureExt* posture = PostureOf(entity);
        if (posture == nullptr)
        {
            continue;
        }
        // With a = 5 and b = 2, low is 2 and the span 3, so the bound is 4. When a equals b,
        // nothing is drawn and the stream does not advance.
        int64_t value = low;
        if (span >= 1 && g_World != nullptr)
        {
            // The full 32-bit range gives 2^32, which the cast would wrap to 0 without the clamp.
            const uint32_t bound = static_cast<uint32_t>(std::min<int64_t>(span + 1, UINT32_MAX));
            value += g_World->GetRandMax(bound, kDrawID);
        }
        posture->SetPostureValue(static_cast<int32_t>(value));
        posture->SetCompanionValue(companion);
    }
}

void SetPostureValueThree(const std::vector<Entity*>& entities)
{
    for (Entity* entity : entities)
    {
        if (PostureExt* posture = PostureOf(entity))
        {
            posture->SetPostureValue(kValueThree);
        }
    }
}
