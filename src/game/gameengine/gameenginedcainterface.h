#pragma once

// The engine's data-condition-action interface: one per game session, handed to the game-mod
// interface holder. The animator queries serve the editor only: they answer from the data
// blueprint of the animator blueprint's primary model (its first model entry; for a blueprint
// of random entries only, one picked by the C library's rand(), which never reaches the
// synchronised simulation).

#include "game/gameengine/dcainterface.h"

namespace dca
{
class DataBP;
}

// The states (name, default, values) and variables (name, default, range) of a data blueprint,
// appended in declaration order.
void AppendStateDefinitions(const dca::DataBP& data, std::vector<AnimatorStateDefinition>& out);
void AppendVariableDefinitions(const dca::DataBP& data,
                               std::vector<AnimatorVariableDefinition>& out);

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
