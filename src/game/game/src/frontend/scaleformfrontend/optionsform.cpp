#include "game/game/src/frontend/scaleformfrontend/optionsform.h"

#include <charconv>
#include <cmath>
#include <string_view>
#include <system_error>

#include "engine/localizer/localizer.h"
#include "game/game/src/frontend/scaleformfrontend/femessageboxmanager.h"
#include "game/game/src/frontend/scaleformfrontend/optionssettings.h"
#include "game/game/src/frontend/scaleformfrontend/transitioncontrolform.h"

namespace
{
// The confirmation boxes' buttons: the first one confirms.
constexpr int32_t kConfirmKind = 1;
constexpr int32_t kDeclineKind = 2;
}  // namespace

OptionsForm::OptionsForm(SFMovie* movie) : BaseForm(movie) {}

OptionsForm::~OptionsForm() = default;

void OptionsForm::Initialize(const ChildRequest& /*request*/)
{
    m_screen.Bind("OnClickBack", fastdelegate::MakeDelegate(this, &OptionsForm::OnClickBack));
    m_screen.Bind("OnClickAccept", fastdelegate::MakeDelegate(this, &OptionsForm::OnClickAccept));
    m_screen.Bind("OnSelectDropDownItem",
                  fastdelegate::MakeDelegate(this, &OptionsForm::OnSelectDropDownItem));
    m_screen.Bind("OnSliderPositionChanged",
                  fastdelegate::MakeDelegate(this, &OptionsForm::OnSliderPositionChanged));
    m_screen.Bind("OnPresetChanged",
                  fastdelegate::MakeDelegate(this, &OptionsForm::OnPresetChanged));
    m_screen.Show();
    m_sink = std::make_unique<OptionsMovieSink>([this] { return m_screen.GetMovie(); });
    m_settings = std::make_unique<OptionsSettings>(*m_sink, OptionsSettings::EnvironmentOfDevice());
    m_settings->LoadProfileFlags();
    m_settings->PopulateOptionControls();
}

void OptionsForm::OnUnload()
{
    // An open question goes with the screen: its answer must not reach a form that is gone.
    m_confirmed = nullptr;
    if (m_confirmBoxId >= 0)
    {
        FEMessageBoxManager* boxes = FEMessageBoxManager::GetFrontEndMessageBoxManager();
        if (boxes != nullptr && boxes->FindBox(m_confirmBoxId) != nullptr)
        {
            boxes->DeactivateMessageBox(m_confirmBoxId);
        }
        m_confirmBoxId = -1;
    }
    m_screen.Release();
}

void OptionsForm::OnClickBack(const char* /*args*/)
{
    TransitionBackToScreen(kBackScreen, nullptr);
}

void OptionsForm::OnClickAccept(const char* /*args*/)
{
    if (!m_settings)
    {
        return;
    }
    FEMessageBoxManager* boxes = FEMessageBoxManager::GetFrontEndMessageBoxManager();
    if (m_confirmBoxId >= 0 && boxes != nullptr && boxes->FindBox(m_confirmBoxId) != nullptr)
    {
        return;  // asked already
    }
    const auto confirm = [this, boxes](int32_t textId, std::function<void()> confirmed)
    {
        if (boxes == nullptr)
        {
            return;  // nobody can be asked: nothing is applied
        }
        m_confirmed = std::move(confirmed);
        m_confirmBoxId = boxes->CreateMessageBox(
            LocString::EmptyString(), Localizer::GetString(static_cast<uint32_t>(textId)),
            kConfirmKind, kDeclineKind,
            fastdelegate::MakeDelegate(this, &OptionsForm::OnConfirmAnswer), nullptr);
    };
    m_settings->ApplyWithWarnings(confirm,
                                  [this]
                                  {
                                      m_settings->ApplyOptionControls();
                                      TransitionBackToScreen(kBackScreen, nullptr);
                                  });
}

void OptionsForm::OnConfirmAnswer(int32_t /*boxId*/, int32_t buttonKind)
{
    m_confirmBoxId = -1;  // the box closes after its answer
    std::function<void()> confirmed = std::move(m_confirmed);
    m_confirmed = nullptr;
    if (buttonKind == kConfirmKind && confirmed)
    {
        confirmed();
    }
}

void OptionsForm::OnSelectDropDownItem(const char* args)
{
    int32_t id = 0;
    int32_t index = 0;
    if (m_settings && ParseOptionsIntPair(args, id, index))
    {
        m_settings->OnSelectDropDownItem(id, index);
    }
}

void OptionsForm::OnSliderPositionChanged(const char* args)
{
    const std::string_view text(args != nullptr ? args : "");
    const size_t separator = text.find(';');
    if (!m_settings || separator == std::string_view::npos)
    {
        return;
    }
    int32_t id = 0;
    double position = 0.0;
    const auto [idEnd, idError] = std::from_chars(text.data(), text.data() + separator, id);
    const char* begin = text.data() + separator + 1;
    const char* end = text.data() + text.size();
    const auto [posEnd, posError] = std::from_chars(begin, end, position);
    if (idError != std::errc() || idEnd != text.data() + separator || posError != std::errc() ||
        posEnd != end || !std::isfinite(position))
    {
        return;
    }
    m_settings->OnSliderPositionChanged(id, static_cast<float>(position));
}

void OptionsForm::OnPresetChanged(const char* args)
{
    if (m_settings)
    {
        m_settings->OnPresetChanged(args != nullptr ? args : "");
    }
}
