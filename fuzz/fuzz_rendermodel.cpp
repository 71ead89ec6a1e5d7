// Fuzz target: the model file reader over arbitrary bytes (a 'MODL' folder of materials, meshes
// of all four families, attributes, the skeleton, markers and marker groups, animations, the
// animation data, the motion tree, events, start keys, mesh selectors, the data-condition-action
// chunks and chunks it passes over), on the null device with the model shader and the sample data
// as the data root. Bad input may only raise the runtime errors the readers name, and leaves in the
// bag no entry whose object was deleted. A model it accepts finishes and post-loads (a valid
// bounding volume, one node bit per node of its main mesh group), and what the writer makes of
// it reads and writes to the same bytes once settled (skipped duplicates and meshes no node
// uses are not written again).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "engine/filesystem/filepath.h"
#include "engine/filesystem/ramstream.h"
#include "engine/prismel/device.h"
#include "engine/prismel/offscreenstart.h"
#include "engine/prismel/shadermanifest.h"
#include "engine/util/resource/warehouse.h"
#include "fuzzcheck.h"
#include "renderlayerstart.h"
#include "shared/havok/animation/havokanimator.h"
#include "shared/renderanim/meshgroup.h"
#include "shared/renderanim/motiontree.h"
#include "shared/renderanim/renderanim.h"
#include "shared/renderanim/rendermodel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
using fuzzsupport::Check;

// The device, the layer and the shaders, started once.
struct Run
{
    Run()
    {
        fuzzsupport::StartRenderLayer({
            fuzzsupport::ModelShaderEntry("afl2_unit"),
        });
    }
};

// Every entry still listed must be a live object: reading each name lets the sanitizer catch
// one that was deleted.
void TouchBag(const ra::ObjectBag& bag)
{
    size_t names = 0;
    for (const auto& entry : bag.GetMeshes().GetActive())
    {
        names += std::strlen(entry.object->GetName());
    }
    for (const auto& entry : bag.GetMaterials().GetActive())
    {
        names += std::strlen(entry.object->GetName());
    }
    for (const auto& entry : bag.GetAnims().GetActive())
    {
        names += std::strlen(entry.object->GetName());
    }
    (void)names;
}

// The model read from the bytes; null when the reader refuses them.
std::unique_ptr<ra::RenderModel> Read(const std::vector<uint8_t>& bytes)
{
    fs::RamStream stream;
    if (!stream.Attach(bytes.data(), bytes.size()))
    {
        return nullptr;
    }
    auto model = std::make_unique<ra::RenderModel>();
    try
    {
        fs::Chunky chunky(stream);
        ra::ReadModelFile(chunky, *model, nullptr);
    }
    catch (const std::runtime_error&)
    {
        TouchBag(model->GetObjectBag());
        return nullptr;
    }
    return model;
}

std::vector<uint8_t> Write(const ra::RenderModel& model)
{
    ra::ModelFileContents contents;
    contents.name = model.GetName();
    for (const auto& entry : model.GetObjectBag().GetMaterials().GetActive())
    {
        contents.materials.push_back(entry.object);
    }
    contents.mainMesh = model.GetMainMeshGroup();
    contents.attributes = &model.GetAttributes().GetCustomAttributes();
    contents.skeleton = model.GetSkeleton();
    contents.markers = &model.GetMarkers();
    contents.markerGroups = &model.GetMarkerGroups();
    for (const auto& entry : model.GetObjectBag().GetAnims().GetActive())
    {
        contents.anims.push_back(entry.object);
    }
    contents.animationData = model.GetAnimationData();
    if (model.GetMotionTree().GetNodeCount() > 1)
    {
        contents.motionTree = &model.GetMotionTree();
    }
    if (!model.GetAnimEvents().empty())
    {
        contents.events = &model.GetAnimEvents();
    }
    if (!model.GetStartKeys().empty())
    {
        contents.startKeys = &model.GetStartKeys();
    }
    if (!model.GetMeshSelector().entries.empty())
    {
        contents.meshSelectors = &model.GetMeshSelector().entries;
    }
    const dca::ModelData& data = model.GetModelData();
    contents.data = data.data.GetVariableCount() != 0 ? &data.data : nullptr;
    contents.actions = data.actions.GetCount() != 0 ? &data.actions : nullptr;
    contents.behaviours = !data.behaviours.behaviours.empty() ? &data.behaviours : nullptr;
    fs::RamStream stream;
    stream.Open(256);
    {
        fs::Chunky chunky(stream);
        ra::WriteModelFile(chunky, contents);
    }
    return {stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength()};
}

void Exercise(const std::vector<uint8_t>& bytes)
{
    std::unique_ptr<ra::RenderModel> model = Read(bytes);
    if (model == nullptr)
    {
        return;
    }
    ra::FinishModelRead(*model);
    ra::RenderModelPostLoad(*model);
    Check(model->GetBoundVolume().IsValid() && model->IsLayoutBuilt());
    const ra::MeshGroup* group = model->GetMainMeshGroup();
    Check(model->GetMeshNodeBits().Size() == (group != nullptr ? group->GetNodeCount() : 0u));
    Check(model->GetMarkerBoneIndices().size() == model->GetMarkerCount());
    for (uint32_t i = 0; i < model->GetIndexCount(); ++i)
    {
        Math::Matrix43f transform;
        Check(ra::GetMarkerTransform(nullptr, *model, static_cast<int32_t>(i), transform));
    }

    // One settling round, then the written form must hold.
    std::unique_ptr<ra::RenderModel> settled = Read(Write(*model));
    Check(settled != nullptr);
    const std::vector<uint8_t> first = Write(*settled);
    std::unique_ptr<ra::RenderModel> again = Read(first);
    Check(again != nullptr && Write(*again) == first);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const Run run;
    Exercise(std::vector<uint8_t>(data, data + size));
    Inv::Warehouse::Instance().Flush();
    return 0;
}
