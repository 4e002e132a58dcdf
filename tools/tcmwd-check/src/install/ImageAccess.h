#pragma once

// The game executable as the installation's look at the places sees it, read from the file
// instead of the running game: the image placed at its preferred base, each section readable
// within its virtual size (past its file data it reads as zeros, as in memory), executable where
// its header says so, and nothing outside the image. It offers no way to write: the checker only
// looks.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "Hooks/PatchFindings.h"
#include "install/PeImage.h"

namespace tcmwd::check
{
	class ImageAccess final : public Hooks::GameAccess
	{
	public:
		// a_image must outlive this object; a_fileName names the module ("SkyrimSE.exe").
		ImageAccess(const PeImage& a_image, std::string a_fileName, const Hooks::EnginePlaces& a_places);

		[[nodiscard]] Hooks::EnginePlaces places() noexcept override { return _places; }
		[[nodiscard]] REL::vm::query_t query(std::uintptr_t a_address) const noexcept override;
		[[nodiscard]] std::optional<REL::vm::module_t> module_at(std::uintptr_t a_address) const noexcept override;
		[[nodiscard]] std::uintptr_t game_base() const noexcept override { return _base; }
		void read(std::uintptr_t a_address, void* a_to, std::size_t a_count) const noexcept override;

	private:
		// Whether the address lies in the loaded image, and where relative to its base.
		[[nodiscard]] std::optional<std::uint64_t> rva_of(std::uint64_t a_address) const noexcept;
		// The bytes the loader maps at the relative virtual address from the file, at most a_count
		// and up to the end of that stretch; empty where memory holds zeros or nothing.
		[[nodiscard]] std::span<const std::byte> file_data(std::uint64_t a_rva, std::size_t a_count,
		                                                   std::uint64_t& a_stretch) const;

		const PeImage& _image;
		std::string _fileName;
		Hooks::EnginePlaces _places;
		std::uintptr_t _base;
		std::uint64_t _extent;
		std::uint64_t _headersExtent;
	};
} // namespace tcmwd::check
