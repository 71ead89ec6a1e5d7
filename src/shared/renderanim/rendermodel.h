#pragma once

// The render model: the shared, named description of one drawn object, read from a model file
// ('MODL' folder: materials, meshes and the model's attributes; docs/formats/model.md). It
// owns what it reads through its object bag; its main mesh group is the last mesh group read.
// After the read the warehouse post-loads it (RenderModelPostLoad): the main mesh group is
// prepared, the bounding volume is taken from it and the parameter layout and block and the
// mesh node bits are built. From then on it is only read, by any number of instances; a
// reload builds a new model and hands it to the registered reload listeners.
//
// Loading runs on the thread the warehouse loads on; the model is not locked while it is read.
// The reload listeners are guarded by the render-model lock, one recursive mutex shared by all
// models, so a listener may add or remove listeners from inside its callback.

#include <memory>
#include <string>
#include <vector>

#include "engine/base/bitvector.h"
#include "engine/base/fastdelegate.h"
#include "engine/filesystem/chunky.h"
#include "engine/platform/recursivemutex.h"
#include "engine/util/boundvolume.h"
#include "engine/util/resource/namedresource.h"
#include "engine/util/resource/refbase.h"
#include "engine/util/runtimestruct.h"
#include "shared/renderanim/meshloadutil.h"
#include "shared/renderanim/objectbag.h"

namespace ra
{
class Material;
class Mesh;
class MeshGroup;

class RenderModel : public Inv::NamedResource
{
public:
    // A reload listener: a member function of the listening object, given the new model.
    using ReloadCallback = fastdelegate::FastDelegate1<const Inv::RefBase&>;

    RenderModel();
    ~RenderModel() override;
    RenderModel(const RenderModel&) = delete;
    RenderModel& operator=(const RenderModel&) = delete;

    // What was read
    CustomAttributeBaseObject& GetAttributes() { return *m_attributes; }
    const CustomAttributeBaseObject& GetAttributes() const { return *m_attributes; }
    ObjectBag& GetObjectBag() { return *m_objectBag; }
    const ObjectBag& GetObjectBag() const { return *m_objectBag; }
    // Null when the model has none (no 'MESH' read, or the last one was no mesh group).
    MeshGroup* GetMainMeshGroup() const { return m_mainMeshGroup; }
    void SetMainMeshGroup(MeshGroup* group) { m_mainMeshGroup = group; }

    // Built by the post-load
    const RunTimeStruct::Layout& GetParameterLayout() const { return m_parameterLayout; }
    bool IsLayoutBuilt() const { return m_layoutBuilt; }
    const RunTimeStruct::Buffer& GetParameterBlock() const { return m_parameterBlock; }
    // One bit per node of the main mesh group, all set; instances copy it.
    const ast::BitVector& GetMeshNodeBits() const { return m_meshNodeBits; }
    const BoundVolume& GetBoundVolume() const { return m_boundVolume; }

    // Reload listeners (under the render-model lock)
    // Registers the callback unless an equal one is registered already.
    void AddReloadListener(const ReloadCallback& callback);
    // Removes it: the last listener takes its place (order is not kept).
    void RemoveReloadListener(const ReloadCallback& callback);
    // Calls each listener, in list order, with the new model; empty callbacks are skipped.
    void NotifyReloadListeners(const Inv::RefBase& newModel);
    size_t GetReloadListenerCount() const;
    const ReloadCallback& GetReloadListener(size_t index) const { return m_reloadListeners[index]; }

private:
    friend void RenderModelPostLoad(RenderModel& model);

    // Destroyed in the reverse order: the object bag last but one, the attributes last.
    std::unique_ptr<CustomAttributeBaseObject> m_attributes;
    std::unique_ptr<ObjectBag> m_objectBag;
    MeshGroup* m_mainMeshGroup = nullptr;  // owned by the object bag
    RunTimeStruct::Layout m_parameterLayout;
    bool m_layoutBuilt = false;
    RunTimeStruct::Buffer m_parameterBlock;
    ast::BitVector m_meshNodeBits;
    BoundVolume m_boundVolume;
    std::vector<ReloadCallback> m_reloadListeners;
};

// The lock shared by all render models' reload listeners.
Plat::RecursiveMutex& GetRenderModelLock();

// A new model read from "<name>.model" under the data root, or null when no file of that name
// can be read. Malformed data ends the load: the trace "RENDER ANIM -- <name>: <error>", null.
std::unique_ptr<RenderModel> LoadRenderModel(const char* name);
// Reads a model file's 'MODL' folder into the model: 'MTRL' (a name read before is skipped),
// 'MESH' (a mesh group becomes the main mesh group) and 'CUAT' chunks; every other chunk is
// passed over. The folder's name goes to `folderName` when given. Throws std::runtime_error
// (the chunk reader's exceptions among them) on malformed data.
void ReadModelFile(fs::Chunky& reader, RenderModel& model, std::string* folderName);
// The read's last steps (nothing of them applies to models without animations yet).
void FinishModelRead(RenderModel& model);
// Post-load: prepares the main mesh group, sets the bounding volume (the unit box at the origin
// when the group gives none or a half-extent below 0.01) and builds the parameter layout and
// block and the mesh node bits.
void RenderModelPostLoad(RenderModel& model);

// What one model file holds; WriteModelFile writes it in the order ReadModelFile reads it.
struct ModelFileContents
{
    std::string name;                                 // the 'MODL' folder's name
    std::vector<const Material*> materials;           // one 'MTRL' each
    const Mesh* mainMesh = nullptr;                   // the 'MESH' folder; none when null
    const CustomAttributeList* attributes = nullptr;  // the 'CUAT' chunk; none when null
};

// Writes the 'MODL' folder at the writer's position. The mesh goes through the mesh registry
// (its loaders must be registered).
void WriteModelFile(fs::Chunky& writer, const ModelFileContents& contents);

// The stand-in model: a magenta cube ("afl2_unit", "diffuseColour" 1,0,1,1) of half-extent
// 0.5 around the origin, built in code, post-loaded and named `name`.
std::unique_ptr<RenderModel> MakeDefaultRenderModel(const char* name);
}  // namespace ra
