#include "game/game/src/app/appdata.h"

#include <algorithm>
#include <array>

#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "engine/util/random.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/gameengine/savedgames.h"
#include "game/gameengine/worldmanager.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/campaign/campaignstate.h"

namespace
{
constexpr size_t kCopyPiece = 4096;

// Copies the chunk the reader has just entered (whose header is `header`) into the writer,
// children and payload bytes alike.
void CopyEnteredChunk(fs::Chunky& reader, const fs::Chunky::ChunkHeader& header, fs::Chunky& writer)
{
    if (header.IsFolder())
    {
        writer.WriteFolderChunkName(header.GetId(), header.GetVersion(), header.GetName());
        fs::Chunky::ChunkHeader next;
        while (reader.PeekNextChunk(next))
        {
            const fs::Chunky::ChunkHeader entered =
                next.IsFolder() ? reader.ReadFolderChunk(next.GetId(), next.GetVersion())
                                : reader.ReadDataChunk(next.GetId(), next.GetVersion());
            CopyEnteredChunk(reader, entered, writer);
            reader.PopChunk();
        }
    }
    else
    {
        writer.WriteDataChunk(header.GetId(), header.GetVersion(), header.GetMinReaderVersion(),
                              header.GetName());
        std::array<uint8_t, kCopyPiece> piece{};
        size_t left = header.GetSize();
        while (left > 0)
        {
            const size_t size = std::min(left, piece.size());
            reader.GetStream().ReadExact(piece.data(), size);
            writer.GetStream().WriteExact(piece.data(), size);
            left -= size;
        }
    }
    writer.PopChunk();
}
}  // namespace

AppData::AppData(GameInfo& current) : m_current(current) {}

AppData::~AppData() = default;

void AppData::SaveAppData(fs::Chunky& chunky)
{
    chunky.WriteFolderChunk("APPD", kAppDataVersion);
    chunky.WriteFolderChunk("CAMP", kAppDataVersion);
    chunky.WriteDataChunk("CAMS", kAppDataVersion);
    if (CampaignManager* manager = CampaignManager::Instance())
    {
        manager->WriteState(chunky, manager->GetCurrentState());
    }
    else
    {
        chunky.GetAdapter().WriteUInt32(0);  // no campaign is current
    }
    chunky.PopChunk();
    chunky.PopChunk();
    chunky.WriteFolderChunk("GINF", kAppDataVersion);
    m_current.Write(chunky);
    chunky.PopChunk();
    chunky.PopChunk();
}

void AppData::PeekAppData(fs::Chunky& chunky)
{
    chunky.ReadFolderChunk("APPD", kAppDataVersion);
    fs::Chunky::ChunkHeader next;
    if (chunky.PeekNextChunk(next) && next.GetId() == fs::ChunkId("CAMP"))
    {
        chunky.SkipNextChunk();
    }
    chunky.ReadFolderChunk("GINF", kAppDataVersion);
    GameInfo saved;
    saved.Read(chunky);
    chunky.PopChunk();
    chunky.PopChunk();
    // A replay played on over a saved game of its match stays a playback.
    if (m_current.GetGameType() != GT_PLAYBACK)
    {
        m_current.SetGameType(saved.GetGameType());
    }
    const size_t count = std::min(m_current.GetPlayerCount(), saved.GetPlayerCount());
    for (size_t i = 0; i < count; ++i)
    {
        GameInfo::PlayerInfo& player = m_current.GetPlayer(i);
        if (player.kind != GameInfo::Open)
        {
            player.playerId = saved.GetPlayer(i).playerId;
        }
    }
}

void AppData::LoadAppData(fs::Chunky& chunky, bool skip)
{
    chunky.ReadFolderChunk("APPD", kAppDataVersion);
    chunky.ReadFolderChunk("CAMP", kAppDataVersion);
    const fs::Chunky::ChunkHeader campaign = chunky.ReadDataChunk("CAMS", kAppDataVersion);
    // A full read of the state sets the campaign generator to the saved one; a load that fails
    // afterwards gives it back.
    CampaignManager* manager = CampaignManager::Instance();
    Random* random = manager != nullptr ? manager->GetRandom() : nullptr;
    const uint32_t seed = random != nullptr ? random->GetSeed() : 0;
    const uint32_t index = random != nullptr ? random->GetIndex() : 0;
    std::unique_ptr<CampaignState> state;
    try
    {
        state = ReadCampaignState(chunky, campaign.GetSize(), skip);
        chunky.PopChunk();
        chunky.PopChunk();
        chunky.ReadFolderChunk("GINF", kAppDataVersion);
        if (!skip && m_target != nullptr)
        {
            m_target->Read(chunky);
            for (size_t i = 0; i < m_target->GetPlayerCount(); ++i)
            {
                GameInfo::PlayerInfo& player = m_target->GetPlayer(i);
                if (player.kind != GameInfo::Open)
                {
                    player.ready = true;
                    player.stationAddress = 0;
                }
            }
        }
        chunky.PopChunk();
        chunky.PopChunk();
    }
    catch (...)
    {
        if (random != nullptr)
        {
            random->SetSeed(seed);
            random->SetIndex(index);
        }
        throw;
    }
    // Only a load that read whole replaces the running campaign.
    if (state != nullptr)
    {
        if (manager->GetCurrentState() != nullptr)
        {
            manager->GetCurrentState()->PrepareLoad();
        }
        manager->SetLoadedState(std::move(state), m_readPath.c_str());
    }
}

