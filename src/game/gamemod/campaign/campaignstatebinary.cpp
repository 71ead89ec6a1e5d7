// The campaign state's binary saved game: the payload of the framed state record and of the
// co-operative host's state message (docs/formats/campaignsave.md). The writer writes the
// newest version; the reader reads every version and, in header mode, only the fields the save
// list shows.
//
// The reader works over a bounded stream: a read past the end throws fs::ByteStream::Exception,
// which refuses the payload, and every count is checked against the bytes that remain before
// anything is made for it. A refused payload leaves a half-read state, which the caller
// destroys. The campaign generator, which belongs to the manager, takes the saved seed and
// index only once everything else has been read.

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/asciicase.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/debug/content.h"
#include "engine/filesystem/bytestreamadapter.h"
#include "engine/platform/time.h"
#include "engine/util/random.h"
#include "game/gamemod/campaign/campaigncomment.h"
#include "game/gamemod/campaign/campaigndataloading.h"
#include "game/gamemod/campaign/campaignevent.h"
#include "game/gamemod/campaign/campaigngoal.h"
#include "game/gamemod/campaign/campaignnotification.h"
#include "game/gamemod/campaign/campaignplanet.h"
#include "game/gamemod/campaign/campaignsquad.h"
#include "game/gamemod/campaign/campaignstate.h"
#include "game/gamemod/campaign/campaigntext.h"
#include "game/gamemod/campaign/missionhistoryentry.h"
#include "game/gamemod/campaign/wargearitementry.h"

