#pragma once

// The base of every HUD binding: a small controller that ties a few widgets of one HUD panel
// (or a hot key alone) to the game. The binding host decides each frame whether a binding is
// active, binds and unbinds it, lets it push state into its widgets and runs the actions its
// presses and hot keys queued. A binding names its panel by panel slot; the widget lookups
// resolve the slot to the panel's movie on first use. While a panel is missing the lookups
// fail and the binding stays bound with its widget pointers null: every use of a widget
// pointer tests it. Main thread.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/math/vector.h"
#include "engine/platform/input.h"
#include "engine/util/dictionary.h"

class BindingHost;
class BindingUpdateContext;
class SFButton;
class SFImage;
class SFMovie;
class SFText;
class SFWidget;
class SquadUIExtInfo;
class Squad;

// One hot key of a binding: its combination (the binder's empty combination for no key) and
// the name the key binder shows for it.
struct BindingHotkey
{
    BindingHotkey();

    // No key and no text.
    void Reset();
    bool IsSet() const { return !combo.IsEmpty(); }

    Plat::Input::ComboKey combo;
    std::u16string displayText;
};

// The squad UI data of the squad's blueprint; null for a null squad or one without.
const SquadUIExtInfo* GetSquadUIExtInfo(const Squad* squad);

// The host's record of the last pick in the world.
struct BindingPick
{
    Math::Vector3f position;
    uint32_t entityId = 0;  // 0 when the pick hit no unit
    uint8_t hitFlag = 0;    // the world view's ground hit
    uint8_t queueHeld = 0;  // the queue modifier was down at the pick
    uint8_t consumed = 1;   // 1: nothing waits; 0: a pick waits for the targeting binding
};

class Binding
{
public:
    static constexpr int32_t kNoPanel = -1;

    explicit Binding(BindingHost* host) : m_host(host) {}
    virtual ~Binding();
    Binding(const Binding&) = delete;
    Binding& operator=(const Binding&) = delete;

    // Virtual operations, in the host's order of use; the defaults do nothing unless said.
    virtual void Precache();
    // Re-reads the hot keys by name (SetHotkey) and shows the first one's text.
    virtual void RefreshHotkeys();
    // Default: true.
    virtual bool IsActive(const BindingUpdateContext& context);
    // Finds the widgets; the result is not used by the host.
    virtual bool Bind();
    // Ends targeting when this binding targets. Overrides release their widgets first.
    virtual void Unbind();
    virtual void Update(const BindingUpdateContext& context);
    virtual void Advance(float seconds);
    virtual void Execute(const BindingUpdateContext& context);
    virtual void OnWidgetPressed(const BindingUpdateContext& context, int32_t argument);
    // True consumes the event. Default: false.
    virtual bool OnInput(const Plat::InputEvent* event);
    virtual void BeginTargeting();
    virtual void UpdateTargetCursor(const BindingUpdateContext& context);
    // The pick of a targeting binding; true ends the targeting. Default: true.
    virtual bool OnTargetPicked(const BindingUpdateContext& context, const BindingPick* pick,
                                uint32_t entityId, uint8_t hitFlag, uint8_t queueHeld);
    virtual void EndTargeting();

    // Input through the host: false while unbound; otherwise queues Execute for the first hot
    // key the event presses (one per event) and returns OnInput. A hot key alone consumes
    // nothing.
    bool HandleInput(const Plat::InputEvent* event);

    // State
    BindingHost* GetHost() const { return m_host; }
    bool IsBound() const { return m_bound; }
    int32_t GetPanelSlot() const { return m_panelSlot; }
    // Set by the creator; forgets a resolved movie.
    void SetPanelSlot(int32_t slot);
    int32_t GetMovieId() const { return m_movieId; }
    const std::vector<BindingHotkey>& GetHotkeys() const { return m_hotkeys; }
    Dictionary::Key GetCursorKey() const { return m_cursorKey; }
    void SetCursorKey(Dictionary::Key key) { m_cursorKey = key; }

    // Whether a widget's press or release came from the movie itself (its argument is empty or
    // the widget's own clip path) rather than carrying an argument of its own; widget handlers
    // act only on these.
    static bool IsMovieEvent(const SFWidget* widget, const char* argument);

protected:
    // Widget lookups in the binding's panel: false, `out` untouched, for a null key, an
    // unresolved slot, a missing movie or widget; a widget of another class sets `out` null.
    // On success `out` is the widget, bound to this binding (enabled, shown).
    bool FindWidget(Dictionary::Key path, SFWidget*& out);
    bool FindButton(Dictionary::Key path, SFButton*& out);
    bool FindText(Dictionary::Key path, SFText*& out);
    bool FindImage(Dictionary::Key path, SFImage*& out);
    // Any widget class, as the four above.
    template <class Widget>
    bool FindWidgetAs(Dictionary::Key path, Widget*& out);
    // Releases a widget this binding holds and nulls the pointer; nothing for null.
    template <class Widget>
    void ReleaseWidget(Widget*& widget);

    // Exactly one hot key, filled by key-binding name; an unknown name leaves it at no key.
    void SetHotkey(const char* name);
    // Appends a hot key at no key, filled by name when one is given.
    void AppendHotkey(const char* name = nullptr);
    // The first hot key, or a shared entry with no key when there is none.
    const BindingHotkey& GetPrimaryHotkey() const;

    // The binding's panel movie: the slot resolved when needed; null while it has none.
    SFMovie* ResolveMovie();

private:
    friend class BindingHost;

    // The widget of the path in the binding's panel, not yet bound.
    bool LookUpWidget(Dictionary::Key path, SFWidget*& widget);
    void BindAnyWidget(SFWidget* widget);
    void ReleaseAnyWidget(SFWidget* widget);
    bool FillHotkey(BindingHotkey& hotkey, const char* name) const;

    BindingHost* m_host;
    bool m_bound = false;  // only the host's activity pass changes it
    int32_t m_panelSlot = kNoPanel;
    int32_t m_movieId = 0;  // 0 until resolved
    std::vector<BindingHotkey> m_hotkeys;
    Dictionary::Key m_cursorKey;
};

template <class Widget>
bool Binding::FindWidgetAs(Dictionary::Key path, Widget*& out)
{
    SFWidget* widget = nullptr;
    if (!LookUpWidget(path, widget))
    {
        return false;
    }
    Widget* typed = dynamic_cast<Widget*>(widget);
    if (typed == nullptr)
    {
        out = nullptr;
        return false;
    }
    BindAnyWidget(typed);
    out = typed;
    return true;
}

template <class Widget>
void Binding::ReleaseWidget(Widget*& widget)
{
    if (widget != nullptr)
    {
        ReleaseAnyWidget(widget);
        widget = nullptr;
    }
}
