/*
 * Routes world view input to the camera and the selection, targeting, order and direct control
 * tools, in an order set by the current mode, until one of them consumes the event. In idle, a
 * tool that is active after taking an event claims the mode, and the mode falls back to idle once
 * that tool turns inactive. Input flags under a mutex decide which tools may be offered an event,
 * and taking flags away also cancels the modes tied to them. Pause comes last and sees just the
 * events that nothing else consumed.
 */
#include "game/gamemodui/worldviewsm.h"

#include <mutex>

#include "engine/corvane/player.h"
#include "engine/debug/trace.h"
#include "engine/platform/input.h"
#include "game/gameengine/ui/camerainterface.h"
#include "game/gamemodui/bindings/boxselectsm.h"
#include "game/gamemodui/bindings/directcontrolsm.h"
#include "game/gamemodui/bindings/orderdragsm.h"
#include "game/gamemodui/bindings/targetpicksm.h"
#include "game/gamemodui/bindings/worldviewactionmap.h"
#include "game/gamemodui/newselectioncl.h"
#include "game/gamemodui/uiinterface.h"

WorldViewSM::WorldViewSM(const WorldViewContext& services, const UICreationContext& context)
    : m_context(context),
      m_player(services.localPlayer),
      m_actions(std::make_unique<WorldViewActionMap>(context.gameUI)),
      m_services(services)
{
    // The action map and the callback go into m_services before the tools are built from it, so
    // both are in place when the tool constructors run.
    m_services.actions = m_actions.get();
    m_services.leaveModes = [this](int32_t flags) { LeaveModes(flags); };
    m_targeting.selection = services.selection;
    m_boxSelect = std::make_unique<BoxSelectSM>(m_services);
    m_targetPick = std::make_unique<TargetPickSM>(m_services, m_targeting);
    m_orderDrag = std::make_unique<OrderDragSM>(m_services);
    m_directControl = std::make_unique<DirectControlSM>(m_services);
}

// Defined here, where the tool headers are included, because std::unique_ptr needs complete types
// to delete what it owns.
WorldViewSM::~WorldViewSM() = default;

// Without a game UI no key matches, so no event counts as global and the pause key does nothing.
bool WorldViewSM::IsBoundKey(int32_t set, const Plat::InputEvent& event) const
{
    const UIInterface* gameUI = m_context.gameUI;
    return gameUI != nullptr && gameUI->KeyEventMatchesBinding(set, event);
}

bool WorldViewSM::OfferCamera(const Plat::InputEvent& event)
{
    return m_context.camera != nullptr && m_context.camera->HandleCameraInput(event);
}

void WorldViewSM::StopCameraMovement()
{
    if (m_context.camera != nullptr)
    {
        m_context.camera->StopCameraMovement();
    }
}

int32_t WorldViewSM::GetInputFlags() const
{
    std::lock_guard<Plat::RecursiveMutex> lock(m_flagsMutex);
    return m_inputFlags;
}

// Stores the flags alone: unlike SetInputFlags it cancels no mode and leaves the cursor as it is.
void WorldViewSM::SetInputFlagsRaw(int32_t flags)
{
    std::lock_guard<Plat::RecursiveMutex> lock(m_flagsMutex);
    m_inputFlags = flags;
}

