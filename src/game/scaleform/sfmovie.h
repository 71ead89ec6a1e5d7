#pragma once

// One Flash movie: its visibility, its play time and the input it takes. Main thread.

#include <cstdarg>
#include <cstdint>
#include <map>
#include <string>

#include "engine/platform/input.h"
#include "game/scaleform/sfvalue.h"

class SFMovie
{
public:
    explicit SFMovie(std::string name, int32_t id = 0);
    virtual ~SFMovie();
    SFMovie(const SFMovie&) = delete;
    SFMovie& operator=(const SFMovie&) = delete;

    const std::string& GetName() const { return m_name; }
    int32_t GetId() const { return m_id; }

    bool IsVisible() const { return m_visible; }
    virtual void SetVisible(bool visible) { m_visible = visible; }

    virtual void Update(float seconds);
    virtual void Render() { ++m_renders; }
    // Offers one input event; true when the movie took it. The base takes the events of a
    // visible movie that accepts input.
    virtual bool HandleInput(const Plat::InputEvent& event);
    // Pops every pending platform event and offers it.
    void DispatchPlatformInput();

    // The movie's ActionScript: calls the function `name` with the arguments that `format`
    // describes, the result in `result`; false when the call failed. The headless movie has no
    // ActionScript and fails every call.
    virtual bool InvokeWithFormat(const char* name, SFValue& result, const char* format,
                                  va_list args);
    // Shows a frame (from 1) of the clip at the path, playing on when `play` is set. The
    // headless movie remembers the frame of each clip.
    virtual void GotoClipFrame(const std::string& clipPath, int32_t frame, bool play);
    // The last frame shown of the clip, 0 for none.
    int32_t GetClipFrame(const std::string& clipPath) const;

    void SetAcceptsInput(bool accepts) { m_acceptsInput = accepts; }
    float GetTime() const { return m_time; }
    int32_t GetRenderCount() const { return m_renders; }
    int32_t GetInputCount() const { return m_inputs; }

private:
    std::string m_name;
    int32_t m_id;
    bool m_visible = false;
    bool m_acceptsInput = true;
    float m_time = 0.0f;
    int32_t m_renders = 0;
    int32_t m_inputs = 0;
    std::map<std::string, int32_t> m_clipFrames;
};
