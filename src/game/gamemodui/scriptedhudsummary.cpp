/*
 * Reads what the running match and the HUD currently show, folds those readings into running
 * values and turns them into one summary line. Read builds a fresh frame from the match
 * objectives, the host's field bindings and the UI warnings, and Record merges it into the
 * members. Counts keep their highest value, while the arrow label and the boss share keep the
 * latest one that was present. Describe only formats what Record has gathered, so it can be called
 * after any number of frames.
 */
#include "game/gamemodui/scriptedhudsummary.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/debug/format.h"
#include "engine/math/camera.h"
#include "game/gamemod/mod/objectivemanager.h"
#include "game/gamemodui/bindings/bindingbosshealth.h"
#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/bindings/bindingobjectives.h"
#include "game/gamemodui/bindings/bindingsquadtabs.h"
#include "game/gamemodui/decorators/decorator.h"
#include "game/gamemodui/luaui.h"
#include "game/gamemodui/luauiobjectives.h"
#include "game/gamemodui/panels/objectivearrowpanel.h"
#include "game/gamemodui/uiwarnings.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfmovie.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/sfprogressbar.h"

namespace
{
// A world point to view fractions through the in-game camera; false without one.
bool ProjectWithCamera(const Math::Vector3f& world, float& sx, float& sy)
{
    // An infinite coordinate would become NaN in CompassToward when divided by its own reach, and
    // the point would then be labelled as if it were not off to that side.
    return Decorator::ProjectToScreen(world, sx, sy) && std::isfinite(sx) && std::isfinite(sy);
}

std::string ForcedArrowLabel()
{
    // An ID of 0 means that no arrow is forced, and the match's objectives are then not even
    // fetched.
    const int32_t id = GetForcedHudArrowObjective();
    ObjectiveManager* objectives = id != 0 ? GetMatchObjectives({}) : nullptr;
    std::vector<Math::Vector3f> positions;
    if (objectives == nullptr || !objectives->Exists(id) ||
        !objectives->GetTargetPositions(id, positions) || positions.empty())
    {
        return {};
    }
    float sx = 0.0f;
    float sy = 0.0f;
    // Only the first target position steers the label. A failed projection gives the same empty
    // string as having no objective, which Record takes as nothing new.
    return ProjectWithCamera(positions.front(), sx, sy) ? ScriptedHudSummary::CompassToward(sx, sy)
                                                        : std::string();
}

std::optional<float> BossShare(const BindingHost& host)
{
    // The cast gives null both for an absent binding and for one of another type; either way there
    // is no share to report.
    const auto* boss =
        dynamic_cast<const BindingBossHealth*>(host.GetFieldBinding(BindingHostField::BossHealth));
    SFMovieManager* movies = SFMovieManager::Instance();
    const int32_t id = GetPanelMovieID(BindingBossHealth::kPanelSlot);
    const SFMovie* panel = movies != nullptr && id > 0
                               ? movies->FindMovieInLayer(id, BindingBossHealth::kLayer)
                               : nullptr;
    // No value differs from a share of 0: an empty bar that is showing must still be reported.
    if (boss == nullptr || panel == nullptr || !panel->IsVisible())
    {
        return std::nullopt;
    }
    const SFProgressBar* bar = boss->IsHeroMode() ? boss->GetHeroBar() : boss->GetBossBar();
    if (bar == nullptr || !bar->IsVisible())
    {
        return std::nullopt;
    }
    return bar->GetProgress();
}
}  // namespace

const char* ScriptedHudSummary::CompassToward(float sx, float sy)
{
    const double dx = static_cast<double>(sx) - 0.5;
    const double dy = static_cast<double>(sy) - 0.5;
    const double reach = std::max(std::fabs(dx), std::fabs(dy));
    // Written as a negated comparison so that a NaN reach also ends here instead of going into the
    // division.
    if (!(reach > 0.0))
    {
        return ObjectiveArrowPanel::GetCompassLabel(4);
    }
    // Where the line leaves the unit square.
    const double ix = 0.5 + dx * 0.5 / reach;
    const double iy = 0.5 + dy * 0.5 / reach;
    // Labels are laid out in columns of three: x picks the middle of a column (1, 4 or 7) and y
    // steps one up or down, so the index stays within 0..8. For (0.9, 0.2), dx is 0.4, dy -0.3 and
    // reach 0.4; the line leaves at (1.0, 0.125), giving 7 - 1 = 6, "ne".
    int32_t index = ix <= 0.25 ? 1 : ix >= 0.75 ? 7 : 4;
    if (iy <= 0.25)
    {
        index -= 1;
    }
    else if (iy >= 0.75)
    {
        index += 1;
    }
    return ObjectiveArrowPanel::GetCompassLabel(index);
}

ScriptedHudFrame ScriptedHudSummary::Read(const BindingHost& host)
{
    // Sources that are missing below leave their fields at the defaults, which Record merges
    // without effect.
    ScriptedHudFrame frame;
    if (ObjectiveManager* objectives = GetMatchObjectives({}))
    {
        std::vector<ObjectiveData> visible;
        objectives->CollectVisible(visible);
        frame.visibleObjectives = visible.size();
    }
    frame.arrow = ForcedArrowLabel();
    frame.bossShare = BossShare(host);
    if (const auto* tabs = dynamic_cast<const BindingSquadTabs*>(
            host.GetFieldBinding(BindingHostField::SquadTabs)))
    {
        frame.squadTabs = tabs->GetSquadEntries().size();
    }
    if (const std::shared_ptr<UIWarnings> warnings = LuaUI::GetWarnings())
    {
        frame.warnings = warnings->GetWarnings().size();
    }
    return frame;
}

void ScriptedHudSummary::Record(const ScriptedHudFrame& frame)
{
    m_mostObjectives = std::max(m_mostObjectives, frame.visibleObjectives);
    // A frame without an arrow must not erase the label seen earlier, so the last non-empty one
    // survives until Describe.
    if (!frame.arrow.empty())
    {
        m_arrow = frame.arrow;
    }
    if (frame.bossShare.has_value())
    {
        m_bossShare = frame.bossShare;
    }
    m_mostTabs = std::max(m_mostTabs, frame.squadTabs);
    m_mostWarnings = std::max(m_mostWarnings, frame.warnings);
}

std::string ScriptedHudSummary::Describe() const
{
    // The share is tested for presence, not for being above zero, so a boss bar seen only at 0 %
    // still yields a line.
    if (m_mostObjectives == 0 && m_arrow.empty() && !m_bossShare.has_value() && m_mostTabs == 0 &&
        m_mostWarnings == 0)
    {
        return {};
    }
    const std::string arrow = m_arrow.empty() ? std::string("no HUD arrow")
                                              : db::Format("HUD arrow \"%s\"", m_arrow.c_str());
    // Rounds to the nearest whole percent: a share of 0.426 prints as 43.
    const std::string boss =
        m_bossShare.has_value()
            ? db::Format("boss bar at %d %%", static_cast<int>(std::lround(*m_bossShare * 100.0f)))
            : std::string("no boss bar");
    return db::Format("%zu objectives, %s, %s, %zu squad tabs, %zu win warnings", m_mostObjectives,
                      arrow.c_str(), boss.c_str(), m_mostTabs, m_mostWarnings);
}
