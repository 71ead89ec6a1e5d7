#pragma once

// The simulation core's own bag of entity blueprints ("entity_blueprint_ext", group type 0,
// required): what the core needs of every entity.
//
//   entity_blueprint_ext = {
//       art_name = "vendrake\infantry\rifleman",   -- the visual's art, up to 255 bytes
//       spatial_bucket = true,                      -- kept in the spatial bucket grid
//       sim_box = { x = 1.2, z = 0.8 },             -- extents of the simulation box, >= 0
//       always_revealed_in_fow = false,             -- every player sees it through the fog
//       animator_attachments = { "rifle" },         -- attachments of its front-end model
//       online_level_animator_attachments = {       -- added for online levels in the range
//           { attachment = "trim", minimum_level = 2, maximum_level = 5 } },
//       chapter_animator_attachments = {            -- in place of both, for a chapter
//           { attachment = "cloak_ember", chapter_key_name = "ember_tide" } },
//   }

#include <string>
#include <string_view>
#include <vector>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"
#include "engine/util/dcakey.h"

class EntityExtInfo final : public PropertyBagTemplate<EntityExtInfo, BGT_Entity, true>
{
public:
    static const PropertyBagKey kKey;
    static constexpr size_t kMaxArtNameLength = 255;
    static constexpr size_t kMaxAttachmentNameLength = 255;

    struct LevelAttachment
    {
        dca::Key attachment;
        int32_t minimumLevel = 0;
        int32_t maximumLevel = 0;
    };
    struct ChapterAttachment
    {
        dca::Key attachment;
        std::u16string chapterKeyName;
    };

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;

    // The attachments of the entity's front-end model: its own; those for an online level
    // (records whose range holds the level, in record order); those of a chapter (its key
    // name, ASCII case ignored; an empty name names none). Each replaces `out`.
    void GetAnimatorAttachments(std::vector<dca::Key>& out) const;
    void GetOnlineLevelAnimatorAttachments(int32_t level, std::vector<dca::Key>& out) const;
    void GetChapterAnimatorAttachments(std::u16string_view chapterName,
                                       std::vector<dca::Key>& out) const;

    std::string artName;
    bool spatialBucket = true;
    float simBoxX = 1.0f;
    float simBoxZ = 1.0f;
    bool alwaysRevealedInFOW = false;
    std::vector<dca::Key> animatorAttachments;
    std::vector<LevelAttachment> onlineLevelAnimatorAttachments;
    std::vector<ChapterAttachment> chapterAnimatorAttachments;
};
