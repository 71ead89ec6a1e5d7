/*
 * Turns names into paths under the campaign folder, runs the files in short-lived Lua states, and
 * builds missions, goals, events and accolades from them. BuildFolder vets the campaign id for
 * each path built here, and file names are vetted before they are appended. Restoring takes two
 * steps: the object is made from its own file, then its saved state is read from the profile table
 * or binary stream. The goal, event and mission readers consume the saved record even when no
 * object can be made, which keeps the stream aligned. Callers own the results, except missions
 * placed on a location.
 */
#include "game/gamemod/campaign/campaigndataloading.h"

#include <cmath>

#include <algorithm>

#include "engine/base/asciicase.h"
#include "engine/base/saturate.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/debug/content.h"
#include "engine/filesystem/bytestream.h"
#include "engine/filesystem/bytestreamadapter.h"
#include "engine/filesystem/filepath.h"
#include "engine/velloc/velloc.h"
#include "game/gamemod/campaign/accoladedata.h"
#include "game/gamemod/campaign/campaigndatafile.h"
#include "game/gamemod/campaign/campaignevent.h"
#include "game/gamemod/campaign/campaigngoal.h"
#include "game/gamemod/campaign/campaignlocation.h"
#include "game/gamemod/campaign/campaignmission.h"
#include "game/gamemod/campaign/campaigntrace.h"
#include "game/gamemod/campaign/missionhistoryentry.h"

namespace
{
constexpr const char* kCampaignRoot = "data:Campaign/";

// Checks a name that becomes part of a path; an empty one fails quietly.
bool CheckPathName(const char* name, const char* what)
{
    if (name == nullptr || name[0] == '\0')
    {
        return false;
    }
    if (!IsPlainCampaignName(name))
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Campaign, "Campaign data",
                              "The %s name \"%.255s\" is not a plain name of at most 255 "
                              "characters; it is ignored.",
                              what, name);
        return false;
    }
    return true;
}

bool BuildFolder(std::string& out, const char* campaignId, const char* folder)
{
    // Cleared before any check, so a refused id leaves no stale path behind.
    out.clear();
    if (!CheckPathName(campaignId, "campaign"))
    {
        return false;
    }
    // `folder` brings its own trailing slash: id "c1" with "missions/" gives
    // "data:Campaign/c1/missions/". A file name works here as well, which BuildAccoladesPath uses.
    out.append(kCampaignRoot).append(campaignId).append("/").append(folder);
    return true;
}

bool BuildFilePath(const char* campaignId, const char* folder, const char* name, const char* what,
                   std::string& out)
{
    if (!BuildFolder(out, campaignId, folder) || !CheckPathName(name, what))
    {
        // BuildFolder may already have filled `out` when the name fails, so it is emptied again
        // here.
        out.clear();
        return false;
    }
    out.append(name).append(".lua");
    return true;
}

void ListFiles(const char* campaignId, const char* folder, std::vector<std::string>& out)
{
    out.clear();
    std::string path;
    if (!BuildFolder(path, campaignId, folder))
    {
        return;
    }
    const fs::FilePath::FileSet files = fs::FilePath::FindFiles(path + "*.lua", false);
    for (const std::string& file : files.GetFullPaths())
    {
        out.push_back(base::ToLowerAscii(file));
    }
    // Sorting after lower-casing gives an order that depends neither on the file system nor on
    // letter case.
    std::sort(out.begin(), out.end());
}

// The "id" of the current table, whole (a name too long to be plain is refused, never cut);
// false when it holds none.
bool GetEntryId(const Velloc& state, std::string& out)
{
    out.clear();
    return state.GetString("id", out) && !out.empty();
}

// A saved object's name, kept whole up to one byte more than a plain name may have, so an
// overlong name is refused rather than cut into another.
std::string ReadSavedName(fs::ByteStreamAdapter& in)
{
    std::string name;
    in.ReadString(name, fs::FilePath::kMaxPlainNameLength + 1);
    return name;
}

