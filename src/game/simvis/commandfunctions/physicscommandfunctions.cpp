/*
 * Turns animation-data commands into physics: ragdoll and rig changes on a context's visual, and
 * sphere or cube impulses added to the current world. Execute is the gate for the commands built
 * on PhysicsCommandFunction; past it, Process either finds the visual and hands it to Run, or
 * reads text arguments, turns positions into world space and ends in AddImpulse. Arguments arrive
 * as keys and are parsed at each call, and a bad one is traced and ends the command before
 * anything is added. The name list drives registration, the factory must know the same names, and
 * g_ids keeps the database's ids in that order so that they can be unregistered later.
 */
#include "game/simvis/commandfunctions/physicscommandfunctions.h"

#include <charconv>
#include <memory>
#include <string>

#include "engine/debug/content.h"
#include "engine/debug/trace.h"
#include "engine/math/transform.h"
#include "engine/util/dcakey.h"
#include "engine/util/dictionary.h"
#include "game/simvis/animatordcacontext.h"
#include "game/simvis/animatorvisual.h"
#include "game/simvis/dcacommandfunctions.h"
#include "game/simvis/terrainanimatorimp.h"
#include "game/simvis/visbehaviour.h"
#include "game/simvis/visualphysics.h"
#include "shared/dataconditionaction/commandbpdatabase.h"
#include "shared/havok/physics/forceimpulse.h"

