/*
 * Inspects the patch places in table order through GameAccess and records for each whether its
 * patch can go in, what the place leads to and who else holds it. run() resolves the places once
 * and picks a check by patch kind. The checks share helpers that probe memory before reading it,
 * decode branch bytes and follow a target out of the game. Order matters, because the
 * no-operations check depends on the finding already stored for the call in the same function.
 * PlaceName turns an address into report text.
 */
#include "Hooks/PatchFindings.h"

#include <algorithm>

#include <fmt/format.h>

#include "SKSE/BranchCode.h"
#include "tcmwd/LittleEndian.h"

namespace Hooks
{
	namespace
	{
		namespace forms = SKSE::detail;

		// The header states this size as its own number. If it fell below the longest form,
		// read_code would hand the decoders a cut-off branch.
		static_assert(kFoundBytes == forms::longest_branch);

		// Keeps only a reference to the game access and so must not outlive it; CheckPatches uses
		// it as a temporary for a single run.
		class Look
		{
		public:
			explicit Look(GameAccess& a_game) noexcept : _game(a_game) {}

			[[nodiscard]] PatchFindings run() noexcept
			{
				const auto places = _game.places();
				PatchFindings findings{};
				for (std::size_t i = 0; i < kPatchCount; ++i) {
					auto& finding = findings[i];
					finding.patch = kPatches[i];
					const auto& place = places.patches[i];
					switch (finding.patch.kind) {
					case PatchKind::call:
						check_call(finding, place);
						break;
					case PatchKind::nops:
						// The call's finding sits at index 1 and is complete when the loop reaches
						// the no-operations at index 3. Read any earlier it would still be the
						// default no_location, and the no-operations would be refused.
						check_nops(finding, place, findings[IndexOf(kNopFunctionPatch)].passed());
						break;
					case PatchKind::entry:
						check_entry(finding, place);
						break;
					}
				}
				return findings;
			}

		private:
			// Compares module bases, so an address in no module at all, such as separately
			// allocated memory, counts as outside the game just like another module's code.
			[[nodiscard]] bool in_game(std::uint64_t a_address) const noexcept
			{
				const auto module = _game.module_at(static_cast<std::uintptr_t>(a_address));
				return module && module->base == _game.game_base();
			}

			// Every byte of the range lies in pages that can be read.
			[[nodiscard]] bool readable(std::uint64_t a_address, std::size_t a_count) const noexcept
			{
				// Refuses an empty range and one whose end would wrap past the top of the address
				// space; a wrapped end would skip the loop below and report the range readable.
				if (a_count == 0 || a_address > UINTPTR_MAX - a_count) {
					return false;
				}
				const auto end = a_address + a_count;
				auto cursor = a_address;
				// A range may span regions with different protection. For 12 bytes at 0x1FFA with
				// a region ending at 0x2000, the first query moves the cursor to 0x2000 and a
				// second must cover the remaining 6.
				while (cursor < end) {
					const auto queried = _game.query(static_cast<std::uintptr_t>(cursor));
					if (!queried.region || !REL::vm::is_readable(*queried.region)) {
						return false;
					}
					const auto next = queried.region->base + queried.region->size;
					// A region that does not end beyond the cursor would keep this loop running
					// forever.
					if (next <= cursor) {
						return false;
					}
					cursor = next;
				}
				return true;
			}

			[[nodiscard]] bool executable(std::uint64_t a_address) const noexcept
			{
				const auto queried = _game.query(static_cast<std::uintptr_t>(a_address));
				return queried.region && REL::vm::is_executable(*queried.region);
			}

			// As many of the bytes at a_address as can be read, up to the longest branch form.
			[[nodiscard]] std::size_t read_code(std::uint64_t a_address,
			                                    std::array<std::uint8_t, kFoundBytes>& a_bytes) const noexcept
			{
				// Starts at 12 bytes and shrinks, so that a place near the end of readable memory
				// still yields what it has: with 7 readable bytes the result is 7. Below the
				// 5-byte branch it gives up with 0 and leaves a_bytes untouched.
				for (auto count = a_bytes.size(); count >= forms::branch5_size; --count) {
					if (readable(a_address, count)) {
						_game.read(static_cast<std::uintptr_t>(a_address), a_bytes.data(), count);
						return count;
					}
				}
				return 0;
			}

