/*
 * Fills a process-wide record of media paths from a script configuration table. Loading empties
 * the record first, then cuts each string to the length limit before storing it.
 */
#include "game/gamemod/mod/mediapaths.h"

#include "engine/velloc/velloc.h"

namespace
{
std::string CutPath(std::string path)
{
    if (path.size() > MediaPaths::kMaxPathLength)
    {
        path.resize(MediaPaths::kMaxPathLength);
    }
    return path;
}
}  // namespace

MediaPaths& MediaPaths::Instance()
{
    static MediaPaths s_paths;
    return s_paths;
}

void MediaPaths::Load(Velloc& config)
{
    Clear();
    std::string video;
    if (config.GetString("video_file_path", video))
    {
        m_videoPath = CutPath(std::move(video));
    }
    // Without the table the audio list stays empty, since the old entries are already cleared.
    if (config.GetType("audio_file_paths") != LUA_TTABLE || !config.PushTable("audio_file_paths"))
    {
        return;
    }
    for (Velloc::Iterator entry = config.IterateBegin(); entry != config.IterateEnd(); ++entry)
    {
        if (entry.GetType() != LUA_TSTRING)
        {
            continue;
        }
        lua_State* state = config.GetState();
        entry.PushValue();
        size_t length = 0;
        const char* text = lua_tolstring(state, -1, &length);
        m_audioPaths.push_back(CutPath(std::string(text, length)));
        // Popped only after the copy is made: Lua owns the text, and the pointer is good while the
        // value is on the stack.
        lua_pop(state, 1);
    }
    config.PopTable();
}

void MediaPaths::Clear()
{
    m_videoPath.clear();
    m_audioPaths.clear();
}

const std::string& MediaPaths::GetAudioPath(size_t index) const
{
    static const std::string s_none;
    return index < m_audioPaths.size() ? m_audioPaths[index] : s_none;
}
