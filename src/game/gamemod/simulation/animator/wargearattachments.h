#pragma once

// Worn wargear on the actor: an item's render models as attachments, through the hand-off.

#include <cstdint>
#include <string_view>

#include "engine/util/dcakey.h"

class ActorAnimator;

// Shows (or takes off) a render model on the entity's actor, through the animator hand-off
// ("system\\animator_attachment" with "attachment_name" and "enable").
void SetAnimatorAttachment(uint32_t entityID, dca::Key model, bool attach);
void SetAnimatorAttachment(ActorAnimator& animator, uint32_t entityID, dca::Key model, bool attach);
// What the receiving side of the hand-off shows for a worn wargear (blueprint names; unknown
// names show nothing): the models of the chapter when it names one and has any
// (Wargear::GetChapterRenderModels), else those of the squad and level
// (Wargear::GetRenderModels), each one attachment on the animator. Main thread.
void ShowWargearAttachments(ActorAnimator& animator, uint32_t entityID, std::string_view wargear,
                            std::string_view squadBlueprint, std::u16string_view chapterName,
                            int32_t level, bool attach);
