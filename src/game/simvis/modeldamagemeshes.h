#pragma once

// Which mesh of a render model a model attachment draws in each damage state of its object.
// The table is read from the model's mesh selectors: an entry that names a mesh and carries a
// state condition on "damage_state" gives that mesh to the damage state its value names; an
// entry without conditions gives its mesh to every state. Indices are positions in the model
// instance's mesh-instance list (the nodes of its mesh group instance). Main thread, no lock.

#include <array>
#include <cstdint>
#include <memory>

#include "engine/math/matrix.h"
#include "engine/util/dcakey.h"
#include "engine/util/dictionary.h"
#include "engine/util/runtimestruct.h"

namespace ra
{
class MeshGroupInstance;
class MeshInstance;
class RenderModel;
struct MeshSelector;
}  // namespace ra
class ViewDrawList;
struct LitObject;

// Damage states in order; kDamageStateNone stands for none of them.
constexpr int32_t kDamageStateCount = 4;
constexpr int32_t kDamageStateNone = 4;

// The key of the selector condition that picks by damage state ("damage_state").
const dca::Key& DamageStateConditionKey();
// The key of a damage state ("healthy", "light_damage", "heavy_damage", "wreck"); the invalid
// key for any other index.
dca::Key DamageStateKey(int32_t state);
// 0..3 for the four damage-state keys, kDamageStateNone for any other key.
int32_t DamageStateIndex(dca::Key value);

class ModelDamageMeshes
{
public:
    // A state that shows no mesh, and one whose selector's mesh is not in the list.
    static constexpr int32_t kNoMesh = 4;
    static constexpr int32_t kMissingMesh = -1;
    static constexpr int32_t kMaxLevel = 4;

    // A record for a model instance whose mesh-instance list has entries and whose first entry
    // is a mesh model group, built; null otherwise.
    static std::unique_ptr<ModelDamageMeshes> Create(const ra::RenderModel& model,
                                                     const ra::MeshInstance* meshes);

    // Keeps the list (not owned; null: none; a model instance that replaces its list must
    // build again before the next Draw) and builds the table from the selectors: every
    // index is reset to kNoMesh first, then each selector that names a mesh sets the states
    // it applies to, a later selector overwriting an earlier one. Also run on model reload.
    void Build(const ra::MeshSelector& selector, const ra::MeshInstance* meshes);
    void Build(const ra::RenderModel& model, const ra::MeshInstance* meshes);

    // The rows get a fourth component 0, the translation row 1.
    void SetTransform(const Math::Matrix43f& transform);
    const Math::Matrix4f& GetTransform() const { return m_transform; }

    // The table entry of a state (kNoMesh for a state outside 0..3).
    int32_t GetMeshIndex(int32_t state) const;
    // The entry when it is a position of the list, else -1: what Draw draws.
    int32_t GetDrawnIndex(int32_t state) const;
    // Draws the state's mesh at detail min(lod, 4) with the stored matrix; false when the state
    // shows nothing (no mesh, missing mesh, not a model group, no model at that level).
    bool Draw(int32_t lod, int32_t damageState, const LitObject* lit,
              const RunTimeStruct::Buffer& bones, ViewDrawList* drawList,
              const Dictionary::Key* overrideShader) const;

private:
    const ra::MeshGroupInstance* m_meshes = nullptr;  // not owned
    std::array<int32_t, kDamageStateCount> m_meshIndex{kNoMesh, kNoMesh, kNoMesh, kNoMesh};
    Math::Matrix4f m_transform = Math::Matrix4f::Identity();
};
