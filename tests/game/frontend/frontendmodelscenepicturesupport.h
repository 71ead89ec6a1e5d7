#pragma once

// What a picture test of the front-end stage needs beside its GL device: the build's sample
// models (AFL2_GENERATED_DATA, mounted under "DATA" over the source tree's data), the render
// animation library, the visual layer (the stage's models are its animator visuals), the camera
// manager and the front end's 3D scene with its UI-model table, which a stage draws through
// (FrontEndModelScene::SetRenderView). Start it after the device and a "DATA" alias of the
// source tree's data; stop it before the device.

#include <memory>
#include <string>

#include "engine/filesystem/filepath.h"
#include "engine/util/resource/warehouse.h"
#include "game/game/src/frontend/scaleformfrontend/frontendvis.h"
#include "game/simvis/simvis.h"
#include "game/viz/vizmanager.h"
#include "game/viz/worldviscontext.h"
#include "shared/renderanim/cameramanager.h"
#include "shared/renderanim/renderanim.h"

namespace stagetest
{
// The sample warden: a figure 1.8 tall (a body and a head) in one material that takes the
// chapter's first paint.
inline constexpr const char* kSampleWarden = "races\\vendrake\\troops\\warden_of_the_ford";

class StageRenderer
{
public:
    static constexpr const char* kGeneratedSource = "stage-renderer-generated";

    StageRenderer() = default;
    StageRenderer(const StageRenderer&) = delete;
    StageRenderer& operator=(const StageRenderer&) = delete;
    ~StageRenderer() { Stop(); }

    // False with the reason when a part does not start (what started is stopped again).
    bool Start(std::string& error)
    {
        if (!fs::FilePath::AddAlias("DATA", kGeneratedSource, AFL2_GENERATED_DATA, 1))
        {
            error = "the generated data could not be mounted";
            return false;
        }
        m_alias = true;
        if (!ra::Startup("Data:"))
        {
            error = "the render animation library did not start";
            Stop();
            return false;
        }
        m_renderAnim = true;
        SimVis::LoadCommandDatabases(SimVis::kDataFolder, SimVis::kActionFolder);
        if (!SimVis::Initialize(1))
        {
            error = "the visual layer did not start";
            Stop();
            return false;
        }
        m_simVis = true;
        ra::CameraManager::Create();
        environment = FrontEndVis::CreateEnvironment();
        vis = std::make_unique<FrontEndVis>(environment.get());
        if (!vis->GetUIModels().Load(FrontEndUIModelTable::kDefaultFile))
        {
            error = "no UI-model table";
            Stop();
            return false;
        }
        return true;
    }

    // The stage's visuals must be gone (its models cleared) before.
    void Stop()
    {
        if (m_simVis)
        {
            Viz::Manager::Instance()->Update(0.0f);  // the released visuals go
        }
        vis.reset();
        environment.reset();
        if (ra::CameraManager::Instance() != nullptr)
        {
            ra::CameraManager::Destroy();
        }
        if (m_simVis)
        {
            SimVis::Shutdown();
            SimVis::UnloadCommandDatabases();
            m_simVis = false;
        }
        if (m_renderAnim)
        {
            Inv::Warehouse::Instance().Flush();
            ra::Shutdown();
            m_renderAnim = false;
        }
        if (m_alias)
        {
            fs::FilePath::RemoveAlias("DATA", kGeneratedSource);
            m_alias = false;
        }
    }

    // One frame of the scene: the visuals' updates (their attachments made, their boxes known).
    void Frame(float seconds) const
    {
        if (vis != nullptr)
        {
            vis->Update3D(seconds);
        }
    }

    std::unique_ptr<WorldVisContext> environment;
    std::unique_ptr<FrontEndVis> vis;

private:
    bool m_alias = false;
    bool m_renderAnim = false;
    bool m_simVis = false;
};
}  // namespace stagetest
