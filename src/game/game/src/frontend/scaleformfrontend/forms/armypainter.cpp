/*
 * Runs the army painter, where a chapter's paints and badge are edited and shown on a model that
 * the mouse turns. Palette and chapters are copied into m_data, and the widgets and popup rows are
 * made once from that copy. The popup layouts pack the available entries without gaps and keep
 * maps between cells and palette entries. A confirmed pick goes into m_chapter, which feeds the
 * buttons, the preview and the scene. Showing the movie reads the chapters again and sets up the
 * scene, and OnUpdate then draws the scene into the preview's texture.
 */
#include "game/game/src/frontend/scaleformfrontend/forms/armypainter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "engine/base/utf.h"
#include "engine/debug/content.h"
#include "engine/debug/trace.h"
#include "engine/localizer/localizer.h"
#include "engine/platform/input.h"
#include "engine/platform/options.h"
#include "engine/prismel/device.h"
#include "engine/prismel/devicetypes.h"
#include "engine/prismel/rendersurface.h"
#include "engine/util/dictionary.h"
#include "game/game/src/app/gameapp.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/rankmanager.h"
#include "game/game/src/frontend/scaleformfrontend/frontendentry.h"
#include "game/game/src/frontend/scaleformfrontend/frontendmodelscene.h"
#include "game/game/src/frontend/scaleformfrontend/frontendsounds.h"
#include "game/game/src/frontend/scaleformfrontend/scaleformfrontend.h"
#include "game/gamemod/contentmanagement/statlogging.h"
#include "game/gamemod/mod/armycolours.h"
#include "game/gamemod/simulation/propertybags/factionraceids.h"
#include "game/scaleform/extendedwidgets.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfcalls.h"
#include "game/scaleform/sfimage.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/sfrendertarget.h"
#include "game/scaleform/sftext.h"
#include "kits/gfx/gfx.h"
#include "shared/network/internal/interfaces/accountinterface.h"

namespace
{
constexpr int32_t kChatLobbyLayer = 3;
constexpr int32_t kScreensLayer = 2;  // the form screens' movies

// Null when there is no application or its front end is of another class, so callers test the
// answer before use.
ScaleformFrontEnd* ApplicationFrontEnd()
{
    GameApp* app = GameApp::Instance();
    return app != nullptr ? dynamic_cast<ScaleformFrontEnd*>(app->GetFrontEnd()) : nullptr;
}

constexpr const char* kPanel = "/heroes_mc/panel_container_mc";
constexpr int32_t kSoundDropDown = 11;
// Applied to the horizontal mouse move during a drag: an event.dx of 10 lowers the rotation by 60.
constexpr float kDegreesPerPixel = 6.0f;

// "<a><n>": a path and a number.
std::string Numbered(const std::string& a, int32_t n)
{
    return a + std::to_string(n);
}

// One component above the threshold is enough, and a component equal to it doesn't count.
bool AnyAbove(const float components[3], float threshold)
{
    return components[0] > threshold || components[1] > threshold || components[2] > threshold;
}

// Components are on a 0 to 255 scale. Each is cut to an integer and clamped before the shifts, as
// a larger value would spill into the channel above it: 255, 128.9 and -3 give 0xFFFF8000.
uint32_t OpaqueColour(const float rgb[3])
{
    const auto channel = [](float value)
    { return static_cast<uint32_t>(std::clamp(static_cast<int32_t>(value), 0, 255)); };
    return 0xFF000000u | (channel(rgb[0]) << 16) | (channel(rgb[1]) << 8) | channel(rgb[2]);
}

// The file name of a badge path, as its tooltip of a custom badge.
std::u16string BadgeName(const std::string& path)
{
    // Either kind of slash ends the folder part, and a path with neither is used whole.
    const size_t cut = path.find_last_of("\\/");
    return base::Utf8ToUtf16(cut == std::string::npos ? path : path.substr(cut + 1));
}
}  // namespace

// Null is accepted, which lets HideRows and ShowPaint pass on the parts of a cell without testing
// each one.
void ArmyPainter::SendVisible(SFWidget* widget, bool visible)
{
    if (widget == nullptr)
    {
        return;
    }
    widget->SetVisible(visible);
    widget->Refresh();
}

// ---------------------------------------------------------------------------------------------
// The data

ArmyPainterData ArmyPainterData::FromTeamColours(const TeamColourManager& manager)
{
    ArmyPainterData data;
    // The order is kept because a position in this vector is the paint index that a chapter stores
    // in paintIndex.
    for (size_t index = 0; index < manager.GetPaintCount(); ++index)
    {
        data.paints.push_back(manager.GetPaint(static_cast<int32_t>(index)));
    }
    data.defaultBadges = manager.GetDefaultBadges();
    for (int32_t race = 0; race < ArmyPainter::kRaceCount; ++race)
    {
        const uint8_t id = ArmyPainter::RaceIdOfIndex(race);
        // A race index without an id gets no entry in the maps, and GetRaceChapters then answers
        // with empty lists.
        if (id != FactionRaceIds::kNoRace)
        {
            data.userChapters[id] = manager.GetRaceChapterList(id);
            data.defaultChapters[id] = manager.GetDefaultChapterList(id);
        }
    }
    return data;
}

// ---------------------------------------------------------------------------------------------
// The preview

ArmyPainterPreview::ArmyPainterPreview() = default;
ArmyPainterPreview::ArmyPainterPreview(std::string textureName)
    : m_textureName(std::move(textureName))
{
}
ArmyPainterPreview::~ArmyPainterPreview()
{
    // The registry knows the texture by its address, so it has to forget it before the member
    // frees it.
    if (m_texture != nullptr)
    {
        SFRenderTextureRegistry::Instance().ForgetTexture(m_texture.get());
    }
}

bool ArmyPainterPreview::CanRender(const pm::DeviceCaps& caps)
{
    // Levels above 0 carry colour render textures.
    return caps.capabilityLevelA > 0;
}

