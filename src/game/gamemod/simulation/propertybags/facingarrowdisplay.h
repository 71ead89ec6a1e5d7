#pragma once

// How the user interface draws the arrow with which a player sets a facing: the arrow head,
// the line and its dots, and the centre mark, each with its texture. Angles are kept in
// radians.
//
//   ui_setfacing = { arrow_texture = "ui/reticules/facing_arrow", dot_angle = 15 },

#include <string>

class AttributesInterface;

struct FacingArrowDisplay
{
    float arrowHeight = 1.0f;
    float arrowWidth = 1.0f;
    float lineUVScale = 0.05f;
    float lineThickness = 0.5f;
    float lineOffset = 0.0f;
    float dotHeight = 1.0f;
    float dotWidth = 1.0f;
    float dotAngle = 0.0f;  // radians; 10 degrees by default
    float dotSpacing = 0.1f;
    std::string arrowTexture;
    std::string lineTexture;
    std::string dotTexture;
    std::string centreTexture;
    float centreWidth = 0.0f;
    float centreHeight = 0.0f;
};

// Reads the display from the table `tableName` of the current table (the defaults without it).
void ReadFacingArrowDisplay(FacingArrowDisplay& display, const char* tableName,
                            AttributesInterface& attributes);
