/*
 * Keeps one entity's sight radius current and acts on it as simulation events arrive. OnEvent
 * drives everything: placement and a change of owner decide whether the step runs at all, and each
 * step refreshes the radius when due, counts down the mine reveal and then looks for camouflaged
 * enemies. All of them share m_sightRadius, which also sets the size of the area revealed at
 * death. Saving and loading carry this state together with the last fog-of-war registration, which
 * other code fills in through the public fields.
 */
#include "game/gamemod/simulation/extensions/sightext.h"

#include <algorithm>
#include <vector>

#include "engine/corvane/collision/collisionsystem.h"
#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/player.h"
#include "engine/corvane/world.h"
#include "engine/filesystem/chunky.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/controllers/modgathercollisionattributes.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/camouflageext.h"
#include "game/gamemod/simulation/extensions/constructionext.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/blueprintcostmodifiers.h"
#include "game/gamemod/simulation/queries/healthrecord.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "game/gamemod/simulation/queries/relationshipqueries.h"

// The radius set here is the blueprint's bare value. m_modifiersInitialized stays false, so the
// first step recomputes it with modifiers whatever the tick. Without a blueprint or sight bag both
// radii stay 0.
SightExt::SightExt(EntityController& controller) : EntityExtension(controller, EXTF_None)
{
    const PropertyBagGroup* blueprint = GetEntity().GetBlueprint();
    const SightExtInfo* info = blueprint != nullptr ? QuerySightExtInfo(*blueprint) : nullptr;
    if (info != nullptr)
    {
        SetSightRadius(info->sightRadius);
        m_keenSenseRadius = info->keenSenseRadius;
    }
}

std::unique_ptr<Extension> SightExt::Make(EntityController& controller, const EntityExtensionEntry&)
{
    return std::make_unique<SightExt>(controller);
}

SightExt* SightExt::Of(const Entity& entity)
{
    const EntityController* controller = entity.GetController();
    return controller != nullptr ? ExtensionCast<SightExt*>(controller->QI(EXTID_Sight)) : nullptr;
}

int32_t SightExt::GetExtensionID() const
{
    return EXTID_Sight;
}

// Adding the id spreads the work over the period: entity 13 updates on ticks 3, 11 and 19, since 3
// + 13 = 16. Unsigned wrap-around does not disturb the rhythm, because 2^32 is a multiple of 8.
bool SightExt::IsUpdateTick(uint32_t tick, uint32_t entityID)
{
    return (tick + entityID) % kUpdatePeriod == 0;
}

// Without an owner the whole step stops, so the countdown and the detection pause too and the last
// radius stays as it was.
void SightExt::RefreshExecution()
{
    EntityController& controller = GetController();
    if (GetEntity().GetOwnerID() != Player::InvalidID && controller.IsEnabledExtension(EXTID_Sight))
    {
        controller.EnableExtensionExecute(EXTID_Sight);
    }
    else
    {
        controller.DisableExtensionExecute(EXTID_Sight);
    }
}

// Starts from the blueprint's value each time and not from the current radius, so modifiers do not
// pile up from one update to the next.
void SightExt::UpdateSightRadius()
{
    // Set before the early returns, so that a site, a dead entity or one outside the world also
    // counts as computed and goes back to the eight-tick rhythm.
    m_modifiersInitialized = true;
    const Entity& entity = GetEntity();
    const ConstructionExt* construction = GetEntityConstructionExt(entity);
    const bool dead = !entity.HasEntityFlag(Entity::EF_Alive);
    // Tested before IsAliveAndSpawned, so a dead entity gets 4 and not 0.
    if ((construction != nullptr && construction->HasConstructionLeft()) || dead)
    {
        SetSightRadius(kConstructionSight);
        return;
    }
    if (!entity.IsAliveAndSpawned())
    {
        SetSightRadius(0.0f);
        return;
    }
    const PropertyBagGroup* blueprint = entity.GetBlueprint();
    const SightExtInfo* info = blueprint != nullptr ? QuerySightExtInfo(*blueprint) : nullptr;
    const float base = info != nullptr ? info->sightRadius : 0.0f;
    // The clamp comes after the modifiers: a base of 35 that they raise to 150 is stored as 127.
    SetSightRadius(
        BlueprintCostModifiers::Instance().ModifyEntityValue(base, &entity, kSightModifier));
}

