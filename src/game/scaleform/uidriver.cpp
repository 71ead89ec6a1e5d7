/*
 * Plays a parsed UI script against the running game, one call of RunFrame per UI frame. Steps run
 * strictly in order, as many in one frame as are due, and a step that waits or is played in parts
 * holds back those after it. Pointer and keyboard steps push input events, expectations count
 * entries in a movie's journal, and shots, chat, popups and world projections go through
 * callbacks. The first failure stores a message that stops the script, and Finish gives the final
 * verdict.
 */
#include "game/scaleform/uidriver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <utility>

#include "engine/base/utf.h"
#include "engine/debug/trace.h"
#include "engine/platform/input.h"
#include "engine/platform/window.h"
#include "game/scaleform/sfcalls.h"
#include "game/scaleform/sfmovie.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/sftext.h"
#include "game/scaleform/sfwidget.h"
#include "game/scaleform/testcardmovie.h"
#include "kits/gfx/gfx.h"

namespace
{
using Kind = UIScriptStep::Kind;

// A world box moves the pointer this many times, a UI frame apart, from its first corner to
// the second, then lets the button go a frame later.
constexpr int32_t kBoxMoves = 4;

// A world coordinate as the messages write it.
std::string WorldText(float value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%g", static_cast<double>(value));
    return text;
}

// A journal argument as the script writes it.
std::string ArgumentText(const GFxStoredValue& value)
{
    switch (value.GetType())
    {
        case GFxValue::Boolean:
            return value.GetBool() ? "true" : "false";
        case GFxValue::Number:
        {
            char text[32];
            // Seventeen significant digits tell any two doubles apart, but a script has to write
            // the number in this form: 5 is "5" and 0.5 is "0.5", while 0.1 is
            // "0.10000000000000001".
            std::snprintf(text, sizeof(text), "%.17g", value.GetNumber());
            return text;
        }
        case GFxValue::String:
            return value.GetString();
        case GFxValue::StringW:
            return base::Utf16ToUtf8(value.GetStringW());
        default:
            // Values of the remaining types compare as empty text, so an empty expected argument
            // meets them.
            return "";
    }
}

bool IsAnyArg(const UIScriptStep& step, size_t index)
{
    return std::find(step.anyArgs.begin(), step.anyArgs.end(), index) != step.anyArgs.end();
}

bool HasLeadingArgs(const GFxJournalEntry& entry, const UIScriptStep& step)
{
    // Arguments beyond the expected ones are ignored: a step with "1" meets an entry with (1,
    // true), and a step without arguments meets any entry of its name. A shorter entry is refused
    // first, which keeps the index below in range.
    if (entry.args.size() < step.args.size())
    {
        return false;
    }
    for (size_t i = 0; i < step.args.size(); ++i)
    {
        if (!IsAnyArg(step, i) && ArgumentText(entry.args[i]) != step.args[i])
        {
            return false;
        }
    }
    return true;
}

// The expected arguments for a message; "*" for a place any argument meets.
std::string JoinArgs(const UIScriptStep& step)
{
    std::string text;
    for (size_t i = 0; i < step.args.size(); ++i)
    {
        text += i == 0 ? "" : ", ";
        text += IsAnyArg(step, i) ? "*" : step.args[i];
    }
    return text;
}

// The name the movie loader takes: the game writes movie folders with '\'.
std::string LoaderName(const std::string& scriptName)
{
    std::string name = scriptName;
    std::replace(name.begin(), name.end(), '/', '\\');
    return name;
}

// The position is a fraction of the window, 0 to 1 on both axes, not pixels.
void PushPointer(Plat::InputEventType type, Plat::InputKey key, float x, float y)
{
    Plat::InputEvent event;
    event.type = type;
    event.device = Plat::InputDevice_Mouse;
    event.key = key;
    event.x = x;
    event.y = y;
    Plat::Input::PushEvent(event);
}

void PushKeyboard(Plat::InputEventType type, Plat::InputKey key, char16_t character)
{
    Plat::InputEvent event;
    event.type = type;
    event.device = Plat::InputDevice_Keyboard;
    event.key = key;
    event.character = character;
    Plat::Input::PushEvent(event);
}
}  // namespace

UIDriver::UIDriver(UIScript script) : m_script(std::move(script)) {}

UIDriver::~UIDriver() = default;

