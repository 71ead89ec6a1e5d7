#pragma once

// Places a War Room panel the way the exit menu, the tutorial and the waiting panel sit: the
// movie (its native size in `movieWidth` x `movieHeight` on entry) fitted with
// FitWarRoomPanel and centred on the width x height area both ways.

#include <cstdint>

void PlaceCentredWarRoomPanel(int32_t width, int32_t height, float scale, int32_t& left,
                              int32_t& top, int32_t& movieWidth, int32_t& movieHeight);
