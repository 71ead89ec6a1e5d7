/*
 * Reads, writes and binds the entries that tie a condition to a set of sub-meshes. Reading turns
 * names into dictionary keys and registers the conditions under their entry indexes, but leaves
 * the selector without a mesh. BindToMesh then compares those keys with the names in the mesh and
 * fills the sub-mesh indices, so it must run after a read and again when the mesh changes. The
 * accessors hand out references into the entries, which end when the entries are replaced or
 * destroyed.
 */
#include "shared/renderanim/meshselector.h"

#include <string>

#include "engine/debug/fatal.h"
#include "shared/renderanim/mesh.h"

namespace ra
{
namespace
{
const fs::ChunkId kSelectorFolder("MSBP");
// The same id marks the count chunk and the entry chunks. They are told apart by position: the
// count comes first in the folder.
const fs::ChunkId kSelectorData("MSD ");
constexpr uint32_t kSelectorFolderVersion = 1;
constexpr uint32_t kCountVersion = 1;
constexpr uint32_t kEntryVersion = 2;
// Name buffers, in bytes with the terminating zero.
constexpr size_t kNameBuffer = 256;
// A stored string is at least its 32-bit length.
constexpr uint64_t kMinNameBytes = 4;
// A selector entry is at least an 'MSD ' chunk header and a 'CNBP' chunk header.
constexpr uint64_t kMinEntryBytes = 2 * 24;

Dictionary::Key ReadName(fs::ByteStreamAdapter& in)
{
    char buffer[kNameBuffer];
    in.ReadString(buffer, sizeof buffer);
    return Dictionary::Instance().GetKey(buffer);
}

void WriteName(fs::ByteStreamAdapter& out, Dictionary::Key key)
{
    const char* text = key.IsValid() ? Dictionary::Instance().GetString(key) : nullptr;
    const std::string_view view = text != nullptr ? text : "";
    // The reader's buffer has the same size and needs one byte for the terminator, so 255 bytes
    // pass and 256 are refused.
    if (view.size() >= kNameBuffer)
    {
        throw fs::Chunky::Exception("mesh selector name '" + std::string(view) +
                                    "' is longer than its 256-byte buffer");
    }
    out.WriteString(view);
}

void CheckIndex(uint32_t index, size_t count, const char* what)
{
    // An empty list refuses even index 0.
    if (index >= count)
    {
        dbFatalf("Invalid index for %s [%i/%i]", what, static_cast<int>(index),
                 static_cast<int>(count));
    }
}
}  // namespace

const dca::ConditionBP& GetSelectorConditionBP(uint32_t index,
                                               const std::vector<MeshSelectorEntry>& entries)
{
    CheckIndex(index, entries.size(), "GetSelectorConditionBP");
    return entries[index].conditions;
}

const dca::ConditionBP& GetSelectorConditionBP(uint32_t index, const MeshSelector& selector)
{
    CheckIndex(index, selector.entries.size(), "GetSelectorConditionBP");
    return selector.entries[index].conditions;
}

const std::vector<Dictionary::Key>& GetSelectorMeshArray(
    uint32_t index, const std::vector<MeshSelectorEntry>& entries)
{
    CheckIndex(index, entries.size(), "GetSelectorMeshArray");
    return entries[index].meshNames;
}

const std::vector<Dictionary::Key>& GetSelectorMeshArray(uint32_t index,
                                                         const MeshSelector& selector)
{
    CheckIndex(index, selector.entries.size(), "GetSelectorMeshArray");
    return selector.entries[index].meshNames;
}

void BindToMesh(MeshSelector& selector, Mesh* mesh)
{
    // Without this, binding again would add to the indices of the previous mesh.
    for (MeshSelectorEntry& entry : selector.entries)
    {
        entry.subMeshIndices.clear();
    }
    if (selector.conditionTable != nullptr)
    {
        // The refresh comes before the null test, so it also happens when the selector is unbound.
        dca::ConditionIndexRefresh(*selector.conditionTable);
    }
    selector.mesh = mesh;
    if (mesh == nullptr)
    {
        return;
    }
    Dictionary& dictionary = Dictionary::Instance();
    const uint32_t count = mesh->GetSubMeshCount();
    for (uint32_t i = 0; i < count; ++i)
    {
        const Dictionary::Key name = dictionary.GetKey(mesh->GetSubMeshName(i));
        const char* owner = mesh->GetSubMeshOwnerName(i, nullptr);
        const Dictionary::Key ownerKey =
            owner != nullptr && owner[0] != '\0' ? dictionary.GetKey(owner) : Dictionary::Key();
        for (MeshSelectorEntry& entry : selector.entries)
        {
            for (const Dictionary::Key meshName : entry.meshNames)
            {
                // An entry can name one sub-mesh or, through the owner, a whole group. If it lists
                // both "door" and "hull", sub-mesh 4 named "door" and owned by "hull" matches at
                // the first of them, and the break keeps 4 from being added twice.
                if (meshName == name || meshName == ownerKey)
                {
                    entry.subMeshIndices.push_back(i);
                    break;
                }
            }
        }
    }
}

void DestroyMeshSelector(MeshSelector& selector)
{
    selector.entries.clear();
    // Clearing alone keeps the vector's capacity; this asks for it to be given back.
    selector.entries.shrink_to_fit();
    selector.mesh = nullptr;
}

void ReadMeshSelectorChunk(fs::Chunky& reader, MeshSelector& selector,
                           dca::ConditionTable* conditions)
{
    const fs::Chunky::ChunkHeader folder =
        reader.ReadFolderChunk(kSelectorFolder, kSelectorFolderVersion);
    reader.ReadDataChunk(kSelectorData, kCountVersion);
    // The count is checked before it sizes the vector: at 48 bytes an entry, 480 bytes have room
    // for at most 10.
    const uint32_t count = reader.GetAdapter().ReadUInt32();
    reader.PopChunk();
    // Each entry needs its two chunks in what is left of the folder.
    fs::Chunky::CheckCount(count, folder.GetSize(), kMinEntryBytes, "mesh selector");

    // Entries are built in a local vector, so an exception while reading leaves the selector and
    // the condition table as they were.
    std::vector<MeshSelectorEntry> entries(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        MeshSelectorEntry& entry = entries[i];
        const fs::Chunky::ChunkHeader header = reader.ReadDataChunk(kSelectorData, kEntryVersion);
        fs::ByteStreamAdapter& in = reader.GetAdapter();
        entry.name = ReadName(in);
        if (header.GetVersion() >= 2)
        {
            // Version 1 data end after the entry's name, so a name count may be read only from
            // version 2 on.
            const uint32_t names = reader.ReadCount(kMinNameBytes, "mesh selector name");
            entry.meshNames.reserve(names);
            for (uint32_t n = 0; n < names; ++n)
            {
                entry.meshNames.push_back(ReadName(in));
            }
        }
        else
        {
            entry.meshNames.push_back(entry.name);
        }
        // The condition is a chunk of its own beside the entry's, so the entry chunk must be
        // closed before it is read.
        reader.PopChunk();
        dca::ReadConditionBlueprint(reader, entry.conditions);
    }
    reader.PopChunk();

    selector.entries = std::move(entries);
    // The new entries have no sub-mesh indices yet, so an earlier binding no longer applies.
    selector.mesh = nullptr;
    if (conditions != nullptr)
    {
        conditions->Clear();
        for (uint32_t i = 0; i < count; ++i)
        {
            // The key equals the entry's position, so reordering the entries later would break the
            // link to their conditions.
            conditions->Add(static_cast<int32_t>(i), selector.entries[i].conditions);
        }
    }
    selector.conditionTable = conditions;
}

void WriteMeshSelectorChunk(fs::Chunky& writer, const std::vector<MeshSelectorEntry>& entries)
{
    writer.WriteFolderChunk(kSelectorFolder, kSelectorFolderVersion);
    writer.WriteDataChunk(kSelectorData, kCountVersion);
    // Just the names and conditions are stored; sub-mesh indices belong to a binding and are found
    // again by BindToMesh.
    writer.GetAdapter().WriteUInt32(static_cast<uint32_t>(entries.size()));
    writer.PopChunk();
    for (const MeshSelectorEntry& entry : entries)
    {
        writer.WriteDataChunk(kSelectorData, kEntryVersion);
        fs::ByteStreamAdapter& out = writer.GetAdapter();
        WriteName(out, entry.name);
        out.WriteUInt32(static_cast<uint32_t>(entry.meshNames.size()));
        for (const Dictionary::Key name : entry.meshNames)
        {
            WriteName(out, name);
        }
        writer.PopChunk();
        dca::WriteConditionBlueprint(writer, entry.conditions);
    }
    writer.PopChunk();
}
}  // namespace ra
