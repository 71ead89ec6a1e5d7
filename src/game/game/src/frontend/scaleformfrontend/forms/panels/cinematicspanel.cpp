#include "game/game/src/frontend/scaleformfrontend/forms/panels/cinematicspanel.h"

#include "game/game/src/frontend/scaleformfrontend/menuformcalls.h"

CinematicsPanel::CinematicsPanel(SFMovie* movie) : BaseForm(movie) {}

CinematicsPanel::~CinematicsPanel() = default;

void CinematicsPanel::Initialize(const ChildRequest& /*request*/)
{
    m_entries.clear();
    FEHelpers::CinematicsList list;
    FEHelpers::LoadCinematicsList(list);
    for (size_t i = 0; i < list.descriptions.size() && i < list.titles.size(); ++i)
    {
        m_entries.push_back({list.descriptions[i], list.titles[i]});
    }
    FEHelpers::CreateCinematicsList(GetMovie(), list.titles);
}
