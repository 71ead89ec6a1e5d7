/*
 * Implements the script library that answers questions about capture points, with the functions
 * and constants registered by one LuaLibrary object. Arguments arrive as wrappers that may hold
 * null; Host and ValidPoint turn them into references or raise a script error, so the code after
 * them needs no further null tests on the arguments. Answers are read live from the registry, the
 * point's strategic point extension or its resource data. Install and Uninstall add and remove the
 * same static object under the same name.
 */
#include "game/gamemod/ai/ailuacapture.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/velloc/lualibman.h"
#include "engine/velloc/lualibrary.h"
#include "engine/velloc/velloc.h"
#include "game/gamemod/ai/aicapturepoint.h"
#include "game/gamemod/ai/aicapturepointregistry.h"
#include "game/gamemod/ai/ailuaresource.h"
#include "game/gamemod/ai/ailuautil.h"
#include "game/gamemod/ai/aiplayer.h"
#include "game/gamemod/ai/aiplayerstats.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/scripting/gameparmtraits.h"
#include "game/gamemod/simulation/extensions/resourceext.h"
#include "game/gamemod/simulation/extensions/strategicpointext.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/resourceextinfo.h"
#include "shared/velloc/binding/luabind.h"

namespace
{
// A capture point argument for the validity question: nil raises "AICapturePoint NULL".
struct NonNilCapturePoint
{
    AICapturePoint* point = nullptr;
};
}  // namespace

// Gives the wrapper its own conversion while reading, pushing and type naming are passed on to
// CapturePointArg. Only the treatment of nil differs. The specialisation has to stand before the
// Bind call that uses the type.
template <>
struct LuaBinding::ParmTraits<NonNilCapturePoint>
{
    static bool Pop(NonNilCapturePoint& out, lua_State* state, int index)
    {
        // Tested before the ordinary read, because CapturePointArg can hold a null point and the
        // difference between nil and an invalid point would be lost.
        if (lua_isnil(state, index))
        {
            ThrowLuaBindingException("AICapturePoint NULL");
        }
        CapturePointArg point;
        const bool read = ParmTraits<CapturePointArg>::Pop(point, state, index);
        out.point = point.point;
        return read;
    }
    static void Push(const NonNilCapturePoint& value, lua_State* state)
    {
        ParmTraits<CapturePointArg>::Push(CapturePointArg{value.point}, state);
    }
    static const char* GetTypeName() { return ParmTraits<CapturePointArg>::GetTypeName(); }
};

