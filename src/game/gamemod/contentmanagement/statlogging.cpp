#include "game/gamemod/contentmanagement/statlogging.h"

#include <iterator>
#include <string>
#include <utility>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/bytestreamadapter.h"
#include "engine/filesystem/chunky.h"
#include "game/gamemod/simulation/events/modgameevents.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/healthext.h"

namespace
{
constexpr fs::ChunkId kInternalChunk("STLI");
}  // namespace

namespace
{
constexpr fs::ChunkId kRecordsChunk("STLD");
constexpr uint32_t kRecordsVersion = 1;
constexpr uint32_t kFirstInternalVersion = 2001;  // an empty folder
// The least bytes of one saved death, production and tally (strings at their shortest).
constexpr uint64_t kDeathBytes = 4 + 4 + 4 + 4 + 4 + 16 + 4;
constexpr uint64_t kProductionBytes = 4 + 4 + 4;
constexpr uint64_t kTallyBytes = 4 * 8;

void WriteBlueprint(fs::ByteStreamAdapter& out, const PropertyBagGroup* blueprint)
{
    out.WriteString(blueprint != nullptr ? std::string_view(blueprint->GetFilename())
                                         : std::string_view());
}

// The loaded blueprint of a saved name; none for an empty name or one no longer loaded.
const PropertyBagGroup* ReadBlueprint(fs::ByteStreamAdapter& in)
{
    std::string name;
    in.ReadString(name);
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    return name.empty() || groups == nullptr ? nullptr : groups->GetGroup(name);
}
}  // namespace

void StatLoggingInternal::Save(fs::Chunky& chunky) const
{
    chunky.WriteFolderChunkName(kInternalChunk, StatLogging::kInternalVersion,
                                StatLogging::kInternalName);
    chunky.WriteDataChunk(kRecordsChunk, kRecordsVersion);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteUInt32(startTick);
    out.WriteInt32(wargearDrops);
    out.WriteInt32(humanPlayers);
    out.WriteInt32(totalPlayers);
    out.WriteInt32(winStreak);
    out.WriteUInt32(static_cast<uint32_t>(deaths.size()));
    for (const StatLogDeathRecord& death : deaths)
    {
        out.WriteFloat(death.time);
        WriteBlueprint(out, death.victim);
        WriteBlueprint(out, death.killer);
        out.WriteUInt32(death.victimPlayerId);
        out.WriteUInt32(death.killerPlayerId);
        out.WriteFloat(death.victimX);
        out.WriteFloat(death.victimY);
        out.WriteFloat(death.killerX);
        out.WriteFloat(death.killerY);
        out.WriteInt32(death.killType);
    }
    out.WriteUInt32(static_cast<uint32_t>(productions.size()));
    for (const StatLogProductionRecord& production : productions)
    {
        out.WriteFloat(production.time);
        out.WriteUInt32(production.playerId);
        WriteBlueprint(out, production.blueprint);
    }
    out.WriteUInt32(static_cast<uint32_t>(tallies.size()));
    for (const auto& [playerId, tally] : tallies)
    {
        out.WriteUInt32(playerId);
        out.WriteInt32(tally.score);
        for (const int32_t value : tally.achievementValues)
        {
            out.WriteInt32(value);
        }
        for (const int32_t built : tally.built)
        {
            out.WriteInt32(built);
        }
        out.WriteInt32(tally.result);
    }
    chunky.PopChunk();
    chunky.PopChunk();
}

void StatLoggingInternal::Load(fs::Chunky& chunky)
{
    const uint32_t version =
        chunky.ReadFolderChunk(kInternalChunk, StatLogging::kInternalVersion).GetVersion();
    if (version > StatLogging::kInternalVersion)
    {
        throw fs::Chunky::Exception("saved statistics of unknown version " +
                                    std::to_string(version));
    }
    // Read whole before anything changes: a damaged folder leaves the recorder as it was.
    StatLoggingInternal loaded;
    fs::Chunky::ChunkHeader next;
    if (version > kFirstInternalVersion && chunky.PeekNextChunk(next) && !next.IsFolder() &&
        next.GetId() == kRecordsChunk)
    {
        if (chunky.ReadDataChunk(kRecordsChunk, kRecordsVersion).GetVersion() != kRecordsVersion)
        {
            throw fs::Chunky::Exception("saved statistics records of unknown version");
        }
        fs::ByteStreamAdapter& in = chunky.GetAdapter();
        loaded.startTick = in.ReadUInt32();
        loaded.wargearDrops = in.ReadInt32();
        loaded.humanPlayers = in.ReadInt32();
        loaded.totalPlayers = in.ReadInt32();
        loaded.winStreak = in.ReadInt32();
        loaded.deaths.resize(chunky.ReadCount(kDeathBytes, "statistics deaths"));
        for (StatLogDeathRecord& death : loaded.deaths)
        {
            death.time = in.ReadFloat();
            death.victim = ReadBlueprint(in);
            death.killer = ReadBlueprint(in);
            death.victimPlayerId = in.ReadUInt32();
            death.killerPlayerId = in.ReadUInt32();
            death.victimX = in.ReadFloat();
            death.victimY = in.ReadFloat();
            death.killerX = in.ReadFloat();
            death.killerY = in.ReadFloat();
            death.killType = in.ReadInt32();
        }
        loaded.productions.resize(chunky.ReadCount(kProductionBytes, "statistics productions"));
        for (StatLogProductionRecord& production : loaded.productions)
        {
            production.time = in.ReadFloat();
            production.playerId = in.ReadUInt32();
            production.blueprint = ReadBlueprint(in);
        }
        const uint32_t tallies = chunky.ReadCount(kTallyBytes, "statistics tallies");
        for (uint32_t i = 0; i < tallies; ++i)
        {
            StatLogPlayerTally& tally = loaded.TallyOf(in.ReadUInt32());
            tally.score = in.ReadInt32();
            for (int32_t& value : tally.achievementValues)
            {
                value = in.ReadInt32();
            }
            for (int32_t& built : tally.built)
            {
                built = in.ReadInt32();
            }
            tally.result = in.ReadInt32();
        }
        chunky.PopChunk();
    }
    // Whatever a later build wrote besides is passed over.
    while (chunky.SkipNextChunk())
    {
    }
    chunky.PopChunk();
    *this = std::move(loaded);
}