// Fills a history entry's copied fields from its mission file, when that still loads.
void CompleteFromMission(MissionHistoryEntry& entry, const char* campaignId)
{
    const std::string name(entry.GetId());
    // The mission lives only for this copy; when it does not load, the entry keeps the fields it
    // already has.
    if (std::unique_ptr<CampaignMission> mission = LoadMission(campaignId, name.c_str()))
    {
        entry.CopyFromMission(*mission);
    }
}

[[noreturn]] void ThrowRefused(const char* what)
{
    throw fs::ByteStream::Exception(std::string("CAMPAIGN -- the saved ") + what +
                                    " record cannot be read");
}
// A goal or event named by the profile entry's "id", loaded from its file, with the entry's
// saved state.
template <typename T>
std::unique_ptr<T> LoadSavedObject(Velloc& state, const char* campaignId,
                                   bool (*buildPath)(const char*, const char*, std::string&),
                                   std::unique_ptr<T> (*load)(const char*))
{
    std::string name;
    std::string path;
    if (!GetEntryId(state, name) || !buildPath(campaignId, name.c_str(), path))
    {
        return nullptr;
    }
    std::unique_ptr<T> object = load(path.c_str());
    if (object != nullptr)
    {
        // The load ran in a state of its own, so `state` still stands at the profile entry. The
        // saved state is read only after the file's definition is in place.
        object->LoadProfile(state);
    }
    return object;
}

// A saved goal or event: its name, then its record, read into a scratch object when the named
// one cannot be loaded.
template <typename T>
std::unique_ptr<T> ReadSavedObject(const char* campaignId, fs::ByteStreamAdapter& in,
                                   bool (*buildPath)(const char*, const char*, std::string&),
                                   std::unique_ptr<T> (*load)(const char*), const char* what)
{
    const std::string name = ReadSavedName(in);
    std::string path;
    std::unique_ptr<T> object;
    if (!name.empty() && buildPath(campaignId, name.c_str(), path))
    {
        object = load(path.c_str());
    }
    // `scratch` has no file behind it and exists to consume the record. ReadBinary runs exactly
    // once whichever object is chosen, so a good read leaves the stream past the record either
    // way.
    T scratch("");
    if (!(object != nullptr ? *object : scratch).ReadBinary(in))
    {
        ThrowRefused(what);
    }
    // Null here still means success: the record was read and dropped.
    return object;
}
}  // namespace

bool IsPlainCampaignName(std::string_view name)
{
    return fs::FilePath::IsPlainFileName(name);
}

bool GetCampaignInt(const Velloc& state, const char* key, int32_t& out)
{
    double value = 0.0;
    if (!state.GetNumber(key, value))
    {
        return false;
    }
    // For example 2.9 gives 2, and 3000000000 gives 2147483647.
    out = base::SaturateToInt32(value);
    return true;
}

bool GetCampaignEntryText(const Velloc& state, const Velloc::Iterator& entry, std::string& out)
{
    // Numbers are refused rather than converted, so lua_tolstring below never alters a value and
    // never returns null.
    if (entry.GetType() != LUA_TSTRING)
    {
        return false;
    }
    lua_State* lua = state.GetState();
    entry.PushValue();
    size_t length = 0;
    const char* text = lua_tolstring(lua, -1, &length);
    // Copied while the string is still on the stack, since Lua may free it once popped; the
    // explicit length keeps embedded zero bytes.
    out.assign(text, length);
    lua_pop(lua, 1);
    return true;
}

bool ReadStringValues(Velloc& state, const char* tableName, std::vector<CampaignText>& out)
{
    if (!state.PushTable(tableName))
    {
        return false;
    }
    std::string text;
    for (Velloc::Iterator entry = state.IterateBegin(); entry != state.IterateEnd(); ++entry)
    {
        if (GetCampaignEntryText(state, entry, text))
        {
            CampaignText value{};
            SetCampaignText(value, text);
            out.push_back(value);
        }
    }
    state.PopTable();
    return true;
}