bool UIDriver::RunFrame(int32_t simulationFrame)
{
    // Counted before any step is looked at, so the first call is frame 1; the waits, parts and
    // delays below are measured with this counter.
    ++m_uiFrame;
    while (!HasFailed() && !IsDone() && IsDue(m_script.steps[m_next], simulationFrame))
    {
        const UIScriptStep& step = m_script.steps[m_next];
        if (step.kind == Kind::Wait)
        {
            // Held until the movie shows; the later steps wait with it.
            if (m_waitSince < 0)
            {
                m_waitSince = m_uiFrame;
            }
            SFMovieManager* manager = SFMovieManager::Instance();
            SFMovie* movie = manager != nullptr ? manager->FindMovieByName(step.movie) : nullptr;
            // A movie that is loaded but hidden is waited for just like one that does not exist
            // yet.
            if (movie == nullptr || !movie->IsVisible())
            {
                // With 3 frames and a first look in frame 10, the step holds in frames 10, 11 and
                // 12 and fails in frame 13.
                if (m_uiFrame - m_waitSince < step.frames)
                {
                    return true;
                }
                Fail(step, "the movie " + step.movie + " was not visible after " +
                               std::to_string(step.frames) + " frames");
                dbTracef("%s", m_error.c_str());
                return false;
            }
            dbTracef("UI -- %s visible after %d frames", step.movie.c_str(),
                     m_uiFrame - m_waitSince);
            // From now on the later steps reach it by its short name, as an opened one.
            const std::string shortName = UIScriptMovieShortName(step.movie);
            const auto known = std::find_if(m_movies.begin(), m_movies.end(),
                                            [&shortName](const OpenedMovie& opened)
                                            { return opened.shortName == shortName; });
            if (known != m_movies.end())
            {
                known->movieId = movie->GetMovieId();
                // The movie was found through the manager, so the pointer kept from opening is
                // dropped and later lookups go by id alone.
                known->pending = nullptr;
            }
            else
            {
                m_movies.push_back({shortName, movie->GetMovieId(), nullptr, m_uiFrame});
            }
            // Back to -1, the mark for "not waiting", so that the next waiting step starts its own
            // count; waiting expectations use the same field.
            m_waitSince = -1;
            m_lastStepFrame = m_uiFrame;
            ++m_next;
            continue;
        }
        if (step.kind == Kind::Expect && step.frames > 0)
        {
            // A waiting expectation counts the entries recorded from the frame it became due,
            // frame by frame (the journal is a ring), and holds the script until they meet
            // it or its frames are over.
            if (m_waitSince < 0)
            {
                m_waitSince = m_uiFrame;
                m_expectFound = 0;
                // Entries that came in this frame count even when the expectation before it
                // met its own among them (lines arriving together).
                m_expectFrom = m_passFrame == m_uiFrame && m_passMovie == step.movie
                                   ? m_passFrom
                                   : JournalEnd(step);
            }
            size_t found = 0;
            uint64_t next = 0;
            // Saved before the scan moves m_expectFrom on, since the next expectation needs the
            // place where this frame's scan began.
            m_passFrom = m_expectFrom;
            m_passMovie = step.movie;
            m_passFrame = m_uiFrame;
            // Without a view nothing is added and the start stays put, so the expectation can
            // outwait a movie that is not there yet.
            if (CountJournal(step, m_expectFrom, found, next))
            {
                m_expectFound += found;
                // The next frame scans from the journal's end as it is now, which keeps an entry
                // from being counted twice.
                m_expectFrom = next;
            }
            // Found entries only add up, so an exact count that is overshot in one frame can no
            // longer be met; the step then uses up its frames and fails.
            if (!IsCountMet(step, m_expectFound) && m_uiFrame - m_waitSince < step.frames)
            {
                return true;
            }
            m_waitSince = -1;
            // The movie is asked for first so that a missing one is reported as unknown, not as a
            // count of 0. Both calls store the message traced below.
            if (TargetMovie(step) == nullptr || !ReportExpect(step, m_expectFound))
            {
                dbTracef("%s", m_error.c_str());
                return false;
            }
        }
        else if (IsPlayedOverFrames(step))
        {
            // Its first part now, one part a frame after it; the later steps wait for its end.
            if (m_partSince < 0)
            {
                m_partSince = m_uiFrame;
            }
            bool last = false;
            // The part number is the number of frames since the first part. A held step is taken
            // up again on each call, so parts come as 0, 1, 2 without gaps.
            if (!RunPart(step, m_uiFrame - m_partSince, last))
            {
                m_partSince = -1;
                dbTracef("%s", m_error.c_str());
                return false;
            }
            if (!last)
            {
                return true;
            }
            m_partSince = -1;
        }
        else if (!RunStep(step))
        {
            dbTracef("%s", m_error.c_str());
            return false;
        }
        // Set when a step ends, not when it starts, so a delay "after previous" behind a drag or a
        // wait counts from its last frame.
        m_lastStepFrame = m_uiFrame;
        ++m_next;
        if (IsDone())
        {
            dbTracef("UI -- script %s: %zu steps run", m_script.file.c_str(), m_next);
        }
    }
    // True as well when the script is done or merely waiting for a later frame; false on each call
    // after a failure.
    return !HasFailed();
}

