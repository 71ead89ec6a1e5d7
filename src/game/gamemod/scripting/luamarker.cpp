/*
 * Lets Lua scripts find map markers, read their position, shape and attributes, and draw random
 * positions from them. A script gets a marker from Marker_FromName and passes it back as the first
 * argument of the other functions, so the name checks happen once, at the lookup. Script mistakes
 * end in ThrowLuaBindingException, and the code after such a call relies on it not returning. The
 * random draw is the one function that changes shared state, the random stream of ModWorld. The
 * proximity test is a public static of LuaMarker, so C++ code can ask the same question as a
 * script.
 */
#include "game/gamemod/scripting/luamarker.h"

#include <string_view>

#include "engine/corvane/vesk/corvaneparmtraits.h"
#include "engine/math/intersection2.h"
#include "engine/math/scalar.h"
#include "engine/util/fourletterid.h"
#include "game/gamemod/mod/markermanager.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/vesk.h"
#include "game/gamemod/scripting/gameparmtraits.h"
#include "game/gamemod/scripting/scriptworld.h"
#include "game/gamemod/scripting/simulationguard.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "shared/velloc/binding/luabind.h"

namespace
{
// The manager is fetched from the script world on every call, so nothing here holds on to one
// between calls.
const MarkerManager& Markers()
{
    return ScriptWorld().GetMarkerManager();
}

void CheckNames(const char* function, const char* name, const char* type)
{
    // A string_view must not be built from a null pointer, so null is read as empty text. An empty
    // name is refused, while the type has only an upper limit because an empty type is a valid
    // request.
    const std::string_view nameText = name != nullptr ? name : "";
    const std::string_view typeText = type != nullptr ? type : "";
    if (nameText.empty() || nameText.size() > MarkerManager::kMaxNameLength ||
        typeText.size() > MarkerManager::kMaxTypeLength)
    {
        ThrowLuaBindingException("%s: Invalid marker name", function);
    }
}

// FromName and Exists share this lookup, so a pair of texts that Exists confirms is also found by
// FromName.
const MarkerObj* Lookup(const char* name, const char* type)
{
    return *type != 0 ? Markers().FindMarkerFromName(name, type)
                      : Markers().FindAnyMarkerFromName(name);
}

const MarkerObj* FromName(const char* name, const char* type)
{
    CheckNames("Marker_FromName", name, type);
    const MarkerObj* marker = Lookup(name, type);
    if (marker == nullptr)
    {
        ThrowLuaBindingException("Marker type %s, with name %s does not exist", type, name);
    }
    return marker;
}

bool Exists(const char* name, const char* type)
{
    CheckNames("Marker_Exists", name, type);
    return Lookup(name, type) != nullptr;
}

Math::Vector3f GetPosition(const MarkerObj* marker)
{
    // The test uses x and z alone, so a marker's height can't make it fail.
    if (!GroundDynamicsUtils::IsPointInsideWorld2D(
            Math::Vector2f{marker->position.x, marker->position.z}))
    {
        ThrowLuaBindingException("Marker referenced has position outside of the world");
    }
    return marker->position;
}

Math::Vector3f GetDirection(const MarkerObj* marker)
{
    return marker->GetDirection();
}

// (width, 0, length) of a rectangle marker; (0, 0, 0) for another.
Math::Vector3f GetRectangleArea(const MarkerObj* marker)
{
    Math::OBB2f rect;
    // The marker itself decides whether it has a rectangle, and rect is read only after it says
    // so.
    if (!marker->GetProximityRectOBB(rect))
    {
        return Math::Vector3f{};
    }
    return Math::Vector3f{rect.extents[0], 0.0f, rect.extents[1]};
}

// A position in the marker's area drawn from the synchronised random stream (two draws on
// every call): within `radius` of a circle marker (its own radius is not used), within the
// rectangle of another one; clamped into the world with a notice.
Math::Vector3f GetRandomPositionInternal(const MarkerObj* marker, float radius)
{
    // The marker is const, but a draw advances the shared stream, which counts as a change to the
    // simulation.
    SimulationGuard::CheckChange("Marker_GetRandomPositionInternal");
    ModWorld* world = ModWorld::Instance();
    if (world == nullptr || world->IsRandomLocked())
    {
        ThrowLuaBindingException("Marker_GetRandomPositionInternal: the random stream is locked");
    }
    Math::Vector3f position = marker->position;
    // Both draws are made before the shape is looked at, so the stream moves on by the same amount
    // for either kind. They are separate statements to fix their order; as arguments of one call
    // the compiler could choose it.
    const float u1 = world->GetRand(FourLetterID("VESK"));
    const float u2 = world->GetRand(FourLetterID("VESK"));
    if (marker->proximityType == MarkerObj::kProximityCircle)
    {
        // The first draw picks the angle and the second the distance: 0.25 and 0.5 with radius 10
        // give a quarter turn and 5, so z grows by 5. The distance is linear in the draw, so
        // positions gather towards the centre: half of them fall within half the radius.
        const float angle = u1 * Math::kTwoPi;
        const float distance = u2 * radius;
        position.x += distance * Math::CosF(angle);
        position.z += distance * Math::SinF(angle);
    }
    else
    {
        // A draw from 0 to 1 is stretched to -1 to 1, so width and length act as half sides: 0.75
        // with width 8 gives 4. The offsets follow the marker's own axes, which keeps its
        // rotation.
        const float a = (2.0f * u1 - 1.0f) * marker->width;
        const float b = (2.0f * u2 - 1.0f) * marker->length;
        position = position + marker->axisX * a + marker->axisZ * b;
    }
    if (!GroundDynamicsUtils::IsPointInsideWorld2D(Math::Vector2f{position.x, position.z}))
    {
        // Without a Vesk only the notice is lost; the clamp below still happens.
        if (Vesk* vesk = world->GetVesk())
        {
            vesk->LogMessage(Vesk::kLogNotice,
                             "Marker_GetRandomPositionInternal has generated a "
                             "position outside the world and was clamped.");
        }
        // Clamping instead of drawing again keeps the count at two draws, whatever the position.
        GroundDynamicsUtils::ClampPositionInsideWorld(position);
    }
    return position;
}

// The attribute of the name and value type; a script error otherwise.
MarkerObj::Attr ReadAttribute(const MarkerObj* marker, const char* name, int32_t valueType)
{
    // The result is a copy, so its text doesn't outlive the caller's use of it. GetStringAttribute
    // has to allow for this.
    MarkerObj::Attr attribute;
    if (!marker->GetAttr(name, attribute))
    {
        ThrowLuaBindingException("Marker attribute with name %s does not exist in marker type %s",
                                 name, marker->GetType().c_str());
    }
    if (attribute.valueType != valueType)
    {
        ThrowLuaBindingException("Invalid attribute type for marker %s of type %s",
                                 marker->GetName().c_str(), marker->GetType().c_str());
    }
    return attribute;
}

float GetNumberAttribute(const MarkerObj* marker, const char* name)
{
    return ReadAttribute(marker, name, MarkerObj::Attr::kNumber).number;
}

// The text stays the marker's own (the binder copies it into Lua at once).
const char* GetStringAttribute(const MarkerObj* marker, const char* name)
{
    // Called for its two checks alone: the returned copy is gone after this statement, so a
    // pointer to its text would dangle. The loop below finds the same attribute in the marker's
    // own list.
    ReadAttribute(marker, name, MarkerObj::Attr::kText);
    for (const MarkerObj::Attr& attribute : marker->attributes)
    {
        if (attribute.name == name)
        {
            return attribute.text.c_str();
        }
    }
    return "";
}

// A missing name and a wrong type both answer false here, where ReadAttribute raises an error. A
// true answer means that the matching getter passes both checks.
bool AttributeExists(const MarkerObj* marker, const char* name, int32_t valueType)
{
    MarkerObj::Attr attribute;
    return marker->GetAttr(name, attribute) && attribute.valueType == valueType;
}

bool DoesNumberAttributeExist(const MarkerObj* marker, const char* name)
{
    return AttributeExists(marker, name, MarkerObj::Attr::kNumber);
}

bool DoesStringAttributeExist(const MarkerObj* marker, const char* name)
{
    return AttributeExists(marker, name, MarkerObj::Attr::kText);
}

const char* GetName(const MarkerObj* marker)
{
    return marker->GetName().c_str();
}

const char* GetType(const MarkerObj* marker)
{
    return marker->GetType().c_str();
}

float GetProximityRadius(const MarkerObj* marker)
{
    return marker->proximityRadius;
}

int GetProximityType(const MarkerObj* marker)
{
    return marker->proximityType;
}

// A circle marker: within its proximity radius in three dimensions (none for radius 0); a
// rectangle marker: (x, z) in its rectangle, height not counted.
bool InProximity(const MarkerObj* marker, Math::Vector3f position)
{
    return LuaMarker::IsInProximity(*marker, position);
}
}  // namespace

