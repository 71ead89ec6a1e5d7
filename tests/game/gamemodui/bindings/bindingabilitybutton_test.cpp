// The ability button: what its reasons make of it, the toggled clip, the cursors and range
// circles of targeting, the order of target and direction picks, refusals, and the commands it
// sends, one per usable caster.
#include "game/gamemodui/bindings/bindingabilitybutton.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "commandcardfixture.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/terrainfixture.h"
#include "engine/util/dictionary.h"
#include "game/gamemod/mod/terrainactorqueue.h"
#include "game/gamemod/mod/terrainanimatorinterface.h"
#include "game/gamemod/simulation/abilities/ability.h"
#include "game/gamemod/simulation/abilities/abilityowners.h"
#include "game/gamemod/simulation/abilities/abilityqueries.h"
#include "game/gamemod/simulation/abilities/ownerwithplayer.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemodui/areaoutline.h"
#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/hintpointmanager.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfwidget.h"

namespace
{
using commandcardtest::CommandCardFixture;

// The real proxy (its commands reach the recording path) with the answers of its checks set by
// the test: per owner a reason list (players: "not a caster" unless set, others: usable), and a
// target filter.
class ScriptedProxy final : public CommandProxy
{
public:
    using CommandProxy::CommandProxy;
    using Key = std::pair<int32_t, uint32_t>;

    // An entry in `reasonsByOwner` decides the answer by its content: its codes are appended and
    // the owner is usable only when the list is empty. Without an entry a player is refused with
    // AR_NotACaster and any other owner is usable. So an empty entry and no entry mean the same
    // for a squad, but not for a player, whom an empty entry would make a caster.
    bool ValidateAbility(const ConstOwnerPointer& owner, const PropertyBagGroup* /*ability*/,
                         UseReasonList& reasons) const override
    {
        // The kind is part of the key, so a player and a squad that share an id keep separate
        // answers.
        const auto found = reasonsByOwner.find(Key{owner.GetKind(), owner.GetID()});
        if (found == reasonsByOwner.end())
        {
            if (owner.GetKind() == ConstOwnerPointer::OP_Player)
            {
                reasons.push_back(AR_NotACaster);
                return false;
            }
            return true;
        }
        for (const int32_t code : found->second)
        {
            // Codes are appended, so whatever the caller already had in `reasons` stays in front
            // of them.
            reasons.push_back(code);
        }
        return found->second.empty();
    }
    // The owner check comes first: a refused owner reports its own codes and its targets are not
    // looked at. After that the first refused target ends the loop, so one AR_InvalidOwnerOrTarget
    // is added however many targets the filter would turn down.
    bool ValidateAbilityTargets(const ConstOwnerPointer& owner, const PropertyBagGroup* ability,
                                const TargetList& targets, UseReasonList& reasons) const override
    {
        if (!ValidateAbility(owner, ability, reasons))
        {
            return false;
        }
        for (const Target& target : targets)
        {
            // The filter is tested before the call because calling an empty std::function throws.
            // Targets of kind TK_None are passed over, so a filter may read the position without
            // checking for an unset target.
            if (target.GetKind() != Target::TK_None && refuse && refuse(target))
            {
                reasons.push_back(AR_InvalidOwnerOrTarget);
                return false;
            }
        }
        return true;
    }
    // One value serves all owners and abilities; the button asks for it here and shows it as the
    // disabled progress while AR_Recharging is reported.
    float GetAbilityRecharge(const ConstOwnerPointer& /*owner*/,
                             const PropertyBagGroup* /*ability*/) const override
    {
        return recharge;
    }

    std::map<Key, std::vector<int32_t>> reasonsByOwner;
    // Returns true for a target to be refused; left empty, every target passes.
    std::function<bool(const Target&)> refuse;
    float recharge = 0.0f;
};

class AbilityButtonTest : public CommandCardFixture
{
protected:
    // The base runs first because the proxy and the context made here are built from its worlds,
    // player and recording. The context is given the raw pointer of the proxy, so it has to be
    // made again after the swap or it would not ask the scripted one.
    void SetUp() override
    {
        CommandCardFixture::SetUp();
        auto made = std::make_unique<ScriptedProxy>(me, recorded);
        // Taken before the move, which leaves `made` empty. `proxy` owns the object, so `scripted`
        // is valid only until `proxy` is replaced.
        scripted = made.get();
        proxy = std::move(made);
        context =
            std::make_unique<BindingUpdateContext>(&sim.world, &mirror.world, me, proxy.get());
        // Both outline groups are built as plain members instead of being loaded, so they are
        // marked complete by hand before an ability points at them.
        ring.SetLoadComplete();
        arrow.SetLoadComplete();
    }

