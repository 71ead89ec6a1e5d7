#pragma once

// The scene the benchmarks of one file share: started by the first benchmark that asks for it;
// every benchmark skips, giving the reason, when it could not start.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#if defined(AFL2_SAMPLE_DATA) && defined(AFL2_GENERATED_DATA)
#include "engine/filesystem/filepath.h"
#include "engine/prismel/device.h"
#include "engine/prismel/offscreenstart.h"
#include "engine/util/resource/warehouse.h"
#include "shared/renderanim/renderanim.h"
#endif

// `Scene` has `bool ready` and `std::string reason`; `start` fills the scene and says whether
// it is ready (writing the reason when not). Null when the scene is not ready.
template <class Scene, class Start>
Scene* StartedScene(benchmark::State& state, Scene& scene, Start start)
{
    static bool started = false;
    if (!started)
    {
        started = true;
        scene.ready = start(scene);
    }
    if (!scene.ready)
    {
        state.SkipWithError(("skipped (" + scene.reason + ")").c_str());
        return nullptr;
    }
    return &scene;
}

#if defined(AFL2_SAMPLE_DATA) && defined(AFL2_GENERATED_DATA)
// The models' scene: the source tree's sample data and the build's generated data over it
// mounted as "DATA" under `source` and `generatedSource`, the null or the GL device started at
// width x height and the render-animation library. False with the reason when one does not.
inline bool StartModelScene(const char* source, const char* generatedSource, bool gl, int32_t width,
                            int32_t height, std::string& reason)
{
    const bool mounted = fs::FilePath::AddAlias("DATA", source, AFL2_SAMPLE_DATA, 0) &&
                         fs::FilePath::AddAlias("DATA", generatedSource, AFL2_GENERATED_DATA, 1);
    if (!mounted)
    {
        reason = "the data folders could not be mounted";
        return false;
    }
    if (!pm::StartOffscreenDevice(gl, width, height, reason))
    {
        return false;
    }
    if (!ra::Startup("Data:"))
    {
        reason = "the render-animation module did not start";
        return false;
    }
    return true;
}

// Undoes StartModelScene once the scene has let go of its resources.
inline void StopModelScene(const char* source, const char* generatedSource)
{
    Inv::Warehouse::Instance().Flush();
    ra::Shutdown();
    pm::Device::Shutdown();
    fs::FilePath::RemoveAlias("DATA", source);
    fs::FilePath::RemoveAlias("DATA", generatedSource);
}
#endif
