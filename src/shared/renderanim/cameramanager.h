#pragma once

// The camera manager: the camera through which the world is rendered. Camera controllers
// (the front end's scene camera, a match's gameplay camera) are owned by the manager and kept
// sorted by priority, highest first; once per frame every controller updates, the first
// active one is in charge and its camera is copied into the output camera, and a decaying,
// distance-limited shake is added when the controller in charge allows it. The shake draws
// from a generator of its own (seed 4), never from a synchronised stream.
//
// Besides, the manager keeps update functions of cameras owned elsewhere and a stack of
// cameras whose top, when there is one, is current instead of the output camera (an owner
// pops its camera before destroying it). One manager, created by the "Camera Settings"
// start-up step. Main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/camera.h"
#include "engine/math/vector.h"

namespace ra
{
class CameraManager
{
public:
    // The base of camera controllers: every operation but Update does nothing by default.
    class CameraController
    {
    public:
        CameraController(const char* name, bool active);
        virtual ~CameraController() = default;
        CameraController(const CameraController&) = delete;
        CameraController& operator=(const CameraController&) = delete;

        // Once per frame; `flag` is passed on from CameraManager::Update.
        virtual bool Update(float seconds, int32_t flag) = 0;
        virtual void SetTargetPosition(const Math::Vector3f& position, bool immediate, float speed,
                                       bool resetView);
        virtual void SetEyeAndDirection(const Math::Vector3f& eye, const Math::Vector3f& direction,
                                        bool immediate);
        virtual bool AllowsCameraShake() const { return false; }
        virtual void Notify(int32_t value);
        virtual void ResetView(bool immediate, float speed);
        virtual void Rotate(float orbitDelta, float declinationDelta);
        virtual void GrabPan(float dx, float dy);
        virtual void ZoomStep(bool zoomIn);
        virtual void Zoom(float amount);
        virtual void CentreOnPoint(int32_t value, const Math::Vector3f& point);

        const std::string& GetName() const { return m_name; }
        Math::Camera& GetCamera() { return m_camera; }
        const Math::Camera& GetCamera() const { return m_camera; }
        bool IsActive() const { return m_active; }
        void SetActive(bool active) { m_active = active; }

        // Pan directions, set by the camera key controls while a pan key is held.
        enum PanDirection
        {
            Pan_Up,
            Pan_Down,
            Pan_Left,
            Pan_Right,
            Pan_Count
        };
        bool GetPanFlag(PanDirection direction) const { return m_pan[direction]; }
        void SetPanFlag(PanDirection direction, bool held) { m_pan[direction] = held; }
        void ClearPanFlags();

    protected:
        Math::Camera m_camera;

    private:
        std::string m_name;
        bool m_active;
        bool m_pan[Pan_Count] = {false, false, false, false};
    };

    // The shake as requested; all 0 when none runs.
    struct ShakeState
    {
        float duration = 0.0f;
        Math::Vector3f centre;
        float intensity = 0.0f;
        float radius = 0.0f;
        float falloff = 0.0f;
        float remaining = 0.0f;
    };

    // Told the frame time and the paused flag.
    using CameraUpdate = std::function<void(float seconds, bool paused)>;

    static void Create();
    static void Destroy();
    // Null before Create and after Destroy.
    static CameraManager* Instance();

    CameraManager();
    ~CameraManager();

    // Controllers: the manager owns them (null is refused). Equal priorities keep the order
    // of their adding.
    void AddController(std::unique_ptr<CameraController> controller, uint32_t priority);
    // Destroys the controller; false (nothing changed) when it is not registered.
    bool RemoveController(const CameraController* controller);
    // The first active controller, or null.
    CameraController* GetActiveController() const;
    size_t GetControllerCount() const { return m_controllers.size(); }

    // Updates every controller and every registered camera, copies the camera of the first
    // active controller into the output camera and applies the shake.
    void Update(float seconds, int32_t flag);

    // Starts a shake, replacing one that runs.
    void Shake(float duration, const Math::Vector3f& centre, float intensity, float radius,
               float falloff);
    const ShakeState& GetShake() const { return m_shake; }
    // The shake generator, for tests that replay a shake.
    static void ResetShakeGenerator();

    // Cameras owned elsewhere. Returns an id for RemoveCamera.
    int32_t AddCamera(CameraUpdate update);
    void RemoveCamera(int32_t id);

    // The camera on top of the stack, or the output camera when the stack is empty.
    const Math::Camera& GetCurrentCamera() const;
    // The output camera.
    Math::Camera& GetDefaultCamera() { return m_defaultCamera; }
    // Null is ignored.
    void PushCamera(const Math::Camera* camera);
    // Removes the camera's topmost entry; false when it is not on the stack.
    bool PopCamera(const Math::Camera* camera);

private:
    struct Controller
    {
        std::unique_ptr<CameraController> controller;
        uint32_t priority = 0;
    };
    struct Camera
    {
        int32_t id = 0;
        CameraUpdate update;
    };
    void ApplyShake(float seconds);

    std::vector<Controller> m_controllers;  // highest priority first
    std::vector<Camera> m_cameras;
    int32_t m_nextId = 1;
    Math::Camera m_defaultCamera;
    std::vector<const Math::Camera*> m_cameraStack;
    ShakeState m_shake;
};
}  // namespace ra
