#include "REL/IDDatabase.h"

#include "SKSE/Report.h"

namespace REL
{
	IDDatabase& IDDatabase::instance()
	{
		static IDDatabase database;
		return database;
	}

	std::uint64_t IDDatabase::id2offset(std::uint64_t) const
	{
		SKSE::report_fatal("address library not built yet");
	}

	void IDDatabase::reset() noexcept {}
}