// Runs on every step, not just on update ticks, so the radius it searches with can be some ticks
// old.
void SightExt::DetectMines()
{
    const Entity& entity = GetEntity();
    const PropertyBagGroup* blueprint = entity.GetBlueprint();
    const SightExtInfo* info = blueprint != nullptr ? QuerySightExtInfo(*blueprint) : nullptr;
    if (g_World == nullptr || info == nullptr || !info->isDetector || !entity.IsAliveAndSpawned() ||
        IsEntityUnconscious(&entity) || m_sightRadius <= 0.0f)
    {
        return;
    }
    const Player* owner = g_World->GetPlayerFromID(entity.GetOwnerID());
    Math::Spheref sphere;
    sphere.centre = entity.GetPosition();
    sphere.radius = m_sightRadius;
    CollisionSystem::ScratchHits scratchHits;
    // Refers to the vector held by scratchHits, which therefore has to stay in scope until the
    // loop is done.
    std::vector<CollisionSystem::Hit>& hits = *scratchHits;
    g_World->GetCollisionSystem().QueryEntities(sphere, ModGatherCollisionAttributes::CA_Camouflage,
                                                hits, &entity);
    for (const CollisionSystem::Hit& hit : hits)
    {
        if (hit.entity != nullptr && hit.entity->IsAliveAndSpawned() &&
            !IsEntityOwnedOrAllied(owner, hit.entity))
        {
            CamouflageExt::Detect(*hit.entity);
        }
    }
}

// Uses the stored radius on purpose: once the entity no longer counts as alive, UpdateSightRadius
// would replace it with 4 and shrink the revealed area.
void SightExt::RevealAreaOnDeath() const
{
    const Entity& entity = GetEntity();
    const PropertyBagGroup* blueprint = entity.GetBlueprint();
    const SightExtInfo* info = blueprint != nullptr ? QuerySightExtInfo(*blueprint) : nullptr;
    if (entity.GetOwnerID() == Player::InvalidID || info == nullptr ||
        info->revealAreaOnDeathTicks <= 0)
    {
        return;
    }
    const Math::Vector3f& at = entity.GetPosition();
    ModMatchRules::Instance().RevealAreaForTeam(entity.GetOwnerID(), at.x, at.z, m_sightRadius,
                                                info->revealAreaOnDeathTicks, kDeathRevealKind);
}

void SightExt::OnEvent(const SimEvent& event)
{
    EntityExtension::OnEvent(event);
    switch (event.code)
    {
        case SimEvent::SE_Placed:
            RefreshExecution();
            break;
        case SimEvent::SE_OwnerChanged:
            // A loading game keeps the saved switch; a building site waits for its completion.
            if ((g_World == nullptr || !g_World->IsLoading()) &&
                !IsEntityUnderConstruction(GetEntity()))
            {
                RefreshExecution();
            }
            break;
        case SimEvent::SE_Removed:
            UpdateSightRadius();
            break;
        case SimEvent::SE_Killed:
            RevealAreaOnDeath();
            break;
        // The radius is refreshed before DetectMines, so on an update tick the search already uses
        // the new value.
        case SimEvent::SE_Execute:
        {
            const uint32_t tick = g_World != nullptr ? g_World->GetTick() : 0;
            if (!m_modifiersInitialized || IsUpdateTick(tick, GetEntity().GetID()))
            {
                UpdateSightRadius();
            }
            // The left-hand test keeps the counter from going below 0. From 3 it runs 2, 1, 0, and
            // only the third step gets to the modifier check; if the modifier is off at that
            // moment, the animator state is not set later either.
            if (m_mineRevealTicks > 0 && --m_mineRevealTicks == 0 &&
                BlueprintCostModifiers::Instance().IsEntityModifierEnabled(
                    &GetEntity(), kMineDetectorModifier, false))
            {
                AnimatorDispatch::Instance().SetState(GetEntity().GetID(),
                                                      dca::GetKey("MineDetector_State"),
                                                      dca::GetKey("Ready"), 0.0f);
            }
            DetectMines();
            break;
        }
        default:
            break;
    }
}

