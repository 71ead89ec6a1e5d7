#pragma once

// A binding's FSCommand handlers as one table: added to its movie together, and taken out again
// only when this binding added them, so that a binding never removes another one's handlers of
// the same names.

#include <cstddef>

#include "engine/util/dictionary.h"
#include "game/scaleform/sfmovie.h"

template <typename Owner>
struct MovieEvent
{
    const char* name;
    void (Owner::*handler)(const char*);
};

// Adds (`add`) or takes out the table's handlers on `movie`; `added` says whether they stand on
// the movie now. A null movie adds nothing.
template <typename Owner, size_t N>
void RegisterMovieEvents(SFMovie* movie, Owner* owner, const MovieEvent<Owner> (&events)[N],
                         bool add, bool& added)
{
    added = add && movie != nullptr;
    if (movie == nullptr)
    {
        return;
    }
    for (const MovieEvent<Owner>& event : events)
    {
        const Dictionary::Key key = Dictionary::Instance().GetKey(event.name);
        if (add)
        {
            movie->AddCallback(key, SFMovie::CommandDelegate(owner, event.handler));
        }
        else
        {
            movie->RemoveCallback(key);
        }
    }
}
