#include "shared/fx/fxresource.h"

#include "shared/fx/fxmanager.h"

FXResource::FXResource(const char* name) : Inv::NamedResource(name)
{
    if (FXManager* manager = FXManager::Instance())
        m_type = manager->TypeGet(name, false);
}

FXResourceTypeInfo& FXResourceTypeInfo::Instance()
{
    static FXResourceTypeInfo info;
    return info;
}

// Effect files are read when the type loads (there is no background reader to queue them
// with), so PrepareToLoad keeps the base's nothing.
Inv::NamedResource* FXResourceTypeInfo::LoadResource(const char* name)
{
    return new FXResource(name);
}
