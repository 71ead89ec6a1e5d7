#pragma once

// An ordered list of modifier applications that its owner (the world, an action state, an
// extension) updates: a record whose validator no longer holds is undone and dropped.
// Destroying the list drops its records without undoing them.

#include <cstddef>
#include <memory>
#include <vector>

#include "game/gamemod/mod/appliedmodifier.h"

class AppliedModifierList
{
public:
    AppliedModifierList() = default;
    AppliedModifierList(const AppliedModifierList&) = delete;
    AppliedModifierList& operator=(const AppliedModifierList&) = delete;

    void Add(std::unique_ptr<AppliedModifier> record) { m_records.push_back(std::move(record)); }
    // Asks every record's validator in order; those that answer false are undone and dropped.
    void Update();
    // Undoes and drops every record.
    void Clear();
    // Drops every record without undoing it, as destroying the list does.
    void Discard() { m_records.clear(); }

    size_t GetCount() const { return m_records.size(); }
    const AppliedModifier& GetAt(size_t index) const { return *m_records[index]; }

private:
    std::vector<std::unique_ptr<AppliedModifier>> m_records;
};
