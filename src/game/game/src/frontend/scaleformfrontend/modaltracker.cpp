/*
 * Brings the modal layer's input in line with the dialog count, comparing against the movie
 * manager's live state rather than a remembered one.
 */
#include "game/game/src/frontend/scaleformfrontend/modaltracker.h"

#include "game/scaleform/sfmoviemanager.h"

void ModalTracker::Update()
{
    const bool modal = IsModal();
    if (!modal)
    {
        m_owners.clear();
    }
    SFMovieManager* movies = SFMovieManager::Instance();
    if (movies != nullptr && movies->IsLayerInputEnabled(kModalLayer) != modal)
    {
        movies->SetLayerInputEnabled(kModalLayer, modal);
    }
}
