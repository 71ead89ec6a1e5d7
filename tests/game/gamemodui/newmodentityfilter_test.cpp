// The entity filter: accepting visuals by mode, ranks, narrowing box results, merging with the
// modifier key, completing groups to whole squads, and the script's unselectable flags.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/debug/fatalhandler.h"
#include "game/gamemodui/newmodentityfilter.h"
#include "game/gamemodui/uigroups.h"
#include "selectiontestmirror.h"

namespace
{
using selectiontest::Mirror;

// Each test gets a fresh fixture from gtest, so flags, modes and entities set by one never reach
// the next. The tests build entities and squads in the mirror, hand their visuals to the filter,
// and compare the ids that remain.
class FilterTest : public ::testing::Test
{
protected:
    // Runs once both members exist. A test that builds its own filter has to repeat this call,
    // since the local player is set per filter.
    FilterTest() { filter.SetLocalPlayer(m.own); }

    // The group of the entities' visuals, in the order given.
    std::unique_ptr<VisualGroupTemp> Group(const std::vector<UIEntity*>& entities) const
    {
        auto group = std::make_unique<VisualGroupTemp>();
        for (UIEntity* entity : entities)
        {
            group->Add(m.VisualOf(entity));
        }
        return group;
    }

    // Keeps the order of the group, so expected lists check order as well as content. They are
    // written in entity ids, which relies on each mirror visual carrying the id of its entity.
    std::vector<uint32_t> Ids(const VisualGroupTemp& group) const
    {
        std::vector<uint32_t> ids;
        for (size_t i = 0; i < group.size(); ++i)
        {
            ids.push_back(static_cast<uint32_t>(group[i]->GetId()));
        }
        return ids;
    }

    // An own squad of `count` squad-select members with ids from `firstID`.
    std::vector<UIEntity*> OwnSquad(uint32_t squadID, uint32_t firstID, uint32_t count,
                                    UIPlayer* owner = nullptr)
    {
        // Ids run on from `firstID`: a squad of 3 starting at 1 gets entities 1, 2 and 3. A null
        // `owner` means the local player. No state flags are passed here, so tests that depend on
        // them set them afterwards.
        std::vector<UIEntity*> members;
        for (uint32_t i = 0; i < count; ++i)
        {
            members.push_back(m.Entity(firstID + i, squadBp, owner != nullptr ? owner : m.own));
        }
        m.Squad(squadID, owner != nullptr ? owner : m.own, members, true, squadUI);
        return members;
    }

