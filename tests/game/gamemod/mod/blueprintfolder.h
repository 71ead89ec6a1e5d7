#pragma once

// A blueprint database for one test, read from files the test writes into a temporary folder
// below "Attrib:Simulation\Attrib\".

#include <gtest/gtest.h>

#include <string>

#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/filesystem/filepath.h"
#include "game/gamemod/simulation/propertybags/registergamebagkinds.h"
#include "support/tempfolder.h"

namespace testsupport
{
class BlueprintFolder
{
public:
    BlueprintFolder() { fs::FilePath::AddAlias("Attrib", "folder", m_folder.Path(), 0); }
    ~BlueprintFolder()
    {
        PropertyBagGroupManager::Destroy();
        GameBlueprints::UnregisterGameBagKinds();
        fs::FilePath::RemoveAlias("Attrib");
    }
    BlueprintFolder(const BlueprintFolder&) = delete;
    BlueprintFolder& operator=(const BlueprintFolder&) = delete;

    // `path` below the blueprint base, with '/' ("Material/grass.attr"); `body` after the
    // format line.
    void Write(const std::string& path, const std::string& body)
    {
        m_folder.Write("Simulation/Attrib/" + path, "attrib 1\n" + body);
    }

    // Reads every blueprint written so far into a new database; false on load errors.
    bool Load()
    {
        PropertyBagGroupManager::Destroy();
        if (!GameBlueprints::RegisterGameBagKinds())
        {
            return false;
        }
        PropertyBagGroupManager& database = PropertyBagGroupManager::Create();
        GameBlueprints::SetUpDatabase(database);
        return database.LoadAll();
    }

private:
    TempFolder m_folder;
};
}  // namespace testsupport
