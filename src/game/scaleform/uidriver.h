#pragma once

// Runs a UI script (uiscript.h) against the live movies, one frame at a time: it opens movies
// into the movie manager's layers and plays the player's part through the platform's input
// queue (Plat::Input::PushEvent), so that every event takes the program's own road: input
// handler stack, the "Scaleform" handler, layer, movie, FSCommand, widget. Events pushed in a
// frame are seen after the next poll. A step that names a movie the script did not open, or
// a clip the movie does not have, fails with its line; so does an expectation the movie's
// journal does not meet. A world step (world_click, world_box) reaches the window through the
// world projection the application sets while a match runs; without one, or for a point the
// camera does not show, it fails. After a failure no further step runs. Main thread.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/scaleform/uiscript.h"

class SFMovie;

class UIDriver
{
public:
    enum class ShotResult
    {
        Written,
        NoDevice,  // no device that draws pictures: the step passes without one
        Failed,
    };
    // Writes the window's picture as "SCREEN:<name>.png" (the user's Screenshots folder).
    using ShotFunction = std::function<ShotResult(const std::string& name)>;

    explicit UIDriver(UIScript script);
    ~UIDriver();
    UIDriver(const UIDriver&) = delete;
    UIDriver& operator=(const UIDriver&) = delete;

    // Without one, every shot reports no device.
    void SetShotFunction(ShotFunction shot) { m_shot = std::move(shot); }
    // Opens the program's popup menu with the title and items at the pointer; false when it
    // is not shown. Without one, a popup step fails.
    using PopupFunction =
        std::function<bool(const std::string& title, const std::vector<std::string>& items)>;
    void SetPopupFunction(PopupFunction popup) { m_popup = std::move(popup); }
    // Types the line into the match chat (to everybody with `toAll`) and sends it as Enter
    // would; false when the match has no chat input to open. Without one, a chat step fails.
    using ChatFunction = std::function<bool(const std::string& text, bool toAll)>;
    void SetChatFunction(ChatFunction chat) { m_chat = std::move(chat); }
    // The window fractions (sx, sy) at which the match shows its ground point (x, z); false
    // when the point is behind the camera or off the window.
    using WorldProjection = std::function<bool(float x, float z, float& sx, float& sy)>;
    // Set while a match runs; an empty one removes it.
    void SetWorldProjection(WorldProjection projection) { m_projection = std::move(projection); }
    bool HasWorldProjection() const { return static_cast<bool>(m_projection); }
    // Where the HUD's minimap shows a ground point (minimap_click), set like the world's.
    void SetMiniMapProjection(WorldProjection projection)
    {
        m_miniMapProjection = std::move(projection);
    }
    bool HasMiniMapProjection() const { return static_cast<bool>(m_miniMapProjection); }

    // One UI frame: runs, in order, every waiting step whose frame has come. The first call
    // is UI frame 1; `simulationFrame` is the match's frame, -1 outside a match. False once
    // a step has failed.
    bool RunFrame(int32_t simulationFrame);

    bool IsDone() const { return m_next >= m_script.steps.size(); }
    bool HasFailed() const { return !m_error.empty(); }
    // "UI -- <file>:<line>: <what>" of the failed step; empty while none failed.
    const std::string& GetError() const { return m_error; }
    size_t GetStepsRun() const { return m_next; }
    const UIScript& GetScript() const { return m_script; }
    // Traces how the script ended; false when it failed or steps were left unrun.
    bool Finish();

    // A movie the script opened, by its short name; null when it has none or the manager
    // no longer holds it (a movie opened in this frame is found before the manager takes it).
    SFMovie* FindMovie(const std::string& shortName) const;

private:
    struct OpenedMovie
    {
        std::string shortName;
        int32_t movieId = -1;
        // Until the manager's next update takes the movie in, it is found by its pointer.
        SFMovie* pending = nullptr;
        int32_t openedFrame = 0;
    };

    bool IsDue(const UIScriptStep& step, int32_t simulationFrame) const;
    bool RunStep(const UIScriptStep& step);
    bool Fail(const UIScriptStep& step, const std::string& what);

    bool Open(const UIScriptStep& step);
    bool Pointer(const UIScriptStep& step);
    bool Key(const UIScriptStep& step);
    bool Text(const UIScriptStep& step);
    bool SetText(const UIScriptStep& step);
    bool Shot(const UIScriptStep& step);
    bool Expect(const UIScriptStep& step);
    bool Popup(const UIScriptStep& step);
    bool Chat(const UIScriptStep& step);

    // Steps played over several UI frames (the world steps, a key with modifiers): the part of
    // UI frame `part` (0 on the step's first frame); `last` is set on its final part.
    static bool IsPlayedOverFrames(const UIScriptStep& step);
    bool RunPart(const UIScriptStep& step, int32_t part, bool& last);
    bool WorldClickPart(const UIScriptStep& step, int32_t part, bool& last);
    bool WorldBoxPart(const UIScriptStep& step, int32_t part, bool& last);
    bool KeyPart(const UIScriptStep& step, int32_t part, bool& last);
    // The window fractions of a world step's point; false (failed) without a projection or for
    // a point it does not show.
    bool ProjectWorldPoint(const UIScriptStep& step, float x, float z, float& sx, float& sy);
    // The kept journal entries of the step's movie, from the sequence number `from` on, that
    // match an expect step, and the sequence number the next entry will get; false when the
    // movie or its view is missing.
    bool CountJournal(const UIScriptStep& step, uint64_t from, size_t& found, uint64_t& next) const;
    // The sequence number of the movie's next journal entry; 0 for a movie not found.
    uint64_t JournalEnd(const UIScriptStep& step) const;
    static bool IsCountMet(const UIScriptStep& step, size_t found);
    // Passes (traced) or fails the step for the entries found.
    bool ReportExpect(const UIScriptStep& step, size_t found);

    // The movie of a step's target, or a failure naming it.
    SFMovie* TargetMovie(const UIScriptStep& step);
    // The window fractions of the centre of a step's target; false (failed) for an unknown
    // clip.
    bool TargetPoint(const UIScriptStep& step, float& x, float& y);

    UIScript m_script;
    size_t m_next = 0;
    int32_t m_uiFrame = 0;
    int32_t m_lastStepFrame = 0;  // the UI frame the step before m_next ran (0 before any)
    int32_t m_waitSince = -1;     // the UI frame the waiting step at m_next became due, or -1
    // A waiting expectation: the entries that met it so far, and the next sequence to read.
    size_t m_expectFound = 0;
    uint64_t m_expectFrom = 0;
    // Where the last waiting expectation's reading of its frame began, its movie and UI frame:
    // the next one on that movie due in the same frame reads the frame's entries from there.
    uint64_t m_passFrom = 0;
    std::string m_passMovie;
    int32_t m_passFrame = -1;
    // The UI frame the step at m_next began playing over frames, or -1; a world step's pointer
    // where its button went down and where it is now (window fractions).
    int32_t m_partSince = -1;
    float m_pressPoint[2] = {0.0f, 0.0f};
    float m_pointerPoint[2] = {0.0f, 0.0f};
    std::string m_error;
    std::vector<OpenedMovie> m_movies;
    ShotFunction m_shot;
    PopupFunction m_popup;
    ChatFunction m_chat;
    WorldProjection m_projection;
    WorldProjection m_miniMapProjection;
    bool m_finished = false;
};