			// a_address must be where a_code was read, since relative displacements count from
			// there. A direct branch carries its target in its bytes; an indirect jump names a
			// slot in memory, which has to be readable before the target is fetched from it.
			[[nodiscard]] std::optional<forms::Branch> branch_in(std::uint64_t a_address,
			                                                     std::span<const std::uint8_t> a_code) const noexcept
			{
				if (const auto direct = forms::decode_direct_branch(a_address, a_code)) {
					return direct;
				}
				if (const auto slot = forms::indirect_jump_slot(a_address, a_code); slot && readable(*slot, 8)) {
					std::uint64_t target = 0;
					_game.read(static_cast<std::uintptr_t>(*slot), &target, sizeof(target));
					return forms::Branch{forms::BranchKind::Jump, target};
				}
				return std::nullopt;
			}

			[[nodiscard]] std::optional<forms::Branch> branch_at(std::uint64_t a_address) const noexcept
			{
				std::array<std::uint8_t, kFoundBytes> bytes{};
				return branch_in(a_address, {bytes.data(), read_code(a_address, bytes)});
			}

			// Who a branch outside the game leads to: through one stub, when it lands on one.
			[[nodiscard]] std::uint64_t holder(std::uint64_t a_target) const noexcept
			{
				// Takes one hop at most, so jumps that lead to each other cannot trap it. If
				// 0x5000 holds a jump to 0x9000, the answer is 0x9000 whatever lies there; a call
				// at 0x5000 is ordinary code and leaves the answer at 0x5000.
				const auto stub = branch_at(a_target);
				return stub && stub->kind == forms::BranchKind::Jump ? stub->target : a_target;
			}

			// The holder of a place that leads to a_target, when that lies outside the game.
			[[nodiscard]] std::optional<std::uint64_t> outside(std::uint64_t a_target) const noexcept
			{
				if (in_game(a_target)) {
					return std::nullopt;
				}
				return holder(a_target);
			}

			// An engine location at 0 is no place in the game's image; nothing is written there.
			[[nodiscard]] static bool placed(PatchFinding& a_finding, std::uintptr_t a_location) noexcept
			{
				if (a_location != 0) {
					return true;
				}
				a_finding.finding = Finding::no_location;
				return false;
			}

			// A call passes wherever it leads, even into another plugin, as long as the target is
			// executable. Anything else fails, and a jump is followed only to say who holds the
			// place.
			void check_call(PatchFinding& a_finding, const PatchPlace& a_place) const noexcept
			{
				if (!placed(a_finding, a_place.location)) {
					return;
				}
				const auto site = a_place.address();
				a_finding.address = site;
				a_finding.byteCount = read_code(site, a_finding.bytes);
				if (a_finding.byteCount < forms::branch5_size) {
					a_finding.finding = Finding::unreadable;
					return;
				}
				const auto code = a_finding.found();
				if (const auto call = forms::decode_branch5(site, code);
				    call && call->kind == forms::BranchKind::Call) {
					const auto target = call->target;
					// Stored before the target is judged, so a call_to_no_code finding still shows
					// where the call led.
					a_finding.previous = target;
					if (!executable(target)) {
						a_finding.finding = Finding::call_to_no_code;
						return;
					}
					a_finding.finding = Finding::passed;
					a_finding.holder = outside(target);
					a_finding.holding = a_finding.holder ? Holding::call : Holding::none;
					return;
				}
				if (const auto jump = branch_in(site, code); jump && jump->kind == forms::BranchKind::Jump) {
					a_finding.previous = jump->target;
					// A jump that stays inside the game is not another plugin's hold. It falls
					// through to not_expected, with its target kept in previous.
					if (!in_game(jump->target)) {
						a_finding.finding = Finding::held_by_jump;
						a_finding.holder = holder(jump->target);
						a_finding.holding = Holding::jump;
						return;
					}
				}
				a_finding.finding = Finding::not_expected;
			}

