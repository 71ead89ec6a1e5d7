/*
 * Holds a mine's arming delay and decides step by step whether the mine goes off. The delay is
 * read from the blueprint when creation finishes; each execute event then counts it down, searches
 * for an enemy, checks the concealment and calls Detonate. The search runs even while delay is
 * left, because the delay is tested later, in CanDetonate. A direct call to Detonate therefore
 * keeps to the delay, but not to the search or the concealment, which only the execute event
 * tests.
 */
#include "game/gamemod/simulation/extensions/mineext.h"

#include "engine/corvane/collision/collisionsystem.h"
#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/simconversions.h"
#include "engine/corvane/target/target.h"
#include "engine/corvane/world.h"
#include "engine/filesystem/chunky.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/camouflageext.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/extensions/constructionext.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "game/gamemod/simulation/weapon/areaeffect.h"
#include "game/gamemod/simulation/weapon/explosionarea.h"

MineExt::MineExt(EntityController& controller) : EntityExtension(controller, EXTF_ExecuteAtStart) {}

std::unique_ptr<Extension> MineExt::Make(EntityController& controller, const EntityExtensionEntry&)
{
    return std::make_unique<MineExt>(controller);
}

int32_t MineExt::GetExtensionID() const
{
    return EXTID_Mine;
}

MineExt* MineExt::Of(const Entity& entity)
{
    const EntityController* controller = entity.GetController();
    return controller != nullptr ? ExtensionCast<MineExt*>(controller->QI(EXTID_Mine)) : nullptr;
}

bool IsIgnoredByMines(const Entity& entity)
{
    return MineExt::Of(entity) != nullptr ||
           BlueprintAccess::Instance().HasBag(entity.GetBlueprint(), "structure_ext");
}

void MineExt::OnEvent(const SimEvent& event)
{
    switch (event.code)
    {
        case SimEvent::SE_CreationFinished:
        {
            const PropertyBagGroup* blueprint = GetEntity().GetBlueprint();
            const MineExtInfo* info = blueprint != nullptr ? QueryMineExtInfo(*blueprint) : nullptr;
            // A negative delay has to become 0 before the cast: -1 would otherwise turn into
            // 4294967295 ticks.
            m_initialDelay = info != nullptr && info->initialDelay > 0
                                 ? static_cast<uint32_t>(info->initialDelay)
                                 : 0;
            break;
        }
        case SimEvent::SE_Execute:
        {
            // Only a mine that is built counts its delay down.
            const ConstructionExt* construction = GetEntityConstructionExt(GetEntity());
            if (m_initialDelay > 0 && construction != nullptr &&
                !construction->HasConstructionLeft())
            {
                // Counting comes before the search, so a delay of 3 goes 2, 1, 0 and the mine can
                // go off in that third step itself.
                --m_initialDelay;
            }
            if (!HasTriggerCandidate())
            {
                return;
            }
            const CamouflageExt* camouflage = CamouflageExt::Of(GetEntity());
            // A mine without a camouflage extension has no such condition. A revealed one only
            // waits, as the tests run again in the next step.
            if (camouflage != nullptr &&
                camouflage->GetCamouflageState() != CamouflageExt::CS_Concealed)
            {
                return;
            }
            Detonate();
            break;
        }
        default:
            break;
    }
}

bool MineExt::HasTriggerCandidate() const
{
    const Entity& mine = GetEntity();
    const PropertyBagGroup* blueprint = mine.GetBlueprint();
    const MineExtInfo* info = blueprint != nullptr ? QueryMineExtInfo(*blueprint) : nullptr;
    if (g_World == nullptr || info == nullptr)
    {
        return false;
    }
    const uint32_t enemies = ModMatchRules::Instance().GetEnemyPlayerMask(mine.GetOwnerID());
    if (enemies == 0)
    {
        return false;
    }
    Math::Spheref sphere;
    sphere.centre = mine.GetPosition();
    sphere.radius = info->detonateRadius;
    CollisionSystem::ScratchHits scratchHits;
    std::vector<CollisionSystem::Hit>& hits = *scratchHits;
    g_World->GetCollisionSystem().QueryEntities(sphere, enemies, hits, &mine);
    for (const CollisionSystem::Hit& hit : hits)
    {
        // One hit that counts is enough, so the order of the hits does not change the answer. The
        // mine's own entity would be refused here too, since it has a MineExt.
        if (hit.entity != nullptr && !IsIgnoredByMines(*hit.entity))
        {
            return true;
        }
    }
    return false;
}

