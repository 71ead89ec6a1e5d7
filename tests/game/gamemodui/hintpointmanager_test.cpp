// The hint points of a match: markers on units, on the first shown member of scripted groups
// and on the ground, their refresh when the marked unit stops being shown, visibility, removal,
// the timed blueprint and anonymous hints, and the script checks.

#include "game/gamemodui/hintpointmanager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "../gamemod/mod/blueprintfolder.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/velloc/luabinding.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/gamemod/mod/modgameinterface.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/objectivemanager.h"
#include "game/gamemod/mod/terrainactorqueue.h"
#include "game/gamemod/mod/terrainanimatorinterface.h"
#include "game/gamemod/mod/vesk.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"

namespace
{
constexpr uint32_t kPlayer = 1000;
// Used both as the default offset and as the expected position of a hint point created without
// one.
const Math::Vector3f kNoOffset{0.0f, 0.0f, 0.0f};

// A world with one player, riflemen and rifle squads, and the manager emptied around each test.
class HintPointTest : public ::testing::Test
{
protected:
    // The order counts: the files are written before Load reads them, and the setup instance is in
    // place before the world is made. Make and MakeSquad look up the groups that these files
    // define, so nothing can be spawned earlier.
    void SetUp() override
    {
        m_blueprints.Write("attributes.attr", "type_unit_class = { \"line\" }\n");
        m_blueprints.Write("EBPs/rifleman.attr", "entity_blueprint_ext = { art_name = \"x\" }\n");
        m_blueprints.Write("SBPs/rifles.attr",
                           "squad_loadout_ext = {}\nsquad_formation_ext = {}\n");
        ASSERT_TRUE(FamilyManager::Create(GameBlueprints::kBasePath));
        m_blueprints.Load();
        m_setup.Reset();
        // The global pointer refers to a member of this fixture, so TearDown has to clear it
        // before the fixture is destroyed.
        ModSetup::SetInstance(&m_setup);
        m_world = std::make_unique<ModWorld>();
        m_world->AddPlayer(m_world->CreateModPlayer(kPlayer));
        // EntityGroup and SquadGroup go through this pointer without a check of their own.
        ASSERT_NE(m_world->GetVesk(), nullptr);
        // The manager is one instance for the whole process, so hint points and timers of an
        // earlier test would otherwise still be there.
        Hints().Reset(*m_world);
    }
    // Undoes SetUp from the top down. The manager is emptied while the world still exists, because
    // Reset takes the world; only then do the world, the setup and the families go.
    void TearDown() override
    {
        Hints().Reset(*m_world);
        // One test switches the flag off. It belongs to the shared manager, so it is put back here
        // for the tests that follow.
        Hints().SetShowFlag(true);
        m_world.reset();
        ModSetup::SetInstance(nullptr);
        FamilyManager::Destroy();
    }
    static HintPointManager& Hints() { return HintPointManager::Instance(); }

