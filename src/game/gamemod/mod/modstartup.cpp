#include "game/gamemod/mod/modstartup.h"

#include "game/gamemod/mod/modmanager.h"
#include "game/gamemod/simulation/extensionregistry.h"

void ModStartup::Begin(std::string_view locale)
{
    RegisterExtensionCreators();
    ModManager::Create(locale);
}

void ModStartup::End()
{
    UnregisterExtensionCreators();
    ModManager::Destroy();
}