bool ForEachCampaignTable(Velloc& state, const char* tableName,
                          const std::function<void(int index, int entries)>& visit)
{
    if (!state.PushTable(tableName))
    {
        return false;
    }
    // The positions 1..count that hold an entry, ascending: a sparse table whose length is far
    // beyond its entries is walked by what it holds.
    const int count = state.CountEntry();
    std::vector<int> positions;
    // The walk ends at the first key that is not a number and nothing is sorted, so it relies on
    // the iterator giving number keys first and in ascending order.
    for (Velloc::Iterator entry = state.IterateBegin();
         entry != state.IterateEnd() && entry.IsNumberKey(); ++entry)
    {
        const double key = entry.GetNumberKey();
        // With count 3 and the keys 0, 1, 1.5 and 3, only 1 and 3 are kept. The range is tested on
        // the double first, so the cast to int cannot overflow.
        if (key >= 1.0 && key <= static_cast<double>(count) && key == std::floor(key))
        {
            positions.push_back(static_cast<int>(key));
        }
    }
    // The positions are collected before the first visit, so a visitor that enters tables of its
    // own disturbs no running iteration.
    for (int i : positions)
    {
        if (state.PushTable(i))
        {
            // The second argument counts non-table entries too: two tables and a number at 1 to 3
            // give two calls, each with 3. The visitor must leave the current table as it found
            // it, because PopTable follows.
            visit(i, static_cast<int>(positions.size()));
            state.PopTable();
        }
    }
    state.PopTable();
    return true;
}

const PropertyBagGroup* FindCampaignBlueprint(std::string_view name)
{
    const PropertyBagGroupManager* manager = PropertyBagGroupManager::Instance();
    return !name.empty() && manager != nullptr ? manager->GetGroup(name) : nullptr;
}

bool BuildMissionsFolder(std::string& out, const char* campaignId)
{
    return BuildFolder(out, campaignId, "missions/");
}

bool BuildGoalsFolder(std::string& out, const char* campaignId)
{
    return BuildFolder(out, campaignId, "goals/");
}

bool BuildEventsFolder(std::string& out, const char* campaignId)
{
    return BuildFolder(out, campaignId, "events/");
}

bool BuildAccoladesPath(std::string& out, const char* campaignId)
{
    return BuildFolder(out, campaignId, "accolades.lua");
}

bool BuildMissionPath(const char* campaignId, const char* name, std::string& out)
{
    return BuildFilePath(campaignId, "missions/", name, "mission", out);
}

bool BuildGoalPath(const char* campaignId, const char* name, std::string& out)
{
    return BuildFilePath(campaignId, "goals/", name, "goal", out);
}

bool BuildEventPath(const char* campaignId, const char* name, std::string& out)
{
    return BuildFilePath(campaignId, "events/", name, "event", out);
}

bool GetFileBaseName(const char* path, CampaignText& out)
{
    std::string name;
    // The size test leaves room for the terminating zero; a name that is too long is refused,
    // because a cut one could name another file.
    if (path == nullptr || !fs::FilePath::SplitPath(path, nullptr, nullptr, &name, nullptr) ||
        name.empty() || name.size() >= out.size())
    {
        return false;
    }
    SetCampaignText(out, name);
    return true;
}

void ListMissionFiles(const char* campaignId, std::vector<std::string>& out)
{
    ListFiles(campaignId, "missions/", out);
}

void ListGoalFiles(const char* campaignId, std::vector<std::string>& out)
{
    ListFiles(campaignId, "goals/", out);
}

void ListEventFiles(const char* campaignId, std::vector<std::string>& out)
{
    ListFiles(campaignId, "events/", out);
}

