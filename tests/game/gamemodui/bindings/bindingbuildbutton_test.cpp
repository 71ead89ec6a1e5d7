#include "game/gamemodui/bindings/bindingbuildbutton.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "commandcardfixture.h"
#include "engine/debug/tracehandlers.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/combatextinfo.h"
#include "game/gamemod/simulation/propertybags/constructionextinfo.h"
#include "game/gamemod/simulation/propertybags/engineerextinfo.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"
#include "game/gamemodui/areaoutline.h"
#include "game/gamemodui/bindings/bindingeventcues.h"
#include "game/gamemodui/hintpointmanager.h"
#include "game/scaleform/sfbutton.h"

namespace
{
using commandcardtest::CommandCardFixture;

// One construction order as the proxy was asked for it.
struct ConstructOrder
{
    bool fence = false;
    Math::Vector3f position;
    Math::Vector3f facing;
    const Squad* builder = nullptr;
    uint32_t alternative = 0;
    bool queue = false;
};

// The command proxy with its construction orders recorded instead of sent.
class ConstructRecordingProxy final : public CommandProxy
{
public:
    using CommandProxy::CommandProxy;
    int32_t IssueConstructStructure(const PropertyBagGroup* /*blueprint*/,
                                    const Math::Vector3f& position, const Math::Vector3f& facing,
                                    const Squad* builder, uint32_t alternative, bool queue) override
    {
        orders.push_back({false, position, facing, builder, alternative, queue});
        return 0;
    }
    int32_t IssueConstructFence(const PropertyBagGroup* /*blueprint*/,
                                const Math::Vector3f& position, const Math::Vector3f& facing,
                                const Squad* builder, uint32_t alternative, bool queue) override
    {
        orders.push_back({true, position, facing, builder, alternative, queue});
        return 0;
    }
    std::vector<ConstructOrder> orders;
};

// What the button did to the world around it, and the answers it gets.
struct PlacementLog
{
    bool hasCursor = true;
    Math::Vector3f cursor;
    std::function<int32_t(const Math::Matrix43f&)> placement = [](const Math::Matrix43f&)
    { return 0; };
    std::function<void(const Math::Vector3f&, const Math::Vector3f&,
                       std::vector<BuildPlacementSpot>&)>
        line;
    std::vector<int32_t> constructionCodes;
    bool keepPlans = true;
    bool hideGhosts = false;

    uint64_t nextVisual = 1;
    std::vector<uint64_t> created;
    std::vector<uint64_t> released;
    std::map<uint64_t, uint32_t> colours;
    std::map<uint64_t, bool> visible;
    std::vector<uint64_t> planned;
    std::vector<int32_t> cues;
    std::vector<const Entity*> placementBuilders;
};

class FakePlacementEnvironment final : public BuildPlacementEnvironment
{
public:
    explicit FakePlacementEnvironment(PlacementLog& log) : m_log(log) {}

    bool GetCursorPosition(Math::Vector3f& out) const override
    {
        out = m_log.cursor;
        return m_log.hasCursor;
    }
    int32_t CheckPlacement(const PropertyBagGroup& /*structure*/, const ModPlayer* /*player*/,
                           const Math::Matrix43f& transform, bool /*global*/, bool /*revealed*/,
                           const Entity* builder) override
    {
        m_log.placementBuilders.push_back(builder);
        return m_log.placement(transform);
    }
    bool IsRevealed(const ModPlayer* /*player*/, const Math::Vector3f& /*position*/) const override
    {
        return true;
    }
    void PlanLine(const PropertyBagGroup& /*structure*/, const ModPlayer* /*player*/,
                  const Math::Vector3f& from, const Math::Vector3f& to,
                  std::vector<BuildPlacementSpot>& out) override
    {
        if (m_log.line)
        {
            m_log.line(from, to, out);
        }
    }
    bool CheckConstruction(const CommandIssueProxy* /*proxy*/, const ModPlayer* /*player*/,
                           const Squad* /*squad*/, const Entity* /*entity*/,
                           const PropertyBagGroup& /*structure*/,
                           std::vector<int32_t>& reasons) override
    {
        reasons = m_log.constructionCodes;
        return reasons.empty();
    }
    uint64_t CreateGhostVisual(const PropertyBagGroup& /*structure*/) override
    {
        m_log.created.push_back(m_log.nextVisual);
        return m_log.nextVisual++;
    }
    void SetGhostTransform(uint64_t /*ghost*/, const Math::Matrix43f& /*transform*/) override {}
    bool SetGhostColour(uint64_t ghost, uint32_t argb) override
    {
        m_log.colours[ghost] = argb;
        return true;
    }
    void SetGhostVisible(uint64_t ghost, bool visible) override { m_log.visible[ghost] = visible; }
    void SetGhostState(uint64_t /*ghost*/, const PropertyBagGroup& /*structure*/) override {}
    void ReleaseGhostVisual(uint64_t ghost) override { m_log.released.push_back(ghost); }
    bool AddPlannedStructure(uint32_t /*player*/, const PropertyBagGroup& /*structure*/,
                             uint64_t ghost, const Math::Matrix43f& /*transform*/) override
    {
        m_log.planned.push_back(ghost);
        return m_log.keepPlans;
    }
    bool AreGhostsHidden() const override { return m_log.hideGhosts; }
    void RaiseEventCue(int32_t cueType) override { m_log.cues.push_back(cueType); }

private:
    PlacementLog& m_log;
};

class BuildButtonTest : public CommandCardFixture
{
protected:
    void SetUp() override
    {
        CommandCardFixture::SetUp();
        recording = new ConstructRecordingProxy(me, recorded);
        proxy.reset(recording);
        context =
            std::make_unique<BindingUpdateContext>(&sim.world, &mirror.world, me, proxy.get());
    }
    void TearDown() override
    {
        host.CancelTargeting();
        CommandCardFixture::TearDown();
    }