std::unique_ptr<CampaignState> AppData::ReadCampaignState(fs::Chunky& chunky, uint32_t chunkSize,
                                                          bool skip)
{
    const CampaignManager* manager = CampaignManager::Instance();
    if (manager == nullptr)
    {
        return nullptr;  // nothing to load the campaign into, nor to read it with
    }
    // An empty chunk (a save made before the campaign was kept) or a zero payload length (no
    // campaign was current) holds no state; anything else must read as one.
    bool holdsState = chunkSize != 0;
    if (holdsState)
    {
        holdsState = chunky.GetAdapter().ReadUInt32() != 0;
        chunky.GetStream().Seek(0);
    }
    if (!holdsState)
    {
        return nullptr;
    }
    // A skipped chunk is still read (the summary only), so that a test load refuses a save
    // whose campaign could not be loaded.
    std::unique_ptr<CampaignState> state = manager->LoadState(chunky, skip);
    if (state == nullptr)
    {
        throw fs::Chunky::Exception("the saved game's campaign state is refused");
    }
    if (skip)
    {
        state.reset();
    }
    return state;
}

void AppData::SetScenario(const ScenarioInfo& scenario)
{
    if (m_target != nullptr)
    {
        m_target->SetScenario(scenario);
    }
}

void AppData::SaveAppState(fs::Chunky& chunky, bool skip)
{
    if (skip)
    {
        return;
    }
    chunky.WriteFolderChunk("APST", kAppStateVersion);
    // The scripting system's state: none is kept outside a running scenario script.
    chunky.WriteFolderChunk("VESK", kScriptStateVersion);
    chunky.PopChunk();
    chunky.PopChunk();
}

void AppData::LoadAppState(fs::Chunky& chunky, bool skip)
{
    if (skip)
    {
        return;
    }
    chunky.ReadFolderChunk("APST", kAppStateVersion);
    const fs::Chunky::ChunkHeader header = chunky.ReadFolderChunk("VESK", kScriptStateVersion);
    auto stream = std::make_unique<fs::RamStream>();
    if (!stream->Open(kCopyPiece))
    {
        throw fs::Chunky::Exception("no memory for the scripting state");
    }
    {
        fs::Chunky writer(*stream);
        CopyEnteredChunk(chunky, header, writer);
    }
    chunky.PopChunk();
    chunky.PopChunk();
    stream->Seek(0);
    // Only a complete copy replaces the one held.
    ReleaseHeldState();
    m_heldReader = std::make_unique<fs::Chunky>(*stream);
    m_heldStream = std::move(stream);
}

void AppData::ReleaseHeldState()
{
    m_heldReader.reset();
    m_heldStream.reset();
}

AppData::HeaderResult AppData::ReadSavedGameHeader(const std::string& path, GameInfo& target)
{
    m_target = &target;
    m_readPath = path;
    target.SetLoadResult(GameInfo::kLoadOk);
    const bool read = SavedGames::ReadSavedGame(
        path, [this](fs::Chunky& chunky, bool skip) { LoadAppData(chunky, skip); },
        [this](const ScenarioInfo& scenario) { SetScenario(scenario); });
    m_target = nullptr;
    m_readPath.clear();
    if (read)
    {
        return kHeaderRead;
    }
    return target.GetLoadResult() != GameInfo::kLoadOk ? kHeaderBadMatchDescription : kHeaderFailed;
}

bool AppData::ReadMidMissionSave(fs::Chunky& chunky, std::string* failure)
{
    return WorldManager::TestLoadSave(
        chunky, [this](fs::Chunky& reader, bool skip) { LoadAppData(reader, skip); }, failure);
}
