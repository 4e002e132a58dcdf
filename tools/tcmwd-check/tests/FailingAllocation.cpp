#include "FailingAllocation.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace tcmwd::check::test
{
	namespace
	{
		std::atomic<bool> failing{false};
	} // namespace

	void fail_next_allocation() noexcept
	{
		failing = true;
	}

	void allow_allocations() noexcept
	{
		failing = false;
	}
} // namespace tcmwd::check::test

void* operator new(std::size_t a_size)
{
	if (tcmwd::check::test::failing.exchange(false)) {
		throw std::bad_alloc{};
	}
	if (void* block = std::malloc(a_size == 0 ? 1 : a_size)) {
		return block;
	}
	throw std::bad_alloc{};
}

void operator delete(void* a_block) noexcept
{
	std::free(a_block);
}

void operator delete(void* a_block, std::size_t) noexcept
{
	std::free(a_block);
}
