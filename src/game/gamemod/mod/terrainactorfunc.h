#pragma once

// The command objects of the terrain actor queue: each carries one change for the terrain's
// animator and the interface that was set when it was posted. They live in the memory pool
// "TerrainActorFunc" (made on first use, kept until exit): Make allocates one there, Destroy
// returns it.

#include <cstdint>
#include <new>
#include <utility>
#include <vector>

#include "engine/math/matrix.h"
#include "engine/platform/interlockedlist.h"
#include "engine/util/dcakey.h"

class Player;
class TerrainAnimatorInterface;

// One action started with fog-of-war tracking, as the queue follows it.
struct TerrainTrackedAction
{
    uint32_t id = 0;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    uint8_t visible = 1;
    uint8_t requestedVisible = 1;
    uint8_t fowTracked = 1;
    uint8_t fowHidden = 0;
    const Player* owner = nullptr;
};

using TerrainTrackedActions = std::vector<TerrainTrackedAction>;

class TerrainActorFunc : public Plat::InterlockedList::Item
{
public:
    explicit TerrainActorFunc(TerrainAnimatorInterface* animator) : m_animator(animator) {}
    virtual ~TerrainActorFunc() = default;
    TerrainActorFunc(const TerrainActorFunc&) = delete;
    TerrainActorFunc& operator=(const TerrainActorFunc&) = delete;

    // Applies the change (nothing without an interface) and keeps the tracked actions.
    virtual void Execute(TerrainTrackedActions& tracked) = 0;

    // A command of kind T in the pool; null when the pool has no room.
    template <class T, class... Args>
    static T* Make(Args&&... args)
    {
        void* memory = Allocate(sizeof(T));
        return memory != nullptr ? new (memory) T(std::forward<Args>(args)...) : nullptr;
    }
    static void Destroy(TerrainActorFunc* func);

protected:
    // The record of that id; null when the action is not tracked.
    static TerrainTrackedAction* FindTracked(TerrainTrackedActions& tracked, uint32_t id);

    TerrainAnimatorInterface* m_animator;

private:
    static void* Allocate(size_t size);
};

class TerrainActorFunc_StartAction final : public TerrainActorFunc
{
public:
    TerrainActorFunc_StartAction(TerrainAnimatorInterface* animator, uint32_t id, dca::Key action,
                                 const Math::Matrix43f& transform, uint8_t flag, bool fowTracked,
                                 const Player* owner, float delaySeconds);
    void Execute(TerrainTrackedActions& tracked) override;

private:
    uint32_t m_id;
    dca::Key m_action;
    Math::Matrix43f m_transform;
    uint8_t m_flag;
    bool m_fowTracked;
    const Player* m_owner;
    float m_delay;
};

class TerrainActorFunc_StopAction final : public TerrainActorFunc
{
public:
    TerrainActorFunc_StopAction(TerrainAnimatorInterface* animator, uint32_t id);
    void Execute(TerrainTrackedActions& tracked) override;

private:
    uint32_t m_id;
};

class TerrainActorFunc_SetActionTransform final : public TerrainActorFunc
{
public:
    TerrainActorFunc_SetActionTransform(TerrainAnimatorInterface* animator, uint32_t id,
                                        const Math::Matrix43f& transform);
    void Execute(TerrainTrackedActions& tracked) override;

private:
    uint32_t m_id;
    Math::Matrix43f m_transform;
};

class TerrainActorFunc_SetActionVisible final : public TerrainActorFunc
{
public:
    TerrainActorFunc_SetActionVisible(TerrainAnimatorInterface* animator, uint32_t id,
                                      bool visible);
    void Execute(TerrainTrackedActions& tracked) override;

private:
    uint32_t m_id;
    bool m_visible;
};

class TerrainActorFunc_SetActionParameter final : public TerrainActorFunc
{
public:
    TerrainActorFunc_SetActionParameter(TerrainAnimatorInterface* animator, dca::Key parameter,
                                        dca::Key value);
    void Execute(TerrainTrackedActions& tracked) override;

private:
    dca::Key m_parameter;
    dca::Key m_value;
};