bool MineExt::CanDetonate() const
{
    const Entity& mine = GetEntity();
    if (!mine.HasEntityFlag(Entity::EF_Alive) || m_initialDelay > 0)
    {
        return false;
    }
    const EntityController& controller = GetController();
    const auto* health = ExtensionCast<const HealthExt*>(controller.QI(EXTID_Health));
    const float maximum = health != nullptr ? health->GetMaxHealth() : 0.0f;
    // A missing health extension gives a maximum of 0, so health is never read through null here.
    // Such a mine has fraction 0 and passes the test below even while under construction; 30 of 60
    // health gives 0.5 and needs the construction to be over.
    const float fraction = maximum > 0.0f ? health->GetHealth() / maximum : 0.0f;
    return fraction == 0.0f || !IsEntityUnderConstruction(mine);
}

void MineExt::Detonate()
{
    if (!CanDetonate())
    {
        return;
    }
    Entity& mine = GetEntity();
    const CombatExt* combat = CombatExt::Of(mine);
    if (combat == nullptr || combat->GetActiveWeapons().empty())
    {
        return;
    }
    // This fails only for a mine that CanDetonate let through at health fraction 0 while still
    // being built: it dies below without any effect.
    if (!IsEntityUnderConstruction(mine))
    {
        const Math::Vector3f centre = mine.GetPosition();
        Target at;
        at.SetPosition(centre);
        // The list is copied: a weapon's effect may change the mounted weapons.
        const std::vector<Weapon*> weapons = combat->GetActiveWeapons();
        for (const Weapon* weapon : weapons)
        {
            if (weapon != nullptr && weapon->GetWeaponBag() != nullptr)
            {
                TriggerAreaEffect(ExplosionArea::Current(), centre, &mine, nullptr, &mine, centre,
                                  mine.GetHeading(), weapon, *weapon->GetWeaponBag(), at, true,
                                  true);
            }
        }
    }
    if (auto* health = ExtensionCast<HealthExt*>(GetController().QI(EXTID_Health)))
    {
        // The invulnerability has to be lifted first, so that it cannot hold off the Kill that
        // follows.
        health->SetInvulnerableBelow(0.0f, 0);
        health->Kill(0, nullptr, nullptr, false, false);
    }
    else if (g_World != nullptr)
    {
        g_World->DeleteEntity(mine.GetID());
    }
}

void MineExt::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_section = keyedCRCEntry::s_dictionary.GetKey("Type: MineExt");
    static const Dictionary::Key s_delay = keyedCRCEntry::s_dictionary.GetKey("Initial Delay");
    EntityExtension::GetSyncToken(block);
    PushCRCSection(block, s_section);
    AddCRCValue(block, s_delay, m_initialDelay);
    PopCRCSection(block);
}

void MineExt::SaveExt(fs::Chunky& chunky) const
{
    chunky.WriteDataChunk("MINE", kSaveVersion);
    chunky.GetAdapter().WriteUInt32(m_initialDelay);
    chunky.PopChunk();
}

// Two versions are tested: the one handed in, before any chunk is opened, and the chunk's own.
// Once the chunk is open, each return comes after PopChunk, and m_initialDelay is written only
// after the last test, so a refused load keeps the old delay.
bool MineExt::LoadExt(fs::Chunky& chunky, uint32_t version)
{
    if (version != kSaveVersion)
    {
        return false;
    }
    const fs::Chunky::ChunkHeader header = chunky.ReadDataChunk("MINE", kSaveVersion);
    if (header.GetVersion() != kSaveVersion || header.GetSize() < sizeof(uint32_t))
    {
        chunky.PopChunk();
        return false;
    }
    const uint32_t delay = chunky.GetAdapter().ReadUInt32();
    chunky.PopChunk();
    // No blueprint delay is longer.
    if (delay > static_cast<uint32_t>(SecondsToTicks()(kMaxDelaySeconds)))
    {
        return false;
    }
    m_initialDelay = delay;
    return true;
}