namespace
{
constexpr int kMotionTypeContentType = 6;

// The trace of a parameter that could not be read.
void TraceInvalid(const char* label)
{
    // The helper is given no context, so the model name in the message is a fixed text; the label
    // alone tells which command and parameter failed.
    dbTracef("%s: Can't process command, given parameter is invalid! [model name:%s]", label,
             "<unknown>");
}

// The argument's text; empty for an absent one.
std::string_view ArgumentText(const dca::CommandCall& call, int32_t index)
{
    // An invalid key and a null string both come out as an empty view, so callers need only test
    // for empty. The view borrows the key's text and owns nothing.
    const dca::Key key = dca::GetArgumentKey(call, index);
    const char* text = key.IsValid() ? dca::GetString(key) : nullptr;
    return text != nullptr ? std::string_view(text) : std::string_view();
}

// The number of the argument; none (traced with the label) when it is empty or no number.
std::optional<float> ReadNumber(const dca::CommandCall& call, int32_t index, const char* label)
{
    // An empty argument needs no check of its own, since the parser finds no digits in it and
    // gives nullopt. The label is traced here, so callers just return on nullopt and must not
    // trace again.
    const std::optional<float> value = SimVis::ParsePhysicsNumber(ArgumentText(call, index));
    if (!value)
    {
        TraceInvalid(label);
    }
    return value;
}

// Commands carry dca keys while the rig calls take Dictionary keys; the two are matched through
// their text. Absent and empty text both give INVALID, which the rig commands test before they
// touch the visual.
Dictionary::Key DictionaryKeyOf(const dca::Key& key)
{
    const char* text = key.IsValid() ? dca::GetString(key) : nullptr;
    return text != nullptr && *text != '\0' ? Dictionary::Instance().GetKey(text)
                                            : Dictionary::Key::INVALID;
}

// Where an explosion in the visual's context takes place: where the simulation has the visual
// last (its behaviour's newest step), not where it is drawn between steps, which trails the
// simulation by up to two steps (a shell that comes down after a flight of a few steps is still
// drawn near its launch); a welded visual's world transform as it is.
Math::Matrix43f ExplosionFrame(const AnimatorVisual& visual)
{
    Math::Matrix43f world;
    visual.GetWorldTransform(world);
    // The cast gives null for a visual without a behaviour as well as for one of another kind.
    // Both cases, and a visual with a transform override, keep the world transform read above.
    const auto* behaviour = dynamic_cast<const VisBehaviour*>(visual.GetBehaviour());
    if (behaviour == nullptr || visual.GetTransformOverride() != nullptr)
    {
        return world;
    }
    return behaviour->GetNextTransform();
}

// The point in the context's space: the visual's explosion frame, the terrain context's own
// transform, else as it is.
Math::Vector3f InContextSpace(const Math::Vector3f& point, dca::Context& context)
{
    // The visual is tried first and the terrain context second. In a context that is neither, the
    // point is taken to be in world space already.
    if (AnimatorVisual* visual = SimVis::VisualOfContext(context))
    {
        return Math::TransformPoint43(point, ExplosionFrame(*visual));
    }
    if (auto* terrain = dynamic_cast<TerrainAnimatorImp::TerrainContext*>(&context))
    {
        Math::Matrix43f own;
        // Handle -1 asks for the context's own transform instead of that of a marker.
        terrain->GetMarkerTransform(-1, own);
        return Math::TransformPoint43(point, own);
    }
    return point;
}

// The marker's position: the visual's marker, else the terrain context's own transform, else
// the origin.
Math::Vector3f MarkerPosition(std::string_view marker, dca::Context& context)
{
    // Starting from identity makes row 3 zero, so the origin is the result when neither a marker
    // nor a terrain context supplies a transform.
    Math::Matrix43f transform = Math::Matrix43f::Identity();
    bool found = false;
    if (AnimatorVisual* visual = SimVis::VisualOfContext(context))
    {
        const std::string name(marker);
        const int32_t handle = visual->FindMarker(name.c_str());
        // Two things can fail: the name may be unknown, which gives a negative handle, or the
        // transform of a known marker may be unavailable. Either leaves found false.
        found = handle >= 0 && visual->GetMarkerTransform(handle, transform);
    }
    if (!found)
    {
        // Set again because the failed marker query was handed this same matrix and may have
        // written to it.
        transform = Math::Matrix43f::Identity();
        if (auto* terrain = dynamic_cast<TerrainAnimatorImp::TerrainContext*>(&context))
        {
            terrain->GetMarkerTransform(-1, transform);
        }
    }
    // Row 3 holds the translation; the marker's rotation plays no part in where an impulse is
    // placed.
    return transform.Row(3);
}

// Counts impulses handed to a world, not commands run: one that was gated, badly written or
// without a world does not count. Registering and unregistering leave it alone.
uint64_t g_explosions = 0;

// Explosions of an animator's context always push; those of any other context (the terrain's)
// only while the world's impulses are not suspended.
bool ExplosionAllowedIn(dca::Context& context)
{
    if (dynamic_cast<AnimatorDCAContext*>(&context) != nullptr)
    {
        return true;
    }
    // Without a current world this is false for a non-animator context. An animator's context has
    // already returned true, so AddImpulse must still test for the world itself.
    const Phy::World* world = Phy::GetCurrentWorld();
    return world != nullptr && !world->AreImpulsesSuspended();
}

void AddImpulse(std::shared_ptr<Phy::ForceImpulseBase> impulse)
{
    // With no world the impulse is dropped along with its shared pointer, and the count stays as
    // it is.
    if (Phy::World* world = Phy::GetCurrentWorld())
    {
        world->AddOwnedPhantom(impulse);
        ++g_explosions;
    }
}

// A command on the visual of an animator context; nothing in any other.
class VisualPhysicsCommand : public SimVis::PhysicsCommandFunction
{
protected:
    using PhysicsCommandFunction::PhysicsCommandFunction;

private:
    // Final, so that derived commands implement Run and cannot bypass the visual lookup. They can
    // rely on a valid reference, and the data argument is not passed on.
    void Process(const dca::CommandCall& call, dca::Context& context, dca::Data*) final
    {
        if (AnimatorVisual* visual = SimVis::VisualOfContext(context))
        {
            Run(call, *visual);
        }
    }
    virtual void Run(const dca::CommandCall& call, AnimatorVisual& visual) = 0;
};

class PhysicsApplyRagdollAndOrphan final : public VisualPhysicsCommand
{
    void Run(const dca::CommandCall&, AnimatorVisual& visual) override
    {
        visual.RagdollAndOrphan();
    }
};

// One table serves the three rig commands, so a change here renames the parameter in all of them.
constexpr const char* kRigNames[] = {"rigName"};

class PhysicsRigTransition final : public VisualPhysicsCommand
{
public:
    PhysicsRigTransition() : VisualPhysicsCommand(kRigNames) {}

private:
    void Run(const dca::CommandCall& call, AnimatorVisual& visual) override
    {
        const Dictionary::Key rig = DictionaryKeyOf(dca::GetArgumentKey(call, 0));
        // An empty or absent rig name ends the command without a trace, unlike the bad numbers of
        // the explosion commands.
        if (rig.IsValid())
        {
            visual.TransitionRig(rig);
        }
    }
};

class PhysicsRigAdd final : public VisualPhysicsCommand
{
public:
    PhysicsRigAdd() : VisualPhysicsCommand(kRigNames) {}

private:
    void Run(const dca::CommandCall& call, AnimatorVisual& visual) override
    {
        const Dictionary::Key rig = DictionaryKeyOf(dca::GetArgumentKey(call, 0));
        if (rig.IsValid())
        {
            visual.AddRigAction(rig);
        }
    }
};

class PhysicsRigSubtract final : public VisualPhysicsCommand
{
public:
    PhysicsRigSubtract() : VisualPhysicsCommand(kRigNames) {}

private:
    void Run(const dca::CommandCall& call, AnimatorVisual& visual) override
    {
        const Dictionary::Key rig = DictionaryKeyOf(dca::GetArgumentKey(call, 0));
        if (rig.IsValid())
        {
            visual.SubtractRigAction(rig);
        }
    }
};

constexpr const char* kMotionNames[] = {"entityName1", "entityName2", "entityName3",
                                        "entityName4", "entityName5", "motionType"};

// Maps the motion name to a number and applies it to the named entities: FixedPhysics gives 0,
// KeyFramed 1, Physics 2. The motion is the last argument but is read first, so a bad one changes
// no entity.
class PhysicsRigEntitySetMotionType final : public VisualPhysicsCommand
{
public:
    PhysicsRigEntitySetMotionType() : VisualPhysicsCommand(kMotionNames) {}

private:
    void Run(const dca::CommandCall& call, AnimatorVisual& visual) override
    {
        const dca::Key motion = dca::GetArgumentKey(call, 5);
        int32_t type = 0;
        if (motion == dca::GetKey("KeyFramed"))
        {
            type = 1;
        }
        else if (motion == dca::GetKey("Physics"))
        {
            type = 2;
        }
        else if (motion != dca::GetKey("FixedPhysics"))
        {
            // FixedPhysics keeps the initial 0 and passes this branch by. Any other unknown name,
            // an absent one included, is logged under the visual's art name.
            dbContent::LogMessage(dbContent::MT_Error, kMotionTypeContentType,
                                  visual.GetArtName().c_str(),
                                  "physics_rigentity_set_motion_type has invalid parameter "
                                  "[motionType]");
            return;
        }
        // Only the first entity argument is compared with this text. A match makes a single call
        // and skips the loop, so names in the other four are ignored.
        if (dca::GetArgumentKey(call, 0) == dca::GetKey("<all nodes>"))
        {
            visual.SetRigMotionType(Dictionary::Key::INVALID, type);
            return;
        }
        for (int32_t i = 0; i < 5; ++i)
        {
            visual.SetRigMotionType(DictionaryKeyOf(dca::GetArgumentKey(call, i)), type);
        }
    }
};

constexpr const char* kSphereNames[] = {"center", "radius", "innerMagnitude", "outerMagnitude"};

// The radius and the two magnitudes from index 1 on, then the impulse at the centre.
void SphereFrom(const dca::CommandCall& call, const Math::Vector3f& centre)
{
    // Reading stops at the first bad number, so one command leaves at most one trace. With radius
    // "5", inner "x" and outer "y", only innerMagnitude is reported and no impulse is made.
    const std::optional<float> radius = ReadNumber(call, 1, "Physics sphere explosion [radius]");
    if (!radius)
    {
        return;
    }
    const std::optional<float> inner =
        ReadNumber(call, 2, "Physics sphere explosion [innerMagnitude]");
    if (!inner)
    {
        return;
    }
    const std::optional<float> outer =
        ReadNumber(call, 3, "Physics sphere explosion [outerMagnitude]");
    if (!outer)
    {
        return;
    }
    AddImpulse(std::make_shared<Phy::SphereImpulse>(centre, *radius, *inner, *outer));
}

class PhysicsSphereExplosion final : public SimVis::PhysicsCommandFunction
{
public:
    PhysicsSphereExplosion() : PhysicsCommandFunction(kSphereNames) {}

private:
    void Process(const dca::CommandCall& call, dca::Context& context, dca::Data*) override
    {
        // Tested before the arguments are read, so a command that may not push leaves no traces
        // about its parameters either.
        if (!ExplosionAllowedIn(context))
        {
            return;
        }
        const std::string_view text = ArgumentText(call, 0);
        if (text.empty())
        {
            TraceInvalid("Physics sphere explosion");
            return;
        }
        // The text is three numbers in the context's space, such as "0, 1.5, 0". With the
        // transform of a visual standing at (10, 0, 4) without rotation or scale, the explosion is
        // centred at (10, 1.5, 4).
        const std::optional<Math::Vector3f> point = SimVis::ParsePhysicsPoint(text);
        if (!point)
        {
            TraceInvalid("Physics sphere explosion [center]");
            return;
        }
        SphereFrom(call, InContextSpace(*point, context));
    }
};

constexpr const char* kSphereMarkerNames[] = {"centerMarker", "radius", "innerMagnitude",
                                              "outerMagnitude"};

class PhysicsSphereExplosionMarker final : public SimVis::PhysicsCommandFunction
{
public:
    PhysicsSphereExplosionMarker() : PhysicsCommandFunction(kSphereMarkerNames) {}

private:
    void Process(const dca::CommandCall& call, dca::Context& context, dca::Data*) override
    {
        if (!ExplosionAllowedIn(context))
        {
            return;
        }
        const std::string_view marker = ArgumentText(call, 0);
        if (marker.empty())
        {
            TraceInvalid("Physics sphere explosion [centerMarker]");
            return;
        }
        // In a terrain context the marker's name does not affect the place, since the context's
        // own transform is used, but it must still be non-empty to get this far.
        SphereFrom(call, MarkerPosition(marker, context));
    }
};

constexpr const char* kCubeNames[] = {"fromMarker",   "toMarker",   "impulseFromX", "impulseFromY",
                                      "impulseFromZ", "impulseToX", "impulseToY",   "impulseToZ"};
// Indexed in step with the reading loop: label i belongs to argument 2 + i, so the order must
// follow the last six entries of kCubeNames.
constexpr const char* kCubeLabels[] = {
    "Physics cube explosion [impulseFromX]", "Physics cube explosion [impulseFromY]",
    "Physics cube explosion [impulseFromZ]", "Physics cube explosion [impulseToX]",
    "Physics cube explosion [impulseToY]",   "Physics cube explosion [impulseToZ]"};

class PhysicsCubeExplosionMarker final : public SimVis::PhysicsCommandFunction
{
public:
    PhysicsCubeExplosionMarker() : PhysicsCommandFunction(kCubeNames) {}

private:
    void Process(const dca::CommandCall& call, dca::Context& context, dca::Data*) override
    {
        if (!ExplosionAllowedIn(context))
        {
            return;
        }
        const std::string_view fromMarker = ArgumentText(call, 0);
        if (fromMarker.empty())
        {
            TraceInvalid("Physics cube explosion [center]");
            return;
        }
        const Math::Vector3f from = MarkerPosition(fromMarker, context);
        const std::string_view toMarker = ArgumentText(call, 1);
        if (toMarker.empty())
        {
            TraceInvalid("Physics cube explosion [toMarker]");
            return;
        }
        const Math::Vector3f to = MarkerPosition(toMarker, context);
        // Filled from arguments 2 to 7: slots 0 to 2 are the impulse at the from marker, slots 3
        // to 5 the one at the to marker. The first bad number ends the command before any impulse
        // exists.
        float values[6] = {};
        for (int32_t i = 0; i < 6; ++i)
        {
            const std::optional<float> value = ReadNumber(call, 2 + i, kCubeLabels[i]);
            if (!value)
            {
                return;
            }
            values[i] = *value;
        }
        const Math::Vector3f impulseFrom{values[0], values[1], values[2]};
        const Math::Vector3f impulseTo{values[3], values[4], values[5]};
        // The constructor takes the to impulse first and the from impulse last, with the two
        // positions between them, which is not the order of the command's parameters. All four are
        // vectors of one type, so the compiler will not notice a swap.
        AddImpulse(std::make_shared<Phy::AabbImpulse>(impulseTo, from, to, impulseFrom));
    }
};

class PhysicsRagdollBegin final : public VisualPhysicsCommand
{
    void Run(const dca::CommandCall&, AnimatorVisual& visual) override { visual.RagdollBegin(); }
};

class PhysicsRagdollEnd final : public VisualPhysicsCommand
{
    void Run(const dca::CommandCall&, AnimatorVisual& visual) override { visual.RagdollEnd(); }
};

constexpr const char* kThrowNames[] = {"poweredStartTime", "ragdollEndTime"};

// Reads its two times and does no more.
class PhysicsRagdollRecoveringThrow final : public SimVis::PhysicsCommandFunction
{
public:
    PhysicsRagdollRecoveringThrow() : PhysicsCommandFunction(kThrowNames) {}

private:
    void Process(const dca::CommandCall& call, dca::Context&, dca::Data*) override
    {
        // The second time is read only if the first was valid, so at most one of them is traced.
        // The numbers themselves are discarded.
        if (ReadNumber(call, 0, "PhysicsRagdollRecoveringThrow [poweredStartTime]"))
        {
            ReadNumber(call, 1, "PhysicsRagdollRecoveringThrow [ragdollEndTime]");
        }
    }
};

constexpr const char* kOrphanNames[] = {"PhysicsOrphanAnimator", "PhysicsRig"};

// Without the suppressed flag or the world test: the visual decides.
class PhysicsOrphanToAnimatorAndTransition final : public dca::CommandFunction
{
public:
    // Deriving straight from dca::CommandFunction means the count and the name lookup are written
    // by hand; the 2 here and the bound below must match the size of kOrphanNames.
    int32_t GetParameterCount() const override { return 2; }
    const char* GetParameterName(int32_t index) const override
    {
        return index >= 0 && index < 2 ? kOrphanNames[index] : SimVis::kInvalidParameterName;
    }
    void Execute(const dca::CommandCall& call, float, dca::Context& context, dca::Data*) override
    {
        if (AnimatorVisual* visual = SimVis::VisualOfContext(context))
        {
            // The keys go to the visual as they came, without conversion to Dictionary keys and
            // without a validity test here.
            visual->OrphanToAnimatorAndTransition(dca::GetArgumentKey(call, 0),
                                                  dca::GetArgumentKey(call, 1));
        }
    }
};

constexpr const char* kRagdollAndOrphan = "physics_ragdoll_and_orphan";
constexpr const char* kOrphanToAnimator = "physics_orphan_to_animator_and_transition_to_rig";

// Parallel to GetPhysicsCommandNames(): entry i is the id of name i, and 0 means nothing to
// unregister. Empty until the first registration.
std::vector<int32_t> g_ids;
}  // namespace