// Steps left over count as a failure: a script of 5 steps stopped after 3 gets its message here. A
// second call repeats the verdict without tracing again.
bool UIDriver::Finish()
{
    if (m_finished)
    {
        return !HasFailed() && IsDone();
    }
    m_finished = true;
    if (!HasFailed() && !IsDone())
    {
        m_error = "UI -- " + m_script.file + ": stopped with " + std::to_string(m_next) + " of " +
                  std::to_string(m_script.steps.size()) + " steps run";
        dbTracef("%s", m_error.c_str());
    }
    return !HasFailed();
}

SFMovie* UIDriver::FindMovie(const std::string& shortName) const
{
    SFMovieManager* manager = SFMovieManager::Instance();
    if (manager == nullptr)
    {
        return nullptr;
    }
    for (const OpenedMovie& opened : m_movies)
    {
        if (opened.shortName == shortName)
        {
            SFMovie* movie = manager->FindMovie(opened.movieId);
            // In the frame a movie was opened, its pointer stands in if the manager does not find
            // the id yet. From the next frame on the manager's answer is final, so a pointer to a
            // movie that has since gone is not handed out.
            return movie == nullptr && opened.openedFrame == m_uiFrame ? opened.pending : movie;
        }
    }
    return nullptr;
}

// Each step uses one of three clocks: UI frames since the previous step ended, the simulation
// frame, or the UI frame. A delay of 5 after a step that ended in frame 12 is due in frame 17. The
// tests use >=, so a step held up behind a wait runs late instead of being missed.
bool UIDriver::IsDue(const UIScriptStep& step, int32_t simulationFrame) const
{
    if (step.afterPrevious)
    {
        return m_uiFrame >= m_lastStepFrame + step.frame;
    }
    return step.simulationFrame ? simulationFrame >= step.frame : m_uiFrame >= step.frame;
}

// Returns false so that a step can store its message and give up in one statement. Tracing is left
// to RunFrame, which does it once for the failed step.
bool UIDriver::Fail(const UIScriptStep& step, const std::string& what)
{
    m_error = "UI -- " + m_script.file + ":" + std::to_string(step.line) + ": " + what;
    return false;
}

bool UIDriver::RunStep(const UIScriptStep& step)
{
    switch (step.kind)
    {
        case Kind::Open:
            return Open(step);
        case Kind::Press:
        case Kind::Release:
        case Kind::Click:
        case Kind::Move:
            return Pointer(step);
        case Kind::Key:
            return Key(step);
        case Kind::Text:
            return Text(step);
        case Kind::SetText:
            return SetText(step);
        case Kind::Shot:
            return Shot(step);
        case Kind::Expect:
            return Expect(step);
        case Kind::Popup:
            return Popup(step);
        case Kind::Chat:
            return Chat(step);
        case Kind::Wait:
        case Kind::WorldClick:
        case Kind::WorldBox:
        case Kind::MiniMapClick:
            return true;  // RunFrame holds the script at it
    }
    // Each case above returns, so this is reached only by a kind that none of them names.
    return Fail(step, "unknown step");
}

