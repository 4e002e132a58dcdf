#pragma once

// Identifier records: how every engine location is named. A record holds, per runtime, an
// address library id or a fixed offset; it resolves to an offset from the executable's load
// address and to an absolute address. An id or offset of 0 means "none" and resolves to 0.

#include <cstdint>

#include "REL/IDDatabase.h"
#include "REL/Module.h"

namespace REL
{
	// An absolute address in the game process; 0 when the record names nothing for this runtime.
	using ResolvedAddress = std::uintptr_t;

	namespace detail
	{
		[[nodiscard]] inline std::uint64_t offset_of_id(std::uint64_t a_id)
		{
			return a_id == 0 ? 0 : IDDatabase::instance().id2offset(a_id);
		}

		[[nodiscard]] inline ResolvedAddress address_of(std::uint64_t a_offset)
		{
			return a_offset == 0 ? 0 : Module::instance().base() + static_cast<std::uintptr_t>(a_offset);
		}
	} // namespace detail

	struct RuntimeIDs
	{
		std::uint64_t se_id;
		std::uint64_t ae_id;
		std::uint64_t vr_id; // looked up in the VR address table

		[[nodiscard]] std::uint64_t id() const
		{
			return for_runtime(Module::instance().runtime(), se_id, ae_id, vr_id);
		}

		[[nodiscard]] std::uint64_t offset() const { return detail::offset_of_id(id()); }
		[[nodiscard]] ResolvedAddress address() const { return detail::address_of(offset()); }
	};

	struct RuntimeIDsWithVROffset
	{
		std::uint64_t se_id;
		std::uint64_t ae_id;
		std::uint64_t vr_offset; // used as it is, without a lookup

		[[nodiscard]] std::uint64_t offset() const
		{
			const auto runtime = Module::instance().runtime();
			return runtime == Runtime::VR ? vr_offset
			                              : detail::offset_of_id(for_runtime(runtime, se_id, ae_id, std::uint64_t{0}));
		}

		[[nodiscard]] ResolvedAddress address() const { return detail::address_of(offset()); }
	};

	// Plain per-runtime values, such as the distance of a call instruction inside a function.
	struct RuntimeOffsets
	{
		std::uint64_t se_offset;
		std::uint64_t ae_offset;
		std::uint64_t vr_offset;

		[[nodiscard]] std::uint64_t offset() const
		{
			return for_runtime(Module::instance().runtime(), se_offset, ae_offset, vr_offset);
		}
	};

	static_assert(sizeof(RuntimeIDs) == 24 && sizeof(RuntimeIDsWithVROffset) == 24 && sizeof(RuntimeOffsets) == 24);
} // namespace REL