namespace SimVis
{
// Reads a float from the front of the text and ignores what follows it: " +2.5m" gives 2.5. Text
// with no number, such as "" or "abc", and values out of a float's range, such as "1e99", give
// nullopt. The decimal sign is a point whatever the locale.
std::optional<float> ParsePhysicsNumber(std::string_view text)
{
    size_t start = 0;
    // std::from_chars accepts neither leading blanks nor a plus sign, so both are stepped over by
    // hand; a minus sign it reads itself.
    while (start < text.size() && (text[start] == ' ' || text[start] == '\t'))
    {
        ++start;
    }
    if (start < text.size() && text[start] == '+')
    {
        ++start;
    }
    float value = 0.0f;
    const char* first = text.data() + start;
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end == first)
    {
        return std::nullopt;
    }
    return value;
}

// Reads three numbers separated by any run of commas, blanks or tabs. "1, 2, 3" yields the tokens
// at positions 0, 3 and 6; "1,,2 3" gives the same point. Text after the third number is ignored.
std::optional<Math::Vector3f> ParsePhysicsPoint(std::string_view text)
{
    float values[3] = {};
    size_t position = 0;
    for (float& value : values)
    {
        const auto isSeparator = [](char c) { return c == ',' || c == ' ' || c == '\t'; };
        while (position < text.size() && isSeparator(text[position]))
        {
            ++position;
        }
        size_t end = position;
        while (end < text.size() && !isSeparator(text[end]))
        {
            ++end;
        }
        // An empty token means the text ran out, so "1 2" fails on the third round. One bad token
        // rejects the whole point; no partial result is returned.
        const std::optional<float> parsed =
            end > position ? ParsePhysicsNumber(text.substr(position, end - position))
                           : std::nullopt;
        if (!parsed)
        {
            return std::nullopt;
        }
        value = *parsed;
        // The next round starts on the separator that ended this token and skips it there.
        position = end;
    }
    return Math::Vector3f{values[0], values[1], values[2]};
}