    // Hands out the group's own bag for writing, so a change made after the ability exists is what
    // the button reads. The result of the query is dereferenced unchecked: the group must carry an
    // AbilityBag.
    static AbilityBag& BagOf(const PropertyBagGroup* ability)
    {
        return const_cast<AbilityBag&>(*QueryOfGroupType<AbilityBag>(ability));
    }
    // A position-targeted ability of `targets` targets.
    const PropertyBagGroup* Targeted(const std::string& name, int32_t targets,
                                     int32_t directional = 0, float proxyRange = -1.0f)
    {
        const PropertyBagGroup* ability = Ability(name, 0);
        AbilityBag& bag = BagOf(ability);
        bag.activation = AbilityBag::AA_Targeted;
        bag.targetKinds = AbilityBag::kTargetPosition;
        bag.numberOfTargets = targets;
        bag.directionalType = directional;
        // With the default of -1 the first target shows an ordinary targeting cursor; a positive
        // value such as 20 gives the proxy cast cursor and a circle of that radius around the
        // first target.
        bag.proxyCasterRange = proxyRange;
        // This range alone does not stop a pick: without a start-target action a point at x = 200
        // is still accepted. It counts once such an action is present, where a reach of 50 still
        // refuses x = 40.
        bag.range = 30.0f;
        // The ring appears as the button's indicator 1 and the arrow as indicator 2. The bag keeps
        // the addresses of fixture members, so these abilities must not be used after the fixture
        // is gone.
        bag.maxRangeIndicator = &ring;
        bag.directionIndicator = &arrow;
        return ability;
    }
    // The order of `owners` matters: the first usable one becomes the chosen caster and commands
    // go out in the same order. The callbacks set below capture the fixture, so the button must
    // not outlive it; the tests hold it in a local for that reason.
    std::unique_ptr<BindingAbilityButton> Button(const PropertyBagGroup* ability,
                                                 const std::vector<const Squad*>& owners)
    {
        auto button = std::make_unique<BindingAbilityButton>(
            0, &host, BindingCommandButton::kAbilityRowFormat);
        button->SetPanelSlot(SelectionPanel::kPanelSlot);
        button->SetAbility(ability);
        BindingAbilityButton::Owners list;
        for (const Squad* squad : owners)
        {
            list.emplace_back(squad);
        }
        button->SetOwners(list);
        // The pointer is reported as being over the world at `cursor`, with entity 0, so a test
        // moves the pointer by writing that member.
        button->SetHoverSource(
            [this](Math::Vector3f& position, uint32_t& entity)
            {
                position = cursor;
                entity = 0;
                return true;
            });
        // Sound names are kept in the order played, which lets a test check both that a sound came
        // and that none was added.
        button->SetSoundPlayer([this](const char* name) { sounds.emplace_back(name); });
        return button;
    }
    void SelectSquads(std::initializer_list<const Squad*> squads)
    {
        // Squads alone: the selection's squads, all of them taking the orders.
        UIEntityGroupTemp none;
        UISquadGroupTemp selected;
        for (const Squad* squad : squads)
        {
            // The simulation squad and its UI counterpart share an id, and the selection holds the
            // UI one. An empty list is allowed and clears the selection.
            selected.Add(mirror.world.GetLookup().FindUISquad(squad->GetID()));
        }
        context->Update(none, selected, none);
    }
    // Runs the update through the host. The button shows a changed reason list, selection or hint
    // only after another call of this.
    void Frame(BindingAbilityButton& button) { BindingHost::UpdateActivity(button, *context); }
    // The cursor the button shows with the pointer at `at`.
    std::string CursorAt(BindingAbilityButton& button, const Math::Vector3f& at)
    {
        // The position has to be stored before the update, because the update reads it back
        // through the hover source.
        cursor = at;
        button.UpdateTargetCursor(*context);
        // The key is turned back into its text so that a failing expectation names the cursor.
        return Dictionary::Instance().GetString(button.GetCursorKey());
    }
    // A pick in the world, delivered as the host delivers it.
    void Pick(const Math::Vector3f& at)
    {
        // The pick carries its own position and does not read `cursor`, so pointer and click can
        // be at different places. Going through the host sends it to the binding that holds the
        // targeting, and covers the host letting go of that binding after the last pick.
        host.OnWorldPick(at, nullptr, true);
        host.ProcessPending(*context);
    }
    // Replaces the squad's former list, so an empty one makes it usable again. `squadName` only
    // labels the call for the reader; the button notices the change at its next frame or
    // execution.
    void Refuse(const std::string& squadName, std::vector<int32_t> reasons, const Squad* squad)
    {
        (void)squadName;
        scripted->reasonsByOwner[{ConstOwnerPointer::OP_Squad, squad->GetID()}] =
            std::move(reasons);
    }

    // Not owned; the object belongs to `proxy`.
    ScriptedProxy* scripted = nullptr;
    PropertyBagGroup ring{"ui\\area_outlines\\ring", "ring", BGT_AreaOutlineCircle, 1};
    PropertyBagGroup arrow{"ui\\area_outlines\\arrow", "arrow", BGT_AreaOutlineArrow, 2};
    Math::Vector3f cursor;
    std::vector<std::string> sounds;
};

TEST_F(AbilityButtonTest, OnlyCostReasonsLeaveTheButtonEnabled)
{
    Squad* squad = MakeSquad(0.0f, 2);
    const PropertyBagGroup* ability = Ability("smoke", 0);
    BagOf(ability).activation = AbilityBag::AA_Timed;
    auto button = Button(ability, {squad});
    SelectSquads({squad});
    struct Case
    {
        std::vector<int32_t> reasons;
        bool enabled;
    };
    // In this table codes 4 to 8 leave the button enabled, alone or together, and one code outside
    // them is enough to disable it: {4, 5} stays enabled, {4, 9} does not, and neither does {8,
    // 11} although 8 alone would be harmless.
    const Case cases[] = {
        {{}, true},      {{4}, true},      {{4, 5}, true}, {{6, 7, 8}, true},
        {{4, 9}, false}, {{3}, false},     {{13}, false},  {{2}, false},
        {{18}, false},   {{8, 11}, false}, {{1}, false},   {{10}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(c.reasons));
        Refuse("line", c.reasons, squad);
        Frame(*button);
        ASSERT_NE(button->GetButton(), nullptr);
        EXPECT_EQ(button->GetButton()->IsEnabled(), c.enabled);
        // The caster is chosen even when it is refused, so a disabled button still has an owner
        // whose reasons it can show.
        EXPECT_EQ(button->GetChosenCaster(), ConstOwnerPointer(squad));
    }
}

TEST_F(AbilityButtonTest, ARechargeGreysTheButtonAndItsEndPlaysTheRechargeClip)
{
    Squad* squad = MakeSquad(0.0f);
    const PropertyBagGroup* ability = Ability("smoke", 0);
    BagOf(ability).activation = AbilityBag::AA_Timed;
    auto button = Button(ability, {squad});
    SelectSquads({squad});
    Refuse("line", {AR_Recharging}, squad);
    scripted->recharge = 0.4f;
    Frame(*button);
    ASSERT_NE(button->GetButton(), nullptr);
    EXPECT_FLOAT_EQ(button->GetButton()->GetDisabledProgress(), 0.4f);
    EXPECT_FALSE(button->IsProgressReset());
    const std::string clip = button->GetClipPath() + "/recharge_complete";
    // While the recharge runs nothing has been sent to the clip; the call counted further down can
    // therefore only come from its end.
    EXPECT_TRUE(hudbindingtest::RecordedCalls(*view, "Receive_SetFrame", clip).empty());

    Refuse("line", {}, squad);
    Frame(*button);
    EXPECT_TRUE(button->IsProgressReset());
    // The proxy still answers 0.4 here, since only the reason list was emptied. The progress falls
    // to 0 because AR_Recharging is gone, not because the recharge value changed.
    EXPECT_EQ(button->GetButton()->GetDisabledProgress(), 0.0f);
    const auto frames = hudbindingtest::RecordedCalls(*view, "Receive_SetFrame", clip);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0][0].GetNumber(), 1.0);
    // Once only.
    Frame(*button);
    EXPECT_EQ(hudbindingtest::RecordedCalls(*view, "Receive_SetFrame", clip).size(), 1u);
}

