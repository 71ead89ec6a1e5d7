// Fuzz target: fuzzed blueprint texts read as a weapon area effect, a terrain hit and a
// knockback action. Every tree loads; whatever it holds, the records keep their rules: the
// distances within the area's radius (10000 without an area), a sweep of none lasts 0 ticks and
// any other at least 1, radius_min not above radius_max, splat names within 255 bytes and one
// entry per material, a knockback that flies has a loft, a falloff is finite for finite input.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/memory/mempool.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/attrtext.h"
#include "game/gamemod/simulation/actions/core/terrainhitinfo.h"
#include "game/gamemod/simulation/actions/core/weaponareaeffect.h"
#include "game/gamemod/simulation/actions/knockbackaction.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
void Check(bool condition)
{
    if (!condition)
    {
        __builtin_trap();
    }
}

void CheckTerrainHit(const TerrainHitInfo& info)
{
    Check(info.radiusMin <= info.radiusMax);
    for (size_t i = 0; i < info.splats.size(); ++i)
    {
        Check(info.splats[i].texture.size() <= SplatListEntry::kMaxNameLength);
        for (size_t j = i + 1; j < info.splats.size(); ++j)
        {
            Check(!(info.splats[i].material == info.splats[j].material));
        }
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    AttributeTree tree;
    AttrReadError error;
    if (!AttrText::Parse(std::string_view(reinterpret_cast<const char*>(data), size), tree, error))
    {
        return 0;
    }
    {
        AttributesInterface attributes(tree, "fuzz\\weapon");
        WeaponAreaEffect record;
        LoadWeaponAreaEffect(attributes, record, ActionInfoRegistry::Global());
        const float maximum = record.area != nullptr ? record.area->outerRadius : 10000.0f;
        for (float distance : record.distances)
        {
            Check(distance >= 0.0f && distance <= maximum);
        }
        Check(record.sweepType == SM_None ? record.sweepDuration == 0 : record.sweepDuration >= 1);
        CheckTerrainHit(record.terrainHit);
        for (float d : {0.0f, 0.5f, 3.0f, 50.0f, 20000.0f})
        {
            const AreaEffectFalloff falloff = GetAreaEffectFalloff(record, d, false);
            Check(std::isfinite(falloff.hitPoints) && std::isfinite(falloff.courage));
        }
    }
    {
        AttributesInterface attributes(tree, "fuzz\\hit");
        TerrainHitInfo info;
        LoadTerrainHitInfo(attributes, info);
        CheckTerrainHit(info);
    }
    {
        AttributesInterface attributes(tree, "fuzz\\throw");
        KnockbackAction action;
        Check(action.Load(attributes));
        const KnockbackSettings& s = action.settings;
        Check(s.flightDistance >= 0.0f && s.flightDistance <= 10000.0f);
        Check(!(s.flightDistance > 0.0f) || s.flightLoft >= 0.0001f);
        Check(s.type >= 0 && s.type <= KnockbackSettings::KT_Invalid);
        Check(s.levitateTicks >= 0 && s.scatterFlight >= 0.0f && s.scatterFlight <= 1.0f);
    }
    ActionInfoRegistry::Global().DestroyAll();
    MemPoolClear(GetActionInfoPool());
    return 0;
}
