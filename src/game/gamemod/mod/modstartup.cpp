#include "game/gamemod/mod/modstartup.h"

#include <memory>

#include "engine/filesystem/aliasfilesource.h"
#include "engine/filesystem/filepath.h"
#include "game/gamemod/mod/modmanager.h"
#include "game/gamemod/simulation/controllers/modprerequisiteownerqueries.h"
#include "game/gamemod/simulation/extensions/extensionregistry.h"
#include "game/gamemod/simulation/propertybags/blueprintaccessimpl.h"

namespace
{
constexpr const char* kAttribAlias = "Attrib";
constexpr const char* kAttribSource = "DATA roots";
// "sound:" too: the speech tuning and the speech cache lie in DATA's roots.
constexpr const char* kSoundAlias = "sound";

// What the simulation reads of blueprints, over the database the mod manager loads.
const BlueprintAccessImpl s_blueprintAccess;
}  // namespace

void ModStartup::Begin(std::string_view locale)
{
    // "Attrib:" stands over the roots of "DATA:": the blueprints lie in DATA's archives and
    // folders under Simulation\Attrib\.
    fs::FilePath::AddAliasSource(kAttribAlias, kAttribSource,
                                 std::make_shared<fs::AliasFileSource>("DATA"), 0);
    fs::FilePath::AddAliasSource(kSoundAlias, kAttribSource,
                                 std::make_shared<fs::AliasFileSource>("DATA"), 0);
    RegisterExtensionCreators();
    BlueprintAccess::SetInstance(&s_blueprintAccess);
    PrerequisiteOwnerQueries::Install(&ModPrerequisiteOwnerQueries::Get());
    ModManager::Create(locale);
}

void ModStartup::End()
{
    UnregisterExtensionCreators();
    ModManager::Destroy();
    PrerequisiteOwnerQueries::Install(nullptr);
    BlueprintAccess::SetInstance(nullptr);
    fs::FilePath::RemoveAlias(kAttribAlias, kAttribSource);
    fs::FilePath::RemoveAlias(kSoundAlias, kAttribSource);
}