const char* PhysicsCommandFunction::GetParameterName(int32_t index) const
{
    return index >= 0 && index < m_count ? m_names[index] : kInvalidParameterName;
}

void PhysicsCommandFunction::Execute(const dca::CommandCall& call, float, dca::Context& context,
                                     dca::Data* data)
{
    // A command that is suppressed, or comes while physics is not running, is dropped silently and
    // not kept for later.
    if (!m_suppressed && IsPhysicsRunning())
    {
        Process(call, context, data);
    }
}

const std::vector<const char*>& GetPhysicsCommandNames()
{
    // Built once on first use. The position of a name is also its index in g_ids, so the order
    // must not change between registering and unregistering.
    static const std::vector<const char*> names = {kRagdollAndOrphan,
                                                   "physics_rig_transition",
                                                   "physics_rig_add",
                                                   "physics_rig_subtract",
                                                   "physics_rigentity_set_motion_type",
                                                   "physics_sphere_explosion",
                                                   "physics_sphere_explosion_marker",
                                                   "physics_cube_explosion_marker",
                                                   "physics_ragdoll_begin",
                                                   "physics_ragdoll_end",
                                                   "physics_ragdoll_recovering_throw_begin",
                                                   kOrphanToAnimator};
    return names;
}

// Makes a new function for each call and gives it to the caller. Names must match exactly, and one
// added to GetPhysicsCommandNames() needs a branch here too, or registration would pass a null
// function to the database.
std::unique_ptr<dca::CommandFunction> MakePhysicsCommandFunction(std::string_view name)
{
    if (name == kRagdollAndOrphan)
        return std::make_unique<PhysicsApplyRagdollAndOrphan>();
    if (name == "physics_rig_transition")
        return std::make_unique<PhysicsRigTransition>();
    if (name == "physics_rig_add")
        return std::make_unique<PhysicsRigAdd>();
    if (name == "physics_rig_subtract")
        return std::make_unique<PhysicsRigSubtract>();
    if (name == "physics_rigentity_set_motion_type")
        return std::make_unique<PhysicsRigEntitySetMotionType>();
    if (name == "physics_sphere_explosion")
        return std::make_unique<PhysicsSphereExplosion>();
    if (name == "physics_sphere_explosion_marker")
        return std::make_unique<PhysicsSphereExplosionMarker>();
    if (name == "physics_cube_explosion_marker")
        return std::make_unique<PhysicsCubeExplosionMarker>();
    if (name == "physics_ragdoll_begin")
        return std::make_unique<PhysicsRagdollBegin>();
    if (name == "physics_ragdoll_end")
        return std::make_unique<PhysicsRagdollEnd>();
    if (name == "physics_ragdoll_recovering_throw_begin")
        return std::make_unique<PhysicsRagdollRecoveringThrow>();
    if (name == kOrphanToAnimator)
        return std::make_unique<PhysicsOrphanToAnimatorAndTransition>();
    return nullptr;
}

