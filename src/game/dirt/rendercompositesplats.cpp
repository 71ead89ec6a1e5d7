#include "game/dirt/rendercompositesplats.h"
