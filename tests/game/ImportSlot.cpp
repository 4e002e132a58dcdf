#include "ImportSlot.h"

#include <cstring>
#include <stdexcept>
#include <string>

#include <fmt/format.h>

namespace tcmwd::game
{
	namespace
	{
		bool same_name(std::string_view a_left, std::string_view a_right)
		{
			return a_left.size() == a_right.size() && ::_strnicmp(a_left.data(), a_right.data(), a_left.size()) == 0;
		}
	} // namespace

	void* replace_import(HMODULE a_module, std::string_view a_library, std::string_view a_function, void* a_replacement)
	{
		const auto base = reinterpret_cast<std::uintptr_t>(a_module);
		const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
		const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(base + dos->e_lfanew);
		const auto& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
		if (directory.VirtualAddress == 0) {
			throw std::runtime_error("the module imports nothing");
		}
		for (auto* import = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
		     import->Name != 0; ++import) {
			if (!same_name(reinterpret_cast<const char*>(base + import->Name), a_library)) {
				continue;
			}
			// The names stay in the lookup table; the address table beside it holds what the loader bound.
			const auto* names = reinterpret_cast<const IMAGE_THUNK_DATA64*>(base + import->OriginalFirstThunk);
			auto* slots = reinterpret_cast<IMAGE_THUNK_DATA64*>(base + import->FirstThunk);
			for (; names->u1.AddressOfData != 0; ++names, ++slots) {
				if (IMAGE_SNAP_BY_ORDINAL64(names->u1.Ordinal)) {
					continue;
				}
				const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
				if (reinterpret_cast<const char*>(byName->Name) != a_function) {
					continue;
				}
				DWORD previous = 0;
				if (!::VirtualProtect(&slots->u1.Function, sizeof(slots->u1.Function), PAGE_READWRITE, &previous)) {
					throw std::runtime_error(fmt::format("cannot unprotect the import slot: {}", ::GetLastError()));
				}
				auto* const held = reinterpret_cast<void*>(slots->u1.Function);
				slots->u1.Function = reinterpret_cast<ULONGLONG>(a_replacement);
				DWORD ignored = 0;
				::VirtualProtect(&slots->u1.Function, sizeof(slots->u1.Function), previous, &ignored);
				return held;
			}
		}
		throw std::runtime_error(fmt::format("the module imports no {} from {} by name", a_function, a_library));
	}
} // namespace tcmwd::game
