// The see-through roles of units and buildings, on a match of four players (the first two one
// game team; the first is the local player) whose entities have animator visuals registered
// with the mirror. The unit model lists the role action, its second model the removal, so the
// running actions of each attachment count what the visual was told.
#include "game/gamemodui/modunitocclusion.h"

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../gamemod/mod/blueprintfolder.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "game/gamemod/mod/modalliance.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/simulation/animator/modactor.h"
#include "game/gamemod/simulation/controllers/entityfactoryimp.h"
#include "game/gamemod/simulation/controllers/squadfactoryimp.h"
#include "game/gamemod/simulation/extensions/extensionregistry.h"
#include "game/gamemod/simulation/extensions/holdext.h"
#include "game/gamemod/simulation/extensions/squadholdableext.h"
#include "game/gamemod/simulation/hold/hold.h"
#include "game/gamemod/simulation/propertybags/blueprintaccessimpl.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemodui/uianimator.h"
#include "game/gamemodui/uiworld.h"
#include "game/simvis/animatorattachment.h"
#include "game/simvis/animatortestmodels.h"
#include "game/simvis/animatorvisual.h"
#include "shared/renderanim/rendermodelinstance.h"

namespace
{
// Player ids run on from this value in the order the players are added, so the fourth player,
// which has no constant of its own, is kBase + 3.
constexpr uint32_t kBase = 1000;
constexpr uint32_t kLocal = kBase;
constexpr uint32_t kAlly = kBase + 1;
constexpr uint32_t kEnemy = kBase + 2;

// Builds a small world, its UI mirror and one visual per entity made. A test first makes entities,
// then calls Start, then Update, and reads the outcome with Of. Nothing ticks the world or the
// visuals here, so the counts Of returns add up over a whole test.
class ModUnitOcclusionTest : public animtest::Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        AddModel({"DATA:art\\units\\unit", {"system/set_unit_occlusion"}});
        AddModel({"DATA:art\\units\\unit_rubble", {"system/remove_unit_occlusion"}});
        // The order of the two models matters: Of reads attachment 0 as the one that gets roles
        // and attachment 1 as the one that gets removals.
        WriteAbp("art/units/unit.abp", "model = { 'unit', 'rubble' }\n");

