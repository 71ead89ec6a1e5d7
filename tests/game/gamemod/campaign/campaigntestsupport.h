#pragma once

// Campaign data for one test: a temporary folder mounted as "DATA" that a test writes its own
// campaign files into, or the source tree's sample data (data/GameAssets/Data) mounted as
// "DATA" with the sample blueprints loaded. Both are undone at the end of the test. "data:"
// paths resolve to "DATA" (aliases ignore case).

#include <cstdlib>
#include <string>

#include "engine/filesystem/filepath.h"
#include "support/sampleblueprints.h"
#include "support/tempfolder.h"

namespace testsupport
{
// The sample data folder of the source tree (from AFL2_SOURCE_DIR, else the working folder).
inline std::string SampleDataFolder()
{
    const char* root = std::getenv("AFL2_SOURCE_DIR");
    return std::string(root != nullptr ? root : ".") + "/data/GameAssets/Data";
}

// The tuning blueprint's required bags, each empty ("achievements = {}" ...), for a test's own
// blueprint folder; the test appends the bags it fills.
inline std::string EmptyTuningBags()
{
    std::string text;
    for (const char* key : {"achievements",
                            "attention",
                            "bastion",
                            "building_info",
                            "campaign",
                            "combat",
                            "cover",
                            "fog_of_war",
                            "hold",
                            "morale",
                            "multiplayer",
                            "out_of_control",
                            "pathfinding",
                            "player",
                            "sound",
                            "squad",
                            "sim_animator_info",
                            "ui",
                            "victory_point",
                            "wargear",
                            "world"})
    {
        text += std::string(key) + " = {}\n";
    }
    return text;
}

class CampaignDataFolder
{
public:
    static constexpr const char* kSourceName = "campaign test data";

    // Above the sample data, so a test's own file replaces the sample's.
    explicit CampaignDataFolder(int32_t priority = 10)
    {
        m_mounted = fs::FilePath::AddAlias("DATA", kSourceName, m_folder.Path(), priority);
    }
    ~CampaignDataFolder() { fs::FilePath::RemoveAlias("DATA", kSourceName); }
    CampaignDataFolder(const CampaignDataFolder&) = delete;
    CampaignDataFolder& operator=(const CampaignDataFolder&) = delete;

    bool IsMounted() const { return m_mounted; }
    const std::string& Path() const { return m_folder.Path(); }
    // Writes the file below the folder ("campaign/tuning.lua") and returns its disk path.
    std::string Write(const std::string& relativePath, const std::string& text) const
    {
        return m_folder.Write(relativePath, text);
    }

private:
    TempFolder m_folder;
    bool m_mounted = false;
};

class SampleCampaignData
{
public:
    static constexpr const char* kSourceName = "sample campaign data";

    explicit SampleCampaignData(bool withFamilies = false)
        : m_blueprints(SampleDataFolder(), withFamilies)
    {
        m_mounted = fs::FilePath::AddAlias("DATA", kSourceName, SampleDataFolder(), 0);
    }
    ~SampleCampaignData() { fs::FilePath::RemoveAlias("DATA", kSourceName); }
    SampleCampaignData(const SampleCampaignData&) = delete;
    SampleCampaignData& operator=(const SampleCampaignData&) = delete;

    // True when the data is mounted and every sample blueprint loaded.
    bool IsLoaded() const { return m_mounted && m_blueprints.IsLoaded(); }

private:
    SampleBlueprints m_blueprints;
    bool m_mounted = false;
};
}  // namespace testsupport