bool UIDriver::Open(const UIScriptStep& step)
{
    SFMovieManager* manager = SFMovieManager::Instance();
    if (manager == nullptr)
    {
        return Fail(step, "no movie manager to open '" + step.movie + "' in");
    }
    const std::string shortName = UIScriptMovieShortName(step.movie);
    // Later steps find a movie by its short name, so two paths that shorten to the same name
    // cannot both be opened.
    for (const OpenedMovie& opened : m_movies)
    {
        if (opened.shortName == shortName)
        {
            return Fail(step, "the movie '" + shortName + "' is open already");
        }
    }
    // The separators are changed before the comparison: "ui/movies/test_card" in a script becomes
    // the backslash form of kMovieName and so gets the test card class, and other names a plain
    // SFMovie.
    const std::string name = LoaderName(step.movie);
    std::unique_ptr<SFMovie> movie = name == TestCardMovie::kMovieName
                                         ? std::make_unique<TestCardMovie>()
                                         : std::make_unique<SFMovie>(name.c_str());
    // On this path the movie is still held by the unique_ptr and is destroyed on return, with
    // nothing recorded in m_movies.
    if (!movie->HasMovieView())
    {
        return Fail(step, "the movie '" + step.movie + "' could not be loaded");
    }
    // The id and pointer are taken while the movie is still held here; the release below passes
    // ownership to the manager.
    m_movies.push_back({shortName, movie->GetMovieId(), movie.get(), m_uiFrame});
    dbTracef("UI -- script %s: opened %s in layer %d", m_script.file.c_str(), step.movie.c_str(),
             step.layer);
    manager->AddMovie(movie.release(), step.layer);
    return true;
}

// On null the failure is already stored, so callers return false without a message of their own.
SFMovie* UIDriver::TargetMovie(const UIScriptStep& step)
{
    SFMovie* movie = FindMovie(step.movie);
    if (movie == nullptr)
    {
        Fail(step, "unknown movie '" + step.movie + "'");
    }
    return movie;
}

bool UIDriver::TargetPoint(const UIScriptStep& step, float& x, float& y)
{
    // A point given in the script is used as it stands, and no movie needs to be open for it.
    if (step.atPoint)
    {
        x = step.x;
        y = step.y;
        return true;
    }
    SFMovie* movie = TargetMovie(step);
    if (movie == nullptr)
    {
        return false;
    }
    // The clip's box in window pixels, asked through a widget that is never added.
    const SFWidget probe(movie, step.clip.c_str());
    float bounds[4] = {};
    if (!SFCallGetMovieClipBounds(step.clip, &probe, bounds, 2))
    {
        return Fail(step, "the movie '" + step.movie + "' has no clip '" + step.clip + "'");
    }
    // At least 1, so that a window reporting no size does not lead to a division by zero.
    const float width = static_cast<float>(std::max(1, Plat::Window::GetWidth()));
    const float height = static_cast<float>(std::max(1, Plat::Window::GetHeight()));
    // The first two bounds are the horizontal edges and the last two the vertical ones. Edges at
    // 100 and 300 in a window 800 wide give 200 / 800 = 0.25. The clamp puts a centre outside the
    // window on its edge.
    x = std::clamp((bounds[0] + bounds[1]) * 0.5f / width, 0.0f, 1.0f);
    y = std::clamp((bounds[2] + bounds[3]) * 0.5f / height, 0.0f, 1.0f);
    return true;
}

bool UIDriver::Pointer(const UIScriptStep& step)
{
    float x = 0.0f;
    float y = 0.0f;
    if (!TargetPoint(step, x, y))
    {
        return false;
    }
    // A click passes through all three tests and so pushes move, press and release in one frame. A
    // lone press or release carries its position without a move before it.
    if (step.kind == Kind::Move || step.kind == Kind::Click)
    {
        PushPointer(Plat::InputEvent_MouseMove, Plat::Key_None, x, y);
    }
    if (step.kind == Kind::Press || step.kind == Kind::Click)
    {
        PushPointer(Plat::InputEvent_KeyPress, step.button, x, y);
    }
    if (step.kind == Kind::Release || step.kind == Kind::Click)
    {
        PushPointer(Plat::InputEvent_KeyRelease, step.button, x, y);
    }
    return true;
}

bool UIDriver::Key(const UIScriptStep& step)
{
    PushKeyboard(Plat::InputEvent_KeyPress, step.key, 0);
    PushKeyboard(Plat::InputEvent_KeyRelease, step.key, 0);
    return true;
}

bool UIDriver::IsPlayedOverFrames(const UIScriptStep& step)
{
    // A key with modifiers is recognised by the first slot, so modifiers have to fill the array
    // from the front. A plain key goes through RunStep and is over within its frame.
    return step.kind == Kind::WorldClick || step.kind == Kind::WorldBox ||
           step.kind == Kind::MiniMapClick ||
           (step.kind == Kind::Key && step.modifiers[0] != Plat::Key_None);
}

