#pragma once

// A capturable point (entity extension 11, on entities whose blueprint has
// "strategic_point_ext"). Squads that capture it (added and taken away by their
// SquadCaptureExt) move its capture progress each step; when the progress reaches the
// blueprint's "capture_time" the point passes to the capturers' game team, whose player then
// owns the point entity. An enemy squad at an owned point makes it revert first; a point left
// alone cools down back to its earlier state. Also the add-on structures built onto it, which
// the construction checks ask of it.
//
// The owner team is the game team of the point entity's owner (the neutral team without one).
// Only the first capturer's rate counts: two squads of one team capture no faster than one.
// Saved in folder "STPX".
//
// A capture runs the blueprint's "captured_actions" on the point (at its placement when it was
// captured before); they stop when the point is lost. Structures tied to the point (its
// add-ons) count as its constructions while they are built: a point with one cannot be taken
// from its owner. Once finished they secure it (state Secured, the "secured_actions"); when the
// last of them is gone the point is back to Captured.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/controller/entityextension.h"
#include "engine/corvane/controller/modevent.h"
#include "game/gamemod/simulation/actions/core/actionupdater.h"
#include "game/gamemod/simulation/extensions/extensionentry.h"
#include "game/gamemod/simulation/player/strategicpointrecord.h"

class Player;
class PropertyBagGroup;
class Squad;
class SquadCaptureExt;