// Makes a texture of the given size, registers it under m_textureName and loads that name into the
// target's clip. When a step fails, the texture is dropped and the placeholder text is written
// instead; m_shown is set in both cases.
void ArmyPainterPreview::ShowIn(SFRenderTarget& target, int32_t width, int32_t height)
{
    m_shown = true;
    if (m_texture != nullptr)
    {
        SFRenderTextureRegistry::Instance().ForgetTexture(m_texture.get());
        m_texture.reset();
    }
    // The stage draws its picture on the processor; the device only shows it as a texture.
    pm::Device* device = pm::Device::Instance();
    pm::Texture::Format format;
    format.width = width;
    format.height = height;
    format.texelType = pm::Texture::kTexelColour32Alpha;
    // A width or height of 0, which is what a painter without a movie view passes, ends up at the
    // placeholder through this test.
    if (device != nullptr && width > 0 && height > 0 &&
        device->IsFormatSupported(format, pm::Texture::kUsageManaged))
    {
        m_texture =
            device->CreateTexture(format, m_textureName.c_str(), pm::Texture::kUsageManaged);
    }
    if (m_texture != nullptr && target.SetRenderTexture(m_textureName.c_str(), m_texture.get()))
    {
        // The name loaded here is the one SetRenderTexture has just bound to the texture, so the
        // two calls can't change places.
        SFCallLoadMovie(m_textureName.c_str(), target.GetClipPath(), &target);
        return;
    }
    m_texture.reset();
    const std::u16string label = base::Utf8ToUtf16(kPlaceholderText);
    SFCallSetText(target.GetClipPath() + "/label", &target, label.c_str());
}

// Undoes ShowIn from the outside in: the target lets go of the name, the registry forgets the
// address, and only then is the texture freed.
void ArmyPainterPreview::Release(SFRenderTarget& target)
{
    target.SetRenderTexture(m_textureName.c_str(), nullptr);
    if (m_texture != nullptr)
    {
        SFRenderTextureRegistry::Instance().ForgetTexture(m_texture.get());
    }
    m_texture.reset();
    m_shown = false;
    m_enabled = false;
}

void ArmyPainterPreview::Draw(const FrontEndModelScene& scene)
{
    // The order of the tests matters: a disabled preview renders nothing, while an enabled one
    // without a texture still refreshes m_pixels.
    if (!m_enabled || !scene.RenderToImage(m_pixels) || m_texture == nullptr)
    {
        return;
    }
    const pm::Texture::Format& format = m_texture->GetFormat();
    // The bytes below are counted from the scene's picture, so they fit the texture only when both
    // have the same size.
    if (format.width != scene.GetWidth() || format.height != scene.GetHeight())
    {
        return;
    }
    std::vector<uint8_t> bytes(m_pixels.size() * 4);
    for (size_t i = 0; i < m_pixels.size(); ++i)
    {
        // Little-endian 0xAARRGGBB texels.
        for (size_t b = 0; b < 4; ++b)
        {
            // The lowest byte goes first, so the pixel 0xFF102030 is stored as 30, 20, 10, FF.
            bytes[i * 4 + b] = static_cast<uint8_t>(m_pixels[i] >> (8 * b));
        }
    }
    // A failed upload leaves the texture unmarked; the next Draw tries again.
    if (m_texture->Upload(bytes.data(), bytes.size()))
    {
        SFRenderTextureRegistry::Instance().MarkFilled(m_texture.get());
    }
}

// ---------------------------------------------------------------------------------------------
// Life

ArmyPainter::ArmyPainter() : SFMovie(kMovieName)
{
    SetPanelMovieID(kPanelSlot, GetMovieId());
    // Has to be set before the call below, which returns at once without it.
    m_readsTeamColours = true;
    ReadTeamColours();
    UpdateRank();
}

// The first call that finds a manager fills all the data and makes the widgets. While there is no
// manager nothing is made, and the next time the painter shows it tries again.
void ArmyPainter::ReadTeamColours()
{
    const TeamColourManager* manager = TeamColourManager::Instance();
    if (!m_readsTeamColours || manager == nullptr)
    {
        return;
    }
    if (!m_widgetsMade)
    {
        // The popup's rows are made for the paints and badges read here.
        m_data = ArmyPainterData::FromTeamColours(*manager);
        // The races have to be in m_data before CreateWidgets, which fills the race list.
        m_data.races = FrontEndRaceSource::Instance().GetRaces();
        CreateWidgets();
        return;
    }
    // The chapters may have changed since (a profile loaded, another screen's edits).
    const ArmyPainterData now = ArmyPainterData::FromTeamColours(*manager);
    // Paints and badges keep their first values, because the number of popup rows and the maps
    // between cells and entries were made from them.
    m_data.userChapters = now.userChapters;
    m_data.defaultChapters = now.defaultChapters;
    m_data.races = FrontEndRaceSource::Instance().GetRaces();
}

// Takes its data ready-made and makes no widgets; that needs a separate call of CreateWidgets.
ArmyPainter::ArmyPainter(GFxMovieView* view, ArmyPainterData data)
    : SFMovie(view, kMovieName), m_data(std::move(data))
{
    SetPanelMovieID(kPanelSlot, GetMovieId());
    UpdateRank();
}

ArmyPainter::~ArmyPainter()
{
    // The front end must not keep the delegate of a painter that is gone.
    if (ScaleformFrontEnd* frontEnd = ApplicationFrontEnd();
        frontEnd != nullptr && frontEnd->IsActiveOwner(kActiveOwner))
    {
        frontEnd->ClearActiveOwner(kActiveOwner);
    }
    // Each painter writes its id into the slot when constructed, so the slot may belong to a later
    // one by now and is then left as it is.
    if (GetPanelMovieID(kPanelSlot) == GetMovieId())
    {
        ClearPanelMovieID(kPanelSlot);
    }
}

