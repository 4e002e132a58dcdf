#pragma once

// What the plugin keeps of the host: its plugin handle, release index and interfaces, taken once
// from the load record and kept for the life of the process.

#include <array>
#include <cstdint>
#include <mutex>

#include "SKSE/Interfaces.h"

namespace SKSE
{
	inline constexpr std::uint32_t kInvalidPluginHandle = 0xFFFFFFFF;

	// Takes the host's handle and interfaces once; a second call asks the host nothing. A null
	// record ends the process through the fatal report.
	void Init(const LoadInterface* a_intfc) noexcept;

	// kInvalidPluginHandle until Init has run.
	[[nodiscard]] std::uint32_t GetPluginHandle() noexcept;
	// The host's branch pool; null when the host offers none or Init has not run.
	[[nodiscard]] const TrampolineInterface* GetTrampolineInterface() noexcept;

	namespace detail
	{
		// Fields are written only by Init, under the lock; readers come after Init has returned.
		struct InterfaceRegistry
		{
			[[nodiscard]] static InterfaceRegistry& Get() noexcept;

			std::uint32_t pluginHandle{kInvalidPluginHandle};
			std::uint32_t releaseIndex{0};
			const ScaleformInterface* scaleformInterface{nullptr};
			const PapyrusInterface* papyrusInterface{nullptr};
			const SerializationInterface* serializationInterface{nullptr};
			const TaskInterface* taskInterface{nullptr};
			const TrampolineInterface* trampolineInterface{nullptr};
			const MessagingInterface* messagingInterface{nullptr};
			std::array<void*, MessagingInterface::kDispatcherCount> eventDispatchers{};
			const ObjectInterface* objectInterface{nullptr};
			std::array<void*, ObjectInterface::kServiceCount> objectServices{};
			std::mutex lock;
			bool initialized{false};
		};

		// The host's record of T, or null; warns when the host's version of it is newer than T's.
		template <class T>
		[[nodiscard]] const T* QueryInterface(const LoadInterface* a_intfc, std::uint32_t a_id) noexcept;
	} // namespace detail
} // namespace SKSE