TEST_F(AbilityButtonTest, ADisabledToggledAbilityKeepsItsToggledClipWhileOn)
{
    Squad* squad = MakeSquad(0.0f);
    const PropertyBagGroup* ability = Ability("overcharge", 0);
    BagOf(ability).activation = AbilityBag::AA_Toggled;
    // Its recharge after turning on keeps the running instance in the squad's container.
    BagOf(ability).toggledRechargeOn = 100;
    GiveSquadAbilities(*squad, {ability});
    // QI finds the squad's extension by its id; the cast gives null when the squad has none of
    // this type, which the next check turns into a failure.
    auto* abilities = dynamic_cast<SquadAbilityExt*>(squad->GetController()->QI(SEXTID_Ability));
    ASSERT_NE(abilities, nullptr);
    // The leading :: is needed: inside the fixture the plain name finds its helper function that
    // makes ability groups, which hides the class.
    std::unique_ptr<::Ability> running =
        ::Ability::CreateAbility(*ability, MakeOwnerWithPlayer(ConstOwnerPointer(squad), me),
                                 AbilityTargets{}, nullptr, true);
    ASSERT_NE(running, nullptr);
    // The instance may already be running when it is handed back, so it is started only if it is
    // not.
    if (running->GetAbilityState() != ::Ability::kRunning)
    {
        running->Start();
    }
    ASSERT_EQ(running->GetAbilityState(), ::Ability::kRunning);
    ::Ability* instance = running.get();
    // Ownership passes to the squad's container here. `instance` was taken before the move and
    // stays usable only as long as the container keeps the ability.
    abilities->GetAbilities().AddAbility(std::move(running));
    // The container must be found from the ability and its owner; if it were not, the toggled
    // checks below would fail for a reason unrelated to the button.
    ASSERT_NE(GetOwnerAbilityContainer(*ability, ConstOwnerPointer(squad)), nullptr);

    auto button = Button(ability, {squad});
    SelectSquads({squad});
    Frame(*button);
    ASSERT_NE(button->GetButton(), nullptr);
    ASSERT_TRUE(button->GetButton()->IsEnabled());
    EXPECT_TRUE(button->GetButton()->IsToggledOn());
    EXPECT_TRUE(button->IsToggledClipShown());

    const std::string clip = button->GetClipPath() + "/toggled_on";
    // Looks at the last visibility sent and not at the number of calls, so the test does not care
    // whether the button repeats itself each frame. With no call at all it gives false, but once
    // it has been true, false means that a hide was sent.
    const auto lastShown = [&]
    {
        const auto calls = hudbindingtest::RecordedCalls(*view, "Receive_SetVisible", clip);
        return !calls.empty() && calls.back()[0].GetBool();
    };
    EXPECT_TRUE(lastShown());

    // Disabled while on: the clip stays on.
    Refuse("line", {AR_CasterBusy}, squad);
    Frame(*button);
    EXPECT_FALSE(button->GetButton()->IsEnabled());
    EXPECT_TRUE(button->IsToggledClipShown());
    EXPECT_TRUE(lastShown());
    // A second frame in the same state catches a clip that is switched off and on again by turns.
    Frame(*button);
    EXPECT_TRUE(lastShown());

    // Off: the clip follows even while disabled.
    instance->Stop(false, true);
    ASSERT_NE(instance->GetAbilityState(), ::Ability::kRunning);
    // The squad is still refused as busy at this point, so the clip has to follow the stopped
    // instance and not the enabled state.
    Frame(*button);
    EXPECT_FALSE(button->IsToggledClipShown());
    EXPECT_FALSE(lastShown());
}

