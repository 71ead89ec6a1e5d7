/*
 * Keeps the entries and the selection on the game's side and mirrors them into a movie widget.
 * AddItem and Clear change only the local list until Refresh sends it, while selections made here
 * go to the widget at once and choices made there come back through OnSelectItem.
 */
#include "game/game/src/frontend/scaleformfrontend/fehelper/dropdownlist.h"

#include <utility>

#include "game/scaleform/extendedwidgets.h"

namespace
{
// The widget's two style flags.
constexpr int32_t kStyleOption = 1;
constexpr bool kStyleFlag = true;
}  // namespace

DropDownList::DropDownList(SFMovie* movie, const char* clipPath)
    : m_box(
          std::make_unique<ExtendedWidgets::DropDownBox>(movie, clipPath, kStyleOption, kStyleFlag))
{
    // The delegate holds the plain `this` pointer, so the object must stay at its address while
    // the widget can call it.
    m_box->SetSelectHandler(fastdelegate::MakeDelegate(this, &DropDownList::OnSelectItem));
}

// Defined here because the header only forward-declares DropDownBox, and unique_ptr needs the
// complete type to delete it.
DropDownList::~DropDownList() = default;

void DropDownList::AddItem(std::u16string_view text, int32_t value)
{
    Item item;
    item.text = std::u16string(text);
    item.value = value;
    item.index = static_cast<int32_t>(m_items.size());
    m_items.push_back(std::move(item));
}

void DropDownList::Clear()
{
    m_items.clear();
    m_selected = -1;
}

void DropDownList::Refresh()
{
    m_box->Clear();
    for (const Item& item : m_items)
    {
        m_box->AddItem(item.text.c_str(), false);
    }
    if (m_selected >= 0)
    {
        m_box->SelectItem(m_selected);
    }
}

bool DropDownList::SelectByValue(int32_t value)
{
    for (const Item& item : m_items)
    {
        if (item.value == value)
        {
            return SelectByIndex(item.index);
        }
    }
    return false;
}

bool DropDownList::SelectByIndex(int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_items.size())
    {
        return false;
    }
    m_selected = index;
    m_box->SelectItem(index);
    return true;
}

const DropDownList::Item* DropDownList::GetSelectedItem() const
{
    // The pointer leads into m_items, so a later AddItem or Clear can invalidate it.
    return m_selected >= 0 ? &m_items[static_cast<size_t>(m_selected)] : nullptr;
}

void DropDownList::OnSelectItem(ExtendedWidgets::DropDownBox* /*box*/, int32_t position)
{
    // The position comes from the movie: only one inside the list is taken.
    if (position < 0 || static_cast<size_t>(position) >= m_items.size())
    {
        return;
    }
    m_selected = position;
    if (m_onChange)
    {
        const Item item = m_items[static_cast<size_t>(position)];  // the delegate may clear
        m_onChange(this, item);
    }
}
