#include "game/scaleform/sfwidget.h"

#include <utility>

#include "game/scaleform/sfmovie.h"

SFWidget::SFWidget(SFMovie* movie, std::string clipPath)
    : m_movie(movie), m_clipPath(std::move(clipPath))
{
}

void SFWidget::SetFrame(int32_t frame, bool play)
{
    SFCallSetFrame(m_movie, m_clipPath, frame, play);
}

void SFCallSetFrame(SFMovie* movie, const std::string& clipPath, int32_t frame, bool play)
{
    if (movie != nullptr)
    {
        movie->GotoClipFrame(clipPath, frame, play);
    }
}
