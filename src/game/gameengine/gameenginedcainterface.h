#pragma once

// The engine's data-condition-action interface: one per game session, handed to the game-mod
// interface holder. The animator queries serve the editor only: a blueprint with variants
// and no definition of its own answers for a variant picked by the C library's rand(), which
// never reaches the synchronised simulation.

#include "game/gameengine/dcainterface.h"

class GameEngineDCAInterface : public DCAInterface
{
public:
    // The command functions SetInWorldStartup sets, in order.
    static constexpr const char* kWorldStartupFunctions[] = {"fx_attach",
                                                             "fx_orphan",
                                                             "sound_attach",
                                                             "sound_orphan",
                                                             "physics_sphere_explosion",
                                                             "physics_sphere_explosion_marker",
                                                             "physics_cube_explosion_marker"};

    void SetCommandFunctionOption(const char* name, uint8_t value) override;
    bool GetAnimatorStates(const char* blueprint,
                           std::vector<AnimatorStateDefinition>& out) override;
    bool GetAnimatorVariables(const char* blueprint,
                              std::vector<AnimatorVariableDefinition>& out) override;
    void SetInWorldStartup(uint8_t value) override;
};
