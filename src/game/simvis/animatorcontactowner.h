#pragma once

// The contact manager's view of one animator visual: its name, place and physics material,
// its animator context (variables, events and trigger parameters) and the material manager
// (material names, the terrain's material map, the collision event sets). The visual's
// physics holder tells it which blueprint's slot counter is bound to its first model
// attachment. Main thread, and the physics step under the contact lock.

#include <cstdint>

#include "shared/havok/physics/contactmanager.h"

class AnimatorVisual;

class AnimatorContactOwner : public Phy::ContactOwner
{
public:
    // `visual` may be null: no name, no context, no material.
    explicit AnimatorContactOwner(AnimatorVisual* visual) : m_visual(visual) {}

    // Null while the first model attachment has no physics blueprint bound.
    void SetBoundSlotCounter(const int32_t* counter) { m_boundCounter = counter; }

    const char* GetName() const override;
    Math::Vector3f GetWorldPosition() const override;
    int32_t GetMaterialId() const override;
    const int32_t* GetBoundSlotCounter() const override { return m_boundCounter; }
    bool HasMaterialManager() const override;
    const char* GetMaterialName(int32_t id) const override;
    uint8_t GetTerrainMaterialAt(float x, float z) const override;
    const char* GetTerrainMaterialName(uint8_t index) const override;
    void RegisterMaterialEventSet(const char* name, bool terrain) override;
    bool HasContext() const override { return m_visual != nullptr; }
    void SetVariable(dca::Key name, dca::Key value) override;
    Phy::ContactEventHandle TriggerEvent(dca::Key event, int32_t flag, float parameter,
                                         const Math::Matrix43f& transform) override;
    void StopEvent(const Phy::ContactEventHandle& handle) override;
    int32_t AllocateTriggerParams() override;
    bool FindTriggerParams(int32_t id) const override;
    void SetTriggerParam(int32_t id, int32_t index, float value) override;
    void ReleaseTriggerParams(int32_t id) override;

private:
    AnimatorVisual* m_visual;
    const int32_t* m_boundCounter = nullptr;
};