// Row 0 is part of the movie itself and every further row is a copy of it under its own name. The
// copy has to be made before widgets are bound to its paths. For the group "mat", cell 3 of row 2
// lies at "mat_row2/mat3" below kPopupContent.
void ArmyPainter::MakeRows(const char* group, int32_t rows, int32_t cellsPerRow, bool colours,
                           std::vector<PopupRow>& out)
{
    out.clear();
    for (int32_t r = 0; r < rows; ++r)
    {
        const std::string rowName = Numbered(std::string(group) + "_row", r);
        if (r > 0)
        {
            const std::string first = std::string(kPopupContent) + "/" + group + "_row0";
            SFCallInvoke(
                this, "Receive_DuplicateMovieClip",
                {GFxValue::MakeString(first.c_str()), GFxValue::MakeString(rowName.c_str())});
        }
        const std::string rowPath = std::string(kPopupContent) + "/" + rowName;
        PopupRow row;
        row.row = AddBoundWidget(new SFWidget(this, rowPath.c_str()));
        for (int32_t c = 0; c < cellsPerRow; ++c)
        {
            const std::string cellPath = Numbered(rowPath + "/" + group, c);
            PopupCell cell;
            // The casts here rely on AddBoundWidget returning the very widget it was given.
            cell.button =
                static_cast<SFButton*>(AddBoundWidget(new SFButton(this, cellPath.c_str())));
            cell.button->SetEnabled(true);
            cell.button->SetPressDelegate(
                SFWidget::Press_Press,
                fastdelegate::MakeDelegate(this, &ArmyPainter::OnButtonPress));
            if (colours)
            {
                cell.colour = static_cast<SFImage*>(
                    AddBoundWidget(new SFImage(this, (cellPath + "/colour").c_str())));
                cell.specular = static_cast<SFImage*>(
                    AddBoundWidget(new SFImage(this, (cellPath + "/specular").c_str())));
                cell.matte = AddBoundWidget(new SFWidget(this, (cellPath + "/matte").c_str()));
                cell.shiny = AddBoundWidget(new SFWidget(this, (cellPath + "/shiny").c_str()));
                cell.selected =
                    AddBoundWidget(new SFWidget(this, (cellPath + "/selected").c_str()));
                // A cell starts as a plain colour; ShowPaint switches the other parts on once a
                // paint is placed in it, and the layout decides on the selection mark.
                SendVisible(cell.colour, true);
                for (SFWidget* child :
                     {static_cast<SFWidget*>(cell.specular), cell.matte, cell.shiny, cell.selected})
                {
                    SendVisible(child, false);
                }
            }
            else
            {
                cell.selected =
                    AddBoundWidget(new SFWidget(this, (cellPath + "/selected").c_str()));
                SendVisible(cell.selected, false);
            }
            row.cells.push_back(cell);
        }
        out.push_back(std::move(row));
    }
}

// Needs m_data filled, since the number of popup rows is fixed here. The lists, layouts and button
// pictures come at the end because they use the widgets made above them, some without a null
// check.
void ArmyPainter::CreateWidgets()
{
    // A second run would bind every widget again and duplicate the popup rows once more.
    if (m_widgetsMade)
    {
        return;
    }
    m_widgetsMade = true;
    const std::string panel = kPanel;
    const auto button = [this](const std::string& path)
    {
        auto* made = static_cast<SFButton*>(AddBoundWidget(new SFButton(this, path.c_str())));
        made->SetEnabled(true);
        made->SetPressDelegate(SFWidget::Press_Press,
                               fastdelegate::MakeDelegate(this, &ArmyPainter::OnButtonPress));
        return made;
    };
    const auto text = [this](const std::string& path)
    { return static_cast<SFText*>(AddBoundWidget(new SFText(this, path.c_str()))); };

    m_renderTarget =
        static_cast<SFRenderTarget*>(AddBoundWidget(new SFRenderTarget(this, "/image")));
    m_catchAll = AddBoundWidget(new SFWidget(this, "/heroes_mc/catch_all"));
    m_catchAll->SetEnabled(true);
    m_catchAll->SetPressDelegate(SFWidget::Press_Press,
                                 fastdelegate::MakeDelegate(this, &ArmyPainter::OnPreviewPress));
    // Both kinds of release end the drag, so letting the button go outside the area stops it as
    // well.
    m_catchAll->SetPressDelegate(SFWidget::Press_Release,
                                 fastdelegate::MakeDelegate(this, &ArmyPainter::OnCatchAllRelease));
    m_catchAll->SetPressDelegate(SFWidget::Press_ReleaseOutside,
                                 fastdelegate::MakeDelegate(this, &ArmyPainter::OnCatchAllRelease));
    m_accept = button("/heroes_mc/accept_btn");
    m_cancel = button("/heroes_mc/cancel_btn");
    m_materialPopup = AddBoundWidget(new SFWidget(this, (panel + "/pop_mat1").c_str()));
    // The selector fetches its chapters from m_data through the first callback and reports a
    // choice through the second. Both capture this painter, which owns the selector and so
    // outlives it.
    m_chapterSelector = std::make_unique<ChapterSelector>(
        this, (panel + "/map_dropdown_mc").c_str(),
        [this](uint8_t raceId) { return GetRaceChapters(raceId); },
        [this](const Chapter& chapter) { ApplyChapter(chapter); });
    m_chapterSelector->SetRaceId(RaceIdOfIndex(m_raceIndex));
    m_heroLeft = button(panel + "/panel_rollover/cycle_hero_left");
    m_heroRight = button(panel + "/panel_rollover/cycle_hero_right");
    m_heroName = text(panel + "/panel_rollover/hero_name");
    for (int32_t layer = 0; layer < kLayers; ++layer)
    {
        const std::string path = Numbered(panel + "/btn_mat", layer);
        MaterialButton& material = m_materials[layer];
        material.button = button(path);
        material.colour =
            static_cast<SFImage*>(AddBoundWidget(new SFImage(this, (path + "/colour").c_str())));
        material.specular =
            static_cast<SFImage*>(AddBoundWidget(new SFImage(this, (path + "/specular").c_str())));
        material.matte = AddBoundWidget(new SFWidget(this, (path + "/matte").c_str()));
        material.shiny = AddBoundWidget(new SFWidget(this, (path + "/shiny").c_str()));
        // Only a starting state: RefreshMaterialButtons at the end sets all four pictures from the
        // chapter.
        SendVisible(material.shiny, false);
    }
    m_patternHeader = text(panel + "/header_patterns_mc");
    for (int32_t pattern = 0; pattern < kPatterns; ++pattern)
    {
        // The zero belongs to the fixed part of the name, giving btn_pattern_00, btn_pattern_01
        // and so on.
        m_patterns[pattern] = button(Numbered(panel + "/btn_pattern_0", pattern));
    }
    m_badgeHeader = text(panel + "/header_badge_mc");
    m_badgeButton = button(panel + "/badge_mc");
    m_badgeButton->SetPressDelegate(SFWidget::Press_Press,
                                    fastdelegate::MakeDelegate(this, &ArmyPainter::OnButtonPress));
    m_random = button("/heroes_mc/random_btn");
    m_add = button(panel + "/add_btn");
    m_delete = button(panel + "/delete_btn");
    m_acceptMaterial = button(panel + "/pop_mat1/popup/accept_mat_btn");
    const LocString acceptText = Localizer::GetString(kAcceptMaterialText);
    SFCallSetText(m_acceptMaterial->GetClipPath() + "/label", m_acceptMaterial, acceptText.c_str());

    // The popup's rows: a partial row counts as one.
    const int32_t colours = static_cast<int32_t>(m_data.paints.size());
    const int32_t badges =
        static_cast<int32_t>(m_data.customBadges.size() + m_data.defaultBadges.size());
    // Adding one less than the row length before the integer division rounds up: with 6 cells in a
    // row, 13 paints would give (13 + 5) / 6 = 3 rows. Entries that the layouts later skip are
    // counted too, so the rows are enough for every race.
    m_colourRows = (colours + kColoursPerRow - 1) / kColoursPerRow;
    m_badgeRows = (badges + kBadgesPerRow - 1) / kBadgesPerRow;
    // At least one row is made even for an empty palette, so that the movie's own row 0 is bound
    // and can be hidden.
    MakeRows("mat", std::max(m_colourRows, 1), kColoursPerRow, true, m_colourRowWidgets);
    MakeRows("badge", std::max(m_badgeRows, 1), kBadgesPerRow, false, m_badgeRowWidgets);

    m_chapterHeader = text(panel + "/header_chapter");
    AddCallback(Dictionary::Instance().GetKey(kRaceSelectedEvent),
                fastdelegate::MakeDelegate(this, &ArmyPainter::OnRaceSelected));
    FillChapterList();
    LayoutMaterialPopup();
    LayoutBadgePopup();
    PopulateRaceList();
    SFCallInvoke(this, "Receive_SetDropDownSelection",
                 {GFxValue::MakeNumber(0), GFxValue::MakeNumber(m_raceIndex)});
    SendRaceIcon();
    RefreshMaterialButtons();
    RefreshBadgeButton();
    RefreshPatternButtons();
}

