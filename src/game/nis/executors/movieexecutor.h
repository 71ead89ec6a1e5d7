#pragma once

// The movie executor: shows a movie stream's movie on the screen overlay between its start and
// stop events, keeps the movie's position in step with the cinematic and sets its opacity from
// the stream's second controller. The movie is opened from the description
// "movies:<movie name>.lua"; the registry and the overlay are reached through `MovieServices`.

#include <cstdint>
#include <string>

#include "game/nis/executors/streamexecutor.h"

namespace NIS
{
class Channel;
class MovieInstance;
class MovieServices;
class Player;

class MovieExecutor final : public StreamExecutor
{
public:
    // No running start.
    static constexpr float kNoStart = 3.4028235e38f;

    // `movies` is not owned and may be null (nothing shows).
    MovieExecutor(Player& player, MovieServices* movies) : player_(player), movies_(movies) {}

    void InitInstance(StreamInstance& instance) override;
    // Places the movie at `time`, opening it when it runs then.
    void SetTime(float time, StreamInstance& instance) override;
    // Follows the movie over the step: restarts it on its start frame, advances it otherwise.
    void Update(const UpdateInfo& info, StreamInstance& instance) override;
    // Both release the movie.
    void DoAtEnd(float time, StreamInstance& instance) override;
    void SkipToEnd(float from, float to, StreamInstance& instance) override;

    // The raw time of the start event running at `limit`, kNoStart when none runs: the walk
    // stops at the first event whose frame lies after `limit`.
    static float RunningStart(const Channel* events, float rate, float limit);
    // The description of a movie name; empty for a name that is not a plain file name.
    static std::string DescriptionPath(const std::string& movieName);

private:
    MovieInstance* Bind(StreamInstance& instance) const;
    // Opens the instance's movie, shown on the overlay and decoded on draw; false (traced)
    // when it cannot.
    bool Open(MovieInstance& instance) const;
    void Hide(int32_t movie) const;
    void Show(int32_t movie) const;
    void SetOpacity(MovieInstance& instance, float time) const;

    Player& player_;
    MovieServices* movies_;
};
}  // namespace NIS