namespace
{
// The campaign of payloads older than version 10, which did not name theirs.
constexpr const char* kOldCampaignId = "ordovars";
// Stands where the content log expects the name of the source, when the payload holds a planet
// that the campaign's own data does not define.
constexpr const char* kPlanetSource = "Binary Save Game File";

// The fewest bytes one entry of a list can take; a count that would need more than remains
// is refused before anything is made for it.
constexpr uint64_t kMinSlot = 1;             // the present flag
constexpr uint64_t kMinString = 4;           // the length of an empty string
constexpr uint64_t kMinInt = 4;              // an int32
constexpr uint64_t kMinNamedCount = 8;       // string and int32
constexpr uint64_t kMinNamedRecord = 8;      // string and the record's int32 version
constexpr uint64_t kMinVersionedRecord = 8;  // int32 version and a string or value
constexpr uint64_t kMinStringPair = 8;       // two strings
constexpr uint64_t kMinNotification = 12;    // version, string id, icon
constexpr uint64_t kMinComment = 12;         // speaker, tooltip, line count

// A file name, or an empty text without a blueprint.
std::string_view FileName(const PropertyBagGroup* blueprint)
{
    // A missing blueprint still yields a string, though an empty one, so the number of strings
    // written after a count matches that count.
    return blueprint != nullptr ? std::string_view(blueprint->GetFilename()) : std::string_view();
}

// Throws the same exception type as a read past the end of the stream, so the single catch in
// ReadBinary turns both into a refusal and the helpers need no error results. The argument is a
// noun that completes the sentence of the message.
[[noreturn]] void Refuse(const char* what)
{
    throw fs::ByteStream::Exception(std::string("CAMPAIGN -- the saved game's ") + what +
                                    " cannot be read");
}

// A list's count: refused when its entries of at least `minEntrySize` bytes each cannot fit
// into what remains of the payload.
uint32_t CheckCount(fs::ByteStreamAdapter& in, uint64_t count, uint64_t minEntrySize)
{
    // The division rounds down: with 100 bytes left and entries of at least 8 bytes, a count of 12
    // passes and 13 is refused. A count of 0 passes even at the end of the payload. This is only a
    // lower bound on the size, so longer entries can still run out of bytes later, and then the
    // stream itself throws.
    if (count > in.GetStream().Remaining() / minEntrySize)
    {
        Refuse("list count");
    }
    // The cast loses nothing, because both callers pass a value that came from a 32-bit read.
    return static_cast<uint32_t>(count);
}

// For the lists stored with an unsigned count. A garbage value such as 0xFFFFFFFF stays a huge
// number and would need at least 4 GiB of payload to pass.
uint32_t ReadCount(fs::ByteStreamAdapter& in, uint64_t minEntrySize)
{
    return CheckCount(in, in.ReadUInt32(), minEntrySize);
}

// The lists stored with a signed count; a negative count is garbage.
uint32_t ReadSignedCount(fs::ByteStreamAdapter& in, uint64_t minEntrySize)
{
    // The sign is tested before the value is widened, since -1 cast to uint64_t would become an
    // enormous count instead of a recognisably negative one.
    const int32_t count = in.ReadInt32();
    if (count < 0)
    {
        Refuse("list count");
    }
    return CheckCount(in, static_cast<uint64_t>(count), minEntrySize);
}

// Returned by value, so a view taken of an unnamed result is valid only until the end of the full
// expression that contains the call. Callers that need the text longer keep it in a variable.
CampaignState::Text ReadText(fs::ByteStreamAdapter& in)
{
    CampaignState::Text text{};
    in.ReadString(text.data(), text.size());
    return text;
}

// The int list: uint32 n, then n int32 values in one block.
void WriteIntList(fs::ByteStreamAdapter& out, const std::vector<int32_t>& list)
{
    out.WriteUInt32(static_cast<uint32_t>(list.size()));
    for (const int32_t value : list)
    {
        out.WriteInt32(value);
    }
}

void ReadIntList(fs::ByteStreamAdapter& in, std::vector<int32_t>& list)
{
    // The count is checked before the list is resized, so a garbled one cannot cause a large
    // allocation. Resizing and assigning replaces what the list held, while ReadTextList and
    // ReadBlueprintList append.
    list.resize(ReadCount(in, kMinInt));
    for (int32_t& value : list)
    {
        value = in.ReadInt32();
    }
}

void WriteTextList(fs::ByteStreamAdapter& out, const std::vector<CampaignState::Text>& list)
{
    out.WriteUInt32(static_cast<uint32_t>(list.size()));
    for (const CampaignState::Text& text : list)
    {
        out.WriteString(CampaignTextView(text));
    }
}

void ReadTextList(fs::ByteStreamAdapter& in, std::vector<CampaignState::Text>& list)
{
    // Entries are appended to what the list already holds, so a reload into a used state would
    // double them; ReadBinary relies on its caller passing a newly constructed state.
    const uint32_t count = ReadCount(in, kMinString);
    for (uint32_t i = 0; i < count; ++i)
    {
        list.push_back(ReadText(in));
    }
}

// Blueprint lists by file name (int32 count); unknown names are skipped.
void WriteBlueprintList(fs::ByteStreamAdapter& out,
                        const std::vector<const PropertyBagGroup*>& list)
{
    // Written signed to pair with ReadSignedCount in ReadBlueprintList.
    out.WriteInt32(static_cast<int32_t>(list.size()));
    for (const PropertyBagGroup* blueprint : list)
    {
        out.WriteString(FileName(blueprint));
    }
}

void ReadBlueprintList(fs::ByteStreamAdapter& in, std::vector<const PropertyBagGroup*>& list)
{
    const uint32_t count = ReadSignedCount(in, kMinString);
    // An upper bound: names that resolve to no blueprint add nothing, so the list may end up
    // shorter than the saved count.
    list.reserve(list.size() + count);
    for (uint32_t i = 0; i < count; ++i)
    {
        // The name is consumed before the lookup, so a blueprint that is no longer known costs
        // only its own entry and the next read starts at the right place.
        const CampaignState::Text name = ReadText(in);
        if (const PropertyBagGroup* blueprint = FindCampaignBlueprint(CampaignTextView(name)))
        {
            list.push_back(blueprint);
        }
    }
}

void WriteComments(fs::ByteStreamAdapter& out, const std::vector<CampaignComment>& list)
{
    out.WriteUInt32(static_cast<uint32_t>(list.size()));
    for (const CampaignComment& comment : list)
    {
        comment.WriteBinary(out);
    }
}

// Each comment is made with the next serial before its record is read.
void ReadComments(fs::ByteStreamAdapter& in, std::vector<CampaignComment>& list)
{
    const uint32_t count = ReadCount(in, kMinComment);
    for (uint32_t i = 0; i < count; ++i)
    {
        // The comment is read in place at the end of the list. If its record fails, the half-read
        // comment stays there until the caller destroys the refused state.
        if (!list.emplace_back().ReadBinary(in))
        {
            Refuse("comment");
        }
    }
}

// Gives the position in kMissionTypeNames, which is also the index of the deploy counter:
// "mission_defend" in any case gives 2. An unknown name gives -1, and the reader then drops its
// count.
int32_t FindMissionKind(std::string_view name)
{
    for (size_t i = 0; i < CampaignState::kMissionTypeNames.size(); ++i)
    {
        if (base::EqualsNoCase(name, CampaignState::kMissionTypeNames[i]))
        {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

// The writer's time value: seconds since 1970 (UTC) on the platform clock.
uint32_t CurrentTimeValue()
{
    // Stored in 32 unsigned bits, which hold seconds since 1970 until the year 2106.
    return static_cast<uint32_t>(Plat::Time::GetClock().CalendarSeconds());
}
}  // namespace

// ---- Writing ----------------------------------------------------------------------------------

void CampaignState::WriteBinary(fs::ByteStreamAdapter& out) const
{
    // Header: what the save list shows.
    out.WriteInt32(kBinaryVersion);
    // The order of the writes is the format, since fields carry no tags. ReadBinary has to read
    // the same types in the same order, so a field added, moved or removed here needs a higher
    // kBinaryVersion and a matching version test there.
    out.WriteString(CampaignTextView(m_CampaignId));
    out.WriteString(std::u16string_view(m_Name.GetText()));
    // The first squad's level stands for the commander's level. Without squads the member is
    // written, which is -1 in a new state or the value an earlier read took from a header.
    out.WriteInt32(!m_Squads.empty() ? m_Squads.front()->GetLevel() : m_CommanderLevel);
    out.WriteString(FileName(m_RaceBlueprint));
    out.WriteInt32(m_Difficulty);
    out.WriteBool(m_bIsComplete);
    // Taken from the clock at each write, so two payloads of an unchanged state can differ here.
    // The member m_LastModifiedTime is not updated and keeps the value that was read.
    out.WriteUInt32(CurrentTimeValue());

    // Inventory, squads and history.
    for (const InventoryList& list : m_Inventory)
    {
        // The count covers the empty slots too, and each slot is preceded by a flag, so positions
        // survive: a list of A, empty, B is written as 3, true, A, false, true, B, and B comes
        // back in slot 2. Every type writes its count, even for an empty list, because the reader
        // expects one per type.
        out.WriteUInt32(static_cast<uint32_t>(list.size()));
        for (const std::unique_ptr<WargearItemEntry>& item : list)
        {
            out.WriteBool(item != nullptr);
            if (item != nullptr)
            {
                WriteItemEntryBinary(*item, out);
            }
        }
    }
    WriteBlueprintList(out, m_DestroyedWargear);
    out.WriteUInt32(static_cast<uint32_t>(m_Squads.size()));
    for (const std::unique_ptr<CampaignSquad>& squad : m_Squads)
    {
        squad->WriteBinary(out);
    }
    out.WriteUInt32(static_cast<uint32_t>(m_CompletedMissions.size()));
    for (const std::unique_ptr<MissionHistoryEntry>& entry : m_CompletedMissions)
    {
        entry->WriteBinary(out);
    }
    const CampaignPlanet* currentPlanet = GetCurrentPlanet();
    // The planet is named by its id and not by its index, so the saved choice does not depend on
    // the order in which the campaign's planets are loaded. An empty text means no valid current
    // planet.
    out.WriteString(currentPlanet != nullptr ? CampaignTextView(currentPlanet->id)
                                             : std::string_view());

    // Day and deployment counters, kills.
    out.WriteInt32(m_Day);
    out.WriteInt32(m_DayState);
    out.WriteInt32(m_DeployCountRemaining);
    out.WriteUInt32(static_cast<uint32_t>(m_DeployCountTotal.size()));
    for (size_t i = 0; i < m_DeployCountTotal.size(); ++i)
    {
        // Each counter goes out with its name, so the reader can place it by name instead of by
        // position. The fallback to the first name only keeps the array access in range; with
        // kMissionKindCount counters it is not reached.
        out.WriteString(
            CampaignState::kMissionTypeNames[i < CampaignState::kMissionTypeNames.size() ? i : 0]);
        out.WriteInt32(m_DeployCountTotal[i]);
    }
    out.WriteInt32(m_DeploymentsToday);
    out.WriteUInt32(static_cast<uint32_t>(m_EntityKillCount.size()));
    for (const EntityKillCount& kills : m_EntityKillCount)
    {
        out.WriteString(CampaignTextView(kills.blueprintName));
        out.WriteInt32(kills.count);
    }
    const PropertyBagGroupManager* manager = PropertyBagGroupManager::Instance();
    out.WriteUInt32(static_cast<uint32_t>(m_RaceKillCount.size()));
    for (const auto& [raceId, count] : m_RaceKillCount)
    {
        // The map is keyed by blueprint id, but the file name is what gets stored; the reader
        // looks the race up by that name and takes its id again. If the race or the manager is not
        // there, an empty name is written and the count still follows, which keeps the entries in
        // step.
        out.WriteString(
            FileName(manager != nullptr ? manager->GetGroup(BGT_Race, raceId) : nullptr));
        out.WriteInt32(count);
    }

    // Events, planets, scores and goals.
    out.WriteUInt32(static_cast<uint32_t>(m_Events.size()));
    for (const std::unique_ptr<CampaignEvent>& event : m_Events)
    {
        // The id goes ahead of the event's own record, and ReadEventBinary is handed the stream
        // while it still stands at that id. The goals below are laid out in the same way.
        out.WriteString(std::string_view(event->GetId()));
        event->WriteBinary(out);
    }
    WriteTextList(out, m_ExpiredMissions);
    out.WriteUInt32(static_cast<uint32_t>(m_Planets.size()));
    for (const std::unique_ptr<CampaignPlanet>& planet : m_Planets)
    {
        // The reader uses this id to find the planet it has already loaded from the campaign's
        // data, then fills that planet from the record that follows.
        out.WriteString(CampaignTextView(planet->id));
        CampaignPlanet::WriteBinary(out, *planet);
    }
    out.WriteInt32(m_SaviorPoints);
    out.WriteInt32(m_WarriorPoints);
    WriteIntList(out, m_SaviorDayLevelWasAttained);
    WriteIntList(out, m_WarriorDayLevelWasAttained);
    WriteTextList(out, m_CompletedGoals);
    out.WriteUInt32(static_cast<uint32_t>(m_Goals.size()));
    for (const std::unique_ptr<CampaignGoal>& goal : m_Goals)
    {
        out.WriteString(std::string_view(goal->GetId()));
        goal->WriteBinary(out);
    }
    WriteTextList(out, m_ExpiredGoals);

    // End-screen totals and the War Room's records.
    out.WriteInt32(m_TotalZealStarsEarned);
    out.WriteInt32(m_TotalResilienceStarsEarned);
    out.WriteInt32(m_TotalSpeedStarsEarned);
    out.WriteInt32(m_TotalWargearPickupsCount);
    out.WriteInt32(m_TotalXPEarned);
    out.WriteInt32(m_TotalGameplayTimeInSeconds);
    // Written as it stands: play time since the timer's last restart is included only if
    // AccumulatePlayTime ran before the save.
    out.WriteInt32(m_RecordedTime);
    out.WriteInt32(m_UIVisibility);
    out.WriteString(FixedTextView(m_Guid));
    out.WriteUInt32(static_cast<uint32_t>(m_Notifications.size()));
    for (const std::unique_ptr<CampaignNotification>& notification : m_Notifications)
    {
        notification->WriteBinary(out);
    }
    const Dictionary& dictionary = Dictionary::Instance();
    out.WriteUInt32(static_cast<uint32_t>(m_MaxOwnedStratagems.size()));
    for (const auto& [key, count] : m_MaxOwnedStratagems)
    {
        // The name is stored because the key is just a handle into the running program's
        // dictionary. The map is ordered by text, so the same records are written in the same
        // order whatever order the names were interned in.
        out.WriteString(std::string_view(dictionary.GetString(key)));
        out.WriteInt32(count);
    }
    out.WriteUInt32(static_cast<uint32_t>(m_Strings.size()));
    for (const auto& [key, text] : m_Strings)
    {
        out.WriteString(FixedTextView(key));
        out.WriteString(CampaignTextView(text));
    }
    WriteTextList(out, m_UnconsciousSquadsLastDeployment);
    WriteComments(out, m_SquadComments);
    WriteComments(out, m_NpcComments);
    out.WriteInt32(m_CompleteTitleLocId);
    out.WriteInt32(m_CompleteDescLocId);
    out.WriteInt32(m_CompleteSecondTitleLocId);
    WriteIntList(out, m_XP1TotalDayLevelWasAttained);
    // This index is written after the planets because the reader can resolve it only once their
    // locations hold their missions again.
    out.WriteInt32(m_DeployedMissionIndex);
    WriteBlueprintList(out, m_DroppedThisDeployment);
    WriteBlueprintList(out, m_DroppedWargearPGBVector);
    WriteBlueprintList(out, m_PlayerUpgrades);
    out.WriteBool(m_bOffline);

    // The campaign generator: a state without one writes seed and index 0.
    out.WriteUInt32(m_Random != nullptr ? m_Random->GetSeed() : 0u);
    // Seed and index belong together: with both, the reader can put the generator back where it
    // stood in its sequence.
    out.WriteUInt32(m_Random != nullptr ? m_Random->GetIndex() : 0u);
}

// ---- Reading ----------------------------------------------------------------------------------

bool CampaignState::ReadBinary(CampaignState& state, fs::ByteStreamAdapter& in, int32_t mode)
{
    // One try block covers the whole read, so a short stream and a call to Refuse end the same way
    // at any depth. Only the stream's exception type is caught; anything else passes on to the
    // caller.
    try
    {
        const int32_t version = in.ReadInt32();
        // Refused without a log entry, unlike a version newer than this build can read.
        if (version == -1)
        {
            return false;
        }
        if (version > kBinaryVersion)
        {
            dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Campaign,
                                  state.m_CampaignId.data(),
                                  "Invalid version specified: %d, must be a profile from the "
                                  "future or a new profile with an out-of-date game build.",
                                  version);
            return false;
        }
        // The version tests in this function follow the payload's layout. A field that moved is
        // read in one of two places, and a field that an older payload lacks keeps the value the
        // state already had.
        if (version >= 10)
        {
            state.m_CampaignId = ReadText(in);
        }
        else
        {
            state.SetCampaignId(kOldCampaignId);
        }
        // Points into the state's own buffer and is used until the end of the read, so
        // m_CampaignId must not change from here on.
        const char* campaignId = state.m_CampaignId.data();
        // The description comes first because the squads are read against it. The planets must
        // exist before the current planet's name and the planet records are met further down,
        // since both look planets up by id.
        state.LoadCampaignDescription(campaignId);
        // Header mode returns before anything looks at a planet, so the save list is spared
        // loading them.
        if (mode != kReadHeader)
        {
            state.LoadCampaignPlanets(campaignId);
        }
        // From version 21 the name is in the header. Older payloads keep it after the
        // notifications, so reading one of those in header mode leaves the name as it was.
        if (version >= 21)
        {
            std::u16string name;
            in.ReadString(name);
            state.m_Name = LocString(name);
        }
        // For older payloads this function leaves these four members untouched: the race name,
        // level and completion flag further down are read only to step over them, and no
        // difficulty is read at all.
        if (version >= 23)
        {
            state.m_CommanderLevel = in.ReadInt32();
            // The text is an unnamed temporary; its view stays valid because the lookup finishes
            // within the same full expression.
            state.m_RaceBlueprint = FindCampaignBlueprint(CampaignTextView(ReadText(in)));
            state.m_Difficulty = in.ReadInt32();
            state.m_bIsComplete = in.ReadBool();
        }
        if (version >= 24)
        {
            state.m_LastModifiedTime = in.ReadUInt32();
        }
        if (mode == kReadHeader)
        {
            return true;
        }

        // Inventory, squads and history.
        for (int32_t type = 0; type < kInventoryTypeCount; ++type)
        {
            // Payloads before version 14 hold five lists, for types 0 to 4. Reading a sixth would
            // take the bytes of the next field as a slot count.
            if (type == kInventoryTypeCount - 1 && version < 14)
            {
                break;  // the expendables' list came later
            }
            const uint32_t slots = ReadCount(in, kMinSlot);
            for (uint32_t slot = 0; slot < slots; ++slot)
            {
                // An empty slot takes just this one flag. The slot number still advances, so the
                // gap is kept for the items after it.
                if (!in.ReadBool())
                {
                    continue;
                }
                // A new item for every occupied slot, so no value of the previous item can carry
                // over.
                WargearItemEntry item;
                ReadItemEntryBinary(item, in);
                // The record has been consumed by now, so an item whose blueprint does not resolve
                // leaves its slot empty without disturbing the rest.
                if (item.m_PBG != nullptr)
                {
                    // The slot is passed on purpose. The overload without it fills the first empty
                    // slot, so an item saved in slot 2 behind an empty slot 1 would move to slot
                    // 1.
                    state.AddInventory(item, static_cast<int32_t>(slot));
                }
            }
        }
        if (version >= 8)
        {
            ReadBlueprintList(in, state.m_DestroyedWargear);
        }
        const uint32_t squads = ReadCount(in, kMinVersionedRecord);
        for (uint32_t i = 0; i < squads; ++i)
        {
            // The squad joins the list before it is read; if the read fails, it is discarded
            // together with the refused state.
            state.m_Squads.push_back(std::make_unique<CampaignSquad>());
            if (!state.m_Squads.back()->ReadBinary(in, state.m_Description.get()))
            {
                Refuse("squad");
            }
        }
        if (version < 23)
        {
            ReadText(in);  // the race's name, before the header held the race
        }
        const uint32_t completed = ReadCount(in, kMinVersionedRecord);
        for (uint32_t i = 0; i < completed; ++i)
        {
            if (campaignId[0] == '\0')
            {
                // Without a campaign the entry is read and dropped, so reading stays in step.
                if (MissionHistoryEntry scratch; !scratch.ReadBinary(in))
                {
                    Refuse("completed mission");
                }
            }
            else if (auto entry = ReadMissionHistoryBinary(in, campaignId))
            {
                state.m_CompletedMissions.push_back(std::move(entry));
            }
        }
        // An empty or unknown id gives -1, in which case the index the state already has is left
        // alone.
        const int32_t currentPlanet = state.FindPlanetIndex(ReadText(in).data());
        if (currentPlanet >= 0)
        {
            state.m_CurrentPlanetIndex = currentPlanet;
        }

        // Day and deployment counters, kills.
        state.m_Day = in.ReadInt32();
        state.m_DayState = in.ReadInt32();
        state.m_DeployCountRemaining = in.ReadInt32();
        const uint32_t deployCounts = ReadCount(in, kMinNamedCount);
        for (uint32_t i = 0; i < deployCounts; ++i)
        {
            // Name and count are both read before the kind is tested, so an unknown kind drops its
            // count but not the reader's position.
            const int32_t kind = FindMissionKind(CampaignTextView(ReadText(in)));
            const int32_t count = in.ReadInt32();
            if (kind >= 0)
            {
                // The list is not resized here: it must already have its kMissionKindCount
                // entries, and a kind found by name lies within 0 to 3. A kind missing from the
                // payload keeps its present count.
                state.m_DeployCountTotal[static_cast<size_t>(kind)] = count;
            }
        }
        state.m_DeploymentsToday = in.ReadInt32();
        const uint32_t entityKills = ReadCount(in, kMinNamedCount);
        for (uint32_t i = 0; i < entityKills; ++i)
        {
            EntityKillCount kills;
            kills.blueprintName = ReadText(in);
            kills.count = in.ReadInt32();
            state.m_EntityKillCount.push_back(kills);
        }
        const uint32_t raceKills = ReadCount(in, kMinNamedCount);
        for (uint32_t i = 0; i < raceKills; ++i)
        {
            const PropertyBagGroup* race = FindCampaignBlueprint(CampaignTextView(ReadText(in)));
            const int32_t count = in.ReadInt32();
            if (race != nullptr)
            {
                // If two entries resolve to the same race, the later count replaces the earlier
                // one.
                state.m_RaceKillCount[race->GetID()] = count;
            }
        }

        // Events, planets, scores and goals.
        const uint32_t events = ReadCount(in, kMinNamedRecord);
        for (uint32_t i = 0; i < events; ++i)
        {
            // An entry that yields no event is left out, so the list can end up shorter than the
            // saved count. The goals are treated alike.
            if (auto event = ReadEventBinary(campaignId, in))
            {
                state.m_Events.push_back(std::move(event));
            }
        }
        ReadTextList(in, state.m_ExpiredMissions);
        const uint32_t planets = ReadCount(in, kMinNamedRecord);
        for (uint32_t i = 0; i < planets; ++i)
        {
            const Text id = ReadText(in);
            // An unknown id gives index -1, for which GetPlanet returns null, so one test below
            // covers both steps.
            CampaignPlanet* planet = state.GetPlanet(state.FindPlanetIndex(id.data()));
            std::unique_ptr<CampaignPlanet> scratch;
            if (planet == nullptr)
            {
                dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Campaign, kPlanetSource,
                                      "The binary save game file contains information for "
                                      "planet %s which is not statically defined. Its "
                                      "information will be ignored.",
                                      id.data());
                // The record of an undefined planet is read into a throwaway one. Its length is
                // not stored, so reading it is the only way to reach the next record. The planet
                // is destroyed at the end of this pass.
                scratch = std::make_unique<CampaignPlanet>();
                planet = scratch.get();
            }
            if (!CampaignPlanet::ReadBinary(in, *planet, campaignId))
            {
                Refuse("planet");
            }
        }
        state.m_SaviorPoints = in.ReadInt32();
        state.m_WarriorPoints = in.ReadInt32();
        ReadIntList(in, state.m_SaviorDayLevelWasAttained);
        ReadIntList(in, state.m_WarriorDayLevelWasAttained);
        ReadTextList(in, state.m_CompletedGoals);
        const uint32_t goals = ReadCount(in, kMinNamedRecord);
        for (uint32_t i = 0; i < goals; ++i)
        {
            if (auto goal = ReadGoalBinary(campaignId, in))
            {
                state.m_Goals.push_back(std::move(goal));
            }
        }
        ReadTextList(in, state.m_ExpiredGoals);

        // End-screen totals and the War Room's records.
        state.m_TotalZealStarsEarned = in.ReadInt32();
        state.m_TotalResilienceStarsEarned = in.ReadInt32();
        state.m_TotalSpeedStarsEarned = in.ReadInt32();
        state.m_TotalWargearPickupsCount = in.ReadInt32();
        state.m_TotalXPEarned = in.ReadInt32();
        state.m_TotalGameplayTimeInSeconds = in.ReadInt32();
        state.m_RecordedTime = in.ReadInt32();
        state.m_UIVisibility = in.ReadInt32();
        // The text is copied as saved. InitGuid would replace a text it cannot parse with a new
        // GUID, and the campaign would lose its identity.
        in.ReadString(state.m_Guid.data(), state.m_Guid.size());
        const uint32_t notifications = ReadCount(in, kMinNotification);
        for (uint32_t i = 0; i < notifications; ++i)
        {
            auto notification = std::make_unique<CampaignNotification>();
            if (!notification->ReadBinary(in))
            {
                Refuse("notification");
            }
            state.m_Notifications.push_back(std::move(notification));
        }
        // The older place of the name, which version 21 moved into the header. Exactly one of the
        // two reads happens for a given payload.
        if (version < 21)
        {
            std::u16string name;
            in.ReadString(name);
            state.m_Name = LocString(name);
        }
        if (version < 23)
        {
            in.ReadInt32();  // the commander level and completion, before the header held them
            in.ReadBool();
        }
        const uint32_t stratagems = ReadCount(in, kMinNamedCount);
        for (uint32_t i = 0; i < stratagems; ++i)
        {
            const Text name = ReadText(in);
            const int32_t count = in.ReadInt32();
            // emplace keeps the first count if a name occurs twice, whereas the race kills above
            // keep the last.
            state.m_MaxOwnedStratagems.emplace(Dictionary::Instance().GetKey(name.data()), count);
        }
        const uint32_t strings = ReadCount(in, kMinStringPair);
        for (uint32_t i = 0; i < strings; ++i)
        {
            ProfileKey key{};
            in.ReadString(key.data(), key.size());
            const Text text = ReadText(in);
            // Goes through the setter and not straight into the map, so loaded strings follow the
            // same length limits as those set during play.
            state.SetProfileString(FixedTextView(key), CampaignTextView(text));
        }
        // From here on each block is tested against the version that added it, in payload order. A
        // version 13 payload, for example, holds the unconscious squads, the squad comments, the
        // dropped integer and the NPC comments, and then ends.
        if (version >= 9)
        {
            ReadTextList(in, state.m_UnconsciousSquadsLastDeployment);
        }
        if (version >= 11)
        {
            ReadComments(in, state.m_SquadComments);
        }
        // Both bounds matter: versions 12 to 21 have this integer between the two comment lists.
        // Leaving it unread there, or reading it from version 22 on, would shift everything after
        // it by four bytes.
        if (version >= 12 && version <= 21)
        {
            in.ReadInt32();  // a value no longer kept
        }
        if (version >= 13)
        {
            ReadComments(in, state.m_NpcComments);
        }
        if (version >= 15)
        {
            state.m_CompleteTitleLocId = in.ReadInt32();
            state.m_CompleteDescLocId = in.ReadInt32();
        }
        if (version >= 16)
        {
            state.m_CompleteSecondTitleLocId = in.ReadInt32();
            ReadIntList(in, state.m_XP1TotalDayLevelWasAttained);
        }
        if (version >= 17)
        {
            const int32_t deployed = in.ReadInt32();
            // -1 means no mission was deployed. Otherwise the index refers to the active missions,
            // which the planet records above have restored, so this step cannot move ahead of
            // them.
            if (deployed != -1)
            {
                state.SetCurrentMission(deployed);
            }
        }
        if (version >= 18)
        {
            ReadBlueprintList(in, state.m_DroppedThisDeployment);
            ReadBlueprintList(in, state.m_DroppedWargearPGBVector);
        }
        if (version >= 19)
        {
            // ReadBlueprintList appends, so the upgrades are emptied first and the saved list
            // replaces them.
            state.m_PlayerUpgrades.clear();
            ReadBlueprintList(in, state.m_PlayerUpgrades);
        }
        if (version >= 20)
        {
            state.m_bOffline = in.ReadBool();
        }
        if (version >= 24)
        {
            // Both values are read before either is applied, so a payload cut off between them
            // leaves the shared generator untouched. They are read even when the state has no
            // generator. Payloads before version 24 do not change the generator.
            const uint32_t seed = in.ReadUInt32();
            const uint32_t index = in.ReadUInt32();
            if (state.m_Random != nullptr)
            {
                state.m_Random->SetSeed(seed);
                state.m_Random->SetIndex(index);
            }
        }
        return true;
    }
    catch (const fs::ByteStream::Exception&)
    {
        return false;
    }
}
