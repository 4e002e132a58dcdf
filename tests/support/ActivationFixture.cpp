/*
 * Builds one clip layout with mapped, negative and, on request, unmapped binding ids, so that
 * callers start from the same triggers.
 */
#include "ActivationFixture.h"

#include <vector>

namespace tcmwd::sim::activation
{
	ClipRecordsLayout ReportLayout(const Options& a_options)
	{
		ClipRecordsLayout layout;
		layout.eventNames = {"NPCAttack", "Attack", "Jump"};
		layout.internalIds = {{kAttackExternal, Attack}, {kJumpExternal, Jump}};
		layout.clipName = "Sync_Clip";
		layout.triggers = std::vector<ClipTriggerLayout>{{0.5f, NPCAttack, "hit"}, {2.0f, Jump}};
		layout.originalTriggers = std::vector<ClipTriggerLayout>{
		    a_options.originalPayload ? ClipTriggerLayout{0.25f, Attack, *a_options.originalPayload}
		                              : ClipTriggerLayout{0.25f, Attack}};
		// internalIds pairs only 10 and 11, so -1 and the optional last id 99 have no event there.
		layout.bindingTriggers = {{0.5f, kAttackExternal, "bp"}, {1.0f, -1}, {1.5f, kJumpExternal}};
		if (a_options.unmappedBinding) {
			layout.bindingTriggers.push_back({2.0f, kUnmappedExternal});
		}
		return layout;
	}
} // namespace tcmwd::sim::activation