uint64_t GetExplosionCount()
{
    return g_explosions;
}

bool RegisterPhysicsCommandFunctions()
{
    CommandBPDatabase* database = CommandBPDatabase::Instance();
    if (database == nullptr)
    {
        return false;
    }
    // Takes back an earlier registration first. The assignment below overwrites the ids, and
    // without them the old functions could no longer be unregistered.
    UnregisterPhysicsCommandFunctions();
    const std::vector<const char*>& names = GetPhysicsCommandNames();
    g_ids.assign(names.size(), 0);
    for (size_t i = 0; i < names.size(); ++i)
    {
        // release() gives up ownership, so from here on nothing in this code deletes the function;
        // only its id is kept.
        g_ids[i] =
            database->RegisterFunction(names[i], MakePhysicsCommandFunction(names[i]).release());
    }
    return true;
}

bool UnregisterPhysicsCommandFunctions()
{
    CommandBPDatabase* database = CommandBPDatabase::Instance();
    // Without a database the ids are left as they are, so a later call can still use them.
    if (database == nullptr)
    {
        return false;
    }
    const std::vector<const char*>& names = GetPhysicsCommandNames();
    // Before the first registration g_ids is empty and the loop does nothing, yet the result is
    // true: it reports that a database was there, not that something was removed.
    for (size_t i = 0; i < g_ids.size() && i < names.size(); ++i)
    {
        if (g_ids[i] != 0)
        {
            database->UnregisterFunction(names[i], g_ids[i]);
        }
        // Cleared so that a second call does not unregister the same id again.
        g_ids[i] = 0;
    }
    return true;
}
}  // namespace SimVis
