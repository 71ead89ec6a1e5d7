#pragma once

// The mission-editor commands' visual side. The simulation never touches command-function
// options or the visual physics: it posts records that the main thread executes, in the order
// they were posted. A quiet replay is bracketed by a begin and an end record; a sphere impulse
// is one record.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/vector.h"

class DCAInterface;
class TaskInterface;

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
    void Execute(const DispatchRecord& record);

    // The process-wide executor the posted tasks run through; null drops the records.
    static void SetInstance(DispatchExecutor* executor);
    static DispatchExecutor* Instance();

private:
    DCAInterface* m_dca;
    VisualPhysicsAccess* m_physics;
    bool m_physicsDisabledByQuiet = false;
};

// Simulation side: where records go. With a task interface each record becomes a
// presentation-channel task that runs it through DispatchExecutor::Instance(); without one
// the records wait in Pending() (a test reads them there).
class DispatchQueue
{
public:
    void SetTaskInterface(TaskInterface* tasks) { m_tasks = tasks; }
    void Post(const DispatchRecord& record);
    const std::vector<DispatchRecord>& Pending() const { return m_pending; }
    std::vector<DispatchRecord> TakePending();

private:
    TaskInterface* m_tasks = nullptr;
    std::vector<DispatchRecord> m_pending;
};
}  // namespace MECommand
