#pragma once

// The record of one scenario (map) as the scenario lists, the match description, saved games
// and replays hold it. A freshly built record is the empty scenario, against which the absence
// of a scenario is tested.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/localizer/localeformat.h"

class ScenarioInfo
{
public:
    // File types
    static constexpr int32_t kFileTypeUnknown = 0;
    static constexpr int32_t kFileTypeSavedGame = 1;
    static constexpr int32_t kFileTypeScenario = 2;      // ".scenario"
    static constexpr int32_t kFileTypeWorldBuilder = 3;  // ".wb-scenario"

    // Folder kinds (GetFolderKind)
    enum FolderKind
    {
        kFolderOther = 0,
        kFolderCampaign = 1,
        kFolderPvP = 2,
        kFolderTest = 3,
        kFolderPerformanceTest = 4,
        kFolderBastion = 5,
        kFolderFreeForAll = 6,
    };

    // Field limits, in characters
    static constexpr size_t kMaxPathLength = 255;
    static constexpr size_t kMaxScriptPathLength = 255;
    static constexpr size_t kMaxModNameLength = 31;
    static constexpr size_t kMaxMusicLength = 259;
    static constexpr size_t kMaxWideTextLength = 256;  // texts read from files

    ScenarioInfo() = default;

    // The empty record, shared by the whole process.
    static const ScenarioInfo& Empty();

    void Assign(const ScenarioInfo& other);
    // Same file type and the same path, ignoring ASCII case.
    bool IsSameScenario(const ScenarioInfo& other) const;
    bool IsDifferentScenario(const ScenarioInfo& other) const { return !IsSameScenario(other); }

    // Players and map
    int32_t GetMaxPlayers() const { return m_maxPlayers; }
    void SetMaxPlayers(int32_t count) { m_maxPlayers = count; }
    uint32_t GetMapWidth() const { return m_mapWidth; }
    uint32_t GetMapHeight() const { return m_mapHeight; }
    void SetMapSize(uint32_t width, uint32_t height);
    int32_t GetFileType() const { return m_fileType; }
    void SetFileType(int32_t type) { m_fileType = type; }
    const std::string& GetModName() const { return m_modName; }
    void SetModName(std::string_view name);

    // Where the scenario lies
    // The folder and file name without extension ("data:maps\pvp\ashen_ridge").
    const std::string& GetPath() const { return m_path; }
    // Splits the path into folder and file name and drops any extension; keeps at most
    // kMaxPathLength characters.
    void SetPath(std::string_view path);
    const std::string& GetFolder() const { return m_folder; }
    // The file name without folder and extension: the key of every lookup by file name.
    std::string GetFileName() const { return m_fileName; }
    const std::u16string& GetPathOverride() const { return m_pathOverride; }
    void SetPathOverride(std::u16string_view path);
    // The file to open: the override when set, else the path with the extension of the file
    // type. A type other than scenario or world-builder file without override is a fatal stop.
    std::u16string GetFilePath() const;
    // The header values file: the path plus ".info".
    std::u16string GetInfoFilePath() const;
    // The scenario path whose scripts run: the script path when set, else the path.
    const std::string& GetScriptPath() const
    {
        return m_scriptPath.empty() ? m_path : m_scriptPath;
    }
    void SetScriptPath(std::string_view path);
    FolderKind GetFolderKind() const;
    // False for the maps of the content's list of water heights not to use (by file name,
    // ignoring case); true for every other map.
    bool HasWaterData() const;

    // Texts. The setters keep the text as given (a "$<id>" string id or plain text) and its
    // localised form.
    const std::u16string& GetName() const { return m_name; }
    const std::u16string& GetNameLocID() const { return m_nameLocID; }
    void SetName(std::u16string_view name);
    // The short name, or the display name when there is none.
    const std::u16string& GetShortName() const
    {
        return m_shortName.empty() ? m_name : m_shortName;
    }
    const std::u16string& GetShortNameLocID() const { return m_shortNameLocID; }
    void SetShortName(std::u16string_view name);
    const std::u16string& GetDescription() const { return m_description; }
    const std::u16string& GetDescriptionLocID() const { return m_descriptionLocID; }
    void SetDescription(std::u16string_view text);
    const std::u16string& GetDate() const { return m_date; }
    void SetDate(std::u16string_view date);
    // The date text of a moment (or of now, local time): the localised date and time laid out
    // by the localised format kDateFormatId, at most 260 characters.
    static constexpr uint32_t kDateFormatId = 61121;
    void SetDateNow();
    void SetDateOf(const loc::DateTime& when);

    // Header values
    uint32_t GetHeaderVersion() const { return m_headerVersion; }
    void SetHeaderVersion(uint32_t version) { m_headerVersion = version; }
    int32_t GetMissionIndex() const { return m_missionIndex; }
    void SetMissionIndex(int32_t index) { m_missionIndex = index; }
    uint32_t GetDataCRC() const { return m_dataCRC; }
    void SetDataCRC(uint32_t crc) { m_dataCRC = crc; }
    uint16_t GetLiveID() const { return m_liveID; }
    void SetLiveID(uint16_t id) { m_liveID = id; }
    const std::string& GetMusic() const { return m_music; }
    void SetMusic(std::string_view music);

    // Reads the header values file (the Lua table "HeaderInfo"); false when the file is
    // missing, is not valid Lua data or has no such table. Keys that are absent leave their
    // fields as they were.
    bool ReadHeaderInfo();

private:
    int32_t m_maxPlayers = 0;
    uint32_t m_mapWidth = 0;
    uint32_t m_mapHeight = 0;
    int32_t m_fileType = kFileTypeUnknown;
    std::string m_modName;
    std::u16string m_name;
    std::u16string m_nameLocID;
    std::u16string m_shortName;
    std::u16string m_shortNameLocID;
    std::u16string m_description;
    std::u16string m_descriptionLocID;
    std::string m_path;
    std::string m_folder;
    std::string m_fileName;
    uint32_t m_headerVersion = 0;
    int32_t m_missionIndex = -1;
    std::u16string m_pathOverride;
    std::u16string m_date;
    uint32_t m_dataCRC = 0;
    uint16_t m_liveID = 0;
    std::string m_music;
    std::string m_scriptPath;
};
