#pragma once

// The scene the benchmarks of one file share: started by the first benchmark that asks for it;
// every benchmark skips, giving the reason, when it could not start.

#include <benchmark/benchmark.h>

#include <string>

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
