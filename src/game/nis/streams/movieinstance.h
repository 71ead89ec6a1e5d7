#pragma once

// A playing movie stream: the movie it shows, a handle of the movie registry (-1 for none).
// The movie executor binds the registry to it before it opens anything.

#include <cstdint>

#include "game/nis/streams/kindstreams.h"

namespace NIS
{
class MovieServices;

class MovieInstance final : public KindInstance<MovieStream, 8>
{
public:
    using KindInstance::KindInstance;
    // Takes the movie off the overlay, destroys it in the registry and forgets it; a second
    // call does nothing.
    void Release() override;

    // The movie registry and overlay (not owned; may be null).
    void SetMovieServices(MovieServices* movies) { movies_ = movies; }
    MovieServices* GetMovieServices() const { return movies_; }

    int32_t movie = -1;  // the playing movie, -1 for none

private:
    MovieServices* movies_ = nullptr;
};
}  // namespace NIS
