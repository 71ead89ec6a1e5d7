/*
 * Moves effect objects through wind, gravity, attraction and drag, and keeps their local and world
 * transforms in step. PlaceObject turns a world spawn transform into the space of the position
 * mode, and UpdateObject integrates in that space and maps the result back to the world.
 * CreateState computes the forces for an emitter once so that many objects can share them; without
 * a valid state, Acceleration works them out per object. States live on a process-wide stack and
 * must be released in the reverse order of their creation. The rest describes the settings to
 * serialisation, property lists and Lua.
 */
#include "shared/fx/fxenvironment.h"

#include <memory>
#include <new>
#include <vector>

#include "engine/debug/trace.h"
#include "engine/math/scalar.h"
#include "engine/math/transform.h"
#include "engine/velloc/velloc.h"
#include "shared/fx/fxcollisionsurface.h"
#include "shared/fx/fxenvironmentcollision.h"
#include "shared/fx/fxlua.h"
#include "shared/fx/fxmanager.h"
#include "shared/fx/fxproperties.h"
#include "shared/fx/fxreflect.h"
#include "shared/fx/fxregistration.h"

// FXEnvironment

void FXEnvironment::UnbindObject(FXObject* object)
{
    // A state that belongs to another environment stays bound, so an object that has since moved
    // to a different environment does not lose its new state.
    if (object != nullptr && object->m_environmentState != nullptr &&
        object->m_environmentState->GetOwner() == this)
        object->m_environmentState = nullptr;
}

void FXEnvironment::DestroyObjectState(FXObject* object, bool keep)
{
    if (!keep)
        UnbindObject(object);
}

// FXSimpleEnvironment

namespace
{
// These descriptors are local statics, built on first use. The property list and the Lua loader
// share them, so a setting has one name and one default in both places.
const FXFloatMetaProperty& GravityMeta()
{
    static const FXFloatMetaProperty meta("Gravity", "Gravity factor.", 0.0f, 1.0f);
    return meta;
}
const FXFloatMetaProperty& WindMeta()
{
    static const FXFloatMetaProperty meta("Wind", "Wind factor.", 0.0f, 1.0f);
    return meta;
}
const FXFloatMetaProperty& AttractionMeta()
{
    static const FXFloatMetaProperty meta("Attraction", "Attraction factor.", 0.0f, 1.0f);
    return meta;
}
const FXFloatMetaProperty& DragMeta()
{
    static const FXFloatMetaProperty meta("Drag", "Drag factor.", 0.0f, 1.0f);
    return meta;
}
const FXFloatMetaProperty& BounceMeta()
{
    static const FXFloatMetaProperty meta("Bounce", "Bounce factor.", 0.0f, 1.0f);
    return meta;
}
const FXBoolMetaProperty& WaterCollideMeta()
{
    static const FXBoolMetaProperty meta("WaterCollide", "Water collision flag.");
    return meta;
}
const FXEnumMetaProperty& PositionMeta()
{
    static const FXEnumMetaProperty meta(
        "Position", "Position mode.",
        {"FREE", "RELEMITTER", "RELPOSITION", "RELPOSITION_WS", "SURFACE", "TERRAIN"});
    return meta;
}
const FXEnumMetaProperty& OrientationMeta()
{
    static const FXEnumMetaProperty meta(
        "Orientation", "Orientation mode.",
        {"DIRECTED", "FIXED", "EMITTERSPAWN", "ALIGNED", "INTERPOLATED", "SURFACE", "TERRAIN"});
    return meta;
}
const FXEnumMetaProperty& CollisionResponseMeta()
{
    static const FXEnumMetaProperty meta(
        "CollisionResponse", "Collision response.",
        {"IGNORE", "BOUNCE", "STICK", "STICKCONFORM", "SLIDE", "SLIDECONFORM", "DIE"});
    return meta;
}

// The field table is given this object's address, so it has static lifetime, like the table
// itself.
const Reflect::DataAccessObjectFactory<FXSimpleEnvironment, FXBase> g_simpleEnvironmentFactory;

// The field lists (version 4); building them files the factory.
const Reflect::FieldListTable& SimpleEnvironmentTable();
}  // namespace

