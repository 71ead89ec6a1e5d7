#pragma once

// The effect manager's object manager while the visual layer runs: effects live as viz objects
// (FXVizObjectManager), and a mesh effect's physics blueprint is loaded when its type is
// precached, so that the debris it throws does not wait for the file. Installed into the effect
// manager by the visual layer's start-up, which gives the effect manager its default manager
// back at shutdown. Main thread.

#include <string>

#include "game/viz/fxvizobjectmanager.h"

class FXBase;

namespace SimVis
{
class FXPhysicsObjectManager final : public FXVizObjectManager
{
public:
    // A mesh type, or the first mesh type among a combo type's slots: its physics blueprint is
    // asked for and let go at once (the warehouse keeps it loaded). Other types: nothing.
    void PrecacheType(FXBase* type) override;

    // The physics file of an effect mesh: the effects root and the mesh name, canonicalised,
    // with "_physics" after the base name and the extension "hkx"; empty for an empty name.
    static std::string PhysicsFileName(const std::string& meshPath);
};

// Installs a new manager into the effect manager when there is one; false without one.
bool InstallFXPhysicsObjectManager();
// The effect manager gets its default manager back (when ours is installed).
void RemoveFXPhysicsObjectManager();
}  // namespace SimVis
