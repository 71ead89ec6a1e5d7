#pragma once

// Who gets a mouse or key event aimed at the 3D world: the camera, the drag box, the modal
// command's target pick, the default order (right click) or direct control; and the pause key.
// The world view's movie hands it every event no HUD movie took (HandleInput).
//
// Modes: 0 idle, 1 camera, 2 drag box, 3 and 4 the modal command's target pick, 5 the default
// order being pressed or dragged, 6 direct control. The input flags say which of them may take
// events: bit 1 the camera, 2 the drag box, 4 the target pick, 8 the default order, 0x10 direct
// control (whose events follow bits 2 and 4). The same bits name the modes CancelModes leaves.
//
// Main thread; the input flags are also changed by tasks of other parts of the interface and
// sit under a recursive lock.

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/math/vector.h"
#include "engine/platform/recursivemutex.h"
#include "game/gamemodui/bindings/worldviewcontext.h"
#include "game/gamemodui/uicreationcontext.h"

class BoxSelectSM;
class CommandRequestContext;
class DirectControlSM;
class NewSelectionCL;
class OrderDragSM;
class Player;
class TargetPickSM;
class UIEntity;
class UIWorld;
class WorldViewActionMap;
namespace Plat
{
struct InputEvent;
}

class WorldViewSM
{
public:
    enum Mode : int32_t
    {
        kModeIdle = 0,
        kModeCamera = 1,
        kModeDragSelect = 2,
        kModeTargeting = 3,
        kModeTargetingCamera = 4,
        kModeOrder = 5,
        kModeDirectControl = 6,
    };
    enum InputFlag : int32_t
    {
        kInputCamera = 1,
        kInputDragSelect = 2,
        kInputTargeting = 4,
        kInputOrder = 8,
        kInputDirectControl = 0x10,
        kInputAll = -1,
    };
    // The key sets of the game UI's key table the world view asks: global keys, and the pause.
    static constexpr int32_t kGlobalKeySet = 1000;
    static constexpr int32_t kPauseKeySet = 1001;
    // The menu key, never global through the pause set.
    static constexpr int32_t kMenuKey = 153;

    using PickCallback = std::function<bool(const Math::Vector3f&, UIEntity*, bool)>;

    // `services` carries the selection, the request context, the worlds and the player; the
    // state machine fills in its own action map and LeaveModes. Nothing is owned.
    WorldViewSM(const WorldViewContext& services, const UICreationContext& context);
    virtual ~WorldViewSM();
    WorldViewSM(const WorldViewSM&) = delete;
    WorldViewSM& operator=(const WorldViewSM&) = delete;

    // Every world event; true when consumed.
    bool HandleInput(const Plat::InputEvent& event);
    // Flags 0 do nothing. Enabling ors the flags in (the cursor shown when none were set);
    // disabling leaves their modes, clears them and hides the cursor when none remain.
    void SetInputFlags(bool enable, int32_t flags);
    int32_t GetInputFlags() const;
    void SetInputFlagsRaw(int32_t flags);
    // Leaves the modes of the given bits.
    void CancelModes(int32_t flags);
    void LeaveModes(int32_t flags) { CancelModes(flags); }
    // A modal command became current: every mode left, mode 3, the two callbacks stored and
    // the target pick armed.
    void StartOrderMode(std::function<void()> cancel, PickCallback pick);
    void BeginTargeting(std::function<void()> cancel, PickCallback pick)
    {
        StartOrderMode(std::move(cancel), std::move(pick));
    }
    // Targeting ended by its owner: the pick inactive, mode 0.
    void EndTargeting();
    // Per frame while the world view is attached: the drag box (modes 0 and 2) and the default
    // order follow the pointer.
    void UpdateFrame();

    int32_t GetMode() const { return m_mode; }
    void SetMode(int32_t mode) { m_mode = mode; }
    bool IsAttached() const { return m_attached; }
    void SetAttached(bool attached) { m_attached = attached; }

    BoxSelectSM& GetBoxSelect() { return *m_boxSelect; }
    OrderDragSM& GetOrderDrag() { return *m_orderDrag; }
    TargetPickSM& GetTargetPick() { return *m_targetPick; }
    DirectControlSM& GetDirectControl() { return *m_directControl; }
    const WorldViewActionMap& GetActions() const { return *m_actions; }
    // What the sub-machines reach (the minimap's orders use the same).
    const WorldViewContext& GetServices() const { return m_services; }
    // How often the pause key toggled the pause (the pause handling's trace count).
    int32_t GetPauseToggleCount() const { return m_pauseToggles; }

private:
    bool IsBoundKey(int32_t set, const Plat::InputEvent& event) const;
    bool OfferCamera(const Plat::InputEvent& event);
    void StopCameraMovement();
    // Mode 0's chain after the camera: the order, direct control, the drag box.
    bool OfferIdleTools(const Plat::InputEvent& event, bool global);
    bool HandlePause(const Plat::InputEvent& event);
    void LeaveMode(int32_t mode);

    UICreationContext m_context;
    Player* m_player;
    int32_t m_mode = kModeIdle;
    bool m_attached = false;
    mutable Plat::RecursiveMutex m_flagsMutex;
    int32_t m_inputFlags = kInputAll;
    int32_t m_pauseToggles = 0;

    std::unique_ptr<WorldViewActionMap> m_actions;
    WorldViewContext m_services;
    // The selection-event record: what StartOrderMode stores for the target pick.
    TargetingCallbacks m_targeting;
    std::unique_ptr<BoxSelectSM> m_boxSelect;
    std::unique_ptr<TargetPickSM> m_targetPick;
    std::unique_ptr<OrderDragSM> m_orderDrag;
    std::unique_ptr<DirectControlSM> m_directControl;
};
