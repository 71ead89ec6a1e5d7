/*
 * Reads an entity blueprint's core settings from its attribute table and later answers which
 * attachments its front-end model gets. Load turns attachment names into dca keys and chapter
 * names into UTF-16, so the const queries work on ready values. Each query reads only its own
 * list, which leaves combining or choosing between them to the caller.
 */
#include "engine/corvane/propertysystem/entityextinfo.h"

#include <limits>
#include <string>

#include "engine/base/utf.h"

#include "engine/util/attrib/propreaders.h"

const PropertyBagKey EntityExtInfo::kKey{"entity_blueprint_ext"};

void EntityExtInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    constexpr float kLargest = std::numeric_limits<float>::max();
    prop::GetStringWithDefault(attributes, "art_name", "", kMaxArtNameLength, artName);
    prop::GetBoolWithDefault(attributes, "spatial_bucket", true, spatialBucket);
    // Reads are relative to the table entered last, so x and z must stay between this call and its
    // LeaveTable.
    attributes.EnterTable("sim_box");
    prop::GetFloatWithDefault(attributes, "x", 0.0f, kLargest, 1.0f, simBoxX);
    prop::GetFloatWithDefault(attributes, "z", 0.0f, kLargest, 1.0f, simBoxZ);
    attributes.LeaveTable();
    prop::GetBoolWithDefault(attributes, "always_revealed_in_fow", false, alwaysRevealedInFOW);

    animatorAttachments.clear();
    attributes.EnterTable("animator_attachments");
    for (size_t i = 0; i < attributes.GetChildCount(); ++i)
    {
        std::string name;
        prop::GetStringAtIndexWithDefault(attributes, i, "", kMaxAttachmentNameLength, name);
        // Empty entries are dropped, so the list can be shorter than the table.
        if (!name.empty())
        {
            animatorAttachments.push_back(dca::GetKey(name));
        }
    }
    attributes.LeaveTable();
    attributes.EnterTable("online_level_animator_attachments");
    // One default record per child is made up front, so record i belongs to child i; a child that
    // cannot be entered keeps the defaults.
    onlineLevelAnimatorAttachments.assign(attributes.GetChildCount(), LevelAttachment());
    for (size_t i = 0; i < onlineLevelAnimatorAttachments.size(); ++i)
    {
        LevelAttachment& record = onlineLevelAnimatorAttachments[i];
        if (attributes.EnterChild(i))
        {
            prop::LoadDCAKey(attributes, "attachment", record.attachment);
            prop::GetIntWithDefault(attributes, "minimum_level", 0, record.minimumLevel);
            // Both bounds fall back to 0, so a record with minimum_level 2 and no maximum_level
            // matches no level.
            prop::GetIntWithDefault(attributes, "maximum_level", 0, record.maximumLevel);
        }
        attributes.LeaveTable();
    }
    attributes.LeaveTable();
    attributes.EnterTable("chapter_animator_attachments");
    chapterAnimatorAttachments.assign(attributes.GetChildCount(), ChapterAttachment());
    for (size_t i = 0; i < chapterAnimatorAttachments.size(); ++i)
    {
        ChapterAttachment& record = chapterAnimatorAttachments[i];
        if (attributes.EnterChild(i))
        {
            prop::LoadDCAKey(attributes, "attachment", record.attachment);
            std::string chapter;
            prop::GetStringWithDefault(attributes, "chapter_key_name", "", kMaxAttachmentNameLength,
                                       chapter);
            record.chapterKeyName = base::Utf8ToUtf16(chapter);
        }
        attributes.LeaveTable();
    }
    attributes.LeaveTable();
}

void EntityExtInfo::GetAnimatorAttachments(std::vector<dca::Key>& out) const
{
    out.assign(animatorAttachments.begin(), animatorAttachments.end());
}

void EntityExtInfo::GetOnlineLevelAnimatorAttachments(int32_t level,
                                                      std::vector<dca::Key>& out) const
{
    out.clear();
    for (const LevelAttachment& record : onlineLevelAnimatorAttachments)
    {
        // Both ends count: a range of 2 to 5 takes levels 2 and 5 but not 6.
        if (record.attachment.IsValid() && record.minimumLevel <= level &&
            level <= record.maximumLevel)
        {
            out.push_back(record.attachment);
        }
    }
}

void EntityExtInfo::GetChapterAnimatorAttachments(std::u16string_view chapterName,
                                                  std::vector<dca::Key>& out) const
{
    out.clear();
    // Without this return an empty name would match valid records that omit chapter_key_name,
    // since two empty strings compare as equal below.
    if (chapterName.empty())
    {
        return;
    }
    // Folds only A to Z: 'E' becomes 'e', while letters outside ASCII must match exactly.
    const auto lower = [](char16_t c)
    { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; };
    for (const ChapterAttachment& record : chapterAnimatorAttachments)
    {
        const std::u16string_view name = record.chapterKeyName;
        // Equal lengths let the loop below index both strings with i.
        if (!record.attachment.IsValid() || name.size() != chapterName.size())
        {
            continue;
        }
        bool same = true;
        for (size_t i = 0; i < name.size() && same; ++i)
        {
            same = lower(name[i]) == lower(chapterName[i]);
        }
        if (same)
        {
            out.push_back(record.attachment);
        }
    }
}
