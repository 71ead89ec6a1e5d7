/*
 * Loads weighted action lists, checks them all, and on execution draws one of them to run. Load
 * fills entries and totalWeight together, and ChooseEntry depends on that sum matching the
 * weights. Execute first puts the target through CheckTarget, then draws, then starts the chosen
 * list inside a RandomListAction, which keeps it running until Stop clears its updater.
 */
#include "game/gamemod/simulation/actions/randomlistactioninfo.h"

#include <cfloat>

#include "engine/corvane/world.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/actions/subactionstate.h"
#include "game/gamemod/simulation/actions/targetvalidation.h"

namespace
{
const FourLetterID kRandomListDraw("RLAC");

// The chosen entry's list, run with the state's context; the answer is the updater's effect.
class RandomListAction final : public SubActionState
{
public:
    RandomListAction(const Target& owner, const Target& target, const ActionExecuteContext& context)
        : SubActionState("RandomListAction", owner, target, context)
    {
    }
    void Stop() override { GetUpdater().Clear(); }
    int32_t GetEffectState() const override { return GetUpdater().GetEffectState(); }
};
}  // namespace

bool RandomListActionInfo::Load(AttributesInterface& attributes)
{
    // Both are reset so that a repeated Load neither keeps old lists nor adds the new weights onto
    // the old total.
    entries.clear();
    totalWeight = 0.0f;
    attributes.EnterTable("sub_action_entries");
    const size_t count = attributes.GetChildCount();
    entries.resize(count);
    for (size_t i = 0; i < count; ++i)
    {
        attributes.EnterChild(i);
        prop::GetFloatWithDefault(attributes, "weight", 0.0f, FLT_MAX, 0.0f, entries[i].weight);
        // An entry of weight 0 keeps its place in the vector but its list stays empty, so it adds
        // nothing to later checks, visits or gathers.
        if (entries[i].weight > 0.0f)
        {
            LoadActionListInTable(entries[i].actions, attributes, ActionInfoRegistry::Global(),
                                  "actions");
        }
        totalWeight += entries[i].weight;
        attributes.LeaveTable();
    }
    attributes.LeaveTable();
    return true;
}

bool RandomListActionInfo::PostLoadValidate(const PropertyBagGroup& group)
{
    for (Entry& entry : entries)
    {
        ValidateActionList(ActionInfoRegistry::Global(), group, entry.actions);
    }
    return true;
}

// Each entry has to accept the owner, not just one, because the draw that picks the list comes
// later, in Execute.
bool RandomListActionInfo::CheckOwner(const ConstOwnerPointer& owner) const
{
    for (const Entry& entry : entries)
    {
        if (!ActionListCheckOwner(entry.actions, owner))
        {
            return false;
        }
    }
    return true;
}

bool RandomListActionInfo::CheckTarget(const ConstOwnerPointer& owner, const Target& target) const
{
    for (const Entry& entry : entries)
    {
        if (!ActionListCheckTarget(entry.actions, owner, target))
        {
            return false;
        }
    }
    return true;
}

bool RandomListActionInfo::VisitChildren(IActionInfoCallback& callback) const
{
    for (const Entry& entry : entries)
    {
        if (!VisitActionList(entry.actions, callback))
        {
            return false;
        }
    }
    return true;
}

// Stops at the first entry that yields something. A mode other than AGM_First and AGM_All gathers
// nothing and returns false.
bool RandomListActionInfo::Gather(const ConstOwnerPointer& owner, int32_t queryKind,
                                  const ActionQueryOutput& output, int32_t mode) const
{
    for (const Entry& entry : entries)
    {
        if (mode == AGM_First && GatherFirstFromActionList(entry.actions, owner, queryKind, output))
        {
            return true;
        }
        // The second gather runs only when the first one found nothing in this list.
        if (mode == AGM_All && (GatherAllFromActionList(entry.actions, owner, queryKind, output) ||
                                GatherFirstFromActionList(entry.actions, owner, queryKind, output)))
        {
            return true;
        }
    }
    return false;
}

int32_t RandomListActionInfo::ChooseEntry(float draw) const
{
    // With weights 1 and 3 the total is 4: a draw of 0.2 gives r = 0.8 and picks entry 0, a draw
    // of 0.25 gives r = 1, which the sum 1 does not exceed, and picks entry 1.
    const float r = draw * totalWeight;
    float sum = 0.0f;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        sum += entries[i].weight;
        if (sum > r)
        {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

std::unique_ptr<Action> RandomListActionInfo::Execute(const ConstOwnerPointer& owner,
                                                      const Target& target,
                                                      const ActionExecuteContext& context) const
{
    if (entries.empty() || !CheckTarget(owner, target))
    {
        return nullptr;
    }
    auto state = std::make_unique<RandomListAction>(OwnerAsTarget(owner), target, context);
    // Without a valid owner or a world no draw is taken, and the caller gets a state with nothing
    // started. The same state comes back when ChooseEntry answers -1, so a non-null result does
    // not mean that a list runs.
    if (IsOwnerValid(owner) && g_World != nullptr)
    {
        const int32_t chosen = ChooseEntry(g_World->GetRand(kRandomListDraw));
        if (chosen >= 0)
        {
            state->Start(entries[static_cast<size_t>(chosen)].actions, state->GetContext(), false);
        }
    }
    return state;
}
