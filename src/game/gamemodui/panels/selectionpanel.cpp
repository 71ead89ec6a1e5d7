/*
 * Builds the widget tree of the main HUD movie and runs the few things that move in it.
 * Construction registers the movie's id, makes each widget by its clip path, hands the two
 * experience bars to the animation and records where the global abilities stand. After that, new
 * experience fractions only set targets and timers, and the per-frame update turns these into bar
 * lengths, visibility and colour. The recorded position is the base for the co-operative shift.
 * The animation and the bottom-right placement do not depend on the panel class, so another panel
 * can use them too.
 */
#include "game/gamemodui/panels/selectionpanel.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "game/gamemodui/panels/hudscale.h"
#include "game/gamemodui/panels/observerplayerlistpanel.h"
#include "game/gamemodui/panels/panelwidgets.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfcalls.h"
#include "game/scaleform/sfimage.h"
#include "game/scaleform/sfprogressbar.h"
#include "game/scaleform/sfprogressdial.h"
#include "game/scaleform/sftext.h"
#include "game/scaleform/sfwidget.h"

namespace
{
constexpr const char* kGlobalAbilitiesPath = "/global_abilities";

// Each channel of `from` moved toward `to` by t (0..1).
uint32_t BlendColour(uint32_t from, uint32_t to, float t)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
    {
        const float a = static_cast<float>((from >> shift) & 0xFFu);
        const float b = static_cast<float>((to >> shift) & 0xFFu);
        const auto channel = static_cast<uint32_t>(std::lround(a + (b - a) * t));
        out |= (channel > 255u ? 255u : channel) << shift;
    }
    return out;
}

// A prefix with a two-digit index, or a prefix and a suffix.
struct PathBuffer
{
    std::string text;

    const char* Index(const char* prefix, int32_t index)
    {
        text = prefix + TwoDigits(index);
        return text.c_str();
    }
    const char* Join(const char* prefix, const char* suffix)
    {
        text = std::string(prefix) + suffix;
        return text.c_str();
    }
};
}  // namespace

// ---------------------------------------------------------------------------------------------
// ExperienceBarAnimation

void ExperienceBarAnimation::SetBars(SFProgressBar* bar, SFProgressBar* bar2)
{
    m_xpBar = bar;
    m_xpBar2 = bar2;
}

void ExperienceBarAnimation::SetProgress(float fraction, bool sameUnit)
{
    if (fraction < m_xpTarget)
    {
        // Less than before: a level was gained.
        m_levelUpTime = 0.0f;
        m_xpShown = 0.0f;
    }
    // The comparisons also turn NaN into 0.
    m_xpTarget = fraction > 1.0f ? 1.0f : (fraction > 0.0f ? fraction : 0.0f);
    // A flash still running is not restarted, so frequent calls do not hold the bar at grey. The
    // fraction is not compared here: a call with an unchanged value also starts a flash once the
    // last one is over.
    if (m_xpFlashTime > kFlashSeconds)
    {
        m_xpFlashTime = 0.0f;
    }
    // Must come after the level-up test, since a new unit with less experience than the previous
    // one looks like a level gained. The value 1000 lies beyond the blink, the drain and the
    // flash, so it cancels all three.
    if (!sameUnit)
    {
        m_xpShown = m_xpTarget;
        m_xpFlashTime = 1000.0f;
        m_levelUpTime = 1000.0f;
    }
    // A fraction to show shows the first bar (outside a blink, which decides for itself).
    if (m_xpBar != nullptr && m_levelUpTime >= kBlinkSeconds)
    {
        m_xpBar->SetVisible(true);
    }
}

