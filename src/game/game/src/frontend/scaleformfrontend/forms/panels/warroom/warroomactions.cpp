#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomactions.h"

#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomcontroller.h"

WarRoomVideoAction::WarRoomVideoAction(std::string_view name)
    : m_name(name.substr(0, kMaxName))
{
}

void WarRoomRewardChoiceShowAction::Execute()
{
}

void WarRoomVideoAction::Execute()
{
    if (WarRoomController* controller = WarRoomController::Instance())
    {
        controller->OnVideoFinished();
    }
}