        // The entity blueprints share this art and differ in their extensions, so a difference in
        // outcome comes from ui_ext, the owner or the entity's state, not from the model.
        const std::string art = "entity_blueprint_ext = { art_name = \"art/units/unit\" }\n";
        m_blueprints.Write("attributes.attr",
                           "type_unit_class = { \"line\" }\nhold_type = { \"hold_infantry\" }\n");
        m_blueprints.Write("EBPs/soldier.attr",
                           art + "ui_ext = { occlusion_state = \"can_be_occluded\" }\n");
        m_blueprints.Write("EBPs/barracks.attr",
                           art +
                               "ui_ext = { occlusion_state = \"occlude_others\" }\n"
                               "structure_ext = {}\n"
                               "hold_ext = { acceptable_types = { \"hold_infantry\" } }\n");
        // Hides others like the barracks but has no structure_ext, so the "environment" role is
        // shown not to depend on being a structure.
        m_blueprints.Write("EBPs/rock.attr",
                           art + "ui_ext = { occlusion_state = \"occlude_others\" }\n");
        m_blueprints.Write("EBPs/crate.attr",
                           art + "ui_ext = { occlusion_state = \"no_occlusion\" }\n");
        m_blueprints.Write("EBPs/tree.attr", art);
        m_blueprints.Write("SBPs/line.attr",
                           "squad_loadout_ext = {}\nsquad_formation_ext = {}\n"
                           "squad_holdable_ext = { hold_type = \"hold_infantry\" }\n");
        // A fatal failure here leaves SetUp at once, and gtest then skips the test body but still
        // runs TearDown.
        ASSERT_TRUE(FamilyManager::Create(GameBlueprints::kBasePath));
        m_blueprints.Load();
        RegisterExtensionCreators();
        BlueprintAccess::SetInstance(&m_access);
        m_setup.Reset();
        ModSetup::SetInstance(&m_setup);
        m_world = std::make_unique<ModWorld>();
        m_world->GetCollisionSystem().SetPlayArea(64.0f, 64.0f);
        m_world->SetEntityFactory(&m_entityFactory);
        m_world->SetSquadFactory(&m_squadFactory);
        // Indexed like the players: 1000 and 1001 share team 0, 1002 is team 1 and 1003 is team 2,
        // so the last two are enemies of the local player and of each other.
        const ModAlliance::TeamID teams[] = {0, 0, 1, 2};
        for (uint32_t i = 0; i < std::size(teams); ++i)
        {
            m_world->AddPlayer(m_world->CreateModPlayer(kBase + i));
            m_world->GetAlliance().SetPlayerTeam(m_world->GetPlayerAt(i), teams[i]);
        }
        m_mirror = std::make_unique<UIWorld>();
        m_mirror->SetLocalPlayer(m_world->GetPlayerFromID(kLocal));
    }
    void TearDown() override
    {
        // Goes first because it refers to the world and the mirror and sends its removals to the
        // visuals when destroyed. The mirror was given raw pointers to the visuals, so these are
        // cleared only after it.
        m_occlusion.reset();
        m_mirror.reset();
        m_world.reset();
        m_visuals.clear();
        ModSetup::SetInstance(nullptr);
        BlueprintAccess::SetInstance(nullptr);
        UnregisterExtensionCreators();
        FamilyManager::Destroy();
        Fixture::TearDown();
    }

    static const PropertyBagGroup* Group(const std::string& name)
    {
        // An EXPECT, since a fatal ASSERT can't be used in a function that returns a value. An
        // unknown name is reported and null goes back to the caller.
        const PropertyBagGroup* group = PropertyBagGroupManager::Instance()->GetGroup(name);
        EXPECT_NE(group, nullptr) << name;
        return group;
    }
    // Alive and spawned, with a visual registered for it.
    Entity* Make(const std::string& blueprint, uint32_t owner)
    {
        Entity* entity = m_world->CreateEntity(Group("ebps\\" + blueprint), owner, {0, 0, 0});
        entity->SetEntityFlag(Entity::EF_Alive);
        m_world->SpawnEntity(*entity, {0.0f, 0.0f, 0.0f});
        auto visual = std::make_unique<AnimatorVisual>(-1, Blueprint("art\\units\\unit"),
                                                       Math::Matrix43f::Identity(), 1u);
        // Of reads attachment 1 without checking, so a visual that lacks the second model has to
        // show up here.
        EXPECT_EQ(visual->GetAttachmentCount(), 2u);
        // The mirror gets a plain pointer while m_visuals keeps ownership. Moving the unique_ptr
        // on the next line doesn't move the visual itself, so the registered pointer stays good.
        m_mirror->RegisterEntityVisual(visual.get(), entity->GetID());
        m_visuals[entity->GetID()] = std::move(visual);
        return entity;
    }
    // Entities that exist at this point are picked up by the constructor. One made later gets a
    // role only through a notification or an explicit update.
    ModUnitOcclusion& Start()
    {
        m_occlusion = std::make_unique<ModUnitOcclusion>(*m_world, *m_mirror);
        return *m_occlusion;
    }

    // What the entity's visual was told: its "mode", the roles and removals started.
    struct Told
    {
        std::string mode;
        size_t roles = 0;
        size_t removals = 0;
    };
    Told Of(const Entity& entity)
    {
        // at() throws for an entity without a visual in m_visuals, so call this only after Make or
        // after adding one by hand.
        AnimatorVisual& visual = *m_visuals.at(entity.GetID());
        Told told;
        dca::Key mode;
        // If the variable was never set, mode stays empty, which the tests read as "no role was
        // ever given".
        if (visual.GetDCAContext().FindVariable(dca::GetKey("mode"), mode))
        {
            told.mode = dca::GetString(mode);
        }
        told.roles = visual.GetAttachment(0).GetModelInstance().GetRunningActions().size();
        told.removals = visual.GetAttachment(1).GetModelInstance().GetRunningActions().size();
        return told;
    }

    static std::vector<uint8_t> SaveActor(const Entity& entity)
    {
        const ModActor* actor = ModActor::Of(entity);
        EXPECT_NE(actor, nullptr);
        if (actor == nullptr)
        {
            return {};
        }
        fs::RamStream stream;
        // The actor is written to memory so that two states can be compared byte by byte, which
        // also catches changes the tests don't name.
        stream.Open(256);
        {
            // The inner block ends the Chunky before the buffer is read, so nothing it may still
            // write on closing is missed.
            fs::Chunky chunky(stream);
            actor->Save(chunky);
        }
        // Copies the bytes out, because the stream and its buffer end with this function.
        return {stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength()};
    }

    testsupport::BlueprintFolder m_blueprints;
    BlueprintAccessImpl m_access;
    ModSetup m_setup;
    EntityFactoryImp m_entityFactory;
    SquadFactoryImp m_squadFactory;
    // Owns the visuals by entity id. It is declared before the world, the mirror and the
    // occlusion, so it outlives them in plain destruction too.
    std::map<uint32_t, std::unique_ptr<AnimatorVisual>> m_visuals;
    std::unique_ptr<ModWorld> m_world;
    std::unique_ptr<UIWorld> m_mirror;
    std::unique_ptr<ModUnitOcclusion> m_occlusion;
};