			void check_nops(PatchFinding& a_finding, const PatchPlace& a_place, bool a_functionPassed) const noexcept
			{
				if (!placed(a_finding, a_place.location)) {
					return;
				}
				const auto site = a_place.address();
				a_finding.address = site;
				// The address is already set, so a function_left finding still names its place;
				// its bytes are not read and byteCount stays 0.
				if (!a_functionPassed) {
					a_finding.finding = Finding::function_left;
					return;
				}
				if (!readable(site, kNops.size())) {
					a_finding.finding = Finding::unreadable;
					return;
				}
				a_finding.byteCount = read_code(site, a_finding.bytes);
				const auto code = a_finding.found();
				// Five no-operations over the first bytes of a longer jump would leave the rest of it to run
				// as other instructions. Its leading bytes tell, whether or not the rest can be read.
				if (const auto length = forms::long_jump_size(code); length != 0) {
					a_finding.finding = Finding::long_instruction;
					if (const auto jump = branch_in(site, code)) {
						a_finding.previous = jump->target;
						a_finding.holder = outside(jump->target);
						a_finding.holding = a_finding.holder ? Holding::jump : Holding::none;
					}
					// The smaller count wins both ways: a 6-byte jump among 12 bytes read keeps 6,
					// while a 12-byte jump with only 7 readable bytes keeps 7.
					a_finding.byteCount = std::min(a_finding.byteCount, length); // the jump's own bytes
					return;
				}
				// Other bytes become no-operations whatever they were; a 5-byte branch of another plugin
				// there is lost.
				if (const auto branch = branch_in(site, code)) {
					a_finding.previous = branch->target;
					a_finding.holder = outside(branch->target);
					if (a_finding.holder) {
						a_finding.holding = branch->kind == forms::BranchKind::Call ? Holding::call : Holding::jump;
					}
				}
				a_finding.finding = Finding::passed;
			}

			void check_entry(PatchFinding& a_finding, const PatchPlace& a_place) const noexcept
			{
				if (!placed(a_finding, a_place.location)) {
					return;
				}
				const auto entry = a_place.address();
				a_finding.address = entry;
				if (!readable(entry, kTableEntrySize)) {
					a_finding.finding = Finding::unreadable;
					return;
				}
				std::uint64_t value = 0;
				_game.read(entry, &value, sizeof(value));
				// Stores the value in memory order, lowest byte first: 0x140001234 becomes 34 12
				// 00 40 01 00 00 00.
				tcmwd::store_le(a_finding.bytes.data(), value, kTableEntrySize);
				a_finding.byteCount = kTableEntrySize;
				a_finding.previous = value;
				// Tested ahead of executable(), which would otherwise report an empty entry as one
				// that leads to no code.
				if (value == 0) {
					a_finding.finding = Finding::entry_empty;
					return;
				}
				if (!executable(value)) {
					a_finding.finding = Finding::entry_not_code;
					return;
				}
				// An entry that leads outside the game still passes. It counts as held by a call,
				// because a table entry is a function address that can be called in turn.
				a_finding.finding = Finding::passed;
				a_finding.holder = outside(value);
				a_finding.holding = a_finding.holder ? Holding::call : Holding::none;
			}

			GameAccess& _game;
		};
	} // namespace

	PatchFindings CheckPatches(GameAccess& a_game) noexcept
	{
		return Look{a_game}.run();
	}

	// With a module based at 0x140000000, address 0x140B0CE7C gives the file name followed by
	// "+0xB0CE7C". It builds a string and so may throw, unlike the look itself.
	std::string PlaceName(const GameAccess& a_game, std::uint64_t a_address)
	{
		if (const auto module = a_game.module_at(static_cast<std::uintptr_t>(a_address))) {
			return fmt::format("{}+0x{:X}", module->file_name, a_address - module->base);
		}
		return fmt::format("memory of no module at 0x{:016X}", a_address);
	}
} // namespace Hooks