// ---------------------------------------------------------------------------------------------
// Buttons

void ArmyPainter::ShowPaint(const TeamColourInfo& paint, SFImage* colour, SFImage* specular,
                            SFWidget* matte, SFWidget* shiny)
{
    if (colour != nullptr)
    {
        colour->SetColour(OpaqueColour(paint.teamColour), false);
    }
    // A specular part that stays hidden keeps its old colour; it is set again before the part is
    // next shown.
    const bool specularShown = AnyAbove(paint.teamSpecular, kSpecularThreshold);
    if (specular != nullptr && specularShown)
    {
        specular->SetColour(OpaqueColour(paint.teamSpecular), false);
    }
    SendVisible(specular, specularShown);
    // Exactly one of the two marks shows: a gloss of 0 or less is matte, anything above is shiny.
    const bool glossy = paint.teamGloss > 0.0f;
    SendVisible(shiny, glossy);
    SendVisible(matte, !glossy);
}

// Brings the layer buttons, the preview and the scene in line with m_chapter, so code that changes
// a paint index there has to call this afterwards.
void ArmyPainter::RefreshMaterialButtons()
{
    for (int32_t layer = 0; layer < kLayers; ++layer)
    {
        const int32_t index = m_chapter.paintIndex[static_cast<size_t>(layer)];
        // A chapter may hold an index outside the palette, such as a negative one; a default paint
        // is then shown instead of reading past the vector.
        const TeamColourInfo paint = index >= 0 && static_cast<size_t>(index) < m_data.paints.size()
                                         ? m_data.paints[static_cast<size_t>(index)]
                                         : TeamColourInfo{};
        const MaterialButton& material = m_materials[layer];
        ShowPaint(paint, material.colour, material.specular, material.matte, material.shiny);
    }
    m_preview.SetChapter(m_chapter);
    if (m_scene != nullptr)
    {
        m_scene->SetChapter(&m_chapter);
    }
}

void ArmyPainter::RefreshBadgeButton()
{
    // One race index has no badge choice. Its button and header are disabled, but the chapter's
    // badge picture is loaded all the same.
    const bool enabled = m_raceIndex != kNoBadgeRace;
    // Button and header are made together in CreateWidgets, so this one test covers both. Before
    // that, only the preview gets the chapter.
    if (m_badgeButton != nullptr)
    {
        m_badgeButton->SetEnabled(enabled);
        m_badgeHeader->SetEnabled(enabled);
        if (enabled)
        {
            const LocString tooltip = Localizer::GetString(kBadgeTooltip);
            m_badgeButton->SetTooltipInfo(0, tooltip.c_str(), nullptr, nullptr, nullptr);
        }
        SFCallLoadMovie(m_chapter.badgePath.c_str(), m_badgeButton->GetClipPath(), m_badgeButton);
    }
    m_preview.SetChapter(m_chapter);
}

// ---------------------------------------------------------------------------------------------
// The popup

void ArmyPainter::HideRows(std::vector<PopupRow>& rows)
{
    // Every row but the first goes back onto the first one's place.
    float x = 0.0f;
    float y = 0.0f;
    if (!rows.empty())
    {
        rows.front().row->GetPosition(x, y);
    }
    for (size_t r = 0; r < rows.size(); ++r)
    {
        PopupRow& row = rows[r];
        for (PopupCell& cell : row.cells)
        {
            // The cells are hidden as well as their row, because a layout shows the row again and
            // then only the cells it fills. Otherwise a last row that is now shorter would still
            // show entries of the previous layout.
            SendVisible(cell.button, false);
            SendVisible(cell.colour, false);
        }
        SendVisible(row.row, false);
        if (r > 0)
        {
            row.row->SetPosition(x, y);
        }
    }
}

