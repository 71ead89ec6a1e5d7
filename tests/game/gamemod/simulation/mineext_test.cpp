// Mines: a concealed mine goes off on an enemy unit in its radius and dies, a revealed one does
// not; mines, structures and friends never set one off; a built mine counts its delay down
// only once it is finished; a mine with no health left may go off while under construction but
// then only dies; an invulnerable mine still dies; the delay left survives a save.

#include "game/gamemod/simulation/extensions/mineext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/simconversions.h"
#include "game/gamemod/simulation/actions/core/areainfo.h"
#include "game/gamemod/simulation/actions/detonatemineactioninfo.h"
#include "game/gamemod/simulation/combatblueprints.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/camouflageext.h"
#include "game/gamemod/simulation/extensions/constructionext.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/propertybags/camouflageextinfo.h"
#include "game/gamemod/simulation/propertybags/mineextinfo.h"
#include "game/gamemod/simulation/queries/playervisibility.h"
#include "game/gamemod/simulation/savebytes.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemod/simulation/weapon/explosionarea.h"

namespace
{
using simtest::kAllyOfA;
using simtest::kEnemy;
using simtest::kPlayerA;

// No enemy sees the entities in `hidden`.
class Sight : public PlayerVisibility
{
public:
    // The visibility queries go through one global instance, so building this object redirects
    // them and destroying it clears the redirect. Two of these alive at once would overwrite each
    // other.
    Sight() { PlayerVisibility::SetInstance(this); }
    ~Sight() override { PlayerVisibility::SetInstance(nullptr); }
    bool IsEntityVisibleToPlayer(const Player*, const Entity& entity, bool, bool) const override
    {
        // The player asked about is ignored: an entity in the set is unseen by everyone, and one
        // outside it is seen by everyone.
        return hidden.count(entity.GetID()) == 0;
    }
    bool IsEntityDetectedByPlayer(const Player*, const Entity& entity) const override
    {
        return hidden.count(entity.GetID()) == 0;
    }
    // Holds ids and not pointers, so an entry may stay behind after its mine has been destroyed.
    std::set<uint32_t> hidden;
};

// The choices for one test mine. The defaults give a finished, armed mine with a weapon and no
// delay, which is ready as soon as it is concealed.
struct MineSpec
{
    bool camouflage = true;
    bool construction = false;
    bool weapon = true;
    float delaySeconds = 0.0f;
    float constructionLeft = 0.0f;  // with construction
};

// Each test gets a new world with its own visibility and explosion services. Mines trigger within
// 2 units but their blast reaches 3, so a unit at 2.5 is hurt by a blast it can't set off itself.
class MineTest : public ::testing::Test
{
protected:
    MineTest()
    {
        // The area is centred on the origin, so coordinates run to 64 each way; the farthest spawn
        // in these tests is at x = 60.
        sim.world.GetCollisionSystem().SetPlayArea(128.0f, 128.0f);
        ExplosionArea::Install(&explosions);
        // A blast of 40 within 3 of the mine.
        blast = weapons.Make("wbps\\blast", 40.0f, 10, 1.0f,
                             [](WeaponBag& bag)
                             {
                                 bag.hasAreaEffect = true;
                                 bag.areaEffect.area = NewCircleAreaInfo(3.0f);
                                 // A single distance band with factor 1 gives the full 40 damage
                                 // anywhere within 3 units, so a unit of 100 health is left with
                                 // 60 wherever it stands in the blast.
                                 bag.areaEffect.distances = {3.0f};
                                 bag.areaEffect.hpDamage = {1.0f};
                                 bag.areaEffect.courageDamage = {1.0f};
                             });
        unit = simtest::MakeCombatUnit(sim.blueprints, "ebps\\unit", 100.0f, {});
        building = simtest::MakeCombatUnit(sim.blueprints, "ebps\\wall", 100.0f, {}, nullptr,
                                           {"structure_ext"});
    }
    // Runs before the members are destroyed, so the global pointer is cleared while the explosions
    // object still exists.
    ~MineTest() override { ExplosionArea::Install(nullptr); }

