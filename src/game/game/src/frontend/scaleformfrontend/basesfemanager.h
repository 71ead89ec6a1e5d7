#pragma once

// The common base of the front end's manager movies (form manager, popup menus, input boxes,
// tooltips, message boxes): an SFMovie loaded from "ui\movies\front_end\<name>" that
// registers its id in its panel slot while it lives. Main thread.

#include <cstdint>
#include <string>

#include "game/scaleform/sfmovie.h"

class GFxMovieView;

class BaseSFEManager : public SFMovie
{
public:
    // "ui\movies\front_end\" followed by the manager's movie name.
    static std::string MakeMoviePath(const char* movieName);

    // Loads the movie by its path and writes its id into the panel slot.
    BaseSFEManager(const char* movieName, int32_t panelSlot);
    // The same around a view made elsewhere (a test's recording view); a null view is no view.
    BaseSFEManager(GFxMovieView* view, const char* movieName, int32_t panelSlot);
    // Clears the panel slot when it still names this movie, then destroys the movie.
    ~BaseSFEManager() override;

    int32_t GetPanelSlot() const { return m_panelSlot; }

    // Interns the name in the global dictionary and makes the delegate the movie's callback
    // for it (replacing an earlier one).
    void RegisterCallback(const char* name, CommandDelegate delegate);

private:
    int32_t m_panelSlot = -1;
};
