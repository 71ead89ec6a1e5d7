/*
 * Picks a free movie number when a capture starts, then saves one screenshot per CaptureFrame call
 * under that number. The capturing flag gates both ends: frames are ignored while it is clear, and
 * a second start is turned away while it is set.
 */
#include "game/gameengine/ui/moviecapture.h"

#include "engine/debug/format.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/filepath.h"
#include "shared/renderanim/screenshot.h"
#include "shared/velloc/binding/luabind.h"

std::string MovieCapture::FrameName(int32_t movie, int32_t frame)
{
    return db::Format(kNameFormat, movie, frame);
}

void MovieCapture::Start(bool option)
{
    if (m_capturing)
    {
        dbTracef("CaptureMovieStart FAILED.  Already capturing a movie.");
        return;
    }
    int32_t movie = 0;
    // With first frames of movies 0 and 1 on disk the loop stops at 2.
    while (movie <= kMaxMovie && fs::FilePath::GetFileType(FrameName(movie, 0)) == fs::FileTypeFile)
    {
        ++movie;
    }
    if (movie > kMaxMovie)
    {
        dbTracef("CaptureMovieStart FAILED.  Movie numbers 00 to %d are all taken.", kMaxMovie);
        return;
    }
    m_frame = 0;
    m_movie = movie;
    m_option = option;
    m_capturing = true;
}

bool MovieCapture::CaptureFrame()
{
    if (!m_capturing)
    {
        return false;
    }
    // The number advances whether or not the screenshot succeeds, so a failed frame leaves a gap.
    const std::string name = FrameName(m_movie, m_frame++);
    return TakeScreenshot(name, m_option, false);
}

void MovieCapture::Bind(Velloc& state)
{
    m_bindings.push_back(LuaBinding::Bind(state, "capturemoviestart", this, &MovieCapture::Start));
    m_bindings.push_back(LuaBinding::Bind(state, "capturemoviestop", this, &MovieCapture::Stop));
}
