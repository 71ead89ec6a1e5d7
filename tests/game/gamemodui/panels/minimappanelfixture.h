#pragma once

// The minimap panel on the runtime playing our movie, for the tests of the panel and of its
// binding: a 1600 x 1200 window, "DATA" mounted on a folder of the test, a skirmish set-up and
// the blip set made; the gameplay camera a fake that records its moves.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/filesystem/filepath.h"
#include "engine/math/camera.h"
#include "engine/platform/input.h"
#include "engine/platform/window.h"
#include "engine/util/resource/warehouse.h"
#include "game/gameengine/ui/camerainterface.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemodui/panels/hudscale.h"
#include "game/gamemodui/panels/minimappanel.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfimageresource.h"
#include "game/scaleform/sfmovieloader.h"
#include "game/viz/minimapblipset.h"
#include "kits/gfx/runtime/gfxmoviedefimpl.h"
#include "kits/gfx/runtime/gfxmovieviewimpl.h"
#include "kits/gfx/uidesc/uidescription.h"
#include "support/tempfolder.h"

namespace minimaptest
{
inline std::string MoviePath()
{
    const char* root = getenv("AFL2_SOURCE_DIR");
    return std::string(root != nullptr ? root : ".") +
           "/data/GameAssets/Data/UI/movies/hud/minimap_panel.uid";
}

// The gameplay camera: a camera looking along `forward` from `position`, and the moves asked.
class FakeCamera : public CameraInterface
{
public:
    void Look(const Math::Vector3f& position, const Math::Vector3f& forward,
              const Math::Vector3f& up = {0.0f, 1.0f, 0.0f})
    {
        Math::Matrix4f transform;
        transform.SetRow3(1, up);
        transform.SetRow3(2, forward);
        transform.SetRow3(3, position);
        camera.SetTransform(transform);
    }

    const Math::Camera* GetCamera() override { return &camera; }
    const Math::Camera* GetTopCamera() override { return &camera; }
    bool GetFocusPoint(Math::Vector3f& /*point*/) override { return false; }
    void MoveGameplayCamera(float x, float y) override { moves.push_back({x, 0.0f, y}); }
    void ResetGameplayCamera(const Math::Vector3f& /*position*/,
                             const Math::Vector3f& /*direction*/, bool /*flag*/) override
    {
    }
    bool HandleCameraInput(const Plat::InputEvent& /*event*/) override { return false; }
    void ReleaseCameraCursor() override {}
    void SetCameraInputEnabled(bool /*enabled*/) override {}
    void UpdateCameraInput(float /*seconds*/) override {}
    void StopCameraMovement() override {}

    Math::Camera camera;
    std::vector<Math::Vector3f> moves;
};

inline Plat::InputEvent MouseEvent(Plat::InputEventType type, Plat::InputKey key, float x, float y)
{
    Plat::InputEvent event;
    event.type = type;
    event.device = Plat::InputDevice_Mouse;
    event.key = key;
    event.x = x;
    event.y = y;
    return event;
}

// The panel on the runtime playing our movie, in a 1600 x 1200 window, with "DATA" mounted
// on a folder of the test and the blip set made.
class PanelFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        ResetHUDScaleForTest();
        m_setup.Reset();
        m_setup.SetGameType(4);  // a skirmish
        ModSetup::SetInstance(&m_setup);
        ASSERT_TRUE(fs::FilePath::AddAlias("DATA", "minimap-test", m_data.Path(), 100));
        ASSERT_TRUE(Plat::Window::SetClientSize(1600, 1200));
        CreateMiniMapBlipSet();
        GFxMovieData data;
        std::string error;
        ASSERT_TRUE(LoadUIDescriptionFile(MoviePath(), data, error)) << error;
        m_definition = GFxPtr<GFxMovieDef>(GFxNew<GFxMovieDefImpl>(std::move(data)));
        m_view = GFxPtr<GFxMovieView>(m_definition->CreateInstance(true));
    }
    void TearDown() override
    {
        m_panel.reset();
        DestroyMiniMapBlipSet();
        fs::FilePath::RemoveAlias("DATA", "minimap-test");
        ModSetup::SetInstance(nullptr);
        ClearPanelMovieID(MiniMapPanel::kPanelSlot);
        ResetHUDScaleForTest();
    }

    const GFxMovieViewImpl& Runtime() const
    {
        return static_cast<const GFxMovieViewImpl&>(*m_view);
    }
    const GFxClipInstance& Clip(const char* path) const
    {
        const GFxClipInstance* clip = Runtime().FindClip(path);
        EXPECT_NE(clip, nullptr) << path;
        static const GFxClipInstance kNone;
        return clip != nullptr ? *clip : kNone;
    }

    // The panel over a map of the size; its picture is in the warehouse and has loaded, and
    // the viewport is placed.
    MiniMapPanel& MakeLoadedPanel(uint32_t width, uint32_t height)
    {
        m_panel = std::make_unique<MiniMapPanel>(
            m_view.Get(), &m_camera,
            MiniMapPanel::MapInfo{"data:maps\\test\\plain.scenario", width, height});
        std::string path;
        EXPECT_TRUE(SFMovieLoader::MakeImagePath(m_panel->GetBackgroundImageName().c_str(), path));
        Inv::Resource* found = nullptr;
        if (!Inv::Warehouse::Instance().FindNamedResource(found, path.c_str(),
                                                          GImageInvTypeInfo::Instance()))
        {
            GFxPtr<GImage> image(GImageInvTypeInfo::MakeDefaultImage());
            EXPECT_NE(Inv::Warehouse::Instance().AddResource(
                          new GImageNamedResource(path.c_str(), image.Get()),
                          GImageInvTypeInfo::Instance()),
                      nullptr);
        }
        m_view->GetFSCommandHandler()->Callback(m_view.Get(), "OnLoadMovieComplete",
                                                "/map_rotator/map");
        m_panel->UpdateViewport();
        return *m_panel;
    }

    // The cursor, as fractions of the window, over a point of the panel.
    void CursorOver(const Math::Vector3f& panelPoint, float& x, float& y) const
    {
        GFxViewport viewport;
        m_view->GetViewport(&viewport);
        const float scale = m_panel->GetScale();
        x = (static_cast<float>(viewport.left) + panelPoint.x * scale) /
            static_cast<float>(Plat::Window::GetWidth());
        y = (static_cast<float>(viewport.top) + panelPoint.y * scale) /
            static_cast<float>(Plat::Window::GetHeight());
    }

    ModSetup m_setup;
    testsupport::TempFolder m_data;
    FakeCamera m_camera;
    GFxPtr<GFxMovieDef> m_definition;
    GFxPtr<GFxMovieView> m_view;
    std::unique_ptr<MiniMapPanel> m_panel;
};

}  // namespace minimaptest