FXSimpleEnvironment::FXSimpleEnvironment() : FXEnvironment(Dictionary::Key{}) {}

FXSimpleEnvironment::FXSimpleEnvironment(Dictionary::Key name, uint32_t owner)
    : FXEnvironment(name), m_owner(owner)
{
}

FXBase* FXSimpleEnvironment::Create(Dictionary::Key name, FXBase*)
{
    // Gives null when memory runs out instead of throwing, so the result has to be checked. The
    // second argument is ignored and the owner is 0.
    return new (std::nothrow) FXSimpleEnvironment(name, 0);
}

const FXClassInfo* FXSimpleEnvironment::GetClassInfo() const
{
    return FindFXClassRecord(kClassName);
}

const Reflect::FieldListTable* FXSimpleEnvironment::GetFieldListTable() const
{
    return &SimpleEnvironmentTable();
}

const Reflect::FieldListTable& FXSimpleEnvironment::FieldLists()
{
    return SimpleEnvironmentTable();
}

namespace
{
const Reflect::FieldListTable& SimpleEnvironmentTable()
{
    // The lambda runs on the first call and its result serves all later ones; C++ makes this
    // initialisation thread-safe.
    static const Reflect::FieldListTable table = []
    {
        Reflect::FieldListTable made;
        const FXSimpleEnvironment prototype;
        Reflect::FieldList& list = made.CreateFieldList(4);
        list.Add(std::make_unique<Reflect::DataAccessFactoryReg<FXBase>>(
            FXSimpleEnvironment::kClassName, &g_simpleEnvironmentFactory));
        list.AddBasic("Gravity", prototype, &FXSimpleEnvironment::m_gravity);
        list.AddBasic("Wind", prototype, &FXSimpleEnvironment::m_wind);
        list.AddBasic("Attraction", prototype, &FXSimpleEnvironment::m_attraction);
        list.AddBasic("Drag", prototype, &FXSimpleEnvironment::m_drag);
        list.AddBasic("Bounce", prototype, &FXSimpleEnvironment::m_bounce);
        list.AddBasic("WaterCollide", prototype, &FXSimpleEnvironment::m_waterCollide);
        list.AddBasic("Position", prototype, &FXSimpleEnvironment::m_position);
        list.AddBasic("Orientation", prototype, &FXSimpleEnvironment::m_orientation);
        list.AddBasic("CollisionResponse", prototype, &FXSimpleEnvironment::m_collisionResponse);
        return made;
    }();
    return table;
}
}  // namespace

void FXSimpleEnvironment::BuildProperties()
{
    // Clearing first keeps a repeated call from listing the settings twice. The properties added
    // below are given the addresses of this object's members, so they belong to this instance
    // alone.
    ClearProperties();
    AddProperty(std::make_unique<FXMappedProperty<float>>(&GravityMeta(), &m_gravity));
    AddProperty(std::make_unique<FXMappedProperty<float>>(&WindMeta(), &m_wind));
    AddProperty(std::make_unique<FXMappedProperty<float>>(&AttractionMeta(), &m_attraction));
    AddProperty(std::make_unique<FXMappedProperty<float>>(&DragMeta(), &m_drag));
    AddProperty(std::make_unique<FXMappedProperty<float>>(&BounceMeta(), &m_bounce));
    AddProperty(std::make_unique<FXMappedProperty<bool>>(&WaterCollideMeta(), &m_waterCollide));
    AddProperty(std::make_unique<FXMappedProperty<char>>(&PositionMeta(), &m_position));
    AddProperty(std::make_unique<FXMappedProperty<char>>(&OrientationMeta(), &m_orientation));
    AddProperty(
        std::make_unique<FXMappedProperty<char>>(&CollisionResponseMeta(), &m_collisionResponse));
}

