/*
 * Plays one video at a time in a widget's clip and ties together the video from the movie manager,
 * its texture's registration under a name, and the end delegate. Open sets up the first two and
 * Close undoes them; reopening, becoming invisible and destruction all go through Close. Update
 * advances the video and is where its end is noticed. Restart, Pause, Resume and SeekTo do nothing
 * while no video is open.
 */
#include "game/scaleform/sfdivxmovie.h"

#include "game/scaleform/sfmovie.h"
#include "game/scaleform/sfrendertarget.h"
#include "kits/gfx/gfx.h"
#include "shared/renderanim/divxmovie.h"
#include "shared/renderanim/moviemanager.h"

SFDivXMovie::SFDivXMovie(SFMovie* movie, const char* clipPath) : SFWidget(movie, clipPath) {}

SFDivXMovie::~SFDivXMovie()
{
    Close();
}

void SFDivXMovie::Update(float dt)
{
    if (m_video == nullptr)
    {
        return;
    }
    DivXMovie* video = m_video;
    video->Update(dt);
    if (!video->IsFinished())
    {
        return;
    }
    // Copied and cleared before the call, so it runs once and a delegate that the callback sets
    // for a new video is not wiped afterwards.
    EndDelegate onEnd = m_onEnd;
    m_onEnd.clear();
    onEnd();
    // The delegate may have closed or replaced the video.
    if (m_video == video && m_loop)
    {
        Restart();
    }
}

void SFDivXMovie::ApplyVisible()
{
    if (!IsVisible())
    {
        Close();
    }
}

bool SFDivXMovie::Open(const char* file, const char* textureName)
{
    Close();
    SFMovie* movie = GetMovie();
    GFxPtr<GFxMovieView> view(movie != nullptr ? movie->GetMovieView() : nullptr);
    MovieManager* manager = MovieManager::Instance();
    if (!view || manager == nullptr || file == nullptr)
    {
        return false;
    }
    m_video = manager->CreateMovie(file);
    if (m_video == nullptr)
    {
        return false;
    }
    // Stored before registering, because Close needs both the name and the definition to undo the
    // registration.
    m_textureName = textureName != nullptr ? textureName : "";
    m_definition = view->GetMovieDef();
    if (!SFRenderTextureRegistry::Instance().Register(m_definition, m_textureName,
                                                      m_video->GetTexture(), false))
    {
        Close();
        return false;
    }
    m_video->Play();
    return true;
}

void SFDivXMovie::Close()
{
    // An empty name means there is nothing to unregister. The registration goes first because it
    // was made with the texture of the video destroyed below.
    if (!m_textureName.empty())
    {
        SFRenderTextureRegistry::Instance().Unregister(m_definition, m_textureName);
    }
    m_textureName.clear();
    m_definition = nullptr;
    if (m_video == nullptr)
    {
        return;
    }
    DivXMovie* video = m_video;
    // Cleared before the video is stopped and destroyed, so IsOpen is already false during both
    // calls.
    m_video = nullptr;
    video->Stop();
    if (MovieManager* manager = MovieManager::Instance())
    {
        manager->DestroyMovie(video);
    }
}

void SFDivXMovie::Restart()
{
    if (m_video != nullptr)
    {
        m_video->Play();
    }
}

void SFDivXMovie::Stop()
{
    m_onEnd.clear();
    if (m_video != nullptr)
    {
        m_video->Stop();
    }
}

void SFDivXMovie::Pause()
{
    if (m_video != nullptr)
    {
        m_video->Pause();
    }
}

void SFDivXMovie::Resume()
{
    if (m_video != nullptr)
    {
        m_video->Resume();
    }
}

void SFDivXMovie::SeekTo(float seconds)
{
    if (m_video != nullptr)
    {
        m_video->Seek(seconds);
    }
}

float SFDivXMovie::GetTime() const
{
    return m_video != nullptr ? m_video->GetTime() : 0.0f;
}