// Runs in three phases by the time since the level-up: the blink up to 1 second, the drain up to 4
// seconds, then the normal fill. The first two return early, so the fill and the flash clock stand
// still until the drain is over.
void ExperienceBarAnimation::Update(float dt)
{
    // Taken before the clock advances, so that the one frame in which the blink ends can be
    // recognised below.
    const bool blinking = m_levelUpTime < kBlinkSeconds;
    m_levelUpTime += dt;
    if (m_levelUpTime < kBlinkSeconds)
    {
        // Five blinks a second: shown while the tenth of a second is odd.
        const bool shown = (static_cast<int32_t>(m_levelUpTime * 10.0f) & 1) != 0;
        if (m_xpBar != nullptr)
        {
            m_xpBar->SetProgress(1.0f);
            m_xpBar->SetVisible(shown);
        }
        if (m_xpBar2 != nullptr)
        {
            m_xpBar2->SetProgress(1.0f);
            m_xpBar2->SetVisible(true);
        }
        return;
    }
    // When the blink ends the first bar is shown again, whichever blink frame came last; only
    // then, so that a bar the portrait hid (no experience) stays hidden.
    if (blinking && m_xpBar != nullptr)
    {
        m_xpBar->SetVisible(true);
    }
    if (m_levelUpTime < kBlinkSeconds + kDrainSeconds)
    {
        if (m_xpBar != nullptr)
        {
            // At 2.5 seconds the drain has run for 1.5 of its 3 seconds, so the bar stands at 0.5.
            m_xpBar->SetProgress(1.0f - (m_levelUpTime - kBlinkSeconds) / kDrainSeconds);
        }
        if (m_xpBar2 != nullptr)
        {
            m_xpBar2->SetProgress(0.0f);
        }
        return;
    }
    if (m_xpShown < m_xpTarget)
    {
        m_xpShown += dt * kFillPerSecond;
        // Stops a long frame from overshooting: at 0.2 per second, a rise of 0.3 takes 1.5 seconds
        // however the frames fall.
        m_xpShown = m_xpShown > m_xpTarget ? m_xpTarget : m_xpShown;
    }
    if (m_xpBar != nullptr)
    {
        m_xpBar->SetProgress(m_xpShown);
    }
    if (m_xpBar2 != nullptr)
    {
        m_xpBar2->SetProgress(m_xpTarget);
    }
    m_xpFlashTime += dt;
    if (m_xpFlashTime >= 0.0f && m_xpFlashTime < kFlashSeconds)
    {
        // The factor 2 is the inverse of kFlashSeconds and stretches 0..0.5 seconds to a blend of
        // 0..1. Change the two together, or the colour will not arrive at white as the flash ends.
        SetBar2Colour(BlendColour(kFlashColour, kWhite, m_xpFlashTime * 2.0f));
    }
    else if (m_bar2Colour != kWhite)
    {
        SetBar2Colour(kWhite);
    }
}

void ExperienceBarAnimation::SetBar2Colour(uint32_t colour)
{
    // Remembered even when there is no second bar, because Update tests this value to decide
    // whether white must be restored.
    m_bar2Colour = colour;
    if (m_xpBar2 != nullptr)
    {
        m_xpBar2->SetColour(colour);
    }
}

void PlaceAtBottomRightByHUDScale(int32_t width, int32_t height, float scale, int32_t& left,
                                  int32_t& top, int32_t& movieWidth, int32_t& movieHeight)
{
    const float factor = GetHUDScale(height, scale);
    movieWidth = static_cast<int32_t>(static_cast<float>(movieWidth) * factor);
    movieHeight = static_cast<int32_t>(static_cast<float>(movieHeight) * factor);
    // Uses the scaled size: 800 x 400 at factor 0.5 becomes 400 x 200, which in a 1920 x 1080
    // viewport gives left 1520 and top 880. A movie wider than the viewport gets a negative left
    // and keeps its right edge aligned.
    left = width - movieWidth;
    top = height - movieHeight;
}

// ---------------------------------------------------------------------------------------------
// SelectionPanel

SelectionPanel::SelectionPanel() : SFMovie(kMoviePath)
{
    CreateWidgets();
}

SelectionPanel::SelectionPanel(GFxMovieView* view) : SFMovie(view, kMoviePath)
{
    CreateWidgets();
}

