// weapontrace: a small fight of real weapons and the trace of its synchronised random stream.
//
// Squad A (four riflemen and a machine gunner whose gun sets up and fires long bursts) and
// squad B (four riflemen) stand 25 m apart, each behind a sandbag wall, and are ordered to
// attack each other. The misses are traced along their rays: the shooter's own wall lets them
// pass, the wall in front of the target stops them. Hits hurt, members die, and the squads
// level from the experience of their kills.
//
// Printed, one line a tick, for 600 ticks: the tick, the world's checksum and the draws of the
// tick; for the first 200 ticks every draw's four-letter id in the order drawn. Then the draws
// of the whole run by id (the weapon ids that were not drawn with 0) and how the fight ended.
// The release build (-O2) writes the golden trace (tests/golden/weapons_trace.txt, `make
// golden`); the test build (-O0, sanitizers) and other compilers must print the same.
//
//   weapontrace                    prints the trace
//   weapontrace --compare <file>   compares it with the file: "weapons trace: equal (N lines)",
//                                  else the first line that differs; exit code 1 then, 2 when
//                                  the file cannot be read
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../tests/game/gamemod/simulation/simworld.h"
#include "../tests/game/gamemod/simulation/testweapon.h"
#include "engine/corvane/command/singletargetdata.h"
#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/randomdrawtally.h"
#include "engine/corvane/worldcommand.h"
#include "engine/util/crc/crcblock.h"
#include "engine/util/fourletterid.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/extensions/squadlevelingext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/blueprintcostmodifiers.h"
#include "game/gamemod/simulation/propertybags/costextinfo.h"
#include "game/gamemod/simulation/propertybags/healthextinfo.h"
#include "game/gamemod/simulation/propertybags/levelxptable.h"
#include "game/gamemod/simulation/propertybags/squadlevelingextinfo.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"
#include "game/gamemod/simulation/weapon/hitresolution.h"
#include "goldentrace.h"

namespace
{
constexpr int kTracedTicks = 200;
constexpr int kTicks = 600;
constexpr float kSquadDistance = 25.0f;
constexpr float kSandbagHitpoints = 5000.0f;

// The ids the weapons draw under; those never drawn are listed with 0.
constexpr FourLetterID kWeaponTags[] = {
    FourLetterID("WPN4"), FourLetterID("BSCC"), FourLetterID("WPN1"), FourLetterID("RLOD"),
    FourLetterID("WDUP"), FourLetterID("COOL"), FourLetterID("RWP3"), FourLetterID("WRPC"),
    FourLetterID("WHOT"), FourLetterID("WFAC"), FourLetterID("SATK"), FourLetterID("WSKL"),
    FourLetterID("MELE")};

PropertyBagGroup& Mutable(const PropertyBagGroup* blueprint)
{
    return const_cast<PropertyBagGroup&>(*blueprint);
}

// Units behind sandbags are hard to hit: every target's received accuracy (entity modifier 17)
// is 0.55, so shots miss and their misses fly on along their lines.
class CoverAccuracy final : public BlueprintCostModifiers
{
public:
    static constexpr uint32_t kReceivedAccuracy = 17;
    CoverAccuracy() { BlueprintCostModifiers::Install(this); }
    ~CoverAccuracy() override { BlueprintCostModifiers::Install(nullptr); }
    CoverAccuracy(const CoverAccuracy&) = delete;
    CoverAccuracy& operator=(const CoverAccuracy&) = delete;
    float ModifyEntityValue(float value, const Entity* entity, uint32_t index) const override
    {
        return index == kReceivedAccuracy
                   ? value * 0.55f
                   : BlueprintCostModifiers::ModifyEntityValue(value, entity, index);
    }
};

class WeaponsWorld
{
public:
    WeaponsWorld()
    {
        sim.world.GetCollisionSystem().SetPlayArea(256.0f, 256.0f);  // misses are traced
        sim.rules.gameType = 0x4;  // skirmish: the squads level by their own tables
        const PropertyBagGroup* rifle =
            weapons.Make("weapons\\rifle", 14.0f, 6, 40.0f,
                         [](WeaponBag& bag)
                         {
                             bag.hasBurst = true;
                             bag.burstTimeMin = 3;
                             bag.burstTimeMax = 6;
                             bag.rateOfFire = 0.5f;
                             bag.reloadFrequencyMin = 2;
                             bag.reloadFrequencyMax = 4;
                             bag.reloadTimeMin = 10;
                             bag.reloadTimeMax = 20;
                             bag.windUp = 2;
                             bag.tracking.restHorizontal = 0.0f;
                             bag.fireConeHalfAngle = 30.0f;
                             bag.rangeDistances = {10.0f, 20.0f, 30.0f, 40.0f};
                             bag.damageHpRangeModifier = {1.0f, 0.9f, 0.75f, 0.5f};
                         });
        const PropertyBagGroup* machineGun =
            weapons.Make("weapons\\machine_gun", 5.0f, 12, 45.0f,
                         [](WeaponBag& bag)
                         {
                             bag.setupTime = 8;
                             bag.teardownTime = 6;
                             bag.hasBurst = true;
                             bag.burstTimeMin = 10;
                             bag.burstTimeMax = 20;
                             bag.rateOfFire = 1.0f;
                             bag.reloadFrequencyMin = 2;
                             bag.reloadFrequencyMax = 3;
                             bag.reloadTimeMin = 20;
                             bag.reloadTimeMax = 30;
                             bag.tracking.restHorizontal = 0.0f;
                             bag.fireConeHalfAngle = 20.0f;
                             bag.rangeDistances = {5.0f, 15.0f, 30.0f, 45.0f};
                             bag.damageHpRangeModifier = {1.0f, 0.9f, 0.7f, 0.4f};
                         });
        const PropertyBagGroup* rifleman = Unit("ebps\\rifleman", 80.0f, rifle);
        const PropertyBagGroup* gunner = Unit("ebps\\machine_gunner", 100.0f, machineGun);
        const PropertyBagGroup* squadBlueprint = LevelingSquad("sbps\\rifle_squad");

        squadA = sim.SpawnSquad(squadBlueprint, rifleman, simtest::kPlayerA, 4, -4.0f, 0.0f, 2.0f);
        squadA->AddEntity(*sim.Spawn(gunner, simtest::kPlayerA, 4.0f, 0.0f));
        squadB = sim.SpawnSquad(squadBlueprint, rifleman, simtest::kEnemy, 4, -3.0f, kSquadDistance,
                                2.0f);
        Sandbags(1.5f);
        Sandbags(kSquadDistance - 1.5f);
        for (const Squad* squad : {squadA, squadB})
        {
            for (Entity* member : Members(squad))
            {
                member->SetHeading(squad == squadA ? Math::Vector3f{0.0f, 0.0f, 1.0f}
                                                   : Math::Vector3f{0.0f, 0.0f, -1.0f});
                member->GetController()->RefreshStateProcessingRequired();
            }
        }
        Attack(squadA, squadB);
        Attack(squadB, squadA);
    }

