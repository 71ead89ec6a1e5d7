/*
 * Turns script calls into work on the active camera: the functions that change it copy what they
 * need from their arguments, wrap the change in a task and pass it to Queue, which hands it to a
 * task interface or runs it on the spot. Tasks look the camera up when they run, not when they are
 * made. The mesh functions skip the queue and work on one static record, filled through
 * SetCameraMesh and read back through the two mesh queries. Register publishes the functions and
 * the tuning ids to a Lua state; Unregister drops the stored bindings.
 */
#include "game/gameengine/luacameralib.h"

#include <iterator>
#include <string>
#include <utility>

#include "engine/corvane/collision/cameraheightmesh.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/vesk/corvaneparmtraits.h"
#include "engine/debug/format.h"
#include "engine/velloc/lualibman.h"
#include "game/gameengine/ui/cameragameplay.h"
#include "game/gamemod/mod/markermanager.h"
#include "game/gamemod/mod/modgameinterface.h"
#include "game/gamemod/scripting/gameparmtraits.h"
#include "shared/renderanim/cameramanager.h"
#include "shared/velloc/binding/luabind.h"

namespace
{
constexpr int kCameraChannel = TaskInterface::TC_SimulationFrame;
constexpr int kDebugDisplayChannel = 0;

// Shared by the bound functions and the static methods of LuaCameraLib. The three pointers are
// borrowed and never deleted here, so whoever sets them has to set null before the objects go
// away.
struct LibraryState
{
    TaskInterface* tasks = nullptr;
    CameraHeightMesh* mesh = nullptr;
    const SimTerrain* terrain = nullptr;
    bool meshShown = false;
    bool meshInFront = false;
};

LibraryState& State()
{
    static LibraryState state;
    return state;
}

// A task that runs a function on the active gameplay camera (when there is one).
template <typename Function>
class CameraTask : public TaskInterface::Task
{
public:
    CameraTask(int channel, Function function) : m_channel(channel), m_function(std::move(function))
    {
    }
    int GetChannel() const override { return m_channel; }
    // The camera is looked up at run time, so a controller switched between the call and the task
    // is respected and no camera pointer is kept across frames.
    void Execute() override
    {
        if (CameraGameplay* camera = LuaCameraLib::FindActiveGameplayCamera())
        {
            m_function(*camera);
        }
    }

private:
    int m_channel;
    Function m_function;
};

// The function is moved into the task and may run after the caller has returned, so lambdas passed
// here must capture by value.
template <typename Function>
void QueueCamera(Function function, int channel = kCameraChannel)
{
    LuaCameraLib::Queue(std::make_unique<CameraTask<Function>>(channel, std::move(function)));
}

// Shared gate of the three functions that take a tuning id from a script. An id of -1, for
// example, becomes 4294967295 and fails the comparison.
bool TuningIdInRange(int32_t id)
{
    // Compared unsigned, so negative ids are out of range too.
    return static_cast<uint32_t>(id) < static_cast<uint32_t>(CameraGameplay::CGTT_Count);
}

// The focus request: a squad, else an entity, else the point.
class CameraGameplaySetTarget : public TaskInterface::Task
{
public:
    CameraGameplaySetTarget(CameraFocus focus, bool immediate, float speed, bool resetView)
        : m_focus(focus), m_immediate(immediate), m_speed(speed), m_resetView(resetView)
    {
    }
    int GetChannel() const override { return kCameraChannel; }
    void Execute() override
    {
        CameraGameplay* camera = LuaCameraLib::FindActiveGameplayCamera();
        if (camera == nullptr)
        {
            return;
        }
        // Only an id was queued, so the squad or entity is checked now; a plain point needs no
        // lookup. When the check fails the camera keeps its present target.
        if (m_focus.kind != CameraFocus::Point && !camera->CanLocate(m_focus))
        {
            return;  // the UI does not know that squad or entity
        }
        camera->SetTarget(false, m_focus, m_immediate, m_speed, m_resetView);
    }

private:
    CameraFocus m_focus;
    bool m_immediate;
    float m_speed;
    bool m_resetView;
};

// Scripts say whether to animate, the camera takes whether to jump, hence the negation here and in
// the other focus functions.
void FocusOnPosition(Math::Vector3f position, bool animate, float speed, bool resetView)
{
    LuaCameraLib::Queue(std::make_unique<CameraGameplaySetTarget>(
        CameraFocus{CameraFocus::Point, position, 0}, !animate, speed, resetView));
}

// The squad is read only during this call. The task carries its id, so the squad may be gone by
// the time the task runs.
void FocusOnSquad(const Squad* squad, bool animate, float speed, bool resetView)
{
    LuaCameraLib::Queue(std::make_unique<CameraGameplaySetTarget>(
        CameraFocus{CameraFocus::Squad, {}, squad->GetID()}, !animate, speed, resetView));
}

void FocusOnEntity(const Entity* entity, bool animate, float speed, bool resetView)
{
    LuaCameraLib::Queue(std::make_unique<CameraGameplaySetTarget>(
        CameraFocus{CameraFocus::Entity, {}, entity->GetID()}, !animate, speed, resetView));
}

// Uses a task class of its own instead of CameraTask, because ResetView is called on whatever
// controller is active, even one that is not the gameplay camera.
void InputResetToDefault(bool animate, float speed)
{
    class Task : public TaskInterface::Task
    {
    public:
        Task(bool immediate, float speed) : m_immediate(immediate), m_speed(speed) {}
        int GetChannel() const override { return kCameraChannel; }
        void Execute() override
        {
            ra::CameraManager* manager = ra::CameraManager::Instance();
            if (ra::CameraManager::CameraController* controller =
                    manager != nullptr ? manager->GetActiveController() : nullptr)
            {
                controller->ResetView(m_immediate, m_speed);
            }
        }

    private:
        bool m_immediate;
        float m_speed;
    };
    LuaCameraLib::Queue(std::make_unique<Task>(!animate, speed));
}

// Answers 0 both for an id out of range and when no gameplay camera is active, which a script
// can't tell from a stored 0. A value set just before may still be waiting in the queue and is not
// seen yet.
float GetTuningValue(int32_t id)
{
    const CameraGameplay* camera = LuaCameraLib::FindActiveGameplayCamera();
    return camera != nullptr && TuningIdInRange(id) ? camera->GetTuningValue(id) : 0.0f;
}

void SetTuningValue(int32_t id, float value)
{
    if (!TuningIdInRange(id))
    {
        return;
    }
    // The value is changed before ApplyProjection, in the same task, so the projection is applied
    // with the new value in place. The two reset functions keep the same order.
    QueueCamera(
        [id, value](CameraGameplay& camera)
        {
            camera.SetTuningValue(id, value);
            camera.ApplyProjection();
        });
}

void ResetTuningValue(int32_t id)
{
    if (!TuningIdInRange(id))
    {
        return;
    }
    QueueCamera(
        [id](CameraGameplay& camera)
        {
            camera.ResetTuningValue(id);
            camera.ApplyProjection();
        });
}

void ResetAllTuningValues()
{
    QueueCamera(
        [](CameraGameplay& camera)
        {
            camera.ResetAllTuningValues();
            camera.ApplyProjection();
        });
}

void EnableDebugMode(bool on)
{
    QueueCamera([on](CameraGameplay& camera) { camera.SetDebugMode(on); });
}

// The current mode is read inside the task, not at the call, so two toggles queued in one frame
// cancel out instead of both negating the same old value.
void ToggleDebugMode()
{
    QueueCamera([](CameraGameplay& camera) { camera.SetDebugMode(!camera.IsDebugMode()); });
}

void SetDebugDisplay(bool on)
{
    QueueCamera([on](CameraGameplay& camera) { camera.SetDebugDisplay(on); }, kDebugDisplayChannel);
}

// The area is worked out from the marker during the call and copied into the task, so the marker
// is not touched later.
void ClampToMarker(const MarkerObj* marker)
{
    // Anything outside 0 to kProximityRectangle raises a script error before a task is queued, so
    // a clamp already in force stays. Past this check, whatever is not a circle is handled as a
    // rectangle.
    if (marker->proximityType > MarkerObj::kProximityRectangle || marker->proximityType < 0)
    {
        throw LuaBinding::Exception(
            db::Format("Camera_ClampToMarker: Unsupported marker type %d", marker->proximityType));
    }
    CameraGameplay::ClampArea clamp;
    if (marker->proximityType == MarkerObj::kProximityCircle)
    {
        clamp.kind = CameraGameplay::Clamp::Circle;
        // The clamp lies in the ground plane and height is dropped: a marker at (10, 5, 30) gives
        // the centre (10, 30).
        clamp.centre = {marker->position.x, marker->position.z};
        clamp.radius = marker->proximityRadius;
    }
    else
    {
        Math::OBB2f box;
        if (!marker->GetProximityRectOBB(box))
        {
            return;  // no rectangle on the ground: nothing to clamp to
        }
        clamp.kind = CameraGameplay::Clamp::Box;
        clamp.centre = box.centre;
        clamp.extents[0] = box.extents[0];
        clamp.extents[1] = box.extents[1];
        clamp.axes[0] = box.axes[0];
        clamp.axes[1] = box.axes[1];
    }
    QueueCamera([clamp](CameraGameplay& camera) { camera.SetClamp(clamp); });
}

void Unclamp()
{
    QueueCamera([](CameraGameplay& camera) { camera.SetClamp({}); });
}

// The shown flag is set even while no mesh is known, so a mesh handed over later counts as shown.
// The in-front flag changes only when there is a mesh.
void ShowCameraMesh(bool inFront)
{
    LibraryState& state = State();
    state.meshShown = true;
    if (state.mesh != nullptr)
    {
        state.meshInFront = inFront;
    }
}

void ShowCameraMeshInWorld()
{
    ShowCameraMesh(false);
}

void ShowCameraMeshOverWorld()
{
    ShowCameraMesh(true);
}

void HideCameraMesh()
{
    State().meshShown = false;
}

// Rebuilds at once on the calling thread, unlike the camera changes. Without both a mesh and a
// terrain the call does nothing.
void GenerateCameraMesh(float radius, float innerRadius)
{
    LibraryState& state = State();
    if (state.mesh != nullptr && state.terrain != nullptr)
    {
        state.mesh->Build(*state.terrain, nullptr, radius, innerRadius);
    }
}

}  // namespace

