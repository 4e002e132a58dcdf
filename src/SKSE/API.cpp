/*
 * Collects the interfaces offered by the plugin host into one process-wide registry, which the
 * accessors then read. Init obtains the module and ID database instances, then fills the registry
 * under its lock, once. Operations and interfaces that the host leaves out are skipped, so callers
 * must expect null pointers.
 */
#include "SKSE/API.h"

#include <exception>

#include "REL/IDDatabase.h"
#include "REL/Module.h"
#include "SKSE/Logger.h"
#include "SKSE/Report.h"
#include "SKSE/ReportMessages.h"
#include "SKSE/StartLines.h"

namespace SKSE
{
	namespace detail
	{
		InterfaceRegistry& InterfaceRegistry::Get() noexcept
		{
			// Built on the first call; the language guarantees that threads racing here see a
			// single construction.
			static InterfaceRegistry registry;
			return registry;
		}

		template <class T> const T* QueryInterface(const LoadInterface* a_intfc, std::uint32_t a_id) noexcept
		{
			// A host that leaves the operation out offers nothing through it.
			if (!a_intfc->queryInterface) {
				return nullptr;
			}
			const auto* result = static_cast<const T*>(a_intfc->queryInterface(a_id));
			// A newer interface is still returned, with a warning: against a kVersion of 2, a host
			// version of 3 warns while 1 passes silently.
			if (result && result->interfaceVersion > T::kVersion) {
				log::start::interface_out_of_date();
			}
			return result;
		}

		// The template's body is in this source file, so these instantiations give other
		// translation units something to link against.
		template const ScaleformInterface* QueryInterface(const LoadInterface*, std::uint32_t) noexcept;
		template const PapyrusInterface* QueryInterface(const LoadInterface*, std::uint32_t) noexcept;
		template const SerializationInterface* QueryInterface(const LoadInterface*, std::uint32_t) noexcept;
		template const TaskInterface* QueryInterface(const LoadInterface*, std::uint32_t) noexcept;
		template const TrampolineInterface* QueryInterface(const LoadInterface*, std::uint32_t) noexcept;
		template const MessagingInterface* QueryInterface(const LoadInterface*, std::uint32_t) noexcept;
		template const ObjectInterface* QueryInterface(const LoadInterface*, std::uint32_t) noexcept;

		namespace
		{
			template <class T> void Lookup(const LoadInterface* a_intfc, const T*& a_field) noexcept
			{
				// T is deduced from the field's type, so the field passed in also selects the id
				// that is requested.
				a_field = QueryInterface<T>(a_intfc, T::kId);
			}

			void TakeInterfaces(const LoadInterface* a_intfc, InterfaceRegistry& a_registry) noexcept
			{
				// A missing operation leaves the registry's existing value in place.
				if (a_intfc->getPluginHandle) {
					a_registry.pluginHandle = a_intfc->getPluginHandle();
				}
				if (a_intfc->getReleaseIndex) {
					a_registry.releaseIndex = a_intfc->getReleaseIndex();
				}

				Lookup(a_intfc, a_registry.scaleformInterface);
				Lookup(a_intfc, a_registry.papyrusInterface);
				Lookup(a_intfc, a_registry.serializationInterface);
				Lookup(a_intfc, a_registry.taskInterface);
				Lookup(a_intfc, a_registry.trampolineInterface);

				Lookup(a_intfc, a_registry.messagingInterface);
				if (const auto* messaging = a_registry.messagingInterface; messaging && messaging->getEventDispatcher) {
					// The index serves as the dispatcher id, so a dispatcher's position in the
					// array is the id it was requested by.
					for (std::uint32_t id = 0; id < a_registry.eventDispatchers.size(); ++id) {
						a_registry.eventDispatchers[id] = messaging->getEventDispatcher(id);
					}
				}

				Lookup(a_intfc, a_registry.objectInterface);
				if (const auto* object = a_registry.objectInterface) {
					// Getters and services share an index, so both arrays must keep the same
					// order.
					for (std::size_t i = 0; i < a_registry.objectServices.size(); ++i) {
						if (object->getters[i]) {
							a_registry.objectServices[i] = object->getters[i]();
						}
					}
				}
			}
		} // namespace
	}     // namespace detail

	void Init(const LoadInterface* a_intfc) noexcept
	{
		// report_fatal does not return, so the pointer is not null from here on.
		if (!a_intfc) {
			report_fatal(messages::null_load_interface);
		}

		try {
			// The results are dropped; the calls make sure both instances exist before the lock is
			// taken. If either throws a standard exception, initialized stays false and a later
			// Init tries again.
			static_cast<void>(REL::Module::instance());
			static_cast<void>(REL::IDDatabase::instance());

			auto& registry = detail::InterfaceRegistry::Get();
			const std::lock_guard guard{registry.lock};
			// Later calls leave the registry as the first successful one filled it.
			if (!registry.initialized) {
				detail::TakeInterfaces(a_intfc, registry);
				registry.initialized = true;
			}
		} catch (const std::exception& e) {
			log::start::host_interfaces_failed(e.what());
		}
	}

	std::uint32_t GetPluginHandle() noexcept
	{
		return detail::InterfaceRegistry::Get().pluginHandle;
	}

	const TrampolineInterface* GetTrampolineInterface() noexcept
	{
		return detail::InterfaceRegistry::Get().trampolineInterface;
	}
} // namespace SKSE