void ArmyPainter::HideColourGrid()
{
    HideRows(m_colourRowWidgets);
}

void ArmyPainter::HideBadgeGrid()
{
    HideRows(m_badgeRowWidgets);
}

// Each layout starts with this, and both grids share the popup, so only the one laid out last is
// visible.
void ArmyPainter::HideGrids()
{
    HideColourGrid();
    HideBadgeGrid();
}

// Judged by the race selected now, so the badge popup has to be laid out again after a change of
// race.
bool ArmyPainter::IsBadgeAvailable(const Badge& badge) const
{
    const uint8_t race = RaceIdOfIndex(m_raceIndex);
    return std::find(badge.usableRaces.begin(), badge.usableRaces.end(), race) !=
           badge.usableRaces.end();
}

bool ArmyPainter::IsPaintAvailable(const TeamColourInfo& paint) const
{
    // The painter offers the paints the configuration marks for it, to every race.
    return paint.armyPainterVisibility;
}

namespace
{
// The first path equal to `path` in its first 255 characters; -1 when none is.
template <class Paths>
int32_t FindBadgeByPath(const Paths& paths, const std::string& path)
{
    for (size_t i = 0; i < paths.size(); ++i)
    {
        // ApplyPopupSelection cuts a chapter's badge path to this same length, so a full
        // comparison would miss a palette path that is longer.
        if (std::strncmp(paths[i].c_str(), path.c_str(), Chapter::kMaxPathLength) == 0)
        {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}
}  // namespace

// Palette numbers run through the custom badges first and the default ones after them: with 3
// custom badges the second default badge is 3 + 1 = 4. A path in both lists counts as custom, and
// an unknown path gives 0, the first entry. GetBadgeTexturePath goes the other way.
int32_t ArmyPainter::GetBadgePaletteIndex(const Chapter& chapter) const
{
    const int32_t custom = FindBadgeByPath(m_data.customBadges, chapter.badgePath);
    if (custom >= 0)
    {
        return custom;
    }
    std::vector<std::string> defaults;
    defaults.reserve(m_data.defaultBadges.size());
    for (const Badge& badge : m_data.defaultBadges)
    {
        defaults.push_back(badge.path);
    }
    const int32_t found = FindBadgeByPath(defaults, chapter.badgePath);
    return found >= 0 ? static_cast<int32_t>(m_data.customBadges.size()) + found : 0;
}

// Fills the grid row by row without gaps, so cell and entry numbers drift apart. With no custom
// badges and a first default badge the race can't use, entry 1 lands in cell 0; the two maps
// record this in both directions.
void ArmyPainter::LayoutBadgePopup()
{
    HideGrids();
    m_badgeEntryOfCell.clear();
    m_badgeCellOfEntry.clear();
    if (m_badgeRowWidgets.empty())
    {
        return;
    }
    float x = 0.0f;
    float y0 = 0.0f;
    // The first row gives the origin and the row height for the whole grid; row r is placed r
    // heights below it.
    m_badgeRowWidgets.front().row->GetPosition(x, y0);
    const float h = m_badgeRowWidgets.front().row->GetHeight();
    const int32_t selected = GetBadgePaletteIndex(m_chapter);

    int32_t row = 0;
    int32_t cellInRow = 0;
    int32_t placed = 0;
    const auto place = [&](int32_t entry, const std::string& picture, const std::u16string& name)
    {
        if (row >= static_cast<int32_t>(m_badgeRowWidgets.size()))
        {
            return;  // more entries than rows were made for
        }
        // The cell has to be picked before AddMaterialCell runs, since that call moves row and
        // cellInRow on to the next place.
        PopupCell& cell =
            m_badgeRowWidgets[static_cast<size_t>(row)].cells[static_cast<size_t>(cellInRow)];
        SendVisible(cell.selected, entry == selected);
        AddMaterialCell(row, cellInRow, x, y0 + static_cast<float>(row) * h, entry == selected,
                        {name, picture});
        m_badgeEntryOfCell[placed] = entry;
        m_badgeCellOfEntry[entry] = placed;
        ++placed;
    };
    const int32_t custom = static_cast<int32_t>(m_data.customBadges.size());
    // Custom badges are offered to every race; only the default ones carry a list of races.
    for (int32_t i = 0; i < custom; ++i)
    {
        const std::string& path = m_data.customBadges[static_cast<size_t>(i)];
        place(i, path, BadgeName(path));
    }
    for (size_t i = 0; i < m_data.defaultBadges.size(); ++i)
    {
        const Badge& badge = m_data.defaultBadges[i];
        if (IsBadgeAvailable(badge))
        {
            // The entry number counts the skipped badges too, so that GetBadgeTexturePath finds
            // the right one from it.
            place(custom + static_cast<int32_t>(i), badge.path,
                  Localizer::GetString(static_cast<uint32_t>(badge.helpTextID)).GetText());
        }
    }
    // The rest of the open row and every later row stay hidden.
    if (row < static_cast<int32_t>(m_badgeRowWidgets.size()))
    {
        PopupRow& current = m_badgeRowWidgets[static_cast<size_t>(row)];
        // If the last badge filled its row, cellInRow is 0 and row is the one after it, so this
        // hides all buttons of an unused row.
        for (int32_t c = cellInRow; c < kBadgesPerRow; ++c)
        {
            SendVisible(current.cells[static_cast<size_t>(c)].button, false);
        }
        for (size_t later = static_cast<size_t>(row) + 1; later < m_badgeRowWidgets.size(); ++later)
        {
            SendVisible(m_badgeRowWidgets[later].row, false);
        }
    }
    SFCallInvoke(this, "OnMaterialLayoutChanged", {});
}

// Shows one badge and moves the caller's row and column on, wrapping to column 0 of the next row
// after the last cell. The move happens even for a position outside the grid, where nothing is
// drawn.
void ArmyPainter::AddMaterialCell(int32_t& row, int32_t& column, float x, float y, bool selected,
                                  const MaterialRecord& material)
{
    if (row >= 0 && static_cast<size_t>(row) < m_badgeRowWidgets.size() && column >= 0 &&
        column < kBadgesPerRow)
    {
        PopupRow& current = m_badgeRowWidgets[static_cast<size_t>(row)];
        SendVisible(current.row, true);
        current.row->SetPosition(x, y);
        SFButton* cell = current.cells[static_cast<size_t>(column)].button;
        SendVisible(cell, true);
        cell->SetStateImage(0, material.image.c_str());
        cell->SetTooltipInfo(0, nullptr, material.name.c_str(), nullptr, nullptr);
        cell->SetToggledOn(selected);
    }
    if (++column >= kBadgesPerRow)
    {
        column = 0;
        ++row;
    }
}

void ArmyPainter::LayoutMaterialPopup()
{
    HideGrids();
    m_colourEntryOfCell.clear();
    m_colourCellOfEntry.clear();
    if (m_colourRowWidgets.empty())
    {
        return;
    }
    float x = 0.0f;
    float y0 = 0.0f;
    m_colourRowWidgets.front().row->GetPosition(x, y0);
    const float h = m_colourRowWidgets.front().row->GetHeight();
    // The mark goes to the paint of the layer being edited, so m_materialSlot has to be set before
    // the layout.
    const int32_t edited = m_chapter.paintIndex[static_cast<size_t>(m_materialSlot)];
    // Ends the loop below when the rows made at construction are full, which keeps the row index
    // within the vector.
    const int32_t capacity = static_cast<int32_t>(m_colourRowWidgets.size()) * kColoursPerRow;
    int32_t placed = 0;
    for (size_t i = 0; i < m_data.paints.size() && placed < capacity; ++i)
    {
        const TeamColourInfo& paint = m_data.paints[i];
        if (!IsPaintAvailable(paint))
        {
            continue;
        }
        const int32_t entry = static_cast<int32_t>(i);
        // Row and column follow from the number of paints placed so far: with 6 cells in a row,
        // number 8 would go to row 1, column 2.
        PopupCell& cell = m_colourRowWidgets[static_cast<size_t>(placed / kColoursPerRow)]
                              .cells[static_cast<size_t>(placed % kColoursPerRow)];
        SendVisible(cell.button, true);
        SendVisible(cell.colour, true);
        ShowPaint(paint, cell.colour, cell.specular, cell.matte, cell.shiny);
        const std::u16string name =
            Localizer::GetString(static_cast<uint32_t>(paint.paintLocId)).GetText();
        cell.button->SetTooltipInfo(0, name.c_str(), nullptr, nullptr, nullptr);
        SendVisible(cell.selected, entry == edited);
        m_colourEntryOfCell[placed] = entry;
        m_colourCellOfEntry[entry] = placed;
        ++placed;
    }
    // Rounded up as in CreateWidgets; with no paint placed it is 0 and every row stays hidden.
    const int32_t shownRows = (placed + kColoursPerRow - 1) / kColoursPerRow;
    for (int32_t r = 0; r < static_cast<int32_t>(m_colourRowWidgets.size()); ++r)
    {
        PopupRow& row = m_colourRowWidgets[static_cast<size_t>(r)];
        SendVisible(row.row, r < shownRows);
        if (r < shownRows)
        {
            row.row->SetPosition(x, y0 + static_cast<float>(r) * h);
        }
    }
    SFCallInvoke(this, "OnMaterialLayoutChanged", {});
}

namespace
{
// Answers -1 for a missing key, which can't be mistaken for a cell or an entry as both count from
// 0.
int32_t Lookup(const std::map<int32_t, int32_t>& map, int32_t key)
{
    const auto found = map.find(key);
    return found != map.end() ? found->second : -1;
}
}  // namespace

int32_t ArmyPainter::BadgeEntryOfCell(int32_t cell) const
{
    return Lookup(m_badgeEntryOfCell, cell);
}
int32_t ArmyPainter::BadgeCellOfEntry(int32_t entry) const
{
    return Lookup(m_badgeCellOfEntry, entry);
}
int32_t ArmyPainter::ColourEntryOfCell(int32_t cell) const
{
    return Lookup(m_colourEntryOfCell, cell);
}
int32_t ArmyPainter::ColourCellOfEntry(int32_t entry) const
{
    return Lookup(m_colourCellOfEntry, entry);
}

// A picked badge goes before a picked colour. With neither, nothing is stored, no sound plays and
// the popup is left as it is.
void ArmyPainter::ApplyPopupSelection()
{
    if (m_selectedBadge >= 0)
    {
        std::string path = GetBadgeTexturePath(m_selectedBadge);
        // FindBadgeByPath compares only this many characters, so the shortened path still finds
        // its palette entry.
        path.resize(std::min(path.size(), Chapter::kMaxPathLength));
        m_chapter.badgePath = std::move(path);
        RefreshBadgeButton();
    }
    else if (m_selectedColour >= 0 && static_cast<size_t>(m_selectedColour) < m_data.paints.size())
    {
        // Uses the slot unchecked, relying on SetMaterialSlot to refuse values out of range.
        m_chapter.paintIndex[static_cast<size_t>(m_materialSlot)] = m_selectedColour;
        RefreshMaterialButtons();
    }
    else
    {
        return;
    }
    StoreEditedChapter();
    PlayFrontEndSound(kSoundDropDown);
    CloseMaterialPopup();
}

// ---------------------------------------------------------------------------------------------
// Lookups

std::string ArmyPainter::GetBadgeTexturePath(int32_t index) const
{
    const size_t custom = m_data.customBadges.size();
    if (index >= 0 && static_cast<size_t>(index) < custom)
    {
        return m_data.customBadges[static_cast<size_t>(index)];
    }
    // An index that is not negative and gets this far is at least the custom count, so the
    // unsigned subtraction can't wrap. With 3 custom badges, index 4 gives default badge 1.
    if (index >= 0 && static_cast<size_t>(index) - custom < m_data.defaultBadges.size())
    {
        return m_data.defaultBadges[static_cast<size_t>(index) - custom].path;
    }
    dbTracef(
        "ArmyPainter - GetBadgeTexturePath -- failed to get badgeTexturePath from index[%d]. "
        "return the empty badge.",
        index);
    return ArmyColours::kNoBadge;
}

int32_t ArmyPainter::ConvertChapterIndexFromTeamColoursToUI(int32_t race, int32_t index) const
{
    const uint8_t raceId = RaceIdOfIndex(race);
    // The leading colons choose the free function; without them the name would find this member,
    // which takes other arguments. The race comes in as an index and has to become a race id
    // first.
    return ::ConvertChapterIndexFromTeamColoursToUI(GetRaceChapters(raceId), raceId, index);
}

// Returns copies, so changing the answer doesn't touch m_data. A race without entries gets two
// empty lists.
RaceChapters ArmyPainter::GetRaceChapters(uint8_t raceId) const
{
    RaceChapters chapters;
    if (const auto user = m_data.userChapters.find(raceId); user != m_data.userChapters.end())
    {
        chapters.user = user->second;
    }
    if (const auto builtIn = m_data.defaultChapters.find(raceId);
        builtIn != m_data.defaultChapters.end())
    {
        chapters.builtIn = builtIn->second;
    }
    return chapters;
}

void ArmyPainter::FillChapterList()
{
    // The race goes in first because Fill lists the chapters of the race set at that time.
    m_chapterSelector->SetRaceId(RaceIdOfIndex(m_raceIndex));
    m_chapterSelector->Fill();
}

std::vector<int32_t> ArmyPainter::GetChapterListEntries() const
{
    std::vector<int32_t> entries;
    if (m_chapterSelector == nullptr)
    {
        return entries;
    }
    const RaceChapters& chapters = m_chapterSelector->GetChapters();
    const uint8_t raceId = m_chapterSelector->GetRaceId();
    // Goes through the drop-down in its shown order and turns each position back into the
    // team-colour manager's index.
    for (size_t uiIndex = 0; uiIndex < m_chapterSelector->GetList().GetCount(); ++uiIndex)
    {
        entries.push_back(::ConvertChapterIndexFromUIToTeamColours(chapters, raceId,
                                                                   static_cast<int32_t>(uiIndex)));
    }
    return entries;
}

uint8_t ArmyPainter::RaceIdOfIndex(int32_t raceIndex)
{
    // Checked before the cast below, so that only indices within the race count become a Faction
    // value.
    if (raceIndex < 0 || raceIndex >= kRaceCount)
    {
        return FactionRaceIds::kNoRace;
    }
    return FactionRaceIds::Get(static_cast<FactionRaceIds::Faction>(raceIndex));
}

std::string ArmyPainter::PatternPicture(int32_t pattern)
{
    char buffer[16];
    // Pads to two digits: pattern 3 adds "03" to the picture name and pattern 12 adds "12".
    std::snprintf(buffer, sizeof(buffer), "%02d", pattern);
    return std::string(kPatternPicture) + buffer;
}

// ---------------------------------------------------------------------------------------------
// State

namespace
{
// Leaves out untouched and answers false when there is no account or its profile can't be read.
bool OwnUserId(uint64_t& out)
{
    Net::AccountInterface* account = StatLogging::GetAccount();
    Net::ProfileInfo profile;
    if (account == nullptr || !account->GetProfileInfo(0, profile))
    {
        return false;
    }
    out = profile.userID;
    return true;
}

bool ReadRaceExperience(uint8_t raceId, uint32_t& experience)
{
    uint64_t userId = 0;
    PvpStatsRecord record;
    // The user id is fetched by the left test, so it is filled in before the right one passes it
    // on.
    if (!OwnUserId(userId) || !StatLogging::Instance().GetPVPRaceStats(userId, 0, raceId, record))
    {
        return false;
    }
    experience = static_cast<uint32_t>(record.pvpExperience);
    return true;
}

Net::QueryId RequestPlayerStats()
{
    uint64_t userId = 0;
    Net::LeaderboardInterface* leaderboard = StatLogging::GetLeaderboard();
    // Without a leaderboard or a user id no request is made, and the kNoQuery answer lets
    // UpdateRank try again when it is next called.
    return leaderboard != nullptr && OwnUserId(userId) ? leaderboard->RequestUserStats(userId)
                                                       : Net::kNoQuery;
}

// Made on first use and shared by all painters. A member left empty stands for the real query in
// this file.
ArmyPainter::RankServices& Services()
{
    static ArmyPainter::RankServices services;
    return services;
}
}  // namespace

void ArmyPainter::SetRankServices(RankServices services)
{
    Services() = std::move(services);
}

// Works in two stages. At first it only requests the player's statistics, once, because a pending
// handle blocks a second request. When the answer arrives, OnLeaderboardEvent sets
// m_rankFromRaceStats and calls this again, and from then on the rank is worked out from the
// race's experience.
void ArmyPainter::UpdateRank()
{
    if (m_rankFromRaceStats)
    {
        uint32_t experience = 0;
        const uint8_t raceId = RaceIdOfIndex(m_raceIndex);
        const bool read = Services().readRaceExperience
                              ? Services().readRaceExperience(raceId, experience)
                              : ReadRaceExperience(raceId, experience);
        const RankManager* ranks = RankManager::Instance();
        // The rank is 0 when the experience can't be read or there is no rank manager.
        m_rank = read && ranks != nullptr ? ranks->GetRank(experience) : 0;
        return;
    }
    if (m_leaderboardHandle == Net::kNoQuery)
    {
        m_leaderboardHandle =
            Services().requestPlayerStats ? Services().requestPlayerStats() : RequestPlayerStats();
    }
}

void ArmyPainter::OnLeaderboardEvent(const Net::LeaderboardEvent& event)
{
    const auto* answer = dynamic_cast<const Net::LeaderboardRequestEvent*>(&event);
    // Answers to other requests may come by here as well, so the id has to match. The kNoQuery
    // test keeps an event with that value from matching while nothing is pending.
    if (event.type != Net::kLeaderboardReceivedUserStatsExt || answer == nullptr ||
        m_leaderboardHandle == Net::kNoQuery || answer->requestId != m_leaderboardHandle)
    {
        return;
    }
    // Cleared before the success test, so that a failed answer also frees the handle and a later
    // UpdateRank can ask again.
    m_leaderboardHandle = Net::kNoQuery;
    if (event.succeeded == 0)
    {
        return;
    }
    m_rankFromRaceStats = true;
    UpdateRank();
    // A hidden painter is skipped, as showing it refreshes the buttons anyway.
    if (IsVisible())
    {
        RefreshMaterialButtons();
        RefreshBadgeButton();
    }
}

// A slot out of range is ignored and the old one kept, since other methods index the chapter's
// paints with it unchecked.
void ArmyPainter::SetMaterialSlot(int32_t slot)
{
    if (slot >= 0 && slot < kLayers)
    {
        m_materialSlot = slot;
    }
}

// ---------------------------------------------------------------------------------------------
// Movie hooks

void ArmyPainter::OnVisibilityChanged()
{
    // The chat lobby and the screens' layer get the opposite of this value, so hiding the painter
    // brings them back through the same code.
    const bool visible = IsVisible();
    // The chat lobby closes while the painter shows.
    SFMovie* chat = FindPanelMovie(PanelMovieIDs::kChatChannels, kChatLobbyLayer);
    if (chat != nullptr && !Plat::Options::Exist(kNoChatLobbySwitch))
    {
        chat->SetVisible(!visible);
    }
    // The painter takes the screens' place while it shows.
    if (SFMovieManager* movies = SFMovieManager::Instance())
    {
        movies->SetLayerVisible(kScreensLayer, !visible);
    }
    ScaleformFrontEnd* frontEnd = ApplicationFrontEnd();
    if (!visible)
    {
        // Hiding ends here, with the preview switched off; the widgets are kept for the next time
        // the painter shows.
        m_preview.SetEnabled(false);
        if (frontEnd != nullptr && frontEnd->IsActiveOwner(kActiveOwner))
        {
            frontEnd->ClearActiveOwner(kActiveOwner);
        }
        return;
    }
    // Comes before the set-up because it may be the call that makes the widgets, the render target
    // among them.
    ReadTeamColours();
    // Without a render target the flag stays set, and the set-up waits for a later showing.
    if (m_backgroundNeedsSetup && m_renderTarget != nullptr)
    {
        m_backgroundNeedsSetup = false;
        if (frontEnd != nullptr)
        {
            frontEnd->SetActiveOwner(
                kActiveOwner, fastdelegate::MakeDelegate(this, &ArmyPainter::OnBackgroundReleased));
        }
        // One movie cell of the window.
        int32_t width = 0;
        int32_t height = 0;
        if (GFxMovieView* view = GetMovieView())
        {
            GFxViewport viewport;
            view->GetViewport(&viewport);
            // Gives back the reference that GetMovieView handed out, now that the viewport has
            // been read.
            view->Release();
            // A window of 5760 x 1080 over three monitors side by side gives a picture of 1920 x
            // 1080. The lower limit of 1 keeps a monitor count of 0 from dividing by zero.
            width = viewport.bufferWidth / std::max(GetHorizontalMonitorCount(), 1);
            height = viewport.bufferHeight / std::max(GetVerticalMonitorCount(), 1);
        }
        m_scene = std::make_unique<FrontEndModelScene>(width, height);
        m_scene->Load(Dictionary::Instance().GetKey(kPaperdollKey), kPreviewWindowFile);
        // Gets the same size as the scene, because Draw skips a picture whose size differs from
        // the texture's.
        m_preview.ShowIn(*m_renderTarget, width, height);
    }
    m_preview.SetEnabled(true);
    if (m_scene != nullptr)
    {
        m_scene->SetVisible(true);
    }
    // Without widgets there is no chapter list or button to fill, so the race is not set either.
    if (m_widgetsMade)
    {
        // The race's icon, buttons, unit and chapters; the chapter of slot 0 selected.
        SetRace(m_raceIndex);
        RefreshMaterialButtons();
        CloseMaterialPopup();
    }
}

void ArmyPainter::OnUpdate(float dt)
{
    m_preview.Advance(dt);
    if (m_scene != nullptr)
    {
        // Rotation, update and drawing come in this order so that the picture shows the latest
        // drag in the same frame.
        m_scene->SetRotation(m_rotation);
        m_scene->Update(dt);
        m_preview.Draw(*m_scene);
    }
}

void ArmyPainter::OnPreviewPress(SFWidget* /*widget*/, const char* /*args*/)
{
    StartDrag();
}

void ArmyPainter::OnCatchAllRelease(SFWidget* /*widget*/, const char* /*args*/)
{
    StopDrag();
}

// The cursor is hidden and frozen for the whole drag, so StopDrag has to undo both or the player
// is left without a pointer.
void ArmyPainter::StartDrag()
{
    m_dragging = true;
    Plat::Input::ShowCursor(false);
    Plat::Input::FreezeCursor();
}

void ArmyPainter::StopDrag()
{
    // One release can arrive twice, from the catch-all widget and as an input event. The flag
    // makes sure that the cursor calls undo those of StartDrag just once.
    if (m_dragging)
    {
        Plat::Input::UnfreezeCursor();
        Plat::Input::ShowCursor(true);
    }
    m_dragging = false;
    m_preview.SetRotation(m_rotation);
}

bool ArmyPainter::OnInputEvent(const Plat::InputEvent& event, bool hitThisMovie, bool flag)
{
    // The release is caught here as well as at the widget, and the event counts as handled only if
    // it ended a drag.
    if (event.type == Plat::InputEvent_KeyRelease && event.key == Plat::Key_MouseLeft && m_dragging)
    {
        StopDrag();
        return true;
    }
    if (event.type == Plat::InputEvent_MouseMove && m_dragging)
    {
        // The angle adds up over all drags and is not wrapped, so it can leave the range of 0 to
        // 360.
        m_rotation -= kDegreesPerPixel * event.dx;
        m_preview.SetRotation(m_rotation);
        return true;
    }
    // Escape confirms a pending pick, just as applying it in the popup does. With nothing picked
    // the event goes on to SFMovie.
    if (event.type == Plat::InputEvent_KeyPress && event.key == Plat::Key_Escape &&
        (m_selectedBadge >= 0 || m_selectedColour >= 0))
    {
        ApplyPopupSelection();
        return true;
    }
    return SFMovie::OnInputEvent(event, hitThisMovie, flag);
}