namespace
{
// Scripts compare the results of Capture_GetCapturePointType and Capture_CapturingTeam with these
// names, so the values come straight from the AICapturePoint constants.
const AILuaConstant kConstants[] = {
    {"CPT_PowerPoint", AICapturePoint::CPT_PowerPoint},
    {"CPT_RequisitionPoint", AICapturePoint::CPT_RequisitionPoint},
    {"CPT_VictoryPoint", AICapturePoint::CPT_VictoryPoint},
    {"CPT_INVALID", AICapturePoint::CPT_INVALID},
    {"TEAM_NEUTRAL", static_cast<int>(AICapturePoint::kNeutralTeam)},
};

// The error raised for nil leaves the function, so the reference returned is never null.
AIPlayer& Host(const OptionalAIPlayer& ai)
{
    if (ai.ai == nullptr)
    {
        ThrowLuaBindingException("AIPlayer not valid");
    }
    return *ai.ai;
}

// Rejects both nil and a point that still exists but is no longer valid, with the same message.
const AICapturePoint& ValidPoint(const CapturePointArg& point)
{
    if (point.point == nullptr || !point.point->IsValid())
    {
        ThrowLuaBindingException("AICapturePoint not valid");
    }
    return *point.point;
}

// The point's resource bag and extension; false without either.
bool ResourcesOf(const AICapturePoint& point, const ResourceExtInfo*& info, const ResourceExt*& ext)
{
    // The steps depend on each other: the bag needs the entity's blueprint, and the extension is
    // looked up only once the bag is found, which also proves the entity non-null for the cast.
    const Entity* entity = point.GetEntity();
    info = entity != nullptr && entity->GetBlueprint() != nullptr
               ? QueryResourceExtInfo(*entity->GetBlueprint())
               : nullptr;
    // Read only: the extension's yield is a const question.
    ext = info != nullptr ? GetEntityResourceExt(const_cast<Entity&>(*entity)) : nullptr;
    return info != nullptr && ext != nullptr;
}

unsigned long GetNumPriorityCapturePoints(OptionalAIPlayer ai)
{
    const AICapturePointRegistry* points = Host(ai).GetCapturePointRegistry();
    unsigned long count = 0;
    if (points != nullptr)
    {
        for (const AICapturePoint* point : points->GetPoints().GetObjects())
        {
            // Strictly above 0, so a point with priority 0 is not counted.
            count += point->GetPriority() > 0.0f ? 1 : 0;
        }
    }
    return count;
}

// The victory points the AI's team owns over the map's victory points; 0 when there are none.
float GetVictoryPointPercentage(OptionalAIPlayer ai)
{
    const AICapturePointRegistry* points = Host(ai).GetCapturePointRegistry();
    // Also guards the division below. The result is a fraction, not a percentage: two of three
    // points owned give about 0.67.
    if (points == nullptr || points->GetVictoryPointCount() == 0)
    {
        return 0.0f;
    }
    return static_cast<float>(points->CountOwnedOfType(AICapturePoint::CPT_VictoryPoint)) /
           static_cast<float>(points->GetVictoryPointCount());
}

// The one point question that answers false for an invalid point instead of raising an error, so
// scripts can call it before the others.
bool IsCapturePointValid(NonNilCapturePoint point)
{
    return point.point != nullptr && point.point->IsValid();
}

unsigned long GetCapturePointType(CapturePointArg point)
{
    return static_cast<unsigned long>(ValidPoint(point).GetCaptureType());
}

ResourceAmount GetCurrentResourcePerTick(CapturePointArg point)
{
    const AICapturePoint& valid = ValidPoint(point);
    const ResourceExtInfo* info = nullptr;
    const ResourceExt* ext = nullptr;
    ResourceAmount result;
    // A valid point without resource data is not an error; the script gets the default amount.
    if (!ResourcesOf(valid, info, ext))
    {
        return result;
    }
    ResourceExt::Amounts now{};
    // Asked with kNoOwner, as is the rate below, so both values are taken on the same basis,
    // independent of any player.
    ext->GetAvailable(now, ResourceExtInfo::kNoOwner);
    for (size_t kind = 0; kind < ResourceAmount::kKinds; ++kind)
    {
        const float rate =
            info->GetResourceRate(*valid.GetEntity(), kind, ResourceExtInfo::kNoOwner);
        // The yield of a tick is capped by what is available: with a rate of 5, 40 available gives
        // 5 and 3 available gives 3.
        result[kind] = now[kind] < rate ? now[kind] : rate;
    }
    return result;
}

ResourceAmount GetResourceMax(CapturePointArg point)
{
    const AICapturePoint& valid = ValidPoint(point);
    const ResourceExtInfo* info = nullptr;
    const ResourceExt* ext = nullptr;
    return ResourcesOf(valid, info, ext) ? info->GetTotalResources(*valid.GetEntity())
                                         : ResourceAmount{};
}

float GetCapturePointDistanceToBase(OptionalAIPlayer ai, CapturePointArg point)
{
    AIPlayer& host = Host(ai);
    const AICapturePoint& valid = ValidPoint(point);
    AIPlayerStats* own = host.GetOwnStats();
    // Without own statistics the distance is measured from a default-constructed vector instead of
    // a base position.
    const Math::Vector3f base = own != nullptr ? own->GetBasePosition() : Math::Vector3f{};
    return Math::Length(valid.GetPosition() - base);
}

bool AlreadyCapturedByUs(OptionalAIPlayer ai, CapturePointArg point)
{
    const AIPlayer& host = Host(ai);
    const AICapturePoint& valid = ValidPoint(point);
    const StrategicPointExt* ext = valid.GetStrategicPoint();
    // Ownership alone is not enough: a point of the AI's team whose capture state is reverting
    // answers false.
    return ext != nullptr && valid.GetOwnerTeam() == host.GetTeamID() &&
           ext->GetCaptureState() != StrategicPointExt::CS_Reverting;
}

// Judged by the first capturer alone. If the AI's own squad is first and a teammate's second, the
// answer is false; in the reverse order it is true.
bool BeingCapturedByTeammate(OptionalAIPlayer ai, CapturePointArg point)
{
    const AIPlayer& host = Host(ai);
    const StrategicPointExt* ext = ValidPoint(point).GetStrategicPoint();
    // The empty test must precede front() below, and the world is needed to turn the capturer's id
    // into a squad. The team test leaves only captures by the AI's own team.
    if (ext == nullptr || ext->GetCapturerIDs().empty() ||
        static_cast<uint32_t>(ext->GetTeamCapping()) != host.GetTeamID() || g_World == nullptr)
    {
        return false;
    }
    const Squad* first = g_World->GetSquadFromID(ext->GetCapturerIDs().front());
    // The squad may no longer be found under its id, which answers false. An owner other than the
    // AI's player is a teammate, because the capping team was matched above.
    return first != nullptr && host.GetPlayer() != nullptr &&
           first->GetOwnerID() != host.GetPlayer()->GetID();
}

int CapturingTeam(OptionalAIPlayer ai, CapturePointArg point)
{
    // Called only for its nil check; the answer does not depend on the AI player.
    Host(ai);
    const StrategicPointExt* ext = ValidPoint(point).GetStrategicPoint();
    return ext != nullptr ? ext->GetTeamCapping() : static_cast<int>(AICapturePoint::kNeutralTeam);
}

class AILuaCapture : public LuaLibrary
{
public:
    bool Register(Velloc& state) override
    {
        // Goes into the state directly, while the functions below are stored as binding objects
        // with this library.
        SetAIConstants(state, kConstants);
        const auto bind = [&](const char* name, auto function)
        { StoreLuaBindingObj(state, LuaBinding::Bind(state, name, function)); };
        bind("Capture_GetNumPriorityCapturePoints", &GetNumPriorityCapturePoints);
        bind("Capture_GetVictoryPointPercentage", &GetVictoryPointPercentage);
        bind("Capture_IsCapturePointValid", &IsCapturePointValid);
        bind("Capture_GetCapturePointType", &GetCapturePointType);
        bind("Capture_GetCurrentResourcePerTick", &GetCurrentResourcePerTick);
        bind("Capture_GetResourceMax", &GetResourceMax);
        bind("Capture_GetCapturePointDistanceToBase", &GetCapturePointDistanceToBase);
        bind("Capture_AlreadyCapturedByUs", &AlreadyCapturedByUs);
        bind("Capture_BeingCapturedByTeammate", &BeingCapturedByTeammate);
        bind("Capture_CapturingTeam", &CapturingTeam);
        return true;
    }
};

// Needs static lifetime, since the library manager is given this object's address and Uninstall
// names it by the same address.
AILuaCapture g_library;
}  // namespace

namespace AICaptureLibrary
{
void Install()
{
    InstallAILibrary(kName, g_library);
}

void Uninstall()
{
    // Passes the object along with the name, so the removal names exactly the library that Install
    // added.
    LuaLibMan::RemLibrary(kName, &g_library);
}
}  // namespace AICaptureLibrary
