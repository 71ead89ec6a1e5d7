#pragma once

// What the world view's sub-machines reach: the selection, the order queue, the mirror, the
// game world, the key bindings, the local player and the in-game UI's outline list, none of
// them owned and any of them possibly null, and two hooks of the world view itself. The world
// view fills it once and hands the same record to each sub-machine.

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/math/vector.h"
#include "game/gamemodui/areaoutline.h"

class CommandRequestContext;
class NewSelectionCL;
class Visual;
class Player;
class UIEntity;
class UIWorld;
class World;
class WorldViewActionMap;

struct WorldViewContext
{
    // Game-type bits of the survival mode.
    static constexpr int32_t kSurvivalGameTypes = 0x60;

    NewSelectionCL* selection = nullptr;
    CommandRequestContext* requests = nullptr;
    UIWorld* uiWorld = nullptr;
    const World* world = nullptr;  // the game world: targets, inside/clamp tests
    const WorldViewActionMap* actions = nullptr;
    Player* localPlayer = nullptr;
    int32_t gameType = 0;
    AreaOutlineList* outlines = nullptr;  // the in-game UI's area-outline list
    // The ids the local player's orders go to now.
    std::function<std::vector<uint32_t>()> commandEntities;
    // The world view's LeaveModes (bits 1 state 1, 2 drag selection, 4 targeting, 8 order
    // drag, 16 direct control).
    std::function<void(int32_t)> leaveModes;

    bool IsSurvival() const { return (gameType & kSurvivalGameTypes) != 0; }
    std::vector<uint32_t> CommandEntities() const
    {
        return commandEntities ? commandEntities() : std::vector<uint32_t>{};
    }
};

// What a targeting HUD binding hands the world view while it picks a target.
struct TargetingCallbacks
{
    NewSelectionCL* selection = nullptr;
    std::function<void()> cancel;
    std::function<bool(const Math::Vector3f& position, UIEntity* hit, bool hitFlag)> pick;
};

// The selection control's answers as the sub-machines ask them.
namespace WorldView
{
// The object under the pointer that may be selected or targeted (the selection's pick in its
// target mode), and its UI entity; null when none.
Visual* GetMouseOver(NewSelectionCL* selection);
UIEntity* GetHoveredUIEntity(NewSelectionCL* selection);
// The terrain point under the pointer; false (the point zero) when the pick missed.
bool PickWorldPoint(NewSelectionCL* selection, Math::Vector3f& point);
// The HUD movies' input while a drag runs in the world (nothing without a movie manager).
void SuspendMovieInput(bool on);
}  // namespace WorldView
