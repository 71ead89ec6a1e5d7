/*
 * Builds the scenario lists from the map folders when the manager is constructed, then answers
 * lookups from memory. Each list is filled by appending the files whose headers read; the two
 * multiplayer lists are then stripped of maps for fewer than two players, and at the end every
 * list is sorted. The getters and finders return copies, so a caller's record stays valid when a
 * list later changes. The static folder scans write only to the vector they are given and need no
 * manager.
 */
#include "game/gameengine/worldmanager.h"

#include <algorithm>

#include "engine/base/asciicase.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/filepath.h"
#include "game/gamemod/contentmanagement/bastionmanager.h"

namespace
{
std::unique_ptr<WorldManager> g_worldManager;

constexpr const char* kCampaignFolder = "Data:Maps/Campaign/";
constexpr const char* kPvPFolder = "Data:Maps/PvP/";
constexpr const char* kTestFolder = "Data:Maps/Test/";
constexpr const char* kPerformanceTestFolder = "Data:Simulation/Vesk/PerformanceTest/Maps/";
constexpr const char* kBastionFolder = "Data:Maps/Bastion/";
constexpr const char* kFreeForAllFolder = "Data:Maps/FreeForAll/";

// Drops the maps with fewer than two players, keeping the order of the others.
void RemoveInvalidMultiplayerScenarios(std::vector<ScenarioInfo>& list)
{
    std::erase_if(
        list,
        [](const ScenarioInfo& scenario)
        {
            if (scenario.GetMaxPlayers() >= 2)
            {
                return false;
            }
            dbTracef(
                "Invalid MP Scenario: '%s' - you must have at least 2 start positions assigned to "
                "different players!",
                scenario.GetPath().c_str());
            return true;
        });
}

// Ordinal: UTF-16 code units one by one, a prefix first.
bool NameBefore(const ScenarioInfo& a, const ScenarioInfo& b)
{
    return a.GetName() < b.GetName();
}

bool PathBefore(const ScenarioInfo& a, const ScenarioInfo& b)
{
    return base::ToLowerAscii(a.GetPath()) < base::ToLowerAscii(b.GetPath());
}

const ScenarioInfo* FindIn(const std::vector<ScenarioInfo>& list, std::string_view fileName)
{
    for (const ScenarioInfo& scenario : list)
    {
        // The first match wins, so list order decides between files of the same name in different
        // folders. The pointer refers into `list` and must be copied before the list changes.
        if (base::EqualsNoCase(scenario.GetFileName(), fileName))
        {
            return &scenario;
        }
    }
    return nullptr;
}
}  // namespace

WorldManager* WorldManager::Instance()
{
    return g_worldManager.get();
}

void WorldManager::Create()
{
    // The new manager finishes its scan before the pointer is replaced, so Instance() still gives
    // the previous manager, or null, during construction. A previous manager is destroyed after
    // that.
    g_worldManager = std::make_unique<WorldManager>();
}

void WorldManager::Destroy()
{
    g_worldManager.reset();
}

WorldManager::WorldManager()
{
    ScanAllLists();
}

WorldManager::~WorldManager()
{
    CloseScenarioFile();
}

void WorldManager::ScanAllLists()
{
    std::vector<ScenarioInfo>& test =
        m_lists[static_cast<size_t>(ScenarioList::TestAndMultiplayer)];
    ScanScenarioFolder(kTestFolder, test);
    ScanScenarioFolder(kPvPFolder, test);
    // Runs after both scans, so it filters the maps of both folders.
    RemoveInvalidMultiplayerScenarios(test);

    std::vector<ScenarioInfo>& multiplayer =
        m_lists[static_cast<size_t>(ScenarioList::Multiplayer)];
    // The PvP folder is scanned a second time because this list holds its own records, without the
    // test maps.
    ScanScenarioFolder(kPvPFolder, multiplayer);
    RemoveInvalidMultiplayerScenarios(multiplayer);

    ScanScenarioFolder(kCampaignFolder, m_lists[static_cast<size_t>(ScenarioList::Campaign)]);
    ScanScenarioFolder(kPerformanceTestFolder,
                       m_lists[static_cast<size_t>(ScenarioList::PerformanceTest)]);
    ScanScenarioFolder(kBastionFolder, m_lists[static_cast<size_t>(ScenarioList::Bastion)]);
    ScanScenarioFolder(kFreeForAllFolder, m_lists[static_cast<size_t>(ScenarioList::FreeForAll)]);

    // The index is the enumerator's value, so kListCount must grow with ScenarioList.
    for (size_t i = 0; i < kListCount; ++i)
    {
        std::vector<ScenarioInfo>& list = m_lists[i];
        if (i == static_cast<size_t>(ScenarioList::Bastion))
        {
            std::stable_sort(list.begin(), list.end(), PathBefore);
        }
        else
        {
            // Equal names keep their scan order: in the test list, a map from the test folder
            // stays ahead of a PvP map with the same name.
            std::stable_sort(list.begin(), list.end(), NameBefore);
        }
    }
}

