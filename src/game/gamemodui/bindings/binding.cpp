/*
 * Supplies the default behaviour of HUD bindings and the shared steps beneath them: matching hot
 * keys, resolving a panel slot to its movie, and finding, binding and releasing widgets. A widget
 * lookup runs from the slot through a cached movie id to the movie and then to the widget, and any
 * step may fail without an error beyond a false result. Hot keys are filled by name through the
 * host's input binder, and a press is handed back to the host, which queues the action.
 */
#include "game/gamemodui/bindings/binding.h"

#include <cstring>

#include "engine/corvane/squad/squad.h"
#include "engine/platform/keynames.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/modinputbinder.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfimage.h"
#include "game/scaleform/sfmovie.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/sftext.h"
#include "game/scaleform/sfwidget.h"

BindingHotkey::BindingHotkey() : combo(ModInputBinder::EmptyCombo()) {}

void BindingHotkey::Reset()
{
    combo = ModInputBinder::EmptyCombo();
    displayText.clear();
}

const SquadUIExtInfo* GetSquadUIExtInfo(const Squad* squad)
{
    return squad != nullptr ? GetSquadUIExtInfoOrNull(squad->GetBlueprint()) : nullptr;
}

Binding::~Binding() = default;

void Binding::Precache() {}

void Binding::RefreshHotkeys() {}

bool Binding::IsActive(const BindingUpdateContext& /*context*/)
{
    return true;
}

bool Binding::Bind()
{
    return true;
}

void Binding::Unbind()
{
    // Only the binding that is targeting now may cancel; without the test, unbinding one button
    // would end another's targeting.
    if (m_host != nullptr && m_host->GetTargetingBinding() == this)
    {
        m_host->CancelTargeting();
    }
}

void Binding::Update(const BindingUpdateContext& /*context*/) {}

void Binding::Advance(float /*seconds*/) {}

void Binding::Execute(const BindingUpdateContext& /*context*/) {}

void Binding::OnWidgetPressed(const BindingUpdateContext& /*context*/, int32_t /*argument*/) {}

bool Binding::OnInput(const Plat::InputEvent* /*event*/)
{
    return false;
}

void Binding::BeginTargeting() {}

void Binding::UpdateTargetCursor(const BindingUpdateContext& /*context*/) {}

bool Binding::OnTargetPicked(const BindingUpdateContext& /*context*/, const BindingPick* /*pick*/,
                             uint32_t /*entityId*/, uint8_t /*hitFlag*/, uint8_t /*queueHeld*/)
{
    return true;
}

void Binding::EndTargeting() {}

bool Binding::HandleInput(const Plat::InputEvent* event)
{
    if (!m_bound || event == nullptr)
    {
        return false;
    }
    for (const BindingHotkey& hotkey : m_hotkeys)
    {
        // Entries at no key are skipped before the event is compared. The first match ends the
        // loop, so two hot keys on the same combination still queue one Execute.
        if (hotkey.IsSet() && Plat::Input::IsComboKeyPressed(hotkey.combo, *event))
        {
            if (m_host != nullptr)
            {
                m_host->QueueExecute(this);
            }
            break;
        }
    }
    // Reached after a hot key match too: the match consumes nothing, and OnInput alone decides the
    // result.
    return OnInput(event);
}

void Binding::SetPanelSlot(int32_t slot)
{
    m_panelSlot = slot;
    // The cached id belongs to the former slot; 0 makes the next lookup resolve the new one.
    m_movieId = 0;
}

bool Binding::IsMovieEvent(const SFWidget* widget, const char* argument)
{
    if (argument == nullptr || argument[0] == '\0')
    {
        return true;
    }
    return widget != nullptr && widget->GetClipPath() == argument;
}

SFMovie* Binding::ResolveMovie()
{
    SFMovieManager* manager = SFMovieManager::Instance();
    if (manager == nullptr)
    {
        return nullptr;
    }
    if (m_movieId > 0)
    {
        // The cached id is tested at each lookup because the movie behind it can go away between
        // two calls.
        if (SFMovie* movie = manager->FindMovie(m_movieId))
        {
            return movie;
        }
        // The panel went (and may have come back under a new id): resolve the slot again.
        m_movieId = 0;
    }
    const int32_t id = GetPanelMovieID(m_panelSlot);
    if (id <= 0)
    {
        return nullptr;  // not cached: the slot is tried again at the next lookup
    }
    m_movieId = id;
    // This may still be null with the id now cached. The next call then fails the cached test,
    // clears the id and resolves the slot again.
    return manager->FindMovie(id);
}

bool Binding::LookUpWidget(Dictionary::Key path, SFWidget*& widget)
{
    if (!path.IsValid())
    {
        return false;
    }
    SFMovie* movie = ResolveMovie();
    if (movie == nullptr)
    {
        return false;
    }
    // A failed search writes null here, which is why FindWidget and FindWidgetAs pass a local
    // pointer and not the caller's.
    widget = movie->FindWidgetByKey(path);
    return widget != nullptr;
}

void Binding::BindAnyWidget(SFWidget* widget)
{
    widget->Bind(this);
}

void Binding::ReleaseAnyWidget(SFWidget* widget)
{
    widget->Unbind(this);
}

bool Binding::FindWidget(Dictionary::Key path, SFWidget*& out)
{
    SFWidget* widget = nullptr;
    if (!LookUpWidget(path, widget))
    {
        return false;
    }
    BindAnyWidget(widget);
    out = widget;
    return true;
}

bool Binding::FindButton(Dictionary::Key path, SFButton*& out)
{
    return FindWidgetAs(path, out);
}

bool Binding::FindText(Dictionary::Key path, SFText*& out)
{
    return FindWidgetAs(path, out);
}

bool Binding::FindImage(Dictionary::Key path, SFImage*& out)
{
    return FindWidgetAs(path, out);
}

bool Binding::FillHotkey(BindingHotkey& hotkey, const char* name) const
{
    // Cleared before the checks, so a name that is not found cannot leave the former key working.
    hotkey.Reset();
    const ModInputBinder* binder = m_host != nullptr ? m_host->GetInputBinder() : nullptr;
    if (binder == nullptr || name == nullptr || name[0] == '\0')
    {
        return false;
    }
    ModInputBinder::KeyBinding found;
    if (!binder->FindKey(name, found))
    {
        return false;
    }
    hotkey.combo = found.combo;
    hotkey.displayText = found.displayName;
    return true;
}

void Binding::SetHotkey(const char* name)
{
    // Keeps one entry whatever the list held before: extra keys are dropped and an empty list
    // gains one.
    m_hotkeys.resize(1);
    FillHotkey(m_hotkeys.front(), name);
}

void Binding::AppendHotkey(const char* name)
{
    // The entry stays even when no key is found for the name, so positions in the list follow the
    // order of the calls.
    m_hotkeys.emplace_back();
    if (name != nullptr)
    {
        FillHotkey(m_hotkeys.back(), name);
    }
}

const BindingHotkey& Binding::GetPrimaryHotkey() const
{
    // Shared by bindings without hot keys, so the returned reference stays valid. A reference to a
    // real first entry lasts only until the list is next resized.
    static const BindingHotkey kNoHotkey;
    return m_hotkeys.empty() ? kNoHotkey : m_hotkeys.front();
}
