/*
 * Plays the script extender's part towards the plugin: it builds interface records in plain byte
 * blocks, points their function slots at static callbacks, and separately loads the plugin library
 * and calls its exports. The callbacks receive no context, so they find their host through one
 * process-wide pointer, which holds from the end of the constructor to the destructor. Each
 * callback first notes the call in that host's list and then answers. A branch pool has to be
 * offered before the trampoline callback can hand out memory.
 */
#include "Host.h"

#include <cstddef>
#include <stdexcept>

#include <fmt/format.h>

#include "Scene.h"

namespace tcmwd::game
{
	namespace
	{
		Host* g_host = nullptr;

		// Distinct, recognisable answers for the dispatchers and object services: never read.
		std::array<std::byte, SKSE::MessagingInterface::kDispatcherCount> g_dispatchers{};
		std::array<std::byte, SKSE::ObjectInterface::kServiceCount> g_objectServices{};

		template <class T> T& overlay(std::array<std::byte, 0x40>& a_bytes) noexcept
		{
			// Every record is a fixed block of 0x40 bytes, so an interface type that outgrows it
			// stops the build here instead of writing past the block.
			static_assert(sizeof(T) <= 0x40);
			return *reinterpret_cast<T*>(a_bytes.data());
		}
	} // namespace

	HostOffer full_offer()
	{
		return {
		    {SKSE::ScaleformInterface::kId, SKSE::ScaleformInterface::kVersion},
		    {SKSE::PapyrusInterface::kId, SKSE::PapyrusInterface::kVersion},
		    {SKSE::SerializationInterface::kId, SKSE::SerializationInterface::kVersion},
		    {SKSE::TaskInterface::kId, SKSE::TaskInterface::kVersion},
		    {SKSE::MessagingInterface::kId, SKSE::MessagingInterface::kVersion},
		    {SKSE::ObjectInterface::kId, SKSE::ObjectInterface::kVersion},
		    {SKSE::TrampolineInterface::kId, SKSE::TrampolineInterface::kVersion},
		};
	}

	HostOffer named_offer(std::wstring_view a_name)
	{
		auto offer = full_offer();
		if (a_name == L"all") {
			return offer;
		}
		if (a_name == L"none") {
			return {};
		}
		if (a_name == L"no-messaging") {
			offer.erase(SKSE::MessagingInterface::kId);
			return offer;
		}
		if (a_name == L"no-object") {
			offer.erase(SKSE::ObjectInterface::kId);
			return offer;
		}
		if (a_name == L"scaleform-3") {
			offer[SKSE::ScaleformInterface::kId] = 3;
			return offer;
		}
		if (a_name == L"trampoline") {
			return {{SKSE::TrampolineInterface::kId, SKSE::TrampolineInterface::kVersion}};
		}
		// An unknown name throws, so a mistyped scene argument cannot pass for the full offer.
		throw std::invalid_argument("no host offer " + narrow(a_name));
	}

	Host::Host(HostOffer a_offer) : _offer(std::move(a_offer))
	{
		if (g_host) {
			throw std::logic_error("one simulated host per process");
		}
		// Walks the member because a_offer has already been moved from.
		for (const auto& [id, version] : _offer) {
			auto record = std::make_unique<Record>();
			// The version is written through the Scaleform layout whatever the id is, which relies
			// on the other interfaces keeping their version at the same offset.
			overlay<SKSE::ScaleformInterface>(record->bytes).interfaceVersion = version;
			if (id == SKSE::MessagingInterface::kId) {
				overlay<SKSE::MessagingInterface>(record->bytes).getEventDispatcher = &GetEventDispatcher;
			} else if (id == SKSE::ObjectInterface::kId) {
				auto& object = overlay<SKSE::ObjectInterface>(record->bytes);
				object.getters[0] = &GetObjectService<0>;
				object.getters[1] = &GetObjectService<1>;
				object.getters[2] = &GetObjectService<2>;
			} else if (id == SKSE::TrampolineInterface::kId) {
				overlay<SKSE::TrampolineInterface>(record->bytes).allocateFromBranchPool = &AllocateFromBranchPool;
			}
			_records.emplace(id, std::move(record));
		}
		_load.queryInterface = &QueryInterface;
		_load.getPluginHandle = &GetPluginHandle;
		_load.getReleaseIndex = &GetReleaseIndex;
		// Registered last, so a constructor that throws earlier leaves no pointer to a half-built
		// host.
		g_host = this;
	}

	Host::~Host()
	{
		g_host = nullptr;
	}

	SKSE::QueryInterface Host::query_record(const REL::Version& a_runtime, bool a_editor) const noexcept
	{
		// Value initialisation zeroes every field that is not set below.
		SKSE::QueryInterface record{};
		record.runtimeVersion = a_runtime.pack();
		record.isEditor = a_editor ? 1 : 0;
		return record;
	}

	const void* Host::interface_record(std::uint32_t a_id) const noexcept
	{
		const auto found = _records.find(a_id);
		return found == _records.end() ? nullptr : found->second->bytes.data();
	}

	// Callers must keep a_id below kDispatcherCount, as the index is not checked here;
	// GetEventDispatcher tests it first and answers null beyond the range.
	void* Host::dispatcher(std::uint32_t a_id) noexcept
	{
		return &g_dispatchers[a_id];
	}

	void* Host::object_service(std::size_t a_index) noexcept
	{
		return &g_objectServices[a_index];
	}

	std::string Host::calls_text() const
	{
		std::string text;
		for (const auto& call : _calls) {
			if (!text.empty()) {
				text += ',';
			}
			text += call;
		}
		return text;
	}

