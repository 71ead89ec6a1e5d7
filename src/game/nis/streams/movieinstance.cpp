#include "game/nis/streams/movieinstance.h"

#include "game/nis/movieservices.h"

namespace NIS
{
void MovieInstance::Release()
{
    if (movie != -1 && movies_ != nullptr && movies_->HasMovieRegistry())
    {
        // Off the overlay first: the overlay must never show a movie that is gone.
        movies_->RemoveMovieFromOverlay(movie);
        movies_->DestroyMovie(movie);
    }
    movie = -1;
}
}  // namespace NIS