void FXSimpleEnvironment::LoadFromLua(lua_State* state)
{
    // Without a Lua state, or with one that no Velloc owns, the settings keep their present
    // values.
    Velloc* owner = state != nullptr ? Velloc::FindOwner(state) : nullptr;
    if (owner == nullptr)
        return;
    FXVellocLuaReader reader(*owner);
    LoadValue(reader, GravityMeta(), m_gravity);
    LoadValue(reader, WindMeta(), m_wind);
    LoadValue(reader, AttractionMeta(), m_attraction);
    LoadValue(reader, DragMeta(), m_drag);
    LoadValue(reader, BounceMeta(), m_bounce);
    LoadValue(reader, WaterCollideMeta(), m_waterCollide);
    LoadValue(reader, PositionMeta(), m_position);
    LoadValue(reader, OrientationMeta(), m_orientation);
    LoadValue(reader, CollisionResponseMeta(), m_collisionResponse);
}

void FXSimpleEnvironment::AddMemoryStats(FXMemoryStats& stats) const
{
    FXBase::AddMemoryStats(stats);
    // The base call has accounted for the FXBase part, so only the remainder is added here.
    stats.bytes += sizeof(FXSimpleEnvironment) - sizeof(FXBase);
}

void FXSimpleEnvironment::BindObject(FXObject* object)
{
    // The object receives a pointer into this environment, so it must be unbound before the
    // environment is destroyed.
    if (object != nullptr)
        object->m_environmentState = &m_ownState;
}

void FXSimpleEnvironment::ResetSettings()
{
    m_gravity = 0.0f;
    m_wind = 0.0f;
    m_attraction = 0.0f;
    m_drag = 0.0f;
    m_bounce = 0.0f;
    m_position = kPositionFree;
    m_orientation = kOrientationDirected;
    m_collisionResponse = kCollisionIgnore;
    m_waterCollide = false;
}

// Motion

namespace
{
// The process-wide stack of states. Each state keeps its own block, so a state handed out stays
// where it is while later ones are pushed; blocks above the top are kept for reuse.
std::vector<std::unique_ptr<FXSimpleEnvironmentState>> g_stateStack;
// Number of states in use; the vector's size is the number of blocks allocated, and the depth
// never exceeds it. After three creations and one release the depth is 2 and the size 3, and the
// next creation reuses the third block.
size_t g_stateDepth = 0;
constexpr size_t kStateStackRoom = 256;

// The manager's wind vector and gravity (no wind and the default gravity without a manager).
void ReadWindAndGravity(Math::Vector3f& wind, float& gravity)
{
    const FXManager* manager = FXManager::Instance();
    wind = manager != nullptr ? manager->GetWind() : Math::Vector3f{0.0f, 0.0f, 0.0f};
    gravity = manager != nullptr ? manager->GetGravity() : FXManager::kDefaultGravity;
}

bool TurnsIntoEmitterSpace(char position)
{
    // RELPOSITION_WS is left out on purpose: its offset follows the emitter's position but stays
    // in world axes, so its vectors need no turning.
    return position == FXSimpleEnvironment::kPositionRelEmitter ||
           position == FXSimpleEnvironment::kPositionRelPosition;
}

// The surface height below the point (flags 3 for SURFACE, 1 for TERRAIN) plus the radius; the
// point's own height without a surface.
float HeightOnSurface(const Math::Vector3f& point, char position, float radius)
{
    const FXCollisionSurface* surface = FXManager::GetCollisionSurface();
    if (surface == nullptr)
        return point.y;
    FXContact contact;
    surface->GetSurfacePoint(point, contact,
                             position == FXSimpleEnvironment::kPositionSurface
                                 ? FXCollisionSurface::kFlagsGroundAndWater
                                 : FXCollisionSurface::kFlagGround);
    // Adding the radius rests the object on the surface instead of sinking its centre into it: a
    // surface at 5 and a radius of 0.5 give 5.5.
    return contact.position.y + radius;
}

bool OnSurface(char position)
{
    return position == FXSimpleEnvironment::kPositionSurface ||
           position == FXSimpleEnvironment::kPositionTerrain;
}

Math::Vector3f DropTiny(Math::Vector3f v)
{
    // Works per component, so (0.5, 0.0000003, 0) becomes (0.5, 0, 0). Drag shrinks a velocity
    // step by step, and this ends the tail of ever smaller values.
    if (Math::FabsF(v.x) < 1e-6f)
        v.x = 0.0f;
    if (Math::FabsF(v.y) < 1e-6f)
        v.y = 0.0f;
    if (Math::FabsF(v.z) < 1e-6f)
        v.z = 0.0f;
    return v;
}
}  // namespace