// The library joins the registry when it is constructed, so this has to be called once before the
// registry can offer it.
LuaCameraLib& LuaCameraLib::Instance()
{
    static LuaCameraLib library;
    return library;
}

LuaCameraLib::LuaCameraLib()
{
    LuaLibMan::AddLibrary(kName, this);
}

LuaCameraLib::~LuaCameraLib()
{
    LuaLibMan::RemLibrary(kName, this);
}

bool LuaCameraLib::Register(Velloc& state)
{
    // Gives scripts a global number for each tuning value, "CGTT_" plus its name, with the id as
    // the value; the first name gets 0. These are the ids the tuning functions accept.
    for (int32_t id = 0; id < CameraGameplay::CGTT_Count; ++id)
    {
        state.SetNumber((std::string("CGTT_") + CameraGameplay::GetTuningName(id)).c_str(), id);
    }
    // Each binding object is stored for its state, which is what lets Unregister release them all
    // with one call.
    const auto bind = [&](const char* name, auto function)
    { StoreLuaBindingObj(state, LuaBinding::Bind(state, name, function)); };
    bind("Camera_FocusOnPosition", &FocusOnPosition);
    bind("Camera_FocusOnSquad", &FocusOnSquad);
    bind("Camera_FocusOnEntity", &FocusOnEntity);
    bind("Camera_InputResetToDefault", &InputResetToDefault);
    bind("Camera_GetGameplayCameraTuningValue", &GetTuningValue);
    bind("Camera_SetGameplayCameraTuningValue", &SetTuningValue);
    bind("Camera_ResetGameplayCameraTuningValue", &ResetTuningValue);
    bind("Camera_ResetAllGameplayCameraTuningValues", &ResetAllTuningValues);
    bind("Camera_EnableDebugMode", &EnableDebugMode);
    bind("Camera_ToggleDebugMode", &ToggleDebugMode);
    bind("Camera_SetDebugDisplay", &SetDebugDisplay);
    bind("Camera_ClampToMarker", &ClampToMarker);
    bind("Camera_Unclamp", &Unclamp);
    bind("Camera_ShowCameraMeshInWorld", &ShowCameraMeshInWorld);
    bind("Camera_ShowCameraMeshOverWorld", &ShowCameraMeshOverWorld);
    bind("Camera_HideCameraMesh", &HideCameraMesh);
    bind("Camera_GenerateCameraMesh", &GenerateCameraMesh);
    return true;
}

