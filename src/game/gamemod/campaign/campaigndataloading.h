#pragma once

// The files of a campaign's folder ("data:Campaign/<campaign id>/"): one Lua file per mission,
// goal and event, and the accolades file. Builds their paths, lists them, creates the objects
// from them, and restores the missions, goals, events and history entries a profile or a saved
// game names by reloading their files and then reading their saved state.
//
// Names that become parts of a path (the campaign id, mission, goal and event names) must be
// plain names of at most 255 bytes (IsPlainCampaignName); a name that is not is a content error
// and gives no path and no object. Paths are built whole, never cut.
//
// Every object made here belongs to the caller. Each data file runs in a fresh data state
// (LoadCampaignDataFile) that ends with the load.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/velloc/velloc.h"
#include "game/gamemod/campaign/campaigntext.h"

class CampaignEvent;
class CampaignGoal;
class CampaignLocation;
class CampaignMission;
class MissionHistoryEntry;
class PropertyBagGroup;
struct AccoladeData;
namespace fs
{
class ByteStreamAdapter;
}

// Not empty, at most 255 bytes, no '/', '\\', ':', "..", control character.
bool IsPlainCampaignName(std::string_view name);

// Reading helpers of the campaign's data readers, on the current table of `state`.
// A number field as int32 (truncated, saturated); false (out unchanged) when it holds none.
bool GetCampaignInt(const Velloc& state, const char* key, int32_t& out);
// The string value of an entry iterated on the current table; false (out unchanged) when it
// holds none.
bool GetCampaignEntryText(const Velloc& state, const Velloc::Iterator& entry, std::string& out);
// Appends every string value of the table `tableName`, cut to 255 bytes, in iteration order;
// false when there is no such table.
bool ReadStringValues(Velloc& state, const char* tableName, std::vector<CampaignText>& out);
// Calls `visit` (with the index and the number of entries at positions 1..count) for each
// entry 1..count of the table `tableName` that is a table, in index order, entered as the
// current table; other entries are skipped. Only the entries the table holds are visited, so
// the work is bounded by them, not by the table's length. False without the table.
bool ForEachCampaignTable(Velloc& state, const char* tableName,
                          const std::function<void(int index, int entries)>& visit);
// The blueprint of that name; null for an empty or unknown name or when no blueprints are
// loaded.
const PropertyBagGroup* FindCampaignBlueprint(std::string_view name);

// Paths. False (and `out` emptied) for an empty id or name; also a content error when the id
// or name is not plain.
bool BuildMissionsFolder(std::string& out, const char* campaignId);
bool BuildGoalsFolder(std::string& out, const char* campaignId);
bool BuildEventsFolder(std::string& out, const char* campaignId);
bool BuildAccoladesPath(std::string& out, const char* campaignId);
bool BuildMissionPath(const char* campaignId, const char* name, std::string& out);
bool BuildGoalPath(const char* campaignId, const char* name, std::string& out);
bool BuildEventPath(const char* campaignId, const char* name, std::string& out);
// The file name without folder and extension; false when the path cannot be split or the name
// does not fit.
bool GetFileBaseName(const char* path, CampaignText& out);

// The full paths of the folder's "*.lua" files (no sub-folders), lower-cased and sorted; `out`
// is emptied first and stays empty for a bad id.
void ListMissionFiles(const char* campaignId, std::vector<std::string>& out);
void ListGoalFiles(const char* campaignId, std::vector<std::string>& out);
void ListEventFiles(const char* campaignId, std::vector<std::string>& out);

// Creating objects from files; none when the file does not load or does not define them.
// LoadMission needs the file to define a table named exactly `name` (traced otherwise) whose
// "quest_type" is a known mission kind.
std::unique_ptr<CampaignMission> LoadMission(const char* campaignId, const char* name);
// Loads the mission named by the file's base name and places it on `location`, which owns it.
// Returns the mission; null when none loaded or no location is given.
CampaignMission* LoadMissionForLocation(CampaignLocation* location, const char* path,
                                        const char* campaignId);
std::unique_ptr<CampaignGoal> LoadGoal(const char* path);
std::unique_ptr<CampaignEvent> LoadEvent(const char* path);
std::unique_ptr<AccoladeData> LoadAccolades(const char* campaignId);

// Restoring from a profile entry (the current table of `state`).
CampaignMission* LoadLocationMissionFromProfile(Velloc& state, CampaignLocation* location,
                                                const char* campaignId);
std::unique_ptr<CampaignGoal> LoadGoalFromProfile(Velloc& state, const char* campaignId);
std::unique_ptr<CampaignEvent> LoadEventFromProfile(Velloc& state, const char* campaignId);
std::unique_ptr<MissionHistoryEntry> LoadMissionHistoryFromProfile(Velloc& state,
                                                                   const char* campaignId);

// Restoring from a saved game. Each reads the object's name and its whole binary record, also
// when the object cannot be made (empty campaign id, a bad name, its file gone): the record is
// then read into a scratch object and dropped, so the stream stays in step. A record that
// cannot be read (unknown version, garbage) leaves the stream out of step: ReadLocationMission
// answers false, the others throw fs::ByteStream::Exception, as a short stream does.
// ReadLocationMissionBinary places the mission on the location only once its record read.
bool ReadLocationMissionBinary(const char* campaignId, CampaignLocation* location,
                               fs::ByteStreamAdapter& in);
// The same without placing: `out` receives the mission (none when it was skipped).
bool ReadLocationMissionRecord(const char* campaignId, fs::ByteStreamAdapter& in,
                               std::unique_ptr<CampaignMission>& out);
std::unique_ptr<CampaignGoal> ReadGoalBinary(const char* campaignId, fs::ByteStreamAdapter& in);
std::unique_ptr<CampaignEvent> ReadEventBinary(const char* campaignId, fs::ByteStreamAdapter& in);
// None, with nothing read, for an empty campaign id.
std::unique_ptr<MissionHistoryEntry> ReadMissionHistoryBinary(fs::ByteStreamAdapter& in,
                                                              const char* campaignId);
