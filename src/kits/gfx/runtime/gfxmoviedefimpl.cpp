/*
 * Wraps a converted movie description in a definition and starts views from it. The description
 * sits behind a shared pointer to const, so several definitions can hold one copy, and an empty
 * URL falls back to the description's own name.
 */
#include "kits/gfx/runtime/gfxmoviedefimpl.h"

#include "kits/gfx/runtime/gfxmovieviewimpl.h"

GFxMovieDefImpl::GFxMovieDefImpl(GFxMovieData data, std::string url)
    : m_data(std::make_shared<const GFxMovieData>(std::move(data))), m_url(std::move(url))
{
    if (m_url.empty())
    {
        m_url = m_data->name;
    }
}

GFxMovieDefImpl::GFxMovieDefImpl(std::shared_ptr<const GFxMovieData> data, std::string url)
    : m_data(std::move(data)), m_url(std::move(url))
{
    if (m_url.empty())
    {
        m_url = m_data->name;
    }
}

GFxMovieDef* GFxMakeMovieDef(std::shared_ptr<const GFxMovieData> data, const char* url)
{
    if (!data)
    {
        return nullptr;
    }
    return GFxNew<GFxMovieDefImpl>(std::move(data), url != nullptr ? url : "");
}

GFxMovieView* GFxMovieDefImpl::CreateInstance(bool initFirstFrame)
{
    // The view's constructor reads clips[0] as the root, so an empty list must stop here.
    if (m_data->clips.empty() || m_data->width <= 0.0f || m_data->height <= 0.0f)
    {
        return nullptr;  // a definition without a root or a stage cannot play
    }
    GFxMovieViewImpl* view = GFxNew<GFxMovieViewImpl>(this);
    if (initFirstFrame)
    {
        view->InitFirstFrame();
    }
    return view;
}
