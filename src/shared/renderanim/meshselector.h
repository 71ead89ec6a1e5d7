#pragma once

// The mesh selector of a render model: named entries, each with a condition of the
// data-condition-action engine and a list of mesh names. Bound to the model's main mesh, each
// entry learns the sub-mesh indices whose name, or whose owning group's name, it lists; its
// users (the model's instances, vehicle damage states) pick entries by index and show or hide
// those sub-meshes while the condition holds. Read from the model file's 'MSBP' folder
// (docs/formats/model.md). Presentation only.

#include <cstdint>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "engine/util/dictionary.h"
#include "shared/dataconditionaction/dcaconditionbp.h"

namespace ra
{
class Mesh;

struct MeshSelectorEntry
{
    Dictionary::Key name;
    dca::ConditionBP conditions;
    std::vector<Dictionary::Key> meshNames;
    // Filled by BindToMesh, ascending.
    std::vector<uint32_t> subMeshIndices;
};

struct MeshSelector
{
    Mesh* mesh = nullptr;  // not owned; set by BindToMesh
    std::vector<MeshSelectorEntry> entries;
    // The keyed table each entry's condition is registered in under the entry index (the
    // model's data-condition-action data hold it); null when there is none.
    dca::ConditionTable* conditionTable = nullptr;
};

// The condition or mesh-name list of an entry: an index at or past the entry count is a fatal
// stop ("Invalid index for GetSelectorConditionBP [%i/%i]", "Invalid index for
// GetSelectorMeshArray [%i/%i]" with the index and the count).
const dca::ConditionBP& GetSelectorConditionBP(uint32_t index,
                                               const std::vector<MeshSelectorEntry>& entries);
const dca::ConditionBP& GetSelectorConditionBP(uint32_t index, const MeshSelector& selector);
const std::vector<Dictionary::Key>& GetSelectorMeshArray(
    uint32_t index, const std::vector<MeshSelectorEntry>& entries);
const std::vector<Dictionary::Key>& GetSelectorMeshArray(uint32_t index,
                                                         const MeshSelector& selector);

// Empties every entry's sub-mesh indices, refreshes the keyed condition table and remembers the
// mesh (null: stops there). Then each sub-mesh i of the mesh is appended to every
// entry that lists its name or its owner's name, once per entry, in ascending order.
void BindToMesh(MeshSelector& selector, Mesh* mesh);
// Frees the entries; the table is left to its owner.
void DestroyMeshSelector(MeshSelector& selector);

// The 'MSBP' folder (version 1): a count chunk, then per entry an 'MSD ' chunk (version 2 is
// written; version 1, the entry's own name as its only mesh name, is read) and the entry's
// 'CNBP' condition; `conditions`, when given, is emptied and gets each entry's condition under
// the entry index. Counts are bounded by the bytes left in their chunk: a bad count throws
// std::runtime_error. The selector's entries are replaced.
void ReadMeshSelectorChunk(fs::Chunky& reader, MeshSelector& selector,
                           dca::ConditionTable* conditions);
void WriteMeshSelectorChunk(fs::Chunky& writer, const std::vector<MeshSelectorEntry>& entries);
}  // namespace ra
