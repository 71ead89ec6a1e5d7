/*
 * Steers an arrow clip around the screen border towards a target that lies off the screen.
 * OnUpdate sets the arrows' visibility from the wanted flags and asks for a new viewport;
 * AdjustViewport then projects the target, hides the arrows if it is in view, or else picks a
 * compass frame and a position on an inset border. Both come from crossing the line from the
 * screen centre to the target with a rectangle, in window fractions with y growing downwards.
 */
#include "game/gamemodui/panels/objectivearrowpanel.h"

#include <cmath>
#include <utility>

#include "engine/math/camera.h"
#include "game/gamemodui/decorators/decorator.h"
#include "game/gamemodui/panels/hudscale.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/sfwidget.h"

namespace
{
// The id of the newest panel, or -1 for none; Find looks the panel up through it.
int32_t g_liveMovieId = -1;

// Indexed by column * 3 + row, columns from left to right and rows from top to bottom; the centre
// has no label.
constexpr const char* kCompassLabels[9] = {"nw", "w", "sw", "n", "", "s", "ne", "e", "se"};

// Crossings are worked out in double precision.
struct Point
{
    double x;
    double y;
};

// The ray from `c` along `d` against the segment from `p` along `e`: true with the ray's
// parameter `t` when both parameters lie in 0..1 (a parallel segment never meets).
bool Crosses(Point c, Point d, Point p, Point e, double& t)
{
    // The cross product of the two directions; zero means parallel, and returning here avoids
    // dividing by it.
    const double q = d.x * e.y - d.y * e.x;
    if (q == 0.0)
    {
        return false;
    }
    const double along = ((c.y - p.y) * e.x - (c.x - p.x) * e.y) / q;
    const double edge = ((c.y - p.y) * d.x - (c.x - p.x) * d.y) / q;
    if (along < 0.0 || along > 1.0 || edge < 0.0 || edge > 1.0)
    {
        return false;
    }
    t = along;
    return true;
}

}  // namespace

ObjectiveArrowPanel::ObjectiveArrowPanel() : SFMovie(kMoviePath)
{
    CreateWidgets();
}

ObjectiveArrowPanel::ObjectiveArrowPanel(GFxMovieView* view) : SFMovie(view, kMoviePath)
{
    CreateWidgets();
}

ObjectiveArrowPanel::~ObjectiveArrowPanel()
{
    // A newer panel may have replaced the id, which must then survive this one.
    if (g_liveMovieId == GetMovieId())
    {
        g_liveMovieId = -1;
    }
}

void ObjectiveArrowPanel::CreateWidgets()
{
    g_liveMovieId = GetMovieId();
    m_objectiveArrow = new SFWidget(this, "/arrow_mc");
    AddWidget(m_objectiveArrow);
    m_objectiveArrow->Bind(this);
    m_threatArrow = new SFWidget(this, "/threat_arrow_mc");
    AddWidget(m_threatArrow);
    m_threatArrow->Bind(this);
}

int32_t ObjectiveArrowPanel::GetLiveMovieId()
{
    return g_liveMovieId;
}

ObjectiveArrowPanel* ObjectiveArrowPanel::Find()
{
    SFMovieManager* manager = SFMovieManager::Instance();
    if (manager == nullptr || g_liveMovieId == -1)
    {
        return nullptr;
    }
    return dynamic_cast<ObjectiveArrowPanel*>(manager->FindMovieInLayer(g_liveMovieId, kLayer));
}

const char* ObjectiveArrowPanel::GetCompassLabel(int32_t index)
{
    return index >= 0 && index < 9 ? kCompassLabels[index] : "";
}

void ObjectiveArrowPanel::SetProjector(Projector projector)
{
    m_projector = std::move(projector);
}

bool ObjectiveArrowPanel::Project(float& sx, float& sy) const
{
    // An empty projector falls back to the decorators' projection.
    return m_projector ? m_projector(m_target, sx, sy)
                       : Decorator::ProjectToScreen(m_target, sx, sy);
}

void ObjectiveArrowPanel::OnUpdate(float /*dt*/)
{
    if (m_objectiveArrow != nullptr)
    {
        // The threat arrow takes precedence, so the two are not shown together. Visibility is set
        // again on each update because AdjustViewport only hides arrows; without this they would
        // stay hidden after the target left the screen.
        m_objectiveArrow->SetVisible(m_objectiveWanted && !m_threatWanted);
    }
    if (m_threatArrow != nullptr)
    {
        m_threatArrow->SetVisible(m_threatWanted);
    }
    if (m_objectiveWanted || m_threatWanted)
    {
        UpdateViewport();
    }
}

