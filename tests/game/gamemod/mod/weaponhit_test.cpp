// Weapon hit effects: the local player's fog of war, airburst against the terrain's material,
// the tracer delay, the actor and ground forms, the effect thinning by detail level and the
// once-only report of a blueprint without hit material.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "blueprintfolder.h"
#include "engine/corvane/entity/entityactor.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "fogtestworld.h"
#include "game/dirt/flatterrain.h"
#include "game/dirt/terrain.h"
#include "game/dirt/terraindata.h"
#include "game/dirt/terrainmaterial.h"
#include "game/gamemod/mod/modgameinterface.h"
#include "game/gamemod/mod/terrainactorqueue.h"
#include "game/gamemod/mod/weaponhit.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/animator/animatorrecordingsink.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/abilityext.h"
#include "game/gamemod/simulation/extensions/hitobjectext.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/combatinfo.h"
#include "game/gamemod/simulation/propertybags/hitobjectextinfo.h"
#include "game/gamemod/simulation/propertybags/materialbag.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"
#include "recordinganimator.h"
#include "support/tracelines.h"

namespace
{
// Drives the static WeaponHit functions inside a small fogged world and reads back what they hand
// to presentation. A hit on bare ground is queued in the interface's terrain actor queue and
// drained by Ground(), while a hit on a target with an actor goes to the AnimatorDispatch
// singleton and is drained by Actors(), so a test can check both the chosen path and its exact
// lines. The interface, the dispatch and the effect detail level are shared by the whole process,
// so each test has to leave them as it found them. The thinning tests at the end need no world and
// work on a weapon bag and a tuning alone.
class WeaponHitTest : public fogtest::FogWorld
{
protected:
    void SetUp() override
    {
        FogWorld::SetUp();
        ModGameInterface& holder = CreateModGameInterface();
        holder.SetTerrain(m_terrain.get());
        // Has to follow CreateModGameInterface, because UseMaterials reaches the interface through
        // its Instance(). An empty list makes the whole map dirt.
        UseMaterials({});
        holder.AttachLocalPlayer(P(0));
        holder.GetTerrainActorQueue().SetAnimator(&m_animator);
        // Player 0 sees a circle of radius 8 around (-20, -20), and the update makes that take
        // effect. A point such as (20, 20) stays fogged, which the first test relies on.
        Fow(0).RevealArea(-1, PlayerFOW::kChannelSight, -20.0f, -20.0f, 8.0f);
        m_world->UpdateFogOfWar();
        // The dispatch outlives a single test, so requests left by an earlier one would otherwise
        // appear in the first Actors() call.
        AnimatorDispatch::Instance().Clear();
        m_record = WeaponFxRecord::Defaults();
        m_record.munitionName = dca::GetKey("bolt");
        // With no upgrade munition a primary hit plays one effect. Tests that want the second
        // effect set this key themselves.
        m_record.upgradeMunitionName = dca::Key::INVALID;
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp: the interface goes before the base class takes
        // down the world and players it was attached to.
        AnimatorDispatch::Instance().Clear();
        DestroyModGameInterface();
        FogWorld::TearDown();
    }

    // What reached the terrain's animator and the actors since the last call.
    std::vector<std::string> Ground()
    {
        // Clearing before the queue runs makes each call return just its own batch. The recorded
        // transforms are not cleared here, so the latest one is read with back().
        m_animator.lines.clear();
        ModGameInterface::Instance()->GetTerrainActorQueue().ExecutePending();
        return m_animator.lines;
    }
    std::vector<std::string> Actors()
    {
        // The sink is new for each call and Flush moves the waiting requests into it, so lines
        // from an earlier hit do not mix with later ones.
        AnimatorRecordingSink sink;
        AnimatorDispatch::Instance().Flush(sink);
        return sink.Describe();
    }
    void Hit(const Entity* attacker, const Entity* target, const Math::Vector3f& at,
             bool secondary = false)
    {
        WeaponHit::DoHitEffect(attacker, target, nullptr, at, nullptr, m_record, true, secondary);
    }

