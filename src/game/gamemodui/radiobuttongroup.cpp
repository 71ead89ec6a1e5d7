/*
 * Keeps a set of toggle buttons in which at most one is on, and sets state-dependent tooltips on
 * widgets. A click reaches OnButtonClicked, which turns the button into its position and calls
 * Select; Select updates the toggles and then tells the change handler. Code that selects directly
 * takes the same path, so the handler hears of both.
 */
#include "game/gamemodui/radiobuttongroup.h"

#include "engine/localizer/localizer.h"
#include "engine/localizer/locstring.h"
#include "game/scaleform/sfwidget.h"

namespace
{
constexpr uint32_t kTooltipState0 = 9098315;
constexpr uint32_t kTooltipState1 = 9150132;
constexpr uint32_t kTooltipFlagged = 9098317;
constexpr uint32_t kTooltipUnflagged = 9098318;
// The tooltip number of a widget that shows its texts, and of one without a tooltip.
constexpr int32_t kTooltipShown = 0;
constexpr int32_t kTooltipNone = -1;
}  // namespace

std::unique_ptr<RadioButtonGroup> RadioButtonGroup::Create(
    const std::vector<std::string>& clipPaths, SFMovie* owner)
{
    std::unique_ptr<RadioButtonGroup> group(new RadioButtonGroup());
    group->m_buttons.reserve(clipPaths.size());
    for (const std::string& path : clipPaths)
    {
        auto button = std::make_unique<ExtendedWidgets::CustomButton>(path.c_str(), owner);
        // The delegate keeps the group's raw address, which stays valid when the unique_ptr is
        // moved because the group itself lives on the heap.
        button->SetReleaseDelegate({group.get(), &RadioButtonGroup::OnButtonClicked});
        group->m_buttons.push_back(std::move(button));
    }
    return group;
}

void RadioButtonGroup::Select(int32_t index)
{
    // Selecting the current index again does nothing, so the handler runs only on a real change.
    if (index == m_selected)
    {
        return;
    }
    // Stored before the handler runs, so a nested Select with the same index returns at once.
    m_selected = index;
    for (size_t position = 0; position < m_buttons.size(); ++position)
    {
        // An index that matches no position, such as -1, turns every button off.
        m_buttons[position]->SetToggledOn(static_cast<int32_t>(position) == index);
    }
    if (m_onChange)
    {
        m_onChange(this, index);
    }
}

ExtendedWidgets::CustomButton* RadioButtonGroup::GetButton(size_t index) const
{
    return index < m_buttons.size() ? m_buttons[index].get() : nullptr;
}

void RadioButtonGroup::OnButtonClicked(ExtendedWidgets::CustomButton* button)
{
    for (size_t position = 0; position < m_buttons.size(); ++position)
    {
        // Matched by address; a button outside the group changes nothing.
        if (m_buttons[position].get() == button)
        {
            Select(static_cast<int32_t>(position));
            return;
        }
    }
}

std::unique_ptr<RadioButtonGroup> MakeTwoOptionRadioGroup(SFMovie* panel, const char* firstPath,
                                                          const char* secondPath)
{
    // A null path becomes an empty one, since a std::string must not be built from a null pointer.
    std::unique_ptr<RadioButtonGroup> group = RadioButtonGroup::Create(
        {firstPath != nullptr ? firstPath : "", secondPath != nullptr ? secondPath : ""}, panel);
    // Runs before the caller receives the group, so a handler installed afterwards is not told of
    // this first selection.
    group->Select(0);
    return group;
}

// States 0 and 1 have a text each, while 2 and 3 share a pair chosen by `flag`. `clearForState0`
// matters for state 0 alone, and any other state leaves the widget's tooltip as it was.
void SetStateTooltip(SFWidget& widget, int32_t state, bool flag, bool clearForState0)
{
    uint32_t textId = 0;
    switch (state)
    {
    case 0:
        if (clearForState0)
        {
            widget.SetTooltipNumber(kTooltipNone);
            return;
        }
        textId = kTooltipState0;
        break;
    case 1:
        textId = kTooltipState1;
        break;
    case 2:
    case 3:
        textId = flag ? kTooltipFlagged : kTooltipUnflagged;
        break;
    default:
        return;
    }
    const LocString body = Localizer::GetString(textId);
    widget.SetTooltipInfo(kTooltipShown, nullptr, body.GetText().c_str(), nullptr, nullptr);
}