bool WorldViewSM::HandleInput(const Plat::InputEvent& event)
{
    // Picks under the pointer answer for where this event happened, not where the last frame
    // left the pointer.
    if (event.device == Plat::InputDevice_Mouse && m_services.selection != nullptr)
    {
        m_services.selection->SetPointer({event.x, event.y});
    }
    // A global key passes the flag checks even with all flags clear. The menu key is kept from
    // counting as global through the pause set, though HandlePause still tests it against that
    // set.
    const bool global =
        IsBoundKey(kGlobalKeySet, event) ||
        (static_cast<int32_t>(event.key) != kMenuKey && IsBoundKey(kPauseKeySet, event));
    const int32_t flags = GetInputFlags();
    const bool cameraEligible = (flags & kInputCamera) != 0 || global;
    const bool dragEligible = (flags & kInputDragSelect) != 0 || global;
    const bool targetingEligible = (flags & kInputTargeting) != 0 || global;

    bool consumed = false;
    switch (m_mode)
    {
        case kModeIdle:
            // The tools are offered the event only if the camera was not eligible or declined it.
            consumed = (cameraEligible && OfferCamera(event)) || OfferIdleTools(event, global);
            break;
        case kModeCamera:
            if (cameraEligible && OfferCamera(event))
            {
                m_mode = kModeIdle;
                consumed = true;
            }
            else if (dragEligible && m_boxSelect->OnInput(event))
            {
                // The box can consume an event without starting a drag; the mode then stays as it
                // was.
                if (m_boxSelect->IsActive())
                {
                    m_mode = kModeDragSelect;
                }
                consumed = true;
            }
            break;
        case kModeDragSelect:
            // The drag box alone: the camera does not see the events of a drag.
            if (m_boxSelect->OnInput(event))
            {
                if (!m_boxSelect->IsActive())
                {
                    m_mode = kModeIdle;
                }
            }
            // Consumed even when the box declines the event, so releasing the pause key during a
            // drag does not toggle pause.
            consumed = true;
            break;
        case kModeTargeting:
            if (cameraEligible && OfferCamera(event))
            {
                consumed = true;
            }
            else if (targetingEligible && m_targetPick->OnInput(event))
            {
                if (!m_targetPick->IsActive())
                {
                    m_mode = kModeIdle;
                }
                consumed = true;
            }
            break;
        case kModeTargetingCamera:
            // Lasts for one event: targeting resumes whether or not the camera takes it, and the
            // target picker is not offered this one.
            m_mode = kModeTargeting;
            consumed = cameraEligible && OfferCamera(event);
            break;
        case kModeOrder:
            // No flag check here: eligibility was tested on entry from idle, and clearing
            // kInputOrder ends the mode through CancelModes.
            if (m_orderDrag->OnInput(event))
            {
                if (!m_orderDrag->IsActive())
                {
                    m_mode = kModeIdle;
                }
                consumed = true;
            }
            break;
        case kModeDirectControl:
            if (m_directControl->OnInput(event))
            {
                if (!m_directControl->IsActive())
                {
                    m_mode = kModeIdle;
                }
                consumed = true;
            }
            break;
        default:
            break;
    }
    return consumed || HandlePause(event);
}

// Order drag comes first, then direct control, then the box; the first to consume the event ends
// the search. For direct control either of its two flags is enough.
bool WorldViewSM::OfferIdleTools(const Plat::InputEvent& event, bool global)
{
    const int32_t flags = GetInputFlags();
    const bool orderEligible = (flags & kInputOrder) != 0 || global;
    const bool directEligible = (flags & (kInputDragSelect | kInputTargeting)) != 0 || global;
    const bool dragEligible = (flags & kInputDragSelect) != 0 || global;
    if (orderEligible && m_orderDrag->OnInput(event))
    {
        if (m_orderDrag->IsActive())
        {
            // The camera is offered no events in order mode, so movement already under way is
            // stopped on entry.
            StopCameraMovement();
            m_mode = kModeOrder;
        }
        return true;
    }
    if (directEligible && m_directControl->OnInput(event))
    {
        if (m_directControl->IsActive())
        {
            m_mode = kModeDirectControl;
        }
        return true;
    }
    if (dragEligible && m_boxSelect->OnInput(event))
    {
        if (m_boxSelect->IsActive())
        {
            m_mode = kModeDragSelect;
        }
        return true;
    }
    return false;
}

