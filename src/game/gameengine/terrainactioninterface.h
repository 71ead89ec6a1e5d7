#pragma once

// What tools and loaders ask of the actions placed on a world's terrain: edit, start and stop
// them by instance name, list them, and save them.

#include <cstddef>
#include <string>

#include "engine/math/matrix.h"
#include "engine/math/vector.h"
#include "shared/dataconditionaction/dcaactioncontainer.h"

namespace fs
{
class Chunky;
}

class TerrainActionInterface
{
public:
    virtual ~TerrainActionInterface() = default;

    // False for an unknown name.
    virtual bool GetActionDefinition(const char* name, dca::Action& out) const = 0;
    // False (nothing changed) when the action's name is invalid or already names an action.
    virtual bool AddAction(const dca::Action& definition, const Math::Vector3f& position,
                           const Math::Matrix33f& rotation) = 0;
    virtual void RemoveAction(const char* name) = 0;
    // Restarts the action with the new definition; false when it is unknown or fails to start.
    virtual bool ReplaceAction(const dca::Action& definition) = 0;
    virtual void SetActionPosition(const char* name, const Math::Vector3f& position) = 0;
    virtual void SetActionRotation(const char* name, const Math::Matrix33f& rotation) = 0;
    virtual bool StartAction(const char* name) = 0;
    virtual void StopAction(const char* name) = 0;
    // Any thread; applied at the next frame.
    virtual void SetActionsVisible(bool visible) = 0;
    virtual void StartAllActions() = 0;
    // The index-th action in name order; false past the end.
    virtual bool GetActionAt(size_t index, std::string& name, Math::Matrix33f& rotation,
                             Math::Vector3f& position) const = 0;
    virtual bool GetActionInfo(const char* name, dca::Action& definition, Math::Matrix33f& rotation,
                               Math::Vector3f& position) const = 0;
    // A fresh instance name ("1", "2", ...).
    virtual std::string GenerateName() = 0;
    // True for a name GenerateName has handed out already.
    virtual bool IsGeneratedName(const char* text) const = 0;
    virtual void Save(fs::Chunky& chunky) const = 0;
};
