// A small fight: a squad of riflemen ordered to attack a squad of grunts, who are ordered to
// fire back. The riflemen change from their carbines to their rifles on the way, every shot goes
// through the health chain, the grunts die and their squad is reported killed once, riflemen
// that are knocked out fall unconscious and pay their killers at once. Two runs give the same
// checksum stream; a save in the middle of the fight reads back to the same bytes and play goes
// on as if uninterrupted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/command/singletargetdata.h"
#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/worldcommand.h"
#include "engine/util/crc/crcblock.h"
#include "game/gamemod/simulation/combatblueprints.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/fakerecords.h"
#include "game/gamemod/simulation/fakesquadleveling.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/costextinfo.h"
#include "game/gamemod/simulation/propertybags/levelxptable.h"
#include "game/gamemod/simulation/queries/healthrecord.h"
#include "game/gamemod/simulation/savebytes.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemod/simulation/weapon/weaponhardpoint.h"

namespace
{
using simtest::kEnemy;
using simtest::kPlayerA;
using simtest::TestWeaponBlueprints;

constexpr int kSwitchTick = 20;
constexpr int kSaveTick = 40;
constexpr int kTicks = 200;

class FightWorld
{
public:
    FightWorld()
    {
        carbine = weapons.Make("weapons\\carbine", 10.0f, 4, 40.0f);
        rifle = weapons.Make("weapons\\rifle", 25.0f, 6, 40.0f);
        musket = weapons.Make("weapons\\musket", 10.0f, 8, 40.0f);
        const PropertyBagGroup* rifleman = simtest::MakeCombatUnit(
            sim.blueprints, "rifleman", 100.0f,
            {{TestWeaponBlueprints::Entry(carbine),
              TestWeaponBlueprints::Entry(rifle, CombatExtInfo::kTypeSquad)}},
            [](HealthExtInfo& info)
            {
                info.unconsciousEnabled = true;
                info.timeUntilDeath = 0;
                info.resourcesGrantedOnDeath.requisition = 40.0f;
            });
        auto cost = std::make_unique<CostExtInfo>();
        cost->xpPoints = 90.0f;
        const_cast<PropertyBagGroup&>(*rifleman).AddBag(CostExtInfo::kKey, std::move(cost));
        const PropertyBagGroup* grunt = simtest::MakeCombatUnit(
            sim.blueprints, "grunt", 150.0f, {{TestWeaponBlueprints::Entry(musket)}},
            [](HealthExtInfo& info) { info.resourcesGrantedOnDeath.requisition = 25.0f; });
        const PropertyBagGroup* squadBlueprint = sim.SquadBlueprint("squad");
        riflemen = sim.SpawnSquad(squadBlueprint, rifleman, kPlayerA, 3, 0.0f, 0.0f, 2.0f);
        // The grunts' squad (a squad blueprint's group type) levels: it receives the experience
        // of its knock-outs.
        const PropertyBagGroup* gruntSquad = sim.blueprints.Make(
            "grunt squad", {"squad_loadout_ext", "squad_ui_ext", "squad_formation_ext"}, 1);
        grunts = sim.SpawnSquad(gruntSquad, grunt, kEnemy, 3, 10.0f, 25.0f, 2.0f);
        simtest::Install<simtest::FakeSquadLeveling>(*grunts->GetController());
        for (Squad* squad : {riflemen, grunts})
        {
            for (Entity* member : Members(squad))
            {
                member->GetController()->RefreshStateProcessingRequired();
            }
        }
        Attack(riflemen, grunts);
        Attack(grunts, riflemen);
    }

