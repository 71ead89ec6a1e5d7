#pragma once

// Deforms the ground at its target (a position, or an entity's place and heading) and lays the
// matching splat. The deformation is queued with the mark service and applied at the start of
// the next step on every machine, so every peer reads the same heights from then on. An
// undoable one leaves a running ApplyDeformationCommandState that receives the undo record once
// the deformation is applied; stopping it queues the undo, once.
//
//   <actions\critical\apply_deformation_action> {
//       deform_decal = { deform_decal_file = "crater_large", random_rotation = true },
//       scale = { 4, 2 }, undoable = true,
//       splat_list = { { terrain_material = "", splat_texture = "splat_scorch" } } }

#include <memory>
#include <vector>

#include "engine/corvane/collision/terraindeformmanager.h"
#include "engine/util/dictionary.h"
#include "game/gamemod/simulation/actions/actioncommand.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/actions/core/terrainhitinfo.h"

class ApplyDeformationAction final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\critical\\apply_deformation_action";

    // "deform_decal", "splat_list", "scale" (default (1, 1)), "undoable" (default false).
    bool Load(AttributesInterface& attributes) override;
    // An entity, or a position.
    bool CheckTarget(const ConstOwnerPointer& owner, const Target& target) const override;
    // Queues the deformation and lays the splat; the command state when undoable.
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;
    std::unique_ptr<Action> ExecuteOnTarget(const Target& target) const override;
    // Appends the key of every splat texture (for precaching).
    void CollectSplatTextureKeys(std::vector<Dictionary::Key>& keys) const;

    TerrainDeformDesc description;
    bool undoable = false;
    SplatList splats;
};

class ApplyDeformationCommandState final : public ActionCommand
{
public:
    // Where the undo record lands. The queued deformation holds only a weak reference to it,
    // so a state destroyed or stopped before the deformation is applied receives nothing and
    // the deformation stays.
    struct UndoSlot
    {
        std::unique_ptr<TerrainDeformUndo> undo;
    };

    ApplyDeformationCommandState(const Target& owner, const Target& target);
    // The sink for the queued deformation.
    TerrainDeformManager::UndoSink MakeUndoSink() const;
    // Queues the undo when the record has arrived; afterwards nothing more arrives or undoes.
    void Stop() override;
    const char* GetName() const override { return "ApplyDeformationCommandState"; }
    bool HoldsUndo() const { return m_slot != nullptr && m_slot->undo != nullptr; }

private:
    std::shared_ptr<UndoSlot> m_slot;
};