    Entity* Make(float x)
    {
        // Group names are lower case with a backslash and no extension: the file
        // EBPs/rifleman.attr is found as ebps\rifleman.
        Entity* entity =
            m_world->CreateEntity(PropertyBagGroupManager::Instance()->GetGroup("ebps\\rifleman"),
                                  kPlayer, {x, 0.0f, 0.0f});
        // A marker goes on an entity that is both alive and spawned. Setting the flags by hand
        // makes it eligible at once, without running the simulation.
        entity->SetEntityFlag(Entity::EF_Alive | Entity::EF_Spawned);
        return entity;
    }
    // Creates one member for each x given, so a test can tell from a marker's x which member it is
    // on.
    Squad* MakeSquad(std::initializer_list<float> members)
    {
        Squad* squad = m_world->CreateSquad(
            PropertyBagGroupManager::Instance()->GetGroup("sbps\\rifles"), kPlayer);
        for (float x : members)
        {
            squad->AddEntity(*Make(x));
        }
        return squad;
    }
    // Groups hold ids, not pointers, and the returned group id is what a hint point of type EGroup
    // takes as its target. The name is fixed; no test here creates two groups of one kind in the
    // same world.
    uint32_t EntityGroup(const std::vector<Entity*>& members)
    {
        GMGroupBase* group = m_world->GetVesk()->GetEGroupManager().CreateGroup("hinted");
        for (Entity* member : members)
        {
            group->Add(member->GetID());
        }
        return group->GetID();
    }
    uint32_t SquadGroup(const std::vector<Squad*>& members)
    {
        GMGroupBase* group = m_world->GetVesk()->GetSGroupManager().CreateGroup("hinted");
        for (Squad* member : members)
        {
            group->Add(member->GetID());
        }
        return group->GetID();
    }
    // Returns the id by which the hint point is found, hidden and removed later. By default it has
    // no text, no objective (0) and no position, and it has no script callback.
    uint32_t Add(HintPointType type, uint32_t target, const LocString& text = LocString(),
                 int32_t objective = 0, std::optional<Math::Vector3f> position = std::nullopt,
                 const Math::Vector3f& offset = kNoOffset)
    {
        return Hints().AddHintPoint(type, target, Velloc::RefBase(), true, text, objective,
                                    position, offset);
    }
    // Adding, hiding and removing are requests that take effect at an update, so tests step once
    // before looking at the result. Ten steps make one second for the timed hints.
    void Step(int count = 1)
    {
        for (int i = 0; i < count; ++i)
        {
            Hints().Update(*m_world, &m_match);
        }
    }
    // Takes the entity out of what a marker may go on and tells its observer.
    static void Kill(Entity& entity, HintPoint* hint)
    {
        // The flag goes first, then the notice: the hint point looks at the entity's flags as they
        // are when told, so the other way round it would still see a living entity and do nothing.
        entity.ClearEntityFlag(Entity::EF_Alive);
        if (hint != nullptr)
        {
            hint->EntityFlagChange(entity, Entity::EF_Alive);
        }
    }