TEST_F(AbilityButtonTest, AProxyCastShowsItsCursorThenTheTargetsLeftAndCirclesTheFirstTarget)
{
    Squad* squad = MakeSquad(0.0f);
    // Three targets with a proxy range of 20. The first pick is the centre of the cast, the next
    // two are counted down by the cursor as 2 and 1, and the third completes the order.
    const PropertyBagGroup* ability = Targeted("relay_strike", 3, 0, 20.0f);
    auto button = Button(ability, {squad});
    SelectSquads({squad});
    Frame(*button);
    button->Execute(*context);
    ASSERT_EQ(host.GetTargetingBinding(), button.get());
    EXPECT_EQ(button->GetPhase(), BindingAbilityButton::Phase_ChooseTarget);

    EXPECT_EQ(CursorAt(*button, {10.0f, 0.0f, 0.0f}), "ablty_tgt_proxycast");
    Pick({10.0f, 0.0f, 0.0f});
    EXPECT_EQ(button->GetChosenCount(), 1);
    // One of three targets is chosen, so the cursor shows 3 - 1 = 2. The pointer is about 3.6 m
    // from the first target, well within the 20 m circle.
    EXPECT_EQ(CursorAt(*button, {12.0f, 0.0f, 3.0f}), "ablty_tgt_2");
    auto* circle = dynamic_cast<AreaOutlineCircle*>(button->GetIndicator(1));
    ASSERT_NE(circle, nullptr);
    EXPECT_EQ(circle->GetCentre(), (Math::Vector3f{10.0f, 0.0f, 0.0f}));
    // The radius is the proxy range of 20 and not the ability's own range of 30.
    EXPECT_FLOAT_EQ(circle->GetTargetRadius(), 20.0f);

    Pick({12.0f, 0.0f, 3.0f});
    EXPECT_EQ(CursorAt(*button, {14.0f, 0.0f, 0.0f}), "ablty_tgt_1");
    // Two picks are in and nothing has been sent: the targets are gathered and leave in one
    // command with the last pick.
    EXPECT_TRUE(recorded.commands.empty());
    Pick({14.0f, 0.0f, 0.0f});
    EXPECT_EQ(host.GetTargetingBinding(), nullptr);
    EXPECT_EQ(button->GetPhase(), BindingAbilityButton::Phase_Idle);
    ASSERT_EQ(recorded.commands.size(), 1u);
    // The end of the targeting takes the outlines away as well.
    EXPECT_TRUE(outlines.empty());
}

TEST_F(AbilityButtonTest, DirectionalTargetsAlternateWithTheirDirections)
{
    Squad* squad = MakeSquad(0.0f);
    const PropertyBagGroup* ability = Targeted("barrage", 2, 1);
    auto button = Button(ability, {squad});
    SelectSquads({squad});
    Frame(*button);
    button->Execute(*context);
    ASSERT_EQ(host.GetTargetingBinding(), button.get());

    struct Step
    {
        Math::Vector3f pick;
        int32_t phase;  // after the pick
        int32_t chosen;
        const char* cursor;  // the cursor then
    };
    // Each target takes two picks, and the chosen count rises only with the direction. The number
    // in the cursor is the targets still to complete, 2 - chosen: it stays 2 while the first
    // direction is open, drops to 1 once it is given, and stays 1 through the second target's
    // direction.
    const Step steps[] = {
        {{10.0f, 0.0f, 0.0f}, BindingAbilityButton::Phase_ChooseDirection, 0, "ablty_tgt_dir_2"},
        // On the target itself: ignored.
        {{10.0f, 0.0f, 0.0f}, BindingAbilityButton::Phase_ChooseDirection, 0, "ablty_tgt_dir_2"},
        {{10.0f, 0.0f, 5.0f}, BindingAbilityButton::Phase_ChooseTarget, 1, "ablty_tgt_1"},
        {{20.0f, 0.0f, 0.0f}, BindingAbilityButton::Phase_ChooseDirection, 1, "ablty_tgt_dir_1"},
    };
    EXPECT_EQ(CursorAt(*button, {10.0f, 0.0f, 0.0f}), "ablty_tgt_2");
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.cursor);
        Pick(step.pick);
        EXPECT_EQ(button->GetPhase(), step.phase);
        EXPECT_EQ(button->GetChosenCount(), step.chosen);
        EXPECT_EQ(CursorAt(*button, {25.0f, 0.0f, 0.0f}), step.cursor);
        // The arrow exists only while a direction is being chosen; it has to be gone again as soon
        // as the next target is asked for.
        EXPECT_EQ(button->GetIndicator(2) != nullptr,
                  step.phase == BindingAbilityButton::Phase_ChooseDirection);
    }
    auto* arrowOutline = dynamic_cast<AreaOutlineArrow*>(button->GetIndicator(2));
    ASSERT_NE(arrowOutline, nullptr);
    EXPECT_EQ(arrowOutline->GetOrigin(), (Math::Vector3f{20.0f, 0.0f, 0.0f}));
    // The direction is the pointer minus the target, 25 - 20 = 5 along x, and is not normalised.
    EXPECT_EQ(arrowOutline->GetDirection(), (Math::Vector3f{5.0f, 0.0f, 0.0f}));

    EXPECT_TRUE(recorded.commands.empty());
    // This is the direction of the second target, the fourth pick that counts, and it completes
    // the order.
    Pick({20.0f, 0.0f, 5.0f});
    EXPECT_EQ(host.GetTargetingBinding(), nullptr);
    ASSERT_EQ(recorded.commands.size(), 1u);
    EXPECT_EQ(button->GetDirectionPoint(0).GetKind(), Target::TK_None);  // reset at the end
}

