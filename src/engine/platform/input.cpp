/*
 * Keeps a headless model of keyboard, mouse and cursor behind one mutex. PushEvent collects events
 * in a first queue; Poll drains it, updating held keys, cursor position and mouse press points as
 * it goes, and passes each event on to a second queue that PopEvent empties. Drag-begin events are
 * made during that drain. The cursor functions only record what was asked for, so that it can be
 * read back.
 */
#include "engine/platform/input.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <mutex>
#include <vector>

namespace Plat::Input
{
namespace
{
std::mutex g_mutex;  // guards everything below
// Pushed by devices but not yet seen by Poll; these do not affect key state or cursor yet.
std::deque<InputEvent> g_delivered;
// Already applied by Poll and waiting for PopEvent.
std::deque<InputEvent> g_events;
std::array<bool, Key_Count> g_keyHeld{};
int64_t g_pollCount = 0;
bool g_cursorVisible = true;
bool g_cursorFrozen = false;
int32_t g_cursorChanges = 0;
std::vector<CursorImage> g_cursorImages;  // the cursor of handle h at h - 1
uint32_t g_currentCursor = 0;
int32_t g_setCursorCalls = 0;
float g_cursorX = 0.0f;
float g_cursorY = 0.0f;

// A held mouse key's press point and whether its drag has begun.
struct MousePress
{
    bool held = false;
    bool dragging = false;
    float x = 0.0f;
    float y = 0.0f;
};
// One slot per mouse key, five in all (codes 174 to 178), with Key_MouseLeft at index 0.
std::array<MousePress, Key_MouseX2 - Key_MouseLeft + 1> g_mousePresses{};

bool IsMouseKey(InputKey key)
{
    return key >= Key_MouseLeft && key <= Key_MouseX2;
}

// The key must be a mouse key, because the subtraction is not range-checked here.
MousePress& PressOf(InputKey key)
{
    return g_mousePresses[static_cast<size_t>(key - Key_MouseLeft)];
}

// Guards the index into g_keyHeld. Key_None (184) passes, being below Key_Count, so code that
// treats it as "no key" must test for it separately.
bool IsValidKey(InputKey key)
{
    return key >= 0 && key < Key_Count;
}

void ApplyToKeyState(const InputEvent& event)
{
    if (!IsValidKey(event.key))
    {
        return;
    }
    if (event.type == InputEvent_KeyPress || event.type == InputEvent_DoubleClick)
    {
        g_keyHeld[static_cast<size_t>(event.key)] = true;
    }
    else if (event.type == InputEvent_KeyRelease)
    {
        g_keyHeld[static_cast<size_t>(event.key)] = false;
    }
}
// Caller holds g_mutex.
void MoveCursor(float x, float y)
{
    // One bad coordinate rejects the whole move; std::clamp alone would let a NaN through.
    if (std::isfinite(x) && std::isfinite(y))
    {
        g_cursorX = std::clamp(x, 0.0f, 1.0f);
        g_cursorY = std::clamp(y, 0.0f, 1.0f);
    }
}

// Caller holds g_mutex; the event has moved the cursor already. A press (or double-click) of
// a mouse key marks its press point, a release forgets it; once the cursor is far enough from
// a held key's point, that press's one drag-begin event follows.
void TrackMousePresses(const InputEvent& event)
{
    if (IsMouseKey(event.key))
    {
        MousePress& press = PressOf(event.key);
        if (event.type == InputEvent_KeyPress || event.type == InputEvent_DoubleClick)
        {
            // A second press without a release starts afresh: new press point, and a new drag may
            // begin.
            press = {true, false, g_cursorX, g_cursorY};
        }
        else if (event.type == InputEvent_KeyRelease)
        {
            press = {};
        }
        else if (event.type == InputEvent_DragBegin)
        {
            // Marking the press keeps the loop below from adding a second drag-begin for it.
            press.dragging = true;  // a device that reports its own drags
        }
    }
    // Every held mouse key is checked after every event, even a keyboard one, since SetCursorPos
    // may have moved the cursor in between.
    for (int32_t key = Key_MouseLeft; key <= Key_MouseX2; ++key)
    {
        MousePress& press = PressOf(static_cast<InputKey>(key));
        const float dx = g_cursorX - press.x;
        const float dy = g_cursorY - press.y;
        // Squared distances avoid a square root. With a press at x = 0.500 and y unchanged, x =
        // 0.503 gives 0.000009, within the limit of 0.000016, while x = 0.505 gives 0.000025 and
        // begins the drag.
        if (!press.held || press.dragging ||
            dx * dx + dy * dy <= kDragBeginDistance * kDragBeginDistance)
        {
            continue;
        }
        press.dragging = true;
        InputEvent drag;
        drag.type = InputEvent_DragBegin;
        drag.device = InputDevice_Mouse;
        drag.key = static_cast<InputKey>(key);
        drag.x = g_cursorX;
        drag.y = g_cursorY;
        // Goes straight to the polled queue: Poll is iterating over g_delivered, and adding to
        // that would invalidate its iterators.
        g_events.push_back(drag);
    }
}
}  // namespace

bool Setup(bool /*exclusiveKeyboard*/, bool /*exclusiveMouse*/)
{
    return true;
}

void Shutdown()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_delivered.clear();
    g_events.clear();
    g_keyHeld.fill(false);
    g_pollCount = 0;
    g_cursorVisible = true;
    g_cursorFrozen = false;
    g_cursorChanges = 0;
    // Earlier handles die here, and numbering starts again at 1.
    g_cursorImages.clear();
    g_currentCursor = 0;
    g_setCursorCalls = 0;
    g_cursorX = 0.0f;
    g_cursorY = 0.0f;
    g_mousePresses.fill({});
}

