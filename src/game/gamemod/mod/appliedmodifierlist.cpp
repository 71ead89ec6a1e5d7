/*
 * Keeps applied modifiers in order and pairs the end of an application with RemoveAppliedModifier,
 * which runs while the record still exists. Update lets the validators decide, while Clear and
 * Remove end records outright. Save and Load carry the records through a chunk as plain data, so a
 * loaded record starts with the default validator and ReplaceValidators can then swap in another
 * that continues from the duration left.
 */
#include "game/gamemod/mod/appliedmodifierlist.h"

#include "engine/base/bytereader.h"
#include "engine/base/bytewriter.h"
#include "engine/filesystem/chunky.h"
#include "game/gamemod/mod/modifierapplier.h"
#include "game/gamemod/simulation/modifiers/modifiermanager.h"

namespace
{
// Upper limit Load accepts for one packed target; it has to grow if PackTarget ever writes more.
constexpr size_t kMaxPackedTarget = 64;
// Identity, handle, validator flag, duration, target size.
constexpr uint64_t kFixedRecordBytes = 4 + 4 + 1 + 4 + 4;
}  // namespace

void AppliedModifierList::Update()
{
    // Survivors move to a second vector, which keeps their order. Until the final assignment
    // m_records holds emptied pointers, so nothing called from this loop may add to, remove from
    // or walk this list.
    std::vector<std::unique_ptr<AppliedModifier>> kept;
    kept.reserve(m_records.size());
    for (std::unique_ptr<AppliedModifier>& record : m_records)
    {
        ModifierApplier::Validate* validator = record->GetValidator();
        // A record without a validator counts as expired and goes at the first Update.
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

bool AppliedModifierList::Remove(uint32_t handle)
{
    for (auto it = m_records.begin(); it != m_records.end(); ++it)
    {
        if ((*it)->GetHandle() == handle)
        {
            RemoveAppliedModifier(**it);
            // The erase invalidates the iterator, so the loop has to end here; a later record with
            // the same handle stays.
            m_records.erase(it);
            return true;
        }
    }
    return false;
}

void AppliedModifierList::ReplaceValidators(
    const std::function<std::unique_ptr<ModifierApplier::Validate>(const AppliedModifier&,
                                                                   int32_t left)>& make)
{
    for (const std::unique_ptr<AppliedModifier>& record : m_records)
    {
        if (const ModifierApplier::Validate* validator = record->GetValidator())
        {
            // The old validator lives until make has returned, so its duration can still be read.
            // A null result makes the next Update drop the record.
            record->SetValidator(make(*record, validator->GetDuration()));
        }
    }
}

void AppliedModifierList::TakeFrom(AppliedModifierList& other)
{
    for (std::unique_ptr<AppliedModifier>& record : other.m_records)
    {
        m_records.push_back(std::move(record));
    }
    // The moves leave null pointers behind, which must not stay in the other list.
    other.m_records.clear();
}

void AppliedModifierList::Save(fs::Chunky& chunky) const
{
    const ModifierManager* manager = ModifierManager::Instance();
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteUInt32(static_cast<uint32_t>(m_records.size()));
    for (const std::unique_ptr<AppliedModifier>& record : m_records)
    {
        out.WriteUInt32(manager != nullptr ? manager->GetIdentity(record->GetModifier()) : 0);
        out.WriteUInt32(record->GetHandle());
        const ModifierApplier::Validate* validator = record->GetValidator();
        out.WriteBool(validator != nullptr);
        // A missing validator writes 0, the same as an unlimited duration; the flag before it
        // tells the two apart.
        out.WriteInt32(validator != nullptr ? validator->GetDuration() : 0);
        // Packed into a buffer first because the size has to precede the bytes.
        std::vector<uint8_t> target;
        base::ByteWriter writer(target);
        record->GetTarget().PackTarget(writer);
        out.WriteUInt32(static_cast<uint32_t>(target.size()));
        out.WriteBytes(target.data(), target.size());
    }
}

void AppliedModifierList::Load(fs::Chunky& chunky)
{
    const ModifierManager* manager = ModifierManager::Instance();
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    const uint32_t count = chunky.ReadCount(kFixedRecordBytes, "applied modifiers");
    std::vector<std::unique_ptr<AppliedModifier>> records;
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t identity = in.ReadUInt32();
        const uint32_t handle = in.ReadUInt32();
        const bool hasValidator = in.ReadBool();
        const int32_t duration = in.ReadInt32();
        const uint32_t targetSize = in.ReadUInt32();
        // Checked before the buffer is allocated, so a damaged size can't ask for a huge one.
        if (targetSize > kMaxPackedTarget)
        {
            throw fs::Chunky::Exception("applied modifier: target too long");
        }
        std::vector<uint8_t> packed(targetSize);
        in.ReadBytes(packed.data(), packed.size());
        base::ByteReader reader(packed);
        Target target;
        if (!target.UnpackTarget(reader))
        {
            throw fs::Chunky::Exception("applied modifier: damaged target");
        }
        const Modifier* modifier =
            manager != nullptr ? manager->FindModifierByLoadID(identity) : nullptr;
        if (modifier == nullptr)
        {
            // Skipped only after the whole record has been read, so the stream already stands at
            // the next one.
            continue;
        }
        auto record = std::make_unique<AppliedModifier>(target, modifier, handle, duration);
        if (!hasValidator)
        {
            // The constructor always makes a validator, so its absence has to be restored by hand.
            record->SetValidator(nullptr);
        }
        records.push_back(std::move(record));
    }
    // The previous records are freed here without being undone.
    m_records = std::move(records);
}