// False means the step failed. True with last unset asks for the next part in the next frame, and
// true with last set ends the step. The default case is the key, the one other kind
// IsPlayedOverFrames lets through.
bool UIDriver::RunPart(const UIScriptStep& step, int32_t part, bool& last)
{
    switch (step.kind)
    {
        case Kind::WorldClick:
        case Kind::MiniMapClick:
            return WorldClickPart(step, part, last);
        case Kind::WorldBox:
            return WorldBoxPart(step, part, last);
        default:
            return KeyPart(step, part, last);
    }
}

// The modifiers go down, then the key is pressed and released; the modifiers are released a
// frame later: the key state a poll leaves is that of its last event, so a modifier released
// in the key's poll would not be held while the key's press is handled.
bool UIDriver::KeyPart(const UIScriptStep& step, int32_t part, bool& last)
{
    if (part == 0)
    {
        for (const Plat::InputKey modifier : step.modifiers)
        {
            if (modifier != Plat::Key_None)
            {
                PushKeyboard(Plat::InputEvent_KeyPress, modifier, 0);
            }
        }
        return Key(step);
    }
    // Released in the reverse of the order they were pressed, with empty slots passed over.
    for (int index = 2; index >= 0; --index)
    {
        if (step.modifiers[index] != Plat::Key_None)
        {
            PushKeyboard(Plat::InputEvent_KeyRelease, step.modifiers[index], 0);
        }
    }
    last = true;
    return true;
}

bool UIDriver::ProjectWorldPoint(const UIScriptStep& step, float x, float z, float& sx, float& sy)
{
    const std::string point = "(" + WorldText(x) + ", " + WorldText(z) + ")";
    const bool miniMap = step.kind == Kind::MiniMapClick;
    const WorldProjection& projection = miniMap ? m_miniMapProjection : m_projection;
    // An unset projection stands for no running match and gets its own message, apart from a point
    // that is merely out of view.
    if (!projection)
    {
        return Fail(step, std::string(miniMap ? "no minimap" : "no world projection") +
                              " for the world point " + point + " (no match is running)");
    }
    // The finite tests are needed beside the range tests, because a NaN is neither below 0 nor
    // above 1 and would pass them. The edges 0 and 1 themselves are accepted.
    if (!projection(x, z, sx, sy) || !std::isfinite(sx) || !std::isfinite(sy) || sx < 0.0f ||
        sx > 1.0f || sy < 0.0f || sy > 1.0f)
    {
        return Fail(step, "the world point " + point +
                              (miniMap ? " is off the minimap"
                                       : " is behind the camera or off the window"));
    }
    return true;
}

// The pointer moves to the point and the button goes down there; it comes up a frame later,
// as a player's click is held for a moment: while its press is handled the button is held.
bool UIDriver::WorldClickPart(const UIScriptStep& step, int32_t part, bool& last)
{
    if (part > 0)
    {
        // The button comes up at the window point stored by part 0. Projecting again could turn
        // the click into a drag if the camera moved in between.
        PushPointer(Plat::InputEvent_KeyRelease, step.button, m_pointerPoint[0], m_pointerPoint[1]);
        last = true;
        return true;
    }
    float x = 0.0f;
    float y = 0.0f;
    if (!ProjectWorldPoint(step, step.worldX[0], step.worldZ[0], x, y))
    {
        return false;
    }
    dbTracef("UI -- %s click (%g, %g) at window (%.3f, %.3f)",
             step.kind == Kind::MiniMapClick ? "minimap" : "world",
             static_cast<double>(step.worldX[0]), static_cast<double>(step.worldZ[0]),
             static_cast<double>(x), static_cast<double>(y));
    m_pointerPoint[0] = x;
    m_pointerPoint[1] = y;
    PushPointer(Plat::InputEvent_MouseMove, Plat::Key_None, x, y);
    PushPointer(Plat::InputEvent_KeyPress, step.button, x, y);
    return true;
}

