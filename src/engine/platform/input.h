#pragma once

// Keyboard and mouse input, headless: devices are stood in for by PushEvent. Poll (once per
// frame, on the main thread) moves what the devices delivered into the event queue and
// updates the key state; the program then pops the events.
//
// Key codes are the program's own numbering and are compared as numbers throughout the game:
// printable keys use their ASCII code (letters in capitals), the rest are numbered from 128.

#include <cstdint>

namespace Plat
{
enum InputKey : int32_t
{
    Key_Backspace = 8,
    Key_Tab = 9,
    Key_Enter = 13,
    Key_Escape = 27,
    Key_Space = 32,
    Key_Apostrophe = 39,
    Key_Comma = 44,
    Key_Minus = 45,
    Key_Period = 46,
    Key_Slash = 47,
    Key_0 = 48,
    Key_1,
    Key_2,
    Key_3,
    Key_4,
    Key_5,
    Key_6,
    Key_7,
    Key_8,
    Key_9,
    Key_Semicolon = 59,
    Key_Equals = 61,
    Key_A = 65,
    Key_B,
    Key_C,
    Key_D,
    Key_E,
    Key_F,
    Key_G,
    Key_H,
    Key_I,
    Key_J,
    Key_K,
    Key_L,
    Key_M,
    Key_N,
    Key_O,
    Key_P,
    Key_Q,
    Key_R,
    Key_S,
    Key_T,
    Key_U,
    Key_V,
    Key_W,
    Key_X,
    Key_Y,
    Key_Z,
    Key_LeftBracket = 91,
    Key_Backslash = 92,
    Key_RightBracket = 93,
    Key_Grave = 96,

    Key_Up = 128,
    Key_Down = 129,
    Key_Left = 130,
    Key_Right = 131,
    Key_Control = 132,
    Key_Shift = 133,
    Key_Alt = 134,
    Key_Insert = 135,
    Key_Delete = 136,
    Key_Home = 137,
    Key_End = 138,
    Key_CapsLock = 139,
    Key_NumLock = 140,
    Key_ScrollLock = 141,
    Key_PageUp = 142,
    Key_PageDown = 143,
    Key_F1 = 144,
    Key_F2,
    Key_F3,
    Key_F4,
    Key_F5,
    Key_F6,
    Key_F7,
    Key_F8,
    Key_F9,
    Key_F10,
    Key_F11,
    Key_F12,
    Key_PrintScreen = 156,
    Key_Pause = 157,
    Key_Numpad0 = 158,
    Key_Numpad1,
    Key_Numpad2,
    Key_Numpad3,
    Key_Numpad4,
    Key_Numpad5,
    Key_Numpad6,
    Key_Numpad7,
    Key_Numpad8,
    Key_Numpad9,
    Key_NumpadAdd = 168,
    Key_NumpadSubtract = 169,
    Key_NumpadMultiply = 170,
    Key_NumpadDivide = 171,
    Key_NumpadDecimal = 172,
    Key_NumpadEnter = 173,
    Key_MouseLeft = 174,
    Key_MouseRight = 175,
    Key_MouseMiddle = 176,
    Key_MouseX1 = 177,
    Key_MouseX2 = 178,
    // Fixed camera scroll keys beside the bindable arrows.
    Key_ScrollLeft = 179,
    Key_ScrollRight = 180,
    Key_ScrollUp = 181,
    Key_ScrollDown = 182,
    Key_Windows = 183,
    Key_None = 184,  // "no key", also an empty modifier slot

