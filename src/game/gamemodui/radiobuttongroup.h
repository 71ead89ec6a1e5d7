#pragma once

// Radio buttons over the movie's custom buttons: one button per clip path, at most one of them
// checked; a click on a button selects its position. The options panel shows its two-way
// settings this way. Also the tooltip a state widget shows. Main thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/fastdelegate.h"
#include "game/scaleform/extendedwidgets.h"

class SFMovie;
class SFWidget;

class RadioButtonGroup
{
public:
    // The group and the index just selected.
    using ChangeDelegate = fastdelegate::FastDelegate<void(RadioButtonGroup*, int32_t)>;

    // One button per path, in order, none selected (-1). The owner movie outlives the group.
    static std::unique_ptr<RadioButtonGroup> Create(const std::vector<std::string>& clipPaths,
                                                    SFMovie* owner);
    RadioButtonGroup(const RadioButtonGroup&) = delete;
    RadioButtonGroup& operator=(const RadioButtonGroup&) = delete;

    // Nothing for the index already selected. Otherwise the index is kept, the button at that
    // position is checked and every other unchecked (all of them for an index outside the
    // group), then the change delegate hears it.
    void Select(int32_t index);
    int32_t GetSelected() const { return m_selected; }
    void SetChangeDelegate(ChangeDelegate delegate) { m_onChange = delegate; }

    size_t GetButtonCount() const { return m_buttons.size(); }
    // Null for an index outside the group.
    ExtendedWidgets::CustomButton* GetButton(size_t index) const;

private:
    RadioButtonGroup() = default;
    void OnButtonClicked(ExtendedWidgets::CustomButton* button);

    std::vector<std::unique_ptr<ExtendedWidgets::CustomButton>> m_buttons;
    ChangeDelegate m_onChange;
    int32_t m_selected = -1;
};

// A group of the two buttons with the first selected.
std::unique_ptr<RadioButtonGroup> MakeTwoOptionRadioGroup(SFMovie* panel, const char* firstPath,
                                                          const char* secondPath);

// The tooltip body of a widget by state: 0 text 9098315 (or no tooltip with `clearForState0`),
// 1 text 9150132, 2 and 3 text 9098317 with `flag` and 9098318 without; other states change
// nothing.
void SetStateTooltip(SFWidget& widget, int32_t state, bool flag, bool clearForState0);
