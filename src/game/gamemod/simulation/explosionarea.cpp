/*
 * Runs area effects that spread outward over several simulation steps and hit an entity at most
 * once per effect. Starting an effect numbers it and appends it to the running list; each Update
 * then searches one band of the area per effect, applies the hits, ages the effect and drops it
 * when its duration is reached. The list of handled entity ids, shared by the sweep and
 * MarkHandled, is what prevents a second hit. One installed manager is reachable through a
 * file-level pointer that does not own it.
 */
#include "game/gamemod/simulation/explosionarea.h"

#include <algorithm>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/world.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/actions/areainfoutil.h"
#include "game/gamemod/simulation/actions/weaponareaeffect.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"
#include "game/gamemod/simulation/weapons/areaeffect.h"
#include "game/gamemod/simulation/weapons/explosionareafunctor.h"

namespace
{
ExplosionArea* g_current = nullptr;
}  // namespace

ExplosionArea::~ExplosionArea()
{
    // Clears the pointer only when it still names this object, so destroying an old manager leaves
    // a newly installed one in place.
    if (g_current == this)
    {
        g_current = nullptr;
    }
}

ExplosionArea* ExplosionArea::Current()
{
    return g_current;
}

void ExplosionArea::Install(ExplosionArea* manager)
{
    g_current = manager;
}

uint32_t ExplosionArea::StartAnimatedExplosion(const std::shared_ptr<AnimatedExplosion>& effect)
{
    // Counting up before the assignment makes the first id 1, which leaves 0 free to mean no
    // effect, as IsRunning treats it. The handled list is not cleared, so ids the caller put there
    // beforehand are skipped by the sweep.
    effect->id = ++m_areaEffectCount;
    effect->elapsedTicks = 0;
    effect->sweepDuration = std::max(effect->sweepDuration, 0);
    m_running.push_back(effect);
    return effect->id;
}

uint32_t ExplosionArea::StartAnimatedExplosion(int32_t sweepDuration)
{
    auto effect = std::make_shared<AnimatedExplosion>();
    effect->sweepDuration = sweepDuration;
    return StartAnimatedExplosion(effect);
}

// Writes to the same list that Sweep checks, so an entity marked here is also spared by the
// effect's later steps.
bool ExplosionArea::MarkHandled(uint32_t effectId, uint32_t entityId)
{
    const auto running = std::find_if(m_running.begin(), m_running.end(),
                                      [effectId](const auto& e) { return e->id == effectId; });
    if (running == m_running.end())
    {
        return false;
    }
    std::vector<uint32_t>& handled = (*running)->handledEntities;
    if (std::find(handled.begin(), handled.end(), entityId) != handled.end())
    {
        return false;
    }
    handled.push_back(entityId);
    return true;
}

bool ExplosionArea::IsRunning(uint32_t effectId) const
{
    return effectId != 0 && std::any_of(m_running.begin(), m_running.end(),
                                        [effectId](const auto& e) { return e->id == effectId; });
}

void ExplosionArea::Sweep(AnimatedExplosion& effect)
{
    const WeaponBag* bag = effect.weaponBag;
    const AreaInfo* area =
        bag != nullptr && bag->hasAreaEffect ? bag->areaEffect.area.get() : nullptr;
    if (area == nullptr || effect.sweepDuration <= 0 || g_World == nullptr)
    {
        return;
    }
    const float a = static_cast<float>(effect.elapsedTicks);
    const float b = static_cast<float>(effect.sweepDuration);
    // After the first step the band reaches back over the previous one, so an entity that moved
    // inward between steps is still found. With a duration of 4 the bands are 0 to 0.25, 0 to 0.5,
    // 0.25 to 0.75 and 0.5 to 1. The handled list absorbs the overlap.
    const float from = effect.elapsedTicks == 0 ? a / b : (a - 1.0f) / b;
    const float to = (a + 1.0f) / b;
    Entity* attacker =
        effect.attackerID != 0 ? g_World->GetEntityFromID(effect.attackerID) : nullptr;
    Entity* source = effect.sourceID != 0 ? g_World->GetEntityFromID(effect.sourceID) : nullptr;
    const ExplosionAreaFunctor functor(ExplosionAreaFunctor::ChecksRelationship(bag->areaEffect),
                                       attacker, source, false);
    EntityGroupTemp group;
    ForEachEntityInArea(effect.centre, *area, effect.direction, group, functor,
                        bag->areaEffect.sweepType, from, to);
    // An entity aimed at directly joins the group even when the band does not cover it, so it is
    // hit on the first step that gets this far.
    if (effect.aimTarget.GetKind() == Target::TK_Entity)
    {
        if (Entity* aimed = effect.aimTarget.GetEntity())
        {
            group.push_back_no_duplicates(aimed);
        }
    }
    const Weapon* weapon = FindHardpointWeapon(attacker, effect.hardpointIndex, *bag);
    for (Entity* entity : group)
    {
        std::vector<uint32_t>& handled = effect.handledEntities;
        if (std::find(handled.begin(), handled.end(), entity->GetID()) != handled.end())
        {
            continue;
        }
        ApplyAreaHit(false, *entity, source, attacker, effect.centre, effect.origin, weapon, *bag,
                     true, true);
        handled.push_back(entity->GetID());
    }
}

void ExplosionArea::Update()
{
    // A hit may start another effect: walk a copy of the list as it stood.
    const std::vector<std::shared_ptr<AnimatedExplosion>> running = m_running;
    for (const auto& effect : running)
    {
        Sweep(*effect);
        ++effect->elapsedTicks;
    }
    // Ageing comes before this test, so a duration of 1 gets exactly one sweep, over the whole
    // range 0 to 1. An effect started by a hit during the loop is still at 0 ticks and has its
    // first sweep in the next Update.
    std::erase_if(m_running,
                  [](const auto& effect) { return effect->elapsedTicks >= effect->sweepDuration; });
}

void ExplosionArea::GetSyncToken(CRCBlock& block, bool detailed) const
{
    static const Dictionary::Key s_count = keyedCRCEntry::s_dictionary.GetKey("NrAreaEffects");
    static const Dictionary::Key s_effect = keyedCRCEntry::s_dictionary.GetKey("AnimatedExplosion");
    static const Dictionary::Key s_handled =
        keyedCRCEntry::s_dictionary.GetKey("NrHandledEntities");
    AddCRCValue(block, s_count, m_areaEffectCount);
    if (!detailed)
    {
        return;
    }
    for (const auto& effect : m_running)
    {
        PushCRCSection(block, s_effect);
        AddCRCValue(block, s_handled, static_cast<uint32_t>(effect->handledEntities.size()));
        PopCRCSection(block);
    }
}
