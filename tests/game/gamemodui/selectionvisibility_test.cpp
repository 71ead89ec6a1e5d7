// The visibility predicates and the candidate order of the selection and hit tests, over
// hand-made mirror entities.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/math/matrix.h"
#include "game/gamemod/mod/modalliance.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/playerfow.h"
#include "game/gamemod/simulation/propertybags/squaduiextinfo.h"
#include "game/gamemod/simulation/propertybags/uiextinfo.h"
#include "game/gamemodui/selectionvisibility.h"
#include "game/gamemodui/uianimator.h"
#include "game/gamemodui/uientity.h"
#include "game/gamemodui/uigroups.h"
#include "game/gamemodui/uiplayer.h"
#include "game/gamemodui/uisquad.h"
#include "selectiontestmirror.h"

namespace
{
using selectiontest::Mirror;

// Builds small sets of UI entities, squads and players with Mirror and checks the free functions
// that decide what a player can see, who owns a group and in which order selection candidates
// come. Where entities are needed a test makes its own Mirror, so nothing carries over, and it
// edits or copies the mirror's view to switch fog, observer mode and fog lookup. The ordering
// tests climb from selection type and priority to the comparison, and from there to a total order
// that breaks the comparison's ties.
constexpr uint32_t kOwn = 1000;
constexpr uint32_t kAlly = 1001;
constexpr uint32_t kEnemy = 1002;

// Rows that share an entity show which rule comes first. The enemy under fog is visible to a null
// player (first row) and hidden from m.own (last row). The unlinked entity is visible to an
// observer, yet hidden from a player even with fog off, so a missing visual is judged before the
// fog switch.
TEST(SelectionVisibility, TheFirstRuleThatAppliesDecides)
{
    Mirror m;
    UIEntity* enemy = m.Entity(10, m.Blueprint(1), m.enemy);
    // The flags are still kShown, so a hidden result can come only from the false that leaves this
    // entity without a visual.
    UIEntity* unlinked = m.Entity(11, m.Blueprint(1), m.enemy, Mirror::kShown, false);
    UIEntity* allyUnit = m.Entity(12, m.Blueprint(1), m.ally);
    // Without an owner, shared sight cannot explain a visible result; what remains is the
    // always-visible mark in the sixth argument.
    UIEntity* beacon = m.Entity(13, m.Blueprint(1), nullptr, Mirror::kShown, true, true);
    UIEntity* revealed = m.Entity(14, m.Blueprint(1), m.enemy);
    m.own->GetFogView().visionMask = 0x3;  // own and the ally's fields
    // Entity 14 has the same owner and blueprint as entity 10, so this list is the only difference
    // behind the "revealed by id" and "hidden" rows.
    m.own->GetFogView().revealedEntities = {14};

    const struct
    {
        bool observed;
        bool fogOn;
        bool nullPlayer;
        const UIEntity* entity;
        // Strict drops the always-visible shortcut: the two beacon rows differ in this flag alone
        // and expect opposite answers.
        bool strict;
        bool visible;
    } cases[] = {
        {false, true, true, enemy, true, true},        // no player
        {true, true, false, unlinked, true, true},     // watched match
        {false, false, false, unlinked, true, false},  // no visual, even without fog
        {false, false, false, enemy, true, true},      // fog off
        {false, true, false, beacon, false, true},     // always visible, not strict
        {false, true, false, beacon, true, false},     // strict: the fog decides
        {false, true, false, allyUnit, true, true},    // shared sight
        {false, true, false, revealed, true, true},    // revealed by id
        {false, true, false, enemy, true, false},      // hidden
    };
    for (const auto& c : cases)
    {
        // Copied for each row, so the switches of one row cannot leak into the next, while the
        // lookups of m.view are kept.
        SelectionWorldView view = m.view;
        view.observed = c.observed;
        view.fogOfWarOn = c.fogOn;
        EXPECT_EQ(
            IsUIEntityVisibleToPlayer(view, c.nullPlayer ? nullptr : m.own, *c.entity, c.strict),
            c.visible)
            << c.entity->GetID() << " observed " << c.observed << " fog " << c.fogOn;
    }
}

// A footprint query made directly on the fog enters the control log, as the last part shows. The
// UI predicates ask the same question and must leave both the CRC and the count as they were.
TEST(SelectionVisibility, AFootprintQueryLeavesTheControlLogUnchanged)
{
    ModWorld world;
    // Logging has to be on before the two counters are read, or their equality below would hold
    // without proving anything.
    world.EnableControlLogging();
    PlayerFOW fog(0u);
    Mirror m;
    UIEntity* enemy = m.Entity(10, nullptr, m.enemy);
    // Only the own player's id finds a fog. The lambda holds it by reference, so the fog is
    // declared before the mirror and outlives the view.
    m.view.findFog = [&fog](uint32_t id) { return id == kOwn ? &fog : nullptr; };
    const uint32_t crc = world.GetControlCRC();
    const uint32_t count = world.GetControlCount();
    // A hidden result matters here: a visible one could come from an earlier rule that answers
    // without asking the fog.
    EXPECT_FALSE(IsUIEntityVisibleToPlayer(m.view, m.own, *enemy, true));
    Math::Matrix43f at;
    at.SetIdentityWithTranslation({4.0f, 0.0f, 4.0f});
    EXPECT_FALSE(IsFootprintVisible(fog, nullptr, at));
    EXPECT_EQ(world.GetControlCRC(), crc);
    EXPECT_EQ(world.GetControlCount(), count);
    // The same query logged outside the helper does enter the log.
    fog.IsFootprintVisible(nullptr, at.Row(3), at.Row(2));
    // Guards the two equalities above: it proves that logging was on and that a footprint query
    // counts, so an unchanged count means something.
    EXPECT_NE(world.GetControlCount(), count);
    world.DisableControlLogging();
}

// The observer flag comes from the argument and the fog switch from the world. No player was
// added, so both lookups are tried with an unknown id: the fog lookup gives null, while an id is
// still R_ALLY to itself.
TEST(SelectionVisibility, TheViewOfAMatchReadsItsSwitchAndPlayers)
{
    ModWorld world;
    world.SetFogOfWarEnabled(false);
    const SelectionWorldView view = MakeSelectionWorldView(world, true);
    EXPECT_TRUE(view.observed);
    EXPECT_FALSE(view.fogOfWarOn);
    EXPECT_EQ(view.findFog(kOwn), nullptr);                         // no such player
    EXPECT_EQ(view.relationship(kOwn, kOwn), ModAlliance::R_ALLY);  // its own ally
    world.SetFogOfWarEnabled(true);
    // fogOfWarOn is a plain value taken when the view is made. A view built before the switch
    // changed does not follow it, hence the new one.
    EXPECT_TRUE(MakeSelectionWorldView(world, false).fogOfWarOn);
}

TEST(SelectionVisibility, ShownAlliedAndOwnedGroups)
{
    Mirror m;
    UIEntity* own = m.Entity(1, m.Blueprint(1), m.own);
    // The final 0 takes control away while the owner stays m.own. This splits two predicates: the
    // unit is allied, but a group that holds it is not owned.
    UIEntity* ownUncontrolled = m.Entity(2, m.Blueprint(1), m.own, Mirror::kShown, true, false, 0);
    UIEntity* allyUnit = m.Entity(3, m.Blueprint(1), m.ally);
    UIEntity* enemy = m.Entity(4, m.Blueprint(1), m.enemy);
    UIEntity* unowned = m.Entity(5, m.Blueprint(1), nullptr);
    // With 0x08 in place of Mirror::kShown the entity does not count as shown, although it has a
    // blueprint, an owner and a visual.
    UIEntity* spawnedOnly = m.Entity(6, m.Blueprint(1), m.own, 0x08);

    EXPECT_TRUE(IsUIEntityShown(own));
    EXPECT_FALSE(IsUIEntityShown(spawnedOnly));
    EXPECT_FALSE(IsUIEntityShown(nullptr));

    EXPECT_TRUE(IsUIEntityAllied(m.view, own, m.own));
    EXPECT_TRUE(IsUIEntityAllied(m.view, ownUncontrolled, m.own));  // one's own ally
    EXPECT_TRUE(IsUIEntityAllied(m.view, allyUnit, m.own));
    EXPECT_FALSE(IsUIEntityAllied(m.view, enemy, m.own));
    EXPECT_FALSE(IsUIEntityAllied(m.view, unowned, m.own));
    EXPECT_FALSE(IsUIEntityAllied(m.view, own, nullptr));

    UIEntityGroupTemp group;
    EXPECT_TRUE(IsUIEntityGroupOwnedBy(group, m.own));  // empty
    EXPECT_FALSE(IsUIEntityGroupOwnedBy(group, nullptr));
    group.Add(own);
    EXPECT_TRUE(IsUIEntityGroupOwnedBy(group, m.own));
    // One uncontrolled member turns the answer for the whole group from true to false.
    group.Add(ownUncontrolled);
    EXPECT_FALSE(IsUIEntityGroupOwnedBy(group, m.own));

    UISquad* squad = m.Squad(50, m.own, {own});
    UISquadGroupTemp squads;
    squads.Add(squad);
    EXPECT_TRUE(IsUISquadGroupOwnedBy(squads, m.own));
    EXPECT_FALSE(IsUISquadGroupOwnedBy(squads, m.enemy));
    // The squad and its control stay as they were; with these three slots marked dead, the
    // player's own state alone makes ownership fail.
    m.own->SetDeadAt(0, true);
    m.own->SetDeadAt(1, true);
    m.own->SetDeadAt(2, true);
    EXPECT_FALSE(IsUISquadGroupOwnedBy(squads, m.own));  // out of play
    // An empty group passed for the same player above, so the player's state is judged apart from
    // the members.
    EXPECT_FALSE(IsUIEntityGroupOwnedBy(UIEntityGroupTemp(), m.own));
}

// A blueprint of type 4 counts as such only for a unit in a controllable squad. Without a squad
// (entity 5) or in an uncontrolled one (entity 6) the type falls to 0, the same as for a unit
// without a blueprint.
TEST(FilterOrder, SelectionTypeAndPriority)
{
    Mirror m;
    const PropertyBagGroup* single = m.Blueprint(1);
    const PropertyBagGroup* squadBp = m.Blueprint(4);
    UIEntity* ownSingle = m.Entity(1, single, m.own);
    UIEntity* ownMember = m.Entity(2, squadBp, m.own);
    UIEntity* enemyMember = m.Entity(3, squadBp, m.enemy);
    UIEntity* allyMember = m.Entity(4, squadBp, m.ally);
    UIEntity* loneSquadType = m.Entity(5, squadBp, m.own);
    UIEntity* uncontrolled = m.Entity(6, squadBp, m.own);
    UIEntity* noUI = m.Entity(7, nullptr, m.own);
    m.Squad(50, m.own, {ownMember});
    m.Squad(51, m.enemy, {enemyMember});
    m.Squad(52, m.ally, {allyMember});
    m.Squad(53, m.own, {uncontrolled}, false);

    const struct
    {
        const UIEntity* entity;
        int32_t type;
        int32_t priority;
        // The priority expected when the last argument is true. The ally's member rises from 5 to
        // 10, level with an own member; units of type 0 rise from 0 to 5; the enemy stays at 5.
        int32_t withAlliedSwitch;
    } cases[] = {
        {ownSingle, 1, 7, 7},   {ownMember, 4, 10, 10},   {enemyMember, 4, 5, 5},
        {allyMember, 4, 5, 10}, {loneSquadType, 0, 0, 5}, {uncontrolled, 0, 0, 5},
        {noUI, 0, 0, 5},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(GetFilterSelectionType(c.entity, m.own), c.type) << c.entity->GetID();
        EXPECT_EQ(GetFilterPriority(m.view, c.entity, m.own, true, false), c.priority)
            << c.entity->GetID();
        EXPECT_EQ(GetFilterPriority(m.view, c.entity, m.own, true, true), c.withAlliedSwitch)
            << c.entity->GetID();
    }
    EXPECT_EQ(GetFilterSelectionType(nullptr, m.own), 0);
}

// Priority decides first. At equal priority the type sets the rule: type 1 puts the higher entity
// id first (9 before 1), type 3 the lower blueprint id (20 before 30), and two units of type 2
// compare as equal.
TEST(FilterOrder, ComparisonAndTotalOrder)
{
    Mirror m;
    const PropertyBagGroup* single = m.Blueprint(1);
    const PropertyBagGroup* multi = m.Blueprint(2);
    const PropertyBagGroup* kindLow = m.Blueprint(3, 20);
    const PropertyBagGroup* kindHigh = m.Blueprint(3, 30);
    const PropertyBagGroup* squadBp = m.Blueprint(4);
    UIEntity* singleLow = m.Entity(1, single, m.own);
    UIEntity* singleHigh = m.Entity(9, single, m.own);
    UIEntity* multiA = m.Entity(3, multi, m.own);
    UIEntity* multiB = m.Entity(4, multi, m.own);
    UIEntity* kindA = m.Entity(8, kindHigh, m.own);
    UIEntity* kindB = m.Entity(7, kindLow, m.own);
    UIEntity* member = m.Entity(5, squadBp, m.own);
    UIEntity* enemyMember = m.Entity(6, squadBp, m.enemy);
    m.Squad(50, m.own, {member});
    m.Squad(51, m.enemy, {enemyMember});

    const struct
    {
        const UIEntity* a;
        const UIEntity* b;
        // Read from a's side: 1 puts a first, -1 puts b first, 0 leaves them level.
        int32_t compare;
    } cases[] = {
        {member, enemyMember, 1},   {enemyMember, member, -1},  // own before enemy
        {singleHigh, singleLow, 1}, {singleLow, singleHigh, -1},
        {singleLow, singleLow, 0},  {multiA, multiB, 0},
        {kindB, kindA, 1},          {kindA, kindB, -1},  // the lower blueprint id first
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(CompareFilterCandidates(m.view, c.a, m.own, c.b, false), c.compare)
            << c.a->GetID() << " " << c.b->GetID();
    }

    std::vector<const UIEntity*> all = {singleLow,  multiB, kindA,  enemyMember,
                                        singleHigh, multiA, member, kindB};
    const auto less = [&m](const UIEntity* a, const UIEntity* b)
    { return FilterCandidateLess(m.view, a, b, m.own, false); };
    // A stable sort keeps equal elements in their starting order, so a tie left by the predicate
    // would show: multiB starts ahead of multiA and must end behind it, though the comparison
    // gives 0 for the pair.
    std::stable_sort(all.begin(), all.end(), less);
    // Priorities 10, 9, 9, 8, 8, 7, 7, 5.
    const std::vector<const UIEntity*> expected = {member, kindB,      kindA,     multiA,
                                                   multiB, singleHigh, singleLow, enemyMember};
    EXPECT_EQ(all, expected);
    // The same order from any start.
    std::reverse(all.begin(), all.end());
    std::stable_sort(all.begin(), all.end(), less);
    EXPECT_EQ(all, expected);
}

// Exactly one of the two calls may say "less". If both did, the predicate would not be the strict
// weak ordering that std::stable_sort requires.
TEST(FilterOrder, MixedTypesAtOnePriorityOrderTheSameBothWays)
{
    // An unselectable allied unit raised by the allied switch meets an enemy squad member.
    Mirror m;
    UIEntity* alliedPlain = m.Entity(1, m.Blueprint(0), m.ally);
    UIEntity* enemyMember = m.Entity(2, m.Blueprint(4), m.enemy);
    m.Squad(51, m.enemy, {enemyMember});
    // With another priority the pair would be ordered by priority alone, and the rest would say
    // nothing about mixed types.
    ASSERT_EQ(GetFilterPriority(m.view, alliedPlain, m.own, true, true), 5);
    const bool ab = FilterCandidateLess(m.view, alliedPlain, enemyMember, m.own, true);
    const bool ba = FilterCandidateLess(m.view, enemyMember, alliedPlain, m.own, true);
    EXPECT_NE(ab, ba);
    EXPECT_TRUE(ba);  // the squad type first
}

// An own unit of type 2 is the one case here that is not a single-select candidate; a foreign
// unit, a null entity or a null player all give true. For groups, single units are matched by
// blueprint and squad members by their squad's UI data.
TEST(FilterOrder, SingleSelectAndSelectionGroups)
{
    Mirror m;
    const PropertyBagGroup* single = m.Blueprint(1);
    const PropertyBagGroup* multi = m.Blueprint(2);
    const PropertyBagGroup* squadBp = m.Blueprint(4);
    UIEntity* ownSingle = m.Entity(1, single, m.own);
    UIEntity* ownMulti = m.Entity(2, multi, m.own);
    UIEntity* ownMulti2 = m.Entity(3, multi, m.own);
    UIEntity* enemyMulti = m.Entity(4, multi, m.enemy);
    UIEntity* a = m.Entity(5, squadBp, m.own);
    UIEntity* b = m.Entity(6, squadBp, m.own);
    UIEntity* c = m.Entity(7, squadBp, m.own);
    // The three members share one blueprint, so only the squad UI can part them: 11 and 11 match,
    // 11 and 12 do not.
    m.Squad(50, m.own, {a}, true, m.SquadUI(11));
    m.Squad(51, m.own, {b}, true, m.SquadUI(11));
    m.Squad(52, m.own, {c}, true, m.SquadUI(12));

    EXPECT_TRUE(IsSingleSelectCandidate(ownSingle, m.own));
    EXPECT_FALSE(IsSingleSelectCandidate(ownMulti, m.own));
    EXPECT_TRUE(IsSingleSelectCandidate(enemyMulti, m.own));
    EXPECT_TRUE(IsSingleSelectCandidate(nullptr, m.own));
    EXPECT_TRUE(IsSingleSelectCandidate(ownMulti, nullptr));

    EXPECT_TRUE(IsSameSelectionGroup(ownMulti, ownMulti2));
    EXPECT_FALSE(IsSameSelectionGroup(ownMulti, ownSingle));
    EXPECT_TRUE(IsSameSelectionGroup(a, b));
    EXPECT_FALSE(IsSameSelectionGroup(a, c));
    EXPECT_FALSE(IsSameSelectionGroup(a, ownMulti));  // squad and single entity
    EXPECT_FALSE(IsSameSelectionGroup(ownMulti, a));
    EXPECT_FALSE(IsSameSelectionGroup(nullptr, a));
}
}  // namespace