bool LuaMarker::IsInProximity(const MarkerObj& markerRef, const Math::Vector3f& position)
{
    const MarkerObj* marker = &markerRef;
    if (marker->proximityType == MarkerObj::kProximityCircle)
    {
        // Without this case a position exactly on the marker would pass, since 0 <= 0.
        if (marker->proximityRadius == 0.0f)
        {
            return false;
        }
        const float dx = position.x - marker->position.x;
        const float dy = position.y - marker->position.y;
        const float dz = position.z - marker->position.z;
        // Squares are compared to save the root, and the edge counts as inside: an offset of (3,
        // 0, 4) with radius 5 gives 25 <= 25.
        return dx * dx + dy * dy + dz * dz <= marker->proximityRadius * marker->proximityRadius;
    }
    Math::OBB2f rect;
    return marker->GetProximityRectOBB(rect) &&
           Math::IsPointInOrientedRect(Math::Vector2f{position.x, position.z}, rect);
}

bool LuaMarker::Register(Velloc& state)
{
    // The two constants are written into the table on top of the stack, so the globals are pushed
    // first and popped again before the functions are bound.
    state.PushTableGlobals();
    state.SetNumber("PT_Circle", MarkerObj::kProximityCircle);
    state.SetNumber("PT_Rectangle", MarkerObj::kProximityRectangle);
    state.PopTable();
    // The quoted names are what scripts call. A C++ function can be renamed freely, but changing
    // its text breaks the scripts that use it.
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "Marker_FromName", &FromName));
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "Marker_Exists", &Exists));
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "Marker_GetPosition", &GetPosition));
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "Marker_GetName", &GetName));
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "Marker_GetType", &GetType));
    StoreLuaBindingObj(state,
                       LuaBinding::Bind(state, "Marker_GetProximityRadius", &GetProximityRadius));
    StoreLuaBindingObj(state,
                       LuaBinding::Bind(state, "Marker_GetProximityType", &GetProximityType));
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "Marker_InProximity", &InProximity));
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "Marker_GetRandomPositionInternal",
                                               &GetRandomPositionInternal));
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "Marker_GetDirection", &GetDirection));
    StoreLuaBindingObj(state,
                       LuaBinding::Bind(state, "Marker_GetRectangleArea", &GetRectangleArea));
    StoreLuaBindingObj(state,
                       LuaBinding::Bind(state, "Marker_GetNumberAttribute", &GetNumberAttribute));
    StoreLuaBindingObj(state,
                       LuaBinding::Bind(state, "Marker_GetStringAttribute", &GetStringAttribute));
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "Marker_DoesNumberAttributeExist",
                                               &DoesNumberAttributeExist));
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "Marker_DoesStringAttributeExist",
                                               &DoesStringAttributeExist));
    return true;
}
