#pragma once

// Effect environments: named, shareable effect bases (category 4) that an effect type refers
// to and that move its objects. An object manager binds each new object to its environment,
// asks the environment at every step whether it is done with the object, and an object lets go
// of its environment state when it is destroyed.
//
// FXSimpleEnvironment carries the nine settings of the simple motion model (forces, bounce,
// position, orientation and collision modes) with their properties and reflected fields, so
// that it is written to and read from binary effect files. Main thread.

#include <cstdint>
#include <memory>

#include "engine/math/matrix.h"
#include "engine/util/dictionary.h"
#include "shared/fx/fxbase.h"

class FXEnvironment;
namespace Reflect
{
class FieldListTable;
}

// A per-object state an environment hands out; its owner is the environment that made it.
class FXEnvironmentState
{
public:
    explicit FXEnvironmentState(FXEnvironment* owner) : m_owner(owner) {}
    virtual ~FXEnvironmentState() = default;
    FXEnvironmentState(const FXEnvironmentState&) = delete;
    FXEnvironmentState& operator=(const FXEnvironmentState&) = delete;

    FXEnvironment* GetOwner() const { return m_owner; }

private:
    FXEnvironment* m_owner;
};

class FXEnvironment : public FXBase
{
public:
    explicit FXEnvironment(Dictionary::Key name) : FXBase(name) {}

    int32_t GetTypeId() const override { return kFXCategoryEnvironment; }

    // Takes a new object into the environment's care (sets its environment state).
    virtual void BindObject(FXObject*) {}
    // Lets go of the object: clears its state when the state is this environment's.
    virtual void UnbindObject(FXObject* object);
    // One step of the object by dt seconds under the emitter's transform; true when the
    // environment is done with the object (it is then stopped). The base answers false.
    virtual bool UpdateObject(FXObject*, float, const Math::Matrix43f&, FXEnvironmentState*)
    {
        return false;
    }
    // Drops the object's state when it is this environment's and keep is false.
    virtual void DestroyObjectState(FXObject* object, bool keep);
    // Puts the settings back to their defaults.
    virtual void ResetSettings() {}
};

class FXSimpleEnvironment : public FXEnvironment
{
public:
    static constexpr const char* kClassName = "FXSimpleEnvironment";

    enum PositionMode : char
    {
        kPositionFree = 0,
        kPositionRelEmitter,
        kPositionRelPosition,
        kPositionRelPositionWorld,
        kPositionSurface,
        kPositionTerrain,
    };
    enum OrientationMode : char
    {
        kOrientationDirected = 0,
        kOrientationFixed,
        kOrientationEmitterSpawn,
        kOrientationAligned,
        kOrientationInterpolated,
        kOrientationSurface,
        kOrientationTerrain,
    };
    enum CollisionResponse : char
    {
        kCollisionIgnore = 0,
        kCollisionBounce,
        kCollisionStick,
        kCollisionStickConform,
        kCollisionSlide,
        kCollisionSlideConform,
        kCollisionDie,
    };

    // Unnamed, every setting at its default (what the binary reader's factory makes).
    FXSimpleEnvironment();
    FXSimpleEnvironment(Dictionary::Key name, uint32_t owner);
    // The class's create function: a new environment on the heap, or null.
    static FXBase* Create(Dictionary::Key name, FXBase* owner);

    const FXClassInfo* GetClassInfo() const override;
    const Reflect::FieldListTable* GetFieldListTable() const override;
    // The field lists (built on first use, which files the class's factory for the binary reader).
    static const Reflect::FieldListTable& FieldLists();
    uint32_t GetOwner() const override { return m_owner; }
    void SetOwner(uint32_t value) override { m_owner = value; }
    // Gravity, Wind, Attraction, Drag, Bounce, WaterCollide, Position, Orientation,
    // CollisionResponse.
    void BuildProperties() override;
    // Every setting its table names; the others keep their values.
    void LoadFromLua(lua_State* state) override;
    void AddMemoryStats(FXMemoryStats& stats) const override;

    // The object's environment state becomes this environment's own.
    void BindObject(FXObject* object) override;
    void ResetSettings() override;

    // The settings (the factors' editing range is 0 to 1; nothing clamps them here).
    float m_gravity = 0.0f;
    float m_wind = 0.0f;
    float m_attraction = 0.0f;
    float m_drag = 0.0f;
    float m_bounce = 0.0f;
    char m_position = kPositionFree;
    char m_orientation = kOrientationDirected;
    char m_collisionResponse = kCollisionIgnore;
    bool m_waterCollide = false;

private:
    uint32_t m_owner = 0;
    FXEnvironmentState m_ownState{this};
};
