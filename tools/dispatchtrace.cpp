// dispatchtrace: the records the scripted sample match hands to the visual side.
//
// The scripted two-player match on ash_fields (the sample map with its scenario script, as the
// match loader loads it; tests/support/ashfieldsscript.h): the animator dispatch queue is
// drained into a recording sink once after loading and once after every step, and the first
// kRecords records are printed, one a line: "tick <tick> <kind> <handle id> <key>", the kind
// by a short name, the key the record's name or key text ("-" when it has none). The tick is
// the world's tick when the record was drained (0: issued while loading). The release build
// (-O2) writes the golden trace (tests/golden/ash_fields_dispatch.txt, `make golden`); the test
// build (-O0, sanitizers) must print the same.
//
//   dispatchtrace                    prints the trace
//   dispatchtrace --compare <file>   compares it with the file: "dispatch trace: equal (N
//                                    lines)", else the first line that differs; exit code 1
//                                    then, 2 when the file cannot be read or the match cannot
//                                    be set up
#include <cstdint>
#include <string>
#include <vector>

#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/vesk.h"
#include "game/gamemod/scripting/scriptinglibraries.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/animator/animatorrecordingsink.h"
#include "game/gamemod/simulation/animator/animatorrequest.h"
#include "goldentrace.h"
#include "support/ashfieldsscript.h"
#include "support/ashfieldsstart.h"

#ifndef AFL2_SAMPLE_DATA
#define AFL2_SAMPLE_DATA "data/GameAssets/Data"  // the build gives the source tree's
#endif

namespace
{
constexpr size_t kRecords = 300;
constexpr int kMaxTicks = 600;

const char* KindName(AnimatorRequest::Kind kind)
{
    switch (kind)
    {
        case AnimatorRequest::AR_Variable:
            return "variable";
        case AnimatorRequest::AR_TextVariable:
            return "text";
        case AnimatorRequest::AR_Event:
            return "event";
        case AnimatorRequest::AR_State:
            return "state";
        case AnimatorRequest::AR_ActorVariable:
            return "actor";
        case AnimatorRequest::AR_TransformVariable:
            return "transformvar";
        case AnimatorRequest::AR_Action:
            return "action";
        case AnimatorRequest::AR_HandledAction:
            return "start";
        case AnimatorRequest::AR_StopHandled:
            return "stop";
        case AnimatorRequest::AR_ActionParameter:
            return "parameter";
        case AnimatorRequest::AR_ViewerText:
            return "viewertext";
        case AnimatorRequest::AR_ViewerVariable:
            return "viewervar";
        case AnimatorRequest::AR_TeamColour:
            return "teamcolour";
        case AnimatorRequest::AR_WargearAttachments:
            return "wargear";
        case AnimatorRequest::AR_NamedAction:
            return "namedaction";
        case AnimatorRequest::AR_Call:
            return "call";
        case AnimatorRequest::AR_VisualCreate:
            return "create";
        case AnimatorRequest::AR_VisualClone:
            return "clone";
        case AnimatorRequest::AR_VisualDestroy:
            return "destroy";
        case AnimatorRequest::AR_VisualOrphan:
            return "orphan";
        case AnimatorRequest::AR_EntityAnimatorInfo:
            return "animator";
        case AnimatorRequest::AR_EntityID:
            return "entity";
        case AnimatorRequest::AR_PreFirstSimulate:
            return "prefirst";
        case AnimatorRequest::AR_Visibility:
            return "visibility";
        case AnimatorRequest::AR_MaterialID:
            return "material";
        case AnimatorRequest::AR_Transform:
            return "transform";
        case AnimatorRequest::AR_Persist:
            return "persist";
        case AnimatorRequest::AR_TargetTransform:
            return "targettransform";
        case AnimatorRequest::AR_TargetVisual:
            return "targetvisual";
        case AnimatorRequest::AR_AreaDestruction:
            return "killvisuals";
        case AnimatorRequest::AR_DeformationCreate:
            return "deformcreate";
        case AnimatorRequest::AR_DeformationRemove:
            return "deformremove";
        case AnimatorRequest::AR_DeformationOption:
            return "deformoption";
        case AnimatorRequest::AR_DeformationValue:
            return "deformvalue";
    }
    return "unknown";
}

// The record's name, else the text of its first valid key (machine, state, action), else "-".
std::string KeyText(const AnimatorRequest& request)
{
    if (!request.name.empty())
    {
        return request.name;
    }
    for (dca::Key key : {request.machine, request.state, request.action})
    {
        if (key != dca::Key::INVALID)
        {
            const char* text = dca::GetString(key);
            return text != nullptr && *text != '\0' ? text : "-";
        }
    }
    return "-";
}

// Drains the dispatcher into the sink and adds a line per record until kRecords are kept.
void Drain(uint32_t tick, std::vector<std::string>& lines)
{
    AnimatorRecordingSink sink(0xFFFFFFFFu);
    AnimatorDispatch::Instance().Flush(sink);
    for (const AnimatorRequest& request : sink.GetRequests())
    {
        if (lines.size() >= kRecords)
        {
            return;
        }
        lines.push_back("tick " + std::to_string(tick) + " " + KindName(request.kind) + " " +
                        std::to_string(request.entityID) + " " + KeyText(request));
    }
}

bool PlayAndTrace(std::vector<std::string>& lines)
{
    ScriptingLibraries::Register();
    AnimatorDispatch::Instance().Clear();
    bool ready = false;
    {
        const testsupport::AshFieldsMatch match(AFL2_SAMPLE_DATA, 2);
        ModWorld* world = match.GetWorld();
        if (world != nullptr && world->GetVesk() != nullptr &&
            testsupport::LoadAshFieldsScript(*world->GetVesk()))
        {
            ready = true;
            Drain(0, lines);
            world->SimulatePre(true);
            for (int i = 0; i < kMaxTicks && lines.size() < kRecords && !world->IsGameOver(); ++i)
            {
                world->Simulate();
                Drain(world->GetTick(), lines);
            }
        }
    }
    AnimatorDispatch::Instance().Clear();
    ScriptingLibraries::Unregister();
    return ready;
}
}  // namespace

int main(int argc, char** argv)
{
    return goldentrace::Main(argc, argv, "dispatchtrace", "dispatch trace",
                             "the scripted sample match", &PlayAndTrace);
}
