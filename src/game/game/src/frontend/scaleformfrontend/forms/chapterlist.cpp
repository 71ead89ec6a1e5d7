/*
 * Keeps the entries in one vector that is sorted in place, while each entry carries the index it
 * was added at. The box receives the names in vector order, so a vector position is also a
 * drop-down position, and the two lookups translate between it and the list index. An Add or Clear
 * reaches the box only with the next SortAndShow.
 */
#include "game/game/src/frontend/scaleformfrontend/forms/chapterlist.h"

#include <algorithm>
#include <utility>

#include "game/scaleform/extendedwidgets.h"

namespace
{
// ASCII and Latin-1 capitals to small letters (the multiplication sign stays).
char16_t FoldCase(char16_t c)
{
    // Both ranges lie 0x20 below their small letters, so 0xC9 becomes 0xE9.
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
    {
        return static_cast<char16_t>(c + 0x20);
    }
    return c;
}

bool LessIgnoringCase(const std::u16string& a, const std::u16string& b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char16_t x, char16_t y)
                                        { return FoldCase(x) < FoldCase(y); });
}
}  // namespace

bool CompareChapterEntries(const ChapterListEntry& a, const ChapterListEntry& b)
{
    if (a.custom != b.custom)
    {
        return !a.custom;
    }
    return LessIgnoringCase(a.name, b.name);
}

void ChapterList::Add(std::u16string name, bool custom)
{
    ChapterListEntry entry;
    entry.name = std::move(name);
    // Read before the push, so the first entry gets 0.
    entry.listIndex = static_cast<int32_t>(m_entries.size());
    entry.custom = custom;
    m_entries.push_back(std::move(entry));
}

void ChapterList::SortAndShow()
{
    // Names that differ only in case compare equal and keep their earlier order.
    std::stable_sort(m_entries.begin(), m_entries.end(), CompareChapterEntries);
    if (m_box == nullptr)
    {
        return;
    }
    m_box->Clear();
    for (const ChapterListEntry& entry : m_entries)
    {
        m_box->AddItem(entry.name.c_str(), false);
    }
}

int32_t ChapterList::FindPosition(int32_t listIndex) const
{
    for (size_t position = 0; position < m_entries.size(); ++position)
    {
        if (m_entries[position].listIndex == listIndex)
        {
            return static_cast<int32_t>(position);
        }
    }
    return -1;
}

int32_t ChapterList::ListIndexAt(int32_t position) const
{
    return position >= 0 && static_cast<size_t>(position) < m_entries.size()
               ? m_entries[static_cast<size_t>(position)].listIndex
               : -1;
}
