/*
 * Runs the sound and movie instances against recording services, so that what they start, stop and
 * destroy can be read from the records afterwards. The sound tests follow an event id to the
 * container playing for it, through replacement, refusal and the different ways of stopping. The
 * others check limits on data from files: which names may reach the services, and how many
 * gradient keys a fog event may hold.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../nistestutil.h"
#include "../scenetestservices.h"
#include "game/nis/nisevents.h"
#include "game/nis/resourcenames.h"
#include "game/nis/streams/movieinstance.h"
#include "game/nis/streams/soundinstance.h"
#include "support/chunkbytes.h"
#include "support/tracecapture.h"

namespace
{
using nistest::RecordingSounds;
using Stop = NIS::SoundServices;

// The instance holds pointers to the two members above it. Being declared last it is destroyed
// first, while both still exist.
struct SoundFixture
{
    SoundFixture() { instance.SetSoundServices(&sounds); }
    NIS::SoundStream stream{7, NIS::SoundStreamInfo::CreateDefault("SFX", "s", 0.0f, 0.0f)};
    RecordingSounds sounds;
    NIS::SoundInstance instance{nullptr, &stream};
};

TEST(SoundInstanceTest, OneEventPlaysOneSoundAndTheListStaysSortedById)
{
    SoundFixture f;
    // The recorder numbers its sounds from 1: drum is 1, horn 2 and drum2 3. Event 30 therefore
    // moves from container 1 to 3, and event 10, though played later, is sorted to the front.
    EXPECT_TRUE(f.instance.PlaySound("nis/drum", 30, false));
    EXPECT_TRUE(f.instance.PlaySound("nis/horn", 10, true));
    EXPECT_TRUE(f.instance.PlaySound("nis/drum2", 30, false));  // replaces the first
    ASSERT_EQ(f.instance.GetPlayingSounds().size(), 2u);
    EXPECT_EQ(f.instance.GetPlayingSounds()[0].eventId, 10);
    EXPECT_EQ(f.instance.GetPlayingSounds()[1].eventId, 30);
    EXPECT_FALSE(f.sounds.sounds[1].active);  // the replaced sound was stopped at once
    EXPECT_EQ(f.sounds.sounds[1].stopMethod, Stop::kStopAtOnce);
    EXPECT_EQ(f.instance.FindPlayingContainer(30), 3u);
    EXPECT_EQ(f.instance.FindPlayingContainer(10), 2u);
    // 0 means that the event has no sound playing, so it can't be a container's number.
    EXPECT_EQ(f.instance.FindPlayingContainer(20), 0u);
    EXPECT_EQ(f.sounds.sounds[2].group, "SFX");  // the stream's group
}

TEST(SoundInstanceTest, PlaysNothingWithoutAPoolForTheSeekEventOrWhenTheSoundFails)
{
    SoundFixture f;
    // The event last handled by a seek is not played again; the other refusals use other event
    // ids, so this rule can't be what stops them.
    f.instance.lastSeekEventId = 5;
    EXPECT_FALSE(f.instance.PlaySound("a", 5, false));
    f.sounds.failing.insert("b");
    EXPECT_FALSE(f.instance.PlaySound("b", 6, false));
    f.sounds.pool = false;
    EXPECT_FALSE(f.instance.PlaySound("a", 7, false));
    NIS::SoundInstance unbound{nullptr, &f.stream};
    EXPECT_FALSE(unbound.PlaySound("a", 8, false));
    EXPECT_TRUE(f.sounds.sounds.empty());
    EXPECT_TRUE(f.instance.GetPlayingSounds().empty());
}

TEST(SoundInstanceTest, StopAllFadesOnlyFromReleaseAndKeepsKeptMusic)
{
    struct Case
    {
        bool fromRelease;
        bool keepMusic;
        int32_t fadedMethod;
        size_t musicStops;
    };
    // Release fades a sound that was played with the fade flag, StopAll(false) cuts it off. The
    // plain sound stops at once either way.
    const Case cases[] = {
        {true, false, Stop::kStopWithFade, 1},
        {false, false, Stop::kStopAtOnce, 1},
        {true, true, Stop::kStopWithFade, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fromRelease);
        SoundFixture f;
        f.instance.lastSeekEventId = 99;
        ASSERT_TRUE(f.instance.PlaySound("plain", 1, false));
        ASSERT_TRUE(f.instance.PlaySound("faded", 2, true));
        ASSERT_TRUE(f.instance.PlayMusic("theme", c.keepMusic));
        EXPECT_EQ(f.instance.musicState, c.keepMusic ? 1 : 2);
        if (c.fromRelease)
        {
            f.instance.Release();
        }
        else
        {
            f.instance.StopAll(false);
        }
        EXPECT_TRUE(f.instance.GetPlayingSounds().empty());
        EXPECT_EQ(f.instance.lastSeekEventId, 0);
        EXPECT_EQ(f.sounds.sounds[1].stopMethod, Stop::kStopAtOnce);
        EXPECT_EQ(f.sounds.sounds[2].stopMethod, c.fadedMethod);
        // Stopping music is itself a recorded music call, with an empty name and a fade of 2
        // seconds. Kept music gets no such call, so only the call that started it is left.
        ASSERT_EQ(f.sounds.musicCalls.size(), 1 + c.musicStops);
        EXPECT_EQ(f.sounds.musicCalls[0].fadeIn, 0.5f);
        if (c.musicStops != 0)
        {
            EXPECT_EQ(f.sounds.musicCalls[1].name, "");
            EXPECT_EQ(f.sounds.musicCalls[1].fadeIn, 2.0f);
        }
    }
}

TEST(SoundInstanceTest, NamesFromTheFileMustBePlainRelativeNames)
{
    struct Case
    {
        const char* name;
        bool sound;
        bool movie;
    };
    // Separators of both kinds are fine inside a sound name but refused in a movie name. Parent
    // steps, leading, doubled or trailing separators, colons and control characters are refused in
    // both.
    const Case cases[] = {
        {"intro_theme", true, true},
        {"nis/ash/intro", true, false},
        {"nis\\ash\\intro", true, false},
        {"", false, false},
        {"../secret", false, false},
        {"nis/../../x", false, false},
        {"..", false, false},
        {"/abs/path", false, false},
        {"\\abs", false, false},
        {"data:sound", false, false},
        {"C:\\sound", false, false},
        {"nis//double", false, false},
        {"trailing/", false, false},
        {"bell\x07", false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NIS::IsPlainSoundName(c.name), c.sound);
        EXPECT_EQ(NIS::IsPlainMovieName(c.name), c.movie);
        SoundFixture f;
        const testsupport::TraceCapture traces("NIS -- ");
        EXPECT_EQ(f.instance.PlaySound(c.name, 1, false), c.sound);
        EXPECT_EQ(f.instance.PlayMusic(c.name, false), c.sound);
        EXPECT_EQ(f.sounds.sounds.size(), c.sound ? 1u : 0u);
        // A refused name leaves one trace from PlaySound and one from PlayMusic, hence 2.
        EXPECT_EQ(traces.Count("not a plain relative name"), c.sound ? 0u : 2u);
    }
    EXPECT_FALSE(NIS::IsPlainSoundName(std::string(NIS::EventSound::kMaxNameLength + 1, 'a')));
}

TEST(MovieInstanceTest, ReleaseTakesTheMovieOffTheOverlayAndDestroysItOnce)
{
    NIS::MovieStream stream{3, std::make_unique<NIS::MovieStreamInfo>()};
    nistest::RecordingMovies movies;
    NIS::MovieInstance instance{nullptr, &stream};
    instance.SetMovieServices(&movies);
    instance.movie = movies.CreateMovie("movies:clip.lua");
    movies.AddMovieToOverlay(instance.movie);
    instance.Release();
    // The first call resets the handle to -1, which makes the second one do nothing; destroys
    // would otherwise be 2.
    instance.Release();
    EXPECT_EQ(instance.movie, -1);
    EXPECT_EQ(movies.destroys, 1);
    EXPECT_TRUE(movies.shown.empty());
    EXPECT_TRUE(movies.movies.empty());
}

// A fog event whose first gradient holds `keys` keys, as the file holds it.
testsupport::Bytes FogEventBytes(uint32_t keys)
{
    NIS::EventFog fog(1, 0.5f);
    fog.gradientA.resize(keys, NIS::EventFog::GradientKey{0.25f, 0xFF808080u});
    // The second gradient keeps two keys, so a wrong read of the first shows up in its size.
    fog.gradientB.resize(2);
    return testsupport::Write([&](fs::Chunky& c) { fog.Save(c); });
}

TEST(FogEventTest, GradientsLongerThanTheBoundRefuseTheEvent)
{
    struct Case
    {
        uint32_t keys;
        bool loads;
    };
    // An empty gradient and one of exactly the bound load; one key more is refused.
    for (const Case& c : {Case{0, true}, Case{NIS::EventFog::kMaxGradientKeys, true},
                          Case{NIS::EventFog::kMaxGradientKeys + 1, false}, Case{5000, false}})
    {
        SCOPED_TRACE(c.keys);
        const testsupport::Bytes bytes = FogEventBytes(c.keys);
        bool loaded = false;
        try
        {
            testsupport::Read(bytes,
                              [&](fs::Chunky& chunky)
                              {
                                  const auto event = NIS::EventFog::Load(chunky, nullptr);
                                  const auto& fog = dynamic_cast<const NIS::EventFog&>(*event);
                                  EXPECT_EQ(fog.gradientA.size(), c.keys);
                                  EXPECT_EQ(fog.gradientB.size(), 2u);
                              });
            // Reached only when the read didn't throw, so a refusal leaves the flag false.
            loaded = true;
        }
        catch (const fs::Chunky::Exception&)
        {
        }
        EXPECT_EQ(loaded, c.loads);
    }
}
}  // namespace
