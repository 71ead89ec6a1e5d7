#pragma once

// The mission-editor commands' visual side. The simulation never touches command-function
// options or the visual physics: it posts records on the presentation hand-off (the animator
// dispatch queue), which the main thread executes among the animator records in issue order,
// so a quiet replay's begin and end records enclose the animator changes of its commands. A
// sphere impulse is one record.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/vector.h"

class DCAInterface;

namespace MECommand
{
struct DispatchRecord
{
    enum Kind : int32_t
    {
        DR_QuietBegin = 0,
        DR_QuietEnd = 1,
        DR_SphereImpulse = 2,
    };
    Kind kind = DR_QuietBegin;
    Math::Vector3f point;
    float radius = 0.0f;
    float centreStrength = 0.0f;
    float outerStrength = 0.0f;
};

// What the visual physics offers the records; the presentation installs its own.
class VisualPhysicsAccess
{
public:
    virtual ~VisualPhysicsAccess() = default;
    virtual bool IsEnabled() const = 0;
    virtual void SetEnabled(bool enabled) = 0;
    virtual void ApplySphereImpulse(const Math::Vector3f& point, float radius, float centreStrength,
                                    float outerStrength) = 0;
};

// Main thread: executes records against the engine's DCA interface and the visual physics
// (either may be null, its part is then skipped).
class DispatchExecutor
{
public:
    // The command functions whose visual effects a quiet replay holds back.
    static constexpr const char* kQuietFunctions[] = {"fx_attach",          "fx_orphan",
                                                      "sound_attach",       "sound_orphan",
                                                      "OS_CreateLocalScar", "OS_CreateAreaScar"};

    DispatchExecutor(DCAInterface* dca, VisualPhysicsAccess* physics)
        : m_dca(dca), m_physics(physics)
    {
    }
    virtual ~DispatchExecutor() = default;
    DispatchExecutor(const DispatchExecutor&) = delete;
    DispatchExecutor& operator=(const DispatchExecutor&) = delete;
    virtual void Execute(const DispatchRecord& record);

    // The process-wide executor the posted records run through; null drops them.
    static void SetInstance(DispatchExecutor* executor);
    static DispatchExecutor* Instance();

private:
    DCAInterface* m_dca;
    VisualPhysicsAccess* m_physics;
    bool m_physicsDisabledByQuiet = false;
};

// Simulation side (any thread): issues each record as a call of the animator dispatch queue
// that runs it through DispatchExecutor::Instance() on the main thread.
class DispatchQueue
{
public:
    void Post(const DispatchRecord& record);
    // Records posted since construction.
    uint64_t GetPostedCount() const { return m_posted; }

private:
    uint64_t m_posted = 0;
};
}  // namespace MECommand
