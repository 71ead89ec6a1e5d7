#include "game/gamemod/mod/modme.h"

#include "game/gamemod/mod/modmaterialprioritizer.h"

namespace
{
std::unique_ptr<ModME> g_attached;
}  // namespace

ModME::ModME(std::unique_ptr<MaterialPrioritizer> prioritizer)
    : m_prioritizer(std::move(prioritizer))
{
}

ModME::~ModME() = default;

ModME* ModME::Instance()
{
    return g_attached.get();
}

bool AttachModME()
{
    g_attached = std::make_unique<ModME>(std::make_unique<ModMaterialPrioritizer>());
    return true;
}

void DetachModME()
{
    g_attached.reset();
}