TEST_F(AbilityButtonTest, ARefusedTargetPlaysTheRefusalAndKeepsTargeting)
{
    Squad* squad = MakeSquad(0.0f);
    const PropertyBagGroup* ability = Targeted("smoke_barrage", 1);
    auto button = Button(ability, {squad});
    SelectSquads({squad});
    Frame(*button);
    button->Execute(*context);
    ASSERT_EQ(host.GetTargetingBinding(), button.get());
    // Only points beyond x = 50 are refused, so the same button meets a refusal at 60 and then
    // succeeds at 40 without being set up again.
    scripted->refuse = [](const Target& target) { return target.GetPosition().x > 50.0f; };

    EXPECT_EQ(CursorAt(*button, {60.0f, 0.0f, 0.0f}), "atk_mv_dsbld");
    Pick({60.0f, 0.0f, 0.0f});
    EXPECT_EQ(sounds, std::vector<std::string>{"ui/fe/x_x_ui_no"});
    EXPECT_EQ(host.GetTargetingBinding(), button.get());
    EXPECT_EQ(button->GetPhase(), BindingAbilityButton::Phase_ChooseTarget);
    EXPECT_TRUE(recorded.commands.empty());

    // With a single target to choose the cursor carries no number.
    EXPECT_EQ(CursorAt(*button, {40.0f, 0.0f, 0.0f}), "ablty");
    Pick({40.0f, 0.0f, 0.0f});
    // Still the one sound of the refusal: the accepted pick adds none.
    EXPECT_EQ(sounds.size(), 1u);
    EXPECT_EQ(host.GetTargetingBinding(), nullptr);
    EXPECT_EQ(recorded.commands.size(), 1u);
}

TEST_F(AbilityButtonTest, ReticulesFollowTheCursorAndMarkEachChosenTarget)
{
    TerrainActorQueue queue;
    // The queue is set for the class, not for one button, and is a local of this test, so it has
    // to be unset again before the test ends.
    BindingAbilityButton::SetReticuleQueue(&queue);
    Squad* squad = MakeSquad(0.0f);
    const PropertyBagGroup* ability = Targeted("mines", 2);
    AbilityBag& bag = BagOf(ability);
    bag.modalAction = dca::GetKey("reticule_good");
    bag.modalAltAction = dca::GetKey("reticule_bad");
    bag.multiTargetAction0 = dca::GetKey("reticule_first");
    bag.multiTargetActions = dca::GetKey("reticule_next");
    auto button = Button(ability, {squad});
    SelectSquads({squad});
    Frame(*button);
    button->Execute(*context);
    scripted->refuse = [](const Target& target) { return target.GetPosition().x > 50.0f; };

    // Ids are handed out in sequence, so the difference from this value counts the actions started
    // since.
    const uint32_t before = queue.PeekNextActionID();
    CursorAt(*button, {10.0f, 0.0f, 0.0f});
    const uint32_t good = button->GetCursorReticule();
    EXPECT_NE(good, 0u);
    // The same key keeps its action; a change of validity starts the other one.
    CursorAt(*button, {11.0f, 0.0f, 0.0f});
    EXPECT_EQ(button->GetCursorReticule(), good);
    CursorAt(*button, {60.0f, 0.0f, 0.0f});
    EXPECT_NE(button->GetCursorReticule(), good);
    EXPECT_NE(button->GetCursorReticule(), 0u);
    // Three pointer moves but two starts: one for the valid key, kept by the second move, and one
    // for the invalid key.
    EXPECT_EQ(queue.PeekNextActionID() - before, 2u);

    Pick({10.0f, 0.0f, 0.0f});
    EXPECT_NE(button->GetTargetReticule(0), 0u);
    EXPECT_EQ(button->GetTargetReticule(1), 0u);
    // The pick starts just one more action, the chosen target's mark. The pointer's own reticule
    // is not started again before its next update.
    EXPECT_EQ(queue.PeekNextActionID() - before, 3u);

    // Ending the targeting stops them all.
    host.CancelTargeting();
    EXPECT_EQ(button->GetCursorReticule(), 0u);
    EXPECT_EQ(button->GetTargetReticule(0), 0u);
    BindingAbilityButton::SetReticuleQueue(nullptr);
}

TEST_F(AbilityButtonTest, HoverShowsTheRangeOfAnUntargetedAbilityWithARange)
{
    // The squad stands away from the origin so that the circle's centre shows it was placed on the
    // caster.
    Squad* squad = MakeSquad(4.0f);
    struct Case
    {
        int32_t activation;
        float range;
        bool circle;
    };
    // Only an untargeted ability with a range above 0 gets its circle from hovering; a targeted
    // one gets none here even with a range of 20.
    const Case cases[] = {
        {AbilityBag::AA_Timed, 20.0f, true},
        {AbilityBag::AA_Targeted, 20.0f, false},
        {AbilityBag::AA_Timed, 0.0f, false},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(n);
        const PropertyBagGroup* ability = Ability("aura" + std::to_string(n++), 0);
        BagOf(ability).activation = c.activation;
        BagOf(ability).range = c.range;
        BagOf(ability).maxRangeIndicator = &ring;
        auto button = Button(ability, {squad});
        SelectSquads({squad});
        Frame(*button);
        button->OnRollOver(button->GetButton());
        auto* circle = dynamic_cast<AreaOutlineCircle*>(button->GetIndicator(1));
        EXPECT_EQ(circle != nullptr, c.circle);
        if (circle != nullptr)
        {
            EXPECT_FLOAT_EQ(circle->GetTargetRadius(), c.range);
            EXPECT_FLOAT_EQ(circle->GetCentre().x, 4.0f);
        }
        button->OnRollOut(button->GetButton());
        EXPECT_TRUE(outlines.empty());
    }
}

