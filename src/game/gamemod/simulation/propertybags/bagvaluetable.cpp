/*
 * Turns the children of one attribute table into three flat lists, for numbers, integer lists and
 * texts, that are later searched by label. Read fills the lists in tree order and then sorts them
 * and removes repeats. The lookups use binary search and so depend on that last step. Pointers
 * they return point into the lists and do not survive the next Read.
 */
#include "game/gamemod/simulation/propertybags/bagvaluetable.h"

#include <algorithm>

#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"

namespace
{
template <class Entry>
const Entry* FindByName(const std::vector<Entry>& entries, std::string_view name)
{
    const auto at = std::lower_bound(entries.begin(), entries.end(), name,
                                     [](const Entry& entry, std::string_view key)
                                     { return entry.first < key; });
    return at != entries.end() && at->first == name ? &*at : nullptr;
}

template <class Entry>
void SortByName(std::vector<Entry>& entries)
{
    // A repeated label: the later entry wins, as a lookup in the tree finds it.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.first < b.first; });
    // The stable sort keeps equal labels in reading order, so overwriting the last kept entry
    // leaves the latest one. For example b=1, a=2, b=3 sorts to a=2, b=1, b=3 and ends as a=2,
    // b=3.
    std::vector<Entry> unique;
    for (Entry& entry : entries)
    {
        if (!unique.empty() && unique.back().first == entry.first)
        {
            unique.back() = std::move(entry);
        }
        else
        {
            unique.push_back(std::move(entry));
        }
    }
    entries = std::move(unique);
}

// A table whose children are all numbers, as integers; false for anything else.
bool ReadNumberList(AttributesInterface& attributes, std::vector<int32_t>& list)
{
    const size_t count = attributes.GetChildCount();
    // All children are checked before any is read, so a rejected table leaves the list untouched.
    // An empty table passes and gives an empty list.
    for (size_t i = 0; i < count; ++i)
    {
        const AttrNode* child = attributes.GetChild(i);
        if (child == nullptr || child->kind != AttrKind::Number)
        {
            return false;
        }
    }
    list.reserve(count);
    for (size_t i = 0; i < count; ++i)
    {
        int32_t value = 0;
        prop::GetIntAtIndexWithDefault(attributes, i, 0, value);
        list.push_back(value);
    }
    return true;
}
}  // namespace

void BagValueTable::Read(AttributesInterface& attributes)
{
    m_values.clear();
    m_lists.clear();
    m_texts.clear();
    const size_t count = attributes.GetChildCount();
    for (size_t i = 0; i < count; ++i)
    {
        const AttrNode* child = attributes.GetChild(i);
        std::string label;
        if (child == nullptr ||
            !attributes.GetChildLabel(i, label, AttributeTree::kMaxLabelBytes) || label.empty())
        {
            continue;
        }
        if (child->kind == AttrKind::Number)
        {
            float value = 0.0f;
            prop::GetFloatWithDefault(attributes, label, 0.0f, value);
            m_values.emplace_back(label, value);
        }
        else if (child->kind == AttrKind::Bool)
        {
            bool value = false;
            prop::GetBoolWithDefault(attributes, label, false, value);
            // Booleans share the number list as 1 or 0, so Find answers for them too.
            m_values.emplace_back(label, value ? 1.0f : 0.0f);
        }
        else if (child->kind == AttrKind::String)
        {
            std::string text;
            prop::GetStringWithDefault(attributes, label, "", kMaxTextLength, text);
            m_texts.emplace_back(label, std::move(text));
        }
        else if (child->kind == AttrKind::Table)
        {
            attributes.EnterChild(i);
            std::vector<int32_t> list;
            if (ReadNumberList(attributes, list))
            {
                m_lists.emplace_back(label, std::move(list));
            }
            // Must run even when the list was rejected; otherwise the next index would be looked
            // up inside the child table.
            attributes.LeaveTable();
        }
    }
    SortByName(m_values);
    SortByName(m_lists);
    SortByName(m_texts);
}

// On a miss the output keeps its old value, so callers can set a default beforehand.
bool BagValueTable::Find(std::string_view field, float& out) const
{
    const auto* entry = FindByName(m_values, field);
    if (entry == nullptr)
    {
        return false;
    }
    out = entry->second;
    return true;
}

// Null means no such list, while an empty table in the data gives a pointer to an empty list.
const std::vector<int32_t>* BagValueTable::FindList(std::string_view field) const
{
    const auto* entry = FindByName(m_lists, field);
    return entry != nullptr ? &entry->second : nullptr;
}

const std::string* BagValueTable::FindText(std::string_view field) const
{
    const auto* entry = FindByName(m_texts, field);
    return entry != nullptr ? &entry->second : nullptr;
}