bool LuaCameraLib::Unregister(Velloc& state)
{
    ClearLuaBindingObj(state);
    return true;
}

void LuaCameraLib::SetTaskInterface(TaskInterface* tasks)
{
    State().tasks = tasks;
}

// Takes ownership of the task. An interface set through SetTaskInterface wins over the match's
// own. With neither, the task runs on the calling thread and is destroyed when this function
// returns, so its effect is visible to the caller straight away.
void LuaCameraLib::Queue(std::unique_ptr<TaskInterface::Task> task)
{
    TaskInterface* tasks = State().tasks;
    if (tasks == nullptr)
    {
        if (ModGameInterface* game = ModGameInterface::Instance())
        {
            tasks = game->GetTaskInterface();
        }
    }
    if (tasks != nullptr)
    {
        tasks->AddTask(std::move(task));
    }
    else
    {
        task->Execute();
    }
}

void LuaCameraLib::SetCameraMesh(CameraHeightMesh* mesh, const SimTerrain* terrain)
{
    State().mesh = mesh;
    State().terrain = terrain;
}

bool LuaCameraLib::IsCameraMeshShown()
{
    return State().meshShown;
}

bool LuaCameraLib::IsCameraMeshInFront()
{
    return State().meshInFront;
}

CameraGameplay* LuaCameraLib::FindActiveGameplayCamera()
{
    // No manager, no active controller and a controller of another type all end in null, since
    // dynamic_cast passes a null pointer through. Callers need just one test.
    ra::CameraManager* manager = ra::CameraManager::Instance();
    return manager != nullptr ? dynamic_cast<CameraGameplay*>(manager->GetActiveController())
                              : nullptr;
}
