// The world scene on the world view: the view's render-to-texture switch and its
// soft-particle target.
#include "game/viz/worldscene.h"
#include "game/viz/worldview.h"

namespace
{
WorldScene::ViewLink LinkOf(WorldView* view)
{
    WorldScene::ViewLink link;
    link.view = view;
    if (view != nullptr)
    {
        link.rendersToTexture = [view] { return view->IsRenderToTexture(); };
        link.ensureDepthPrePass = [view] { return view->EnsureDepthPrePassTarget(); };
        link.softParticlesOff = [] { WorldView::SetSoftParticles(false); };
    }
    return link;
}
}  // namespace

WorldScene::WorldScene(WorldView* view) : WorldScene(LinkOf(view)) {}
