#pragma once

// A scratch installation whose Attrib alias holds race blueprints written by a test, and the
// blueprint database loaded from them.

#include <gtest/gtest.h>

#include <string>

#include "apptestfolder.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/filesystem/filepath.h"
#include "game/gamemod/simulation/propertybags/registergamebagkinds.h"

class RaceBlueprintFolder : public AppTestFolder
{
protected:
    void SetUp() override
    {
        AppTestFolder::SetUp();
        ASSERT_TRUE(fs::FilePath::AddAlias("Attrib", "test", (m_root / "install").string(), 0));
        ASSERT_TRUE(GameBlueprints::RegisterGameBagKinds());
    }
    void TearDown() override
    {
        PropertyBagGroupManager::Destroy();
        GameBlueprints::UnregisterGameBagKinds();
        fs::FilePath::RemoveAllAliases();
        AppTestFolder::TearDown();
    }

    void AddRace(const std::string& name, const std::string& text)
    {
        WriteFile("Simulation/Attrib/RaceBPs/" + name + ".attr", "attrib 1\n" + text);
    }

    // A fresh blueprint database loaded from the blueprints written so far.
    static PropertyBagGroupManager& LoadBlueprints()
    {
        PropertyBagGroupManager::Destroy();
        PropertyBagGroupManager& blueprints = PropertyBagGroupManager::Create();
        GameBlueprints::SetUpDatabase(blueprints);
        blueprints.LoadAll();
        return blueprints;
    }
};
