#pragma once

// The simulated script extender: it loads the real plugin library, fills the query and load
// records the way the host lays them out, offers a chosen set of interfaces and writes down every
// call the plugin makes through them. The records' operations carry no context, so there is one
// host per process (scenes run one per process anyway).
//
// Also here: what a scene's game folder needs before the plugin is loaded (its address library,
// the game's own folder name in the engine space) and where the plugin's log file lands.

#include <windows.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Hooks/PluginIds.h"
#include "RE/BSSynchronizedClipGenerator.h"
#include "REL/Version.h"
#include "SKSE/Interfaces.h"

namespace tcmwd::game
{
	// Interface id -> the version the host reports for it.
	using HostOffer = std::map<std::uint32_t, std::uint32_t>;

	// The seven interfaces, each at the version the plugin knows.
	[[nodiscard]] HostOffer full_offer();

	// A named offer, as scenes take it on their command line: "all", "none", "no-messaging",
	// "no-object", "scaleform-3" (all, the Scaleform interface at version 3), "trampoline" (only
	// the trampoline interface).
	[[nodiscard]] HostOffer named_offer(std::wstring_view a_name);

	class Host
	{
	public:
		static constexpr std::uint32_t plugin_handle = 0x2A;
		static constexpr std::uint32_t release_index = 0x7;

		explicit Host(HostOffer a_offer = full_offer());
		~Host();
		Host(const Host&) = delete;
		Host& operator=(const Host&) = delete;

		[[nodiscard]] SKSE::QueryInterface query_record(const REL::Version& a_runtime, bool a_editor) const noexcept;
		[[nodiscard]] const SKSE::LoadInterface* load_record() const noexcept { return &_load; }

		// The record offered for an id; null when it is not offered.
		[[nodiscard]] const void* interface_record(std::uint32_t a_id) const noexcept;
		// What the messaging interface answers for a dispatcher id, and the object interface's getters.
		[[nodiscard]] static void* dispatcher(std::uint32_t a_id) noexcept;
		[[nodiscard]] static void* object_service(std::size_t a_index) noexcept;

		// Gives the trampoline interface a branch pool of a_size bytes within reach of the game's
		// code, from which it hands out blocks front to back; without one it hands out nothing.
		void offer_branch_pool(std::size_t a_size);
		[[nodiscard]] std::span<std::byte> branch_pool() const noexcept { return _pool; }

		// Every call the plugin made, in order: "handle", "release", "lookup:N", "dispatcher:N",
		// "getter:0xNN", "branch-pool:HANDLE:SIZE".
		[[nodiscard]] const std::vector<std::string>& calls() const noexcept { return _calls; }
		[[nodiscard]] std::string calls_text() const;

	private:
		static Host& current();
		static void* QueryInterface(std::uint32_t a_id);
		static std::uint32_t GetPluginHandle();
		static std::uint32_t GetReleaseIndex();
		static void* GetEventDispatcher(std::uint32_t a_id);
		template <std::size_t I>
		static void* GetObjectService();
		static void* AllocateFromBranchPool(std::uint32_t a_handle, std::uint64_t a_size);

		struct Record
		{
			alignas(16) std::array<std::byte, 0x40> bytes{};
		};

		HostOffer _offer;
		std::map<std::uint32_t, std::unique_ptr<Record>> _records;
		SKSE::LoadInterface _load{};
		std::vector<std::string> _calls;
		std::span<std::byte> _pool;
		std::size_t _poolUsed{ 0 };
	};

	// The plugin library as the build made it, loaded with LoadLibraryW.
	class PluginLibrary
	{
	public:
		[[nodiscard]] static std::filesystem::path path();

		PluginLibrary();  // a load that fails leaves module() null
		PluginLibrary(const PluginLibrary&) = delete;
		PluginLibrary& operator=(const PluginLibrary&) = delete;

		[[nodiscard]] HMODULE module() const noexcept { return _module; }
		[[nodiscard]] const SKSE::PluginVersionData* version_data() const noexcept;
		bool query(const SKSE::QueryInterface* a_skse, SKSE::PluginInfo* a_info) const;
		bool load(const SKSE::LoadInterface* a_skse) const;

	private:
		HMODULE _module{ nullptr };
	};

	// The four records the plugin binds while its image initialises, in its order.
	inline constexpr std::array<const Hooks::PluginId*, 4> static_bindings{
		&Hooks::ids::memory_router_tls_index,
		&Hooks::ids::parse_annotation_event,
		&Hooks::ids::unnamed_engine_function,
		&Hooks::ids::get_internal_event_id,
	};

