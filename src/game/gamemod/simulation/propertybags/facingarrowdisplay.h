#pragma once

// How the UI draws a facing arrow (the arrow a player drags to set a hold's or a unit's facing):
// its arrow head, the line and dots behind it and the centre mark, read from a blueprint table.
//
//   ui_setfacing = {
//       arrow_height = 1, arrow_width = 1, arrow_texture = "ui/arrow",
//       line_uvscale = 0.05, line_thickness = 0.5, line_offset = 0, line_texture = "ui/line",
//       dot_height = 1, dot_width = 1, dot_angle = 10,   -- degrees; kept in radians
//       dot_spacing = 0.1, dot_texture = "ui/dot",
//       centre_texture = "ui/centre", centre_width = 0, centre_height = 0,
//   }

#include <string>
#include <string_view>

class AttributesInterface;

struct FacingArrowDisplay
{
    static constexpr size_t kMaxTextureLength = 255;

    float arrowHeight = 1.0f;
    float arrowWidth = 1.0f;
    float lineUVScale = 0.05f;
    float lineThickness = 0.5f;
    float lineOffset = 0.0f;
    float dotHeight = 1.0f;
    float dotWidth = 1.0f;
    float dotAngle = 0.17453292f;  // radians (10 degrees)
    float dotSpacing = 0.1f;
    std::string arrowTexture;
    std::string lineTexture;
    std::string dotTexture;
    std::string centreTexture;
    float centreWidth = 0.0f;
    float centreHeight = 0.0f;
};

// Reads the display from the table `tableName` of the current table; an absent table gives the
// defaults.
void ReadFacingArrowDisplay(FacingArrowDisplay& display, std::string_view tableName,
                            AttributesInterface& attributes);