	Host& Host::current()
	{
		if (!g_host) {
			std::abort(); // the plugin called a host that is gone
		}
		return *g_host;
	}

	void* Host::QueryInterface(std::uint32_t a_id)
	{
		auto& host = current();
		// Noted before the lookup, so requests for interfaces that are not offered show up in the
		// list as well.
		host._calls.push_back(fmt::format("lookup:{}", a_id));
		return const_cast<void*>(host.interface_record(a_id));
	}

	std::uint32_t Host::GetPluginHandle()
	{
		current()._calls.emplace_back("handle");
		return plugin_handle;
	}

	std::uint32_t Host::GetReleaseIndex()
	{
		current()._calls.emplace_back("release");
		return release_index;
	}

	void* Host::GetEventDispatcher(std::uint32_t a_id)
	{
		current()._calls.push_back(fmt::format("dispatcher:{}", a_id));
		return a_id < g_dispatchers.size() ? dispatcher(a_id) : nullptr;
	}

	template <std::size_t I> void* Host::GetObjectService()
	{
		// The note names the getter by its byte offset in the record, so each index adds one
		// pointer size: in a 64-bit build, getter 2 lies 16 bytes after getter 0.
		constexpr auto offset = offsetof(SKSE::ObjectInterface, getters) + I * sizeof(void*);
		current()._calls.push_back(fmt::format("getter:{:#04x}", offset));
		return object_service(I);
	}

	void Host::offer_branch_pool(std::size_t a_size)
	{
		// Below the game's image, the first free stretch going down: always within rel32 reach of it.
		constexpr std::uintptr_t step = 0x10000;
		constexpr std::uintptr_t reach = 0x40000000;
		const auto image = reinterpret_cast<std::uintptr_t>(::GetModuleHandleW(nullptr));
		// Each failed VirtualAlloc means the address is taken, and the search moves down 64 KiB,
		// the allocation granularity. With the image at 0x140000000 the first try is 0x13FFF0000
		// and the last 0x100010000. The lower bound keeps the address from reaching 0, which would
		// let the system choose any place.
		for (auto at = image - step; at >= step && image - at < reach; at -= step) {
			if (auto* block = ::VirtualAlloc(reinterpret_cast<void*>(at), a_size, MEM_COMMIT | MEM_RESERVE,
			                                 PAGE_EXECUTE_READWRITE)) {
				_pool = {static_cast<std::byte*>(block), a_size}; // the host's pool lives as long as the game
				_poolUsed = 0;
				return;
			}
		}
		throw std::runtime_error("no room for a branch pool near the game's code");
	}

	void* Host::AllocateFromBranchPool(std::uint32_t a_handle, std::uint64_t a_size)
	{
		auto& host = current();
		host._calls.push_back(fmt::format("branch-pool:{}:{}", a_handle, a_size));
		// Comparing with the remainder avoids the overflow that adding a_size to the used count
		// could cause. With 100 bytes and 60 used, a request for 40 fits and one for 41 gets null.
		// Without a pool the remainder is 0, so any non-zero size is refused.
		if (a_size > host._pool.size() - host._poolUsed) {
			return nullptr;
		}
		auto* const block = host._pool.data() + host._poolUsed;
		// Blocks lie back to back with no rounding, and nothing returns them to the pool.
		host._poolUsed += a_size;
		return block;
	}

	std::filesystem::path PluginLibrary::path()
	{
		// The build gives a path of the build machine; wine reaches it through the Z: drive.
		std::string file{TCMWD_PLUGIN_DLL};
		// A path such as /build/a.dll becomes Z:/build/a.dll, and make_preferred then turns its
		// slashes into backslashes; a path that starts with a drive letter gets no prefix.
		if (file.starts_with('/')) {
			file = "Z:" + file;
		}
		return std::filesystem::path{widen(file)}.make_preferred();
	}

	REL::Version PluginLibrary::version()
	{
		const auto parsed = REL::parse_product_version(widen(TCMWD_PLUGIN_VERSION));
		if (!parsed) {
			throw std::logic_error("the build gave the plugin no version");
		}
		return *parsed;
	}

	// Loading runs the library's static initialisers, so whatever they need from the simulated
	// game must be in place before this object is constructed. The class never frees the module.
	PluginLibrary::PluginLibrary() : _module(::LoadLibraryW(path().c_str())) {}

	const SKSE::PluginVersionData* PluginLibrary::version_data() const noexcept
	{
		return reinterpret_cast<const SKSE::PluginVersionData*>(::GetProcAddress(_module, "SKSEPlugin_Version"));
	}

	// A missing export throws, so a false result is always the plugin's own answer.
	bool PluginLibrary::query(const SKSE::QueryInterface* a_skse, SKSE::PluginInfo* a_info) const
	{
		using Query_t = bool (*)(const SKSE::QueryInterface*, SKSE::PluginInfo*);
		auto* const entry = reinterpret_cast<void*>(::GetProcAddress(_module, "SKSEPlugin_Query"));
		const auto query = reinterpret_cast<Query_t>(entry);
		if (!query) {
			throw std::runtime_error("no SKSEPlugin_Query");
		}
		return query(a_skse, a_info);
	}

	bool PluginLibrary::load(const SKSE::LoadInterface* a_skse) const
	{
		using Load_t = bool (*)(const SKSE::LoadInterface*);
		auto* const entry = reinterpret_cast<void*>(::GetProcAddress(_module, "SKSEPlugin_Load"));
		const auto load = reinterpret_cast<Load_t>(entry);
		if (!load) {
			throw std::runtime_error("no SKSEPlugin_Load");
		}
		return load(a_skse);
	}

} // namespace tcmwd::game