    // Makes a new blueprint on each call, with a running number in its name so that no two share
    // one. The extension list decides what the mine can do; the bags added at the end supply the
    // values.
    const PropertyBagGroup* MineBlueprint(const MineSpec& spec)
    {
        std::vector<std::string> bags = {"mine_ext"};
        if (spec.camouflage)
        {
            bags.push_back("camouflage_ext");
        }
        if (spec.construction)
        {
            bags.push_back("construction_ext");
        }
        std::vector<std::vector<CombatExtInfo::WeaponEntry>> hardpoints;
        if (spec.weapon)
        {
            // One hardpoint with the blast as its weapon. Without it the mine has nothing to
            // explode with, which is the dud case.
            hardpoints.push_back({simtest::TestWeaponBlueprints::Entry(blast)});
        }
        const PropertyBagGroup* blueprint =
            simtest::MakeCombatUnit(sim.blueprints, "ebps\\mine" + std::to_string(++m_count), 10.0f,
                                    hardpoints, nullptr, bags);
        auto& group = const_cast<PropertyBagGroup&>(*blueprint);
        auto mine = std::make_unique<MineExtInfo>();
        mine->detonateRadius = 2.0f;
        // Ten ticks make a second here, so 0.5 seconds become 5 ticks and 2 seconds become 20.
        mine->initialDelay = SecondsToTicks()(spec.delaySeconds);
        group.AddBag(MineExtInfo::kKey, std::move(mine));
        auto camouflage = std::make_unique<CamouflageExtInfo>();
        camouflage->permanentlyActivated = true;
        group.AddBag(CamouflageExtInfo::kKey, std::move(camouflage));
        return blueprint;
    }
    // A mine of player A at the origin, concealed when it has camouflage.
    Entity* PlaceMine(const MineSpec& spec = {})
    {
        Entity* mine = sim.Spawn(MineBlueprint(spec), kPlayerA, 0.0f, 0.0f);
        // Must come before the ticks below: a mine the enemy can see would not become concealed.
        sight.hidden.insert(mine->GetID());
        if (ConstructionExt* construction = GetEntityConstructionExt(*mine))
        {
            // Also set before any tick runs. With 10 left the delay stands still during the
            // concealment wait; with the default of 0 the mine counts as finished and its delay
            // already runs in that wait.
            construction->SetConstructionLeft(spec.constructionLeft);
        }
        if (CamouflageExt* camouflage = CamouflageExt::Of(*mine))
        {
            // Concealment takes some ticks, so this moves the whole world on, including mines
            // placed earlier. Place the mine first and spawn its victim afterwards, or it may go
            // off in here. The limit of 20 ends the wait if concealment never comes.
            for (int tick = 0;
                 tick < 20 && camouflage->GetCamouflageState() != CamouflageExt::CS_Concealed;
                 ++tick)
            {
                Step();
            }
            EXPECT_EQ(camouflage->GetCamouflageState(), CamouflageExt::CS_Concealed);
        }
        return mine;
    }
    // The entity must have a health extension, because the result is dereferenced without a test.
    static HealthExt& Health(const Entity& entity)
    {
        return *ExtensionCast<HealthExt*>(entity.GetController()->QI(EXTID_Health));
    }
    // A mine that went off may be gone already: looked up by id.
    bool AliveID(uint32_t id) const
    {
        const Entity* entity = sim.world.GetEntityFromID(id);
        // An entity already removed and one still present but dead both count as not alive.
        return entity != nullptr && entity->HasEntityFlag(Entity::EF_Alive);
    }
    void Step(int ticks = 1)
    {
        for (int i = 0; i < ticks; ++i)
        {
            sim.world.Simulate();
        }
    }