// The lock is held for the whole drain, so an event pushed meanwhile from another thread waits for
// the next Poll. Key state afterwards reflects the full batch: a press and release delivered
// together leave the key up, although both events are still to be popped.
void Poll()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    for (const InputEvent& event : g_delivered)
    {
        ApplyToKeyState(event);
        // Keyboard events are kept from moving the cursor; their default position would send it to
        // (0, 0).
        if (event.device == InputDevice_Mouse)
        {
            MoveCursor(event.x, event.y);
        }
        // Queued before the tracking step so that a drag-begin lands right behind its cause. The
        // cursor has already moved, so a press is marked at the event's own position.
        g_events.push_back(event);
        TrackMousePresses(event);
    }
    g_delivered.clear();
    ++g_pollCount;
}

int64_t GetPollCount()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_pollCount;
}

void PushEvent(const InputEvent& event)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_delivered.push_back(event);
}

bool PopEvent(InputEvent& event)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_events.empty())
    {
        return false;
    }
    event = g_events.front();
    g_events.pop_front();
    return true;
}

bool IsKeyPressed(InputKey key)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return IsValidKey(key) && g_keyHeld[static_cast<size_t>(key)];
}

// Takes no lock itself: each single-key call locks g_mutex, which is not recursive. Extra
// modifiers that the combo does not name are ignored here, unlike in IsComboKeyPressed.
bool IsKeyPressed(const ComboKey& combo)
{
    if (combo.keyCount < 1 || combo.key == Key_None || !IsKeyPressed(combo.key))
    {
        return false;
    }
    for (const InputKey modifier : combo.modifiers)
    {
        if (modifier != Key_None && !IsKeyPressed(modifier))
        {
            return false;
        }
    }
    return true;
}

// The press point is available as soon as the key is held, even before the cursor has gone far
// enough for a drag.
bool GetDragStart(InputKey key, float& x, float& y)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!IsMouseKey(key) || !PressOf(key).held)
    {
        return false;
    }
    x = PressOf(key).x;
    y = PressOf(key).y;
    return true;
}

void GetCursorPos(float& x, float& y)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    x = g_cursorX;
    y = g_cursorY;
}

// Queues no event; a drag caused by this move is noticed only when Poll handles its next event.
void SetCursorPos(float x, float y)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    MoveCursor(x, y);
}

void ShowCursor(bool show)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // Only a real change is counted, so repeating the same request leaves the count alone.
    // Freezing and unfreezing follow the same rule.
    if (g_cursorVisible != show)
    {
        g_cursorVisible = show;
        ++g_cursorChanges;
    }
}

void FreezeCursor()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_cursorFrozen)
    {
        g_cursorFrozen = true;
        ++g_cursorChanges;
    }
}

void UnfreezeCursor()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_cursorFrozen)
    {
        g_cursorFrozen = false;
        ++g_cursorChanges;
    }
}

bool IsCursorVisible()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_cursorVisible;
}

bool IsCursorFrozen()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_cursorFrozen;
}

int32_t GetCursorChangeCount()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_cursorChanges;
}

uint32_t CreateCursor(const CursorImage& image)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_cursorImages.push_back(image);
    // The size after appending is the handle, so the first cursor gets 1 and 0 stays free for
    // "none".
    return static_cast<uint32_t>(g_cursorImages.size());
}

bool SetCursor(uint32_t handle)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // Counted before the check, so calls with an unknown handle count as well.
    ++g_setCursorCalls;
    if (handle == 0 || handle > g_cursorImages.size())
    {
        return false;
    }
    g_currentCursor = handle;
    return true;
}

uint32_t GetCurrentCursor()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_currentCursor;
}

// On failure out is left untouched.
bool GetCursorImage(uint32_t handle, CursorImage& out)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (handle == 0 || handle > g_cursorImages.size())
    {
        return false;
    }
    out = g_cursorImages[handle - 1];
    return true;
}

int32_t GetSetCursorCount()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_setCursorCalls;
}
}  // namespace Plat::Input
