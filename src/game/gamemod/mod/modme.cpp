/*
 * Keeps the process's one editor object in a file-local owning pointer. AttachModME fills it, then
 * sets up the blueprint index and the terrain deformation if they exist; DetachModME empties it,
 * and Instance only lends out the raw pointer.
 */
#include "game/gamemod/mod/modme.h"

#include "game/gamemod/mod/modebp.h"
#include "game/gamemod/mod/modmaterialprioritizer.h"
#include "game/gamemod/mod/modterraindeformation.h"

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
    // The editor lists the world objects it can place, and its splats are not persistent.
    if (ModEBP* blueprints = ModEBP::Instance())
    {
        blueprints->BuildWorldObjectList();
    }
    if (ModTerrainDeformation* deformation = ModTerrainDeformation::Instance())
    {
        deformation->SetPersistentSplats(false);
    }
    return true;
}

void DetachModME()
{
    // Only the object goes: the world-object list and the splat setting stay as AttachModME left
    // them.
    g_attached.reset();
}