class StrategicPointExt : public EntityExtension,
                          public ModEventObserver,
                          public StrategicPointRecord
{
public:
    enum CaptureState : int32_t
    {
        CS_Invalid = 0,
        CS_Uncaptured = 1,
        CS_BeingCaptured = 2,
        CS_Captured = 3,
        CS_CoolingDown = 4,
        CS_Reverting = 5,
        CS_RevertingCooldown = 6,
        CS_Secured = 7,
    };
    // The kinds of GE_StrategicPointChanged.
    enum ChangeKind : int32_t
    {
        CK_Captured = 0,
        CK_Reverting = 1,
        CK_Secured = 2,
        CK_LostByOwner = 3,
        CK_WonByCapturer = 4,
    };

    explicit StrategicPointExt(EntityController& controller);
    ~StrategicPointExt() override;
    static std::unique_ptr<Extension> Make(EntityController& controller,
                                           const EntityExtensionEntry& entry);

    // Extension
    int32_t GetExtensionID() const override;
    const char* GetName() const override { return "StrategicPointExt"; }
    // Created (10): owned by a player of the match it starts captured, else uncaptured; the
    // step (4); killed (2): back to uncaptured. Placed in the world it observes its own
    // structure notices (a point built as a structure), removed it stops.
    void OnEvent(const SimEvent& event) override;
    // The point itself finished as a structure: an owned point that is not Captured is
    // captured for its owner's team.
    void OnModEvent(const ModEvent& event) override;
    std::string GetDebugString() const override;
    // The base's entries, then "Type: StrategicPointExt": "Listen for Start Actions",
    // "CapState", one "SquadCappingID" per capturer, "TeamCapping", "CapProgress",
    // "UpgradeProgress".
    void GetSyncToken(CRCBlock& block) const override;
    uint32_t GetSaveVersion() const override { return kSaveVersion; }
    void SaveExt(fs::Chunky& chunky) const override;
    bool LoadExt(fs::Chunky& chunky, uint32_t version) override;

    // Capture state (CS_Invalid until the point is set up).
    int32_t GetCaptureState() const { return m_captureState; }
    void SetCaptureState(int32_t state) { m_captureState = state; }

    // Capturers
    // False unless CanCapture (false, the squad's owner) or when the owner has no real team;
    // true for a squad already capturing. The first capturer starts the capture of an unowned
    // point, or makes an owned one revert (GE_StrategicPointChanged, CK_Reverting).
    bool AddCapturer(Squad& squad);
    // The last capturer leaving sends GE_CapturerLeft (a member still conscious) or
    // GE_CapturerLost, and the point cools down.
    void RemoveCapturer(const Squad& squad);
    bool HasCapturers() const { return !m_capturers.empty(); }
    bool IsCapturer(const Squad& squad) const;
    // The capturing squads' ids, in arrival order.
    const std::vector<uint32_t>& GetCapturerIDs() const { return m_capturers; }
    // The game team of the capturers; the neutral team when none.
    int32_t GetTeamCapping() const { return m_teamCapping; }

    // Capture rules
    // Whether the player may capture the point in its current state (see the .cpp).
    bool CanCapture(bool force, const Player* player) const;
    // Not under construction and not destroyed; then `force`, else entity modifier 36.
    bool IsCapturable(bool force) const;
    // CanCapture for the squad's owner in states 1 to 6, and its capture bag lets it capture
    // (states 3, 5, 6: "can_uncapture"; the others "can_capture"; no bag: false).
    bool CanSquadCapture(const Squad& squad) const;
    // The point's "strategic_point_ext" lets squads of the blueprint capture it.
    static bool AllowsSquadBlueprint(const Entity& point, const PropertyBagGroup* squadBlueprint);
    // The point exists and takes the capture of the extension's squad (AllowsSquadBlueprint).
    static bool AcceptsCaptureType(const Entity* point, const SquadCaptureExt* capture);

    // Progress and ownership
    float GetCaptureProgress() const { return m_captureProgress; }
    // Progress over "capture_time", within 0 .. 1.
    float GetProgressFraction() const;
    int32_t GetTicksLeft() const;
    // The game team of the point entity's owner; the neutral team without owner.
    int32_t GetOwnerTeam() const;
    // Captured for the team at once (a player without a real team is refused with a trace).
    void InstantCapture(const Player* player);
    // Cooling down from here, the owner dropped (its team remembered as the capturing team,
    // the progress at 0.99 of where it stood).
    void ForceCooldown();
    // Neutral at once: uncaptured, no capturers, no owner, no progress.
    void ResetToUncaptured();
    // The owner's game team changed: its other players drop the point from their lists, then
    // every player of the team lists it. Nothing for an owner of no real team.
    void ShareWithTeam();

    // Add-ons: structures attached to the point, kept by id; one that is gone no longer counts.
    void AddAddon(const Entity& structure);
    const std::vector<uint32_t>& GetAddonIDs() const override { return m_addons; }
    size_t CountAddons() const;
    // True when the blueprint's `maximum_addon_structures` is 0 or less, or the point holds
    // fewer add-ons.
    bool CanAddAddon() const;
    // Structures on the point, kept by id; one that is gone no longer counts. A structure tied
    // to the point is an add-on and one of its constructions; the step moves each finished
    // construction to the structures that secure the point.
    void AddStructure(const Entity& structure);
    bool HasConstructions() const;
    bool HasSecureEntities() const;
    // The structures securing the point and those still being built, in the order they came.
    const std::vector<uint32_t>& GetSecureEntityIDs() const { return m_secureEntities; }
    const std::vector<uint32_t>& GetConstructionIDs() const { return m_constructions; }
    // While Captured, how far the first construction is built (1 once a structure secures it).
    float GetUpgradeProgress() const { return m_upgradeProgress; }

private:
    static constexpr uint32_t kSaveVersion = 2004;
    // The extension's version while it saved nothing, and while it saved the capture alone
    // (its "STPD" chunk without the folder and the structures).
    static constexpr uint32_t kVersionWithoutCapture = 1;
    static constexpr uint32_t kVersionWithoutStructures = 2003;
    static constexpr uint32_t kFolderVersion = 2002;
    static constexpr uint32_t kCaptureVersion = 2003;
    static constexpr uint32_t kStructuresVersion = 1;

    // The running actions, the capture state's step while the point is capturable, then the
    // animation of a changed state.
    void Step();
    void StepCaptureState();
    // The blueprint's state machine takes the captured, secured or uncaptured state when the
    // capture state changed since it was last set (and on the first step after a load).
    void AnimateCaptureState();
    // The decorator's "captured_friendly_state" when the owner or the first capturer's owner
    // changed since it was last set (and on the first step after a load): the owner's (else
    // the capturer's) team in free-for-all games, else friend or enemy as the viewer sees it.
    void AnimateFriendlyState();
    void SetOwnerTeam(int32_t team, bool force);
    void SetCaptured(int32_t team, bool force);
    void StartCapture();
    void SetProgress(float progress);
    // State Secured: upgrade progress 1, GE_StrategicPointChanged (CK_Secured), the secured
    // actions (at the next placement when the point is not in the world).
    void SetSecured();
    // Finished constructions join the securing structures (the first one secures the point);
    // structures that are gone drop out of both lists.
    void StepStructures();
    void SetUpgradeProgress(float progress);
    // The "STPD" chunk: read whole before anything changes.
    bool LoadCapture(fs::Chunky& chunky);
    // Stops the running actions and starts the captured (or secured) actions on the point.
    void RunStartActions(bool secured);
    // Drops capturers from the front whose bag forbids the capture (`uncapture`: reverting);
    // squads without the bag stay. The first capturer left, or null.
    Squad* FirstAllowedCapturer(bool uncapture);
    Squad* FindCapturer(size_t index) const;
    int32_t CaptureTicks() const;
    int32_t UncaptureTicks() const;
    void SendChanged(int32_t kind, const Player* player, uint32_t squad) const;

    int32_t m_captureState = CS_Invalid;
    bool m_listenForStartActions = false;      // the start actions run at the next placement
    int32_t m_lastAnimatedState = CS_Invalid;  // not saved
    std::vector<uint32_t> m_capturers;         // squad ids, in arrival order
    int32_t m_teamCapping;
    float m_captureProgress = 0.0f;  // in ticks of capture, 0 .. capture_time
    float m_upgradeProgress = 0.0f;
    std::vector<uint32_t> m_addons;
    std::vector<uint32_t> m_secureEntities;  // finished structures on the point
    std::vector<uint32_t> m_constructions;   // structures on the point still being built
    bool m_observingStructure = false;       // not saved: placement attaches again
    // What "captured_friendly_state" was last set for (not saved: a load sets it again).
    bool m_friendlyStateSet = false;
    uint32_t m_friendlyStateOwner = 0;
    uint32_t m_friendlyStateCapturer = 0;
    ActionUpdater m_runningActions;  // the captured or secured actions' running states
};

// The entity's StrategicPointExt, or null (null entity, no controller, no extension).
const StrategicPointExt* GetEntityStrategicPointExt(const Entity* entity);
StrategicPointExt* GetEntityStrategicPointExt(Entity* entity);