bool FXSimpleEnvironment::IsRelativePosition() const
{
    // Decides which transform UpdateObject integrates. Unlike TurnsIntoEmitterSpace it includes
    // RELPOSITION_WS, whose local position is also an offset from the emitter.
    return m_position == kPositionRelEmitter || m_position == kPositionRelPosition ||
           m_position == kPositionRelPositionWorld;
}

size_t FXSimpleEnvironment::GetStateDepth()
{
    return g_stateDepth;
}

float FXSimpleEnvironment::EmitterScale(const FXObject* emitter)
{
    if (emitter == nullptr || !emitter->m_type)
        return 1.0f;
    // The key is looked up once and kept for later calls.
    static const Dictionary::Key key = Dictionary::Instance().GetKey("Emitter_ScaleSpeed");
    const FXProperty* property =
        emitter->m_type->GetProperty(emitter->m_type->FindPropertyIndex(key));
    if (property == nullptr)
        return 1.0f;
    FXVarValue value;
    property->GetValue(value);
    // The emitter's scale counts only when the property is a true Bool. A missing property,
    // another type or false gives 1, which leaves the forces unchanged.
    return value.GetType() == VarType::Bool && value.GetBool() ? emitter->m_scale : 1.0f;
}

FXDynamicEnvironmentState* FXSimpleEnvironment::CreateState(FXObject* emitter, float,
                                                            const Math::Matrix43f& transform)
{
    if (g_stateStack.capacity() == 0)
        g_stateStack.reserve(kStateStackRoom);
    if (g_stateDepth == g_stateStack.size())
        g_stateStack.push_back(std::make_unique<FXSimpleEnvironmentState>());
    // The block may hold values from an earlier emitter, so any field added to the state must be
    // assigned here too.
    FXSimpleEnvironmentState& state = *g_stateStack[g_stateDepth++];
    Math::Vector3f wind;
    float gravity = 0.0f;
    ReadWindAndGravity(wind, gravity);
    state.m_emitterTransform = transform;
    // For a rotation without scale the transpose is the inverse, so this matrix turns world
    // vectors into the emitter's axes.
    state.m_toEmitter = emitter != nullptr && TurnsIntoEmitterSpace(m_position)
                            ? Math::Matrix33Transpose(transform)
                            : Math::Matrix33f::Identity();
    state.m_emitter = emitter;
    state.m_wind = m_wind;
    // The multipliers 6, 100 and 10 are repeated in the stateless branch of Acceleration; change
    // both together, or objects will move differently with and without a shared state.
    state.m_gravity = m_gravity * 6.0f;
    state.m_attraction = m_attraction * 100.0f;
    state.m_drag = m_drag * 10.0f;
    state.m_scale = EmitterScale(emitter);
    state.m_positionMode = m_position;
    // Wind and gravity are summed in world axes. With wind (2, 0, 0), a wind factor of 0.5,
    // gravity -1, a gravity setting of 0.5 (3 after scaling) and scale 2, the force is (2, -6, 0).
    state.m_force = (wind * state.m_wind + Math::Vector3f{0.0f, gravity * state.m_gravity, 0.0f}) *
                    state.m_scale;
    state.m_valid = 1;
    return &state;
}

void FXSimpleEnvironment::ReleaseState(FXDynamicEnvironmentState* state)
{
    // Only the top state can be popped. Releasing a lower one would lower the depth past a state
    // still in use and let the next creation overwrite it.
    if (g_stateDepth == 0 || state != g_stateStack[g_stateDepth - 1].get())
    {
        dbTracef("FX -- an environment state was released out of order; left in place");
        return;
    }
    // The block stays allocated, so a pointer held after the release still reads this flag, and
    // UpdateObject then ignores the state until the block is handed out again.
    state->m_valid = 0;
    --g_stateDepth;
}

