#pragma once

// Effect environments: named, shareable effect bases (category 4) that an effect type refers
// to and that move its objects. An object manager binds each new object to its environment,
// asks the environment at every step whether it is done with the object, and an object lets go
// of its environment state when it is destroyed.
//
// An emitter steps its children through its particles' environment: CreateState once with the
// emitter and its world transform, UpdateObject for every child with that state, ReleaseState
// at the end (FXObject::UpdateChildren with an environment does exactly this). A new particle
// is placed with PlaceObject. Without a state UpdateObject works the emitter-wide values out
// per object.
//
// FXSimpleEnvironment carries the nine settings of the simple motion model (forces, bounce,
// position, orientation and collision modes) with their properties and reflected fields, so
// that it is written to and read from binary effect files. It integrates gravity, wind,
// attraction to the emitter and drag, collides with the manager's collision surface and orients
// the object (fxenvironmentcollision.h). Main thread: the states live on one process-wide stack
// without a lock.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/math/matrix.h"
#include "engine/math/vector.h"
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

// The values one emitter's children share during one update (see CreateState). It is bound
// to no object, so it has no owner.
class FXDynamicEnvironmentState : public FXEnvironmentState
{
public:
    FXDynamicEnvironmentState() : FXEnvironmentState(nullptr) {}

    int32_t m_valid = 0;  // 1 once built, 0 again once released
};

// The state of FXSimpleEnvironment: the emitter and the forces, worked out once per emitter.
class FXSimpleEnvironmentState : public FXDynamicEnvironmentState
{
public:
    Math::Matrix43f m_emitterTransform;
    // World to emitter space for the modes that integrate there, else identity.
    Math::Matrix33f m_toEmitter;
    FXObject* m_emitter = nullptr;
    float m_wind = 0.0f;        // Wind
    float m_gravity = 0.0f;     // Gravity x 6
    float m_attraction = 0.0f;  // Attraction x 100
    float m_drag = 0.0f;        // Drag x 10
    float m_scale = 1.0f;       // the emitter's scale when its type scales speeds, else 1
    int32_t m_positionMode = 0;
    // (wind vector x Wind + (0, gravity x Gravity x 6, 0)) x scale
    Math::Vector3f m_force{0.0f, 0.0f, 0.0f};
};

class FXEnvironment : public FXBase
{
public:
    explicit FXEnvironment(Dictionary::Key name) : FXBase(name) {}

    int32_t GetTypeId() const override { return kFXCategoryEnvironment; }

    // Takes a new object into the environment's care (sets its environment state).
    virtual void BindObject(FXObject*) {}
    // Places a newly spawned object: its spawn transform and initial velocity (world), under
    // the emitter's world transform. The base does nothing.
    virtual void PlaceObject(FXObject*, const Math::Matrix43f& /*emitterTransform*/,
                             const Math::Matrix43f& /*spawnTransform*/,
                             const Math::Vector3f& /*velocity*/)
    {
    }
    // Lets go of the object: clears its state when the state is this environment's.
    virtual void UnbindObject(FXObject* object);
    // One step of the object by dt seconds under the emitter's world transform, with the state
    // CreateState gave (or null); true when the object has been stopped or is to be stopped.
    // The base answers false.
    virtual bool UpdateObject(FXObject*, float, const Math::Matrix43f&, FXEnvironmentState*)
    {
        return false;
    }
    // The emitter-wide state of one update of the emitter's children, or null (the base).
    virtual FXDynamicEnvironmentState* CreateState(FXObject* /*emitter*/, float /*dt*/,
                                                   const Math::Matrix43f& /*emitterTransform*/)
    {
        return nullptr;
    }
    // Gives back what CreateState gave; states are released in the reverse order of creation.
    virtual void ReleaseState(FXDynamicEnvironmentState*) {}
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
    // By Position: FREE keeps the spawn transform; RELEMITTER and RELPOSITION keep it (or its
    // position) in emitter space, the velocity turned there too; RELPOSITION_WS keeps the
    // offset from the emitter; SURFACE and TERRAIN put it on the surface (radius above).
    // EMITTERSPAWN takes the emitter's rotation (all modes but RELEMITTER).
    void PlaceObject(FXObject* object, const Math::Matrix43f& emitterTransform,
                     const Math::Matrix43f& spawnTransform,
                     const Math::Vector3f& velocity) override;
    // dt <= 0 moves nothing (false). An object without a parent in a relative mode answers true.
    // Otherwise forces and drag (drag stops an object within a step, never reverses it), the
    // move, the collision, the surface snap and the orientation; the collision's answer.
    bool UpdateObject(FXObject* object, float dt, const Math::Matrix43f& emitterTransform,
                      FXEnvironmentState* state) override;
    // Pushes a state on the process-wide stack (room for 256 from its first use; states
    // handed out never move).
    FXDynamicEnvironmentState* CreateState(FXObject* emitter, float dt,
                                           const Math::Matrix43f& emitterTransform) override;
    // Pops the top state; any other state is left alone with a trace (released out of order).
    void ReleaseState(FXDynamicEnvironmentState* state) override;
    void ResetSettings() override;

    // The acceleration of an object at velocity v over dt, drag included.
    Math::Vector3f Acceleration(const FXObject& object, const Math::Vector3f& velocity, float dt,
                                const Math::Matrix43f& emitterTransform,
                                const FXSimpleEnvironmentState* state) const;
    // True for RELEMITTER, RELPOSITION and RELPOSITION_WS, whose objects keep their placement
    // relative to the emitter in the parent transform.
    bool IsRelativePosition() const;
    // States on the stack now.
    static size_t GetStateDepth();
    // The scale of the emitter's speeds: its scale when its type has a true "Emitter_ScaleSpeed",
    // else 1 (1 for no emitter).
    static float EmitterScale(const FXObject* emitter);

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
