/*
 * Runs area effects that spread over several ticks and hits each entity they reach at most once.
 * Starting an effect gives it an id and appends it to a list; Update sweeps and ages the listed
 * effects, and Sweep gathers the entities of the current slice, passes them to ApplyAreaHit and
 * records their ids. Those ids keep overlapping slices from hitting twice, so Save and Load carry
 * them with the effect.
 */
#include "game/gamemod/simulation/weapon/explosionarea.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/world.h"
#include "engine/filesystem/chunky.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/actions/areainfoutil.h"
#include "game/gamemod/simulation/actions/core/weaponareaeffect.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/savedtarget.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"
#include "game/gamemod/simulation/weapon/areaeffect.h"
#include "game/gamemod/simulation/weapon/explosionareafunctor.h"

namespace
{
// Not owned: the installer keeps the manager alive, and the destructor clears this pointer.
ExplosionArea* g_current = nullptr;

Math::Vector3f ReadFinitePoint(fs::ByteStreamAdapter& in)
{
    const Math::Vector3f point = ReadSavedPoint(in);
    if (!IsFinitePoint(point))
    {
        throw fs::Chunky::Exception("EXPL: non-finite position");
    }
    return point;
}
}  // namespace

ExplosionArea::~ExplosionArea()
{
    // A manager already replaced by a later Install must leave its successor registered.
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
    // Incremented before use, so the first id is 1 and 0 stays free to mean no effect. The record
    // is shared, not copied: the caller's object gets its id and tick count overwritten, and it
    // must not be null.
    effect->id = ++m_areaEffectCount;
    effect->elapsedTicks = 0;
    // A negative length becomes 0; such an effect never sweeps and the next Update drops it.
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

// Writes to the same list Sweep consults, so an entity marked here is passed over by later slices.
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
    // An effect without a weapon bag stops here but is still aged by Update, so it lasts its full
    // length without hitting anything.
    if (area == nullptr || effect.sweepDuration <= 0 || g_World == nullptr)
    {
        return;
    }
    const float a = static_cast<float>(effect.elapsedTicks);
    const float b = static_cast<float>(effect.sweepDuration);
    // Every slice after the first reaches back over the previous one. With a sweepDuration of 4,
    // ticks 0 to 3 cover 0 to 0.25, 0 to 0.5, 0.25 to 0.75 and 0.5 to 1. Tick 0 is a separate case
    // because a - 1 would make its start negative.
    const float from = effect.elapsedTicks == 0 ? a / b : (a - 1.0f) / b;
    const float to = (a + 1.0f) / b;
    // Looked up again each tick, since either entity may have been destroyed since the last one;
    // both can be null from here on.
    Entity* attacker =
        effect.attackerID != 0 ? g_World->GetEntityFromID(effect.attackerID) : nullptr;
    Entity* source = effect.sourceID != 0 ? g_World->GetEntityFromID(effect.sourceID) : nullptr;
    const ExplosionAreaFunctor functor(ExplosionAreaFunctor::ChecksRelationship(bag->areaEffect),
                                       attacker, source, false);
    EntityGroupTemp group;
    ForEachEntityInArea(effect.centre, *area, effect.direction, group, functor,
                        bag->areaEffect.sweepType, from, to);
    // The aimed entity joins without passing the functor or lying in the slice, so it is hit on
    // the first tick on which it resolves. The handled list then keeps later ticks from hitting it
    // again.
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
        // `area` is false and `splash` true, so the hit is not automatic and takes the falloff
        // from the centre.
        ApplyAreaHit(false, *entity, source, attacker, effect.centre, effect.origin, weapon, *bag,
                     true, true);
        // Recorded whatever the hit came to, so the overlapping next slice does not try the entity
        // again.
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
        // Aged only after the sweep, so the first slice sees tick 0.
        ++effect->elapsedTicks;
    }
    // Filters the live list, not the copy: an effect that a hit started during the walk is still
    // at tick 0 and stays for its first sweep in the next step, unless its length is 0. An effect
    // of length 3 sweeps at ticks 0, 1 and 2 and goes once elapsedTicks reaches 3.
    std::erase_if(m_running,
                  [](const auto& effect) { return effect->elapsedTicks >= effect->sweepDuration; });
}

