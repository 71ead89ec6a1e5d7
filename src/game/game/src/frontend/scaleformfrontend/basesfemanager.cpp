/*
 * Turns a bare movie name into a front-end path, lets SFMovie load it, and ties the movie's id to
 * a panel slot for the object's lifetime. The slot is written in the constructor body because the
 * id exists only once the SFMovie base is built.
 */
#include "game/game/src/frontend/scaleformfrontend/basesfemanager.h"

#include "engine/util/dictionary.h"
#include "game/scaleform/panelmovieids.h"

std::string BaseSFEManager::MakeMoviePath(const char* movieName)
{
    std::string path = "ui\\movies\\front_end\\";
    // A null name leaves the folder alone as the path.
    if (movieName != nullptr)
    {
        path += movieName;
    }
    return path;
}

BaseSFEManager::BaseSFEManager(const char* movieName, int32_t panelSlot)
    : SFMovie(MakeMoviePath(movieName).c_str()), m_panelSlot(panelSlot)
{
    SetPanelMovieID(m_panelSlot, GetMovieId());
}

BaseSFEManager::BaseSFEManager(GFxMovieView* view, const char* movieName, int32_t panelSlot)
    : SFMovie(view, MakeMoviePath(movieName).c_str()), m_panelSlot(panelSlot)
{
    SetPanelMovieID(m_panelSlot, GetMovieId());
}

BaseSFEManager::~BaseSFEManager()
{
    // A newer manager of the same kind may own the slot by now; leave its id alone.
    if (GetPanelMovieID(m_panelSlot) == GetMovieId())
    {
        ClearPanelMovieID(m_panelSlot);
    }
}

void BaseSFEManager::RegisterCallback(const char* name, CommandDelegate delegate)
{
    const Dictionary::Key key = Dictionary::Instance().GetKey(name);
    // A name that gets no valid key is dropped silently, and no callback is added.
    if (key == Dictionary::Key::INVALID)
    {
        return;
    }
    AddCallback(key, delegate);
}
