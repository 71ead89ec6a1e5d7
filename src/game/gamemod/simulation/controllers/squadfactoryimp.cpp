#include "game/gamemod/simulation/controllers/squadfactoryimp.h"

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/debug/content.h"
#include "engine/debug/trace.h"
#include "game/gamemod/simulation/controllers/modsquadcontroller.h"
#include "game/gamemod/simulation/extensions/extensiontable.h"

std::unique_ptr<Squad> SquadFactoryImp::CreateSquad(uint32_t id, const PropertyBagGroup* blueprint)
{
    if (ExtensionTable::FindMissingRequiredSquadBag(blueprint) != nullptr)
    {
        dbTracef("SIM -- Required PropertyBag is missing from group: '%s'",
                 blueprint != nullptr ? blueprint->GetFilename().c_str() : "");
        return nullptr;
    }
    return SquadFactory::CreateSquad(id, blueprint);
}

std::unique_ptr<SquadController> SquadFactoryImp::CreateController(Squad& squad)
{
    return std::make_unique<ModSquadController>(squad);
}

bool SquadFactoryImp::ValidateBlueprint(const PropertyBagGroup& blueprint)
{
    const char* missing = ExtensionTable::FindMissingRequiredSquadBag(&blueprint);
    if (missing == nullptr)
    {
        return true;
    }
    dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint,
                          blueprint.GetFilename().c_str(),
                          "Squad blueprint is missing its required bag '%s'", missing);
    return false;
}