    // One step with the stream open, as the game's step has it; the world's checksum after it.
    uint32_t Step()
    {
        sim.world.UnLockRandom();
        sim.world.Simulate();
        sim.world.LockRandom();
        CRCBlock block;
        sim.world.GetSyncToken(block);
        return block.GetCRCValue();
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

    // "<alive members> alive, <health> health, level <n>, experience <x>"
    std::string Describe(const Squad* squad) const
    {
        int alive = 0;
        float health = 0.0f;
        for (const Entity* member : Members(squad))
        {
            const auto* ext =
                dynamic_cast<const HealthExt*>(member->GetController()->QI(EXTID_Health));
            if (member->IsAliveAndSpawned() && ext != nullptr && ext->GetHealth() > 0.0f)
            {
                ++alive;
                health += ext->GetHealth();
            }
        }
        const SquadLevelingExt* leveling = FindSquadLevelingExt(squad);
        char text[160];
        std::snprintf(text, sizeof(text), "%d alive, %.2f health, level %u, experience %.2f", alive,
                      static_cast<double>(health), leveling != nullptr ? leveling->GetLevel() : 0u,
                      leveling != nullptr ? static_cast<double>(leveling->GetExperience()) : 0.0);
        return text;
    }

    // "<standing> standing, health <h1> <h2>": the walls take the misses and must outlast the
    // fight, so the kills are the squads' dead.
    std::string DescribeWalls() const
    {
        int standing = 0;
        std::string health;
        for (uint32_t id : m_wallIDs)
        {
            const Entity* wall = sim.world.GetEntityFromID(id);
            const auto* ext =
                wall != nullptr
                    ? dynamic_cast<const HealthExt*>(wall->GetController()->QI(EXTID_Health))
                    : nullptr;
            if (wall == nullptr || !wall->IsAliveAndSpawned() || ext == nullptr)
            {
                health += " fallen";
                continue;
            }
            ++standing;
            char text[32];
            std::snprintf(text, sizeof(text), " %.2f", static_cast<double>(ext->GetHealth()));
            health += text;
        }
        return std::to_string(standing) + " standing, health" + health;
    }

    CoverAccuracy coverAccuracy;
    simtest::SimWorld sim;
    simtest::TestWeaponBlueprints weapons;
    Squad* squadA = nullptr;
    Squad* squadB = nullptr;

private:
    // A unit of one weapon, worth experience to whoever kills it.
    const PropertyBagGroup* Unit(const std::string& name, float hitpoints,
                                 const PropertyBagGroup* weapon)
    {
        const PropertyBagGroup* unit = simtest::MakeCombatUnit(
            sim.blueprints, name, hitpoints, {{simtest::TestWeaponBlueprints::Entry(weapon)}});
        auto cost = std::make_unique<CostExtInfo>();
        cost->xpPoints = 120.0f;
        Mutable(unit).AddBag(CostExtInfo::kKey, std::move(cost));
        return unit;
    }
    // A squad blueprint levelling at 0, 100, 250 and 450 experience up to level 3.
    const PropertyBagGroup* LevelingSquad(const std::string& name)
    {
        const PropertyBagGroup* blueprint = sim.blueprints.Make(
            name,
            {"squad_loadout_ext", "squad_ui_ext", "squad_formation_ext", "squad_leveling_ext"}, 1);
        auto bag = std::make_unique<SquadLevelingExtInfo>();
        bag->overrideTables = std::make_unique<LevelXPTableSet>();
        bag->overrideTables->sharingRadius = 20.0f;
        std::vector<LevelXPTable::Row>& rows = bag->overrideTables->rows.Rows();
        rows.clear();
        for (float xp : {0.0f, 100.0f, 250.0f, 450.0f})
        {
            rows.push_back({xp, static_cast<uint32_t>(rows.size()), 1.0f, 1.0f});
        }
        bag->maxLevel = 3;
        Mutable(blueprint).AddBag(SquadLevelingExtInfo::kKey, std::move(bag));
        return blueprint;
    }
    // A sandbag wall across the field at depth z: it stops the misses that reach it.
    void Sandbags(float z)
    {
        if (m_sandbag == nullptr)
        {
            m_sandbag = sim.blueprints.Make("ebps\\sandbag",
                                            {"health_ext", "hit_object_ext", "obj_cover_ext"});
            sim.blueprints.SetValue(m_sandbag, "hit_object_ext", "hit_percentage", 1.0f);
            sim.blueprints.SetValue(m_sandbag, "obj_cover_ext", "is_obj_cover", 1.0f);
            // The health extension reads its maximum by name, the bag keeps the rest: both
            // carry the wall's hit points (a wall of the default 50 fell to a few stray shots).
            sim.blueprints.SetValue(m_sandbag, "health_ext", "hitpoints", kSandbagHitpoints);
            auto health = std::make_unique<HealthExtInfo>();
            health->hitpoints = kSandbagHitpoints;
            Mutable(m_sandbag).AddBag(HealthExtInfo::kKey, std::move(health));
        }
        Entity* wall = sim.Spawn(m_sandbag, Player::InvalidID, 0.0f, z);
        m_wallIDs.push_back(wall->GetID());
        wall->SetSize({8.0f, 0.6f, 0.4f});
        sim.world.GetCollisionSystem().Update(*wall);
    }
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

    const PropertyBagGroup* m_sandbag = nullptr;
    std::vector<uint32_t> m_wallIDs;
};

bool PlayAndTrace(std::vector<std::string>& lines)
{
    ResetWeaponFightCounts();
    WeaponsWorld world;
    lines.push_back("weapons world: 4 riflemen and a machine gunner against 4 riflemen " +
                    std::to_string(static_cast<int>(kSquadDistance)) +
                    " m away, sandbags in front of both; " + std::to_string(kTicks) +
                    " ticks, the draws of the first " + std::to_string(kTracedTicks) + " in order");
    RandomDrawTally tally;
    goldentrace::TraceTicks(world.sim.world, kTicks, kTracedTicks, tally, lines,
                            [&](int) { return world.Step(); });

    for (const FourLetterID id : kWeaponTags)
    {
        tally.emplace(id.GetValue(), 0u);  // listed even when never drawn
    }
    lines.push_back(goldentrace::DrawsByID("draws by id:", tally));
    const WeaponFightCounts& fight = GetWeaponFightCounts();
    lines.push_back("shots fired " + std::to_string(fight.shotsFired) + ", hits " +
                    std::to_string(fight.hits) + ", kills " + std::to_string(fight.kills));
    lines.push_back("squad A: " + world.Describe(world.squadA));
    lines.push_back("squad B: " + world.Describe(world.squadB));
    lines.push_back("sandbags: " + world.DescribeWalls());
    return true;
}
}  // namespace

int main(int argc, char** argv)
{
    return goldentrace::Main(argc, argv, "weapontrace", "weapons trace", "the weapons world",
                             &PlayAndTrace);
}
