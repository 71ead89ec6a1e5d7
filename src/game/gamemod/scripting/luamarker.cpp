#include "game/gamemod/scripting/luamarker.h"

#include <string_view>

#include "engine/corvane/vesk/corvaneparmtraits.h"
#include "game/gamemod/mod/markermanager.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/scripting/gameparmtraits.h"
#include "shared/velloc/binding/luabind.h"

namespace
{
const MarkerManager& Markers()
{
    ModWorld* world = ModWorld::Instance();
    if (world == nullptr)
    {
        ThrowLuaBindingException("No game world");
    }
    return world->GetMarkerManager();
}

void CheckNames(const char* function, const char* name, const char* type)
{
    const std::string_view nameText = name != nullptr ? name : "";
    const std::string_view typeText = type != nullptr ? type : "";
    if (nameText.empty() || nameText.size() > MarkerManager::kMaxNameLength ||
        typeText.size() > MarkerManager::kMaxTypeLength)
    {
        ThrowLuaBindingException("%s: Invalid marker name", function);
    }
}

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
    return marker->position;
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

// In the circle of the proximity radius on the ground plane (x, z); a marker of another area
// holds nothing here.
bool InProximity(const MarkerObj* marker, Math::Vector3f position)
{
    if (marker->proximityType != MarkerObj::kProximityCircle)
    {
        return false;
    }
    const float dx = position.x - marker->position.x;
    const float dz = position.z - marker->position.z;
    return dx * dx + dz * dz <= marker->proximityRadius * marker->proximityRadius;
}
}  // namespace

bool LuaMarker::Register(Velloc& state)
{
    state.PushTableGlobals();
    state.SetNumber("PT_Circle", MarkerObj::kProximityCircle);
    state.SetNumber("PT_Rectangle", MarkerObj::kProximityRectangle);
    state.PopTable();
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
    return true;
}