    Key_Count = 185
};

enum InputEventType : int32_t
{
    InputEvent_MouseMove = 0,
    InputEvent_DragBegin = 1,
    InputEvent_Wheel = 2,
    InputEvent_KeyPress = 3,
    InputEvent_KeyRelease = 4,
    InputEvent_Character = 5,  // text input: character holds the UTF-16 unit
    InputEvent_DoubleClick = 6,
};

enum InputDevice : int32_t
{
    InputDevice_Mouse = 0,
    InputDevice_Keyboard = 1,
};

struct InputEvent
{
    InputEventType type = InputEvent_MouseMove;
    InputDevice device = InputDevice_Mouse;
    InputKey key = Key_None;
    float x = 0.0f;  // cursor position, fractions of the window's width and height
    float y = 0.0f;
    float dx = 0.0f;  // mouse movement since the previous event, in pixels
    float dy = 0.0f;
    float wheel = 0.0f;  // wheel amount, positive away from the user
    char16_t character = 0;
};

namespace Input
{
// A bindable key: one key with up to three modifier keys that must be held with it
// (Key_None in an unused modifier slot). `keyCount` counts the key and its modifiers.
struct ComboKey
{
    int32_t keyCount = 1;
    InputKey key = Key_None;
    InputKey modifiers[3] = {Key_None, Key_None, Key_None};

    bool IsEmpty() const { return key == Key_None; }
    // The codes in order: the key, then the modifiers; Key_None beyond the count.
    InputKey GetCode(int32_t index) const
    {
        if (index < 0 || index >= keyCount || index > 3)
        {
            return Key_None;
        }
        return index == 0 ? key : modifiers[index - 1];
    }
};
}  // namespace Input
}  // namespace Plat

namespace Plat::Input
{
// Headless: no devices to acquire; the flags are accepted as given.
bool Setup(bool exclusiveKeyboard, bool exclusiveMouse);
// Drops queued events and key state, resets the poll count.
void Shutdown();

// Moves delivered events to the event queue in delivery order, updating the key state and
// making the drag-begin events (see GetDragStart).
void Poll();
int64_t GetPollCount();

// What a device delivers (any thread); seen by the program after the next Poll.
void PushEvent(const InputEvent& event);
// The oldest polled event; false when there is none.
bool PopEvent(InputEvent& event);

// Held as of the last Poll (a press or double-click holds a key, a release frees it).
bool IsKeyPressed(InputKey key);
// The combo's key and each of its modifiers other than Key_None are held; false for a combo
// without a key.
bool IsKeyPressed(const ComboKey& combo);

// While `key` (a mouse key) is held: where the cursor was at its last press, and true;
// false, with x and y untouched, otherwise.
bool GetDragStart(InputKey key, float& x, float& y);
// How far (fractions of the window) the cursor moves from a held mouse key's press point
// before Poll adds one InputEvent_DragBegin for that press (key = the held key, x and y the
// cursor), right behind the event that carried it so far.
inline constexpr float kDragBeginDistance = 0.004f;

// The cursor position, as fractions of the window's width and height: where the last polled
// mouse event put it, or where SetCursorPos moved it (clamped to 0..1; a value that is not
// finite leaves the position unchanged). Shutdown puts it at (0, 0).
void GetCursorPos(float& x, float& y);
void SetCursorPos(float x, float y);

// The cursor, headless: its visibility and whether it is frozen in place, with a count of
// every call that changed either (Shutdown shows, unfreezes and zeroes the count).
void ShowCursor(bool show);
void FreezeCursor();
void UnfreezeCursor();
bool IsCursorVisible();
bool IsCursorFrozen();
int32_t GetCursorChangeCount();

// Hardware cursors, headless: a created cursor keeps its picture under a handle and SetCursor
// makes a handle current, so that tests can see what the program asked for.
inline constexpr int32_t kCursorImageSize = 48;

// A cursor picture: the hot spot in pixels from the top left, then kCursorImageSize rows of
// kCursorImageSize pixels (0xAARRGGBB), the first row at the top.
struct CursorImage
{
    int32_t hotspotX = 0;
    int32_t hotspotY = 0;
    uint32_t pixels[kCursorImageSize * kCursorImageSize] = {};
};

// The handle of a new cursor with a copy of the picture (never 0, which is no cursor).
uint32_t CreateCursor(const CursorImage& image);
// Makes a created cursor current; false (the current one kept) for a handle never created.
bool SetCursor(uint32_t handle);
// The current cursor (0 before the first SetCursor), the picture of a created cursor (false
// for an unknown handle), and the count of SetCursor calls (Shutdown drops the cursors and
// zeroes both).
uint32_t GetCurrentCursor();
bool GetCursorImage(uint32_t handle, CursorImage& out);
int32_t GetSetCursorCount();
}  // namespace Plat::Input
