#pragma once

#include <cstdint>

namespace REL
{
	// The address library: ids to offsets from the executable's load address, decoded once into a
	// named shared section that every module of the process using the same name shares.
	class IDDatabase
	{
	public:
		struct entry_t
		{
			std::uint64_t id;
			std::uint64_t offset;
		};
		static_assert(sizeof(entry_t) == 0x10);

		[[nodiscard]] static IDDatabase& instance();

		// Ends the process through the fatal report when the id is not in the table.
		[[nodiscard]] std::uint64_t id2offset(std::uint64_t a_id) const;

		// Closes the shared mapping, forgets the table and clears the loaded flag.
		static void reset() noexcept;
	};
}