    testsupport::BlueprintFolder m_blueprints;
    ModSetup m_setup;
    std::unique_ptr<ModWorld> m_world;
    GameInfo m_match;
};

// A group's first shown member stops being shown: the next update moves the marker to the
// next one; the last one gone leaves nothing marked.
TEST_F(HintPointTest, MarkerMovesToTheNextMemberWhenTheFirstDies)
{
    struct Case
    {
        const char* name;
        HintPointType type;
    };
    // All three targets can offer a second unit once the first is gone, which a single entity
    // cannot.
    const Case cases[] = {{"entity group", HintPointType::EGroup},
                          {"squad group", HintPointType::SGroup},
                          {"squad", HintPointType::Squad}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The cases share one world, so the hint point left by the previous one is removed before
        // the next starts.
        Hints().Reset(*m_world);
        std::vector<Entity*> units;
        uint32_t target = 0;
        uint32_t squadOfSecond = 0;
        if (c.type == HintPointType::EGroup)
        {
            units = {Make(1.0f), Make(2.0f)};
            target = EntityGroup(units);
        }
        else
        {
            Squad* first = MakeSquad({1.0f});
            Squad* second = MakeSquad({2.0f});
            // Both units are fetched through their squads, because MakeSquad returns the squad and
            // not its members.
            units = {m_world->GetEntityFromID(first->GetMemberIDs()[0]),
                     m_world->GetEntityFromID(second->GetMemberIDs()[0])};
            if (c.type == HintPointType::SGroup)
            {
                target = SquadGroup({first, second});
                squadOfSecond = second->GetID();
            }
            else
            {
                // One squad of two members.
                first->AddEntity(*units[1]);
                target = first->GetID();
                squadOfSecond = first->GetID();
            }
        }
        const uint32_t id = Add(c.type, target, LocString(u"Hold here"));
        Step();
        // The pointer is kept over the following updates. That the refresh works on the same
        // object and does not recreate it is checked further down.
        HintPoint* hint = Hints().FindHintPoint(id);
        ASSERT_NE(hint, nullptr);
        EXPECT_EQ(hint->GetMarkedEntityId(), units[0]->GetID());
        // Marked and observed are two separate things: the marker sits on one entity, and notices
        // count only from the observed one. They agree while the marker is settled and come apart
        // as soon as the unit dies.
        EXPECT_EQ(hint->GetObservedEntityId(), units[0]->GetID());
        EXPECT_EQ(hint->GetMarkerKey(), HintPointManager::kHintMarker);
        const uint32_t firstHandle = hint->GetMarkerHandle();
        EXPECT_NE(firstHandle, 0u);

        Kill(*units[0], hint);
        // The notice merely records that work is pending. The marker is replaced in the next
        // update, so between the two it still names the dead unit.
        EXPECT_EQ(hint->GetState(), HintPoint::kRefresh);
        EXPECT_EQ(hint->GetObservedEntityId(), 0u) << "no longer followed";
        EXPECT_EQ(hint->GetMarkedEntityId(), units[0]->GetID()) << "moves only at the update";
        Step();
        ASSERT_EQ(Hints().FindHintPoint(id), hint);
        EXPECT_EQ(hint->GetMarkedEntityId(), units[1]->GetID());
        EXPECT_NE(hint->GetMarkerHandle(), firstHandle) << "a new marker";
        // The second unit stands at x = 2, so the marker has really moved and not just changed its
        // id.
        EXPECT_EQ(hint->GetMarkerPosition().x, 2.0f);
        if (c.type != HintPointType::EGroup)
        {
            EXPECT_EQ(hint->GetMarkedSquadId(), squadOfSecond);
        }
        ASSERT_EQ(Hints().GetOpenObjectiveTexts().size(), 1u);
        // An entity group's text is attached to the marked entity, while squads and squad groups
        // attach it to the marked unit's squad.
        EXPECT_EQ(Hints().GetOpenObjectiveTexts()[0].targetId,
                  c.type == HintPointType::EGroup ? units[1]->GetID() : squadOfSecond);

        // The last member gone: a squad target is removed, a group that still holds its dead
        // members stays and marks nothing.
        Kill(*units[1], hint);
        Step();
        if (c.type == HintPointType::Squad)
        {
            // The hint point has been destroyed in this case, so it may be looked up by id but the
            // old pointer must not be touched.
            EXPECT_EQ(Hints().FindHintPoint(id), nullptr);
        }
        else
        {
            ASSERT_EQ(Hints().FindHintPoint(id), hint);
            EXPECT_FALSE(hint->IsMarkerPlaying());
            EXPECT_EQ(hint->GetMarkedEntityId(), 0u);
        }
        EXPECT_TRUE(Hints().GetOpenObjectiveTexts().empty());
    }
}

// Notices about other entities, destruction and flag changes that keep the entity shown do
// not disturb the marker.
TEST_F(HintPointTest, OnlyTheObservedEntityLosingItsFlagsRefreshes)
{
    Entity* first = Make(1.0f);
    Entity* other = Make(2.0f);
    const uint32_t id = Add(HintPointType::Entity, first->GetID());
    Step();
    HintPoint* hint = Hints().FindHintPoint(id);
    ASSERT_NE(hint, nullptr);
    // The notice comes from the observed entity, but both flags a marker needs are still set, so
    // it causes no refresh.
    hint->EntityFlagChange(*first, Entity::EF_Selectable);  // still alive and spawned
    // The reverse case: this entity does lose a needed flag, but it is not the observed one.
    Kill(*other, hint);
    EXPECT_EQ(hint->GetState(), HintPoint::kNothingPending);
    hint->EntityDestroy(*other);
    EXPECT_EQ(hint->GetObservedEntityId(), first->GetID());
    // Unlike a lost flag, destruction leaves no refresh pending. The hint point lets go of the
    // entity, so it keeps no link to something that is gone, and the marker plays on.
    hint->EntityDestroy(*first);
    EXPECT_EQ(hint->GetObservedEntityId(), 0u);
    EXPECT_TRUE(hint->IsMarkerPlaying()) << "destruction alone only stops the following";
}

// Markers by target, and the targets that show nothing and are removed at the same update.
TEST_F(HintPointTest, MarkersByTargetAndInvalidTargets)
{
    // Created for its id. An id 50 higher belongs to no objective, and such a hint point falls
    // back to the ordinary marker instead of being dropped.
    const int32_t objective = m_world->GetObjectives().Create(0);
    Entity* unit = Make(4.0f);
    Entity* dead = Make(5.0f);
    dead->ClearEntityFlag(Entity::EF_Alive);
    struct Case
    {
        const char* name;
        HintPointType type;
        uint32_t target;
        int32_t objective;
        // False means the hint point is already gone after the one update that would have shown
        // it.
        bool kept;
        const char* marker;  // null: none plays
    };
    // Dead, missing and empty targets remove the hint point, but an unknown type does not: it
    // stays and plays no marker. Code that counts hint points must not take a kept one for a
    // visible one.
    const Case cases[] = {
        {"an entity", HintPointType::Entity, unit->GetID(), 0, true, HintPointManager::kHintMarker},
        {"an entity of an objective", HintPointType::Entity, unit->GetID(), objective, true,
         HintPointManager::kObjectiveMarker},
        {"an unknown objective", HintPointType::Entity, unit->GetID(), objective + 50, true,
         HintPointManager::kHintMarker},
        {"a dead entity", HintPointType::Entity, dead->GetID(), 0, false, nullptr},
        {"no entity", HintPointType::Entity, 0, 0, false, nullptr},
        {"an empty entity group", HintPointType::EGroup, EntityGroup({}), 0, false, nullptr},
        {"an unknown group", HintPointType::SGroup, 999, 0, false, nullptr},
        {"an unknown squad", HintPointType::Squad, 999, 0, false, nullptr},
        {"type 3 marks nothing", static_cast<HintPointType>(3), 0, 0, true, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const uint32_t id = Add(c.type, c.target, LocString(), c.objective);
        Step();
        const HintPoint* hint = Hints().FindHintPoint(id);
        ASSERT_EQ(hint != nullptr, c.kept);
        if (hint != nullptr)
        {
            EXPECT_EQ(hint->IsMarkerPlaying(), c.marker != nullptr);
            if (c.marker != nullptr)
            {
                EXPECT_EQ(hint->GetMarkerKey(), c.marker);
                EXPECT_EQ(hint->GetMarkedEntityId(), unit->GetID());
            }
        }
        // Runs for the rows whose hint point is already gone as well, since removing an unknown id
        // does nothing.
        Hints().RemoveHintPoint(id);
        // Removal too is carried out by the update, not by the call above.
        Step();
        EXPECT_EQ(Hints().FindHintPoint(id), nullptr);
    }
}

// A place on the ground: the terrain marker and the text at position + offset; removal
// closes the text; ids are not reused.
TEST_F(HintPointTest, PositionMarkerWithTextAndRemoval)
{
    const int32_t objective = m_world->GetObjectives().Create(0);
    // The place is position plus offset, by component: (10, 1, -4) + (0, 2, 1) = (10, 3, -3).
    // Marker and text both use the sum.
    const uint32_t plain =
        Add(HintPointType::Position, 0, LocString(u"Dig in"), 0, Math::Vector3f{10.0f, 1.0f, -4.0f},
            Math::Vector3f{0.0f, 2.0f, 1.0f});
    // A hint point of type Position without a position is accepted and stands at the origin.
    // Having an objective selects the other terrain marker.
    const uint32_t forObjective = Add(HintPointType::Position, 0, LocString(), objective);
    EXPECT_GT(forObjective, plain);
    Step();
    const HintPoint* hint = Hints().FindHintPoint(plain);
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->GetMarkerKey(), HintPointManager::kHintTerrainMarker);
    EXPECT_EQ(hint->GetMarkerPosition(), (Math::Vector3f{10.0f, 3.0f, -3.0f}));
    EXPECT_EQ(Hints().FindHintPoint(forObjective)->GetMarkerKey(),
              HintPointManager::kObjectiveTerrainMarker);
    EXPECT_EQ(Hints().FindHintPoint(forObjective)->GetPosition(), kNoOffset) << "no position";
    std::vector<HintPoint::ObjectiveText> texts = Hints().GetOpenObjectiveTexts();
    ASSERT_EQ(texts.size(), 1u) << "only the hint with a text";
    EXPECT_EQ(texts[0].place, HintPoint::TextPlace::AtPosition);
    EXPECT_EQ(texts[0].position, (Math::Vector3f{10.0f, 3.0f, -3.0f}));
    EXPECT_EQ(texts[0].text, LocString(u"Dig in"));

    Hints().RemoveHintPoint(plain);
    Hints().RemoveHintPoint(plain);  // gone already: nothing
    // Changing the visibility of a hint point that is on its way out must not bring it back.
    Hints().SetHintPointVisible(plain, false);
    Step();
    EXPECT_EQ(Hints().FindHintPoint(plain), nullptr);
    EXPECT_TRUE(Hints().GetOpenObjectiveTexts().empty());
    // The one for the objective remains; removal goes by id and leaves the others alone.
    EXPECT_EQ(Hints().GetHintPointCount(), 1u);
    Hints().RemoveAllHintPoints();
    Step();
    EXPECT_EQ(Hints().GetHintPointCount(), 0u);
    // The counter goes on even after everything has been removed, so an id a script still holds
    // cannot come to mean a newer hint point.
    EXPECT_GT(Add(HintPointType::Position, 0), forObjective);
}

// The terrain's animator as the ground markers reach it.
class RecordingTerrainAnimator : public TerrainAnimatorInterface
{
public:
    // Keeps the id, the action and the place. Row 3 of the 4x3 matrix is the translation, which is
    // all a ground marker's test needs of it.
    void StartAction(uint32_t id, dca::Key action, const Math::Matrix43f& transform,
                     uint8_t /*flag*/, float /*delaySeconds*/) override
    {
        started.push_back({id, action, transform.Row(3)});
    }
    // Only the id is recorded; the test matches it with the id of the earlier start.
    void StopAction(uint32_t id) override { stopped.push_back(id); }

