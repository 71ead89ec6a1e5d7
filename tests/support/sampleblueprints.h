#pragma once

// The sample data's blueprint database for one test: "Attrib:" mounted over a data folder
// (data/GameAssets/Data of the source tree by default), the game's bag kinds registered, every
// blueprint loaded (with the modifier manager the blueprints need, and on request the family
// tables that give the cover types their indices) and the blueprint access installed; all of it
// undone at the end.

#include <string>

#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/filesystem/filepath.h"
#include "game/gamemod/simulation/modifiers/modifiermanager.h"
#include "game/gamemod/simulation/propertybags/blueprintaccessimpl.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/propertybags/registergamebagkinds.h"

namespace testsupport
{
class SampleBlueprints
{
public:
    explicit SampleBlueprints(const std::string& dataFolder, bool withFamilies = false)
        : m_families(withFamilies)
    {
        fs::FilePath::AddAlias("Attrib", "sample blueprints", dataFolder, 0);
        m_loaded = GameBlueprints::RegisterGameBagKinds() && ModifierManager::Create();
        m_loaded = (!m_families || FamilyManager::Create(GameBlueprints::kBasePath)) && m_loaded;
        PropertyBagGroupManager& database = PropertyBagGroupManager::Create();
        GameBlueprints::SetUpDatabase(database);
        m_loaded = database.LoadAll() && m_loaded;
        BlueprintAccess::SetInstance(&m_access);
    }
    ~SampleBlueprints()
    {
        BlueprintAccess::SetInstance(nullptr);
        PropertyBagGroupManager::Destroy();
        if (m_families)
        {
            FamilyManager::Destroy();
        }
        ModifierManager::Destroy();
        GameBlueprints::UnregisterGameBagKinds();
        fs::FilePath::RemoveAlias("Attrib", "sample blueprints");
    }
    SampleBlueprints(const SampleBlueprints&) = delete;
    SampleBlueprints& operator=(const SampleBlueprints&) = delete;

    // True when every blueprint loaded without error.
    bool IsLoaded() const { return m_loaded; }

private:
    BlueprintAccessImpl m_access;
    bool m_families;
    bool m_loaded = false;
};
}  // namespace testsupport
