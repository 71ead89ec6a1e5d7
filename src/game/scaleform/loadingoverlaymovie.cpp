/*
 * Ties the loading overlay to its movie by passing kMovieName to SFMovie.
 */
#include "game/scaleform/loadingoverlaymovie.h"

LoadingOverlayMovie::LoadingOverlayMovie() : SFMovie(kMovieName) {}
