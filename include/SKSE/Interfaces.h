#pragma once

// The script extender host's records, as the host lays them out: the plugin reads the words and
// calls the operations named here and nothing else. Operations are plain functions of the
// platform's standard calling convention; words the plugin never reads are kept as reserved
// space so that every named field sits where the host puts it.

#include <cstddef>
#include <cstdint>

#include "REL/Version.h"

namespace SKSE
{
	// Handed to the query entry point.
	struct QueryInterface
	{
		[[nodiscard]] REL::Version RuntimeVersion() const noexcept { return REL::Version::unpack(runtimeVersion); }
		[[nodiscard]] bool IsEditor() const noexcept { return isEditor != 0; }

		std::uint32_t reserved00;
		std::uint32_t runtimeVersion; // packed as REL::Version::pack packs
		std::uint32_t reserved08;
		std::uint32_t isEditor; // nonzero: the host runs in the editor
	};
	static_assert(offsetof(QueryInterface, runtimeVersion) == 0x04);
	static_assert(offsetof(QueryInterface, isEditor) == 0x0C);
	static_assert(sizeof(QueryInterface) == 0x10);

	// Handed to the load entry point.
	struct LoadInterface
	{
		using QueryInterface_t = void* (*)(std::uint32_t a_id);
		using GetPluginHandle_t = std::uint32_t (*)();
		using GetReleaseIndex_t = std::uint32_t (*)();

		std::uint32_t reserved00;
		std::uint32_t runtimeVersion;
		std::uint32_t reserved08;
		std::uint32_t isEditor;
		QueryInterface_t queryInterface; // null when the host has no interface of that id
		GetPluginHandle_t getPluginHandle;
		GetReleaseIndex_t getReleaseIndex;
	};
	static_assert(offsetof(LoadInterface, queryInterface) == 0x10);
	static_assert(offsetof(LoadInterface, getPluginHandle) == 0x18);
	static_assert(offsetof(LoadInterface, getReleaseIndex) == 0x20);

	// Filled by the query entry point; the host keeps the name pointer for the life of the process.
	struct PluginInfo
	{
		static constexpr std::uint32_t kVersion = 1;

		std::uint32_t infoVersion;
		const char* name;
		std::uint32_t version; // packed
	};
	static_assert(offsetof(PluginInfo, infoVersion) == 0x00);
	static_assert(offsetof(PluginInfo, name) == 0x08);
	static_assert(offsetof(PluginInfo, version) == 0x10);

	// The exported description the host reads without running any of the plugin's code.
	struct PluginVersionData
	{
		static constexpr std::uint32_t kVersion = 1;
		static constexpr std::size_t kNameLength = 256;
		static constexpr std::size_t kAuthorLength = 256;
		static constexpr std::size_t kSupportEmailLength = 252;
		static constexpr std::size_t kCompatibleVersionCount = 16;

		// In addressIndependence: game addresses come from the address library.
		static constexpr std::uint32_t kAddressLibrary = 1u << 0;
		// In structureIndependence: no engine layout that differs between game versions is used.
		static constexpr std::uint32_t kNoStructureUse = 1u << 0;

		std::uint32_t dataVersion;
		std::uint32_t pluginVersion; // packed
		char pluginName[kNameLength];
		char author[kAuthorLength];
		char supportEmail[kSupportEmailLength];
		std::uint32_t structureIndependence;
		std::uint32_t addressIndependence;
		std::uint32_t compatibleVersions[kCompatibleVersionCount]; // packed; the list ends at the first empty entry
		std::uint32_t seVersionRequired;                           // packed minimum host version; empty for any
	};
	static_assert(offsetof(PluginVersionData, pluginVersion) == 0x004);
	static_assert(offsetof(PluginVersionData, pluginName) == 0x008);
	static_assert(offsetof(PluginVersionData, author) == 0x108);
	static_assert(offsetof(PluginVersionData, supportEmail) == 0x208);
	static_assert(offsetof(PluginVersionData, structureIndependence) == 0x304);
	static_assert(offsetof(PluginVersionData, addressIndependence) == 0x308);
	static_assert(offsetof(PluginVersionData, compatibleVersions) == 0x30C);
	static_assert(offsetof(PluginVersionData, seVersionRequired) == 0x34C);
	static_assert(sizeof(PluginVersionData) == 0x350);

	// Every interface record starts with the host's version of it. kId is what the load record's
	// lookup takes; kVersion is the newest version this plugin was written against.
	struct ScaleformInterface
	{
		static constexpr std::uint32_t kId = 1;
		static constexpr std::uint32_t kVersion = 2;

		std::uint32_t interfaceVersion;
	};

	struct PapyrusInterface
	{
		static constexpr std::uint32_t kId = 2;
		static constexpr std::uint32_t kVersion = 1;

		std::uint32_t interfaceVersion;
	};

	struct SerializationInterface
	{
		static constexpr std::uint32_t kId = 3;
		static constexpr std::uint32_t kVersion = 4;

		std::uint32_t interfaceVersion;
	};

	struct TaskInterface
	{
		static constexpr std::uint32_t kId = 4;
		static constexpr std::uint32_t kVersion = 2;

		std::uint32_t interfaceVersion;
	};

	struct MessagingInterface
	{
		static constexpr std::uint32_t kId = 5;
		static constexpr std::uint32_t kVersion = 2;
		static constexpr std::uint32_t kDispatcherCount = 5;

		using GetEventDispatcher_t = void* (*)(std::uint32_t a_dispatcherId);

		std::uint32_t interfaceVersion;
		std::uint32_t reserved04;
		void* reserved08;
		void* reserved10;
		GetEventDispatcher_t getEventDispatcher;
	};
	static_assert(offsetof(MessagingInterface, getEventDispatcher) == 0x18);

	struct ObjectInterface
	{
		static constexpr std::uint32_t kId = 6;
		static constexpr std::uint32_t kVersion = 1;
		static constexpr std::size_t kServiceCount = 3;

		using Getter_t = void* (*)();

		std::uint32_t interfaceVersion;
		std::uint32_t reserved04;
		Getter_t getters[kServiceCount];
	};
	static_assert(offsetof(ObjectInterface, getters) == 0x08);
	static_assert(sizeof(ObjectInterface) == 0x20);

	struct TrampolineInterface
	{
		static constexpr std::uint32_t kId = 7;
		static constexpr std::uint32_t kVersion = 1;

		// A writable, executable block within reach of the game's code, or null.
		using AllocateFromBranchPool_t = void* (*)(std::uint32_t a_pluginHandle, std::uint64_t a_size);

		std::uint32_t interfaceVersion;
		std::uint32_t reserved04;
		AllocateFromBranchPool_t allocateFromBranchPool;
	};
	static_assert(offsetof(TrampolineInterface, allocateFromBranchPool) == 0x08);

	static_assert(offsetof(ScaleformInterface, interfaceVersion) == 0);
	static_assert(offsetof(PapyrusInterface, interfaceVersion) == 0);
	static_assert(offsetof(SerializationInterface, interfaceVersion) == 0);
	static_assert(offsetof(TaskInterface, interfaceVersion) == 0);
	static_assert(offsetof(MessagingInterface, interfaceVersion) == 0);
	static_assert(offsetof(ObjectInterface, interfaceVersion) == 0);
	static_assert(offsetof(TrampolineInterface, interfaceVersion) == 0);
} // namespace SKSE
