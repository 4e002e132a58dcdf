#pragma once

// A way to make the next allocation of the program fail, for the few failures nothing else can
// cause: this program's operator new then throws std::bad_alloc once.

namespace tcmwd::check::test
{
	void fail_next_allocation() noexcept;
	// Takes a failure back that no allocation met.
	void allow_allocations() noexcept;
} // namespace tcmwd::check::test
