#pragma once

// The minimap's binding: it ties the minimap panel (MiniMapPanel, panel slot 5) to the match.
// Every frame it refills the minimap scene's blip set with one blip per visible entity of
// interest (points, buildings, holds, retreat targets) and one per visible squad, each of a
// kind that chooses its picture and in a colour that tells whose it is; selected squads are
// white. Its three buttons, ping, defend and rally point (and the key "ping"), start a target
// pick whose point becomes a ping sent to every player of the local player's team (the player
// command 94 with the ping record) or the rally point of the local player's headquarters. On
// the map a left click while any binding targets is that binding's pick, and a right click gives
// the selection's default order at the clicked point through the order queue.
//
// What the blips need to know of an entity or squad is gathered into small records first, by
// the game's reader (MiniMapWorldReader) or a test's, so that the kind and colour rules work on
// those alone. Main thread.

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/math/vector.h"
#include "engine/util/dictionary.h"
#include "game/gamemodui/bindings/binding.h"
#include "game/gamemodui/bindings/bindingdefendpingbutton.h"

class BindingUpdateContext;
class MiniMapBlipSet;
class MiniMapPanel;
class ModPlayer;
class Player;
class SFButton;
class SFWidget;

// The blip kinds: indexes into the blip set's picture table.
namespace MiniMapBlipKinds
{
inline constexpr int32_t kNone = -1;
inline constexpr int32_t kVictoryPoint = 0;
inline constexpr int32_t kRequisition = 1;
inline constexpr int32_t kPower = 2;
inline constexpr int32_t kSquad = 3;
inline constexpr int32_t kBoss = 4;
inline constexpr int32_t kBuilding = 5;
inline constexpr int32_t kHero = 6;
inline constexpr int32_t kHeroDown = 7;
inline constexpr int32_t kVehicle = 8;
inline constexpr int32_t kOwnHQ = 12;
inline constexpr int32_t kSharedHoldVyrmid = 13;
inline constexpr int32_t kSharedHoldQeshari = 14;
inline constexpr int32_t kCampaignTurret = 15;
inline constexpr int32_t kRetreatTarget = 16;
inline constexpr int32_t kCampaignPoint = 17;
inline constexpr int32_t kCampaignVictoryPoint = 18;
inline constexpr int32_t kCampaignFoundry = 19;
inline constexpr int32_t kCount = 20;
}  // namespace MiniMapBlipKinds

// What the blip rules know of one entity of the world that is spawned and alive and whose UI
// data lets it on the minimap.
struct MiniMapEntityFacts
{
    uint32_t id = 0;
    Math::Vector3f position;
    const Player* owner = nullptr;
    int32_t blipOverride = MiniMapBlipKinds::kNone;  // the UI data's "minimap_blip_override"
    bool shown = false;                              // the viewer sees it (its fog test)
    // Strategic point data
    bool strategicPoint = false;
    bool campaignPoint = false;                      // marked for campaigns
    int32_t campaignKind = MiniMapBlipKinds::kNone;  // the campaign mission's listed kind
    bool victoryPoint = false;
    int32_t resourceType = -1;     // the resource data's main resource; -1 without resource data
    bool viewerSidePoint = false;  // a point of the viewer's side (an ally, or the observer's)
    int32_t ownerTeamSlot = -1;    // the owner's game team; -1 without owner or team
    bool ownerEnemyOfViewer = false;
    // Without strategic point data
    bool ownHQ = false;  // the viewer's own headquarters, shown to it
    bool foundry = false;
    bool holdWithSquads = false;
    bool holdShown = false;           // the hold itself is shown to the viewer
    bool anyHeldMemberShown = false;  // a member of a held squad is shown to the viewer
    int32_t sharedHoldKind = MiniMapBlipKinds::kNone;  // 13 or 14 for a shown shared hold
    bool retreatTarget = false;                        // of type "retreat_target", shown
    bool structure = false;                            // shown, with health and construction data
    bool campaignTurret = false;                       // a shown "building" that is also a "turret"
};

// What the blip rules know of one squad the minimap shows.
struct MiniMapSquadFacts
{
    uint32_t id = 0;
    Math::Vector3f position;  // its first member's, else the origin
    const Player* owner = nullptr;
    int32_t kind = MiniMapBlipKinds::kNone;  // the squad UI data's minimap kind
    bool selected = false;
    bool memberDown = false;  // a member that makes the squad hunker lies unconscious
};

// Reads the facts of the match for the binding, and the colours. The game's reader looks at the
// context's world; tests give their own.
class MiniMapWorldReader
{
public:
    virtual ~MiniMapWorldReader() = default;

