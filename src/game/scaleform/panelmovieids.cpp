/*
 * Keeps one movie id per panel slot and turns a slot into the live movie by asking the movie
 * manager for that id. Only ids are stored, so the table owns no movie.
 */
#include "game/scaleform/panelmovieids.h"

#include "game/scaleform/sfmoviemanager.h"

namespace
{
// A new slot needs its own -1 in this list, since elements left out would start as 0, which is not
// kNoMovie.
int32_t g_panelMovieIds[PanelMovieIDs::kSlotCount] = {
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

bool IsSlot(int32_t slot)
{
    return slot >= 0 && slot < PanelMovieIDs::kSlotCount;
}
}  // namespace

int32_t GetPanelMovieID(int32_t slot)
{
    return IsSlot(slot) ? g_panelMovieIds[slot] : PanelMovieIDs::kNoMovie;
}

void SetPanelMovieID(int32_t slot, int32_t movieId)
{
    if (IsSlot(slot))
    {
        g_panelMovieIds[slot] = movieId;
    }
}

int32_t ClearPanelMovieID(int32_t slot)
{
    SetPanelMovieID(slot, PanelMovieIDs::kNoMovie);
    return slot;
}

SFMovie* FindPanelMovie(int32_t slot, int32_t layer)
{
    SFMovieManager* movies = SFMovieManager::Instance();
    const int32_t id = GetPanelMovieID(slot);
    // A slot outside the table also ends here, because GetPanelMovieID answers kNoMovie for it.
    if (movies == nullptr || id == PanelMovieIDs::kNoMovie)
    {
        return nullptr;
    }
    return layer >= 0 ? movies->FindMovieInLayer(id, layer) : movies->FindMovie(id);
}

SFMovie* GetPanel48Movie()
{
    return FindPanelMovie(PanelMovieIDs::kTutorial);
}
