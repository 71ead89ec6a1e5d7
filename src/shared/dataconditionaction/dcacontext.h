#pragma once

// The context in which data-condition-action actions run: the actions it has running (by
// action id), whether they are shown, and the action being started. Nothing is drawn here: a
// context keeps what runs, answers start and stop, and its owner decides what a nested start
// means (the overrides). Main thread (the visual update's).

#include <cstdint>
#include <map>
#include <utility>

#include "engine/math/matrix.h"
#include "engine/math/vector.h"
#include "engine/util/dcakey.h"

namespace dca
{
class Context
{
public:
    // An object bound to a running action and updated every frame while the action runs.
    class UpdateBinding
    {
    public:
        UpdateBinding() = default;
        virtual ~UpdateBinding() = default;
        UpdateBinding(const UpdateBinding&) = delete;
        UpdateBinding& operator=(const UpdateBinding&) = delete;

        // False when finished (the binding is then deleted).
        virtual bool Update(Context& context, float dt) = 0;
        // The context's byte option (its actions shown or hidden).
        virtual void SetOption(uint8_t option) = 0;
        virtual void SetSecondaryOption(uint8_t /*option*/) {}
        // Asks the binding to wind down; it is updated until Update answers false.
        virtual void Stop() = 0;
    };

    Context() = default;
    virtual ~Context() = default;
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    // Overrides: what a command of a running action asks of its context.
    // Starts a nested action; {action id or 0, Key::INVALID}.
    virtual std::pair<uint32_t, Key> StartNestedAction(Key key, bool attach, float delay,
                                                       const Math::Matrix43f* transform);
    virtual void StopNestedAction(uint32_t actionId);
    virtual const char* GetName() const { return "Context"; }
    // -1 when the context has no marker of that name.
    virtual int32_t FindMarker(Key /*name*/) const { return -1; }
    virtual Math::Matrix43f GetMarkerTransform(int32_t /*marker*/) const
    {
        return Math::Matrix43f::Identity();
    }
    // The first hit of the segment on the ground; false when nothing is hit.
    virtual bool IntersectTerrain(const Math::Vector3f& /*start*/, const Math::Vector3f& /*end*/,
                                  Math::Vector3f& /*hit*/) const
    {
        return false;
    }

    // The action being started: set by the starter around a start, read by the overrides.
    uint32_t GetCurrentActionId() const { return m_currentId; }
    const Math::Matrix43f* GetCurrentTransform() const
    {
        return m_hasCurrentTransform ? &m_currentTransform : nullptr;
    }
    bool GetCurrentAttach() const { return m_currentAttach; }
    void SetCurrentAction(uint32_t actionId, const Math::Matrix43f* transform, bool attach);
    void ClearCurrentAction() { SetCurrentAction(0, nullptr, false); }

    // Running actions
    void BeginAction(uint32_t actionId, Key key);
    void StopAction(uint32_t actionId);
    void StopAllActions() { m_running.clear(); }
    bool IsActionRunning(uint32_t actionId) const { return m_running.count(actionId) != 0; }
    size_t GetRunningCount() const { return m_running.size(); }
    // Key::INVALID when the id is not running.
    Key GetRunningKey(uint32_t actionId) const;

    // Shown or hidden, for all actions at once.
    void ShowAllActions() { m_visible = true; }
    void HideAllActions() { m_visible = false; }
    bool AreActionsVisible() const { return m_visible; }

    // The frame update: the running actions advance by the frame time.
    void Update(float seconds) { m_time += seconds; }
    float GetTime() const { return m_time; }

private:
    std::map<uint32_t, Key> m_running;  // by action id
    bool m_visible = true;
    float m_time = 0.0f;
    uint32_t m_currentId = 0;
    Math::Matrix43f m_currentTransform;
    bool m_hasCurrentTransform = false;
    bool m_currentAttach = false;
};
}  // namespace dca
