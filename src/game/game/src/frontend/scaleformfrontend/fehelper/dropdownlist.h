#pragma once

// A drop-down list of a movie with a value behind each entry: the extended drop-down widget
// at a clip path and the entries (text, value and the entry's index, its position when
// added). The widget shows the entries once Refresh sends them; a choice in the widget
// selects the entry and calls the change delegate. Main thread.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/fastdelegate.h"

class SFMovie;
namespace ExtendedWidgets
{
class DropDownBox;
}

class DropDownList
{
public:
    struct Item
    {
        std::u16string text;
        int32_t value = 0;
        int32_t index = 0;
    };
    // The list and the entry chosen in the widget.
    using ChangeDelegate = fastdelegate::FastDelegate<void(DropDownList* list, const Item& item)>;

    // The widget at the movie's clip path, both style flags set.
    DropDownList(SFMovie* movie, const char* clipPath);
    ~DropDownList();
    DropDownList(const DropDownList&) = delete;
    DropDownList& operator=(const DropDownList&) = delete;

    // Appends an entry; its index is the number of entries before it.
    void AddItem(std::u16string_view text, int32_t value);
    // Removes every entry; nothing is selected then.
    void Clear();
    // Sends the entries to the widget and selects the selected one there.
    void Refresh();
    // Selects the first entry with the value (in the widget too); false, the selection
    // unchanged, when no entry has it.
    bool SelectByValue(int32_t value);
    // Selects the entry at that index; false outside the list.
    bool SelectByIndex(int32_t index);

    // The selected entry's index, -1 when none is selected; its entry, null then.
    int32_t GetSelectedIndex() const { return m_selected; }
    const Item* GetSelectedItem() const;
    const std::vector<Item>& GetItems() const { return m_items; }
    ExtendedWidgets::DropDownBox* GetBox() const { return m_box.get(); }
    void SetChangeDelegate(ChangeDelegate onChange) { m_onChange = onChange; }

private:
    void OnSelectItem(ExtendedWidgets::DropDownBox* box, int32_t position);

    std::unique_ptr<ExtendedWidgets::DropDownBox> m_box;
    std::vector<Item> m_items;
    int32_t m_selected = -1;
    ChangeDelegate m_onChange;
};