Math::Vector3f FXSimpleEnvironment::Acceleration(const FXObject& object,
                                                 const Math::Vector3f& velocity, float dt,
                                                 const Math::Matrix43f& emitterTransform,
                                                 const FXSimpleEnvironmentState* state) const
{
    // Attraction pulls towards the emitter in the world, whatever space the object moves in.
    const Math::Vector3f world = object.m_transform.Row(3);
    Math::Vector3f a;
    float drag = 0.0f;
    if (state != nullptr)
    {
        a = state->m_force;
        if (state->m_emitter != nullptr)
        {
            // The direction is not normalised, so the pull grows with distance: an attraction
            // setting of 0.5 becomes 50, and at 2 units with scale 1 it gives 100.
            a = a +
                (state->m_emitterTransform.Row(3) - world) * (state->m_attraction * state->m_scale);
            // The turn must follow the sum, because force and attraction are both in world axes,
            // and precede drag, because the velocity is already in the emitter's axes.
            if (TurnsIntoEmitterSpace(m_position))
                a = Math::Vector3RotateBy(a, state->m_toEmitter);
        }
        drag = state->m_drag;
    }
    else
    {
        // Same calculation as above from the current settings, with the object's parent as the
        // emitter. Without a parent there is no attraction and the scale is 1.
        const FXObject* emitter = object.m_parent;
        Math::Vector3f wind;
        float gravity = 0.0f;
        ReadWindAndGravity(wind, gravity);
        a = wind * m_wind + Math::Vector3f{0.0f, gravity * (m_gravity * 6.0f), 0.0f};
        if (emitter != nullptr)
            a = a + (emitterTransform.Row(3) - world) * (m_attraction * 100.0f);
        a = a * EmitterScale(emitter);
        if (emitter != nullptr && TurnsIntoEmitterSpace(m_position))
            a = Math::Vector3RotateBy(a, Math::Matrix33Transpose(emitterTransform));
        drag = m_drag * 10.0f;
    }
    Math::Vector3f d = velocity * -drag;
    // Squared lengths are compared to avoid roots. Speed 4, drag 10 and dt 0.2 give a deceleration
    // of 40, and 1600 * 0.04 = 64 exceeds 16. The factor is 4 / (0.2 * 40) = 0.5, so 20 remains
    // and takes off exactly 4 in the step. With no drag the test is false, so the division never
    // sees zero.
    const float dragSq = Math::LengthSq(d);
    const float speedSq = Math::LengthSq(velocity);
    // Drag may stop the object within the step but never turn it round.
    if (dragSq * dt * dt > speedSq)
        d = d * (Math::SqrtF(speedSq) / (dt * Math::SqrtF(dragSq)));
    return a + d;
}