SelectionPanel::~SelectionPanel()
{
    // A later movie may hold the slot by now; its id must not be wiped.
    if (GetPanelMovieID(kPanelSlot) == GetMovieId())
    {
        ClearPanelMovieID(kPanelSlot);
    }
}

void SelectionPanel::AddAbilityParts(const char* button)
{
    // A buffer of its own is needed, because `button` points into the caller's buffer and has to
    // stay valid through all these calls.
    PathBuffer path;
    MakePanelWidget<SFWidget>(this, path.Join(button, "/casting"));
    MakePanelWidget<SFWidget>(this, path.Join(button, "/recharge_complete"));
    MakePanelWidget<SFProgressBar>(this, path.Join(button, "/progress_bar"));
    MakePanelWidget<SFText>(this, path.Join(button, "/queued"));
    MakePanelWidget<SFWidget>(this, path.Join(button, "/hotkey"));
    MakePanelWidget<SFText>(this, path.Join(button, "/hotkey/hotkey_text"));
    MakePanelWidget<SFWidget>(this, path.Join(button, "/count"));
    MakePanelWidget<SFText>(this, path.Join(button, "/count/count_text"));
    MakePanelWidget<SFWidget>(this, path.Join(button, "/hint_mc"));
}

// In the loops `path` holds the button's path and `sub` the paths of its parts. Building a part in
// `path` would overwrite the string that `button` points to.
void SelectionPanel::CreateWidgets()
{
    SetPanelMovieID(kPanelSlot, GetMovieId());
    PathBuffer path;
    PathBuffer sub;

    MakePanelWidget<SFButton>(this, "/portrait");
    MakePanelWidget<SFWidget>(this, "/portrait/unconscious_mc");
    MakePanelWidget<SFButton>(this, "/tech_tree_btn");
    MakePanelWidget<SFText>(this, "/tech_tree_btn/hotkey/hotkey_text");
    MakePanelWidget<SFProgressBar>(this, "/status_bars/health");
    MakePanelWidget<SFText>(this, "/status_bars/health/amount_txt");
    MakePanelWidget<SFProgressBar>(this, "/status_bars/energy");
    MakePanelWidget<SFText>(this, "/status_bars/energy/amount_txt");
    SFProgressBar* xpBar = MakePanelWidget<SFProgressBar>(this, "/xp_bar");
    SFProgressBar* xpBar2 = MakePanelWidget<SFProgressBar>(this, "/xp_bar2");
    m_xp.SetBars(xpBar, xpBar2);
    MakePanelWidget<SFText>(this, "/xp_text");

    for (int32_t i = 0; i < kAbilityButtons; ++i)
    {
        const char* button = path.Index("/ability_btn", i);
        SFButton* made = MakePanelWidget<SFButton>(this, button);
        // Keeps the widget from the first pass only; later passes assign the pointer to itself.
        m_firstAbilityButton = i == 0 ? made : m_firstAbilityButton;
        MakePanelWidget<SFWidget>(this, sub.Join(button, "/autocast"));
        AddAbilityParts(button);
    }

    m_globalAbilities = MakePanelWidget<SFWidget>(this, kGlobalAbilitiesPath);
    m_globalAbilities->SetVisible(true);
    m_globalAbilitiesAnchor = MakePanelWidget<SFWidget>(this, "/global_abilities/anchor");
    m_globalAbilitiesAnchor->SetVisible(true);
    // Read once here, before any shift can have moved the clip, so that ShiftGlobalAbilities has a
    // fixed base.
    SFCallGetMovieClipPosition(kGlobalAbilitiesPath, m_globalAbilities, m_globalAbilitiesX,
                               m_globalAbilitiesY);
    for (int32_t i = 0; i < kGlobalAbilityButtons; ++i)
    {
        const char* button = path.Index("/global_abilities/global_btn", i);
        MakePanelWidget<SFButton>(this, button);
        AddAbilityParts(button);
    }

    for (int32_t i = 0; i < kCoreActionButtons; ++i)
    {
        const char* button = path.Index("/core_actions/core_btn", i);
        MakePanelWidget<SFButton>(this, button);
        MakePanelWidget<SFWidget>(this, sub.Join(button, "/hotkey"));
        MakePanelWidget<SFText>(this, sub.Join(button, "/hotkey/hotkey_text"));
    }

    MakePanelWidget<SFButton>(this, "/main_panel/reinforce_btn");
    MakePanelWidget<SFText>(this, "/main_panel/reinforce_btn/hotkey/hotkey_text");
    MakePanelWidget<SFWidget>(this, "/main_panel/reinforce_overwatch");
    MakePanelWidget<SFProgressDial>(this, "/main_panel/reinforce_queue_btn/progress_dial");
    MakePanelWidget<SFText>(this, "/main_panel/reinforce_queue_btn/count_txt");
    MakePanelWidget<SFButton>(this, "/main_panel/reinforce_queue_btn");
    MakePanelWidget<SFText>(this, "/main_panel/squad_full/text");
    MakePanelWidget<SFWidget>(this, "/main_panel/squad_full");
    MakePanelWidget<SFText>(this, "/main_panel/squad_partial/text");
    MakePanelWidget<SFWidget>(this, "/main_panel/squad_partial");
    MakePanelWidget<SFWidget>(this, "/main_panel/selection_text");
    for (const char* text :
         {"unit_name", "unit_type", "unit_owner", "unit_level", "bn_gamertag", "bn_level"})
    {
        MakePanelWidget<SFText>(this, path.Join("/main_panel/selection_text/", text));
    }
    MakePanelWidget<SFWidget>(this, "/main_panel/multi_select");
    for (int32_t i = 0; i < kMiniPortraits; ++i)
    {
        const char* portrait = path.Index("/main_panel/multi_select/mini_portrait", i);
        MakePanelWidget<SFButton>(this, portrait);
        MakePanelWidget<SFProgressBar>(this, sub.Join(portrait, "/health"));
        MakePanelWidget<SFImage>(this, sub.Join(portrait, "/selection_highlight"));
    }
    MakePanelWidget<SFWidget>(this, "/main_panel/kills_txt");
    MakePanelWidget<SFText>(this, "/main_panel/kills_count_txt");

    // Only the first queue button gets a progress dial; the loop below makes plain buttons.
    MakePanelWidget<SFProgressDial>(this, "/build_que_shell/build_queue/queue_btn00/producing");
    for (int32_t i = 0; i < kQueueButtons; ++i)
    {
        MakePanelWidget<SFButton>(this, path.Index("/build_que_shell/build_queue/queue_btn", i));
    }

    for (const char* panel : {"/wargear/panel/", "/wargear/enemy_panel/"})
    {
        for (const char* slot : {"equipped_weapon", "equipped_armor", "equipped_accessory"})
        {
            MakePanelWidget<SFButton>(this, path.Join(panel, slot));
        }
    }
    for (const char* frame :
         {"/wargear/frame", "/wargear/frame2", "/wargear/enemy_frame", "/wargear/enemy_frame2"})
    {
        MakePanelWidget<SFImage>(this, frame);
    }
    for (int32_t i = 0; i < kWargearButtons; ++i)
    {
        const char* button = path.Index("/wargear/panel/button_wargear", i);
        MakePanelWidget<SFButton>(this, button);
        MakePanelWidget<SFWidget>(this, sub.Join(button, "/purchased"));
        MakePanelWidget<SFText>(this, sub.Join(button, "/hotkey/hotkey_text"));
        MakePanelWidget<SFWidget>(this, sub.Join(button, "/hint_mc"));
    }

    MakePanelWidget<SFWidget>(this, "/tech_tree");
    for (int32_t tier = 1; tier <= kTechTiers; ++tier)
    {
        for (int32_t slot = 0; slot < kTechSlotsPerTier; ++slot)
        {
            // Tiers count from 1 and slots from 0, so the first path is "/tech_tree/tier1_slot00".
            // The string is a named local because `button` is used for all the parts below.
            const std::string name =
                "/tech_tree/tier" + std::to_string(tier) + "_slot" + TwoDigits(slot);
            const char* button = name.c_str();
            MakePanelWidget<SFButton>(this, button);
            MakePanelWidget<SFImage>(this, sub.Join(button, "/locked"));
            MakePanelWidget<SFText>(this, sub.Join(button, "/hotkey/hotkey_text"));
            MakePanelWidget<SFWidget>(this, sub.Join(button, "/overwatch"));
            MakePanelWidget<SFWidget>(this, sub.Join(button, "/hint_mc"));
        }
        for (int32_t upgrade = 0; upgrade < kTechUpgradesPerTier; ++upgrade)
        {
            // The temporary string lives until the end of the full expression, which is long
            // enough for the call.
            MakePanelWidget<SFButton>(this, ("/tech_tree/tier" + std::to_string(tier) + "_upgrade" +
                                             TwoDigits(upgrade) + "/button")
                                                .c_str());
        }
    }

    MakePanelWidget<SFWidget>(this, "/build_que_shell");
    MakePanelWidget<SFWidget>(this, "/wargear");
    MakePanelWidget<SFWidget>(this, "/grakka_meter_shell");
    MakePanelWidget<SFWidget>(this, "/grakka_meter_shell/grakka_mc");
    MakePanelWidget<SFText>(this, "/grakka_meter_shell/grakka_mc/grakka_text");
    MakePanelWidget<SFWidget>(this, "/grakka_meter_shell/meter_mc");
    for (const char* faction : {"odv", "qsh", "vyr", "nxm", "imk"})
    {
        MakePanelWidget<SFWidget>(this, path.Join("/grakka_meter_shell/meter_mc/", faction));
    }
    MakePanelWidget<SFText>(this, "/grakka_meter_shell/meter_mc/grakka_text");

    for (const char* text : {"requisition_text", "requisition_rate_text", "power_text",
                             "power_rate_text", "pop_cap_text"})
    {
        MakePanelWidget<SFText>(this, path.Join("/resources/", text));
    }
    for (const char* image : {"requisition_image", "power_image", "popcap_image"})
    {
        MakePanelWidget<SFWidget>(this, path.Join("/resources/", image));
    }
    MakePanelWidget<SFWidget>(this, "/req_kicker");
    MakePanelWidget<SFText>(this, "/req_kicker/kicker/kicker_text");
    MakePanelWidget<SFWidget>(this, "/power_kicker");
    MakePanelWidget<SFText>(this, "/power_kicker/kicker/kicker_text");
}