    // A structure blueprint with construction data set by `edit`.
    const PropertyBagGroup* Structure(const char* name,
                                      const std::function<void(ConstructionExtInfo&)>& edit)
    {
        auto* blueprint = const_cast<PropertyBagGroup*>(sim.blueprints.Make(name, {}));
        auto construction = std::make_unique<ConstructionExtInfo>();
        edit(*construction);
        blueprint->AddBag(ConstructionExtInfo::kKey, std::move(construction));
        return blueprint;
    }
    // A selected loose engineer at x.
    Entity* SelectEngineer(float x)
    {
        auto* blueprint = const_cast<PropertyBagGroup*>(sim.blueprints.Make("sapper", {}));
        if (QueryEngineerExtInfo(*blueprint) == nullptr)
        {
            blueprint->AddBag(EngineerExtInfo::kKey, std::make_unique<EngineerExtInfo>());
        }
        Entity* engineer = MakeEntity(blueprint, x);
        Select({engineer->GetID()});
        return engineer;
    }
    std::unique_ptr<BindingBuildButton> Button(const PropertyBagGroup* structure)
    {
        return std::make_unique<BindingBuildButton>(
            0, &host, BindingCommandButton::kAbilityRowFormat, structure,
            std::make_unique<FakePlacementEnvironment>(log));
    }
    // A click of the placement at x (z 0), as the host hands it over; a finished placement
    // ends the targeting as the host does.
    bool Click(BindingBuildButton& button, float x, bool queue, float z = 0.0f)
    {
        BindingPick pick;
        pick.position = {x, 0.0f, z};
        pick.queueHeld = queue ? 1 : 0;
        pick.consumed = 0;
        const bool done = button.OnTargetPicked(*context, &pick, 0, 1, pick.queueHeld);
        if (done && host.GetTargetingBinding() == &button)
        {
            host.CancelTargeting();
        }
        return done;
    }