    struct Start
    {
        uint32_t id;
        dca::Key action;
        Math::Vector3f at;
    };
    std::vector<Start> started;
    std::vector<uint32_t> stopped;
};

// In a running match the ground marker is a terrain action at position + offset, stopped when
// the hint point goes.
TEST_F(HintPointTest, GroundMarkerIsATerrainActionOfTheMatch)
{
    RecordingTerrainAnimator animator;
    // Creating the game interface is what makes this a running match: it holds the terrain queue.
    // The other tests do without it.
    ModGameInterface& game = CreateModGameInterface();
    TerrainActorQueue& queue = game.GetTerrainActorQueue();
    // The queue is given the address of a local object, so it has to be detached at the end of the
    // test before that object goes away.
    queue.SetAnimator(&animator);
    const uint32_t id = Add(HintPointType::Position, 0, LocString(), 0,
                            Math::Vector3f{3.0f, 0.0f, 7.0f}, Math::Vector3f{0.0f, 1.5f, 0.0f});
    Step();
    // The update puts the action into the queue, and the animator hears of it when the queue is
    // executed. Both calls are needed, for the start here and for the stop below.
    queue.ExecutePending();
    ASSERT_EQ(animator.started.size(), 1u);
    EXPECT_EQ(animator.started[0].action, dca::GetKey(HintPointManager::kHintTerrainMarker));
    EXPECT_EQ(animator.started[0].at, (Math::Vector3f{3.0f, 1.5f, 7.0f}));
    // The marker's handle is the id of the terrain action, which is how the hint point can later
    // stop exactly the action it started.
    EXPECT_EQ(Hints().FindHintPoint(id)->GetMarkerHandle(), animator.started[0].id);

    Hints().RemoveHintPoint(id);
    Step();
    queue.ExecutePending();
    EXPECT_EQ(animator.stopped, std::vector<uint32_t>{animator.started[0].id});
    queue.SetAnimator(nullptr);
    DestroyModGameInterface();
}

// Invisible while the marker plays hides it at the next update; visible again shows it.
TEST_F(HintPointTest, HideAndShowAgain)
{
    Entity* unit = Make(1.0f);
    const uint32_t id = Add(HintPointType::Entity, unit->GetID(), LocString(u"Here"));
    Step();
    // Fetched once and used through all the rows: hiding stops the marker but keeps the hint
    // point, so the pointer stays good.
    HintPoint* hint = Hints().FindHintPoint(id);
    ASSERT_NE(hint, nullptr);
    ASSERT_TRUE(hint->IsMarkerPlaying());

    struct Case
    {
        const char* name;
        bool visible;
        bool playing;
    };
    // The rows build on one another. Each request is made twice to show that repeating it neither
    // stops nor restarts anything.
    const Case cases[] = {
        {"invisible", false, false},
        {"invisible again: nothing changes", false, false},
        {"visible", true, true},
        {"visible again: nothing changes", true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Hints().SetHintPointVisible(id, c.visible);
        // The wish is stored at once, before the update; the marker follows at the next Step.
        EXPECT_EQ(hint->IsVisible(), c.visible);
        Step();
        EXPECT_EQ(hint->IsMarkerPlaying(), c.playing);
        // A hidden hint point also stops observing its unit and takes it up again when shown.
        EXPECT_EQ(hint->GetObservedEntityId(), c.playing ? unit->GetID() : 0u);
        EXPECT_EQ(Hints().GetOpenObjectiveTexts().size(), c.playing ? 1u : 0u);
    }
    // The pointer of the known hint point is not involved; the call has to cope with an id that
    // finds nothing.
    Hints().SetHintPointVisible(id + 100, false);  // unknown id: nothing
}

// The pending states wait while the match description is missing or its HUD-notice switch is
// set, and while new hint points are not shown at once.
TEST_F(HintPointTest, StatesWaitForTheMatchDescriptionAndTheSwitch)
{
    Entity* unit = Make(1.0f);
    EXPECT_FALSE(m_match.GetHUDNoticeSwitch()) << "clear unless set";
    const uint32_t id = Add(HintPointType::Entity, unit->GetID());
    // Without a match description the update leaves the new hint point waiting. It is not dropped,
    // as the last update of this part proves.
    Hints().Update(*m_world, nullptr);
    EXPECT_FALSE(Hints().FindHintPoint(id)->IsMarkerPlaying());
    m_match.SetHUDNoticeSwitch(true);
    Step();
    EXPECT_FALSE(Hints().FindHintPoint(id)->IsMarkerPlaying());
    // The waiting hint point keeps its kShow state, so clearing the switch is enough and nobody
    // has to ask for it again.
    EXPECT_EQ(Hints().FindHintPoint(id)->GetState(), HintPoint::kShow) << "still pending";
    m_match.SetHUDNoticeSwitch(false);
    Step();
    EXPECT_TRUE(Hints().FindHintPoint(id)->IsMarkerPlaying());

    // Without the show flag a new hint point waits for a visibility change.
    Hints().SetShowFlag(false);
    const uint32_t later = Add(HintPointType::Entity, unit->GetID());
    Step();
    EXPECT_FALSE(Hints().FindHintPoint(later)->IsMarkerPlaying());
    // Hidden first, because the hint point already counts as visible and a repeated "visible"
    // changes nothing. The pair makes a real change, which leaves a show pending for the next
    // update.
    Hints().SetHintPointVisible(later, false);
    Hints().SetHintPointVisible(later, true);
    Step();
    EXPECT_TRUE(Hints().FindHintPoint(later)->IsMarkerPlaying());

    // The switch is no part of the written description, and a reset clears it.
    m_match.SetHUDNoticeSwitch(true);
    m_match.Reset();
    EXPECT_FALSE(m_match.GetHUDNoticeSwitch());
}

// Blueprint hints run out with the simulation (ten steps a second); 0 seconds stay until
// removed; the anonymous hint likewise.
TEST_F(HintPointTest, TimedBlueprintAndAnonymousHints)
{
    // The last number is the group's id, and the script calls below pass the same 901 and 902
    // along with the group itself.
    PropertyBagGroup rifles("rifles", "rifles", 1, 901);
    PropertyBagGroup grenades("grenades", "grenades", 5, 902);
    // 5 seconds are 50 updates. The first argument is the hint type, and a hint is found again by
    // type and blueprint together.
    Hints().ScriptDisplayHint(2, 901, &rifles, 5.0f);
    Hints().ScriptDisplayHint(1, 902, &grenades, 0.0f);
    Hints().ScriptDisplayAnonymousHint(0, 3.0f);
    EXPECT_TRUE(Hints().IsAnonymousHintShown());
    struct Case
    {
        int steps;  // further steps
        bool rifles;
        bool anonymous;
    };
    // The steps add up to 29, 30, 49, 50 and 150. The anonymous hint of 3 seconds is still there
    // after 29 updates and gone after 30; the rifles' hint of 5 seconds is there after 49 and gone
    // after 50.
    const Case cases[] = {
        {29, true, true},    {1, true, false},  // 3 seconds
        {19, true, false},                      // 4.9 seconds
        {1, false, false},                      // 5 seconds
        {100, false, false},
    };
    int total = 0;
    for (const Case& c : cases)
    {
        total += c.steps;
        SCOPED_TRACE(total);
        Step(c.steps);
        EXPECT_EQ(Hints().HasBlueprintHint(2, &rifles), c.rifles);
        EXPECT_EQ(Hints().IsAnonymousHintShown(), c.anonymous);
        EXPECT_TRUE(Hints().HasBlueprintHint(1, &grenades)) << "0 seconds never runs out";
    }
    // A timer that has run out rests at the off value, which is distinct from the 0 that means no
    // time limit.
    EXPECT_EQ(Hints().GetAnonymousHintTimer(), HintPointManager::kAnonymousHintOff);
    Hints().ScriptRemoveHint(1, 902, &grenades);
    EXPECT_FALSE(Hints().HasBlueprintHint(1, &grenades));

    // A reset ends every hint.
    Hints().ScriptDisplayHint(0, 901, &rifles, 0.0f);
    // Setting the timer directly shows the hint as well, so there are two running hints for the
    // reset to end, one of them without a time limit.
    Hints().SetAnonymousHintTimer(2.0f);
    Hints().Reset(*m_world);
    EXPECT_FALSE(Hints().HasBlueprintHint(0, &rifles));
    EXPECT_FALSE(Hints().IsAnonymousHintShown());
}

// The script tasks refuse bad arguments with the script's messages and change nothing.
TEST_F(HintPointTest, ScriptTasksRefuseBadArguments)
{
    PropertyBagGroup rifles("rifles", "rifles", 1, 901);
    struct Case
    {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing; the manager and
        // the blueprint are passed in as arguments.
        void (*call)(HintPointManager&, const PropertyBagGroup*);
        const char* message;
    };
    // Type 3 is the first value past the blueprint hint types 0 to 2, and the anonymous hint
    // accepts just 0. In the rows without a group the type is valid, so the missing group alone
    // causes the refusal.
    const Case cases[] = {
        {"anonymous hint type 1",
         [](HintPointManager& hints, const PropertyBagGroup*)
         { hints.ScriptDisplayAnonymousHint(1, 4.0f); },
         "Invalid UIAnonymousHintPointType."},
        {"anonymous hint type -1",
         [](HintPointManager& hints, const PropertyBagGroup*)
         { hints.ScriptDisplayAnonymousHint(-1, 4.0f); },
         "Invalid UIAnonymousHintPointType."},
        {"blueprint hint type 3",
         [](HintPointManager& hints, const PropertyBagGroup* blueprint)
         { hints.ScriptDisplayHint(3, 901, blueprint, 4.0f); },
         "Invalid UIHintPointType."},
        {"blueprint hint without group",
         [](HintPointManager& hints, const PropertyBagGroup*)
         { hints.ScriptDisplayHint(2, -1, nullptr, 4.0f); },
         "Invalid PBG ID."},
        {"removal of type 3",
         [](HintPointManager& hints, const PropertyBagGroup* blueprint)
         { hints.ScriptRemoveHint(3, 901, blueprint); },
         "Invalid UIHintPointType."},
        {"removal without group",
         [](HintPointManager& hints, const PropertyBagGroup*)
         { hints.ScriptRemoveHint(2, -1, nullptr); },
         "Invalid PBG ID."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        try
        {
            c.call(Hints(), &rifles);
            // Reached only if the call returns normally. A refusal leaves through the exception,
            // whose text is what the script author sees.
            ADD_FAILURE() << "accepted";
        }
        catch (const LuaBinding::Exception& error)
        {
            EXPECT_STREQ(error.what(), c.message);
        }
        EXPECT_FALSE(Hints().IsAnonymousHintShown());
        // Looks through all the types, so a hint stored under a wrong or clamped type would be
        // noticed too.
        for (int32_t type = 0; type < HintPointManager::kBlueprintHintTypes; ++type)
        {
            EXPECT_FALSE(Hints().HasBlueprintHint(type, &rifles));
        }
    }
}
}  // namespace