// Acts on release, so holding the key down does not toggle repeatedly.
bool WorldViewSM::HandlePause(const Plat::InputEvent& event)
{
    if (event.type != Plat::InputEvent_KeyRelease || !IsBoundKey(kPauseKeySet, event))
    {
        return false;
    }
    UIInterface* gameUI = m_context.gameUI;
    // Here the key is consumed without effect, as when the player is out of the game or loading is
    // in progress. A null player does not block pausing.
    if ((m_player != nullptr && m_player->IsOutOfGame()) || gameUI == nullptr ||
        gameUI->IsLoading())
    {
        return true;
    }
    const bool paused = gameUI->IsPaused();
    dbTracef("WorldViewSM::ProcessWVEvents - setting pause to %d", paused ? 0 : 1);
    ++m_pauseToggles;
    if (paused)
    {
        gameUI->RequestUnpause(true);
    }
    else
    {
        gameUI->RequestPause(true, 1);
    }
    return true;
}

// The cursor is shown when the flags go from none to some and hidden when the last one is cleared.
// The lock is held throughout, cancelling included, so the old value stays valid until the new one
// is written.
void WorldViewSM::SetInputFlags(bool enable, int32_t flags)
{
    if (flags == 0)
    {
        return;
    }
    std::lock_guard<Plat::RecursiveMutex> lock(m_flagsMutex);
    const int32_t old = m_inputFlags;
    if (enable)
    {
        m_inputFlags = old | flags;
        if (old == 0)
        {
            Plat::Input::ShowCursor(true);
        }
        return;
    }
    CancelModes(flags);
    m_inputFlags = old & ~flags;
    // With only kInputCamera set, clearing it gives 0 and hides the cursor; clearing it again
    // finds old already 0 and makes no second hide call.
    if (m_inputFlags == 0 && m_inputFlags != old)
    {
        Plat::Input::ShowCursor(false);
    }
}

// Does nothing if another mode is current, so cancelling one tool cannot end another's mode.
void WorldViewSM::LeaveMode(int32_t mode)
{
    if (m_mode == mode)
    {
        m_mode = kModeIdle;
    }
}

void WorldViewSM::CancelModes(int32_t flags)
{
    if ((flags & kInputCamera) != 0)
    {
        LeaveMode(kModeCamera);
    }
    if ((flags & kInputDragSelect) != 0)
    {
        // Read before EndDrag, which may change the state; the preview and the frozen cursor need
        // undoing only if a drag was running.
        const bool dragging = m_boxSelect->GetState() == 2;
        m_boxSelect->EndDrag();
        if (dragging)
        {
            if (m_services.selection != nullptr)
            {
                m_services.selection->ClearPreview();
            }
            Plat::Input::UnfreezeCursor();
        }
        LeaveMode(kModeDragSelect);
    }
    if ((flags & kInputTargeting) != 0)
    {
        m_targetPick->SetActive(false);
        LeaveMode(kModeTargeting);
        LeaveMode(kModeTargetingCamera);
    }
    if ((flags & kInputOrder) != 0)
    {
        m_orderDrag->End();
        LeaveMode(kModeOrder);
    }
    if ((flags & kInputDirectControl) != 0)
    {
        LeaveMode(kModeDirectControl);
    }
}

// The cancel must come first, since cancelling targeting would switch the picker off again. The
// callbacks are stored before the picker is activated. Input flags are not raised here: without
// kInputTargeting only global keys reach the picker.
void WorldViewSM::StartOrderMode(std::function<void()> cancel, PickCallback pick)
{
    CancelModes(kInputAll);
    m_mode = kModeTargeting;
    m_targeting.cancel = std::move(cancel);
    m_targeting.pick = std::move(pick);
    m_targetPick->SetActive(true);
}

// Goes to idle from whatever mode is current, unlike LeaveMode.
void WorldViewSM::EndTargeting()
{
    m_targetPick->SetActive(false);
    m_mode = kModeIdle;
}

void WorldViewSM::UpdateFrame()
{
    if (!m_attached)
    {
        return;
    }
    // The box is updated only while it is dragging or could start from idle; the order drag is
    // updated in every mode.
    if (m_mode == kModeIdle || m_mode == kModeDragSelect)
    {
        m_boxSelect->Update();
    }
    m_orderDrag->Update();
}
