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
    m_frame = 0;
    m_movie = 0;
    m_option = option;
    while (fs::FilePath::GetFileType(FrameName(m_movie, 0)) == fs::FileTypeFile)
    {
        ++m_movie;
    }
    m_capturing = true;
}

bool MovieCapture::CaptureFrame()
{
    if (!m_capturing)
    {
        return false;
    }
    const std::string name = FrameName(m_movie, m_frame++);
    return TakeScreenshot(name, m_option, false);
}

void MovieCapture::Bind(Velloc& state)
{
    m_bindings.push_back(LuaBinding::Bind(state, "capturemoviestart", this, &MovieCapture::Start));
    m_bindings.push_back(LuaBinding::Bind(state, "capturemoviestop", this, &MovieCapture::Stop));
}
