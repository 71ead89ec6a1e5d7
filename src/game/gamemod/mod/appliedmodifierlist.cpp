#include "game/gamemod/mod/appliedmodifierlist.h"

#include "game/gamemod/mod/modifierapplier.h"

void AppliedModifierList::Update()
{
    std::vector<std::unique_ptr<AppliedModifier>> kept;
    kept.reserve(m_records.size());
    for (std::unique_ptr<AppliedModifier>& record : m_records)
    {
        ModifierApplier::Validate* validator = record->GetValidator();
        if (validator != nullptr && validator->IsValid())
        {
            kept.push_back(std::move(record));
        }
        else
        {
            RemoveAppliedModifier(*record);
        }
    }
    m_records = std::move(kept);
}

void AppliedModifierList::Clear()
{
    for (const std::unique_ptr<AppliedModifier>& record : m_records)
    {
        RemoveAppliedModifier(*record);
    }
    m_records.clear();
}