    // Must stay the first member: the filter and the blueprints below are initialised from it, in
    // declaration order, and are destroyed before it.
    Mirror m;
    NewModEntityFilter filter{&m.world.GetLookup(), m.view};
    const PropertyBagGroup* single = m.Blueprint(1);
    const PropertyBagGroup* multi = m.Blueprint(2);
    const PropertyBagGroup* squadBp = m.Blueprint(4);
    const PropertyBagGroup* squadUI = m.SquadUI(1);
};

TEST_F(FilterTest, ConstructionAndModes)
{
    EXPECT_EQ(filter.GetMode(), NewModEntityFilter::Mode_None);
    filter.SetMode(1);
    EXPECT_EQ(filter.GetMode(), 1);
    // The mode was moved to 1 first, so a reset that did nothing would fail the next check.
    filter.ResetMode();
    EXPECT_EQ(filter.GetMode(), NewModEntityFilter::Mode_None);
}

TEST_F(FilterTest, AcceptVisualByMode)
{
    // 0x19 is 0x10, 0x08 and 0x01 together. The entities below each drop one part or change one
    // other property, so a refusal points to a single cause: 0x18 lacks 0x01, and 0x09 lacks 0x10.
    UIEntity* own = m.Entity(1, multi, m.own, 0x19);
    UIEntity* relaxedOnly = m.Entity(2, multi, m.own, 0x18);  // no 0x01
    UIEntity* enemySeen = m.Entity(3, multi, m.enemy, 0x19, true, true);
    UIEntity* enemyHidden = m.Entity(4, multi, m.enemy, 0x19);
    UIEntity* target = m.Entity(5, m.Blueprint(5), m.enemy, 0x18, true, true);
    UIEntity* dead = m.Entity(6, multi, m.own, 0x09);
    UIEntity* noUI = m.Entity(7, nullptr, m.own, 0x19);
    // Read the rows in pairs. Entity 2 lacks 0x01 and fails in mode 0 but passes in modes 4, 5 and
    // 6, while entity 6 lacks 0x10 and fails in modes 0, 5 and 6. The visible enemy passes in mode
    // 0 and not in mode 2.
    const struct
    {
        int32_t mode;
        const UIEntity* entity;
        bool accepted;
    } cases[] = {
        {0, own, true},          {0, relaxedOnly, false}, {0, enemySeen, true},
        {0, enemyHidden, false}, {0, dead, false},        {0, noUI, false},
        {2, own, true},          {2, enemySeen, false},   {4, relaxedOnly, true},
        {4, enemyHidden, false}, {5, target, true},       {5, relaxedOnly, true},
        {5, dead, false},        {6, relaxedOnly, true},  {6, dead, false},
    };
    for (const auto& c : cases)
    {
        filter.SetMode(c.mode);
        EXPECT_EQ(filter.AcceptVisual(m.VisualOf(c.entity)), c.accepted)
            << "mode " << c.mode << " entity " << c.entity->GetID();
    }
    // Asked in mode 6, the last one the table set.
    EXPECT_FALSE(filter.AcceptVisual(nullptr));
}

TEST_F(FilterTest, AGarrisonedUnitAndFlaggedObjectsAreNotSelectable)
{
    std::vector<UIEntity*> squad = OwnSquad(50, 1, 2);
    UIEntity* building = m.Entity(9, multi, m.own, 0x19);
    // These objects are not in the mirror's lookup: a filter without one keeps every flag.
    NewModEntityFilter filter{nullptr, m.view};
    filter.SetLocalPlayer(m.own);
    filter.SetMode(0);
    UIEntityState held = squad[0]->GetState();
    // The same flags as the squad mate gets below, which is accepted, so `inHold` is what makes
    // this one refused.
    held.flags = 0x19;
    held.inHold = 1;
    // The state is held per slot; writing all three gives the same answer whichever slot is read.
    for (uint32_t slot = 0; slot < 3; ++slot)
    {
        squad[0]->SetStateAt(slot, held);
    }
    squad[1]->SetFlagsInAllSlots(0x19);
    EXPECT_FALSE(filter.AcceptVisual(m.VisualOf(squad[0])));
    EXPECT_TRUE(filter.AcceptVisual(m.VisualOf(squad[1])));

    // The squad flag is keyed by squad id and reaches the member, which was accepted just above
    // and has no flag of its own. The building is flagged by its entity id.
    filter.SetSquadSelectable(50, false);
    filter.SetEntitySelectable(9, false);
    EXPECT_FALSE(filter.AcceptVisual(m.VisualOf(squad[1])));
    EXPECT_FALSE(filter.AcceptVisual(m.VisualOf(building)));
    // Mode 6 is looser about state flags than mode 0, yet the script's flag still holds there.
    filter.SetMode(6);
    EXPECT_FALSE(filter.AcceptVisual(m.VisualOf(building)));
    // Clearing the flag takes effect without another `SetMode`.
    filter.SetEntitySelectable(9, true);
    EXPECT_TRUE(filter.AcceptVisual(m.VisualOf(building)));
}

TEST_F(FilterTest, AFlagWhoseObjectIsGoneIsDropped)
{
    // Made with `WorldEntity` because it has to be found in the lookup, which is what keeps its
    // flag alive.
    UIEntity* scripted = m.WorldEntity(20, multi, m.own);
    filter.SetEntitySelectable(scripted->GetID(), false);
    filter.SetEntitySelectable(21, false);  // never mirrored
    filter.SetSquadSelectable(70, false);
    // After this call only the flag of entity 20 is left of the three, as neither entity 21 nor
    // squad 70 is in the lookup. Once 20 is removed too, the next mode change brings the count to
    // 0.
    filter.SetMode(0);
    EXPECT_TRUE(filter.IsEntityFlaggedUnselectable(20));
    EXPECT_EQ(filter.GetFlagCount(), 1u);
    ASSERT_TRUE(m.world.GetLookup().RemoveEntity(20));
    filter.SetMode(1);
    EXPECT_EQ(filter.GetFlagCount(), 0u);
}

TEST_F(FilterTest, OwnUnitsGainFiveRankInTheDragBoxOnly)
{
    std::vector<UIEntity*> own = OwnSquad(50, 1, 1);
    UIEntity* enemy = m.Entity(2, squadBp, m.enemy);
    m.Squad(51, m.enemy, {enemy});
    // The base rank here is 5. The own unit reaches 5 + 5 = 10 in mode 1 only; the enemy stays at
    // 5 there.
    const struct
    {
        int32_t mode;
        const UIEntity* entity;
        int32_t rank;
    } cases[] = {{1, own[0], 10}, {0, own[0], 5}, {1, enemy, 5}, {4, enemy, 5}};
    for (const auto& c : cases)
    {
        filter.SetMode(c.mode);
        EXPECT_EQ(filter.GetSelectionRank(m.VisualOf(c.entity)), c.rank) << c.mode;
    }
    // With this on, mode 0 gives the own unit the extra 5 as well.
    filter.SetAlliedBandBoxSelection(true);
    filter.SetMode(0);
    EXPECT_EQ(filter.GetSelectionRank(m.VisualOf(own[0])), 10);  // one's own ally
}

TEST_F(FilterTest, BoxResults)
{
    // Three own squads and an enemy tank, two single-select buildings, multi-kind units.
    std::vector<UIEntity*> a = OwnSquad(50, 1, 2);
    std::vector<UIEntity*> b = OwnSquad(51, 3, 1);
    std::vector<UIEntity*> c = OwnSquad(52, 4, 1);
    UIEntity* tank = m.Entity(5, multi, m.enemy, 0x19, true, true);
    UIEntity* hq = m.Entity(6, single, m.own, 0x19);
    UIEntity* depot = m.Entity(7, single, m.own, 0x19);
    const PropertyBagGroup* kindLow = m.Blueprint(3, 20);
    const PropertyBagGroup* kindHigh = m.Blueprint(3, 30);
    UIEntity* k1 = m.Entity(8, kindHigh, m.own, 0x19);
    UIEntity* k2 = m.Entity(9, kindLow, m.own, 0x19);
    UIEntity* k3 = m.Entity(10, kindLow, m.own, 0x19);
    // `OwnSquad` passes no state flags, so the members get the same 0x19 as the other units in the
    // boxes.
    for (UIEntity* member : {a[0], a[1], b[0], c[0]})
    {
        member->SetFlagsInAllSlots(0x19);
    }
    // Mode 1 reorders what it keeps: ids 5, 4, 2, 3, 1 lose the tank and come out as 1, 2, 3, 4.
    // Mode 3 keeps the box order, so 10, 8, 9 becomes 10, 9, as entity 8 has another blueprint
    // than the first.
    const struct
    {
        int32_t mode;
        bool keepAll;
        std::vector<UIEntity*> box;
        std::vector<uint32_t> kept;
    } cases[] = {
        {1, false, {tank, c[0], a[1], b[0], a[0]}, {1, 2, 3, 4}},  // the squads, by id
        {1, false, {hq, depot}, {7}},                              // the higher id
        {1, false, {depot, hq}, {7}},
        {1, true, {tank, c[0], hq}, {5, 4, 6}},      // keep all ranks
        {1, false, {k1, k3, k2}, {9, 10}},           // the lower blueprint
        {3, false, {a[0], hq, b[0], tank}, {1, 3}},  // same kind as the first
        {3, false, {k3, k1, k2}, {10, 9}},
        {4, false, {hq, depot}, {6, 7}},  // no narrowing
    };
    for (const auto& t : cases)
    {
        // One filter serves every row, so both settings are written each time; otherwise the
        // single keep-all row would change the ones after it.
        filter.SetMode(t.mode);
        filter.SetKeepAllRanks(t.keepAll);
        auto group = Group(t.box);
        filter.FilterBoxResult(*group);
        EXPECT_EQ(Ids(*group), t.kept) << "mode " << t.mode << " first " << t.box[0]->GetID();
    }
}

TEST_F(FilterTest, MergeWithTheModifierKey)
{
    UIEntity* u1 = m.Entity(1, multi, m.own, 0x19);
    UIEntity* u2 = m.Entity(2, multi, m.own, 0x19);
    UIEntity* u3 = m.Entity(3, multi, m.own, 0x19);
    UIEntity* enemy = m.Entity(4, multi, m.enemy, 0x19, true, true);
    UIEntity* hq = m.Entity(5, single, m.own, 0x19);
    // An own unit already selected is toggled off, and a new one is appended after those present.
    // Entities of the `single` blueprint never share a selection: whichever side holds one, the
    // result is a replacement or, for the same entity, empty.
    const struct
    {
        std::vector<UIEntity*> current;
        std::vector<UIEntity*> fresh;
        std::vector<uint32_t> result;
    } cases[] = {
        {{}, {u1, u2}, {1, 2}},       // empty: the new one
        {{u1, u2}, {u1}, {2}},        // a selected own unit removed
        {{u1, u2}, {enemy}, {4}},     // an enemy unit replaces
        {{u1, u2}, {u3}, {1, 2, 3}},  // added
        {{u1, u2}, {u1, u2}, {}},     // all present: removed
        {{hq}, {hq}, {}},             // the exclusive one toggled off
        {{hq}, {u1, u2}, {1, 2}},     // an exclusive current replaced
        {{enemy}, {u1}, {1}},
        {{u1, u2}, {hq}, {5}},  // an exclusive new one replaces
    };
    for (const auto& t : cases)
    {
        auto current = Group(t.current);
        auto fresh = Group(t.fresh);
        // Rewrites `current` in place, which is why both groups are rebuilt for each row.
        filter.MergeSelection(*current, *fresh);
        EXPECT_EQ(Ids(*current), t.result) << t.current.size() << " " << t.fresh.size();
    }
}

TEST_F(FilterTest, CompletionToWholeSquads)
{
    std::vector<UIEntity*> squad = OwnSquad(50, 1, 3);
    // Without 0x10 and 0x01 this member is left out when its squad is completed.
    squad[2]->SetFlagsInAllSlots(0x08);  // dead
    std::vector<UIEntity*> other = OwnSquad(51, 4, 2);
    // Has to be in the lookup, so that the id 30 stored in the flag's state resolves to a visual.
    UIEntity* point = m.WorldEntity(30, multi, nullptr);
    UIEntity* flag = m.Entity(9, multi, m.own, 0x19);
    UIEntityState state = flag->GetState();
    state.strategicPointEntity = 30;
    for (uint32_t slot = 0; slot < 3; ++slot)
    {
        flag->SetStateAt(slot, state);
    }
    UIEntity* lostFlag = m.Entity(10, multi, m.own, 0x19);
    // Only the point id differs from the other flag. As 31 resolves to nothing, the visual is
    // dropped rather than kept.
    state.strategicPointEntity = 31;  // no longer in the mirror
    for (uint32_t slot = 0; slot < 3; ++slot)
    {
        lostFlag->SetStateAt(slot, state);
    }
    // The id passed in is a squad id: 51 is the second squad, and no entity here has that number.
    filter.SetUnconsciousTest([](uint32_t id) { return id == 51; });

    // The picked member stays first and its mates follow, so starting from entity 2 gives 2, 1.
    const struct
    {
        std::vector<UIEntity*> group;
        std::vector<uint32_t> result;
    } cases[] = {
        {{squad[0]}, {1, 2}},            // the living members
        {{other[0]}, {4, 5}},            // alone, kept despite the unconscious one
        {{squad[1], other[0]}, {2, 1}},  // in a larger group it drops out
        {{flag}, {30}},                  // the strategic point instead
        {{lostFlag}, {}},
    };
    for (const auto& t : cases)
    {
        auto group = Group(t.group);
        filter.CompleteGroup(*group);
        EXPECT_EQ(Ids(*group), t.result) << t.group[0]->GetID();
    }
    EXPECT_NE(point, nullptr);
}

TEST_F(FilterTest, EraseRangesComeFromTheGroup)
{
    std::vector<UIEntity*> squad = OwnSquad(50, 1, 3);
    auto group = Group(squad);
    // The range is half open: 1 to 3 removes the entries at indexes 1 and 2, leaving one. An empty
    // range at the end of the group, as in the second call, is allowed.
    EXPECT_EQ(NewModEntityFilter::EraseFilterCandidates(1, 3, *group), 1u);
    EXPECT_EQ(Ids(*group), (std::vector<uint32_t>{1}));
    EXPECT_EQ(NewModEntityFilter::EraseFilterCandidates(1, 1, *group), 1u);
    // Turns a fatal error into an exception until the test ends, so the no-throw checks in the
    // loop below depend on it too.
    const dbFatal::ScopedThrowingHandler throwing;
    // The group now holds one entry, so an end of 2 lies past it. The next call has its end before
    // its start.
    EXPECT_THROW(NewModEntityFilter::EraseFilterCandidates(0, 2, *group), dbFatal::FatalException);
    EXPECT_THROW(NewModEntityFilter::EraseFilterCandidates(1, 0, *group), dbFatal::FatalException);
    // The filter's own steps never reach it, whatever the group holds.
    for (int32_t mode : {0, 1, 2, 3, 4, 5, 6, 8})
    {
        filter.SetMode(mode);
        for (size_t count = 0; count <= squad.size(); ++count)
        {
            auto box = Group(std::vector<UIEntity*>(squad.begin(), squad.begin() + count));
            // The null entry comes last, so a count of 0 tests a group holding nothing but null.
            box->Add(nullptr);
            EXPECT_NO_THROW(filter.FilterBoxResult(*box)) << mode;
            // Works on whatever the narrowing above left in the same group.
            EXPECT_NO_THROW(filter.CompleteGroup(*box)) << mode;
        }
    }
}
}  // namespace
