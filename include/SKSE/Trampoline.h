#pragma once

// The branch trampoline: a small block of executable memory within reach of the game's code. The
// branch writer carves absolute jumps to the plugin's functions out of it and points rel32
// branches in the game's code at them.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace SKSE
{
	class Trampoline
	{
	public:
		// Frees a block that belongs to the trampoline; empty for a block of the host's.
		using deleter_type = std::function<void(void* a_block, std::size_t a_capacity)>;

		// What write_5call found at a site and whether it changed it.
		struct call_patch_t
		{
			std::uintptr_t previous{0}; // the target of the call before the write
			bool written{false};        // false: the site's protection could not be raised, it is unchanged
		};

		Trampoline() = default;
		explicit Trampoline(std::string_view a_name);
		~Trampoline();

		Trampoline(const Trampoline&) = delete;
		Trampoline& operator=(const Trampoline&) = delete;

		// Creates a block of the trampoline's own within reach of a_near (by default the end of the
		// game's code) and makes it the block. Ends the process when the size is zero or no block
		// can be had.
		void create(std::size_t a_size, std::optional<std::uintptr_t> a_near = std::nullopt);

		// The lowest free region within rel32 reach of a_near that can hold a_size bytes, committed
		// writable and executable; null when there is none or the address space cannot be read.
		[[nodiscard]] static void* do_create(std::size_t a_size, std::uintptr_t a_near) noexcept;

		// Makes a_block the block, filled with INT3. The previous block is given up (drop_block).
		void set_block(void* a_block, std::size_t a_capacity, deleter_type a_deleter = {}) noexcept;

		// Gives up the block and forgets its stubs. A block from which nothing was carved is freed
		// when it is the trampoline's own; one from which bytes were carved is kept for the rest of
		// the process, as patched code may branch into it.
		void drop_block() noexcept;

		// Carves a_count bytes, front to back; ends the process when fewer are left.
		[[nodiscard]] void* do_allocate(std::size_t a_count) noexcept;

		void log_stats() const noexcept;

		// Makes the rel32 branch at a_site (with a_opcode) reach a_destination through a stub of the
		// block, sharing the stub of an earlier branch to the same destination. Ends the process when
		// the stub lies out of the site's reach. The stub is written even when the site is not; the
		// result says whether the site was.
		[[nodiscard]] bool write_5branch(std::uintptr_t a_site, std::uintptr_t a_destination,
		                                 std::uint8_t a_opcode) noexcept;

		// write_5branch with CALL, after reading the target the call at a_site reached.
		[[nodiscard]] call_patch_t write_5call(std::uintptr_t a_site, std::uintptr_t a_destination) noexcept;

		[[nodiscard]] std::string_view name() const noexcept { return _name; }
		[[nodiscard]] std::byte* data() const noexcept { return _data; }
		[[nodiscard]] std::size_t capacity() const noexcept { return _capacity; }
		[[nodiscard]] std::size_t size() const noexcept { return _size; }

	private:
		void release_block(bool a_mayFree) noexcept;

		std::map<std::uint64_t, std::byte*> _stubs;
		std::string _name;
		deleter_type _deleter;
		std::byte* _data{nullptr};
		std::size_t _capacity{0};
		std::size_t _size{0};
	};

	// The plugin's trampoline, named "Default Trampoline", constructed on first use.
	[[nodiscard]] Trampoline& GetDefaultTrampoline();

	// Gives the default trampoline a fresh block of exactly a_size bytes: from the host's branch
	// pool when a_tryHostPool is set and the host offers one that yields a block, else a block of
	// its own. Ends the process when no block can be had.
	void ReserveTrampoline(std::size_t a_size, bool a_tryHostPool);
} // namespace SKSE
