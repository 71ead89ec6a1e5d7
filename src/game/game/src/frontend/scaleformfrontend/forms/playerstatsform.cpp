#include "game/game/src/frontend/scaleformfrontend/forms/playerstatsform.h"

PlayerStatsForm::PlayerStatsForm(SFMovie* movie) : BaseForm(movie) {}
