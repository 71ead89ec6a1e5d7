/*
 * Stores a model's triangle meshes in file order, builds their draw records, and reads and writes
 * the model's chunk. Reading lists the parts in the bag without giving it ownership, so a failed
 * read must take those entries back before the model is destroyed. Prepare then makes the draw
 * records, and CreateRenderItems pairs them with the meshes, so it has to come after Prepare.
 * Bounds and vertex counts are gathered from the parts on request, not cached.
 */
#include "shared/renderanim/meshmodel.h"

#include <mutex>
#include <stdexcept>
#include <string>

#include "engine/math/boxes.h"
#include "engine/prismel/indexbuffer.h"
#include "engine/prismel/vertexbuffer.h"
#include "shared/renderanim/materialbinding.h"
#include "shared/renderanim/objectbag.h"
#include "shared/renderanim/renderanim.h"

namespace ra
{
namespace
{
constexpr fs::ChunkId kModelChunk(MeshModelLoad::kChunkId);
constexpr fs::ChunkId kDataChunk("DATA");
constexpr uint32_t kDataVersion = 9;
constexpr int32_t kDataMinReader = 1;
constexpr uint32_t kFirstDataVersion = 4;
// Highest level taken from a name. A model group ends at level 4, so a model read as level 5 is
// noted and drawn at 4 there.
constexpr int32_t kLastNameLevel = 5;
}  // namespace

void RetireParts(const MeshModel& model, ObjectBag& bag)
{
    for (uint32_t i = 0; i < model.GetPartCount(); ++i)
    {
        bag.GetMeshes().Retire(model.GetPart(i));
    }
}

MeshModel::MeshModel() = default;
MeshModel::~MeshModel() = default;

// The mesh must not be null, as the methods below use it unchecked. The draw record starts null,
// so a part added after Prepare needs another Prepare.
void MeshModel::AddSubMesh(std::unique_ptr<TriangleMesh> mesh)
{
    m_subMeshes.push_back({std::move(mesh), nullptr});
}

TriangleMesh* MeshModel::GetPart(uint32_t index) const
{
    return index < m_subMeshes.size() ? m_subMeshes[index].mesh.get() : nullptr;
}

const MeshDrawRecord* MeshModel::GetDrawRecord(uint32_t index) const
{
    return index < m_subMeshes.size() ? m_subMeshes[index].draw.get() : nullptr;
}

bool MeshModel::Prepare()
{
    for (SubMesh& part : m_subMeshes)
    {
        // An existing record is kept, so pointers handed out by GetDrawRecord or CreateRenderItems
        // survive a second Prepare.
        if (part.draw == nullptr)
        {
            auto draw = std::make_unique<MeshDrawRecord>();
            draw->vertices = part.mesh->GetVertexSet();
            draw->indices = part.mesh->GetIndexSet();
            draw->vertexCount = draw->vertices != nullptr ? draw->vertices->GetCount() : 0;
            draw->triangleCount = draw->indices != nullptr ? draw->indices->GetCount() / 3 : 0;
            part.draw = std::move(draw);
        }
        part.mesh->Prepare();
    }
    return true;
}

bool MeshModel::GetBounds(const RunTimeStruct::Buffer& animation, const MeshInstance* instance,
                          Math::OBBf& out) const
{
    if (m_subMeshes.empty())
    {
        return false;
    }
    for (size_t i = 0; i < m_subMeshes.size(); ++i)
    {
        Math::OBBf box;
        if (!m_subMeshes[i].mesh->GetBounds(animation, instance, box))
        {
            return false;
        }
        // The first box replaces whatever the caller left in out. If a later part has no box, out
        // holds a partial union, so use it only when true is returned.
        out = i == 0 ? box : Math::OBBUnionBounds(out, box);
    }
    return true;
}

uint32_t MeshModel::GetVertexCount() const
{
    uint32_t count = 0;
    for (const SubMesh& part : m_subMeshes)
    {
        count += part.mesh->GetVertexCount();
    }
    return count;
}

std::unique_ptr<MaterialBindingList> MeshModel::CreateRenderItems() const
{
    std::lock_guard lock(m_renderItemsLock);
    auto list = std::make_unique<MaterialBindingList>();
    list->Reserve(m_subMeshes.size());
    for (const SubMesh& part : m_subMeshes)
    {
        list->AddMaterialBinding(part.draw.get(), *part.mesh);
    }
    return list;
}

std::unique_ptr<MeshModel> ReadMeshModelChunk(fs::Chunky& reader, ObjectBag& bag)
{
    auto model = std::make_unique<MeshModel>();
    const fs::Chunky::ChunkHeader folder =
        reader.ReadFolderChunk(kModelChunk, MeshModelLoad::kVersion);
    const uint32_t version = folder.GetVersion();
    if (version < 1 || version > MeshModelLoad::kVersion)
    {
        throw fs::Chunky::Exception("IMOD chunk of unknown version " + std::to_string(version));
    }
    // The DATA chunk precedes the parts and must be consumed here, or the loop below would hand it
    // to the mesh loaders as a part.
    if (version >= kFirstDataVersion)
    {
        reader.ReadDataChunk(kDataChunk, kDataVersion);
        model->SetDetailLevel(reader.GetAdapter().ReadInt32());
        reader.PopChunk();
    }
    model->SetName(folder.GetName().c_str());

    try
    {
        fs::Chunky::ChunkHeader next;
        while (reader.PeekNextChunk(next, true))
        {
            std::unique_ptr<Mesh> mesh = MeshLoaderRegistry::Instance().LoadObject(reader, bag);
            auto* triangles = dynamic_cast<TriangleMesh*>(mesh.get());
            if (triangles == nullptr)
            {
                throw std::runtime_error("Mesh model '" + folder.GetName() + "': its part '" +
                                         mesh->GetName() + "' is not a triangle mesh");
            }
            // Until here the first pointer owns the mesh, so a failed cast frees it, but not
            // before its name is used in the message.
            mesh.release();
            model->AddSubMesh(std::unique_ptr<TriangleMesh>(triangles));
            bag.GetMeshes().Append(triangles, false);
        }
    }
    catch (...)
    {
        // The parts die with the model: the bag must not find them any more.
        RetireParts(*model, bag);
        throw;
    }

    const std::string& name = folder.GetName();
    if (version < kFirstDataVersion && !name.empty())
    {
        // The unsigned cast keeps bytes above 127 from turning negative. A final '3' gives 51 - 48
        // = 3, 'a' gives 97 - 48 = 49, cut to 5, and a space gives 32 - 48 = -16, raised to 0. An
        // empty name leaves the level at 0.
        const int32_t digit = static_cast<unsigned char>(name.back()) - '0';
        model->SetDetailLevel(digit < 0 ? 0 : (digit > kLastNameLevel ? kLastNameLevel : digit));
    }
    reader.PopChunk();
    return model;
}

void WriteMeshModelChunk(fs::Chunky& writer, const MeshModel& model)
{
    writer.WriteFolderChunkName(kModelChunk, MeshModelLoad::kVersion, model.GetName());
    writer.WriteDataChunk(kDataChunk, kDataVersion, kDataMinReader);
    writer.GetAdapter().WriteInt32(model.GetDetailLevel());
    writer.PopChunk();
    for (uint32_t i = 0; i < model.GetPartCount(); ++i)
    {
        MeshLoaderRegistry::Instance().SaveObject(writer, *model.GetPart(i));
    }
    writer.PopChunk();
}
}  // namespace ra
