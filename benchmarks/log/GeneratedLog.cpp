/*
 * Builds the messages of every clip up front, then writes them to disk as interleaved log lines.
 * write_log calls fixups_clip or reports_clip once for each of the 64 clips and goes through the
 * results round after round, putting time, level and thread in front of each message. The counts a
 * summary should arrive at are set by hand beside the messages they describe, so a change to a
 * message list must change its counts too. All clips of one mix must hold the same number of
 * messages, because the threads advance through them in step.
 */
#include "GeneratedLog.h"

#include <array>
#include <fstream>
#include <vector>

#include <fmt/format.h>

namespace tcmwd::bench
{
	namespace
	{
		constexpr unsigned clip_count = 64;
		constexpr std::size_t write_piece = std::size_t{1} << 20;
		constexpr std::string_view no_match = "    no match for ";

		// The lines of one clip on one thread in one round, and what they count.
		struct ClipLines
		{
			// In log order, without the bracketed fields in front or a line end; write_log adds
			// both.
			std::vector<std::string> messages;
			unsigned preparations{0};
			unsigned failures{0};
			unsigned final_triggers{0};
			unsigned binding_triggers{0};
		};

		// Gives 26 messages whether or not the clip is faulty: a fault replaces lines and adds
		// none. Clips 0, 4, 8 and so on are faulty.
		ClipLines fixups_clip(unsigned a_clip)
		{
			const auto clip = fmt::format("Sync_Clip_{:02}", a_clip);
			const bool faulty = a_clip % 4 == 0;
			const std::vector<std::string> fixup{
			    fmt::format("    == fixing up sync clip triggers in {}, prefix \"NPC\" ==", clip),
			    "    NPCAttack -> Attack", faulty ? "    no match for Jump" : "    NPCJump -> Jump", "    == done =="};
			ClipLines out;
			auto& lines = out.messages;
			// Two blocks stand before the report and a third inside it, hence three preparations.
			// Each block of a faulty clip holds one failure line, hence three failures.
			lines = fixup;
			lines.insert(lines.end(), fixup.begin(), fixup.end());
			lines.push_back(fmt::format("==== START {}, prefix \"NPC\" ====", clip));
			lines.insert(lines.end(), {"===triggers pre activation===", " 0.5: NPCAttack with payload hit",
			                           " 1: NPCJump", "===activating synchronized clip==="});
			lines.insert(lines.end(), fixup.begin(), fixup.end());
			lines.insert(lines.end(), {"===done activating===", "===original triggers===", " 0.25: Attack",
			                           "===triggers from binding===", " 0.5: Attack with payload heavy",
			                           "===final triggers===", " 0.5: Attack with payload hit",
			                           faulty ? " 1: NPCJump" : " 1: Jump"});
			lines.push_back(fmt::format("==== END {}, prefix \"NPC\" ====", clip));
			out.preparations = 3;
			out.failures = faulty ? 3 : 0;
			out.final_triggers = 2;
			out.binding_triggers = 1;
			return out;
		}

		// A kill move: twelve triggers within 0.13 s, the engine's float times printed short.
		ClipLines reports_clip(unsigned a_clip)
		{
			static constexpr std::array<std::string_view, 12> events{
			    "Attack",  "WeaponSwing", "Hit",    "BloodSpurt", "CameraShakeHeavy", "SoundPlay",
			    "Stagger", "FootLeft",    "Impact", "FootRight",  "Ragdoll",          "Finish"};
			constexpr std::string_view missing = "BloodSpurt";
			const auto clip = fmt::format("KillMove_{:02}", a_clip);
			const bool faulty = a_clip % 4 == 0;
			const auto time = [](std::size_t a_index) {
				// Spaces the triggers evenly, from 0 at the first index to about 0.13 at the last.
				return fmt::format("{}", static_cast<float>(a_index) * 0.13F / static_cast<float>(events.size() - 1));
			};
			const auto payload = [](std::size_t a_index) {
				// Indices 0, 3, 6 and 9 carry a payload; the trigger at 3 ends in "with payload
				// hit.3".
				return a_index % 3 == 0 ? fmt::format(" with payload hit.{}", a_index) : std::string{};
			};
			std::vector<std::string> fixup{
			    fmt::format("    == fixing up sync clip triggers in {}, prefix \"NPC\" ==", clip)};
			for (const auto event : events) {
				// A faulty clip gets the failure line in place of the rewrite, so the block has 14
				// lines either way.
				fixup.push_back(faulty && event == missing ? fmt::format("{}{}", no_match, event)
				                                           : fmt::format("    NPC{} -> {}", event, event));
			}
			fixup.emplace_back("    == done ==");

			ClipLines out;
			auto& lines = out.messages;
			lines = fixup;
			lines.push_back(fmt::format("==== START {}, prefix \"NPC\" ====", clip));
			lines.emplace_back("===triggers pre activation===");
			for (std::size_t i = 0; i < events.size(); ++i) {
				lines.push_back(fmt::format(" {}: NPC{}{}", time(i), events[i], payload(i)));
			}
			lines.emplace_back("===activating synchronized clip===");
			lines.insert(lines.end(), fixup.begin(), fixup.end());
			lines.emplace_back("===done activating===");
			lines.emplace_back("===original triggers===");
			for (std::size_t i = 0; i < events.size(); ++i) {
				lines.push_back(fmt::format(" {}: {}", time(i), events[i]));
			}
			lines.emplace_back("===triggers from binding===");
			for (std::size_t i = 0; i < 4; ++i) {
				// Picks events 1, 4, 7 and 10, none of which has a payload in the other lists.
				lines.push_back(fmt::format(" {}: {} with payload heavy.{}", time(i * 3 + 1), events[i * 3 + 1], i));
			}
			lines.emplace_back("===final triggers===");
			for (std::size_t i = 0; i < events.size(); ++i) {
				// The unmatched event keeps its prefix: a faulty clip ends with NPCBloodSpurt in
				// its final list, which therefore still has twelve entries.
				const bool kept = faulty && events[i] == missing;
				lines.push_back(fmt::format(" {}: {}{}{}", time(i), kept ? "NPC" : "", events[i], payload(i)));
			}
			lines.push_back(fmt::format("==== END {}, prefix \"NPC\" ====", clip));
			out.preparations = 2;
			out.failures = faulty ? 2 : 0;
			out.final_triggers = static_cast<unsigned>(events.size());
			out.binding_triggers = 4;
			return out;
		}
	} // namespace