// The roles the entities present at the start get, by blueprint and by the owner's
// relationship to the local player; nothing reaches a visual before the main thread's update.
TEST_F(ModUnitOcclusionTest, RolesByBlueprintAndRelationship)
{
    struct Case
    {
        const char* what;
        const char* blueprint;
        uint32_t owner;
        const char* mode;  // "" : untouched
    };
    // With "can_be_occluded" the owner decides the mode; with "occlude_others" it is "environment"
    // whoever the owner is. The rows are also used by position further down: 0 is the own soldier
    // and 5 the barracks.
    const Case cases[] = {
        {"own unit", "soldier", kLocal, "self"},
        {"ally's unit", "soldier", kAlly, "ally"},
        {"enemy's unit", "soldier", kEnemy, "enemy"},
        {"other enemy's unit", "soldier", kBase + 3, "enemy"},
        {"unit without owner", "soldier", Player::InvalidID, ""},
        {"building", "barracks", kEnemy, "environment"},
        {"ownerless rock", "rock", Player::InvalidID, "environment"},
        {"no_occlusion", "crate", kLocal, ""},
        {"no ui_ext", "tree", kEnemy, ""},
    };
    // Kept parallel to cases: made[i] is the entity of cases[i].
    std::vector<Entity*> made;
    for (const Case& c : cases)
    {
        made.push_back(Make(c.blueprint, c.owner));
    }
    ModUnitOcclusion& occlusion = Start();
    EXPECT_FALSE(occlusion.IsSuspended());
    for (size_t i = 0; i < made.size(); ++i)
    {
        EXPECT_EQ(Of(*made[i]).roles, 0u) << cases[i].what << ": before the update";
    }
    occlusion.Update();
    EXPECT_EQ(occlusion.GetPendingCount(), 0u);
    for (size_t i = 0; i < made.size(); ++i)
    {
        SCOPED_TRACE(cases[i].what);
        const Told told = Of(*made[i]);
        // An empty expected mode also means no action may have started, so a role action sent
        // without a mode would be caught.
        const bool touched = cases[i].mode[0] != '\0';
        EXPECT_EQ(told.mode, cases[i].mode);
        EXPECT_EQ(told.roles, touched ? 1u : 0u);
        EXPECT_EQ(told.removals, 0u);
    }
    // Without a local player (an observer) units get no role; buildings still do.
    m_mirror->SetLocalPlayer(nullptr);
    // ChooseMode takes the local player as an argument, so the observer case is checked directly
    // without a second Start. An invalid key means "no role".
    EXPECT_FALSE(ModUnitOcclusion::ChooseMode(*m_world, *made[0], nullptr).IsValid());
    EXPECT_EQ(ModUnitOcclusion::ChooseMode(*m_world, *made[5], nullptr),
              dca::GetKey("environment"));
}

// A unit that enters a hold loses its role; when it leaves, it gets it back.
TEST_F(ModUnitOcclusionTest, GarrisonInAndOut)
{
    Entity* barracks = Make("barracks", kLocal);
    Squad* squad = m_world->CreateSquad(Group("sbps\\line"), kLocal);
    Entity* soldier = Make("soldier", kLocal);
    // A hold takes whole squads, so the soldier counts as garrisoned only through the squad it
    // belongs to.
    squad->AddEntity(*soldier);
    ModUnitOcclusion& occlusion = Start();
    occlusion.Update();
    ASSERT_EQ(Of(*soldier).roles, 1u);

    HoldExt* hold = GetEntityHoldExt(barracks);
    SquadHoldableExt* holdable = GetSquadHoldableExtMutable(squad);
    ASSERT_NE(hold, nullptr);
    ASSERT_NE(holdable, nullptr);
    struct Step
    {
        const char* what;
        bool held;
        size_t roles;
        size_t removals;
    };
    // Counts are running totals. From 1 role and 0 removals, going in gives 1 and 1, a second
    // update inside sends another removal for 1 and 2, and leaving starts the role again for 2 and
    // 2.
    const Step steps[] = {
        {"garrisoned", true, 1, 1},
        {"still inside", true, 1, 2},
        {"let out", false, 2, 2},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        // Skipped in the second held step, where the squad is already inside; that step only
        // repeats the update.
        if (step.held && !ModUnitOcclusion::IsGarrisoned(*soldier))
        {
            // The hold's list and the squad's own extension each record the garrison, so both are
            // set here and both are undone when the squad leaves.
            hold->GetHold().AddHeldSquad(*squad, 0);
            holdable->SetHold(barracks->GetID(), SquadHoldableExt::HS_Held);
        }
        else if (!step.held)
        {
            hold->GetHold().RemoveSquad(*squad, false);
            holdable->SetHold(0, SquadHoldableExt::HS_None);
        }
        EXPECT_EQ(ModUnitOcclusion::IsGarrisoned(*soldier), step.held);
        occlusion.UpdateUnitOcclusion(*soldier);
        occlusion.Update();
        EXPECT_EQ(Of(*soldier).roles, step.roles);
        EXPECT_EQ(Of(*soldier).removals, step.removals);
        // A removal starts an action but leaves the mode variable alone, so "self" is still there
        // while the soldier is inside.
        EXPECT_EQ(Of(*soldier).mode, "self");
    }
}