    // Cells of 2 x 2 over the 64 x 64 world, all "dirt" but the (column, row) cells given
    // "rock".
    void UseMaterials(const std::vector<std::pair<uint32_t, uint32_t>>& rock)
    {
        // Cells are stored row by row and each byte is an index into the name list passed to Make:
        // 0 is dirt, 1 is rock. Column and row must both be below 32, as they are not checked: (6,
        // 6) lands at index 6 * 32 + 6 = 198.
        std::vector<uint8_t> cells(32 * 32, 0);
        for (const auto& [column, row] : rock)
        {
            cells[row * 32 + column] = 1;
        }
        m_materials = Dirt::TerrainMaterial::Make(64.0f, 64.0f, {"dirt", "rock"}, 32, 32, cells);
        // The interface gets a raw pointer while the fixture keeps ownership, so every change of
        // the map has to be followed by this call, or the interface would still point at the
        // replaced one.
        ModGameInterface::Instance()->SetTerrainMaterials(m_materials.get());
    }

    // Owned here and only lent to the interface. TearDown destroys the interface before the
    // members go, so the pointer does not outlive the map.
    std::unique_ptr<Dirt::TerrainMaterial> m_materials;
    RecordingAnimator m_animator;
    WeaponFxRecord m_record;
};

// The same hit is made twice at a point outside the revealed circle. With a local player attached
// it must leave no ground effect; once the player is detached there is no fog to ask, and it
// plays.
TEST_F(WeaponHitTest, AHitTheLocalPlayerCannotSeePlaysNothingAndWithoutALocalPlayerAllPlay)
{
    const Math::Vector3f fogged{20.0f, 0.0f, 20.0f};
    Hit(nullptr, nullptr, fogged);
    EXPECT_TRUE(Ground().empty());

    ModGameInterface::Instance()->DetachLocalPlayer();  // a replay viewer without a player
    // Read after the fogged hit, so the later check of one more issued effect covers the second
    // hit alone.
    const uint64_t before = WeaponHit::GetIssuedCount();
    Hit(nullptr, nullptr, fogged);
    EXPECT_EQ(Ground(),
              (std::vector<std::string>{"param target_material=dirt", "param weapon_munition=bolt",
                                        "start 1 System\\trigger_weapon_hit 0 0"}));
    EXPECT_EQ(WeaponHit::GetIssuedCount(), before + 1);
    // Ground hits are tracked by the fog of war and owned by nobody without an attacker.
    ASSERT_EQ(ModGameInterface::Instance()->GetTerrainActorQueue().GetTrackedActions().size(), 1u);
}

// Follows the lookup from map cell to effect name: the cell's name picks a blueprint under
// Material, its hit_material points to a hit material bag, and that bag's fx_material_name is the
// result. Water takes the "water" blueprint in place of the cell's name, and a name without a
// blueprint is passed on unchanged.
TEST_F(WeaponHitTest, TheMaterialIsAirburstHighAboveTheGroundElseTheTerrains)
{
    testsupport::BlueprintFolder blueprints;
    blueprints.Write("Hit_Material/sparks.attr",
                     "hit_material_bag = { fx_material_name = \"sparks\" }\n");
    blueprints.Write("Hit_Material/splash.attr",
                     "hit_material_bag = { fx_material_name = \"splash\" }\n");
    blueprints.Write("Material/rock.attr",
                     "material_bag = { hit_material = \"hit_material\\sparks\" }\n");
    blueprints.Write("Material/water.attr",
                     "material_bag = { hit_material = \"hit_material\\splash\" }\n");
    ASSERT_TRUE(blueprints.Load());
    const PropertyBagGroup* rock = PropertyBagGroupManager::Instance()->GetGroup("Material\\rock");
    // These checks prove that the reference to the hit material was resolved on loading, so a
    // wrong name further down cannot be the fault of the blueprint files.
    ASSERT_NE(rock, nullptr);
    const MaterialBag* rockBag = Query<MaterialBag>(*rock);
    ASSERT_NE(rockBag, nullptr);
    ASSERT_NE(rockBag->hitMaterial, nullptr);
    // The map starts at -32 and cells are 2 wide, so column 6 spans -20 to -18 and holds the point
    // -19.5, while column 4 spans -24 to -22 and holds -22.5.
    UseMaterials({{6, 6}, {4, 4}});  // around (-20, -20) and (-23, -23)
    // A pond 3 deep over the quarter x, z < 0 but for the cell around (-20, -20).
    auto data = Dirt::TerrainData::MakeFlat(65, 65, 64.0f, 64.0f);
    data->hasWaterHeights = true;
    data->waterChunks[{0, 0}] = Dirt::HeightFieldData::Flat(33, 33, 1.0f, 3.0f);
    // Samples are one unit apart from -32 and indexed column + row * 33, so columns and rows 12
    // and 13 are the corners at -20 and -19. Lowering them to -1 puts the water below the ground
    // there and leaves a dry square around (-19.5, -19.5).
    for (const uint32_t sample :
         {12u + 12u * 33u, 13u + 12u * 33u, 12u + 13u * 33u, 13u + 13u * 33u})
    {
        data->waterChunks[{0, 0}].heights[sample] = -1.0f;
    }
    const std::unique_ptr<Dirt::Terrain> pond = Dirt::BuildTerrain(*data);
    ASSERT_NE(pond, nullptr);
    // The pond is a local object that dies before TearDown, so the fixture's terrain is put back
    // at the end. A failed ASSERT returns at once and would skip that, which is why the fatal
    // checks stand before this line.
    ModGameInterface::Instance()->SetTerrain(pond.get());

    struct Case
    {
        float x, y, z;
        const char* material;
    };
    // On the dry square a height of 1.5 is an airburst and 0.5 is not. The two splash points are 3
    // above the ground but level with the water's surface, so their height counts as 0; the second
    // lies over a rock cell and still gives water.
    const Case cases[] = {
        {-19.5f, 1.5f, -19.5f, "airburst"},
        {-19.5f, 0.5f, -19.5f, "sparks"},
        {-16.5f, 3.0f, -19.5f, "splash"},  // water, whatever the cell below holds
        {-22.5f, 3.0f, -22.5f, "splash"},
        {20.0f, 0.0f, 20.0f, "dirt"},  // dry ground: "Material\dirt" has no blueprint
    };
    for (const Case& c : cases)
    {
        Math::Vector3f direction;
        Math::Vector3f position;
        dca::Key material;
        EXPECT_TRUE(WeaponHit::FindHitMaterial(direction, position, nullptr, nullptr,
                                               Math::Vector3f{c.x, c.y, c.z}, material));
        EXPECT_STREQ(dca::GetString(material), c.material) << c.x << " " << c.y;
        // With neither a target nor an origin there is nothing to point back to, and the direction
        // is straight up.
        EXPECT_EQ(direction.y, 1.0f);
    }
    ModGameInterface::Instance()->SetTerrain(m_terrain.get());
}

// Over water the airburst height counts from the water's surface: a hit 1.5 above the ground
// but under a pond's surface 3 above it is no airburst; 4.5 above the ground is.
TEST_F(WeaponHitTest, OverWaterTheAirburstCountsFromTheSurface)
{
    auto data = Dirt::TerrainData::MakeFlat(65, 65, 64.0f, 64.0f);
    data->hasWaterHeights = true;
    // One chunk of 33 samples covers -32 to 0 on both axes, so (-20, -20) is under water 3 deep
    // and (20, 20) stays dry. The kinds checked below are 2 for water and 1 for dry ground.
    data->waterChunks[{0, 0}] = Dirt::HeightFieldData::Flat(33, 33, 1.0f, 3.0f);
    const std::unique_ptr<Dirt::Terrain> pond = Dirt::BuildTerrain(*data);
    ASSERT_NE(pond, nullptr);
    ASSERT_EQ(pond->GetSurfaceKind(-20.0f, -20.0f), 2);
    EXPECT_FLOAT_EQ(pond->GetSurfaceHeight(-20.0f, -20.0f), 3.0f);
    EXPECT_EQ(pond->GetSurfaceKind(20.0f, 20.0f), 1);
    EXPECT_FLOAT_EQ(pond->GetSurfaceHeight(20.0f, 20.0f), 0.0f);
    ModGameInterface::Instance()->SetTerrain(pond.get());
    // Taken from the surface at 3, the heights are -1.5, 0.9 and 1.5, and the last alone is an
    // airburst. Taken from the ground, the first would be 1.5 and would count as one, as it does
    // on dry land in the test before.
    const struct
    {
        float y;
        bool airburst;
    } cases[] = {{1.5f, false}, {3.9f, false}, {4.5f, true}};
    for (const auto& c : cases)
    {
        Math::Vector3f direction;
        Math::Vector3f position;
        dca::Key material;
        EXPECT_TRUE(WeaponHit::FindHitMaterial(direction, position, nullptr, nullptr,
                                               Math::Vector3f{-20.0f, c.y, -20.0f}, material));
        EXPECT_EQ(std::string(dca::GetString(material)) == "airburst", c.airburst) << c.y;
    }
    ModGameInterface::Instance()->SetTerrain(m_terrain.get());
}

// The delay is the distance from attacker to hit divided by the tracer's speed: 20 / 40 = 0.5,
// which appears as the last number of the start line.
TEST_F(WeaponHitTest, ATracerDelaysTheEffectOfAWeaponWithoutProjectile)
{
    Entity* attacker = Unit(fogtest::kBase, -20.0f, -20.0f);
    m_record.tracerSpeed = 40.0f;
    const Math::Vector3f twentyAway{-20.0f, 0.0f, -40.0f};
    // The fixture's circle ends at z = -28 and the hit is at z = -40, so without this second
    // circle, which reaches z = -42, the fog would swallow the effect.
    Fow(0).RevealArea(-1, PlayerFOW::kChannelSight, -20.0f, -30.0f, 12.0f);
    m_world->UpdateFogOfWar();
    WeaponHit::DoHitEffect(attacker, nullptr, nullptr, twentyAway, nullptr, m_record, true, false);
    const std::vector<std::string> late = Ground();
    ASSERT_EQ(late.size(), 3u);
    EXPECT_NE(late[2].find(" 0 0.5"), std::string::npos) << late[2];

    // A projectile weapon's effect starts at once.
    PropertyBagGroup projectile("projectile\\shell", "shell", 0, 1);
    // The group is built by hand, so it has to be marked as loaded before it counts as a valid
    // projectile.
    projectile.SetLoadComplete();
    WeaponHit::DoHitEffect(attacker, nullptr, nullptr, twentyAway, &projectile, m_record, true,
                           false);
    const std::vector<std::string> atOnce = Ground();
    ASSERT_EQ(atOnce.size(), 3u);
    EXPECT_NE(atOnce[2].find(" 0 0"), std::string::npos) << atOnce[2];
    // The ground effect faces the attacker and belongs to its owner.
    const Math::Matrix43f& facing = m_animator.transforms.back();
    // Rows of the matrix are the effect's axes. The attacker stands at z = -20 and the hit is at z
    // = -40, so the first row points along +z towards the attacker while the second stays upright.
    EXPECT_EQ(facing.m[0][2], 1.0f);
    EXPECT_EQ(facing.m[1][1], 1.0f);
    EXPECT_EQ(ModGameInterface::Instance()->GetTerrainActorQueue().GetTrackedActions().back().owner,
              P(0));
}

TEST_F(WeaponHitTest, AnAttackerStraightAboveGivesTheIdentityRotation)
{
    Entity* attacker = Unit(fogtest::kBase, -20.0f, -20.0f);
    // The hit is given the attacker's own position, so no horizontal direction is left to turn
    // towards. The rotation must fall back to identity, and the last row still carries the
    // position.
    const Math::Matrix43f above = WeaponHit::GroundHitTransform(attacker, attacker->GetPosition());
    EXPECT_EQ(above.m[0][0], 1.0f);
    EXPECT_EQ(above.m[2][2], 1.0f);
    EXPECT_EQ(above.m[3][0], -20.0f);
}

TEST_F(WeaponHitTest, AnActorHitGoesThroughTheHandOffAndSecondaryHitsNeedAMunition)
{
    Entity* attacker = Unit(fogtest::kBase, -20.0f, -24.0f);
    Entity* target = Unit(fogtest::kBase + 2, -20.0f, -20.0f);
    // The actor on the target is what sends the hit through the dispatch; the check further down
    // that Ground() is empty shows that the terrain queue is not used as well.
    attacker->SetActor(std::make_unique<EntityActor>());
    target->SetActor(std::make_unique<EntityActor>());
    m_record.upgradeMunitionName = dca::GetKey("bolt_upgraded");
    // Has to exist before the first hit, since the missing material is reported once per blueprint
    // and that hit is the one that reports it.
    testsupport::TraceLines missing("Does not have proper hit material information!");
    const Math::Vector3f origin = attacker->GetPosition();
    WeaponHit::DoHitEffect(attacker, target, &origin, Math::Vector3f{-20.0f, 1.0f, -20.0f}, nullptr,
                           m_record, true, false);
    const std::string t = std::to_string(target->GetID());
    // Attacker and material are sent once, followed by a munition and action pair for each
    // munition: bolt first, then the upgrade. The position is in the target's frame, so a hit at
    // height 1 over a target at (-20, 0, -20) reads 0,1,0.
    EXPECT_EQ(Actors(), (std::vector<std::string>{
                            t + " actor attacker=" + std::to_string(attacker->GetID()),
                            t + " text target_material=dirt", t + " text weapon_munition=bolt",
                            t + " action System\\trigger_weapon_hit@0/0 at 0,1,0",
                            t + " text weapon_munition=bolt_upgraded",
                            t + " action System\\trigger_weapon_hit@0/0 at 0,1,0"}));
    EXPECT_TRUE(Ground().empty());

    // Without a secondary munition a secondary hit plays nothing; the missing material of the
    // target's blueprint is reported once.
    m_record.secondaryMunitionName = dca::Key::INVALID;
    WeaponHit::DoHitEffect(attacker, target, &origin, target->GetPosition(), nullptr, m_record,
                           true, true);
    EXPECT_TRUE(Actors().empty());
    EXPECT_EQ(missing.Count(), 1u);

    // A running ability's munition override on the target wins over both munitions, the
    // secondary one included; the upgrade munition still follows a primary hit.
    target->GetController()->AddExtension(std::make_unique<AbilityExt>(*target->GetController()));
    auto* abilities = dynamic_cast<AbilityExt*>(target->GetController()->QI(EXTID_Ability));
    ASSERT_NE(abilities, nullptr);
    abilities->SetMunitionOverride(dca::GetKey("deflected"));
    // A primary hit gives six lines, two shared ones and two pairs; a secondary hit has no upgrade
    // pair and gives four. Index 2 is the first munition line in both, and it must hold the
    // override even though the secondary munition is still invalid.
    for (const bool secondary : {false, true})
    {
        WeaponHit::DoHitEffect(attacker, target, &origin, target->GetPosition(), nullptr, m_record,
                               true, secondary);
        const std::vector<std::string> lines = Actors();
        ASSERT_EQ(lines.size(), secondary ? 4u : 6u) << secondary;
        EXPECT_EQ(lines[2], t + " text weapon_munition=deflected");
    }
}

// An actor hit is placed in the target's own frame, tilt included: a hit straight above a
// target leaning towards +x lies to its left and below its top.
TEST_F(WeaponHitTest, AnActorHitLiesInTheTiltedTargetsFrame)
{
    Entity* target = Unit(fogtest::kBase + 2, -20.0f, -20.0f);
    target->SetActor(std::make_unique<EntityActor>());
    // A unit vector, as 0.36 + 0.64 = 1. The target's own x axis then becomes (0.8, -0.6, 0), so
    // the world offset (0, 1, 0) to the hit measures -0.6 along it and 0.8 along the up axis.
    target->SetUp(Math::Vector3f{0.6f, 0.8f, 0.0f});
    const Math::Vector3f origin{-20.0f, 9.0f, -20.0f};
    WeaponHit::DoHitEffect(nullptr, target, &origin, Math::Vector3f{-20.0f, 1.0f, -20.0f}, nullptr,
                           m_record, true, false);
    // Flushed by hand and not through Actors(), because the test needs the numbers of the
    // transform and not the described text.
    AnimatorRecordingSink sink;
    AnimatorDispatch::Instance().Flush(sink);
    const AnimatorRequest* action = nullptr;
    for (const AnimatorRequest& request : sink.GetRequests())
    {
        // Keeps the last action among the other kinds of request. The record has no upgrade
        // munition, so one action is expected.
        action = request.kind == AnimatorRequest::AR_Action ? &request : action;
    }
    ASSERT_NE(action, nullptr);
    EXPECT_NEAR(action->transform.m[3][0], -0.6f, 1e-5f);
    EXPECT_NEAR(action->transform.m[3][1], 0.8f, 1e-5f);
    EXPECT_NEAR(action->transform.m[3][2], 0.0f, 1e-5f);
    // The effect's up axis is the direction back to the origin, seen from the target.
    EXPECT_NEAR(action->transform.m[1][0], -0.6f, 1e-5f);
    EXPECT_NEAR(action->transform.m[1][1], 0.8f, 1e-5f);
}

// A hit entity shows the material its hit-object extension keeps; one whose blueprint names none,
// one without the extension and one whose material blueprint did not load show dirt, each
// blueprint reported once.
TEST_F(WeaponHitTest, AHitEntityShowsTheMaterialOfItsHitObjectExtension)
{
    testsupport::BlueprintFolder blueprints;
    blueprints.Write("Hit_Material/sparks.attr",
                     "hit_material_bag = { fx_material_name = \"sparks\" }\n");
    const std::string core = "entity_blueprint_ext = { art_name = \"x\" }\n";
    const std::string plated =
        core + "hit_object_ext = { hit_material = \"hit_material\\sparks\" }\n";
    blueprints.Write("EBPs/plated.attr", plated);
    blueprints.Write("EBPs/unplated.attr", core + "hit_object_ext = { hit_percentage = 0.5 }\n");
    blueprints.Write("EBPs/half_loaded.attr", plated);
    blueprints.Write("EBPs/plain.attr", core);
    ASSERT_TRUE(blueprints.Load());
    // Never marked as loaded, so it stands for a hit material that is named but did not load. It
    // replaces the resolved pointer of half_loaded below, before an entity of that blueprint is
    // made.
    PropertyBagGroup unloaded("hit_material\\unloaded", "unloaded", 15, 999);
    const PropertyBagGroupManager& manager = *PropertyBagGroupManager::Instance();
    const PropertyBagGroup* halfLoaded = manager.GetGroup("EBPs\\half_loaded");
    ASSERT_NE(halfLoaded, nullptr);
    ASSERT_NE(QueryHitObjectExtInfo(*halfLoaded), nullptr);
    const_cast<HitObjectExtInfo*>(QueryHitObjectExtInfo(*halfLoaded))->hitMaterial = &unloaded;

    testsupport::TraceLines missing("Does not have proper hit material information!");
    testsupport::TraceLines invalid("Invalid hit material information");
    const struct
    {
        const char* blueprint;
        bool extension;
        const char* material;
        // Running totals over the whole table, so the order of the rows matters. The second plain
        // row keeps the count at 2 because its blueprint has been reported already, and
        // half_loaded raises the other count instead.
        size_t missing, invalid;  // reports so far
    } cases[] = {
        {"EBPs\\plated", true, "sparks", 0, 0},
        {"EBPs\\unplated", true, "dirt", 1, 0},
        {"EBPs\\plain", false, "dirt", 2, 0},
        {"EBPs\\plain", false, "dirt", 2, 0},  // reported once per blueprint
        {"EBPs\\half_loaded", true, "dirt", 2, 1},
    };
    for (const auto& c : cases)
    {
        const PropertyBagGroup* blueprint = manager.GetGroup(c.blueprint);
        ASSERT_NE(blueprint, nullptr) << c.blueprint;
        Entity* target = m_world->CreateEntity(blueprint, fogtest::kBase, Math::Vector3f{});
        ASSERT_NE(target, nullptr);
        // Adds the extension by hand where creating the entity did not attach one. The check after
        // it also makes sure that the plain blueprint really has none.
        if (c.extension && HitObjectExt::Of(*target) == nullptr)
        {
            ASSERT_TRUE(target->GetController()->AddExtension(
                std::make_unique<HitObjectExt>(*target->GetController())));
        }
        ASSERT_EQ(HitObjectExt::Of(*target) != nullptr, c.extension) << c.blueprint;
        Math::Vector3f direction;
        Math::Vector3f position;
        dca::Key material;
        const Math::Vector3f origin{0.0f, 1.0f, -4.0f};
        EXPECT_TRUE(WeaponHit::FindHitMaterial(direction, position, target, &origin,
                                               Math::Vector3f{0.0f, 1.0f, 0.0f}, material));
        EXPECT_STREQ(dca::GetString(material), c.material) << c.blueprint;
        // The direction runs from the hit back to the origin and is not normalized: z is -4 - 0 =
        // -4.
        EXPECT_EQ(direction.z, -4.0f);
        EXPECT_EQ(missing.Count(), c.missing) << c.blueprint;
        EXPECT_EQ(invalid.Count(), c.invalid) << c.blueprint;
    }
}

// The interval is the rate of fire times the level's factor, and the first hit of each interval
// plays. At level 0 a rate of 1 gives 1 * 3 = 3, so hits 0 and 3 of six play; a rate of 0.1 gives
// 0.3, which becomes 0 and thins nothing.
TEST(EffectThinningTest, TheDetailLevelSetsHowManyBurstHitsPlay)
{
    WeaponBag burst;
    burst.hasBurst = true;
    burst.rateOfFire = 1.0f;
    ModTuning::CombatInfo tuning;
    tuning.hitFxLowRateProportional = 3.0f;
    tuning.hitFxLowConstant = 0;
    tuning.hitFxMedRateProportional = 2.0f;
    tuning.hitFxMedConstant = 0;
    struct Case
    {
        int32_t setting;
        float rate;
        int32_t interval;
        int played;  // of six hits
    };
    // The detail level carries over from row to row. Setting 7 comes after rows that set level 0,
    // so it has to stay behind them for its expected interval of 3 to hold.
    const Case cases[] = {
        {3, 1.0f, 0, 6}, {2, 1.0f, 0, 6}, {1, 1.0f, 2, 3},
        {0, 1.0f, 3, 2}, {0, 0.1f, 0, 6}, {7, 1.0f, 3, 2},  // an unknown setting keeps level 0
    };
    for (const Case& c : cases)
    {
        WeaponHit::ApplyEffectsDensitySetting(c.setting);
        burst.rateOfFire = c.rate;
        EffectThinning thinning = WeaponHit::InitEffectThinning(burst, nullptr, &tuning);
        EXPECT_EQ(thinning.interval, c.interval) << c.setting;
        int played = 0;
        for (int i = 0; i < 6; ++i)
        {
            played += thinning.ShouldPlay() ? 1 : 0;
        }
        EXPECT_EQ(played, c.played) << c.setting;
    }
    // A weapon with a valid projectile is never thinned.
    PropertyBagGroup projectile("projectile\\shell", "shell", 0, 1);
    projectile.SetLoadComplete();
    // Rate 1 and level 0 are still in force from the last row and would give an interval of 3, so
    // the 0 comes from the projectile.
    EXPECT_EQ(WeaponHit::InitEffectThinning(burst, &projectile, &tuning).interval, 0);
    // The level is static and would carry over into later tests, so it is put back to 2, where
    // every effect plays.
    WeaponHit::SetEffectDetailLevel(2);
}

// The combat tuning's own factors (low 2 and 0, medium 0.5 and 0) for a weapon firing 5 shots a
// tick: level 0 shows the first shot and then every tenth, level 1 every second, level 2 all.
TEST(EffectThinningTest, FiveShotsATickByTheDefaultTuning)
{
    WeaponBag burst;
    burst.hasBurst = true;
    burst.rateOfFire = 5.0f;
    // Left at its default values on purpose of the numbers below: 5 * 2 = 10 at level 0, and 5 *
    // 0.5 = 2.5 at level 1, which becomes 2.
    const ModTuning::CombatInfo tuning;
    struct Case
    {
        int32_t setting;
        int32_t interval;
        std::vector<int> shown;  // of shots 0 .. 29
    };
    // An empty list stands for all 30 shots, so that row is checked by its count alone and the
    // others shot by shot.
    const Case cases[] = {
        {0, 10, {0, 10, 20}},
        {1, 2, {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28}},
        {3, 0, {}},  // every shot
    };
    for (const Case& c : cases)
    {
        WeaponHit::ApplyEffectsDensitySetting(c.setting);
        // A new counter for each row, so shot 0 is the first of its count and is shown at every
        // level.
        EffectThinning thinning = WeaponHit::InitEffectThinning(burst, nullptr, &tuning);
        EXPECT_EQ(thinning.interval, c.interval) << c.setting;
        std::vector<int> shown;
        for (int shot = 0; shot < 30; ++shot)
        {
            if (thinning.ShouldPlay())
            {
                shown.push_back(shot);
            }
        }
        EXPECT_EQ(shown.size(), c.shown.empty() ? 30u : c.shown.size()) << c.setting;
        if (!c.shown.empty())
        {
            EXPECT_EQ(shown, c.shown) << c.setting;
        }
    }
    WeaponHit::SetEffectDetailLevel(2);
}
}  // namespace
