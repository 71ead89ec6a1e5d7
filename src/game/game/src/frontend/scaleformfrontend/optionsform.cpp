#include "game/game/src/frontend/scaleformfrontend/optionsform.h"

#include "game/game/src/frontend/scaleformfrontend/transitioncontrolform.h"

OptionsForm::OptionsForm(SFMovie* movie) : BaseForm(movie) {}

OptionsForm::~OptionsForm() = default;

void OptionsForm::Initialize(const ChildRequest& /*request*/)
{
    m_screen.Bind("OnClickBack", fastdelegate::MakeDelegate(this, &OptionsForm::OnClickBack));
    m_screen.Show();
}

void OptionsForm::OnUnload()
{
    m_screen.Release();
}

void OptionsForm::OnClickBack(const char* /*args*/)
{
    TransitionBackToScreen(kBackScreen, nullptr);
}
