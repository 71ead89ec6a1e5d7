#pragma once

// What the fuzz targets that read whole scenario and saved-game files need for the whole run:
// the sample data's blueprints (loaded as the mod start-up does, with the modifier records)
// and the game's entity and squad factories.

#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/filesystem/filepath.h"
#include "game/gameengine/siminterfaceimp.h"
#include "game/gamemod/simulation/modifiers/modifiermanager.h"
#include "game/gamemod/simulation/propertybags/blueprintaccessimpl.h"
#include "game/gamemod/simulation/propertybags/registergamebagkinds.h"

namespace fuzzsupport
{
inline void SetUpSampleWorldOnce()
{
    static const bool ready = []
    {
        static const BlueprintAccessImpl access;
        fs::FilePath::AddAlias("Attrib", "fuzz", AFL2_SAMPLE_DATA, 0);
        GameBlueprints::RegisterGameBagKinds();
        ModifierManager::Create();
        PropertyBagGroupManager& database = PropertyBagGroupManager::Create();
        GameBlueprints::SetUpDatabase(database);
        database.LoadAll();
        BlueprintAccess::SetInstance(&access);
        GetSimInterfaceImp().CreateEntityFactory();
        GetSimInterfaceImp().CreateSquadFactory();
        return true;
    }();
    (void)ready;
}
}  // namespace fuzzsupport