void ObjectiveArrowPanel::AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left,
                                         int32_t& top, int32_t& movieWidth, int32_t& movieHeight)
{
    const float s = GetHUDScale(height, scale);
    movieWidth = static_cast<int32_t>(static_cast<float>(movieWidth) * s);
    movieHeight = static_cast<int32_t>(static_cast<float>(movieHeight) * s);
    // From here on, an early return keeps the scaled size but leaves left and top as the caller
    // passed them.
    if (!m_objectiveWanted && !m_threatWanted)
    {
        return;
    }
    float sx = 0.0f;
    float sy = 0.0f;
    if (!Project(sx, sy))
    {
        return;
    }
    if (sx >= 0.0f && sx <= 1.0f && sy >= 0.0f && sy <= kOnScreenBottom)
    {
        if (m_objectiveArrow != nullptr)
        {
            m_objectiveArrow->SetVisible(false);
        }
        if (m_threatArrow != nullptr)
        {
            m_threatArrow->SetVisible(false);
        }
        return;
    }
    const double w = static_cast<double>(width);
    const double h = static_cast<double>(height);
    const double ds = static_cast<double>(s);
    // The margins are scaled like the movie, then divided by the window size to become fractions.
    const double dl = ds * static_cast<double>(kLeftMargin) / w;
    const double dr = 1.0 - ds * static_cast<double>(kRightMargin) / w;
    const double dt = ds * static_cast<double>(kTopMargin) / h;
    const double db = 1.0 - ds * static_cast<double>(kBottomMargin) / h;
    const Point c{0.5, 0.5};
    const Point d{static_cast<double>(sx) - 0.5, static_cast<double>(sy) - 0.5};
    // Top, right, bottom, left.
    const Point square[4][2] = {
        {{0.0, 0.0}, {1.0, 0.0}},
        {{1.0, 0.0}, {0.0, 1.0}},
        {{1.0, 1.0}, {-1.0, 0.0}},
        {{0.0, 1.0}, {0.0, -1.0}},
    };
    // The same four edges in the same order, drawn in by the margins.
    const Point inset[4][2] = {
        {{dl, dt}, {dr - dl, 0.0}},
        {{dr, dt}, {0.0, db - dt}},
        {{dr, db}, {dl - dr, 0.0}},
        {{dl, db}, {0.0, dt - db}},
    };
    // The full square decides the frame. For a target at (1.5, 0.5) the top edge is parallel, and
    // the right edge is met at along 0.5, giving the point (1.0, 0.5).
    for (const auto& edge : square)
    {
        double along = 0.0;
        if (!Crosses(c, d, edge[0], edge[1], along))
        {
            continue;
        }
        const double ix = c.x + along * d.x;
        const double iy = c.y + along * d.y;
        // The column gives 1, 4 or 7 and the row shifts it by one, so (1.0, 0.5) gives 7, "e", and
        // (1.0, 0.1) gives 6, "ne".
        int32_t index = ix <= 0.25 ? 1 : ix >= 0.75 ? 7 : 4;
        if (iy <= 0.25)
        {
            index -= 1;
        }
        else if (iy >= 0.75)
        {
            index += 1;
        }
        if (m_inward)
        {
            // Mirrors the direction through the centre: 7, "e", becomes 1, "w".
            index = 8 - index;
        }
        SFWidget* clip = m_threatWanted ? m_threatArrow : m_objectiveArrow;
        if (clip != nullptr)
        {
            clip->SetFrameLabel(GetCompassLabel(index), false);
        }
        // The inset rectangle decides the position, using the same ray so that the arrow stays in
        // line with the target.
        for (const auto& side : inset)
        {
            double at = 0.0;
            if (Crosses(c, d, side[0], side[1], at))
            {
                // The point lies on the edge: its fixed coordinate is the edge's own.
                const double px = side[1].x == 0.0 ? side[0].x : c.x + at * d.x;
                const double py = side[1].y == 0.0 ? side[0].y : c.y + at * d.y;
                left = static_cast<int32_t>(w * px);
                top = static_cast<int32_t>(h * py);
                break;
            }
        }
        // A ray through a corner meets two edges; the first is enough, as both give the same
        // point.
        break;
    }
}