    // Every member attacks the other squad (the squad attack state is not there yet).
    void Attack(const Squad* attackers, const Squad* target)
    {
        Target squadTarget;
        squadTarget.SetSquad(*target);
        for (Entity* member : Members(attackers))
        {
            std::unique_ptr<WorldCommand> order = WorldDoCommandEntity(
                CMD_Attack, false, sim.world.GetPlayerFromID(member->GetOwnerID()), *member);
            SingleTargetData(squadTarget).Write(*order);
            sim.world.DoCommand(*order);
        }
    }
    std::vector<Entity*> Members(const Squad* squad) const
    {
        std::vector<Entity*> members;
        for (uint32_t id : squad->GetMemberIDs())
        {
            if (Entity* entity = sim.world.GetEntityFromID(id))
            {
                members.push_back(entity);
            }
        }
        return members;
    }
    // One step; at the switch tick the riflemen ask for their rifles.
    uint32_t Step()
    {
        if (sim.world.GetTick() == kSwitchTick)
        {
            for (Entity* member : Members(riflemen))
            {
                CombatExt::Of(*member)->GetPrimaryHardpoint()->SetWeapon(rifle, false, false);
            }
        }
        sim.world.Simulate();
        CRCBlock block;
        sim.world.GetSyncToken(block);
        return block.GetCRCValue();
    }
    // Every controller left, entities in id order, then the two squads.
    std::vector<ControllerBase*> Controllers() const
    {
        std::vector<Entity*> entities = Members(riflemen);
        const std::vector<Entity*> others = Members(grunts);
        entities.insert(entities.end(), others.begin(), others.end());
        std::sort(entities.begin(), entities.end(),
                  [](const Entity* a, const Entity* b) { return a->GetID() < b->GetID(); });
        std::vector<ControllerBase*> controllers;
        controllers.reserve(entities.size() + 2);
        for (Entity* entity : entities)
        {
            controllers.push_back(entity->GetController());
        }
        controllers.push_back(riflemen->GetController());
        controllers.push_back(grunts->GetController());
        return controllers;
    }
    static HealthExt& Health(const Entity& entity)
    {
        return *dynamic_cast<HealthExt*>(entity.GetController()->QI(EXTID_Health));
    }