TEST_F(AbilityButtonTest, APerEntityCostIsPaidByEveryCastingMember)
{
    Squad* squad = MakeSquad(0.0f, 3);
    struct Case
    {
        bool perEntity;
        int32_t caster;
        float shown;
    };
    // The cost of 10 is multiplied by the members that cast: 10 x 3 = 30 for the whole squad or
    // all entities, 10 x 1 when one entity casts, and plain 10 when the cost is not per entity.
    const Case cases[] = {
        {false, AbilityBag::SC_Squad, 10.0f},
        {true, AbilityBag::SC_Squad, 30.0f},
        {true, AbilityBag::SC_AllEntities, 30.0f},
        {true, AbilityBag::SC_OneEntity, 10.0f},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(n);
        const PropertyBagGroup* ability = Ability("grenade" + std::to_string(n++), 0);
        AbilityBag& bag = BagOf(ability);
        bag.activation = AbilityBag::AA_Timed;
        bag.cost.requisition = 10.0f;
        bag.isPerEntityCost = c.perEntity;
        bag.squadCaster = c.caster;
        auto button = Button(ability, {squad});
        SelectSquads({squad});
        Frame(*button);
        ASSERT_NE(button->GetButton(), nullptr);
        EXPECT_FLOAT_EQ(button->GetButton()->GetTooltip().GetCost(0), c.shown);
    }
}

TEST_F(AbilityButtonTest, AHintedAbilityShowsItsMarkerUntilUsed)
{
    Squad* squad = MakeSquad(0.0f);
    const PropertyBagGroup* ability = Ability("flare", 0);
    BagOf(ability).activation = AbilityBag::AA_Timed;
    auto button = Button(ability, {squad});
    SelectSquads({squad});
    // The manager is a singleton, so a hint lasts beyond the button; executing the ability below
    // is what removes it again.
    HintPointManager::Instance().SetBlueprintHint(0, ability, 0.0f);
    Frame(*button);
    ASSERT_NE(button->GetHintClip(), nullptr);
    EXPECT_TRUE(button->GetHintClip()->IsVisible());
    button->Execute(*context);
    EXPECT_FALSE(HintPointManager::Instance().HasBlueprintHint(0, ability));
    // Executing removes the hint at once, while the marker is checked only after another frame.
    Frame(*button);
    EXPECT_FALSE(button->GetHintClip()->IsVisible());
}

TEST_F(AbilityButtonTest, OneCommandGoesToEachUsableCaster)
{
    Squad* first = MakeSquad(0.0f);
    Squad* second = MakeSquad(5.0f);
    Squad* unable = MakeSquad(10.0f);
    const PropertyBagGroup* ability = Ability("rally", 0);
    BagOf(ability).activation = AbilityBag::AA_Timed;
    BagOf(ability).speech.btnClickSpeech = "rally_click";
    auto button = Button(ability, {first, second, unable});
    SelectSquads({first, second, unable});
    // Refusing a later owner does not block the order: the button skips it and still sends to the
    // other two.
    Refuse("unable", {AR_CasterBusy}, unable);
    Frame(*button);
    button->Execute(*context);
    ASSERT_EQ(recorded.commands.size(), 2u);
    std::vector<uint32_t> receivers;
    for (const auto& command : recorded.commands)
    {
        ASSERT_EQ(command->GetReceivers().size(), 1u);
        receivers.push_back(command->GetReceivers()[0].id);
    }
    // The receivers are compared in order, so the commands must follow the order of the owners.
    EXPECT_EQ(receivers, (std::vector<uint32_t>{first->GetID(), second->GetID()}));
    // The click speech of each caster's order.
    EXPECT_EQ(sounds, (std::vector<std::string>{"rally_click", "rally_click"}));

    // The chosen caster refuses: the reasons are reported and nothing is sent.
    recorded.commands.clear();
    // No frame runs after this, so executing must ask the proxy again and not rely on the last
    // update. The second squad is still usable, yet the refusal of the chosen caster stops the
    // whole order.
    Refuse("first", {AR_Recharging}, first);
    button->Execute(*context);
    EXPECT_TRUE(recorded.commands.empty());
}

TEST_F(AbilityButtonTest, AnOwnerThatVanishedIsSkipped)
{
    Squad* gone = MakeSquad(0.0f);
    Squad* kept = MakeSquad(5.0f);
    const PropertyBagGroup* ability = Ability("rally", 0);
    BagOf(ability).activation = AbilityBag::AA_Timed;
    auto button = Button(ability, {gone, kept});
    // The id is read before the squad is deleted; afterwards `gone` dangles and must not be used.
    const uint32_t goneID = gone->GetID();
    ASSERT_TRUE(sim.world.DeleteSquad(goneID));
    SelectSquads({kept});
    // One living owner is enough to keep the button active.
    EXPECT_TRUE(button->IsActive(*context));
    Frame(*button);
    EXPECT_EQ(button->GetChosenCaster(), ConstOwnerPointer(kept));
    button->Execute(*context);
    ASSERT_EQ(recorded.commands.size(), 1u);
    EXPECT_EQ(recorded.commands[0]->GetReceivers()[0].id, kept->GetID());

    // Only vanished owners: the button does not apply.
    auto lone = Button(ability, {kept});
    // The second button is made while its only owner still lives, so the deletion happens behind
    // its back.
    const uint32_t keptID = kept->GetID();
    ASSERT_TRUE(sim.world.DeleteSquad(keptID));
    SelectSquads({});
    EXPECT_FALSE(lone->IsActive(*context));
}
// A start-target action that limits the ability's reach, as a jump does.
class ReachAction final : public ActionInfo
{
public:
    explicit ReachAction(float reach) : m_reach(reach) {}
    // The reach comes from the constructor, so there is nothing to read.
    bool Load(AttributesInterface& /*attributes*/) override { return true; }
    bool Gather(const ConstOwnerPointer& /*owner*/, int32_t queryKind,
                const ActionQueryOutput& output, int32_t /*mode*/) const override
    {
        // Both the kind of query and the type held by the output are checked, so the std::get
        // below cannot throw.
        if (queryKind != AQ_Range || !std::holds_alternative<ActionRangeQuery*>(output))
        {
            return false;
        }
        ActionRangeQuery* query = std::get<ActionRangeQuery*>(output);
        // Only narrows what is already in the query: a starting range of 30 with a reach of 10
        // gives 10, but with a reach of 50 it stays 30.
        query->result = std::min(query->result, m_reach);
        return true;
    }

private:
    float m_reach;
};

