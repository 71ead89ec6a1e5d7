// Fuzz target: a model file loaded as the game loads it (the warehouse's render-model kind
// reading "<name>.model" under the data root: the whole model file reader, the finishing of the
// read and the post-load; the skeleton, markers, motion tree, events, start keys, mesh
// selectors, animation data and the key-framed and matrix animations among what it reads), and
// then played: an instance started with its behaviours and motion tree, every declared
// variable swept over its range, the play list advanced, the pose blended and the bone matrices
// written, every marker read, every event track raised. Bad input may only be refused (the
// default model stands in); nothing a loaded model holds may stop the process, read memory it
// does not own or leak. Runs on the null device with the sample data as the data root and the
// input file mounted beside it. fuzz_rendermodel checks the reader and writer against each
// other; this target checks what the game does with a model it accepted.

#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "engine/filesystem/filepath.h"
#include "engine/util/resource/warehouse.h"
#include "fuzzcheck.h"
#include "renderlayerstart.h"
#include "shared/dataconditionaction/dcamodeldata.h"
#include "shared/renderanim/playlist.h"
#include "shared/renderanim/rendermodel.h"
#include "shared/renderanim/rendermodelinstance.h"
#include "shared/renderanim/rendermodeltypeinfo.h"
#include "shared/renderanim/skeleton.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
using fuzzsupport::Check;

// The name the input is loaded under (the file "fuzz/modelfile.model" of the input folder).
constexpr const char* kModelName = "fuzz\\modelfile";

// The device, the layer, the shaders of the sample models, and the input's folder mounted
// under "DATA" beside the sample data.
struct Run
{
    Run()
    {
        fuzzsupport::StartRenderLayer({
            fuzzsupport::ModelShaderEntry("afl2_unit"),
            fuzzsupport::ModelShaderEntry("afl2_wargear"),
        });
        folder = std::filesystem::temp_directory_path() /
                 ("afl2-fuzz-modelfile-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder / "fuzz");
        if (!fs::FilePath::AddAlias("DATA", "fuzz-modelfile", folder.string().c_str(), 1))
        {
            std::abort();
        }
    }
    ~Run()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::filesystem::path folder;
};

void Play(const Inv::RefBase& ref, ra::RenderModel& model)
{
    RunTimeStruct::Buffer buffer;
    buffer.Setup(model.GetParameterLayout());
    ra::RenderModelInstance instance(ref);
    instance.Start(true, false);
    const dca::DataBP& declared = model.GetModelData().data;
    for (int round = 0; round < 4; ++round)
    {
        for (const dca::DataBP::Variable& variable : declared.GetVariables())
        {
            const float value =
                round == 0 ? variable.maximum : (round == 1 ? variable.minimum : 0.5f * round);
            instance.SetVariable(variable.name, value);
        }
        for (int frame = 0; frame < 8; ++frame)
        {
            instance.Update(0.1f, true);
            instance.WriteBoneMatrices(model.GetParameterLayout(), buffer);
            instance.ApplyModelOverrides(buffer);
        }
    }
    instance.WriteDefaultBoneMatrices(model.GetParameterLayout(), buffer);
    for (uint32_t i = 0; i < model.GetMarkerCount(); ++i)
    {
        Math::Matrix43f transform;
        Check(instance.GetMarkerTransform(static_cast<int32_t>(i), transform, &buffer));
        instance.FindMarker(
            Dictionary::Instance().GetString(model.GetMarker(static_cast<int32_t>(i)).name));
    }
    for (const auto& [name, track] : model.GetAnimEvents())
    {
        const char* text = Dictionary::Instance().GetString(name);
        instance.RaiseEventWindow(text, -2.0f, 1001.0f);
        instance.RaiseUpdateWindows(text, 0.9f, 0.1f, 1.0f);
    }
}

void Exercise(const Run& run, const uint8_t* data, size_t size)
{
    std::ofstream(run.folder / "fuzz/modelfile.model", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    Inv::RefBase ref;
    ref.SetResource(Inv::Warehouse::Instance().GetResource(
        kModelName, ra::RenderModelTypeInfo::Instance(), Inv::Warehouse::kGetImmediate));
    auto* model = dynamic_cast<ra::RenderModel*>(ref.GetResourceData());
    Check(model != nullptr);
    if (ref.IsDefault())
    {
        return;
    }
    Check(model->GetBoundVolume().IsValid() && model->IsLayoutBuilt());
    Play(ref, *model);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const Run run;
    Exercise(run, data, size);
    Inv::Warehouse::Instance().Flush();
    return 0;
}
