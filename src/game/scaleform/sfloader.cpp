/*
 * Keeps the one loader in a file-local owner; a second Create leaves the existing loader and its
 * locale in place.
 */
#include "game/scaleform/sfloader.h"

#include <memory>

namespace
{
std::unique_ptr<SFLoader> g_loader;
}  // namespace

bool SFLoader::Create(const std::string& locale)
{
    if (g_loader != nullptr)
    {
        return false;
    }
    g_loader.reset(new SFLoader(locale));
    return true;
}

void SFLoader::Destroy()
{
    g_loader.reset();
}

SFLoader* SFLoader::Instance()
{
    return g_loader.get();
}