// LoadExt reads the fields in exactly this order. The four registration values and the flag come
// last because version 1 ends before them.
void SightExt::SaveExt(fs::Chunky& chunky) const
{
    chunky.WriteDataChunk("SGHT", kSightChunkVersion);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteFloat(m_sightRadius);
    out.WriteFloat(m_keenSenseRadius);
    out.WriteInt32(m_mineRevealTicks);
    out.WriteBool(m_modifiersInitialized);
    out.WriteInt32(lastFOW.cX);
    out.WriteInt32(lastFOW.cZ);
    out.WriteFloat(lastFOW.sightRadius);
    out.WriteFloat(lastFOW.detectRadius);
    // A loaded source waiting for the first step to register it again stands as it was saved.
    out.WriteBool(inFOW || registeredAtSave);
    chunky.PopChunk();
}

// Everything is read into locals and checked first, so a rejected chunk leaves this class's own
// members untouched.
bool SightExt::LoadExt(fs::Chunky& chunky, uint32_t version)
{
    if (!EntityExtension::LoadExt(chunky, version))
    {
        return false;
    }
    const fs::Chunky::ChunkHeader header = chunky.ReadDataChunk("SGHT", kSightChunkVersion);
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    const float sight = in.ReadFloat();
    const float keen = in.ReadFloat();
    const int32_t mineTicks = in.ReadInt32();
    const bool initialized = in.ReadBool();
    // Version 1 has no registration: the first step after the load registers the source.
    LastFOW last;
    bool registered = false;
    // Goes by the chunk's own version, not the version argument. For an older chunk the cell stays
    // -1, -1 and the radii kNotRegistered.
    if (header.GetVersion() >= 2)
    {
        last.cX = in.ReadInt32();
        last.cZ = in.ReadInt32();
        last.sightRadius = in.ReadFloat();
        last.detectRadius = in.ReadFloat();
        registered = in.ReadBool();
    }
    chunky.PopChunk();
    // The ranges are written as negated tests so that NaN, for which every comparison is false, is
    // rejected along with values such as -1 or 127.5 for the sight radius.
    if (!(sight >= 0.0f && sight <= kSightRadiusMax) || !(keen >= 0.0f && keen <= 1e6f) ||
        mineTicks < 0)
    {
        return false;
    }
    m_sightRadius = sight;
    m_keenSenseRadius = keen;
    m_mineRevealTicks = mineTicks;
    m_modifiersInitialized = initialized;
    lastFOW = last;
    // inFOW is left alone: the saved flag only says what stood at the save, and SaveExt accepts
    // either flag, so saving again before the rebuild loses nothing.
    registeredAtSave = registered;
    return true;
}

// Gives 127 for 150 or infinity and 0 for -3. LoadExt, which writes the member directly, checks
// for the same range.
void SightExt::SetSightRadius(float radius)
{
    // NaN reads as 0.
    m_sightRadius = radius > 0.0f ? std::min(radius, kSightRadiusMax) : 0.0f;
}

// Names and values pair up by position, with CRCOpen against the type name, so a new field has to
// go in at the same place in both lists. registeredAtSave is not part of the token.
void SightExt::GetSyncToken(CRCBlock& block) const
{
    static const CRCRun s_run{
        "ExtensionID",         "Type: SightExt",       "lastFOW.cX",      "lastFOW.cZ",
        "lastFOW.sightRadius", "lastFOW.detectRadius", "InFOW",           "sightRadius",
        "m_keenSenseRadius",   "modifiersInitialized", "MineRevealTicks", ""};
    s_run.Add(block, GetTokenID(), CRCOpen{}, lastFOW.cX, lastFOW.cZ, lastFOW.sightRadius,
              lastFOW.detectRadius, inFOW, m_sightRadius, m_keenSenseRadius, m_modifiersInitialized,
              m_mineRevealTicks, CRCClose{});
}
