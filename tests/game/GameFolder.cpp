/*
 * Prepares on disk and in memory what the plugin reads in a scene, and works out where its log
 * goes. The library writer and place_game_folder meet at folder_pointer_offset: the first
 * publishes it as the offset of the log-folder id, the second writes the pointer there in the
 * running process. The two classes at the end keep tests apart for as long as their objects live,
 * one by a folder name per process, the other by a named mutex.
 */
#include "GameFolder.h"

#include <shlobj.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include <fmt/format.h>

#include "AddressLibraryWriter.h"
#include "EngineSpace.h"
#include "PluginLibrary.h"
#include "REL/AddressLibraryNames.h"
#include "Scene.h"
#include "TestData.h"

namespace tcmwd::game
{
	namespace
	{
		constexpr GUID documents_folder{0xFDD39AD0, 0x238F, 0x46AF, {0xAD, 0xB4, 0x6C, 0x85, 0x48, 0x03, 0x69, 0xC7}};

	} // namespace

	REL::Version variant_version(std::string_view a_variant)
	{
		const auto dash = a_variant.find('-');
		const auto parsed = REL::parse_product_version(widen(a_variant.substr(dash + 1)));
		if (dash == std::string_view::npos || !parsed) {
			throw std::invalid_argument("no version in the variant " + std::string{a_variant});
		}
		return *parsed;
	}

	void write_game_library(const std::filesystem::path& a_gameDir, std::string_view a_variant,
	                        const std::vector<std::uint64_t>& a_omit)
	{
		const auto version = variant_version(a_variant);
		const auto runtime = REL::runtime_of(version);
		// The simulated engine's own offsets: the folder name's pointer, and each function's code.
		const auto entries = test::plugin_library_entries(
		    runtime,
		    [&](const Hooks::PluginId& a_row, std::size_t) -> std::uint64_t {
			    return a_row.use == Hooks::IdUse::log_folder ? folder_pointer_offset
			                                                 : engine_offset(a_row.for_runtime(runtime));
		    },
		    a_omit);
		test::write_plugin_library(a_gameDir / REL::address_library_path(runtime, version), runtime, version, entries);
	}

	void install_library_file(const std::filesystem::path& a_gameDir, const std::filesystem::path& a_file)
	{
		const auto target = a_gameDir / "Data" / "SKSE" / "Plugins" / a_file.filename();
		std::filesystem::create_directories(target.parent_path());
		std::filesystem::copy_file(a_file, target, std::filesystem::copy_options::overwrite_existing);
		// The shared copy is read-only; the scene's copy need not be.
		std::filesystem::permissions(target, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
	}

	void place_game_folder(const std::optional<std::string>& a_text)
	{
		const auto base = reinterpret_cast<std::byte*>(::GetModuleHandleW(nullptr));
		const auto space = engine_space();
		auto* pointer = base + folder_pointer_offset;
		auto* text = base + folder_text_offset;
		// The terminating zero counts: Skyrim takes 7 bytes, and the span made writable below is
		// 0x100 + 7, from the pointer through the text. Without a text it is the 0x100 bytes from
		// the pointer on.
		const std::size_t length = a_text ? a_text->size() + 1 : 0;
		if (pointer < space.data() || text + length > space.data() + space.size()) {
			throw std::runtime_error("the folder name lies outside the engine space");
		}
		DWORD previous = 0;
		const auto span = static_cast<std::size_t>(text - pointer) + length;
		if (!::VirtualProtect(pointer, span, PAGE_EXECUTE_READWRITE, &previous)) {
			throw std::runtime_error("cannot write the engine space");
		}
		const char* value = nullptr;
		if (a_text) {
			std::memcpy(text, a_text->c_str(), a_text->size() + 1);
			value = reinterpret_cast<const char*>(text);
		}
		std::memcpy(pointer, &value, sizeof(value));
	}

	std::filesystem::path documents_dir()
	{
		wchar_t* folder = nullptr;
		// The buffer has to be freed after a failure too; CoTaskMemFree accepts null.
		if (::SHGetKnownFolderPath(documents_folder, 0, nullptr, &folder) != S_OK || !folder) {
			::CoTaskMemFree(folder);
			throw std::runtime_error("no Documents folder");
		}
		std::filesystem::path path{folder};
		::CoTaskMemFree(folder);
		return path;
	}

	std::filesystem::path log_file(std::string_view a_folder)
	{
		return documents_dir() / "My Games" / widen(a_folder) / "SKSE" / "TandemCueMenderWrightlyDoven.log";
	}

	UniqueGameFolder::UniqueGameFolder(std::string_view a_test)
	    : _name(fmt::format("TCMWD {} {}", a_test, ::GetCurrentProcessId()))
	{
		// Clears what an earlier process with the same id left behind. Two objects with the same
		// a_test in one process share a folder, so their names must differ.
		std::error_code ignored;
		std::filesystem::remove_all(documents_dir() / "My Games" / widen(_name), ignored);
	}

	UniqueGameFolder::~UniqueGameFolder()
	{
		std::error_code ignored;
		std::filesystem::remove_all(documents_dir() / "My Games" / widen(_name), ignored);
	}

	// The mutex is created unowned and taken by the wait, whether this process created it or
	// opened another's. Only the owning thread can release it, so the lock must be destroyed on
	// the thread that made it.
	LogFolderLock::LogFolderLock(std::string_view a_folder)
	    : _mutex(::CreateMutexW(nullptr, FALSE, widen(fmt::format("tcmwd-log-folder-{}", a_folder)).c_str()))
	{
		if (!_mutex) {
			throw std::runtime_error("CreateMutexW failed");
		}
		::WaitForSingleObject(_mutex, INFINITE); // an abandoned lock is ours as well
	}

	LogFolderLock::~LogFolderLock()
	{
		::ReleaseMutex(_mutex);
		::CloseHandle(_mutex);
	}
} // namespace tcmwd::game
