#pragma once

// The talking-head player: plays spoken lines one after another in a panel movie that has the
// intel-event clips (the in-game intel-events panel, slot 1; the War Room's briefing panel,
// slot 46): a looping portrait video of the speaker, the localised subtitle, the speaker's name,
// the intercepted-transmission overlay and the voice.
//
// A line's time is the one its request gives, else an estimate from its text: the word gaps
// times the seconds per word, between the shortest and the longest speech time (the speech
// timing of "DATA:simulation/nislet.lua", process-wide). Its voice file is found by its text
// id in the speech cache "sound:streamed_speech/sp/SinglePlayerSpeech.cache"
// (docs/formats/speechcache.md; skipped with the command-line option "nospeechcache"). A line
// ends when its voice has played out, or, without a voice or with a placeholder voice (a sound
// without wave data), when its time has run out. A sticky (or held) line stays on screen
// after its end and is replayed every 10 seconds until it is stopped; a line that shows no
// text is only heard. Each portrait video resumes where it stopped the last time it showed.
//
// In-game (a context given) the match's pause holds the lines, requests made while a
// cinematic is being skipped are dropped, and the voice goes through the speech manager's
// scripted speech. The in-game player answers the subtitle wait objects' queued-line query
// (SubtitleWaitObj::SetQueuedLineQuery) while it lives.
//
// Main thread, except QueuedLocIdList, which any thread may ask.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/murmel/pooledcontainer.h"

class ModUIInterface;
class SFDivXMovie;
class SFMovie;
class SFText;
class SFWidget;
class Velloc;

// The text ids of the queued lines and whether the player is idle, copied after each change for
// the threads that wait on a line. Thread-safe.
class QueuedLocIdList
{
public:
    bool Contains(int32_t locId) const;
    bool IsIdle() const;
    std::vector<int32_t> GetLocIds() const;
    void Set(std::vector<int32_t> locIds, bool idle);

private:
    mutable std::recursive_mutex m_mutex;  // guards both
    std::vector<int32_t> m_locIds;
    bool m_idle = true;
};

class TalkingHeadPlayer
{
public:
    static constexpr const char* kTimingPath = "DATA:simulation/nislet.lua";
    static constexpr const char* kCachePath = "sound:streamed_speech/sp/SinglePlayerSpeech.cache";
    static constexpr const char* kNoCacheOption = "nospeechcache";
    static constexpr const char* kPortraitFolder = "movies:portraits/";
    static constexpr const char* kMissingPortrait = "speech_missing";
    static constexpr const char* kPortraitTexture = "data:ui/textures/generic/talking_head";
    static constexpr size_t kMaxPortraitPath = 255;
    static constexpr int32_t kInGameSlot = 1;
    static constexpr int32_t kWarRoomSlot = 46;
    static constexpr uint32_t kUnknownTextId = 43350;  // "%1%" style text for a missing line
    static constexpr float kUnknownTextSeconds = 5.0f;
    static constexpr float kClosingSeconds = 0.25f;
    static constexpr float kStickyReplaySeconds = 10.0f;
    static constexpr int32_t kVoiceChannel = 2;
    static constexpr float kNeverArmed = 9999.0f;

    // One spoken line, copied into the queue.
    struct Line
    {
        int32_t speaker = 0;       // the caller's; not read by the player
        std::string actor;         // the portrait's name; empty: "speech_missing"
        float duration = 0.0f;     // seconds on screen; 0 or less: estimated from the text
        int32_t locId = 0;         // the text id, also the key of the voice file
        bool showText = true;      // false: the voice only
        bool sticky = false;       // keep the subtitle after the line ends
        bool hold = false;         // the same, for the player
        bool blockInput = false;   // removing the line releases one level of input suspension
        bool positional = false;   // in-game: the voice as a positioned stream
        int32_t actorNameId = -1;  // the speaker's name; negative: the portrait file's
        int32_t serial = 0;        // unique (MakeLine)
    };
    // A line with the next serial of a process-wide counter (the first is 1).
    static Line MakeLine(int32_t locId);

    // The process-wide speech timing.
    struct Timing
    {
        float minSpeechTime = 2.5f;
        float maxSpeechTime = 14.0f;
        float secsPerWord = 0.25f;
    };
    static const Timing& GetTiming();
    static void SetTiming(const Timing& timing);
    // Reads "PHS_minSpeechTime", "PHS_maxSpeechTime" and "PHS_secsPerWord" of the file (Data
    // mode); a key that is missing or not a number keeps its value, a file that does not run
    // keeps all three (false).
    static bool LoadSpeechTiming(const char* path = kTimingPath);
    static bool LoadSpeechTimingText(std::string_view text, const char* chunkName);

    // The estimate of a text: 5 s for an unknown id, else the word gaps (see the .cpp) times
    // the seconds per word, clamped to the shortest and the longest speech time.
    static float EstimateSpeechDuration(int32_t locId);
    static int32_t CountWordGaps(std::u16string_view text);

    // The speech cache's entries in order (docs/formats/speechcache.md); false with the reason
    // in `error` (nothing in `paths`) for a damaged file.
    static bool ParseSpeechCache(std::span<const uint8_t> bytes, std::vector<std::string>& paths,
                                 std::string& error);
    // The text id a voice file stands for: the last "_" part of its file name without folder
    // and extension, in decimal; 0 when it has none.
    static int32_t LocIdOfSoundPath(std::string_view path);

    // What the player reaches outside itself. An empty member is "none": not paused, not
    // skipping, no voice, no input suspension, scripting-log lines traced.
    struct Services
    {
        std::function<bool()> isPaused;
        std::function<bool()> isSkipping;
        // Plays the voice file into the handle; false when nothing played.
        std::function<bool(const char* path, bool positional, murmel::PooledHandle& handle)>
            playVoice;
        std::function<void()> releaseInput;
        std::function<void(const char* text)> scriptLog;
    };

