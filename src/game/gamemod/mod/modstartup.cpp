#include "game/gamemod/mod/modstartup.h"

#include "game/gamemod/mod/modmanager.h"

void ModStartup::Begin(std::string_view locale)
{
    ModManager::Create(locale);
}

void ModStartup::End()
{
    ModManager::Destroy();
}
