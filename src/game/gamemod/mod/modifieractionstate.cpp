/*
 * Applies an action's modifiers to a target and keeps track of the resulting records.
 * RunApplyModifiersAction sends permanent ones to the world's list and collects the others in a
 * ModifierActionState, giving each a validator for target and duration. Update then advances those
 * records until none is left, and Stop or destruction clears them early. SaveState and ReadState
 * carry a running state through a save, and InstallModifierActionRunner hooks both paths into
 * ApplyModifiersAction.
 */
#include "game/gamemod/mod/modifieractionstate.h"

#include "engine/corvane/entity/entity.h"
#include "engine/filesystem/chunky.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/mod/modifierapplier.h"
#include "game/gamemod/mod/modifiertargetvalidate.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/simulation/actions/applymodifiersaction.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"

ModifierActionState::ModifierActionState(const Target& owner, const Target& target,
                                         int32_t duration)
    : ActionState(owner, target), m_duration(duration)
{
}

ModifierActionState::~ModifierActionState()
{
    m_applied.Clear();
}

void ModifierActionState::Stop()
{
    m_applied.Clear();
}

bool ModifierActionState::Update()
{
    m_applied.Update();
    // The state is finished once the list is empty; if no modifier produced a record, that is
    // already so at the first update.
    return m_applied.GetCount() != 0;
}

void ModifierActionState::SaveState(fs::Chunky& chunky) const
{
    // ReadState reads in this same order, so a change here needs the same change there.
    chunky.GetAdapter().WriteInt32(m_duration);
    m_applied.Save(chunky);
}

void ModifierActionState::ReadState(fs::Chunky& chunky)
{
    const int32_t duration = chunky.GetAdapter().ReadInt32();
    if (duration < 0)
    {
        throw fs::Chunky::Exception("ModifierActionState: a negative duration");
    }
    // Loads into a local list, so an exception while reading leaves the current records and
    // duration as they were.
    AppliedModifierList applied;
    applied.Load(chunky);
    const Target watched = GetTarget();
    // Each validator is built anew from this state's target and gets the time left for its record,
    // not the full duration.
    applied.ReplaceValidators(
        [&watched](const AppliedModifier& record, int32_t left)
        { return std::make_unique<ModifierTargetValidate>(watched, record.GetModifier(), left); });
    // Reached only when everything has been read, so old records are replaced by a complete set.
    m_applied.Discard();
    m_applied.TakeFrom(applied);
    m_duration = duration;
}

void ModifierActionState::AppendDebugDetails(std::string& text) const
{
    text += "(duration:" + std::to_string(m_duration) + ")\n";
}

void ModifierActionState::GetSyncToken(CRCBlock& block) const
{
    // The dictionary keys are looked up on the first call and reused after that.
    static const Dictionary::Key s_section =
        keyedCRCEntry::s_dictionary.GetKey("ModifierActionState");
    static const Dictionary::Key s_duration = keyedCRCEntry::s_dictionary.GetKey("Duration");
    PushCRCSection(block, s_section);
    // The checksum depends on order, so target, owner and duration must be added in the same
    // sequence on each machine. The applied records are not part of it.
    GetTarget().GetSyncToken(block);
    GetOwner().GetSyncToken(block);
    AddCRCValue(block, s_duration, static_cast<uint32_t>(m_duration));
    PopCRCSection(block);
}

std::unique_ptr<Action> RunApplyModifiersAction(const ApplyModifiersAction& action,
                                                const ConstOwnerPointer& owner,
                                                const Target& target)
{
    if (action.permanent)
    {
        ModWorld* world = ModWorld::Instance();
        if (world == nullptr)
        {
            return nullptr;
        }
        AppliedModifierList& list = world->GetAppliedModifiers();
        // The receiver captures the list by reference and is used only in the loop below.
        const AppliedModifierReceiver receiver =
            [&list](std::unique_ptr<AppliedModifier> record, const Target&)
        { list.Add(std::move(record)); };
        for (const Modifier* modifier : action.modifiers)
        {
            // Duration 0 means no limit, and no validator is attached here, unlike for the timed
            // records further down.
            ApplyModifierToTarget(modifier, target, receiver, 0);
        }
        // Null is the normal result for permanent modifiers too, so a caller can't read it as
        // failure.
        return nullptr;
    }
    auto state =
        std::make_unique<ModifierActionState>(OwnerAsTarget(owner), target, action.duration);
    AppliedModifierList& list = state->GetApplied();
    const AppliedModifierReceiver receiver =
        [&list, &target, &action](std::unique_ptr<AppliedModifier> record, const Target&)
    {
        // The validator is attached before the record enters the list, so no record there is
        // without one. An action with duration 80 gives each of its records a validator starting
        // at 80.
        record->SetValidator(std::make_unique<ModifierTargetValidate>(target, record->GetModifier(),
                                                                      action.duration));
        list.Add(std::move(record));
    };
    for (const Modifier* modifier : action.modifiers)
    {
        ApplyModifierToTarget(modifier, target, receiver, action.duration);
    }
    return state;
}

void InstallModifierActionRunner()
{
    ApplyModifiersAction::SetRunner(RunApplyModifiersAction);
    ApplyModifiersAction::SetRestorer(
        [](const ApplyModifiersAction&, const Target& owner, const Target& target,
           fs::Chunky& chunky) -> std::unique_ptr<Action>
        {
            // The 0 is only a starting value, which ReadState overwrites with the saved duration.
            // If reading throws, the unique_ptr deletes the half-made state.
            auto state = std::make_unique<ModifierActionState>(owner, target, 0);
            state->ReadState(chunky);
            return state;
        });
}