    simtest::SimWorld sim;
    simtest::TestWeaponBlueprints weapons;
    Sight sight;
    ExplosionArea explosions;
    const PropertyBagGroup* blast = nullptr;
    const PropertyBagGroup* unit = nullptr;
    const PropertyBagGroup* building = nullptr;

private:
    int m_count = 0;
};

TEST_F(MineTest, AConcealedMineGoesOffOnAnEnemyUnitAndDies)
{
    Entity* mine = PlaceMine();
    // The id is taken while the mine exists; after the step the pointer may no longer be valid.
    const uint32_t mineID = mine->GetID();
    Entity* victim = sim.Spawn(unit, kEnemy, 1.0f, 0.0f);
    Entity* farAway = sim.Spawn(unit, kEnemy, 2.5f, 0.0f);  // in the blast, not in the radius
    Step();
    EXPECT_FALSE(AliveID(mineID));
    EXPECT_FLOAT_EQ(Health(*victim).GetHealth(), 60.0f);
    EXPECT_FLOAT_EQ(Health(*farAway).GetHealth(), 60.0f);
}

TEST_F(MineTest, OnlyAnEnemyUnitInsideTheRadiusSetsItOff)
{
    struct Case
    {
        const char* what;
        uint32_t owner;
        float x;
        bool goesOff;
    };
    // The enemy unit at 1.5 is inside the trigger radius of 2. The one at 4 is outside both that
    // and the blast. The other cases stand well inside at 1, so only what they are or who owns
    // them can hold the mine back.
    const Case cases[] = {
        {"enemy unit", kEnemy, 1.5f, true},      {"enemy unit outside", kEnemy, 4.0f, false},
        {"allied unit", kAllyOfA, 1.0f, false},  {"own unit", kPlayerA, 1.0f, false},
        {"enemy building", kEnemy, 1.0f, false}, {"enemy mine", kEnemy, 1.0f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Entity* mine = PlaceMine();
        const uint32_t mineID = mine->GetID();
        // The label also selects what is spawned, so rewording "enemy building" or "enemy mine"
        // would silently spawn a plain unit.
        const std::string what = c.what;
        Entity* other = nullptr;
        if (what == "enemy building")
        {
            other = sim.Spawn(building, c.owner, c.x, 0.0f);
        }
        else if (what == "enemy mine")
        {
            other = sim.Spawn(MineBlueprint({}), c.owner, c.x, 0.0f);
            // Hidden like the first mine, so neither is revealed by being seen.
            sight.hidden.insert(other->GetID());
        }
        else
        {
            other = sim.Spawn(unit, c.owner, c.x, 0.0f);
        }
        Step();
        EXPECT_EQ(!AliveID(mineID), c.goesOff);
        // Clears the origin for the next case. The mine may have gone off already, so it is
        // deleted by id. The other entity still exists in each case: even the unit that is hit
        // keeps 60 of its 100 health.
        sim.world.DeleteEntity(mineID);
        sim.world.DeleteEntity(other->GetID());
        Step();
    }
}

TEST_F(MineTest, ARevealedMineDoesNotGoOff)
{
    Entity* mine = PlaceMine();
    const uint32_t mineID = mine->GetID();
    CamouflageExt::Of(*mine)->SetState(CamouflageExt::CS_Revealed);
    sight.hidden.erase(mine->GetID());  // the enemy sees it, so it stays revealed
    Entity* victim = sim.Spawn(unit, kEnemy, 1.0f, 0.0f);
    // Three ticks, where a concealed mine with the same victim goes off in one.
    Step(3);
    EXPECT_TRUE(AliveID(mineID));
    EXPECT_FLOAT_EQ(Health(*victim).GetHealth(), 100.0f);
}

TEST_F(MineTest, ABuiltMineCountsItsDelayOnlyOnceFinished)
{
    MineSpec spec;
    spec.construction = true;
    spec.delaySeconds = 0.5f;  // 5 ticks
    spec.constructionLeft = 10.0f;
    Entity* mine = PlaceMine(spec);
    const uint32_t mineID = mine->GetID();
    MineExt& ext = *MineExt::Of(*mine);
    ConstructionExt& construction = *GetEntityConstructionExt(*mine);
    // Nobody builds here, so the 10 left over don't shrink and the delay keeps its full 5 ticks.
    Step(3);
    EXPECT_EQ(ext.GetInitialDelay(), 5u) << "not while under construction";
    construction.SetConstructionLeft(0.0f);
    // Stands inside the radius for the whole countdown, so the delay alone holds the mine back.
    // Four ticks take it from 5 to 1.
    Entity* victim = sim.Spawn(unit, kEnemy, 1.0f, 0.0f);
    Step(4);
    EXPECT_EQ(ext.GetInitialDelay(), 1u);
    EXPECT_TRUE(AliveID(mineID)) << "not armed while its delay runs";
    Step();  // the delay reaches 0 and the mine goes off at once
    EXPECT_FALSE(AliveID(mineID));
    EXPECT_FLOAT_EQ(Health(*victim).GetHealth(), 60.0f);
}

// The detonate-mine action sets off an armed mine at once, with no enemy in its radius; a mine
// whose delay still runs, and anything that is no mine, is refused.
TEST_F(MineTest, TheDetonateActionSetsOffAnArmedMine)
{
    // Used without an owner: both calls get an empty owner pointer, and the outcome depends on the
    // target alone.
    DetonateMineActionInfo detonate;
    MineSpec waiting;
    waiting.delaySeconds = 0.2f;
    // This mine has no construction extension, so its 2 ticks of delay don't run down while the
    // next mine is being concealed.
    Entity* delayed = PlaceMine(waiting);
    Entity* armed = PlaceMine();
    const uint32_t armedID = armed->GetID();
    Entity* bystander = sim.Spawn(unit, kEnemy, 2.5f, 0.0f);  // in the blast, not the radius
    const auto of = [](const Entity& entity)
    {
        Target target;
        target.SetEntity(entity);
        return target;
    };
    EXPECT_FALSE(detonate.CheckTarget(ConstOwnerPointer(), of(*delayed)));
    EXPECT_FALSE(detonate.CheckTarget(ConstOwnerPointer(), of(*bystander)));
    // Called in spite of the refused check, to show that Execute on its own also leaves a waiting
    // mine alone.
    detonate.Execute(ConstOwnerPointer(), of(*delayed), DefaultActionExecuteContext());
    // Checked before the armed mine explodes at the same spot; the delayed mine's pointer is not
    // used after that.
    EXPECT_TRUE(AliveID(delayed->GetID()));
    ASSERT_TRUE(detonate.CheckTarget(ConstOwnerPointer(), of(*armed)));
    EXPECT_EQ(detonate.Execute(ConstOwnerPointer(), of(*armed), DefaultActionExecuteContext()),
              nullptr);
    // No tick has run since Execute, so the blast and the mine's death both happen inside that
    // call.
    EXPECT_FALSE(AliveID(armedID));
    EXPECT_FLOAT_EQ(Health(*bystander).GetHealth(), 60.0f);
}

TEST_F(MineTest, AMineWithoutConstructionNeverCountsItsDelayDown)
{
    MineSpec spec;
    spec.delaySeconds = 0.2f;
    Entity* mine = PlaceMine(spec);
    const uint32_t mineID = mine->GetID();
    sim.Spawn(unit, kEnemy, 1.0f, 0.0f);
    // More than the 2 ticks of the delay, with an enemy in the radius throughout. The count still
    // reads 2, so such a mine stays unarmed.
    Step(5);
    EXPECT_EQ(MineExt::Of(*mine)->GetInitialDelay(), 2u);
    EXPECT_TRUE(AliveID(mineID));
}

TEST_F(MineTest, AWreckedMineUnderConstructionOnlyDies)
{
    MineSpec spec;
    spec.construction = true;
    spec.constructionLeft = 10.0f;
    Entity* mine = PlaceMine(spec);
    const uint32_t mineID = mine->GetID();
    MineExt& ext = *MineExt::Of(*mine);
    EXPECT_FALSE(ext.CanDetonate()) << "under construction with health left";
    // Setting health to 0 doesn't kill the mine by itself, which gives the state this test needs:
    // no health left but still alive.
    Health(*mine).SetHealth(0.0f);
    ASSERT_TRUE(AliveID(mineID));
    EXPECT_TRUE(ext.CanDetonate());
    Entity* victim = sim.Spawn(unit, kEnemy, 1.0f, 0.0f);
    // Called directly and not through a tick, so the death seen next comes from this call alone.
    ext.Detonate();
    EXPECT_FALSE(AliveID(mineID));
    EXPECT_FLOAT_EQ(Health(*victim).GetHealth(), 100.0f) << "no blast while under construction";
}

TEST_F(MineTest, AnInvulnerableMineStillDiesAndOneWithoutWeaponsStays)
{
    Entity* mine = PlaceMine();
    const uint32_t mineID = mine->GetID();
    // The mine must end itself even while its health is protected from falling below 1.
    Health(*mine).SetInvulnerableBelow(1.0f, 1000);
    MineSpec unarmed;
    unarmed.weapon = false;
    Entity* dud = PlaceMine(unarmed);
    // PlaceMine puts both mines at the origin. Moving this one 20 units away keeps it clear of the
    // other's blast and gives each mine its own enemy one unit off.
    sim.world.DespawnEntity(*dud);
    sim.world.SpawnEntity(*dud, {0.0f, 0.0f, 20.0f});
    sim.Spawn(unit, kEnemy, 1.0f, 0.0f);
    sim.Spawn(unit, kEnemy, 1.0f, 20.0f);
    Step();
    EXPECT_FALSE(AliveID(mineID));
    EXPECT_TRUE(AliveID(dud->GetID()));
    // The dud reports that it can detonate and yet stays alive, so CanDetonate doesn't tell
    // whether there is a weapon to fire.
    EXPECT_TRUE(MineExt::Of(*dud)->CanDetonate());
}

TEST_F(MineTest, TheDelayLeftIsSavedAndABadRecordIsRefused)
{
    MineSpec spec;
    spec.construction = true;
    spec.delaySeconds = 2.0f;
    Entity* mine = PlaceMine(spec);
    // No construction is left, so these 7 ticks run the delay down, as did the ticks spent on
    // concealment.
    Step(7);
    const uint32_t left = MineExt::Of(*mine)->GetInitialDelay();
    // Shows that the delay has moved away from its starting 20; otherwise loading it into a new
    // mine would prove nothing. It also keeps the value within one byte for the search below.
    ASSERT_LT(left, 20u);
    const std::vector<uint8_t> bytes = simtest::SaveBytes(*mine->GetController());
    ASSERT_FALSE(bytes.empty());

    // Spawned directly, without PlaceMine, so no tick has run and its delay is still the full 20.
    // Only the load can change it.
    Entity* copy = sim.Spawn(MineBlueprint(spec), kPlayerA, 30.0f, 30.0f);
    EXPECT_EQ(MineExt::Of(*copy)->GetInitialDelay(), 20u);
    ASSERT_TRUE(simtest::LoadBytes(*copy->GetController(), bytes));
    EXPECT_EQ(MineExt::Of(*copy)->GetInitialDelay(), left);
    // Saving the copy must give the same bytes again, which covers the whole controller record and
    // not just the delay.
    EXPECT_EQ(simtest::SaveBytes(*copy->GetController()), bytes);

    // A delay beyond any blueprint's is refused and changes nothing; a cut record too.
    const std::vector<uint8_t> tag = {'M', 'I', 'N', 'E'};
    auto chunk = std::search(bytes.begin(), bytes.end(), tag.begin(), tag.end());
    ASSERT_NE(chunk, bytes.end());
    // The delay as four little-endian bytes; below 20 the upper three are 0.
    const uint8_t value[4] = {static_cast<uint8_t>(left), 0, 0, 0};
    // Starts after the four tag bytes and takes the first match as the delay.
    auto field = std::search(chunk + 4, bytes.end(), value, value + 4);
    ASSERT_NE(field, bytes.end());
    std::vector<uint8_t> tooLong = bytes;
    const auto at = static_cast<size_t>(field - bytes.begin());
    for (size_t i = 0; i < 4; ++i)
    {
        // Four bytes of 0xFF give the largest 32-bit value, far beyond the 20 ticks of this
        // blueprint.
        tooLong[at + i] = 0xFF;
    }
    Entity* third = sim.Spawn(MineBlueprint(spec), kPlayerA, 60.0f, 30.0f);
    EXPECT_FALSE(simtest::LoadBytes(*third->GetController(), tooLong));
    EXPECT_EQ(MineExt::Of(*third)->GetInitialDelay(), 20u);
    // Two bytes short, so reading runs out before the record is complete.
    std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 2);
    EXPECT_FALSE(simtest::LoadBytes(*third->GetController(), cut));
}
}  // namespace
