/*
 * Keeps a list of planet names, one per execution of the event, and carries it through the Lua
 * profile, the binary save and the sync checksum. LoadProfile and ReadBinary both append to that
 * list, so restoring into an event that already has entries raises its counts.
 */
#include "game/gamemod/campaign/campaignevent.h"

#include <string>

#include "engine/filesystem/bytestream.h"
#include "engine/filesystem/bytestreamadapter.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/campaign/campaigndataloading.h"
#include "game/gamemod/campaign/campaignquest.h"
#include "game/gamemod/campaign/campaignutil.h"

CampaignEvent::CampaignEvent(const char* path)
{
    const char* source = path != nullptr ? path : "";
    SetCampaignText(m_SourcePath, source);
    GetFileBaseName(source, m_Id);
}

CampaignEvent::~CampaignEvent() = default;

void CampaignEvent::LoadProfile(Velloc& state)
{
    ReadStringValues(state, "planets_executed_on", m_PlanetsExecutedOn);
}

void CampaignEvent::WriteBinary(fs::ByteStreamAdapter& out) const
{
    // Version, count and names must stay in the order in which ReadBinary takes them.
    out.WriteInt32(kBinaryVersion);
    out.WriteInt32(static_cast<int32_t>(m_PlanetsExecutedOn.size()));
    for (const CampaignText& name : m_PlanetsExecutedOn)
    {
        out.WriteString(CampaignTextView(name));
    }
}

bool CampaignEvent::ReadBinary(fs::ByteStreamAdapter& in)
{
    try
    {
        const int32_t version = in.ReadInt32();
        const int32_t count = in.ReadInt32();
        // Every name takes at least its 4-byte length.
        if (version != kBinaryVersion || count < 0 ||
            static_cast<uint64_t>(count) > in.GetStream().Remaining() / 4)
        {
            // Refused before anything is allocated: with 40 bytes left at most 10 names can
            // follow, so a count of 11 ends here.
            return false;
        }
        // Filled aside first, so a stream that ends midway through the names throws before
        // m_PlanetsExecutedOn changes.
        std::vector<CampaignText> names(static_cast<size_t>(count));
        for (CampaignText& name : names)
        {
            in.ReadString(name.data(), name.size());
        }
        m_PlanetsExecutedOn.insert(m_PlanetsExecutedOn.end(), names.begin(), names.end());
        return true;
    }
    catch (const fs::ByteStream::Exception&)
    {
        return false;
    }
}

void CampaignEvent::AddToChecksum(CRCBlock& block) const
{
    static const Dictionary::Key s_count = keyedCRCEntry::s_dictionary.GetKey("Count");
    AddCRCComment(block, m_Id.data());
    AddCRCValue(block, s_count, static_cast<uint32_t>(m_PlanetsExecutedOn.size()));
    for (const CampaignText& name : m_PlanetsExecutedOn)
    {
        AddStringCRCEntry(name.data(), block);
    }
}

void CampaignEvent::AddExecution(const char* planetName)
{
    // A null name is still recorded, as an empty entry that CountExecutions can't be asked for.
    SetCampaignText(m_PlanetsExecutedOn.emplace_back(), planetName != nullptr ? planetName : "");
}

int32_t CampaignEvent::CountExecutions(const char* planetName) const
{
    if (planetName == nullptr || planetName[0] == '\0')
    {
        // Not a count: -1 tells an unusable name from a planet with 0 executions.
        return -1;
    }
    int32_t count = 0;
    for (const CampaignText& name : m_PlanetsExecutedOn)
    {
        if (CampaignNameEquals(CampaignTextView(name), planetName))
        {
            ++count;
        }
    }
    return count;
}
