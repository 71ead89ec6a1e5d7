#pragma once

// An ordered list of modifier applications that its owner (the world, an action state, an
// extension) updates: a record whose validator no longer holds is undone and dropped.
// Destroying the list drops its records without undoing them.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "game/gamemod/mod/appliedmodifier.h"

namespace fs
{
class Chunky;
}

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
    // Undoes and drops the first record of that application handle; false when none has it.
    bool Remove(uint32_t handle);
    // Drops every record without undoing it, as destroying the list does.
    void Discard() { m_records.clear(); }

    // Saved games, inside the current data chunk: per record the modifier by the modifier
    // manager's identity, its table's handle, the default validator's duration left and the
    // target. Loading reads every record before it replaces the list (a damaged one throws
    // fs::ByteStream::Exception and changes nothing); a record whose modifier the manager no
    // longer maps is left out (its table left it out too).
    void Save(fs::Chunky& chunky) const;
    void Load(fs::Chunky& chunky);
    // Gives every record that has a validator the one made from it and its duration left.
    void ReplaceValidators(const std::function<std::unique_ptr<ModifierApplier::Validate>(
                               const AppliedModifier&, int32_t left)>& make);
    // Appends the other list's records in their order, leaving it empty.
    void TakeFrom(AppliedModifierList& other);

    size_t GetCount() const { return m_records.size(); }
    const AppliedModifier& GetAt(size_t index) const { return *m_records[index]; }

private:
    std::vector<std::unique_ptr<AppliedModifier>> m_records;
};