bool FXSimpleEnvironment::UpdateObject(FXObject* object, float dt,
                                       const Math::Matrix43f& emitterTransform,
                                       FXEnvironmentState* state)
{
    // Written as a negation so that a NaN time step is refused as well as zero and negative ones.
    if (object == nullptr || !(dt > 0.0f))
        return false;
    const bool relative = IsRelativePosition();
    // A relative object without a parent has no space to move in. It is left untouched and the
    // result is true, the same as for an object stopped by a collision.
    if (relative && object->m_parent == nullptr)
        return true;
    // A null state or one of another type casts to null, and a released one is dropped below; in
    // these cases Acceleration computes the forces itself.
    const auto* shared = dynamic_cast<const FXSimpleEnvironmentState*>(state);
    if (shared != nullptr && shared->m_valid == 0)
        shared = nullptr;

    // Position, velocity and rotation below are in this space: relative to the emitter for the
    // three relative modes, the world for the others.
    Math::Matrix43f local = relative ? object->m_parentTransform : object->m_transform;
    const Math::Vector3f p = local.Row(3);
    const Math::Vector3f v = object->m_velocity;
    const Math::Vector3f a = Acceleration(*object, v, dt, emitterTransform, shared);
    Math::Vector3f newVelocity = v + a * dt;
    // Uses the velocity from before the step plus half the acceleration term. With v 10, a -10 and
    // dt 0.1 the object moves 1 - 0.05 = 0.95 while its velocity drops to 9.
    Math::Vector3f newPosition = p + v * dt + a * (0.5f * dt * dt);
    Math::Matrix33f rotation = local.Get33();

    const bool stopped = fx::CollideObject(*this, *object, p, newPosition, newVelocity, rotation);
    // Runs after the collision so that the surface has the last word on height. The surface modes
    // are not relative, so this position is already in the world. Orientation follows, since it
    // needs the final position.
    if (OnSurface(m_position))
        newPosition.y = HeightOnSurface(newPosition, m_position, object->m_radius);
    fx::UpdateOrientation(*this, *object, rotation, p, newPosition, newVelocity, emitterTransform);

    local.Set33(rotation);
    local.SetRow(3, newPosition);
    // Correct as it stands for the free and surface modes; the relative modes replace all or part
    // of it below.
    Math::Matrix43f world = local;
    switch (m_position)
    {
        case kPositionRelEmitter:
            // The whole transform follows the emitter, rotation included.
            world = Math::Matrix43Multiply(emitterTransform, local);
            break;
        case kPositionRelPosition:
            // The position turns and moves with the emitter, but the object keeps its own
            // rotation.
            world.SetRow(3, Math::TransformPoint43(newPosition, emitterTransform));
            break;
        case kPositionRelPositionWorld:
            // Only the emitter's position is added: local (1, 2, 0) with the emitter at (10, 0, 0)
            // gives (11, 2, 0), however the emitter is turned.
            world.SetRow(3, newPosition + emitterTransform.Row(3));
            break;
        default:
            break;
    }
    // The local transform must be stored as well as the world one, because the next step of a
    // relative object starts from it. The velocity also stays in local axes.
    object->SetParentTransform(local);
    object->SetTransform(world);
    object->SetVelocity(DropTiny(newVelocity));
    return stopped;
}

void FXSimpleEnvironment::PlaceObject(FXObject* object, const Math::Matrix43f& emitterTransform,
                                      const Math::Matrix43f& spawnTransform,
                                      const Math::Vector3f& velocity)
{
    if (object == nullptr)
        return;
    Math::Matrix43f local = spawnTransform;
    Math::Matrix43f world = spawnTransform;
    Math::Vector3f v = velocity;
    // Holds a real inverse only for RELEMITTER and RELPOSITION; in the other modes it is still the
    // emitter transform and must not be used as an inverse.
    Math::Matrix43f inverse = emitterTransform;
    if (TurnsIntoEmitterSpace(m_position))
        inverse.Invert();
    if (m_position == kPositionRelEmitter)
    {
        // Chosen so that multiplying by the emitter transform in UpdateObject gives the spawn
        // transform back.
        local = Math::Matrix43Multiply(inverse, spawnTransform);
        v = Math::Vector3RotateBy(v, inverse.Get33());
    }
    else
    {
        const Math::Vector3f spawnPosition = spawnTransform.Row(3);
        switch (m_position)
        {
            case kPositionRelPosition:
                // Position and velocity go into the emitter's axes, while the rotation stays as
                // spawned, matching how UpdateObject rebuilds the world transform.
                local.SetRow(3, Math::TransformPoint43(spawnPosition, inverse));
                v = Math::Vector3RotateBy(v, inverse.Get33());
                break;
            case kPositionRelPositionWorld:
                // The velocity needs no change because the axes are still the world's. A spawn at
                // (11, 2, 0) with the emitter at (10, 0, 0) is stored as (1, 2, 0).
                local.SetRow(3, spawnPosition - emitterTransform.Row(3));
                break;
            case kPositionSurface:
            case kPositionTerrain:
            {
                const float y = HeightOnSurface(spawnPosition, m_position, object->m_radius);
                // Row 3 is the translation. Both matrices get the height, since local and world
                // positions are the same in the surface modes.
                local.m[3][1] = y;
                world.m[3][1] = y;
                break;
            }
            default:
                break;
        }
        if (m_orientation == kOrientationEmitterSpawn)
            local.Set33(emitterTransform.Get33());
    }
    object->SetParentTransform(local);
    object->SetTransform(world);
    object->SetVelocity(v);
}