// A building keeps its role while it lives; once killed it is released. Other entities are
// released whenever asked.
TEST_F(ModUnitOcclusionTest, AKilledBuildingIsReleased)
{
    Entity* barracks = Make("barracks", kEnemy);
    Entity* soldier = Make("soldier", kEnemy);
    ModUnitOcclusion& occlusion = Start();
    occlusion.Update();
    struct Step
    {
        const char* what;
        bool killBuilding;
        size_t buildingRemovals;
        size_t soldierRemovals;
    };
    // The same two requests are made in both steps. The soldier is released each time, 1 then 2,
    // while the barracks goes from 0 to 1 only after it loses its alive flag.
    const Step steps[] = {
        {"alive", false, 0, 1},
        {"killed", true, 1, 2},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        if (step.killBuilding)
        {
            // Only the flag is cleared; the entity stays in the world, so it can still be passed
            // to RemoveUnitOcclusion.
            barracks->ClearEntityFlag(Entity::EF_Alive);
        }
        occlusion.RemoveUnitOcclusion(*barracks);
        occlusion.RemoveUnitOcclusion(*soldier);
        occlusion.Update();
        EXPECT_EQ(Of(*barracks).removals, step.buildingRemovals);
        EXPECT_EQ(Of(*soldier).removals, step.soldierRemovals);
        EXPECT_EQ(Of(*barracks).roles, 1u);
    }
}

// An enemy that becomes an ally keeps its role until it is next updated.
TEST_F(ModUnitOcclusionTest, AnOwnerChangeShowsAtTheNextUpdate)
{
    Entity* soldier = Make("soldier", kEnemy);
    ModUnitOcclusion& occlusion = Start();
    occlusion.Update();
    ASSERT_EQ(Of(*soldier).mode, "enemy");
    // Team 0 is the local player's team. The change alone queues nothing, so the Update that
    // follows leaves the visual as it was.
    m_world->GetAlliance().SetPlayerTeam(m_world->GetPlayerFromID(kEnemy), 0);
    occlusion.Update();
    EXPECT_EQ(Of(*soldier).mode, "enemy");
    EXPECT_EQ(Of(*soldier).roles, 1u);
    occlusion.UpdateUnitOcclusion(*soldier);
    occlusion.Update();
    EXPECT_EQ(Of(*soldier).mode, "ally");
    // One start as "enemy" and one as "ally": a changed mode starts the role action again.
    EXPECT_EQ(Of(*soldier).roles, 2u);
}

