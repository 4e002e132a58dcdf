#include "SKSE/Trampoline.h"

#include <cstring>

#include "REL/Module.h"
#include "REL/Patch.h"
#include "REL/VirtualMemory.h"
#include "SKSE/API.h"
#include "SKSE/BranchCode.h"
#include "SKSE/Logger.h"
#include "SKSE/Report.h"
#include "SKSE/ReportMessages.h"
#include "SKSE/StartLines.h"
#include "SKSE/TrampolineSearch.h"
#include "SKSE/TrampolineStats.h"
#include "tcmwd/LittleEndian.h"

namespace SKSE
{
	namespace
	{
		constexpr std::uint8_t int3 = 0xCC;

		// A block from the host's branch pool, or null when the host offers none or has none left.
		void* allocate_from_host_pool(std::size_t a_size) noexcept
		{
			const auto* pool = GetTrampolineInterface();
			if (!pool || !pool->allocateFromBranchPool) {
				return nullptr;
			}
			return pool->allocateFromBranchPool(GetPluginHandle(), a_size);
		}

		void release_own_block(void* a_block, std::size_t) noexcept
		{
			REL::vm::release(a_block);
		}
	} // namespace

	Trampoline::Trampoline(std::string_view a_name) : _name(a_name) {}

	Trampoline::~Trampoline()
	{
		drop_block();
	}

	void Trampoline::create(std::size_t a_size, std::optional<std::uintptr_t> a_near)
	{
		if (a_size == 0) {
			report_fatal(messages::zero_size_trampoline);
		}
		if (!a_near) {
			const auto text = REL::Module::instance().segment(REL::SegmentKind::text_exec);
			a_near = text.address + text.size;
		}
		auto* const block = do_create(a_size, *a_near);
		if (!block) {
			report_fatal(messages::no_trampoline);
		}
		set_block(block, a_size, release_own_block);
	}

	void* Trampoline::do_create(std::size_t a_size, std::uintptr_t a_near) noexcept
	{
		const std::uint64_t granularity = REL::vm::allocation_granularity();
		const auto window = detail::search_window(a_near, granularity);

		auto cursor = window.lo;
		do {
			const auto queried = REL::vm::query(cursor);
			if (!queried.region) {
				log::start::region_query_failed(queried.error);
				return nullptr;
			}
			const auto base = queried.region->base;
			const auto end = base + queried.region->size;
			if (queried.region->state == REL::vm::state_free) {
				if (const auto start = detail::block_start_in(base, end, a_size, granularity)) {
					const auto allocated = REL::vm::allocate_at(static_cast<std::uintptr_t>(*start), a_size);
					if (allocated.block) {
						return allocated.block;
					}
					log::start::allocation_refused(allocated.error);
				}
			}
			if (end <= cursor) {
				break; // a region that does not move the search on would hold it here for ever
			}
			cursor = end;
		} while (cursor < window.hi);
		return nullptr;
	}

	void Trampoline::set_block(void* a_block, std::size_t a_capacity, deleter_type a_deleter) noexcept
	{
		if (!a_block) {
			a_capacity = 0; // without a block there is nothing to carve
		}
		auto* const block = static_cast<std::byte*>(a_block);
		if (block) {
			std::memset(block, int3, a_capacity);
		}
		// Handed the block it already has, the trampoline must not free it under itself.
		release_block(block != _data);
		_deleter = std::move(a_deleter);
		_data = block;
		_capacity = a_capacity;
		_size = 0;
		log_stats();
	}

	void Trampoline::drop_block() noexcept
	{
		release_block(true);
	}

	void Trampoline::release_block(bool a_mayFree) noexcept
	{
		// Carved bytes were handed out: a stub in them may be the target of a patched call that the
		// game can still reach at any time, so such a block stays committed.
		if (a_mayFree && _data && _deleter && _size == 0) {
			try {
				_deleter(_data, _capacity);
			} catch (...) {
				// a block that cannot be freed stays committed, which harms nothing
			}
		}
		_stubs.clear();
		_data = nullptr;
		_capacity = 0;
		_size = 0;
	}

	void* Trampoline::do_allocate(std::size_t a_count) noexcept
	{
		if (_capacity - _size < a_count) {
			report_fatal(messages::trampoline_full);
		}
		auto* const result = _data + _size;
		_size += a_count;
		log_stats();
		return result;
	}

	void Trampoline::log_stats() const noexcept
	{
		log::debug(detail::usage_format, _name, _size, _capacity, detail::usage_percent(_size, _capacity));
	}

	bool Trampoline::write_5branch(std::uintptr_t a_site, std::uintptr_t a_destination, std::uint8_t a_opcode) noexcept
	{
		std::byte* stub = nullptr;
		if (const auto cached = _stubs.find(a_destination); cached != _stubs.end()) {
			stub = cached->second;
		} else {
			stub = static_cast<std::byte*>(do_allocate(detail::absolute_jump_size));
			try {
				_stubs.emplace(a_destination, stub);
			} catch (...) {
				// without its cache entry the stub still works; a later branch just gets a stub of its own
			}
		}

		const auto rel32 = detail::rel32_between(a_site + detail::branch5_size, reinterpret_cast<std::uintptr_t>(stub));
		if (!rel32) {
			report_fatal(messages::out_of_reach);
		}
		// The stub holds its jump before the site can lead into it.
		const auto jump = detail::encode_absolute_jump(a_destination);
		std::memcpy(stub, jump.data(), jump.size());

		const auto branch = detail::encode_branch5(a_opcode, *rel32);
		return REL::patch_memory(a_site, branch.data(), branch.size());
	}

	Trampoline::call_patch_t Trampoline::write_5call(std::uintptr_t a_site, std::uintptr_t a_destination) noexcept
	{
		std::uint8_t rel32[sizeof(std::int32_t)];
		std::memcpy(rel32, reinterpret_cast<const void*>(a_site + detail::branch5_rel32_offset), sizeof(rel32));
		const auto previous = detail::branch5_target(a_site, tcmwd::load_le<std::int32_t>(rel32));
		const bool written = write_5branch(a_site, a_destination, detail::call_opcode);
		return {previous, written};
	}

	Trampoline& GetDefaultTrampoline()
	{
		static Trampoline trampoline{"Default Trampoline"};
		return trampoline;
	}

	void ReserveTrampoline(std::size_t a_size, bool a_tryHostPool)
	{
		auto& trampoline = GetDefaultTrampoline();
		if (a_tryHostPool) {
			if (auto* const block = allocate_from_host_pool(a_size)) {
				trampoline.set_block(block, a_size); // the host's block: never freed by the trampoline
				return;
			}
		}
		trampoline.create(a_size);
	}
} // namespace SKSE
