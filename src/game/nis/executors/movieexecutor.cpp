/*
 * Turns the cinematic's clock into calls on the movie services, with at most one opened movie per
 * stream instance. SetTime and Update follow the same path: bind the services, look up the running
 * start event, open the movie if the instance has no handle yet, then position, show or hide it
 * and set its opacity last. They differ in how they position it: SetTime seeks to an absolute
 * offset, while Update plays and advances by the step. The state carried between calls is the
 * instance's handle, where -1 means not opened; hiding keeps the handle, and DoAtEnd releases the
 * movie.
 */
#include "game/nis/executors/movieexecutor.h"

#include <algorithm>

#include "engine/debug/trace.h"
#include "game/nis/channel.h"
#include "game/nis/controller.h"
#include "game/nis/movieservices.h"
#include "game/nis/nisevents.h"
#include "game/nis/player.h"
#include "game/nis/resourcenames.h"
#include "game/nis/streams/movieinstance.h"

namespace NIS
{
namespace
{
const MovieStreamInfo* InfoOf(const StreamInstance& instance)
{
    const Stream* stream = instance.GetStream();
    return stream != nullptr ? dynamic_cast<const MovieStreamInfo*>(stream->GetInfo()) : nullptr;
}

const Channel* MovieEvents(const MovieStreamInfo& info)
{
    const Controller* events = info.GetController(0);
    return events != nullptr ? events->GetChannel() : nullptr;
}
}  // namespace

// Walks the keys in order and keeps the outcome of the last movie event reached, so the channel
// must be sorted by time. With a start at 1.0 and a stop at 3.0, a limit of 2.0 gives 1.0 and a
// limit of 3.5 gives kNoStart.
float MovieExecutor::RunningStart(const Channel* events, float rate, float limit)
{
    float start = kNoStart;
    for (size_t i = 0; events != nullptr && i < events->GetKeyCount(); ++i)
    {
        const Event& event = events->KeyAt(i);
        const float snapped = SnapToFrame(event.GetTime(), rate);
        // The second test lets an event whose frame is at or before -1 count whatever the limit
        // is.
        if (snapped > limit && snapped > -1.0f)
        {
            break;
        }
        if (const auto* movie = dynamic_cast<const EventMovie*>(&event))
        {
            // Events are compared by frame, but the raw time is returned, because callers subtract
            // it from the clock to get the movie offset.
            start = movie->movieAction == 0 ? event.GetTime() : kNoStart;
        }
    }
    return start;
}

std::string MovieExecutor::DescriptionPath(const std::string& movieName)
{
    if (!IsPlainMovieName(movieName))
    {
        return {};
    }
    return "movies:" + movieName + ".lua";
}

// Returns null for an instance of another kind. Services already set on the instance are kept.
MovieInstance* MovieExecutor::Bind(StreamInstance& instance) const
{
    auto* movie = dynamic_cast<MovieInstance*>(&instance);
    if (movie != nullptr && movie->GetMovieServices() == nullptr)
    {
        movie->SetMovieServices(movies_);
    }
    return movie;
}

void MovieExecutor::InitInstance(StreamInstance& instance)
{
    Bind(instance);
}

// Callers must have checked the stream info and `movies_`, as both are dereferenced here. The
// handle is stored only on success, so after a failure it stays -1 and the next SetTime or Update
// within the running span tries again.
bool MovieExecutor::Open(MovieInstance& instance) const
{
    const MovieStreamInfo& info = *InfoOf(instance);
    const std::string path = DescriptionPath(info.movieName);
    if (path.empty())
    {
        dbTracef("NIS -- movie '%s' of stream '%s' refused: not a plain file name\n",
                 info.movieName.c_str(), info.name.c_str());
        return false;
    }
    const int32_t movie = movies_->CreateMovie(path);
    if (movie == -1)
    {
        dbTracef("Unable to open NIS Movie: %s\n", info.name.c_str());
        return false;
    }
    instance.movie = movie;
    movies_->SetMovieDecodeOnDraw(movie, true);
    movies_->AddMovieToOverlay(movie);
    return true;
}

// The instance keeps its handle, so SetTime can later seek and show the movie without opening it
// again.
void MovieExecutor::Hide(int32_t movie) const
{
    movies_->RemoveMovieFromOverlay(movie);
    movies_->StopMovie(movie);
}

void MovieExecutor::Show(int32_t movie) const
{
    if (movies_->IsMovieMissingFromOverlay(movie))
    {
        movies_->AddMovieToOverlay(movie);
    }
}

// Without a float controller in slot 1 the opacity is left as it was.
void MovieExecutor::SetOpacity(MovieInstance& instance, float time) const
{
    if (instance.movie == -1 || !movies_->IsMovieKnown(instance.movie))
    {
        return;
    }
    const auto* opacity = dynamic_cast<const FloatController*>(InfoOf(instance)->GetController(1));
    if (opacity != nullptr)
    {
        movies_->SetMovieOpacity(instance.movie, opacity->Evaluate(time));
    }
}

void MovieExecutor::SetTime(float time, StreamInstance& instance)
{
    MovieInstance* movie = Bind(instance);
    if (movie == nullptr || InfoOf(*movie) == nullptr || movies_ == nullptr ||
        !movies_->HasMovieRegistry())
    {
        return;
    }
    const float start = RunningStart(MovieEvents(*InfoOf(*movie)), player_.GetFrameRate(), time);
    if (start == kNoStart)
    {
        if (movie->movie != -1)
        {
            Hide(movie->movie);
        }
    }
    else
    {
        // The offset is the position within the movie: a start at 2.0 and a time of 5.5 give 3.5.
        const float offset = time - start;
        if (movie->movie != -1 && movies_->IsMovieKnown(movie->movie))
        {
            if (offset <= movies_->GetMovieDuration(movie->movie))
            {
                movies_->SeekMovie(movie->movie, offset);
                Show(movie->movie);
            }
            else
            {
                Hide(movie->movie);
            }
        }
        else if (movie->movie == -1)
        {
            // Reached only while there is no handle. A handle the services no longer know is
            // neither reopened nor moved.
            if (!Open(*movie))
            {
                return;
            }
            if (movies_->GetMovieDuration(movie->movie) > offset)
            {
                movies_->SeekMovie(movie->movie, offset);
                Show(movie->movie);
            }
            else
            {
                Hide(movie->movie);
            }
        }
    }
    SetOpacity(*movie, time);
}

void MovieExecutor::Update(const UpdateInfo& info, StreamInstance& instance)
{
    MovieInstance* movie = Bind(instance);
    if (movie == nullptr || InfoOf(*movie) == nullptr || movies_ == nullptr ||
        !movies_->HasMovieRegistry())
    {
        return;
    }
    const float start =
        RunningStart(MovieEvents(*InfoOf(*movie)), player_.GetFrameRate(), info.frameTime);
    if (start == kNoStart)
    {
        if (movie->movie != -1)
        {
            Hide(movie->movie);
        }
        SetOpacity(*movie, info.time);
        return;
    }
    const float offset = info.time - start;
    // A negative previous time counts as 0, so going from -1 to 0.5 advances the movie by 0.5 and
    // not by 1.5.
    const float step = info.time - std::max(info.previousTime, 0.0f);
    // The window leaves out its lower end, so adjoining steps match a start once: 1.05 lies in
    // (1.0, 1.1] but not in (1.1, 1.2].
    const bool startsNow = info.previousFrameTime < start && start <= info.frameTime;
    if (movie->movie != -1 && movies_->IsMovieKnown(movie->movie))
    {
        // An open movie is played on its start frame without being advanced. On later steps it
        // advances, and it is hidden once past its duration or when the advance fails.
        if (startsNow)
        {
            movies_->PlayMovie(movie->movie);
        }
        else if (offset > movies_->GetMovieDuration(movie->movie) ||
                 !movies_->AdvanceMovie(movie->movie, step))
        {
            Hide(movie->movie);
        }
    }
    else if (movie->movie == -1 && Open(*movie))
    {
        if (startsNow)
        {
            movies_->PlayMovie(movie->movie);
        }
        if (movies_->GetMovieDuration(movie->movie) <= offset ||
            !movies_->AdvanceMovie(movie->movie, step))
        {
            Hide(movie->movie);
        }
    }
    SetOpacity(*movie, info.time);
}

void MovieExecutor::DoAtEnd(float /*time*/, StreamInstance& instance)
{
    if (MovieInstance* movie = Bind(instance))
    {
        movie->Release();
    }
}

void MovieExecutor::SkipToEnd(float /*from*/, float /*to*/, StreamInstance& instance)
{
    DoAtEnd(0.0f, instance);
}
}  // namespace NIS