std::unique_ptr<CampaignMission> LoadMission(const char* campaignId, const char* name)
{
    std::string path;
    if (name == nullptr || name[0] == '\0' || !BuildMissionPath(campaignId, name, path))
    {
        return nullptr;
    }
    Velloc state("", false);
    if (!LoadCampaignDataFile(state, path.c_str()))
    {
        return nullptr;
    }
    // Lua keys are case-sensitive, so a table "M01" is not found for the name "m01" even where the
    // file system opens the file for both.
    if (!state.PushTable(name))
    {
        CampaignTracef(
            "Table with name: %s was not found in %s! Did you make sure to use all "
            "lower-case in your missionID?",
            name, path.c_str());
        return nullptr;
    }
    std::string questType;
    // A missing quest_type takes the same way out as an unknown one, through a negative kind.
    const int32_t kind =
        state.GetString("quest_type", questType) ? ParseMissionKind(questType) : -1;
    // Left before LoadDefinition, which therefore starts at the level the file ran at, not inside
    // the mission's table.
    state.PopTable();
    if (kind < 0)
    {
        return nullptr;
    }
    auto mission = std::make_unique<CampaignMission>(path.c_str(), kind);
    mission->LoadDefinition(state);
    return mission;
}

CampaignMission* LoadMissionForLocation(CampaignLocation* location, const char* path,
                                        const char* campaignId)
{
    CampaignText name{};
    // Only the base name of `path` counts: "x/m01.lua" gives "m01", and LoadMission builds the
    // path anew from `campaignId`.
    if (!GetFileBaseName(path, name))
    {
        return nullptr;
    }
    std::unique_ptr<CampaignMission> mission = LoadMission(campaignId, name.data());
    // Without a location nothing would own the mission, so it is dropped and null returned.
    if (mission == nullptr || location == nullptr)
    {
        return nullptr;
    }
    // Taken before the move, which empties `mission`; the pointer stays good while the location
    // keeps the object.
    CampaignMission* placed = mission.get();
    placed->SetLocation(location);
    location->SetMission(std::move(mission));
    return placed;
}

std::unique_ptr<CampaignGoal> LoadGoal(const char* path)
{
    Velloc state("", false);
    if (path == nullptr || !LoadCampaignDataFile(state, path))
    {
        return nullptr;
    }
    auto goal = std::make_unique<CampaignGoal>(path);
    goal->LoadDefinition(state);
    return goal;
}

std::unique_ptr<CampaignEvent> LoadEvent(const char* path)
{
    Velloc state("", false);
    if (path == nullptr || !LoadCampaignDataFile(state, path))
    {
        return nullptr;
    }
    auto event = std::make_unique<CampaignEvent>(path);
    // The event's id names its table in the file. Without that table the event is still returned,
    // with the repeat count its constructor gave it.
    if (state.PushTable(event->GetId()))
    {
        int32_t maxRepeatCount = 0;
        if (GetCampaignInt(state, "max_repeat_count", maxRepeatCount))
        {
            event->SetMaxRepeatCount(maxRepeatCount);
        }
        state.PopTable();
    }
    return event;
}

std::unique_ptr<AccoladeData> LoadAccolades(const char* campaignId)
{
    std::string path;
    if (!BuildAccoladesPath(path, campaignId))
    {
        return nullptr;
    }
    Velloc state("", false);
    if (!LoadCampaignDataFile(state, path.c_str()))
    {
        return nullptr;
    }
    auto accolades = std::make_unique<AccoladeData>();
    LoadAccoladeData(state, *accolades);
    return accolades;
}

CampaignMission* LoadLocationMissionFromProfile(Velloc& state, CampaignLocation* location,
                                                const char* campaignId)
{
    if (campaignId == nullptr || campaignId[0] == '\0')
    {
        return nullptr;
    }
    const int type = state.GetType("mission");
    // The mission is either a plain name or a table holding an "id"; `inTable` remembers which,
    // because only the table form is entered and has to be left again.
    const bool inTable = type == LUA_TTABLE;
    std::string name;
    if (type == LUA_TSTRING)
    {
        state.GetString("mission", name);
    }
    else if (!inTable || !state.PushTable("mission"))
    {
        return nullptr;
    }
    else if (!GetEntryId(state, name))
    {
        state.PopTable();
        return nullptr;
    }
    std::string path;
    CampaignMission* mission = nullptr;
    if (BuildMissionPath(campaignId, name.c_str(), path))
    {
        mission = LoadMissionForLocation(location, path.c_str(), campaignId);
        if (mission != nullptr)
        {
            // In table form the saved state is read from the mission's table, still entered; in
            // string form, from the entry that holds the name.
            mission->LoadProfile(state);
        }
    }
    if (inTable)
    {
        state.PopTable();
    }
    return mission;
}

