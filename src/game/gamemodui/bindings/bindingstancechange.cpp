/*
 * Turns the acting squads' range stance into a button label, and a press into one world command.
 * IsActive hides the button when the binding has nothing to act on, and Update shows, enables and
 * labels it otherwise. Execute queries the stances afresh instead of relying on what Update
 * displayed. Both begin with CollectActingSquads, whose result is read in one of two ways: as a
 * survival hero, or as a list of squads that may be empty or hold null entries.
 */
#include "game/gamemodui/bindings/bindingstancechange.h"

#include <memory>

#include "engine/corvane/command/flagdata.h"
#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/worldcommand.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/scaleform/sfbutton.h"

namespace
{
constexpr int32_t kRanged = 0;
constexpr int32_t kMelee = 1;

// Any value other than 0 or 1 falls through to "mixed", so even a single squad can show that
// label.
const char* LabelOfStance(int32_t stance)
{
    return stance == kRanged ? "ranged" : (stance == kMelee ? "melee" : "mixed");
}
}  // namespace

BindingStanceChange::BindingStanceChange(BindingHost* host)
    : BindingCoreAction(host, CoreActions::Button_Stance, "stance")
{
}

// Equal flags cover two cases: both stances seen, and none seen. A selection in which no squad
// reports a stance therefore reads "mixed" too.
const char* BindingStanceChange::GetStanceLabel(bool meleeSeen, bool rangedSeen)
{
    if (meleeSeen == rangedSeen)
    {
        return "mixed";
    }
    return meleeSeen ? "melee" : "ranged";
}

void BindingStanceChange::SetStanceButtonLabel(SFButton* button, const char* label)
{
    if (button != nullptr)
    {
        button->SetFrameLabel(label, false);
    }
}

bool BindingStanceChange::IsActive(const BindingUpdateContext& context)
{
    // In a survival game the selection is not consulted, so the binding can be active with nothing
    // selected. Update and Execute must therefore cope with a missing hero.
    const bool active = GetCoreActionQueries().IsSurvivalGame() ||
                        (context.CanCommand() && !context.GetSelectedSquads().empty());
    // An active binding shows the button in its update of the same frame.
    SFButton* button = GetCoreButton();
    if (button != nullptr && !active)
    {
        button->SetVisible(false);
    }
    return active;
}

void BindingStanceChange::Update(const BindingUpdateContext& context)
{
    SFButton* button = GetCoreButton();
    if (button != nullptr)
    {
        button->SetVisible(true);
    }
    const CoreActionQueries& queries = GetCoreActionQueries();
    const CoreActions::ActingSquads acting = CoreActions::CollectActingSquads(context);
    // Carries the null test for the button, so the branches below can call it without checking;
    // SetStanceButtonLabel does the same for labels.
    const auto enable = [button](bool enabled)
    {
        if (button != nullptr)
        {
            button->SetEnabled(enabled);
        }
    };
    int32_t stance = 0;
    if (acting.survival)
    {
        // Without a hero the button keeps the enabled state and label it last had.
        if (acting.hero != nullptr)
        {
            enable(CoreActions::CanSquadChangeStance(context, *acting.hero));
            if (queries.GetEffectiveRangeStance(*acting.hero, stance))
            {
                SetStanceButtonLabel(button, LabelOfStance(stance));
            }
        }
        return;
    }
    // A lone null entry does not match here. It goes on to the group path, which skips it and
    // ends, as for an empty list, with an enabled button labelled "mixed".
    if (acting.squads.size() == 1 && acting.squads[0] != nullptr)
    {
        const Squad& squad = *acting.squads[0];
        if (queries.GetRangeStance(squad, stance))
        {
            SetStanceButtonLabel(button, LabelOfStance(stance));
        }
        enable(CoreActions::CanSquadChangeStance(context, squad));
        return;
    }
    // Enabled unless a squad cannot change its stance.
    bool meleeSeen = false;
    bool rangedSeen = false;
    bool disabled = false;
    for (const Squad* squad : acting.squads)
    {
        if (squad == nullptr)
        {
            continue;
        }
        if (queries.GetRangeStance(*squad, stance))
        {
            (stance == kMelee ? meleeSeen : rangedSeen) = true;
        }
        // One squad that cannot change disables the button for the whole group. Once that is
        // known, the remaining squads are no longer asked.
        disabled = disabled || !CoreActions::CanSquadChangeStance(context, *squad);
        // Stopping is right only when all three flags are set, because no later squad can then
        // alter the label or the enabled state.
        if (meleeSeen && rangedSeen && disabled)
        {
            break;
        }
    }
    enable(!disabled);
    SetStanceButtonLabel(button, GetStanceLabel(meleeSeen, rangedSeen));
}

void BindingStanceChange::Execute(const BindingUpdateContext& context)
{
    const CoreActionQueries& queries = GetCoreActionQueries();
    const CoreActions::ActingSquads acting = CoreActions::CollectActingSquads(context);
    SquadGroupTemp squads;
    FlagData stance;
    int32_t current = 0;
    if (acting.survival)
    {
        if (acting.hero == nullptr || !CoreActions::CanSquadChangeStance(context, *acting.hero))
        {
            return;
        }
        // The result is not tested: current starts at 0, ranged, so if the query leaves it
        // untouched the order is for melee.
        queries.GetEffectiveRangeStance(*acting.hero, current);
        stance = FlagData(current == kRanged ? kMelee : kRanged);
        squads.push_back(const_cast<Squad*>(acting.hero));
    }
    else if (acting.squads.size() == 1)
    {
        if (acting.squads[0] != nullptr && queries.GetRangeStance(*acting.squads[0], current))
        {
            stance = FlagData(current == kRanged ? kMelee : kRanged);
        }
        squads = acting.squads;
    }
    else
    {
        // anyOther collects ranged and every other non-melee value. Two melee squads give ranged;
        // melee with ranged gives melee; if no squad answers, both flags stay false and the result
        // is melee.
        bool anyMelee = false;
        bool anyOther = false;
        for (const Squad* squad : acting.squads)
        {
            if (squad != nullptr && queries.GetRangeStance(*squad, current))
            {
                (current == kMelee ? anyMelee : anyOther) = true;
            }
        }
        // Mixed selections all switch to melee; all in melee switch back to ranged.
        stance = FlagData(anyMelee && !anyOther ? kRanged : kMelee);
        squads = acting.squads;
    }
    if (squads.empty() || context.GetProxy() == nullptr)
    {
        return;
    }
    std::unique_ptr<WorldCommand> command = WorldDoCommandSquads(
        CoreActions::kSetWeaponStance, false, CoreActions::GetLocalPlayer(context), squads);
    if (command == nullptr)
    {
        return;
    }
    // The stance has to be written before the submit, which takes over ownership of the command.
    stance.Write(*command);
    CoreActions::SubmitSquadCommand(context, std::move(command));
}
