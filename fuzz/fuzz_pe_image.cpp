// The checker's reader of Windows executables, fed any bytes as the file on the player's disk: it
// must never read outside them, whatever the headers, sections, export table and resource tree claim.

#include <cstddef>
#include <cstdint>
#include <span>

#include <memory>

#include "install/PeImage.h"
#include "install/PluginFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* a_data, std::size_t a_size)
{
	const std::span bytes{reinterpret_cast<const std::byte*>(a_data), a_size};
	// The same bytes as the plugin's file: its export table and version data.
	tcmwd::check::PluginFile plugin;
	tcmwd::check::read_plugin_image(std::make_shared<tcmwd::check::MemoryBytes>(bytes), "TandemCueMenderWrightlyDoven",
	                                plugin);
	const auto image = tcmwd::check::PeImage::parse(bytes);
	if (!image) {
		return 0;
	}
	static_cast<void>(image->product_version());
	static_cast<void>(image->version_string("InternalName"));
	static_cast<void>(image->is_dll());
	static_cast<void>(image->sections_end());
	// The folder name's slot, wherever the address library puts it.
	for (const std::uint64_t rva : {std::uint64_t{0}, std::uint64_t{0x1000}, image->image_base()}) {
		if (const auto pointer = image->u64_at_rva(rva); pointer && *pointer >= image->image_base()) {
			static_cast<void>(image->c_string_at_rva(*pointer - image->image_base(), 260));
		}
	}
	return 0;
}
