#pragma once

// The chapter drop-down's list: the entries of one race's chapters as the drop-down shows
// them. Each entry keeps the position it was added at (its list index, which the chapter
// selector calls the UI index); showing sorts the entries, built-in chapters before the user's
// own and each group by name, so the drop-down's position and the list index differ. Main
// thread.

#include <cstdint>
#include <string>
#include <vector>

namespace ExtendedWidgets
{
class DropDownBox;
}

struct ChapterListEntry
{
    std::u16string name;
    int32_t listIndex = 0;
    bool custom = false;  // a user chapter
};

// Built-in before custom; within a group by name, ignoring case (ASCII and Latin-1 letters).
bool CompareChapterEntries(const ChapterListEntry& a, const ChapterListEntry& b);

class ChapterList
{
public:
    // The box may be null (a list that shows nowhere); it stays owned by the caller.
    explicit ChapterList(ExtendedWidgets::DropDownBox* box) : m_box(box) {}

    void Clear() { m_entries.clear(); }
    // Appends an entry whose list index is its position now.
    void Add(std::u16string name, bool custom);
    // Sorts the entries (stable, CompareChapterEntries), clears the box and adds every name
    // in the new order.
    void SortAndShow();

    // The drop-down position of the entry with that list index; -1 when none has it.
    int32_t FindPosition(int32_t listIndex) const;
    // The list index of the entry at a drop-down position; -1 outside the list.
    int32_t ListIndexAt(int32_t position) const;
    const std::vector<ChapterListEntry>& GetEntries() const { return m_entries; }
    size_t GetCount() const { return m_entries.size(); }
    ExtendedWidgets::DropDownBox* GetBox() const { return m_box; }

private:
    ExtendedWidgets::DropDownBox* m_box = nullptr;
    std::vector<ChapterListEntry> m_entries;  // in drop-down order once shown
};
