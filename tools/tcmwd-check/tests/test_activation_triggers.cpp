// What happened to each trigger of an activation, as the page's table and marks show it: pairs by
// index, the binding's rows apart, in time order, each failure with the line that says why.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "log/ActivationTriggers.h"

using namespace tcmwd::check;

namespace
{
	// The time stays text, as trigger_seconds takes it, so a test can also pass times that are no
	// number. The third member is left empty for every trigger here.
	Trigger at(std::string a_time, std::string a_event)
	{
		return {std::move(a_time), std::move(a_event), std::nullopt};
	}

	// The views are filled from string literals, which outlive the tables. An empty cause means
	// that no line was found; an empty meaning must match exactly, while any other need only occur
	// in the row's text.
	struct Expected
	{
		std::string_view event; // the final's, the before's or the binding's
		TriggerOutcome outcome;
		std::string_view cause;   // the message of the line found, or empty
		std::string_view meaning; // a part of the meaning
	};

	// Compares the rows in order, so the place of an entry in the table checks the sorting too.
	// The index in each message tells which entry differs, since the failing line is the same for
	// all callers.
	void expect_rows(const Activation& a_activation, std::string_view a_prefix, const std::vector<Expected>& a_rows)
	{
		const auto rows = activation_triggers(a_activation, a_prefix);
		// Keeps a_rows[i] in range below. It leaves only this helper: the calling test goes on to
		// its next check.
		ASSERT_EQ(rows.size(), a_rows.size());
		for (std::size_t i = 0; i < rows.size(); ++i) {
			const auto& row = rows[i];
			// The final name wins, so the pair NPCAttack and Attack is expected as "Attack". A row
			// with none of the three is expected with an empty event.
			const auto* trigger = row.final ? row.final : row.before ? row.before : row.binding;
			EXPECT_EQ(trigger ? std::string_view{trigger->event} : std::string_view{}, a_rows[i].event) << i;
			EXPECT_EQ(row.outcome, a_rows[i].outcome) << i << " " << a_rows[i].event;
			EXPECT_EQ(row.cause ? std::string_view{row.cause->message} : std::string_view{}, a_rows[i].cause) << i;
			// An empty text is found in any string, so a search would let an unexpected meaning
			// pass.
			if (a_rows[i].meaning.empty()) {
				EXPECT_EQ(row.meaning, "") << i << " " << a_rows[i].event;
			} else {
				EXPECT_NE(row.meaning.find(a_rows[i].meaning), std::string::npos)
				    << i << ": " << row.meaning << " lacks " << a_rows[i].meaning;
			}
		}
	}
} // namespace

TEST(ActivationTriggers, EachFailureWithTheLineThatSaysWhy)
{
	Activation activation;
	activation.pre = {at("0.5", "NPCAttack"),
	                  at("1", "NPCJump"),
	                  at("1", "<no event name for id -1>"),
	                  at("0.75", "<no event name for id 40>"),
	                  at("0.25", "Walk"),
	                  at("2", "NPCRoll"),
	                  at("2", "NPCFall")};
	// Only index 0 differs from the triggers before: NPCAttack became Attack. The other prefixed
	// names stayed, and the lines in problems decide between failed and not_rewritten.
	activation.final = {at("0.5", "Attack"),
	                    at("1", "NPCJump"),
	                    at("1", "<no event name for id -1>"),
	                    at("0.75", "<no event name for id 40>"),
	                    at("0.25", "Walk"),
	                    at("2", "NPCRoll"),
	                    at("2", "NPCFall")};
	// Given out of time order on purpose: the row at 0.5 must come out before the one at 1.
	activation.binding = {at("1", "Attack"), at("0.5", "<no internal id for external id 412>")};
	activation.problems = {{LineKind::no_match, "no match for Jump"},
	                       {LineKind::invalid_id, "invalid id!"},
	                       {LineKind::id_out_of_bounds, "id (40) out of bounds (12)!"},
	                       {LineKind::not_found, "failed to convert NPCRoll -> Roll, internal id for Roll not found!"},
	                       {LineKind::invalid_external_id, "invalid external id -1"}};
	// At equal times the pairs come first, in index order, then the binding's row: at 1, NPCJump,
	// the id -1, then the binding's Attack. NPCJump finds its line by the name without the prefix,
	// Jump. The line about external id -1 belongs to no trigger and ends the table as a row of its
	// own.
	expect_rows(activation, "NPC",
	            {
	                {"Walk", TriggerOutcome::unchanged, "", ""},
	                {"Attack", TriggerOutcome::rewritten, "", ""},
	                {"<no internal id for external id 412>", TriggerOutcome::failed, "", "external id 412"},
	                {"<no event name for id 40>", TriggerOutcome::failed, "id (40) out of bounds (12)!",
	                 "not in the graph's event names"},
	                {"NPCJump", TriggerOutcome::failed, "no match for Jump", "has no event named Jump"},
	                {"<no event name for id -1>", TriggerOutcome::failed, "invalid id!", "without an event"},
	                {"Attack", TriggerOutcome::from_binding, "", ""},
	                {"NPCRoll", TriggerOutcome::failed,
	                 "failed to convert NPCRoll -> Roll, internal id for Roll not found!", "the project knows Roll"},
	                {"NPCFall", TriggerOutcome::not_rewritten, "", "no line about it"},
	                {"", TriggerOutcome::failed, "invalid external id -1", "could not number"},
	            });
}

