#pragma once

// A widget: one clip of a movie, named by its path, that the game shows and moves through its
// frames. The movie outlives its widgets.

#include <cstdint>
#include <string>

class SFMovie;

class SFWidget
{
public:
    SFWidget(SFMovie* movie, std::string clipPath);
    virtual ~SFWidget() = default;
    SFWidget(const SFWidget&) = delete;
    SFWidget& operator=(const SFWidget&) = delete;

    SFMovie* GetMovie() const { return m_movie; }
    const std::string& GetClipPath() const { return m_clipPath; }
    // Shows a frame (from 1); `play` lets the clip play on from it.
    void SetFrame(int32_t frame, bool play);

private:
    SFMovie* m_movie;
    std::string m_clipPath;
};

// Shows a frame of the clip at the path of the movie; nothing for a null movie.
void SFCallSetFrame(SFMovie* movie, const std::string& clipPath, int32_t frame, bool play);
