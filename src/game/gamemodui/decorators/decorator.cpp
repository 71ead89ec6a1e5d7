/*
 * Supplies what the decorator classes share: the link from the movie's timeline to a virtual
 * method, the choice of how much to update, and the arithmetic that turns a world position into a
 * movie's corner. A frame goes through Update to UpdateViewport, and AdjustViewport projects the
 * target's anchor and centres the movie on it. RefreshFromEntity is the separate entry for
 * simulation data and also sets the sort depth.
 */
#include "game/gamemodui/decorators/decorator.h"

#include <cmath>
#include <cstdint>

#include "engine/base/fastdelegate.h"
#include "engine/corvane/entity/entity.h"
#include "engine/math/camera.h"
#include "engine/math/shapes.h"
#include "engine/util/dictionary.h"
#include "kits/gfx/gfx.h"
#include "shared/renderanim/cameramanager.h"

namespace
{
// Rounds toward zero, so 10.7 becomes 10 and -10.7 becomes -10.
int32_t Trunc(float value)
{
    return static_cast<int32_t>(std::trunc(value));
}
}  // namespace

Decorator::Decorator(const char* moviePath) : SFMovie(moviePath)
{
    RegisterTimelineCommand();
}

Decorator::Decorator(GFxMovieView* view, const char* moviePath) : SFMovie(view, moviePath)
{
    RegisterTimelineCommand();
}

Decorator::~Decorator() = default;

void Decorator::RegisterTimelineCommand()
{
    // The delegate holds a raw pointer to this object and lands in OnTimelineCompleteCommand,
    // which calls the virtual handler, so a subclass override takes effect.
    AddCallback(Dictionary::Instance().GetKey("OnTimelineComplete"),
                fastdelegate::MakeDelegate(this, &Decorator::OnTimelineCompleteCommand));
}

void Decorator::OnTimelineCompleteCommand(const char* /*args*/)
{
    OnTimelineComplete();
}

void Decorator::Update(float dt)
{
    switch (GetViewportPlace())
    {
        case ViewportPlace::OnScreen:
            SFMovie::Update(dt);
            break;
        case ViewportPlace::OffScreen:
            // Off screen: follow the target, but the timeline stands still.
            UpdateViewport();
            break;
        case ViewportPlace::None:
            break;
    }
}

bool Decorator::HitTest(float /*x*/, float /*y*/)
{
    return false;
}

void Decorator::OnUpdate(float /*dt*/)
{
    UpdateViewport();
}

void Decorator::AdjustViewport(int32_t cellWidth, int32_t cellHeight, float /*scale*/,
                               int32_t& left, int32_t& top, int32_t& movieWidth,
                               int32_t& movieHeight)
{
    float sx = 0.0f;
    float sy = 0.0f;
    // When the projection fails the caller's left and top stay untouched.
    if (!ProjectToScreen(GetAnchor(), sx, sy))
    {
        return;
    }
    left = CentredLeft(sx, cellWidth, movieWidth);
    top = CentredTop(sy, cellHeight, movieHeight);
}

void Decorator::Refresh(const Entity* /*entity*/, const Player* /*localPlayer*/,
                        CommandProxy* /*proxy*/)
{
}

void Decorator::OnTimelineComplete()
{
    m_finished = true;
}

void Decorator::RefreshFromEntity(Decorator& decorator, const Entity& entity,
                                  const Player* localPlayer, CommandProxy* proxy)
{
    float depth = 0.0f;
    if (const ra::CameraManager* cameras = ra::CameraManager::Instance())
    {
        const Math::Vector3f eye = cameras->GetCurrentCamera().GetPosition();
        const Math::Vector3f& at = entity.GetPosition();
        const float dx = at.x - eye.x;
        const float dy = at.y - eye.y;
        const float dz = at.z - eye.z;
        // The square root is left out because sorting needs just the order: an offset of (3, 0, 4)
        // gives 25.
        depth = dx * dx + dy * dy + dz * dz;
    }
    decorator.SetDepth(depth);
    decorator.Refresh(&entity, localPlayer, proxy);
}

Math::Vector3f Decorator::GetAnchor() const
{
    // Position is not asked of an empty or lost target.
    const ConstUITarget::Kind kind = m_target.GetKind();
    if (kind == ConstUITarget::kNone || kind == ConstUITarget::kLost)
    {
        return Math::Vector3f{};
    }
    return m_target.GetPosition();
}

bool Decorator::ProjectToScreen(const Math::Vector3f& world, float& sx, float& sy)
{
    const ra::CameraManager* cameras = ra::CameraManager::Instance();
    if (cameras == nullptr)
    {
        return false;
    }
    const Math::Camera& camera = cameras->GetCurrentCamera();
    const Math::Rect2f& rect = camera.GetViewportRect();
    const float width = rect.x1 - rect.x0;
    const float height = rect.y1 - rect.y0;
    // An empty viewport has to be caught before the divisions below.
    if (!(width != 0.0f) || !(height != 0.0f))
    {
        return false;
    }
    const Math::Vector2f screen = camera.WorldToScreen(world);
    // The viewport's own offset is removed first: with x0 = 100 and x1 = 1100, a screen x of 600
    // gives 0.5.
    sx = (screen.x - rect.x0) / width;
    sy = (screen.y - rect.y0) / height;
    return true;
}

int32_t Decorator::CentredLeft(float sx, int32_t cellWidth, int32_t width) const
{
    const int32_t columns = GetHorizontalMonitorCount();
    const float total = static_cast<float>(columns * cellWidth);
    // The result is relative to the middle cell. With three columns of 1920, sx 0.5 and a width of
    // 200, 2880 - 100 = 2780, less 2 * 960, leaves 860, the same as on a single monitor.
    return Trunc(total * sx - static_cast<float>(width / 2)) - (columns - 1) * (cellWidth / 2);
}

int32_t Decorator::CentredTop(float sy, int32_t cellHeight, int32_t height) const
{
    const int32_t rows = GetVerticalMonitorCount();
    const float total = static_cast<float>(rows * cellHeight);
    // Vertically the result is relative to the last row: two rows of 1080, sy 0.75 and a height of
    // 100 give 1620 - 50 - 1080 = 490.
    return Trunc(total * sy - static_cast<float>(height / 2)) - (rows - 1) * cellHeight;
}

int32_t Decorator::BottomTop(float sy, int32_t cellHeight, int32_t height) const
{
    const int32_t rows = GetVerticalMonitorCount();
    const float total = static_cast<float>(rows * cellHeight);
    // The whole height is taken off, not half, so the movie's bottom edge meets sy: one row of
    // 1080, sy 0.5 and a height of 100 give 440.
    return Trunc(total * sy) - (rows - 1) * cellHeight - height;
}
