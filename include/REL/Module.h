#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "REL/ResettableInit.h"
#include "REL/Segment.h"
#include "REL/Version.h"

namespace REL
{
	// The product version of a file, from its version resource's ProductVersion string
	// (block 040904B0); absent when the resource or the string cannot be read or holds no number.
	[[nodiscard]] std::optional<Version> read_product_version(std::wstring_view a_filename);

	// The game executable running this process: its name, load address, version, runtime and sections.
	class Module
	{
	public:
		[[nodiscard]] static Module& instance();

		// Returns the module and the address library to their undiscovered state.
		static void reset();

		[[nodiscard]] std::uintptr_t base() const noexcept { return _base; }
		[[nodiscard]] Runtime runtime() const noexcept { return _runtime; }
		[[nodiscard]] Version version() const noexcept { return _version; }
		[[nodiscard]] Segment segment(SegmentKind a_kind) const noexcept
		{
			return _segments[static_cast<std::size_t>(a_kind)];
		}
		[[nodiscard]] std::wstring_view filename() const noexcept { return _filename; }

		bool load_version(bool a_failOnError);

	private:
		Module() = default;

		static Module& storage() noexcept;

		bool init();
		void find_segments();
		void clear() noexcept;

		std::wstring _filename;
		std::wstring _file_path;
		Segments _segments{};
		Version _version;
		std::uintptr_t _base{0};
		Runtime _runtime{Runtime::AE};
	};
} // namespace REL
