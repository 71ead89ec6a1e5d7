/*
 * Fills a ReticulePlacement from the attribute table that is current when it is called. Textures
 * come first through ReadDisplayTexture, then the float fields from a list of names, defaults and
 * member pointers, then the whole numbers one by one. No table is entered or left here, so the
 * caller must already stand in the placement's own table.
 */
#include "game/gamemod/simulation/propertybags/reticuleplacement.h"

#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/propertybags/rangereticuledisplay.h"

void ReadReticulePlacement(ReticulePlacement& placement, const AttributesInterface& attributes)
{
    ReadDisplayTexture(attributes, "arrow_texture", placement.arrowTexture);
    ReadDisplayTexture(attributes, "dot_texture", placement.dotTexture);
    ReadDisplayTexture(attributes, "arrow_texture_invalid", placement.arrowTextureInvalid);
    ReadDisplayTexture(attributes, "dot_texture_invalid", placement.dotTextureInvalid);
    struct FloatField
    {
        const char* name;
        float defaultValue;
        float ReticulePlacement::*field;
    };
    // The defaults repeat the initialisers in ReticulePlacement, so a change has to be made in
    // both places, or a placement that was never read differs from one read from a table without
    // these attributes. A new float field needs only a row here.
    static constexpr FloatField kFloats[] = {
        {"arrow_width", 0.5f, &ReticulePlacement::arrowWidth},
        {"arrow_height", 0.5f, &ReticulePlacement::arrowHeight},
        {"dot_width", 0.5f, &ReticulePlacement::dotWidth},
        {"dot_height", 0.5f, &ReticulePlacement::dotHeight},
        {"dot_centre_width", 0.5f, &ReticulePlacement::dotCentreWidth},
        {"dot_centre_height", 0.5f, &ReticulePlacement::dotCentreHeight},
        {"dot_spacing", 1.0f, &ReticulePlacement::dotSpacing},
        {"dot_radius", 10.0f, &ReticulePlacement::dotRadius},
        {"confirm_time_strobe_on", 0.0f, &ReticulePlacement::confirmTimeStrobeOn},
        {"confirm_time_strobe_off", 0.0f, &ReticulePlacement::confirmTimeStrobeOff},
        {"confirm_alpha_strobe_on", 1.0f, &ReticulePlacement::confirmAlphaStrobeOn},
        {"confirm_alpha_strobe_off", 0.0f, &ReticulePlacement::confirmAlphaStrobeOff},
        {"delay_time", 0.0f, &ReticulePlacement::delayTime},
        {"remain_time_strobe_on", 0.0f, &ReticulePlacement::remainTimeStrobeOn},
        {"remain_time_strobe_off", 0.0f, &ReticulePlacement::remainTimeStrobeOff},
        {"remain_alpha_strobe_on", 1.0f, &ReticulePlacement::remainAlphaStrobeOn},
        {"remain_alpha_strobe_off", 0.0f, &ReticulePlacement::remainAlphaStrobeOff},
    };
    for (const FloatField& f : kFloats)
    {
        // The member pointer picks the field of this placement: the row "dot_radius" writes
        // placement.dotRadius, which becomes 10 when the attribute is absent.
        prop::GetFloatWithDefault(attributes, f.name, f.defaultValue, placement.*f.field);
    }
    prop::GetIntWithDefault(attributes, "dot_count", 16, placement.dotCount);
    prop::GetIntWithDefault(attributes, "confirm_num_strobes", 0, placement.confirmNumStrobes);
    prop::GetIntWithDefault(attributes, "remain_num_strobes", 0, placement.remainNumStrobes);
    // Unlike the counts above, this read carries a range, 0 to 255, ahead of its default of 128.
    prop::GetIntWithDefault(attributes, "range_alpha", 0, 255, 128, placement.rangeAlpha);
}
