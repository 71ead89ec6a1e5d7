// The campaign state inside a saved game: the "CAMS" chunk of the application's data holds
// one framed state record of the current state, or a zero payload length when no campaign is
// current. A saved game written before the campaign was kept holds an empty chunk.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/filesystem/bytestream.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/campaign/campaignstate.h"
#include "game/gamemod/campaign/campaigntrace.h"

void CampaignManager::WriteState(fs::Chunky& chunky, const CampaignState* state)
{
    if (state == nullptr)
    {
        chunky.GetAdapter().WriteUInt32(0);
    }
    else
    {
        WriteStateRecord(*state, chunky.GetStream());
    }
    m_StateChanged = false;
}

std::unique_ptr<CampaignState> CampaignManager::LoadState(fs::Chunky& chunky,
                                                          bool summaryOnly) const
{
    const fs::Chunky::ChunkHeader* chunk = chunky.GetCurrentChunk();
    fs::ByteStream& stream = chunky.GetStream();
    if (chunk == nullptr || chunk->IsFolder() || stream.Tell() >= chunk->GetSize())
    {
        return nullptr;
    }
    const uint64_t left = chunk->GetSize() - stream.Tell();
    if (left > kMaxSaveFileSize)
    {
        CampaignTracef(
            "CampaignManager - The saved game's campaign state is too large (%llu bytes)",
            static_cast<unsigned long long>(left));
        return nullptr;
    }
    // The record is read from a copy of the chunk's bytes, so that it can never read on into
    // the chunks after it.
    std::vector<uint8_t> bytes(static_cast<size_t>(left));
    stream.ReadExact(bytes.data(), bytes.size());
    if (bytes.size() >= 4 && bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 0 && bytes[3] == 0)
    {
        return nullptr;  // no campaign was current
    }
    fs::RamStream record;
    record.Attach(bytes.data(), bytes.size());
    std::unique_ptr<CampaignState> state = ReadStateRecord(record, summaryOnly);
    if (state == nullptr)
    {
        CampaignTracef("CampaignManager - The saved game's campaign state is refused");
    }
    return state;
}

void CampaignManager::SetLoadedState(std::unique_ptr<CampaignState> state, const char* streamName)
{
    const char* name = streamName != nullptr ? streamName : "";
    if (state == nullptr)
    {
        CampaignTracef("CampaignManager - No campaign state in saved game '%s'", name);
        return;
    }
    // The current slot keeps its file and its saving rule; only its state is replaced. A
    // listed slot that shares the current state follows it.
    CampaignState* previous = m_Current.state;
    m_Current.state = state.release();
    for (CampaignSaveSlot& slot : m_Slots)
    {
        if (previous != nullptr && slot.state == previous)
        {
            slot.state = m_Current.state;
        }
    }
    delete previous;
    m_StateChanged = false;
    CampaignTracef("CampaignManager - Loaded the campaign state of saved game '%s'", name);
}

void CampaignState::PrepareLoad()
{
    // The wargear dropped in the mission being left belongs to it; the saved game brings the
    // mission's own.
    m_DroppedThisDeployment.clear();
}