TEST(ActivationTriggers, PairsByIndexWhateverTheirLengths)
{
	Activation activation;
	activation.pre = {at("0.5", "NPCAttack"), at("1", "NPCJump"), at("1.5", "NPCLand")};
	activation.final = {at("0.5", "Attack"), at("1", "Jump")};
	// Index 2 has no final trigger, so its row shows the name from before, NPCLand.
	expect_rows(activation, "NPC",
	            {{"Attack", TriggerOutcome::rewritten, "", ""},
	             {"Jump", TriggerOutcome::rewritten, "", ""},
	             {"NPCLand", TriggerOutcome::only_before, "", ""}});
	// A final trigger without one before it: added, unless it still carries the prefix.
	activation.pre = {at("0.5", "NPCAttack")};
	activation.final = {at("0.5", "Attack"), at("1", "Land"), at("1.5", "NPCRoll")};
	expect_rows(activation, "NPC",
	            {{"Attack", TriggerOutcome::rewritten, "", ""},
	             {"Land", TriggerOutcome::only_final, "", ""},
	             {"NPCRoll", TriggerOutcome::not_rewritten, "", "still carries the prefix"}});
}

// A fix-up that stopped before the triggers leaves every prefixed one for the same reason; with an
// empty prefix every name was looked up, and only a line tells a failure.
TEST(ActivationTriggers, StoppedFixUpAndEmptyPrefix)
{
	Activation stopped;
	stopped.pre = {at("0.5", "NPCAttack"), at("1", "Jump")};
	// Nothing was rewritten; Jump carries no prefix, so the stopped fix-up does not make it a
	// failure.
	stopped.final = stopped.pre;
	stopped.problems = {{LineKind::fixup_no_event_names, "== eventNames in stringData is empty! =="}};
	expect_rows(stopped, "NPC",
	            {{"NPCAttack", TriggerOutcome::failed, "== eventNames in stringData is empty! ==", "stay as they were"},
	             {"Jump", TriggerOutcome::unchanged, "", ""}});

	Activation bare;
	bare.pre = {at("0.5", "Attack"), at("1", "Jump"), at("2", "Roll")};
	bare.final = {at("0.5", "Attack"), at("1", "Jump"), at("2", "Rolling")};
	bare.problems = {{LineKind::no_match, "no match for Jump"}};
	// Attack and Jump both kept their names; only the line about Jump makes it failed. Rolling
	// differs from Roll, which counts as rewritten even without a prefix.
	expect_rows(bare, "",
	            {{"Attack", TriggerOutcome::unchanged, "", ""},
	             {"Jump", TriggerOutcome::failed, "no match for Jump", "has no event named Jump"},
	             {"Rolling", TriggerOutcome::rewritten, "", ""}});
}

TEST(ActivationTriggers, TimesThatAreNoNumber)
{
	EXPECT_EQ(trigger_seconds("0.5"), 0.5);
	EXPECT_EQ(trigger_seconds("2"), 2);
	EXPECT_EQ(trigger_seconds("1e-3"), 0.001);
	// All of these count as 0. A NaN let through would compare false with every time and leave a
	// sort without a consistent order.
	for (const auto* odd : {"", "nan", "-1", "x", "-inf"}) {
		EXPECT_EQ(trigger_seconds(odd), 0) << odd;
	}
	// Positive infinity is kept as a very large time, unlike "-inf".
	EXPECT_GT(trigger_seconds("inf"), 1e300);
	// The rows keep their order whatever the times say.
	Activation activation;
	activation.final = {at("nan", "A"), at("inf", "B"), at("0", "C")};
	// "nan" counts as 0 and ties with C, so A stays ahead of it by index; B, at infinity, moves
	// from second to last.
	expect_rows(activation, "NPC",
	            {{"A", TriggerOutcome::only_final, "", ""},
	             {"C", TriggerOutcome::only_final, "", ""},
	             {"B", TriggerOutcome::only_final, "", ""}});
}