	std::optional<LogMix> log_mix_named(std::string_view a_name) noexcept
	{
		// Takes the spellings from log_mix_name, so they stand in one place; a new mix must be
		// added to this list as well. The match is exact, and an unknown name gives an empty
		// result.
		for (const auto mix : {LogMix::fixups, LogMix::reports}) {
			if (log_mix_name(mix) == a_name) {
				return mix;
			}
		}
		return std::nullopt;
	}

	std::string_view log_mix_name(LogMix a_mix) noexcept
	{
		return a_mix == LogMix::fixups ? "fixups" : "reports";
	}

	std::optional<GeneratedLog> write_log(const std::filesystem::path& a_path, LogMix a_mix, std::size_t a_bytes)
	{
		GeneratedLog out;
		out.path = a_path;
		out.mix = a_mix;
		out.threads = a_mix == LogMix::fixups ? 8 : 4;
		out.clips = clip_count;
		std::vector<ClipLines> clips;
		for (unsigned c = 0; c < clip_count; ++c) {
			clips.push_back(a_mix == LogMix::fixups ? fixups_clip(c) : reports_clip(c));
		}
		// Clip 0 can speak for the rest: preparations and trigger counts are the same for every
		// clip, and 0 % 4 == 0 makes it a faulty one, whose failures are wanted here.
		out.preparations = clips[0].preparations;
		out.faulty_failures = clips[0].failures;
		out.final_triggers = clips[0].final_triggers;
		out.binding_triggers = clips[0].binding_triggers;

		// Binary mode leaves each line end as it stands in the text, so the bytes counted below
		// are the bytes of the file.
		std::ofstream file{a_path, std::ios::binary | std::ios::trunc};
		std::string text = "[2026-12-31 07:25:20.274] [info] [264] TandemCueMenderWrightlyDoven v0-2-0-0\r\n"
		                   "[2026-12-31 07:25:20.274] [info] [264] Hooking...\r\n"
		                   "[2026-12-31 07:25:20.275] [info] [264] ...success\r\n";
		out.lines = 3;
		unsigned millis = 0;
		do {
			// Each thread works on a clip of its own; their lines alternate.
			for (unsigned c = 0; c < clip_count; ++c) {
				// Taken from clip c but used to index the other threads' clips too, which is why
				// the lengths must agree.
				const auto length = clips[c].messages.size();
				for (std::size_t l = 0; l < length; ++l) {
					for (unsigned t = 0; t < out.threads; ++t) {
						// With c = 62, threads 0 to 3 take clips 62, 63, 0 and 1.
						const auto& message = clips[(c + t) % clip_count].messages[l];
						// All threads share one time per message index: millis 61005 prints as
						// 07:01:01.005. The level follows from the no_match prefix, so the failure
						// line spelled out in fixups_clip has to begin with it too.
						fmt::format_to(std::back_inserter(text), "[2026-12-31 07:{:02}:{:02}.{:03}] [{}] [{}] {}\r\n",
						               millis / 60000 % 60, millis / 1000 % 60, millis % 1000,
						               message.starts_with(no_match) ? "error" : "info", 1000 + t * 4, message);
						++out.lines;
					}
					++millis;
				}
			}
			++out.rounds;
			// Checked between rounds only, so a piece may exceed 1 MiB by up to a round.
			if (text.size() > write_piece) {
				file.write(text.data(), static_cast<std::streamsize>(text.size()));
				out.bytes += text.size();
				text.clear();
			}
		} while (out.bytes + text.size() < a_bytes);
		file.write(text.data(), static_cast<std::streamsize>(text.size()));
		out.bytes += text.size();
		file.close();
		// One check covers opening, writing and the flush on closing, since a stream keeps its
		// failed state.
		if (!file) {
			return std::nullopt;
		}
		return out;
	}
} // namespace tcmwd::bench
