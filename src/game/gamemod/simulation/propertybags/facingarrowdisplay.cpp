/*
 * Reads the look of a facing arrow, with its line, dots and centre, from one named table into a
 * display struct. Each key has its own default, so a table may list just the values it changes.
 */
#include "game/gamemod/simulation/propertybags/facingarrowdisplay.h"

#include "engine/corvane/simconversions.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"

void ReadFacingArrowDisplay(FacingArrowDisplay& display, std::string_view tableName,
                            AttributesInterface& attributes)
{
    constexpr size_t kLength = FacingArrowDisplay::kMaxTextureLength;
    attributes.EnterTable(tableName);
    prop::GetFloatWithDefault(attributes, "arrow_height", 1.0f, display.arrowHeight);
    prop::GetFloatWithDefault(attributes, "arrow_width", 1.0f, display.arrowWidth);
    prop::GetFloatWithDefault(attributes, "line_uvscale", 0.05f, display.lineUVScale);
    prop::GetFloatWithDefault(attributes, "line_thickness", 0.5f, display.lineThickness);
    prop::GetFloatWithDefault(attributes, "line_offset", 0.0f, display.lineOffset);
    prop::GetFloatWithDefault(attributes, "dot_height", 1.0f, display.dotHeight);
    prop::GetFloatWithDefault(attributes, "dot_width", 1.0f, display.dotWidth);
    // Read into a local because the content gives the angle in degrees while the display stores
    // radians: the default of 10 becomes about 0.1745.
    float degrees = 10.0f;
    prop::GetFloatWithDefault(attributes, "dot_angle", 10.0f, degrees);
    display.dotAngle = DegreesToRadians()(degrees);
    prop::GetFloatWithDefault(attributes, "dot_spacing", 0.1f, display.dotSpacing);
    // The four texture names share the length limit set by the display type, and are empty when
    // not given.
    prop::GetStringWithDefault(attributes, "arrow_texture", "", kLength, display.arrowTexture);
    prop::GetStringWithDefault(attributes, "line_texture", "", kLength, display.lineTexture);
    prop::GetStringWithDefault(attributes, "dot_texture", "", kLength, display.dotTexture);
    prop::GetStringWithDefault(attributes, "centre_texture", "", kLength, display.centreTexture);
    // The centre's size defaults to 0, unlike the arrow and dot sizes, which default to 1; content
    // that wants a centre must give its size as well as its texture.
    prop::GetFloatWithDefault(attributes, "centre_width", 0.0f, display.centreWidth);
    prop::GetFloatWithDefault(attributes, "centre_height", 0.0f, display.centreHeight);
    // Returns to the caller's table, so further keys can be read from there.
    attributes.LeaveTable();
}
