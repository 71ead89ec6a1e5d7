/*
 * Loads the Havok blueprint of an effect's mesh ahead of use and swaps the object manager that
 * does so in and out of the effect manager. Precaching picks one mesh type, derives the physics
 * file name from its model path and requests that file from the warehouse. A type without a mesh
 * or with an empty path ends the chain early, with no request made.
 */
#include "game/simvis/fxphysicsobjectmanager.h"

#include "engine/filesystem/pathutil.h"
#include "engine/util/resource/refbase.h"
#include "engine/util/resource/warehouse.h"
#include "shared/fx/fxcombo.h"
#include "shared/fx/fxmanager.h"
#include "shared/fx/fxmesh.h"
#include "shared/havok/havokphyblueprint.h"

namespace
{
// A null type gives null, since dynamic_cast passes null through. Combos are searched one level
// deep: a combo inside a slot is skipped.
const FXMeshType* FirstMeshType(FXBase* type)
{
    if (const auto* mesh = dynamic_cast<const FXMeshType*>(type))
    {
        return mesh;
    }
    if (const auto* combo = dynamic_cast<const FXComboType*>(type))
    {
        for (int32_t slot = 0; slot < combo->GetSubTypeCount(); ++slot)
        {
            if (const auto* mesh = dynamic_cast<const FXMeshType*>(combo->GetSubType(slot)))
            {
                return mesh;
            }
        }
    }
    return nullptr;
}
}  // namespace

namespace SimVis
{
std::string FXPhysicsObjectManager::PhysicsFileName(const std::string& meshPath)
{
    if (meshPath.empty())
    {
        return {};
    }
    std::string path = meshPath;
    fs::Canonicalize(path);
    const size_t slash = path.find_last_of("\\/:");
    const size_t baseStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = path.find_last_of('.');
    // A dot counts as an extension only inside the base name: "fx/a.b/rock" has its dot at 4,
    // before the base at 7, so the whole path is kept.
    const size_t baseEnd = dot != std::string::npos && dot >= baseStart ? dot : path.size();
    return path.substr(0, baseEnd) + "_physics.hkx";
}

void FXPhysicsObjectManager::PrecacheType(FXBase* type)
{
    const FXMeshType* mesh = FirstMeshType(type);
    if (mesh == nullptr)
    {
        return;
    }
    const std::string name = PhysicsFileName(mesh->GetModelPath());
    if (name.empty())
    {
        return;
    }
    // Taken and let go: the load is what counts.
    Inv::RefBase reference(Inv::Warehouse::Instance().GetResource(
        name.c_str(), Havok::HavokPhyBluePrintTypeInfo::Instance()));
    reference.Release();
}

bool InstallFXPhysicsObjectManager()
{
    FXManager* effects = FXManager::Instance();
    if (effects == nullptr)
    {
        return false;
    }
    effects->SetObjectManager(new FXPhysicsObjectManager());
    return true;
}

void RemoveFXPhysicsObjectManager()
{
    // The cast keeps a manager of another type, installed since, in place.
    FXManager* effects = FXManager::Instance();
    if (effects != nullptr &&
        dynamic_cast<FXPhysicsObjectManager*>(effects->GetObjectManager()) != nullptr)
    {
        effects->SetObjectManager(nullptr);
    }
}
}  // namespace SimVis
