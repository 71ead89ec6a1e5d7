#include "game/game/src/frontend/scaleformfrontend/mainmenuform.h"

#include <cstring>
#include <string_view>

#include "engine/debug/trace.h"
#include "engine/localizer/localizer.h"
#include "game/game/src/app/gameapp.h"
#include "game/game/src/frontend/scaleformfrontend/femessageboxmanager.h"
#include "game/game/src/frontend/scaleformfrontend/frontend.h"
#include "game/game/src/frontend/scaleformfrontend/frontendentry.h"
#include "game/game/src/frontend/scaleformfrontend/transitioncontrolform.h"
#include "game/gamemodui/panels/tooltippanel.h"
#include "game/scaleform/sfmoviemanager.h"

namespace
{
// A button's tooltip: its label as title and a line of text.
struct ButtonTooltipText
{
    const char* path;
    const char16_t* title;
    uint32_t text;
};
constexpr ButtonTooltipText kButtonTooltips[] = {
    {"/button_options", u"Options", MainMenuForm::kOptionsTooltip},
    {"/button_credits", u"Credits", MainMenuForm::kCreditsTooltip},
    {"/button_quit", u"Quit", MainMenuForm::kQuitTooltip},
};

const ButtonTooltipText* ButtonTooltip(const char* path)
{
    if (path == nullptr)
    {
        return nullptr;
    }
    for (const ButtonTooltipText& tooltip : kButtonTooltips)
    {
        if (std::strcmp(tooltip.path, path) == 0)
        {
            return &tooltip;
        }
    }
    return nullptr;
}

void QuitApplicationFrontEnd()
{
    GameApp* app = GameApp::Instance();
    FrontEnd* frontEnd = app != nullptr ? app->GetFrontEnd() : nullptr;
    if (frontEnd == nullptr)
    {
        dbTracef("MainMenuForm - no front end to quit");
        return;
    }
    frontEnd->Quit();
}
}  // namespace

MainMenuForm::MainMenuForm(SFMovie* movie) : BaseForm(movie), m_quit(&QuitApplicationFrontEnd) {}

MainMenuForm::~MainMenuForm()
{
    CloseQuitBox();
}

void MainMenuForm::Initialize(const ChildRequest& /*request*/)
{
    m_screen.Bind("OnClickOptions",
                  fastdelegate::MakeDelegate(this, &MainMenuForm::OnClickOptions));
    m_screen.Bind("OnClickCredits",
                  fastdelegate::MakeDelegate(this, &MainMenuForm::OnClickCredits));
    m_screen.Bind("OnClickQuit", fastdelegate::MakeDelegate(this, &MainMenuForm::OnClickQuit));
    m_screen.Bind("OnRollOver", fastdelegate::MakeDelegate(this, &MainMenuForm::OnRollOver));
    m_screen.Bind("OnRollOut", fastdelegate::MakeDelegate(this, &MainMenuForm::OnRollOut));
    m_screen.Show();
    OnMainMenuShown();
}

void MainMenuForm::OnUnload()
{
    m_hovered.clear();
    CloseQuitBox();
    OnMainMenuHidden();
    m_screen.Release();
}

void MainMenuForm::OnClickOptions(const char* /*args*/)
{
    TransitionToScreen(kOptionsScreen);
}

void MainMenuForm::OnClickCredits(const char* /*args*/)
{
    // The credits roll in place of the menu's screen, which shows again when they end.
    if (!ShowCreditsOverScreen(kFormId))
    {
        dbTracef("MainMenuForm::OnClickCredits - no credits screen");
    }
}

void MainMenuForm::OnClickQuit(const char* /*args*/)
{
    FEMessageBoxManager* boxes = FEMessageBoxManager::GetFrontEndMessageBoxManager();
    if (boxes == nullptr)
    {
        // Nobody can be asked; the player asked to quit.
        dbTracef("MainMenuForm::OnClickQuit - no message box, quitting");
        OnQuitAnswer(-1, kQuitYes);
        return;
    }
    if (m_quitBoxId >= 0 && boxes->FindBox(m_quitBoxId) != nullptr)
    {
        return;  // asked already
    }
    m_quitBoxId = boxes->CreateMessageBox(
        Localizer::GetString(kQuitTitle), Localizer::GetString(kQuitText), kQuitYes, kQuitNo,
        fastdelegate::MakeDelegate(this, &MainMenuForm::OnQuitAnswer), nullptr);
}

void MainMenuForm::OnQuitAnswer(int32_t /*boxId*/, int32_t buttonKind)
{
    m_quitBoxId = -1;  // the box closes after its answer
    if (buttonKind == kQuitYes && m_quit)
    {
        m_quit();
    }
}

void MainMenuForm::OnRollOver(const char* args)
{
    m_hovered = ButtonTooltip(args) != nullptr ? args : "";
}

void MainMenuForm::OnRollOut(const char* args)
{
    if (m_hovered == args)
    {
        m_hovered.clear();
    }
}

void MainMenuForm::OnUpdate(float /*seconds*/)
{
    const ButtonTooltipText* tooltip = ButtonTooltip(m_hovered.c_str());
    FormScreenMovie* screen = m_screen.GetMovie();
    SFMovieManager* movies = SFMovieManager::Instance();
    if (tooltip == nullptr || screen == nullptr || !screen->IsVisible() || movies == nullptr)
    {
        return;
    }
    // A box or menu drawn over the button takes the pointer: the button asks for nothing.
    if (movies->GetMovieUnderPointer() != screen->GetMovieId())
    {
        return;
    }
    TooltipRequest& request = movies->GetTooltipRequest();
    if (request.kind != TooltipPanel::Kind_None)
    {
        return;  // a movie nearer the top asked first
    }
    request.movie = screen;
    request.SetIdentifier(m_hovered);
    request.widget = nullptr;  // beside the cursor
    request.kind = TooltipPanel::Kind_Generic;
    request.texts[0] = LocString(std::u16string_view(tooltip->title));
    request.texts[1] = Localizer::GetString(tooltip->text);
}

void MainMenuForm::CloseQuitBox()
{
    if (m_quitBoxId < 0)
    {
        return;
    }
    const int32_t id = m_quitBoxId;
    m_quitBoxId = -1;
    FEMessageBoxManager* boxes = FEMessageBoxManager::GetFrontEndMessageBoxManager();
    if (boxes != nullptr && boxes->FindBox(id) != nullptr)
    {
        boxes->DeactivateMessageBox(id);
    }
}