// Part 0 moves to the first corner and presses the left button; parts 1 to kBoxMoves move on
// towards the second corner, projected again each frame; the part after them lets go there.
// A corner the camera no longer shows ends the drag: the button is let go where it was.
bool UIDriver::WorldBoxPart(const UIScriptStep& step, int32_t part, bool& last)
{
    float x = 0.0f;
    float y = 0.0f;
    if (part == 0)
    {
        float startX = 0.0f;
        float startY = 0.0f;
        // Both corners are projected before anything is pushed, so a corner out of view fails the
        // step with the button still up.
        if (!ProjectWorldPoint(step, step.worldX[0], step.worldZ[0], startX, startY) ||
            !ProjectWorldPoint(step, step.worldX[1], step.worldZ[1], x, y))
        {
            return false;
        }
        // The press point stays fixed as the start of the path, while the pointer point follows
        // each move and is where the button is let go.
        m_pressPoint[0] = m_pointerPoint[0] = startX;
        m_pressPoint[1] = m_pointerPoint[1] = startY;
        dbTracef("UI -- world box (%g, %g) to (%g, %g) from window (%.3f, %.3f)",
                 static_cast<double>(step.worldX[0]), static_cast<double>(step.worldZ[0]),
                 static_cast<double>(step.worldX[1]), static_cast<double>(step.worldZ[1]),
                 static_cast<double>(startX), static_cast<double>(startY));
        PushPointer(Plat::InputEvent_MouseMove, Plat::Key_None, startX, startY);
        PushPointer(Plat::InputEvent_KeyPress, Plat::Key_MouseLeft, startX, startY);
        return true;
    }
    // With 4 moves this is part 5, so the whole box takes six frames, counting the press.
    if (part > kBoxMoves)
    {
        dbTracef("UI -- world box released at window (%.3f, %.3f)",
                 static_cast<double>(m_pointerPoint[0]), static_cast<double>(m_pointerPoint[1]));
        PushPointer(Plat::InputEvent_KeyRelease, Plat::Key_MouseLeft, m_pointerPoint[0],
                    m_pointerPoint[1]);
        last = true;
        return true;
    }
    if (!ProjectWorldPoint(step, step.worldX[1], step.worldZ[1], x, y))
    {
        // ProjectWorldPoint has already stored the failure that ends the script; the button is
        // released first because no later part will run to do it.
        PushPointer(Plat::InputEvent_KeyRelease, Plat::Key_MouseLeft, m_pointerPoint[0],
                    m_pointerPoint[1]);
        return false;
    }
    // t runs 0.25, 0.5, 0.75, 1. Measured from the press point, a drag from 0.2 to a steady 0.6
    // passes 0.3, 0.4 and 0.5 and ends at 0.6. If the corner shifts on the window, the last move
    // still lands on its newest place.
    const float t = static_cast<float>(part) / static_cast<float>(kBoxMoves);
    m_pointerPoint[0] = m_pressPoint[0] + (x - m_pressPoint[0]) * t;
    m_pointerPoint[1] = m_pressPoint[1] + (y - m_pressPoint[1]) * t;
    PushPointer(Plat::InputEvent_MouseMove, Plat::Key_None, m_pointerPoint[0], m_pointerPoint[1]);
    return true;
}

bool UIDriver::Text(const UIScriptStep& step)
{
    // One event goes out per UTF-16 unit, so a character beyond the 16-bit range arrives as two
    // events, its surrogates in order.
    for (const char16_t unit : base::Utf8ToUtf16(step.text))
    {
        PushKeyboard(Plat::InputEvent_Character, Plat::Key_None, unit);
    }
    return true;
}

bool UIDriver::SetText(const UIScriptStep& step)
{
    SFMovie* movie = TargetMovie(step);
    if (movie == nullptr)
    {
        return false;
    }
    // The text is written straight into the widget without input events, so keyboard focus plays
    // no part, unlike in Text.
    SFText* text = movie->FindTextWidget(step.clip.c_str());
    if (text == nullptr)
    {
        return Fail(step, "the movie '" + step.movie + "' has no text widget '" + step.clip + "'");
    }
    const std::u16string value = base::Utf8ToUtf16(step.text);
    text->SetText(value.c_str(), false);
    return true;
}