void WorldManager::ScanScenarioFolder(const std::string& folder, std::vector<ScenarioInfo>& out)
{
    const fs::FilePath::FileSet files = fs::FilePath::FindFiles(folder + "*" + ".scenario", true);
    for (const std::string& file : files.GetFullPaths())
    {
        // Normalize works in place, so it gets a copy of the constant file name.
        std::string path = file;
        fs::FilePath::Normalize(path);
        ScenarioInfo scenario;
        scenario.SetFileType(ScenarioInfo::kFileTypeScenario);
        scenario.SetPath(base::ToLowerAscii(path));
        // ReadHeaderInfo takes no arguments, so the file type and path are set on the record
        // before it. A file whose header does not read is left out and the scan goes on.
        if (scenario.ReadHeaderInfo())
        {
            out.push_back(scenario);
        }
    }
}

void WorldManager::ScanCampaignAndPvPScenarios(std::vector<ScenarioInfo>& out)
{
    // ScanScenarioFolder only appends, so old entries are dropped here.
    out.clear();
    ScanScenarioFolder(kCampaignFolder, out);
    ScanScenarioFolder(kPvPFolder, out);
}

void WorldManager::AddScenario(ScenarioList list, const ScenarioInfo& scenario)
{
    // The record goes to the end as it is: sorting and the two-player filter ran only during
    // construction, and a duplicate is not looked for.
    m_lists[static_cast<size_t>(list)].push_back(scenario);
}

std::vector<ScenarioInfo> WorldManager::GetScenarios(ScenarioList list) const
{
    return List(list);
}

std::vector<ScenarioInfo> WorldManager::GetBastionScenarios() const
{
    return List(ScenarioList::Bastion);
}

void WorldManager::GetCampaignScenarios(std::vector<ScenarioInfo>& out) const
{
    out = List(ScenarioList::Campaign);
}

void WorldManager::GetPvPScenarios(std::vector<ScenarioInfo>& out) const
{
    out = List(ScenarioList::Multiplayer);
}

void WorldManager::GetTestScenarios(std::vector<ScenarioInfo>& out) const
{
    out = List(ScenarioList::TestAndMultiplayer);
}

void WorldManager::GetBastionScenarios(std::vector<ScenarioInfo>& out) const
{
    out = List(ScenarioList::Bastion);
}

void WorldManager::GetFreeForAllScenarios(std::vector<ScenarioInfo>& out) const
{
    out = List(ScenarioList::FreeForAll);
}

ScenarioInfo WorldManager::FindScenarioByFileName(std::string_view fileName, bool multiplayer) const
{
    const ScenarioInfo* found = nullptr;
    if (!multiplayer)
    {
        found = FindIn(List(ScenarioList::Campaign), fileName);
    }
    else if (const BastionManager* bastion = BastionManager::Instance();
             bastion != nullptr && bastion->IsActive())
    {
        // With the mode active this is the only list searched; a miss gives the empty scenario
        // even if another list has the file. A null manager counts as inactive.
        found = FindIn(List(ScenarioList::Bastion), fileName);
    }
    else
    {
        // A file name present in both lists resolves to the free-for-all map.
        found = FindIn(List(ScenarioList::FreeForAll), fileName);
        if (found == nullptr)
        {
            found = FindIn(List(ScenarioList::Multiplayer), fileName);
        }
    }
    return found != nullptr ? *found : ScenarioInfo::Empty();
}

ScenarioInfo WorldManager::FindScenarioInList(ScenarioList list, std::string_view fileName) const
{
    // Searches just the given list, whatever mode is active.
    const ScenarioInfo* found = FindIn(List(list), fileName);
    return found != nullptr ? *found : ScenarioInfo::Empty();
}