    virtual uint32_t GetGameType() const;
    virtual void CollectEntities(const BindingUpdateContext& context,
                                 std::vector<MiniMapEntityFacts>& out) const;
    virtual void CollectSquads(const BindingUpdateContext& context,
                               std::vector<MiniMapSquadFacts>& out) const;
    // The "map" colours of the UI tuning: of an owner as a viewer sees it, and of a colour
    // index (0 local, 1 ally, 2 enemy, 4 to 9 team0 to team5, any other neutral).
    virtual uint32_t GetMinimapColour(const Player* owner, const Player* viewer) const;
    virtual uint32_t GetMinimapColourByIndex(int32_t index) const;
};

class BindingMiniMap : public Binding, public BindingPingModeTarget
{
public:
    static constexpr int32_t kPanelSlot = 5;
    static constexpr int32_t kPingRallyPoint = 2;
    static constexpr int32_t kPingDefend = 3;
    static constexpr int32_t kPingTeam = 4;
    static constexpr int32_t kInitialPingMode = 7;
    static constexpr uint32_t kSelectedColour = 0xFFFFFFFFu;
    static constexpr int32_t kNoTeam = 10000;
    // The colour index a resource point gets before it was seen owned.
    static constexpr int32_t kUnseenColourIndex = 3;
    static constexpr const char* kPingSound = "ui/alerts/x_x_ui_map_ping";

    explicit BindingMiniMap(BindingHost* host);
    ~BindingMiniMap() override;

    // A reader of the test's (not owned; null restores the game's).
    void SetWorldReader(const MiniMapWorldReader* reader);
    // The panel to drive when there is no movie in panel slot 5 (tests); null looks it up.
    void SetPanel(MiniMapPanel* panel) { m_panelOverride = panel; }
    MiniMapPanel* GetPanel() const { return m_panel; }

    // Binding
    void RefreshHotkeys() override;
    bool Bind() override;
    // The buttons stay bound: the binding is always active.
    void Unbind() override {}
    void Update(const BindingUpdateContext& context) override;
    // The key "ping": a team ping picked on the map or in the world.
    void Execute(const BindingUpdateContext& context) override;
    bool OnInput(const Plat::InputEvent* event) override;
    bool OnTargetPicked(const BindingUpdateContext& context, const BindingPick* pick,
                        uint32_t entityId, uint8_t hitFlag, uint8_t queueHeld) override;

    // BindingPingModeTarget
    void SetPingMode(int32_t mode) override { m_pingMode = mode; }
    int32_t GetPingMode() const { return m_pingMode; }
    const Math::Vector3f& GetLastPoint() const { return m_lastPoint; }
    uint32_t GetRallyEntityId() const { return m_rallyEntityId; }
    SFButton* GetRallyPointButton() const { return m_rallyButton; }

    // The rules, on facts alone. The entity's kind (kNone: no blip) in a game of that type.
    static int32_t ComputeEntityKind(const MiniMapEntityFacts& facts, uint32_t gameType);
    // A squad's kind.
    static int32_t ComputeSquadKind(const MiniMapSquadFacts& facts);
    // The colour index a seen resource point keeps for the fog.
    static int32_t ComputeSeenColourIndex(const MiniMapEntityFacts& facts, uint32_t gameType);

private:
    void OnButtonReleased(SFWidget* widget, const char* argument);
    void StartPing(int32_t mode);
    void AddEntityBlips(const BindingUpdateContext& context, MiniMapBlipSet& blips);
    void AddSquadBlips(const BindingUpdateContext& context, MiniMapBlipSet& blips);
    const MiniMapWorldReader& Reader() const;
    // The stored colour index of a resource point; -1 when none is stored.
    int32_t FindSeenColour(uint32_t entityId) const;
    void StoreSeenColour(uint32_t entityId, int32_t index);
    bool PickRallyPoint(const BindingUpdateContext& context, uint32_t entityId, uint8_t hitFlag);
    void SendTeamPings(const BindingUpdateContext& context);

    MiniMapPanel* m_panel = nullptr;
    MiniMapPanel* m_panelOverride = nullptr;
    Math::Vector3f m_lastPoint;
    SFButton* m_pingButton = nullptr;
    SFButton* m_defendButton = nullptr;
    SFButton* m_rallyButton = nullptr;
    uint32_t m_rallyEntityId;
    // Resource points by entity id, sorted: the colour index they were last seen in.
    std::vector<std::pair<uint32_t, int32_t>> m_seenColours;
    int32_t m_pingMode = kInitialPingMode;
    const MiniMapWorldReader* m_reader = nullptr;
    Dictionary::Key m_pingPath;
    Dictionary::Key m_defendPath;
    Dictionary::Key m_rallyPath;
};
