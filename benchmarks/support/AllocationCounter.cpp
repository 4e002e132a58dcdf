/*
 * Replaces the global operator new and delete with versions that keep a running total of live
 * bytes and its highest value. Every form shown goes through allocate or release, which must stay
 * paired: release finds the size in the header that allocate wrote. The totals count the bytes
 * asked for, without the headers.
 */
#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace tcmwd::bench
{
	namespace
	{
		std::atomic<std::size_t> current{0};
		std::atomic<std::size_t> peak{0};

		// Each block carries its size in front, kept at the alignment operator new promises.
		constexpr std::size_t header_size = alignof(std::max_align_t);

		void* allocate(std::size_t a_size) noexcept
		{
			// Uses malloc because operator new would lead back here. With a 16-byte header, a
			// request for 100 bytes takes 116 from malloc and adds 100 to the total.
			auto* block = static_cast<unsigned char*>(std::malloc(a_size + header_size));
			if (block == nullptr) {
				return nullptr;
			}
			*reinterpret_cast<std::size_t*>(block) = a_size;
			const std::size_t now = current.fetch_add(a_size, std::memory_order_relaxed) + a_size;
			std::size_t seen = peak.load(std::memory_order_relaxed);
			// A failed exchange loads the present peak into seen, so the loop ends once this
			// thread has stored its value or another has stored one at least as high.
			while (now > seen && !peak.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
			}
			return block + header_size;
		}

		void release(void* a_pointer) noexcept
		{
			if (a_pointer == nullptr) {
				return;
			}
			// Steps back to the start of the malloc block; the size has to be read before free.
			auto* block = static_cast<unsigned char*>(a_pointer) - header_size;
			current.fetch_sub(*reinterpret_cast<std::size_t*>(block), std::memory_order_relaxed);
			std::free(block);
		}
	} // namespace

	std::size_t allocated_now() noexcept
	{
		return current.load(std::memory_order_relaxed);
	}

	void reset_allocation_peak() noexcept
	{
		// Load and store are separate steps, so the new peak is exact only while no other thread
		// allocates.
		peak.store(current.load(std::memory_order_relaxed));
	}

	std::size_t allocation_peak() noexcept
	{
		return peak.load(std::memory_order_relaxed);
	}
} // namespace tcmwd::bench

void* operator new(std::size_t a_size)
{
	if (void* block = tcmwd::bench::allocate(a_size)) {
		return block;
	}
	// No new-handler is called: the first failed malloc ends in the exception.
	throw std::bad_alloc{};
}

void* operator new[](std::size_t a_size)
{
	return ::operator new(a_size);
}

void operator delete(void* a_pointer) noexcept
{
	tcmwd::bench::release(a_pointer);
}

void operator delete[](void* a_pointer) noexcept
{
	tcmwd::bench::release(a_pointer);
}

// The size passed in is not needed, as the header holds it.
void operator delete(void* a_pointer, std::size_t) noexcept
{
	tcmwd::bench::release(a_pointer);
}

void operator delete[](void* a_pointer, std::size_t) noexcept
{
	tcmwd::bench::release(a_pointer);
}

// The nothrow forms too: a sanitizer's runtime supplies its own, which must not meet blocks of
// this counter's making.
void* operator new(std::size_t a_size, const std::nothrow_t&) noexcept
{
	return tcmwd::bench::allocate(a_size);
}

void* operator new[](std::size_t a_size, const std::nothrow_t&) noexcept
{
	return tcmwd::bench::allocate(a_size);
}

// Called when a constructor throws in a nothrow new expression.
void operator delete(void* a_pointer, const std::nothrow_t&) noexcept
{
	tcmwd::bench::release(a_pointer);
}

void operator delete[](void* a_pointer, const std::nothrow_t&) noexcept
{
	tcmwd::bench::release(a_pointer);
}