void SelectionPanel::OnUpdate(float dt)
{
    m_xp.Update(dt);
}

void SelectionPanel::AdjustViewport(int32_t width, int32_t height, float scale, int32_t& left,
                                    int32_t& top, int32_t& movieWidth, int32_t& movieHeight)
{
    PlaceAtBottomRightByHUDScale(width, height, scale, left, top, movieWidth, movieHeight);
}

void SelectionPanel::SetXpProgress(SFMovie* panel, float fraction, bool sameUnit)
{
    // A null panel fails both casts and is ignored. The calls with two arguments pick the member
    // overload, not this static function again.
    if (auto* selection = dynamic_cast<SelectionPanel*>(panel))
    {
        selection->SetXpProgress(fraction, sameUnit);
    }
    else if (auto* observer = dynamic_cast<ObserverPlayerListPanel*>(panel))
    {
        observer->SetXpProgress(fraction, sameUnit);
    }
}

void SelectionPanel::ShiftGlobalAbilities(bool enabled)
{
    // Computed from the recorded position, not the current one, so enabling twice does not move
    // the clip twice. With a recorded x of 300, enabled gives 185 and disabled gives 300 again.
    const float x = enabled ? m_globalAbilitiesX - kCoopOffset : m_globalAbilitiesX;
    SFCallSetMovieClipPosition(kGlobalAbilitiesPath, m_globalAbilities, x, m_globalAbilitiesY);
}
