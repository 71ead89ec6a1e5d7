#pragma once

// The kit's movie definition: a converted UI description, shared read-only by every view
// made from it. Made on any thread; CreateInstance gives a GFxMovieViewImpl that takes the
// current loader's states (render configuration, image loader, translator, font map, log).

#include <memory>
#include <string>

#include "kits/gfx/gfx.h"
#include "kits/gfx/gfxmoviedata.h"

class GFxMovieDefImpl : public GFxMovieDef
{
public:
    // `url` is the file the description came from (GetFileURL); empty gives the data's name.
    explicit GFxMovieDefImpl(GFxMovieData data, std::string url = {});
    explicit GFxMovieDefImpl(std::shared_ptr<const GFxMovieData> data, std::string url = {});

    float GetWidth() const override { return m_data->width; }
    float GetHeight() const override { return m_data->height; }
    float GetFrameRate() const override { return m_data->frameRate; }
    uint32_t GetClipCount() const override { return static_cast<uint32_t>(m_data->clips.size()); }
    const char* GetFileURL() const override { return m_url.c_str(); }
    GFxMovieView* CreateInstance(bool initFirstFrame = true) override;

    const GFxMovieData& GetData() const { return *m_data; }

private:
    std::shared_ptr<const GFxMovieData> m_data;
    std::string m_url;
};

// The definition of a converted description, one reference for the caller; null without
// data. Fits MakeUIDescriptionParser (uidesc/uidescription.h).
GFxMovieDef* GFxMakeMovieDef(std::shared_ptr<const GFxMovieData> data, const char* url);
