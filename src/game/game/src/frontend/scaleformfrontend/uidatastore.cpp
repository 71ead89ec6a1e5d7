/*
 * Holds the single front-end data store in a file-local owner, so a pointer from Instance dangles
 * once Destroy runs.
 */
#include "game/game/src/frontend/scaleformfrontend/uidatastore.h"

#include <memory>

namespace
{
std::unique_ptr<UIDataStore> g_store;
}  // namespace

bool UIDataStore::Create()
{
    if (g_store != nullptr)
    {
        return false;
    }
    g_store = std::make_unique<UIDataStore>();
    return true;
}

void UIDataStore::Destroy()
{
    g_store.reset();
}

UIDataStore* UIDataStore::Instance()
{
    return g_store.get();
}