    simtest::SimWorld sim;
    TestWeaponBlueprints weapons;
    const PropertyBagGroup* carbine = nullptr;
    const PropertyBagGroup* rifle = nullptr;
    const PropertyBagGroup* musket = nullptr;
    Squad* riflemen = nullptr;
    Squad* grunts = nullptr;
};

TEST(FightWorld, TheOrderedSquadWinsThroughTheHealthChainAndItsFoeIsKilledOnce)
{
    FightWorld fight;
    const uint32_t gruntsID = fight.grunts->GetID();
    std::vector<Entity*> riflemen = fight.Members(fight.riflemen);
    for (Entity* member : riflemen)
    {
        const Weapon* weapon = CombatExt::Of(*member)->GetPrimaryHardpoint()->GetCurrentWeapon();
        ASSERT_NE(weapon, nullptr);
        EXPECT_EQ(weapon->GetWeaponGroup(), fight.carbine);
    }
    // The grants a knock-out makes, read back in its tick.
    std::vector<ExperienceGrant> grants;
    std::vector<bool> down(riflemen.size(), false);
    for (int tick = 0; tick < kTicks; ++tick)
    {
        if (tick == kSwitchTick)
        {
            for (size_t i = 0; i < riflemen.size(); ++i)
            {
                EXPECT_GE(FightWorld::Health(*riflemen[i]).GetDoAttackTick(), 0)
                    << "the carbine hit before the switch: " << i;
            }
        }
        fight.Step();
        for (size_t i = 0; i < riflemen.size(); ++i)
        {
            if (!down[i] && IsEntityUnconscious(riflemen[i]))
            {
                down[i] = true;
                const std::vector<ExperienceGrant> made =
                    FightWorld::Health(*riflemen[i])
                        .AwardKillExperience(LevelXPTableSet::GM_AttackersByDamageInflicted);
                grants.insert(grants.end(), made.begin(), made.end());
            }
        }
        if (tick == kSwitchTick + 10)
        {
            for (size_t i = 0; i < riflemen.size(); ++i)
            {
                const Weapon* weapon =
                    CombatExt::Of(*riflemen[i])->GetPrimaryHardpoint()->GetCurrentWeapon();
                EXPECT_EQ(weapon->GetWeaponGroup(), fight.rifle) << i;  // once the carbine idled
            }
        }
    }
    // The grunts are dead and gone; their squad was reported killed exactly once.
    EXPECT_TRUE(fight.Members(fight.grunts).empty());
    size_t killed = 0;
    for (const simtest::RecordingEvents::Record& event : fight.sim.events.events)
    {
        killed += event.id == GameEventSys::GE_SquadKilled && event.squadID == gruntsID ? 1 : 0;
    }
    EXPECT_EQ(killed, 1u);

    // Knocked-out riflemen lie unconscious, the grunts' squad earned their experience, and the
    // grunts' player was paid at once for each.
    const size_t unconscious = static_cast<size_t>(std::count(down.begin(), down.end(), true));
    EXPECT_GE(unconscious, 1u);
    EXPECT_LT(unconscious, riflemen.size());
    ASSERT_EQ(grants.size(), unconscious);
    for (const ExperienceGrant& grant : grants)
    {
        EXPECT_EQ(grant.squadID, gruntsID);
        EXPECT_FLOAT_EQ(grant.experience, 90.0f);
    }
    // Both sides' players were paid for each kill: the grunts' for the knock-outs, the
    // riflemen's for the dead grunts (their owner too, by its own share).
    size_t paidGrunts = 0;
    size_t paidRiflemen = 0;
    for (const auto& [player, amount] : fight.sim.rules.paid)
    {
        if (player == kEnemy && amount.requisition == 40.0f)
        {
            ++paidGrunts;
        }
        if (player == kPlayerA && amount.requisition == 25.0f)
        {
            ++paidRiflemen;
        }
    }
    EXPECT_EQ(paidGrunts, unconscious);
    EXPECT_EQ(paidRiflemen, 3u);
}

TEST(FightWorld, TwoRunsAndARunResumedFromASaveGiveTheSameChecksumStream)
{
    // One world at a time: targets resolve through the world made last.
    std::vector<uint32_t> uninterrupted;
    {
        FightWorld played;
        for (int tick = 0; tick < kTicks; ++tick)
        {
            uninterrupted.push_back(played.Step());
        }
        EXPECT_TRUE(played.Members(played.grunts).empty());
    }
    FightWorld reloaded;
    for (int tick = 0; tick < kSaveTick; ++tick)
    {
        ASSERT_EQ(reloaded.Step(), uninterrupted[static_cast<size_t>(tick)]) << tick;
    }
    ASSERT_FALSE(reloaded.Members(reloaded.grunts).empty());  // still fighting
    const std::vector<ControllerBase*> controllers = reloaded.Controllers();
    std::vector<std::vector<uint8_t>> saved;
    for (ControllerBase* controller : controllers)
    {
        saved.push_back(simtest::SaveBytes(*controller));
        ASSERT_FALSE(saved.back().empty());
    }
    // Disturb what the saves hold, then read them back over it.
    for (Entity* member : reloaded.Members(reloaded.riflemen))
    {
        CombatExt::Of(*member)->ClearTargets();
        CombatExt::Of(*member)->SetWeaponsDisabled(true);
    }
    for (size_t i = 0; i < controllers.size(); ++i)
    {
        ASSERT_TRUE(simtest::LoadBytes(*controllers[i], saved[i])) << i;
        EXPECT_EQ(simtest::SaveBytes(*controllers[i]), saved[i]) << i;
    }
    for (ControllerBase* controller : controllers)
    {
        controller->SendEvent(SimEvent(SimEvent::SE_GameLoaded));
    }
    for (int tick = kSaveTick; tick < kTicks; ++tick)
    {
        EXPECT_EQ(reloaded.Step(), uninterrupted[static_cast<size_t>(tick)]) << tick;
    }
}

}  // namespace
