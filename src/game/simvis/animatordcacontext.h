#pragma once

// The context in which the data-condition-action work of one animator visual runs: name,
// transform, markers, visibility and ray tests come from the visual; starting and stopping
// actions go to it; "triggerevent" (any case) goes through the behaviour containers the visual
// has entered. Keeps 16 contact channels for the contact sounds (ids from 1, never reused).
// Deferred while the visual updates. Main thread.

#include <cstdint>
#include <memory>
#include <vector>

#include "shared/dataconditionaction/dcacontext.h"

class AnimatorVisual;
namespace dca
{
class BehaviourContainer;
}

class AnimatorDCAContext final : public dca::Context
{
public:
    static constexpr int32_t kChannelCount = 16;

    // `visual` may be null (the name is then "NULL AnimatorVisual").
    explicit AnimatorDCAContext(AnimatorVisual* visual);
    ~AnimatorDCAContext() override;

    // The visual's StartAction (flag as persist, parameter, id 0, any attachment).
    dca::ActionHandle StartAction(dca::Key action, int32_t flag, float parameter,
                                  const Math::Matrix43f* transform) override;
    void StopAction(int32_t id, Dictionary::Key attachment) override;
    const Math::Matrix43f& GetTransform() const override;
    bool IsVisible() const override;
    const char* GetName() const override;
    int32_t FindMarker(const char* name) const override;
    // Combined with the executing instance's own transform; a degenerate rotation becomes the
    // identity (the position stays); marker -1 without an executing instance: identity, false.
    bool GetMarkerTransform(int32_t marker, Math::Matrix43f& out) override;
    bool IntersectRay(const Math::Rayf& ray, Math::Vector3f& hit) const override;
    void ExecuteCommand(const char* name, const dca::ActionCommand& command, float lateness,
                        dca::Context& caller, dca::Data* data) override;

    // The behaviour containers whose event handlers apply, in the order entered.
    void EnterContainer(dca::BehaviourContainer& container);
    void LeaveContainer(dca::BehaviourContainer& container);
    size_t GetEnteredCount() const { return m_entered.size(); }
    bool IsEntered(const dca::BehaviourContainer& container) const;

    // The visual's update: deferred mode while inside; the running instances (their timed
    // commands, bindings and recorded stops) advance in update stage 4.
    void BeginUpdate() { SetDeferred(true); }
    void EndUpdate() { SetDeferred(false); }
    bool HasQueuedWork() const;
    void RunQueuedWork(float dt) { Update(dt); }

    // Contact channels: 0 when all 16 are open.
    int32_t OpenChannel();
    // -1 when not open.
    int32_t FindChannel(int32_t id) const;
    void SetChannelValue(int32_t id, int32_t valueIndex, float value);
    float GetChannelValue(int32_t id, int32_t valueIndex) const;
    void CloseChannel(int32_t id);
    // The last id handed out (0 without a table) and whether it is still open.
    bool LastOpened(int32_t& id) const;

    // Trigger parameters of the contact manager's events: the contact channels under their
    // parameter names (0 "scrape_velocity", 1 "impact_impulse", 2 "contact_mass").
    int32_t AllocateTriggerParams() { return OpenChannel(); }
    bool FindTriggerParams(int32_t id) const { return FindChannel(id) >= 0; }
    void SetTriggerParam(int32_t id, int32_t index, float value)
    {
        SetChannelValue(id, index, value);
    }
    void ReleaseTriggerParams(int32_t id) { CloseChannel(id); }

    AnimatorVisual* GetVisual() const { return m_visual; }

private:
    struct Channels
    {
        float values[kChannelCount][3] = {};
        int32_t ids[kChannelCount] = {};
        int32_t nextId = 1;
        int32_t lastId = 0;
    };
    std::unique_ptr<Channels> m_channels;  // made on first Open
    AnimatorVisual* m_visual;
    mutable Math::Matrix43f m_transform;  // the visual's, as last asked
    std::vector<dca::BehaviourContainer*> m_entered;
};
