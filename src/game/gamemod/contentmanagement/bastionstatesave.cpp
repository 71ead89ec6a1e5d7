// The survival state's payload of "Bastion.sav" (its form is described in bastionstate.h).

#include <string>

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/filesystem/bytestream.h"
#include "engine/filesystem/bytestreamadapter.h"
#include "game/gamemod/contentmanagement/bastionstate.h"

// DeserializeOrThrow reads these fields in exactly this order and width, so a change to one needs
// the same change to the other.
void BastionState::Serialize(fs::ByteStreamAdapter& out) const
{
    out.WriteUInt32(kVersion);
    out.WriteUInt32(static_cast<uint32_t>(m_heroes.size()));
    for (const std::unique_ptr<BastionHeroRecord>& hero : m_heroes)
    {
        const PropertyBagGroup* blueprint = hero->GetBlueprint();
        // A hero without a blueprint still writes its record, under an empty name, to match the
        // count written above; the load reads past it.
        out.WriteString(blueprint != nullptr ? std::string_view(blueprint->GetFilename())
                                             : std::string_view());
        hero->Serialize(out);
    }
    out.WriteInt32(m_totalExperience);
    out.WriteInt32(m_bestWave);
    out.WriteInt64(m_bestScore);
}

bool BastionState::Deserialize(fs::ByteStreamAdapter& in)
{
    try
    {
        DeserializeOrThrow(in);
        return true;
    }
    catch (const fs::ByteStream::Exception&)
    {
        // The exception can come after some heroes were already overwritten, so everything is
        // rebuilt rather than left half loaded.
        ResetProgress();
        return false;
    }
}

void BastionState::DeserializeOrThrow(fs::ByteStreamAdapter& in)
{
    for (int32_t row = 0; row < GetHeroCount(); ++row)
    {
        // These rows hold what was granted for the records' earlier levels. They are emptied so
        // that the grant below reflects the loaded ones.
        ClearInventoryRow(row);
    }
    const uint32_t version = in.ReadUInt32();
    if (version > kVersion)
    {
        throw fs::ByteStream::Exception("BastionState: version " + std::to_string(version) +
                                        " is newer than " + std::to_string(kVersion));
    }
    const uint32_t count = in.ReadUInt32();
    // The count is checked before the loop so that a damaged value cannot drive billions of reads.
    if (count > kMaxSavedHeroes)
    {
        throw fs::ByteStream::Exception("BastionState: " + std::to_string(count) + " heroes");
    }
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    for (uint32_t i = 0; i < count; ++i)
    {
        std::string name;
        in.ReadString(name, kMaxNameLength);
        const PropertyBagGroup* blueprint =
            !name.empty() && groups != nullptr ? groups->GetGroup(name) : nullptr;
        // An empty or unknown name gives a null blueprint, then row -1, then a null record, so one
        // test covers all these cases.
        BastionHeroRecord* hero = GetHeroRecord(FindHeroRow(blueprint));
        if (hero == nullptr)
        {
            BastionHeroRecord scratch;  // an unknown hero: read past it
            // The payload stores no size per hero, so the record has to be parsed for the next
            // name to be read from the right place.
            scratch.Deserialize(in);
            continue;
        }
        // Loading into the existing record keeps its address, so m_selectedHero stays valid.
        hero->Deserialize(in);
        // This must follow the record's load, because the grant reads its level, prestige and worn
        // slots.
        GrantStartingWargear(blueprint);
    }
    m_totalExperience = in.ReadInt32();
    m_bestWave = in.ReadInt32();
    m_bestScore = in.ReadInt64();
}