// The casters are the sub-selected squads in sub-selection mode and without a UI selection,
// every selected squad while the selection's mode is off.
TEST_F(AbilityButtonTest, TheSubSelectionModeChoosesWhichSquadsCast)
{
    Squad* first = MakeSquad(0.0f);
    Squad* second = MakeSquad(5.0f);
    const PropertyBagGroup* ability = Ability("rally", 0);
    BagOf(ability).activation = AbilityBag::AA_Timed;
    struct Case
    {
        const char* name;
        bool selectionExists;
        bool subSelectionMode;
        std::vector<uint32_t> receivers;
    };
    // The sub-selection is the same in all three cases; only the answers of the mode source
    // differ. In the last case the source returns false, so its mode of false is not followed and
    // the sub-selected squad alone casts.
    const Case cases[] = {
        {"sub-selection mode", true, true, {first->GetID()}},
        {"whole selection", true, false, {first->GetID(), second->GetID()}},
        {"no UI selection", false, false, {first->GetID()}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        recorded.commands.clear();
        auto button = Button(ability, {first, second});
        // The callback refers to `c`, which is fine because the button dies at the end of the same
        // pass.
        button->SetSubSelectionModeSource(
            [&c](bool& mode)
            {
                mode = c.subSelectionMode;
                return c.selectionExists;
            });
        UIEntityGroupTemp none;
        UIEntityGroupTemp sub;
        // The sub-selection is made of entities: one member of the first squad is enough to make
        // that squad a caster.
        sub.Add(mirror.world.GetLookup().FindUIEntity(First(first)));
        UISquadGroupTemp selected;
        selected.Add(mirror.world.GetLookup().FindUISquad(first->GetID()));
        selected.Add(mirror.world.GetLookup().FindUISquad(second->GetID()));
        context->Update(none, selected, sub);
        Frame(*button);
        button->Execute(*context);
        std::vector<uint32_t> receivers;
        for (const auto& command : recorded.commands)
        {
            receivers.push_back(command->GetReceivers()[0].id);
        }
        EXPECT_EQ(receivers, c.receivers);
    }
}

// A squad caster of an ability whose start-target action limits its reach: points beyond it
// show the bad cursor and a click there picks nothing (silently); without such an action any
// distance is in reach.
TEST_F(AbilityButtonTest, ASquadCasterTargetsOnlyWithinItsReach)
{
    Squad* squad = MakeSquad(0.0f);
    struct Case
    {
        const char* name;
        float reach;  // 0: no reach-limiting action
        float x;
        bool inReach;
    };
    // The squad stands at the origin, so x is the distance. The limit is the smaller of the reach
    // and the range of 30: 8 passes and 12 fails against 10, 40 fails against 30 although the
    // reach is 50, and 200 passes because no action asks for a limit.
    const Case cases[] = {
        {"inside the reach", 10.0f, 8.0f, true},
        {"beyond the reach", 10.0f, 12.0f, false},
        {"beyond the ability's own range", 50.0f, 40.0f, false},
        {"no reach limit", 0.0f, 200.0f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const PropertyBagGroup* ability = Targeted(std::string("leap_") + c.name, 1);
        AbilityBag& bag = BagOf(ability);
        bag.cursorGood = dca::GetKey("ablty");
        bag.cursorBad = dca::GetKey("atk_mv_dsbld");
        ReachAction* reach = c.reach > 0.0f ? new ReachAction(c.reach) : nullptr;
        if (reach != nullptr)
        {
            bag.startTargetActions.push_back(reach);
        }
        auto button = Button(ability, {squad});
        SelectSquads({squad});
        Frame(*button);
        button->Execute(*context);
        ASSERT_EQ(host.GetTargetingBinding(), button.get());
        EXPECT_EQ(CursorAt(*button, {c.x, 0.0f, 0.0f}), c.inReach ? "ablty" : "atk_mv_dsbld");
        // Cleared after the ability was executed, so the checks below see only what the pick
        // causes.
        sounds.clear();
        recorded.commands.clear();
        Pick({c.x, 0.0f, 0.0f});
        EXPECT_EQ(recorded.commands.size(), c.inReach ? 1u : 0u);
        // Silent in both outcomes: unlike a target refused by the proxy, a point out of reach
        // plays no refusal sound.
        EXPECT_TRUE(sounds.empty());
        if (!c.inReach)
        {
            EXPECT_EQ(button->GetPhase(), BindingAbilityButton::Phase_ChooseTarget);
            EXPECT_EQ(button->GetChosenCount(), 0);
        }
        host.CancelTargeting();
        // The ability outlives this pass, so its bag must drop the pointer before the action is
        // deleted. Deleting null in the unlimited case does nothing.
        bag.startTargetActions.clear();
        delete reach;
    }
}

// The reach check itself: nothing without a squad or with a point that is not finite, and a
// limited reach needs a live, spawned first member.
TEST_F(AbilityButtonTest, TheReachCheckNeedsASquadAFinitePointAndALiveFirstMember)
{
    Squad* squad = MakeSquad(0.0f, 2);
    const PropertyBagGroup* ability = Targeted("leap", 1);
    AbilityBag& bag = BagOf(ability);
    ReachAction reach(10.0f);
    bag.startTargetActions.push_back(&reach);
    Entity* first = sim.world.GetEntityFromID(First(squad));
    ASSERT_NE(first, nullptr);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The starting point: 5 m against a reach of 10 passes, so each refusal below comes from the
    // one thing changed.
    EXPECT_TRUE(IsPositionInAbilityRange(squad, bag, {5.0f, 0.0f, 0.0f}));
    EXPECT_FALSE(IsPositionInAbilityRange(nullptr, bag, {5.0f, 0.0f, 0.0f}));
    EXPECT_FALSE(IsPositionInAbilityRange(squad, bag, {nan, 0.0f, 0.0f}));
    // Only the first member is marked as not alive; the second still is, and the check fails all
    // the same.
    first->ClearEntityFlag(Entity::EF_Alive);
    EXPECT_FALSE(IsPositionInAbilityRange(squad, bag, {5.0f, 0.0f, 0.0f}));
    first->SetEntityFlag(Entity::EF_Alive);
    // `reach` is a local and the ability lives on in the fixture, so the pointer is taken out
    // before the test ends.
    bag.startTargetActions.clear();
}

// The terrain actions a test reads: the last placement of each action.
class PlacementRecorder final : public TerrainAnimatorInterface
{
public:
    // Row 3 of the transform is its translation. Starts and later moves write to the same entry,
    // so the map holds where each action stands now.
    void StartAction(uint32_t id, dca::Key /*action*/, const Math::Matrix43f& transform,
                     uint8_t /*flag*/, float /*delaySeconds*/) override
    {
        placed[id] = transform.Row(3);
    }
    void SetActionTransform(uint32_t id, const Math::Matrix43f& transform) override
    {
        placed[id] = transform.Row(3);
    }
    // Reading an unknown id through [] adds a zero vector, so the tests check that the action id
    // is not 0 before they look it up.
    std::map<uint32_t, Math::Vector3f> placed;
};

// The reticules stand on the highest ground within the ability's reticule height radius when
// it is above the point: a 6 m bump 3 m from the cursor lifts the cursor's reticule with a
// radius of 4, not with 2 or without one; the chosen target's reticule is lifted the same way.
TEST_F(AbilityButtonTest, ReticulesRiseToTheHighestGroundWithinTheirRadius)
{
    // One sample per metre centred on the origin; the sample at (13, 0) is raised.
    const std::unique_ptr<Dirt::Terrain> terrain = corvanetest::MakeTerrain(
        65, 65,
        [](uint32_t column, uint32_t row) { return column == 45 && row == 32 ? 6.0f : 0.0f; });
    ASSERT_NE(terrain, nullptr);
    // The world gets a bare pointer while the test owns the terrain, hence the reset at the end.
    // With 65 samples a metre apart, column 32 lies at x = 0 and column 45 at 45 - 32 = 13.
    sim.world.SetTerrain(terrain.get());
    TerrainActorQueue queue;
    PlacementRecorder recorder;
    queue.SetAnimator(&recorder);
    BindingAbilityButton::SetReticuleQueue(&queue);
    Squad* squad = MakeSquad(0.0f);
    struct Case
    {
        float radius;
        float height;
    };
    const Case cases[] = {{0.0f, 0.0f}, {2.0f, 0.0f}, {4.0f, 6.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.radius);
        // Two targets, so that the targeting goes on after the first pick and the chosen target's
        // reticule can still be read.
        const PropertyBagGroup* ability = Targeted("mortar_" + std::to_string(c.radius), 2);
        AbilityBag& bag = BagOf(ability);
        bag.reticuleMaxHeightRadius = c.radius;
        bag.modalAction = dca::GetKey("reticule_good");
        bag.modalAltAction = dca::GetKey("reticule_bad");
        bag.multiTargetAction0 = dca::GetKey("reticule_first");
        auto button = Button(ability, {squad});
        SelectSquads({squad});
        Frame(*button);
        button->Execute(*context);
        CursorAt(*button, {10.0f, 0.0f, 0.0f});
        // Starts and moves wait in the queue, so the recorder knows nothing of them before this
        // call.
        queue.ExecutePending();
        const uint32_t cursorAction = button->GetCursorReticule();
        ASSERT_NE(cursorAction, 0u);
        EXPECT_FLOAT_EQ(recorder.placed[cursorAction].y, c.height);
        // Only the height is taken from the bump; the reticule stays at the pointer's x and does
        // not slide to 13.
        EXPECT_FLOAT_EQ(recorder.placed[cursorAction].x, 10.0f);

        Pick({10.0f, 0.0f, 0.0f});
        // The pointer moves 7 m past the bump, out of every radius used here, so a raised target
        // reticule cannot owe its height to the pointer.
        CursorAt(*button, {20.0f, 0.0f, 0.0f});
        queue.ExecutePending();
        const uint32_t targetAction = button->GetTargetReticule(0);
        ASSERT_NE(targetAction, 0u);
        EXPECT_FLOAT_EQ(recorder.placed[targetAction].y, c.height);
        // The chosen point itself is the clicked point, raised.
        EXPECT_FLOAT_EQ(button->GetChosenTarget(0).GetPosition().y, c.height);
        host.CancelTargeting();
        // Lets the actions ended by the cancel run out of the queue before the next radius is
        // tried.
        queue.ExecutePending();
    }
    // Queue, recorder and terrain are all locals, so the pointers to them are cleared before they
    // go out of scope.
    BindingAbilityButton::SetReticuleQueue(nullptr);
    queue.SetAnimator(nullptr);
    sim.world.SetTerrain(nullptr);
}
}  // namespace