	// Where a scene's address library puts the game's folder name: a pointer at one offset of the
	// engine space, its text at the other.
	inline constexpr std::uint64_t folder_pointer_offset = 0x2000000;
	inline constexpr std::uint64_t folder_text_offset = 0x2000100;

	// The offset a scene's address library gives any other id the plugin resolves: one slot each,
	// in the engine space.
	[[nodiscard]] std::uint64_t engine_offset(std::uint64_t a_id);

	// The version and runtime of a game variant ("se-1.5.97.0" -> 1.5.97.0, SE).
	[[nodiscard]] REL::Version variant_version(std::string_view a_variant);

	// Writes the variant's address library into the game folder's Data/SKSE/Plugins: every id the
	// plugin resolves under that runtime, less a_omit. Under VR, the text table of its looked-up ids.
	void write_game_library(const std::filesystem::path& a_gameDir, std::string_view a_variant,
		const std::vector<std::uint64_t>& a_omit = {});

	// Copies a real address library file into the game folder's Data/SKSE/Plugins.
	void install_library_file(const std::filesystem::path& a_gameDir, const std::filesystem::path& a_file);

	// In the running scene: the game's folder name where the library says the game keeps it; an
	// absent text leaves a null pointer there.
	void place_game_folder(const std::optional<std::string>& a_text);

	// The places the plugin patches, as the library of write_game_library gives them (and VR's
	// fixed offsets): code the installation's checks accept, without an engine behind it.
	struct PatchSite
	{
		const Hooks::PluginId* id;
		std::uint64_t offset;
		bool entry; // the class table's Activate entry, else a call site
	};
	inline constexpr std::array<PatchSite, 4> patch_sites{ {
		{ &Hooks::ids::annotations_function, Hooks::sites::annotations_call, false },
		{ &Hooks::ids::call_a_function, Hooks::sites::call_a, false },
		{ &Hooks::ids::call_b_function, Hooks::sites::call_b, false },
		{ &Hooks::ids::synchronized_clip_generator_table,
			RE::BSSynchronizedClipGenerator::kActivateSlot * sizeof(std::uintptr_t), true },
	} };
	void place_patch_sites();

	// Documents\My Games\<folder>\SKSE\TandemCueMenderWrightlyDoven.log.
	[[nodiscard]] std::filesystem::path documents_dir();
	[[nodiscard]] std::filesystem::path log_file(std::string_view a_folder);

	// A folder name of the test's own, so that tests running side by side never share a log file;
	// the folder under My Games goes when the object does.
	class UniqueGameFolder
	{
	public:
		explicit UniqueGameFolder(std::string_view a_test);
		~UniqueGameFolder();
		UniqueGameFolder(const UniqueGameFolder&) = delete;
		UniqueGameFolder& operator=(const UniqueGameFolder&) = delete;

		[[nodiscard]] const std::string& name() const noexcept { return _name; }
		[[nodiscard]] std::filesystem::path log_file() const { return game::log_file(_name); }

	private:
		std::string _name;
	};

	// Held by a test from the scene that writes a log in a folder every run of its kind shares
	// ("Skyrim VR", "Skyrim Special Edition") until it has read that log: no other test's scene
	// empties the file in between.
	class LogFolderLock
	{
	public:
		explicit LogFolderLock(std::string_view a_folder);
		~LogFolderLock();
		LogFolderLock(const LogFolderLock&) = delete;
		LogFolderLock& operator=(const LogFolderLock&) = delete;

	private:
		HANDLE _mutex;
	};

	// A scene's "--name value" argument, and whether "--name" was given.
	[[nodiscard]] std::optional<std::wstring> arg_value(const std::vector<std::wstring>& a_args,
		std::wstring_view a_name);
	[[nodiscard]] bool has_arg(const std::vector<std::wstring>& a_args, std::wstring_view a_name);

	// A log file's lines, split at CR LF; a line feed without its carriage return fails the split.
	struct LogLine
	{
		std::string time;
		std::string level;
		std::string thread;
		std::string message;
	};
	[[nodiscard]] std::vector<std::string> crlf_lines(const std::string& a_text, std::string& a_error);
	[[nodiscard]] std::optional<LogLine> parse_log_line(const std::string& a_line);
	// The messages of a log file as "[level] message", checking every line's form on the way.
	[[nodiscard]] std::vector<std::string> log_messages(const std::filesystem::path& a_file, std::string& a_error);
}
