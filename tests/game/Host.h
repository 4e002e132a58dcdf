#pragma once

// The simulated script extender: it loads the real plugin library, fills the query and load
// records the way the host lays them out, offers a chosen set of interfaces and writes down every
// call the plugin makes through them. The records' operations carry no context, so there is one
// host per process (scenes run one per process anyway).

#include <windows.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Hooks/PluginIds.h"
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
		template <std::size_t I> static void* GetObjectService();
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
		std::size_t _poolUsed{0};
	};

	// The plugin library as the build made it, loaded with LoadLibraryW.
	class PluginLibrary
	{
	public:
		[[nodiscard]] static std::filesystem::path path();
		// The version the build gave it: the project's own.
		[[nodiscard]] static REL::Version version();

		PluginLibrary(); // a load that fails leaves module() null
		PluginLibrary(const PluginLibrary&) = delete;
		PluginLibrary& operator=(const PluginLibrary&) = delete;

		[[nodiscard]] HMODULE module() const noexcept { return _module; }
		[[nodiscard]] const SKSE::PluginVersionData* version_data() const noexcept;
		bool query(const SKSE::QueryInterface* a_skse, SKSE::PluginInfo* a_info) const;
		bool load(const SKSE::LoadInterface* a_skse) const;

	private:
		HMODULE _module{nullptr};
	};

	// The four records the plugin binds while its image initialises, in its order.
	inline constexpr std::array<const Hooks::PluginId*, 4> static_bindings{
	    &Hooks::ids::memory_router_tls_index,
	    &Hooks::ids::parse_annotation_event,
	    &Hooks::ids::unnamed_engine_function,
	    &Hooks::ids::get_internal_event_id,
	};

} // namespace tcmwd::game
