#pragma once

// A named shared memory section backed by the system paging file, mapped for reading and writing.
// Every module of the process (or any process that sees the name) that opens the same name sees
// the same bytes.

#include <cstdint>
#include <string>

namespace REL
{
	class SharedMapping
	{
	public:
		SharedMapping() noexcept = default;
		SharedMapping(const SharedMapping&) = delete;
		SharedMapping& operator=(const SharedMapping&) = delete;
		~SharedMapping() { close(); }

		// Maps a section that already exists; false when there is none or it cannot be mapped.
		[[nodiscard]] bool open_existing(const std::wstring& a_name, std::uint64_t a_size) noexcept;

		// Maps the section, creating it (zero-filled) when it does not exist yet.
		[[nodiscard]] bool open_or_create(const std::wstring& a_name, std::uint64_t a_size) noexcept;

		void close() noexcept;

		[[nodiscard]] void* view() const noexcept { return _view; }

	private:
		void* _handle{nullptr};
		void* _view{nullptr};
	};
} // namespace REL
