/*
 * Moves the sub-selection to the neighbouring group of the selection. Step copies the selection
 * into an indexable list, finds the first and last sub-selected entries, goes one entry beyond
 * them and widens that entry to its whole squad. No position is stored between presses: each step
 * is worked out from the current sub-selection.
 */
#include "game/gamemodui/bindings/bindingnextsubselection.h"

#include <cstdint>

#include "game/gamemodui/bindings/selectionkeyqueries.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/newselectioncl.h"
#include "game/gamemodui/uientity.h"
#include "game/gamemodui/uigroupconversions.h"

namespace
{
const UISquad* SquadOfVisual(const Visual* visual)
{
    const UIEntity* entity = GetUIEntityOfVisual(visual);
    return entity != nullptr ? entity->GetSquad() : nullptr;
}

// The first and one-past-last entry of the group that holds entry `index`.
void GroupAround(const std::vector<Visual*>& entries, size_t index, size_t& begin, size_t& end)
{
    const UISquad* squad = SquadOfVisual(entries[index]);
    begin = index;
    end = index + 1;
    // Loose units all report a null squad, so without this return neighbouring ones would be
    // merged into one group.
    if (squad == nullptr)
    {
        return;
    }
    // Only neighbours are compared, so a group is an unbroken run of entries.
    while (begin > 0 && SquadOfVisual(entries[begin - 1]) == squad)
    {
        --begin;
    }
    while (end < entries.size() && SquadOfVisual(entries[end]) == squad)
    {
        ++end;
    }
}
}  // namespace

namespace SubselectionSteps
{
void Step(NewSelectionCL& selection, bool forward)
{
    std::vector<Visual*> entries;
    for (const Visual* visual : selection.GetSelection())
    {
        entries.push_back(const_cast<Visual*>(visual));
    }
    if (entries.empty())
    {
        return;
    }
    int64_t first = -1;
    int64_t last = -1;
    size_t subCount = 0;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        if (selection.GetSubSelection().Contains(entries[i]))
        {
            first = first < 0 ? static_cast<int64_t>(i) : first;
            last = static_cast<int64_t>(i);
            ++subCount;
        }
    }
    const bool partial = subCount < entries.size();
    const int64_t size = static_cast<int64_t>(entries.size());
    // With entries A A B B C and B sub-selected, first is 2 and last is 3: forward lands on 4, the
    // C, and back on 1, which widens to both A. With nothing sub-selected, forward gives 0 and
    // back gives -2, which wraps to the end.
    const int64_t next = forward ? last + 1 : first - 1;
    const bool wrapped = forward ? next >= size : next < 0;
    // The whole selection is offered only while part of it is sub-selected; otherwise the step
    // would stay there for good instead of going on to the first or last group.
    if (wrapped && partial && selection.IsAdvancedSubSelection())
    {
        selection.SubSelect(NewSelectionCL::Visuals(entries));
        return;
    }
    const size_t at = wrapped ? (forward ? 0 : entries.size() - 1) : static_cast<size_t>(next);
    size_t begin = 0;
    size_t end = 0;
    GroupAround(entries, at, begin, end);
    selection.SubSelect(NewSelectionCL::Visuals(entries.data() + begin, end - begin));
}
}  // namespace SubselectionSteps

BindingNextSubselection::BindingNextSubselection(BindingHost* host) : Binding(host)
{
    RefreshHotkeys();
}

void BindingNextSubselection::RefreshHotkeys()
{
    SetHotkey("next_primary_selection");
}

void BindingNextSubselection::Execute(const BindingUpdateContext& context)
{
    NewSelectionCL* selection = GetSelectionKeyQueries().GetSelection();
    if (context.GetLocalPlayer() != nullptr && selection != nullptr)
    {
        SubselectionSteps::Step(*selection, true);
    }
}
