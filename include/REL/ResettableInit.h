#pragma once

// A one-time initialisation that can be undone: the load entry point resets the game module and
// the address library, and the next use initialises them again. Double-checked under its own lock,
// so that every use after the first costs one atomic load.

#include <atomic>
#include <mutex>

namespace REL::detail
{
	struct ResettableInit
	{
		std::mutex lock;
		std::atomic_bool done{false};

		template <class F> void run_once(F&& a_init)
		{
			if (done.load(std::memory_order_acquire)) {
				return;
			}
			const std::lock_guard guard{lock};
			if (!done.load(std::memory_order_relaxed)) {
				a_init();
				done.store(true, std::memory_order_release);
			}
		}

		void reset() noexcept { done.store(false, std::memory_order_release); }
	};

	// Each built on first use, so that it exists before any static initialiser can ask for it.
	ResettableInit& module_init() noexcept;
	ResettableInit& database_init() noexcept;
} // namespace REL::detail