// The notifications: a role decided before the entity's visual exists waits for it; the
// newest decision wins; a removal with no visual is dropped; while suspended nothing changes.
TEST_F(ModUnitOcclusionTest, NotificationsQueueByIdUntilTheVisualExists)
{
    // Started while the world has no entities, so whatever is queued below comes from the
    // notifications.
    ModUnitOcclusion& occlusion = Start();
    Entity* late = m_world->CreateEntity(Group("ebps\\soldier"), kAlly, {0, 0, 0});
    late->SetEntityFlag(Entity::EF_Alive);
    // The cast holds because SetUp filled the world through CreateModPlayer.
    ModPlayer& ally = *dynamic_cast<ModPlayer*>(m_world->GetPlayerFromID(kAlly));
    occlusion.OnPlayerNotify6(ally, *late);
    occlusion.Update();
    EXPECT_EQ(occlusion.GetPendingCount(), 1u) << "waits for its visual";
    auto visual = std::make_unique<AnimatorVisual>(-1, Blueprint("art\\units\\unit"),
                                                   Math::Matrix43f::Identity(), 1u);
    m_mirror->RegisterEntityVisual(visual.get(), late->GetID());
    m_visuals[late->GetID()] = std::move(visual);
    // No new notification is sent: the decision left pending by the last Update is tried again and
    // now finds the visual.
    occlusion.Update();
    EXPECT_EQ(occlusion.GetPendingCount(), 0u);
    EXPECT_EQ(Of(*late).mode, "ally");

    // Remove after apply within one frame: only the removal arrives.
    occlusion.OnPlayerNotify6(ally, *late);
    occlusion.OnPlayerNotify7(ally, *late);
    occlusion.Update();
    // Still the one role from before; the second one was replaced in the queue before it reached
    // the visual.
    EXPECT_EQ(Of(*late).roles, 1u);
    EXPECT_EQ(Of(*late).removals, 1u);

    // A removal for an entity that has no visual is dropped.
    Entity* unseen = m_world->CreateEntity(Group("ebps\\soldier"), kAlly, {0, 0, 0});
    occlusion.OnPlayerNotify7(ally, *unseen);
    occlusion.Update();
    // Unlike a role, which waited above with a count of 1, a removal isn't kept for a visual that
    // may come later.
    EXPECT_EQ(occlusion.GetPendingCount(), 0u);

    // The world's notifications concern entities without owner only.
    Entity* rock = Make("rock", Player::InvalidID);
    occlusion.OnWorldEntityCreated(*rock);
    // This one has an owner, so the call queues nothing and its role count stays at 1.
    occlusion.OnWorldEntityCreated(*late);
    occlusion.Update();
    EXPECT_EQ(Of(*rock).mode, "environment");
    EXPECT_EQ(Of(*late).roles, 1u);
}

// The roles reach the presentation only: the entity's saved actor state stays as it was.
TEST_F(ModUnitOcclusionTest, TheSimulationActorIsUntouched)
{
    Entity* soldier = Make("soldier", kEnemy);
    Entity* barracks = Make("barracks", kLocal);
    const std::vector<uint8_t> soldierBefore = SaveActor(*soldier);
    const std::vector<uint8_t> barracksBefore = SaveActor(*barracks);
    {
        // The block ends the reference's life before m_occlusion is used up; past it only the
        // visuals and the actors are looked at.
        ModUnitOcclusion& occlusion = Start();
        occlusion.Update();
        occlusion.UpdateUnitOcclusion(*soldier);
        // Replaces the role queued on the line before, so the next Update sends one removal and no
        // second role.
        occlusion.RemoveUnitOcclusion(*soldier);
        occlusion.Update();
        ASSERT_EQ(Of(*soldier).roles, 1u);
        ASSERT_EQ(Of(*soldier).removals, 1u);
        m_occlusion.reset();  // releases every role
    }
    // One removal from the Update and one from the destructor, which reaches the visual without a
    // further Update.
    EXPECT_EQ(Of(*soldier).removals, 2u);
    EXPECT_EQ(Of(*barracks).removals, 0u) << "a living building keeps its role";
    EXPECT_EQ(ModActor::Of(*soldier)->FindKeyVariable("mode"), nullptr);
    EXPECT_EQ(SaveActor(*soldier), soldierBefore);
    EXPECT_EQ(SaveActor(*barracks), barracksBefore);
}

// Once the mirror's entity has taken its visual, the role reaches it through the entity's link.
TEST_F(ModUnitOcclusionTest, TheVisualOfTheMirroredEntity)
{
    Entity* soldier = Make("soldier", kAlly);
    ASSERT_TRUE(m_mirror->GetSync().Write<Sync_EntityCreate>(soldier->GetID(), kAlly, nullptr,
                                                             false, UIEntityState{}, 0u, 0));
    // The create message becomes visible to the mirror only after the swap, so write, swap and
    // sync must stay in this order.
    m_mirror->SwapSyncBuffers();
    m_mirror->SyncFromSimulation();
    const UIEntity* mirrored = m_mirror->FindUIEntity(soldier->GetID());
    ASSERT_NE(mirrored, nullptr);
    ASSERT_NE(mirrored->GetAnimator(), nullptr);
    // With the id no longer in the registry, a role can arrive only by way of the mirrored entity.
    // Of still works, since m_visuals holds the same visual.
    ASSERT_EQ(m_mirror->GetLookup().FindRegisteredVisual(soldier->GetID()), nullptr)
        << "claimed by the entity";
    ModUnitOcclusion& occlusion = Start();
    occlusion.Update();
    EXPECT_EQ(Of(*soldier).mode, "ally");
    EXPECT_EQ(Of(*soldier).roles, 1u);
}
}  // namespace