    // The in-game player (context given: the in-game UI root; its speech manager, pause, input
    // suspension and the scenario's scripting log) or the front end's (null context, voices
    // off the map). Loads the timing and the cache, then binds the slot's movie, looked for
    // again at each update until the movie manager has it.
    TalkingHeadPlayer(ModUIInterface* context, int32_t panelSlot);
    // With the services given and `movie` bound (null: no movie); in-game when `inGame`.
    TalkingHeadPlayer(bool inGame, int32_t panelSlot, Services services, SFMovie* movie);
    // Stops nothing (the movie's widgets and the voice handle go with their owners).
    ~TalkingHeadPlayer();
    TalkingHeadPlayer(const TalkingHeadPlayer&) = delete;
    TalkingHeadPlayer& operator=(const TalkingHeadPlayer&) = delete;

    // The in-game player while one lives; null otherwise.
    static TalkingHeadPlayer* GetInGame();

    // Once per frame.
    void Update(float seconds);
    // Always true: a request during a skipped cinematic is dropped, one behind the queue waits,
    // and one without `queueBehind` while a line plays stops it and drops the queue first.
    bool PlaySpeech(const Line& line, bool queueBehind);
    void StopAll();
    void StopCurrent(bool removeHead);
    // Skips the line being spoken; the next one starts at the next update.
    void SkipCurrent() { StopCurrent(true); }
    // The line at the head of the queue is no longer sticky or held: it is not replayed and
    // leaves the queue at its end (nothing with an empty queue).
    void UnstickCurrent();

    bool IsPlaying() const { return !m_idle && !m_queue.empty(); }
    bool HasQueuedSpeech() const { return !m_queue.empty(); }
    bool IsSpeechQueued(int32_t serial) const;
    // Shared with the threads that wait on lines.
    const std::shared_ptr<QueuedLocIdList>& GetQueuedLocIds() const { return m_queuedLocIds; }

    // The cache from bytes (replacing the map); false, with a content message and an empty
    // map, for a damaged file.
    bool LoadSpeechCacheBytes(std::span<const uint8_t> bytes, const char* name);
    // The voice file of a text id; null when the cache has none.
    const char* FindSpeechSoundPath(int32_t locId) const;
    size_t GetSoundPathCount() const { return m_soundPaths.size(); }

    // Finds the slot's movie through the movie manager and binds it.
    void BindMovie();
    void BindMovie(SFMovie* movie);

    // State, for the owner's display and the tests
    const std::list<Line>& GetQueue() const { return m_queue; }
    float GetRemaining() const { return m_remaining; }
    float GetHeldFor() const { return m_heldFor; }
    bool IsHoldStarted() const { return m_holdStarted; }
    bool IsClosing() const { return m_closingActive; }
    float GetClosingTime() const { return m_closingTime; }
    int32_t GetPanelState() const { return m_panelState; }
    const murmel::PooledHandle& GetSound() const { return m_sound; }
    float GetSavedPortraitPosition(const std::string& file) const;
    // The portrait file the portrait clip shows; empty when none.
    const std::string& GetPortraitFile() const { return m_portraitFile; }
    // What the player did so far, for the match's summary: lines started (replays of held
    // lines included), lines shown with their subtitle, of those with a portrait clip playing,
    // and voices played.
    struct Stats
    {
        uint32_t linesStarted = 0;
        uint32_t linesShown = 0;
        uint32_t portraitsShown = 0;
        uint32_t voicesPlayed = 0;
    };
    const Stats& GetStats() const { return m_stats; }
    // The in-game owner adds what it learns later (the cinematic skip).
    Services& GetServices() { return m_services; }

private:
    void Construct();
    void StartSpeech();
    void ShowSpeech(const Line& line);
    void UpdateCurrent(float seconds);
    void ClearTexts();
    void ArmClosing();
    void SavePortraitPosition();
    void RefreshQueuedLocIds();
    void LoadSpeechCache();
    void ScriptLog(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void OnSlideInComplete(const char* args);
    // Ended: no voice and the time is over, or the voice played out (a placeholder voice
    // when the time is over too).
    bool HasLineEnded() const;

    bool m_inGame = false;
    Services m_services;
    int32_t m_panelSlot = 73;
    int32_t m_panelState = 0;  // War Room: 0 closed, 1 opening, 2 open
    std::list<Line> m_queue;   // the head is the current line
    bool m_idle = true;
    bool m_holdStarted = false;
    float m_remaining = 0.0f;
    float m_heldFor = 0.0f;
    murmel::PooledHandle m_sound;
    std::shared_ptr<QueuedLocIdList> m_queuedLocIds;
    bool m_closingActive = false;
    float m_closingTime = kNeverArmed;

    bool m_findsMovie = false;   // looks for the slot's movie until it finds it
    SFMovie* m_movie = nullptr;  // the movie manager's or the owner's
    int32_t m_movieId = 0;
    SFWidget* m_intelEvent = nullptr;
    SFDivXMovie* m_portrait = nullptr;
    SFText* m_subtitle = nullptr;
    SFWidget* m_subtitleBackground = nullptr;
    SFText* m_actorName = nullptr;
    SFWidget* m_container = nullptr;
    SFWidget* m_interceptedVox = nullptr;
    std::string m_portraitFile;  // what the portrait clip shows
    bool m_portraitPaused = false;
    Stats m_stats;

    std::map<std::string, float> m_portraitPositions;
    std::map<int32_t, std::string> m_soundPaths;
};