    PlacementLog log;
    ConstructRecordingProxy* recording = nullptr;
    std::vector<std::unique_ptr<PropertyBagGroup>> groups;
};

// Construction codes become feedback codes; only codes outside the cost and availability set
// block the button.
TEST_F(BuildButtonTest, ConstructionCodesMapToFeedbackAndBlocking)
{
    const PropertyBagGroup* depot = Structure("depot", [](ConstructionExtInfo&) {});
    SelectEngineer(0.0f);
    auto button = Button(depot);
    struct Case
    {
        std::vector<int32_t> codes;
        std::vector<int32_t> feedback;
        bool blocking;
    };
    const Case cases[] = {
        {{}, {}, false},
        {{2, 8, 12}, {4, 5, 9}, false},
        {{6, 9, 10, 11}, {15, 6, 7, 8}, false},
        {{1}, {3}, true},
        {{2, 3}, {4, 17}, true},
        {{7}, {13}, true},
        {{13, 4}, {15, 15}, true},
    };
    for (const Case& c : cases)
    {
        log.constructionCodes = c.codes;
        const BindingBuildButton::BuildCheck check = button->CanBuild(*context);
        EXPECT_EQ(check.ok, c.codes.empty());
        EXPECT_EQ(check.feedback, c.feedback);
        EXPECT_EQ(check.blocking, c.blocking) << c.codes.size();
    }
    // Without a builder the answer is no and blocks.
    Select({});
    const BindingBuildButton::BuildCheck none = button->CanBuild(*context);
    EXPECT_FALSE(none.ok);
    EXPECT_TRUE(none.blocking);
}

// The first ghost is green where the placement check answers 0 and red elsewhere; a click on
// a red spot keeps the placement running.
TEST_F(BuildButtonTest, GhostColourFollowsValidity)
{
    const PropertyBagGroup* depot = Structure("depot", [](ConstructionExtInfo&) {});
    const Entity* engineer = SelectEngineer(0.0f);
    auto button = Button(depot);
    button->Execute(*context);
    ASSERT_EQ(host.GetTargetingBinding(), button.get());
    ASSERT_EQ(button->GetGhosts().size(), 1u);
    EXPECT_EQ(button->GetPlacementMode(), BindingBuildButton::PM_Placing);

    struct Case
    {
        int32_t answer;
        uint32_t colour;
    };
    for (const Case c :
         {Case{0, BindingBuildButton::kValidColour}, Case{5, BindingBuildButton::kInvalidColour},
          Case{9, BindingBuildButton::kInvalidColour}, Case{0, BindingBuildButton::kValidColour}})
    {
        log.placement = [&](const Math::Matrix43f&) { return c.answer; };
        host.Update(*context);
        EXPECT_EQ(button->GetGhosts().front().colour, c.colour) << c.answer;
        EXPECT_EQ(log.colours[button->GetGhosts().front().visual], c.colour);
    }
    EXPECT_EQ(log.placementBuilders.back(), engineer);

    // The click's own point is checked, wherever the cursor was last seen.
    log.placement = [](const Math::Matrix43f& at) { return at.Row(3).x == 3.0f ? 5 : 0; };
    log.cursor = {4.0f, 0.0f, 0.0f};
    EXPECT_FALSE(Click(*button, 3.0f, false));
    EXPECT_TRUE(recording->orders.empty());
    EXPECT_EQ(button->GetPlacementMode(), BindingBuildButton::PM_Placing);

    log.cursor = {3.0f, 0.0f, 0.0f};
    EXPECT_TRUE(Click(*button, 4.0f, true));
    ASSERT_EQ(recording->orders.size(), 1u);
    const ConstructOrder& order = recording->orders[0];
    EXPECT_FALSE(order.fence);
    EXPECT_EQ(order.position, (Math::Vector3f{4.0f, 0.0f, 0.0f}));
    EXPECT_EQ(order.facing, (Math::Vector3f{4.0f, 0.0f, 1.0f}));
    EXPECT_EQ(order.builder, nullptr);
    EXPECT_EQ(order.alternative, engineer->GetID());
    EXPECT_TRUE(order.queue);
    // The ghost went to the ghost manager, not back to the visualisation.
    EXPECT_EQ(log.planned, (std::vector<uint64_t>{1}));
    EXPECT_TRUE(log.released.empty());
    EXPECT_TRUE(button->GetGhosts().empty());
    EXPECT_EQ(host.GetTargetingBinding(), nullptr);
    EXPECT_EQ(button->GetPlacementMode(), BindingBuildButton::PM_None);
}

// A fence collects points: the first click opens a segment and remembers its queue flag;
// with the queue modifier every click is kept and the placement goes on; the click without it
// closes an open segment and orders every pair, the first with the first click's queue flag.
TEST_F(BuildButtonTest, FenceSegmentsWithTheQueueModifier)
{
    const PropertyBagGroup* wall = Structure(
        "wall", [](ConstructionExtInfo& c) { c.placementType = ConstructionExtInfo::PT_Fence; });
    SelectEngineer(0.0f);
    struct Press
    {
        float x;
        bool queue;
    };
    struct Segment
    {
        float from;
        float to;
        bool queue;
    };
    struct Case
    {
        std::vector<Press> clicks;
        std::vector<Segment> segments;
    };
    const Case cases[] = {
        {{{1, false}, {2, false}}, {{1, 2, false}}},
        {{{1, true}, {2, false}}, {{1, 2, true}}},
        {{{1, true}, {2, true}, {3, true}, {4, false}}, {{1, 2, true}, {3, 4, true}}},
        {{{1, false}, {2, true}, {3, true}, {4, false}}, {{1, 2, false}, {3, 4, true}}},
        // An even number of points when the modifier is let go: the last click opens nothing.
        {{{1, false}, {2, true}, {3, false}}, {{1, 2, false}}},
        {{{1, true}, {2, true}, {3, true}, {4, true}, {5, true}, {6, false}},
         {{1, 2, true}, {3, 4, true}, {5, 6, true}}},
    };
    for (const Case& c : cases)
    {
        recording->orders.clear();
        auto button = Button(wall);
        button->Execute(*context);
        ASSERT_EQ(button->GetPlacementMode(), BindingBuildButton::PM_Placing);
        bool done = false;
        for (size_t i = 0; i < c.clicks.size(); ++i)
        {
            done = Click(*button, c.clicks[i].x, c.clicks[i].queue);
            EXPECT_EQ(done, i + 1 == c.clicks.size()) << i;
            if (i == 0)
            {
                EXPECT_EQ(button->GetPlacementMode(), BindingBuildButton::PM_Fence);
                EXPECT_EQ(button->GetFirstSegmentQueue(), c.clicks[0].queue);
            }
        }
        ASSERT_TRUE(done);
        ASSERT_EQ(recording->orders.size(), c.segments.size()) << c.clicks.size();
        for (size_t i = 0; i < c.segments.size(); ++i)
        {
            const ConstructOrder& order = recording->orders[i];
            EXPECT_TRUE(order.fence);
            EXPECT_EQ(order.position.x, c.segments[i].from);
            EXPECT_EQ(order.facing.x, c.segments[i].to);
            EXPECT_EQ(order.queue, c.segments[i].queue) << i;
        }
    }
}

// While a fence is laid out, each pair of points is planned as a line of ghosts shown and
// coloured by the planner's flags, an open segment has one more ghost at the cursor and
// spare ghosts hide; the final click hands the shown ghosts over and releases the hidden ones.
TEST_F(BuildButtonTest, FenceGhostsFollowTheLinePlanner)
{
    const PropertyBagGroup* wall = Structure(
        "wall", [](ConstructionExtInfo& c) { c.placementType = ConstructionExtInfo::PT_Fence; });
    SelectEngineer(0.0f);
    log.line = [](const Math::Vector3f& from, const Math::Vector3f& to,
                  std::vector<BuildPlacementSpot>& out)
    {
        // One spot per metre; the spot at x 3 is refused.
        for (float x = from.x; x <= to.x; x += 1.0f)
        {
            BuildPlacementSpot spot;
            spot.transform.SetIdentityWithTranslation({x, 0.0f, 0.0f});
            spot.ok = x != 3.0f;
            out.push_back(spot);
        }
    };
    auto button = Button(wall);
    button->Execute(*context);
    EXPECT_FALSE(Click(*button, 1.0f, true));
    log.cursor = {4.0f, 0.0f, 0.0f};
    host.Update(*context);
    // Points 1 and the cursor at 4: spots 1, 2, 3, 4.
    ASSERT_EQ(button->GetGhosts().size(), 4u);
    const std::vector<bool> shown{true, true, false, true};
    for (size_t i = 0; i < shown.size(); ++i)
    {
        EXPECT_EQ(button->GetGhosts()[i].visible, shown[i]) << i;
        EXPECT_EQ(button->GetGhosts()[i].colour,
                  shown[i] ? BindingBuildButton::kValidColour : BindingBuildButton::kInvalidColour);
    }
    EXPECT_FALSE(Click(*button, 4.0f, true));
    log.cursor = {5.0f, 0.0f, 0.0f};
    host.Update(*context);
    // The closed segment's four ghosts, then one at the cursor of the open one.
    ASSERT_EQ(button->GetGhosts().size(), 5u);
    EXPECT_TRUE(button->GetGhosts()[4].visible);
    EXPECT_EQ(button->GetGhosts()[4].transform.Row(3).x, 5.0f);
    EXPECT_TRUE(Click(*button, 5.0f, false));
    // Ghost 3 (the refused spot) was hidden: released; the others planned.
    EXPECT_EQ(log.planned, (std::vector<uint64_t>{1, 2, 4, 5}));
    EXPECT_EQ(log.released, (std::vector<uint64_t>{3}));
    EXPECT_TRUE(button->GetGhosts().empty());
}

// A structure that can face asks for the facing click even without weapons of positive
// range; no firing arc is shown then. The order stands at the first click, facing the second
// at the anchor's height.
TEST_F(BuildButtonTest, FacingWithoutRangedWeaponsStillAsksForFacing)
{
    const PropertyBagGroup* arrowGroup = sim.blueprints.Make("facing_arrow", {});
    for (const PropertyBagGroup* arrow :
         {static_cast<const PropertyBagGroup*>(nullptr), arrowGroup})
    {
        recording->orders.clear();
        const PropertyBagGroup* turret = Structure(arrow == nullptr ? "turret" : "turret_arrow",
                                                   [&](ConstructionExtInfo& c)
                                                   {
                                                       c.canSetFacing = true;
                                                       c.buildingFacingArrow = arrow;
                                                   });
        SelectEngineer(0.0f);
        auto button = Button(turret);
        button->Execute(*context);
        log.cursor = {3.0f, 0.0f, 2.0f};
        EXPECT_FALSE(Click(*button, 3.0f, false, 2.0f));
        EXPECT_EQ(button->GetPlacementMode(), BindingBuildButton::PM_Facing);
        EXPECT_EQ(button->GetAnchor(), (Math::Vector3f{3.0f, 0.0f, 2.0f}));
        EXPECT_EQ(button->GetFiringArcRange(), 0.0f);
        EXPECT_EQ(button->GetFiringArcIndicator(), nullptr);
        EXPECT_TRUE(outlines.empty());
        EXPECT_TRUE(recording->orders.empty());

        log.cursor = {3.0f, 0.0f, 9.0f};
        host.Update(*context);
        // The ghost turns towards the cursor.
        const Math::Vector3f forward = button->GetGhosts().front().transform.Row(2);
        EXPECT_NEAR(forward.z, 1.0f, 1e-5f);
        EXPECT_TRUE(Click(*button, 3.0f, true, 9.0f));
        ASSERT_EQ(recording->orders.size(), 1u);
        EXPECT_EQ(recording->orders[0].position, (Math::Vector3f{3.0f, 0.0f, 2.0f}));
        EXPECT_EQ(recording->orders[0].facing, (Math::Vector3f{3.0f, 0.0f, 9.0f}));
        EXPECT_TRUE(recording->orders[0].queue);
        EXPECT_EQ(button->GetPlacementMode(), BindingBuildButton::PM_None);
    }
}

// The facing click of a structure with weapons shows the firing arc: the longest range, the
// leftmost and the rightmost tracking over every weapon, at the anchor, turning with the
// ghost. The builder's range circle follows the builder. Both go when the placement ends.
TEST_F(BuildButtonTest, IndicatorsFollowThePlacement)
{
    auto weapon = [&](uint32_t id, float range, float left, float right)
    {
        auto group =
            std::make_unique<PropertyBagGroup>("weapon" + std::to_string(id), "", BGT_Weapon, id);
        auto bag = std::make_unique<WeaponBag>();
        bag->rangeMax = range;
        bag->tracking.maxLeft = left;
        bag->tracking.maxRight = right;
        group->AddBag(WeaponBag::kKey, std::move(bag));
        group->SetLoadComplete();
        groups.push_back(std::move(group));
        return groups.back().get();
    };
    const PropertyBagGroup* cannon = weapon(7001, 30.0f, -45.0f, 60.0f);
    const PropertyBagGroup* flak = weapon(7002, 20.0f, -90.0f, 10.0f);
    PropertyBagGroup arrow("arc", "", BGT_AreaOutlineArrow, 7003);
    arrow.SetLoadComplete();
    PropertyBagGroup circle("range", "", BGT_AreaOutlineCircle, 7004);
    circle.SetLoadComplete();

    auto* turret = const_cast<PropertyBagGroup*>(Structure("gun_turret",
                                                           [&](ConstructionExtInfo& c)
                                                           {
                                                               c.canSetFacing = true;
                                                               c.buildingFacingArrow = &arrow;
                                                           }));
    auto combat = std::make_unique<CombatExtInfo>();
    CombatExtInfo::HardpointInfo first;
    first.weapons.resize(1);
    first.weapons[0].weapon = cannon;
    CombatExtInfo::HardpointInfo second;
    second.index = 1;
    second.weapons.resize(1);
    second.weapons[0].weapon = flak;
    combat->hardpoints.push_back(first);
    combat->hardpoints.push_back(second);
    turret->AddBag(CombatExtInfo::kKey, std::move(combat));

    auto* builderBlueprint =
        const_cast<PropertyBagGroup*>(sim.blueprints.Make("long_arm_sapper", {}));
    auto engineer = std::make_unique<EngineerExtInfo>();
    engineer->maxRangeIndicator = &circle;
    engineer->maxBuildRadius = 25.0f;
    builderBlueprint->AddBag(EngineerExtInfo::kKey, std::move(engineer));
    Entity* builder = MakeEntity(builderBlueprint, 2.0f);
    Select({builder->GetID()});

    auto button = Button(turret);
    button->Execute(*context);
    log.cursor = {4.0f, 0.0f, 4.0f};
    host.Update(*context);
    auto* range = dynamic_cast<const AreaOutlineCircle*>(button->GetRangeIndicator());
    ASSERT_NE(range, nullptr);
    EXPECT_EQ(range->GetTargetRadius(), 25.0f);
    EXPECT_EQ(range->GetCentre(), builder->GetPosition());

    EXPECT_FALSE(Click(*button, 4.0f, false, 4.0f));
    EXPECT_EQ(button->GetFiringArcRange(), 30.0f);
    EXPECT_EQ(button->GetFiringArcLeft(), -90.0f);
    EXPECT_EQ(button->GetFiringArcRight(), 60.0f);
    auto* arc = dynamic_cast<const AreaOutlineArrow*>(button->GetFiringArcIndicator());
    ASSERT_NE(arc, nullptr);
    EXPECT_EQ(arc->GetArcFlag(), 1);
    EXPECT_EQ(arc->GetRange(), 30.0f);
    EXPECT_EQ(arc->GetLeftAngle(), -90.0f);
    EXPECT_EQ(arc->GetRightAngle(), 60.0f);
    EXPECT_EQ(arc->GetOrigin(), (Math::Vector3f{4.0f, 0.0f, 4.0f}));
    EXPECT_EQ(arc->GetDirection(), (Math::Vector3f{0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(outlines.size(), 2u);

    log.cursor = {14.0f, 0.0f, 4.0f};
    host.Update(*context);
    EXPECT_NEAR(arc->GetDirection().x, 1.0f, 1e-5f);
    EXPECT_NEAR(arc->GetDirection().z, 0.0f, 1e-5f);

    host.CancelTargeting();
    EXPECT_EQ(button->GetRangeIndicator(), nullptr);
    EXPECT_EQ(button->GetFiringArcIndicator(), nullptr);
    EXPECT_TRUE(outlines.empty());
}

// Automatic placement never makes a ghost: it builds at the builder's position at once, or
// raises event cue 40 when the spot is refused.
TEST_F(BuildButtonTest, AutomaticPlacementNeverShowsAGhost)
{
    const PropertyBagGroup* outpost =
        Structure("outpost", [](ConstructionExtInfo& c) { c.automaticPlacement = true; });
    const Entity* engineer = SelectEngineer(6.0f);
    struct Case
    {
        int32_t answer;
        size_t orders;
        std::vector<int32_t> cues;
    };
    for (const Case& c : {Case{0, 1, {}}, Case{5, 0, {40}}})
    {
        recording->orders.clear();
        log.cues.clear();
        log.placement = [&](const Math::Matrix43f&) { return c.answer; };
        auto button = Button(outpost);
        button->Execute(*context);
        EXPECT_EQ(host.GetTargetingBinding(), nullptr);
        EXPECT_TRUE(log.created.empty());
        EXPECT_EQ(log.cues, c.cues);
        ASSERT_EQ(recording->orders.size(), c.orders);
        if (c.orders == 1)
        {
            const ConstructOrder& order = recording->orders[0];
            EXPECT_EQ(order.position, engineer->GetPosition());
            EXPECT_EQ(order.facing, (engineer->GetPosition() + Math::Vector3f{1.0f, 0.0f, 0.0f}));
            EXPECT_EQ(order.alternative, engineer->GetID());
            EXPECT_TRUE(order.queue);
        }
    }
}

// The game's environment raises the refused placement's cue through the event-cue binding of
// the host.
TEST_F(BuildButtonTest, RefusedCueGoesToTheEventCueBinding)
{
    class QuietCues final : public EventCuesEnvironment
    {
    public:
        uint32_t GetTimeMilliseconds() const override { return 0; }
        bool IsHUDNoticeSwitchSet() const override { return false; }
        uint32_t GetGameType() const override { return 4; }
        int32_t GetTickCount() const override { return 0; }
        int32_t GetUnderAttackDelayTicks() const override { return 100; }
        bool IsTargetOnScreen(uint32_t) const override { return false; }
        void MoveCamera(const Math::Vector3f&) override {}
        void PlaySound(const char*) override {}
        bool IsSubtitleSpeaking() const override { return false; }
        bool IsSubtitleOverride() const override { return false; }
        bool PlaySpeech(const char*, murmel::PooledHandle&) override { return false; }
    };
    auto* cues = new BindingEventCues(&host, std::make_unique<QuietCues>());
    host.AddBinding(cues);
    host.SetFieldBinding(BindingHostField::EventCues, cues);
    auto environment = MakeDefaultBuildPlacementEnvironment(&host, nullptr);
    environment->RaiseEventCue(BindingBuildButton::kRefusedPlacementCue);
    EXPECT_EQ(cues->GetPendingCount(), 1u);
    Math::Vector3f cursor;
    EXPECT_FALSE(environment->GetCursorPosition(cursor));
}

// A self-constructed structure applies and builds without any builder in the selection.
TEST_F(BuildButtonTest, GlobalButtonBuildsWithoutBuilders)
{
    const PropertyBagGroup* shrine =
        Structure("shrine", [](ConstructionExtInfo& c) { c.canSelfConstruct = true; });
    const PropertyBagGroup* hut = Structure("hut", [](ConstructionExtInfo&) {});
    Select({});
    auto global = Button(shrine);
    auto regular = Button(hut);
    EXPECT_TRUE(global->IsGlobal());
    EXPECT_TRUE(global->IsApplicable(*context));
    EXPECT_FALSE(regular->IsApplicable(*context));
    EXPECT_EQ(global->FindBuilder(*context, 1), nullptr);
    EXPECT_TRUE(global->CanBuild(*context).ok);
    EXPECT_TRUE(global->CanBuild(*context).ownerIsPlayer);
    EXPECT_FALSE(regular->CanBuild(*context).ok);

    global->Execute(*context);
    ASSERT_EQ(host.GetTargetingBinding(), global.get());
    EXPECT_TRUE(Click(*global, 7.0f, false));
    ASSERT_EQ(recording->orders.size(), 1u);
    EXPECT_EQ(recording->orders[0].builder, nullptr);
    EXPECT_EQ(recording->orders[0].alternative, 0u);
    EXPECT_EQ(log.placementBuilders.back(), nullptr);

    // No local player: nothing applies.
    BindingUpdateContext observer(&sim.world, &mirror.world, nullptr, proxy.get());
    EXPECT_FALSE(global->IsApplicable(observer));
}

// A plan the ghost manager drops at once is its bookkeeping fault: the placement completes,
// the trace is written once per placement and counted.
TEST_F(BuildButtonTest, DroppedPlanIsTracedOncePerPlacement)
{
    const PropertyBagGroup* wall = Structure(
        "wall", [](ConstructionExtInfo& c) { c.placementType = ConstructionExtInfo::PT_Fence; });
    const PropertyBagGroup* depot = Structure("depot", [](ConstructionExtInfo&) {});
    SelectEngineer(0.0f);
    log.keepPlans = false;
    log.hideGhosts = true;
    log.line = [](const Math::Vector3f& from, const Math::Vector3f& to,
                  std::vector<BuildPlacementSpot>& out)
    {
        for (const Math::Vector3f& at : {from, to})
        {
            BuildPlacementSpot spot;
            spot.transform.SetIdentityWithTranslation(at);
            spot.ok = true;
            out.push_back(spot);
        }
    };
    std::vector<std::string> lines;
    const int handler = dbTrace::AddHandler(
        [&](const char* line)
        {
            if (std::string(line).find("Planned structures should not be removed on update.  "
                                       "They should only be removed "
                                       "OnPlannedStructureCancel.") != std::string::npos)
            {
                lines.emplace_back(line);
            }
        });

    auto fence = Button(wall);
    fence->Execute(*context);
    Click(*fence, 1.0f, false);
    log.cursor = {2.0f, 0.0f, 0.0f};
    host.Update(*context);
    EXPECT_TRUE(Click(*fence, 2.0f, false));
    EXPECT_EQ(log.planned.size(), 2u);
    EXPECT_EQ(fence->GetDroppedPlanCount(), 1u);
    EXPECT_EQ(recording->orders.size(), 1u);
    // Hidden by the setting before the hand-over.
    for (const uint64_t ghost : log.planned)
    {
        EXPECT_FALSE(log.visible[ghost]);
    }

    auto single = Button(depot);
    single->Execute(*context);
    EXPECT_TRUE(Click(*single, 3.0f, false));
    EXPECT_EQ(single->GetDroppedPlanCount(), 1u);
    EXPECT_EQ(recording->orders.size(), 2u);
    dbTrace::RemoveHandler(handler);
    EXPECT_EQ(lines.size(), 2u);
}

// The card's button: enabled when the check says yes or nothing blocks; the hint marker shows
// while the structure is in the hint list of structures, and a press takes it out of it.
TEST_F(BuildButtonTest, UpdateEnablesByTheBuildCheckAndShowsTheHint)
{
    const PropertyBagGroup* depot = Structure("depot", [](ConstructionExtInfo&) {});
    SelectEngineer(0.0f);
    auto button = Button(depot);
    button->SetPanelSlot(SelectionPanel::kPanelSlot);
    ASSERT_TRUE(button->Bind());
    SFButton* widget = button->GetButton();
    ASSERT_NE(widget, nullptr);
    struct Case
    {
        std::vector<int32_t> codes;
        bool enabled;
    };
    for (const Case& c :
         {Case{{}, true}, Case{{2, 9}, true}, Case{{1}, false}, Case{{7}, false}, Case{{}, true}})
    {
        log.constructionCodes = c.codes;
        button->Update(*context);
        EXPECT_TRUE(widget->IsVisible());
        EXPECT_EQ(widget->IsEnabled(), c.enabled) << c.codes.size();
    }

    ASSERT_NE(button->GetHintClip(), nullptr);
    EXPECT_FALSE(button->GetHintClip()->IsVisible());
    HintPointManager::Instance().SetBlueprintHint(0, depot, 0.0f);
    button->Update(*context);
    EXPECT_TRUE(button->GetHintClip()->IsVisible());
    button->Execute(*context);
    EXPECT_FALSE(HintPointManager::Instance().HasBlueprintHint(0, depot));
    button->Update(*context);
    EXPECT_FALSE(button->GetHintClip()->IsVisible());
    host.CancelTargeting();
    button->Unbind();
}

// Cancelling the placement (another button, the builder retreating) releases every ghost;
// so does the button's destruction.
TEST_F(BuildButtonTest, CancelReleasesTheGhosts)
{
    const PropertyBagGroup* depot = Structure("depot", [](ConstructionExtInfo&) {});
    SelectEngineer(0.0f);
    {
        auto button = Button(depot);
        button->Execute(*context);
        ASSERT_EQ(log.created.size(), 1u);
        host.CancelTargeting();
        EXPECT_EQ(log.released, log.created);
        EXPECT_TRUE(button->GetGhosts().empty());
        EXPECT_EQ(button->GetPlacementMode(), BindingBuildButton::PM_None);

        button->Execute(*context);
        host.SetTargetingBinding(nullptr);
        EXPECT_EQ(log.released.size(), 2u);
        button->Execute(*context);
        // Destroyed while placing: the host must not keep it.
        host.SetTargetingBinding(nullptr);
    }
    EXPECT_EQ(log.released, log.created);
}
// A build button shows no count badge and no toggled state; a production that ends plays the
// recharge-complete clip from its first frame, once, and a button that never showed one
// plays nothing.
TEST_F(BuildButtonTest, AnEndedProductionPlaysTheRechargeClipOnce)
{
    auto* sapper = const_cast<PropertyBagGroup*>(sim.blueprints.Make("squad_sapper", {}));
    sapper->AddBag(EngineerExtInfo::kKey, std::make_unique<EngineerExtInfo>());
    Squad* squad = MakeSquad(0.0f, 1, commandcardtest::kLocal, sapper);
    UIEntityGroupTemp none;
    UISquadGroupTemp squads;
    squads.Add(mirror.world.GetLookup().FindUISquad(squad->GetID()));
    context->Update(none, squads, none);
    const PropertyBagGroup* depot = Structure("depot", [](ConstructionExtInfo&) {});
    auto button = Button(depot);
    button->SetPanelSlot(SelectionPanel::kPanelSlot);
    ASSERT_TRUE(button->Bind());
    SFButton* widget = button->GetButton();
    ASSERT_NE(widget, nullptr);
    ASSERT_NE(button->GetCountClip(), nullptr);
    button->GetCountClip()->SetVisible(true);
    widget->SetToggledOn(true);
    const std::string clip = button->GetClipPath() + "/recharge_complete";
    const auto plays = [&]
    { return hudbindingtest::RecordedCalls(*view, "Receive_SetFrame", clip); };

    struct Step
    {
        std::vector<int32_t> codes;  // 7: in production
        size_t plays;
    };
    const Step steps[] = {{{}, 0u}, {{7}, 0u}, {{}, 1u}, {{}, 1u}, {{7}, 1u}, {{}, 2u}};
    for (const Step& step : steps)
    {
        log.constructionCodes = step.codes;
        button->Update(*context);
        EXPECT_FALSE(button->GetCountClip()->IsVisible());
        EXPECT_FALSE(widget->IsToggledOn());
        const auto calls = plays();
        ASSERT_EQ(calls.size(), step.plays);
        if (!calls.empty())
        {
            EXPECT_EQ(calls.back()[0].GetNumber(), 1.0);
        }
    }
    button->Unbind();
}
}  // namespace