StatLogging& StatLogging::Instance()
{
    static StatLogging logging;
    return logging;
}

void StatLogging::StartMatch()
{
    if (m_internal == nullptr)
    {
        m_internal = std::make_unique<StatLoggingInternal>();
    }
}

void StatLogging::Reset()
{
    DetachEvents();
    m_internal.reset();
    m_written.clear();
}

const char* StatLogging::GetPlayerResultName(int32_t result)
{
    static constexpr const char* kNames[] = {"PS_DISCONNECTED", "PS_ABORTED", "PS_OUTOFSYNC",
                                             "PS_KILLED",       "PS_KICKED",  "PS_WON",
                                             "PS_PLAYING",      "PS_CONCEDED"};
    return result >= 0 && result < static_cast<int32_t>(std::size(kNames)) ? kNames[result]
                                                                           : "unknown";
}

void StatLogging::AttachEvents(GameEventSys& events)
{
    DetachEvents();
    events.AddListener(&m_listener);
    m_events = &events;
}

void StatLogging::DetachEvents()
{
    // The event system may have gone with its match already.
    if (m_events != nullptr && GameEventSys::Instance() == m_events &&
        m_events->HasListener(&m_listener))
    {
        m_events->RemoveListener(&m_listener);
    }
    m_events = nullptr;
}

bool StatLogging::WriteRankedResult(uint64_t userId, int32_t statisticsIndex, int32_t result)
{
    if (m_internal == nullptr || statisticsIndex < 0 || statisticsIndex > 4)
    {
        return false;
    }
    m_written.push_back({userId, statisticsIndex, result});
    return true;
}

bool StatLogging::ReportCustomGameResult(uint64_t userId, int32_t result)
{
    if (m_internal == nullptr)
    {
        return false;
    }
    m_written.push_back({userId, -1, result});
    return true;
}

void StatLogging::EventListener::OnGameEvent(const GameEventSys::Event& event)
{
    StatLoggingInternal* internal = m_logging.GetInternal();
    if (internal == nullptr || g_World == nullptr)
    {
        return;
    }
    switch (event.code)
    {
        case GameEventSys::GE_EntityKilled:
        {
            const auto& killed = static_cast<const EntityKilledGameEvent&>(event);
            const Entity* victim = g_World->GetEntityFromID(killed.entityID);
            if (victim == nullptr)
            {
                return;
            }
            const Entity* killer =
                killed.killerID != 0 ? g_World->GetEntityFromID(killed.killerID) : nullptr;
            const HealthExt* health =
                victim->GetController() != nullptr
                    ? ExtensionCast<const HealthExt*>(victim->GetController()->QI(EXTID_Health))
                    : nullptr;
            const int32_t killType = health != nullptr && !health->GetDeathKinds().empty()
                                         ? health->GetDeathKinds().back()
                                         : 0;
            internal->AddDeathRecord(*victim, killer, killType, static_cast<int32_t>(killed.value));
            return;
        }
        case GameEventSys::GE_BuildSquadComplete:
        {
            const auto& built = static_cast<const ObjectsGameEvent&>(event);
            const Squad* squad = g_World->GetSquadFromID(built.secondID);
            if (squad != nullptr && event.player != nullptr)
            {
                internal->AddProductionRecord(event.player->GetID(), squad->GetBlueprint(), 0);
            }
            return;
        }
        case GameEventSys::GE_UpgradeComplete:
        {
            const auto& bought = static_cast<const UpgradeGameEvent&>(event);
            if (event.player != nullptr)
            {
                internal->AddProductionRecord(event.player->GetID(), bought.upgrade, 1);
            }
            return;
        }
        case GameEventSys::GE_WargearDropped:
            ++internal->wargearDrops;
            return;
        default:
            return;
    }
}

void StatLogging::SaveInternal(const StatLoggingInternal& internal, fs::Chunky& chunky)
{
    internal.Save(chunky);
}

void StatLogging::LoadInternal(fs::Chunky& chunky)
{
    m_internal = std::make_unique<StatLoggingInternal>();
    fs::Chunky::ChunkHeader next;
    if (chunky.PeekNextChunk(next) && next.IsFolder() && next.GetId() == kInternalChunk)
    {
        m_internal->Load(chunky);
        return;
    }
    dbTracef(
        "StatLogging failed because no information has been saved! Resetting stat logger to a "
        "fresh new instance.");
}