bool UIDriver::Shot(const UIScriptStep& step)
{
    // With no shot callback the step counts as having no device, which passes: a script with shots
    // also runs where nothing can be drawn. Only a picture that could not be written fails it.
    const ShotResult result = m_shot ? m_shot(step.text) : ShotResult::NoDevice;
    switch (result)
    {
        case ShotResult::Written:
            dbTracef("UI -- shot %s: SCREEN:%s.png", step.text.c_str(), step.text.c_str());
            return true;
        case ShotResult::NoDevice:
            dbTracef("UI -- shot %s: no picture (no GL device)", step.text.c_str());
            return true;
        case ShotResult::Failed:
            break;
    }
    return Fail(step, "the picture '" + step.text + "' could not be written");
}

// False means there is no view to read. Otherwise found holds the matches numbered from onwards,
// and next the place where a following scan should start.
bool UIDriver::CountJournal(const UIScriptStep& step, uint64_t from, size_t& found,
                            uint64_t& next) const
{
    found = 0;
    SFMovie* movie = FindMovie(step.movie);
    GFxMovieView* view = movie != nullptr ? movie->GetMovieView() : nullptr;
    if (view == nullptr)
    {
        return false;
    }
    const GFxJournal& journal = view->GetJournal();
    journal.ForEach(
        [&](const GFxJournalEntry& entry)
        {
            const bool kindMatches =
                entry.kind == GFxJournalKind::Invoke || entry.kind == GFxJournalKind::FSCommand;
            if (entry.sequence >= from && kindMatches && entry.name == step.text &&
                HasLeadingArgs(entry, step))
            {
                ++found;
            }
        });
    // The total covers entries that did not match too, so they are not looked at again. It is read
    // before the release because the journal belongs to the view.
    next = journal.TotalRecorded();
    view->Release();
    return true;
}

uint64_t UIDriver::JournalEnd(const UIScriptStep& step) const
{
    size_t found = 0;
    uint64_t next = 0;
    // A movie the script does not know yet: every entry it will show is new.
    return CountJournal(step, 0, found, next) ? next : 0;
}

bool UIDriver::IsCountMet(const UIScriptStep& step, size_t found)
{
    // A negative count means at least one. Other counts are exact: 2 is not met by 3, and 0
    // demands that nothing was found.
    return step.count < 0 ? found > 0 : found == static_cast<size_t>(step.count);
}

bool UIDriver::Expect(const UIScriptStep& step)
{
    if (TargetMovie(step) == nullptr)
    {
        return false;
    }
    size_t found = 0;
    uint64_t next = 0;
    // Scans from 0, so whatever the journal still holds counts, including entries from before this
    // step; a waiting expectation starts at the journal's end instead.
    if (!CountJournal(step, 0, found, next))
    {
        return Fail(step, "the movie '" + step.movie + "' has no view");
    }
    return ReportExpect(step, found);
}

// Shared by both kinds of expectation. A failure reads like "expected 2 of 'Receive_X' on shop
// with 1, *, found 1 in 30 frames", where the frames appear only for a step that waited.
bool UIDriver::ReportExpect(const UIScriptStep& step, size_t found)
{
    std::string what = "'" + step.text + "' on " + step.movie;
    if (!step.args.empty())
    {
        what += " with " + JoinArgs(step);
    }
    if (!IsCountMet(step, found))
    {
        const std::string wanted = step.count < 0 ? "at least 1" : std::to_string(step.count);
        std::string after;
        if (step.frames > 0)
        {
            after = " in " + std::to_string(step.frames) + " frames";
        }
        return Fail(step, "expected " + wanted + " of " + what + ", found " +
                              std::to_string(found) + after);
    }
    dbTracef("UI -- expect %s: %zu, as expected", what.c_str(), found);
    return true;
}

bool UIDriver::Chat(const UIScriptStep& step)
{
    // An unset callback and one that returns false end in the same message, as either way the line
    // was not sent.
    if (!m_chat || !m_chat(step.text, step.toAll))
    {
        return Fail(step, "no match chat to send '" + step.text + "' in");
    }
    dbTracef("UI -- chat to %s: %s", step.toAll ? "all" : "team", step.text.c_str());
    return true;
}

bool UIDriver::Popup(const UIScriptStep& step)
{
    if (!m_popup)
    {
        return Fail(step, "no popup menu to show '" + step.text + "' in");
    }
    // The step's arguments serve here as the menu's items, not as values to compare as in an
    // expectation.
    if (!m_popup(step.text, step.args))
    {
        return Fail(step, "the popup menu '" + step.text + "' was not shown");
    }
    dbTracef("UI -- popup %s: %zu items", step.text.c_str(), step.args.size());
    return true;
}