// Load reads the fields in exactly this order, so the two must change together, along with
// kSaveVersion.
void ExplosionArea::Save(fs::Chunky& chunky) const
{
    chunky.WriteDataChunk("EXPL", kSaveVersion);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteUInt32(m_areaEffectCount);
    out.WriteUInt32(static_cast<uint32_t>(m_running.size()));
    for (const auto& effect : m_running)
    {
        out.WriteUInt32(effect->id);
        out.WriteInt32(effect->elapsedTicks);
        out.WriteInt32(effect->sweepDuration);
        out.WriteFloat(effect->outerRadius);
        WriteSavedPoint(out, effect->centre);
        WriteSavedPoint(out, effect->origin);
        WriteSavedPoint(out, effect->direction);
        out.WriteUInt32(effect->sourceID);
        out.WriteUInt32(effect->attackerID);
        out.WriteInt32(effect->hardpointIndex);
        out.WriteInt32(effect->weaponGroup != nullptr
                           ? static_cast<int32_t>(effect->weaponGroup->GetID())
                           : -1);
        WriteSavedTarget(out, effect->aimTarget);
        out.WriteUInt32(static_cast<uint32_t>(effect->handledEntities.size()));
        for (const uint32_t id : effect->handledEntities)
        {
            out.WriteUInt32(id);
        }
    }
    chunky.PopChunk();
}

void ExplosionArea::Load(fs::Chunky& chunky)
{
    if (chunky.ReadDataChunk("EXPL", kSaveVersion).GetVersion() != kSaveVersion)
    {
        throw fs::Chunky::Exception("EXPL: unknown version");
    }
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    const uint32_t count = in.ReadUInt32();
    // An effect takes at least 64 bytes.
    const uint32_t runningCount = chunky.ReadCount(64, "EXPL effects");
    if (runningCount > kMaxSavedEffects)
    {
        throw fs::Chunky::Exception("EXPL: too many effects");
    }
    const PropertyBagGroupManager* blueprints = PropertyBagGroupManager::Instance();
    // Filled aside and moved into the manager only at the end, so a throw anywhere in between
    // leaves the current effects and counter as they were.
    std::vector<std::shared_ptr<AnimatedExplosion>> running;
    uint32_t lastID = 0;
    for (uint32_t i = 0; i < runningCount; ++i)
    {
        auto effect = std::make_shared<AnimatedExplosion>();
        effect->id = in.ReadUInt32();
        effect->elapsedTicks = in.ReadInt32();
        effect->sweepDuration = in.ReadInt32();
        effect->outerRadius = in.ReadFloat();
        // Ids must rise strictly from above 0 and not pass the counter: with a count of 5, ids 2
        // and 5 are accepted, while 2 and 2, or a 6, are rejected. An effect whose ticks have run
        // out is refused too, as Update would already have removed it.
        if (effect->id <= lastID || effect->id > count || effect->sweepDuration < 1 ||
            effect->sweepDuration > kMaxSavedSweepTicks || effect->elapsedTicks < 0 ||
            effect->elapsedTicks >= effect->sweepDuration || !std::isfinite(effect->outerRadius))
        {
            throw fs::Chunky::Exception("EXPL: damaged effect " + std::to_string(i));
        }
        lastID = effect->id;
        effect->centre = ReadFinitePoint(in);
        effect->origin = ReadFinitePoint(in);
        effect->direction = ReadFinitePoint(in);
        effect->sourceID = in.ReadUInt32();
        effect->attackerID = in.ReadUInt32();
        effect->hardpointIndex = in.ReadInt32();
        const int32_t weaponID = in.ReadInt32();
        if (effect->hardpointIndex < -1 || weaponID < -1)
        {
            throw fs::Chunky::Exception("EXPL: damaged effect " + std::to_string(i));
        }
        // -1 leaves both weapon pointers null; an id that yields no weapon bag rejects the whole
        // record.
        if (weaponID >= 0)
        {
            effect->weaponGroup =
                blueprints != nullptr
                    ? blueprints->GetGroup(BGT_Weapon, static_cast<uint32_t>(weaponID))
                    : nullptr;
            effect->weaponBag = GetWeaponBagOrNull(effect->weaponGroup);
            if (effect->weaponBag == nullptr)
            {
                throw fs::Chunky::Exception("EXPL: unknown weapon " + std::to_string(weaponID));
            }
        }
        effect->aimTarget = ReadSavedTarget(in, "EXPL");
        const uint32_t handled = chunky.ReadCount(4, "EXPL handled entities");
        if (handled > kMaxSavedHandled)
        {
            throw fs::Chunky::Exception("EXPL: too many handled entities");
        }
        effect->handledEntities.resize(handled);
        for (uint32_t& id : effect->handledEntities)
        {
            id = in.ReadUInt32();
        }
        running.push_back(std::move(effect));
    }
    chunky.PopChunk();
    m_areaEffectCount = count;
    m_running = std::move(running);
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
        // One section per effect, so the detailed form also reflects how many effects are running
        // and their order.
        PushCRCSection(block, s_effect);
        AddCRCValue(block, s_handled, static_cast<uint32_t>(effect->handledEntities.size()));
        PopCRCSection(block);
    }
}