std::unique_ptr<CampaignGoal> LoadGoalFromProfile(Velloc& state, const char* campaignId)
{
    return LoadSavedObject<CampaignGoal>(state, campaignId, BuildGoalPath, LoadGoal);
}

std::unique_ptr<CampaignEvent> LoadEventFromProfile(Velloc& state, const char* campaignId)
{
    return LoadSavedObject<CampaignEvent>(state, campaignId, BuildEventPath, LoadEvent);
}

std::unique_ptr<MissionHistoryEntry> LoadMissionHistoryFromProfile(Velloc& state,
                                                                   const char* campaignId)
{
    if (campaignId == nullptr || campaignId[0] == '\0')
    {
        return nullptr;
    }
    auto entry = std::make_unique<MissionHistoryEntry>();
    entry->LoadProfile(state);
    // The id must have been read by LoadProfile, since CompleteFromMission looks up the mission
    // file by it.
    CompleteFromMission(*entry, campaignId);
    return entry;
}

bool ReadLocationMissionRecord(const char* campaignId, fs::ByteStreamAdapter& in,
                               std::unique_ptr<CampaignMission>& out)
{
    const std::string name = ReadSavedName(in);
    std::unique_ptr<CampaignMission> mission;
    if (campaignId != nullptr && campaignId[0] != '\0' && !name.empty())
    {
        mission = LoadMission(campaignId, name.c_str());
    }
    CampaignMission scratch("", Mission_Scripted);
    if (!(mission != nullptr ? *mission : scratch).ReadBinary(in))
    {
        return false;
    }
    // Set only after a good read; on failure the caller's `out` is untouched, and true with a null
    // `out` means the record was skipped.
    out = std::move(mission);
    return true;
}

bool ReadLocationMissionBinary(const char* campaignId, CampaignLocation* location,
                               fs::ByteStreamAdapter& in)
{
    std::unique_ptr<CampaignMission> mission;
    if (!ReadLocationMissionRecord(campaignId, in, mission))
    {
        return false;
    }
    // A mission without a location is dropped at the end of this function, yet the answer is true
    // because the stream stayed in step.
    if (mission != nullptr && location != nullptr)
    {
        mission->SetLocation(location);
        location->SetMission(std::move(mission));
    }
    return true;
}

std::unique_ptr<CampaignGoal> ReadGoalBinary(const char* campaignId, fs::ByteStreamAdapter& in)
{
    return ReadSavedObject<CampaignGoal>(campaignId, in, BuildGoalPath, LoadGoal, "goal");
}

std::unique_ptr<CampaignEvent> ReadEventBinary(const char* campaignId, fs::ByteStreamAdapter& in)
{
    return ReadSavedObject<CampaignEvent>(campaignId, in, BuildEventPath, LoadEvent, "event");
}

std::unique_ptr<MissionHistoryEntry> ReadMissionHistoryBinary(fs::ByteStreamAdapter& in,
                                                              const char* campaignId)
{
    if (campaignId == nullptr || campaignId[0] == '\0')
    {
        return nullptr;
    }
    auto entry = std::make_unique<MissionHistoryEntry>();
    // No scratch object is needed: the entry does not depend on a file to exist, so the record is
    // read straight into it.
    if (!entry->ReadBinary(in))
    {
        ThrowRefused("mission history");
    }
    CompleteFromMission(*entry, campaignId);
    return entry;
}
