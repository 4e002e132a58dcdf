#include "Host.h"

#include <shlobj.h>

#include <algorithm>
#include <cstring>
#include <regex>
#include <stdexcept>

#include <fmt/format.h>

#include "AddressLibraryWriter.h"
#include "EngineSpace.h"
#include "REL/AddressLibraryNames.h"
#include "Scene.h"
#include "TestData.h"

namespace tcmwd::game
{
	namespace
	{
		Host* g_host = nullptr;

		// Distinct, recognisable answers for the dispatchers and object services: never read.
		std::array<std::byte, SKSE::MessagingInterface::kDispatcherCount> g_dispatchers{};
		std::array<std::byte, SKSE::ObjectInterface::kServiceCount> g_objectServices{};

		template <class T>
		T& overlay(std::array<std::byte, 0x40>& a_bytes) noexcept
		{
			static_assert(sizeof(T) <= 0x40);
			return *reinterpret_cast<T*>(a_bytes.data());
		}

		constexpr GUID documents_folder{ 0xFDD39AD0, 0x238F, 0x46AF,
			{ 0xAD, 0xB4, 0x6C, 0x85, 0x48, 0x03, 0x69, 0xC7 } };

		constexpr std::uint64_t first_engine_slot = 0x1000000;
		constexpr std::uint64_t engine_slot_size = 0x100;
	}

	HostOffer full_offer()
	{
		return {
			{ SKSE::ScaleformInterface::kId, SKSE::ScaleformInterface::kVersion },
			{ SKSE::PapyrusInterface::kId, SKSE::PapyrusInterface::kVersion },
			{ SKSE::SerializationInterface::kId, SKSE::SerializationInterface::kVersion },
			{ SKSE::TaskInterface::kId, SKSE::TaskInterface::kVersion },
			{ SKSE::MessagingInterface::kId, SKSE::MessagingInterface::kVersion },
			{ SKSE::ObjectInterface::kId, SKSE::ObjectInterface::kVersion },
			{ SKSE::TrampolineInterface::kId, SKSE::TrampolineInterface::kVersion },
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
			return { { SKSE::TrampolineInterface::kId, SKSE::TrampolineInterface::kVersion } };
		}
		throw std::invalid_argument("no host offer " + narrow(a_name));
	}

	Host::Host(HostOffer a_offer) :
		_offer(std::move(a_offer))
	{
		if (g_host) {
			throw std::logic_error("one simulated host per process");
		}
		for (const auto& [id, version] : _offer) {
			auto record = std::make_unique<Record>();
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
		g_host = this;
	}

	Host::~Host()
	{
		g_host = nullptr;
	}

	SKSE::QueryInterface Host::query_record(const REL::Version& a_runtime, bool a_editor) const noexcept
	{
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
			std::abort();  // the plugin called a host that is gone
		}
		return *g_host;
	}

	void* Host::QueryInterface(std::uint32_t a_id)
	{
		auto& host = current();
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

	template <std::size_t I>
	void* Host::GetObjectService()
	{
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
		for (auto at = image - step; at >= step && image - at < reach; at -= step) {
			if (auto* block = ::VirtualAlloc(reinterpret_cast<void*>(at), a_size, MEM_COMMIT | MEM_RESERVE,
					PAGE_EXECUTE_READWRITE)) {
				_pool = { static_cast<std::byte*>(block), a_size };  // the host's pool lives as long as the game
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
		if (a_size > host._pool.size() - host._poolUsed) {
			return nullptr;
		}
		auto* const block = host._pool.data() + host._poolUsed;
		host._poolUsed += a_size;
		return block;
	}

	std::filesystem::path PluginLibrary::path()
	{
		// The build gives a path of the build machine; wine reaches it through the Z: drive.
		std::string file{ TCMWD_PLUGIN_DLL };
		if (file.starts_with('/')) {
			file = "Z:" + file;
		}
		return std::filesystem::path{ widen(file) }.make_preferred();
	}

	PluginLibrary::PluginLibrary() :
		_module(::LoadLibraryW(path().c_str()))
	{}

	const SKSE::PluginVersionData* PluginLibrary::version_data() const noexcept
	{
		return reinterpret_cast<const SKSE::PluginVersionData*>(::GetProcAddress(_module, "SKSEPlugin_Version"));
	}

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

	std::uint64_t engine_offset(std::uint64_t a_id)
	{
		for (std::size_t i = 0; i < Hooks::plugin_ids.size(); ++i) {
			const auto& id = Hooks::plugin_ids[i];
			if (a_id == id.se || a_id == id.ae || a_id == id.vr) {
				return first_engine_slot + i * engine_slot_size;
			}
		}
		throw std::invalid_argument(fmt::format("id {} is not one the plugin resolves", a_id));
	}

	REL::Version variant_version(std::string_view a_variant)
	{
		const auto dash = a_variant.find('-');
		const auto parsed = REL::parse_product_version(widen(a_variant.substr(dash + 1)));
		if (dash == std::string_view::npos || !parsed) {
			throw std::invalid_argument("no version in the variant " + std::string{ a_variant });
		}
		return *parsed;
	}

	void write_game_library(const std::filesystem::path& a_gameDir, std::string_view a_variant,
		const std::vector<std::uint64_t>& a_omit)
	{
		const auto version = variant_version(a_variant);
		const auto runtime = REL::runtime_of(version);
		const auto omitted = [&](std::uint64_t a_id) {
			return std::find(a_omit.begin(), a_omit.end(), a_id) != a_omit.end();
		};

		std::vector<test::entry_t> entries;
		for (const auto& id : Hooks::plugin_ids) {
			const auto value = id.for_runtime(runtime);
			if (value == 0 || omitted(value)) {
				continue;
			}
			const bool folder = id.use == Hooks::IdUse::log_folder;
			entries.push_back({ value, folder ? folder_pointer_offset : engine_offset(value) });
		}
		std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.id < b.id; });

		const auto file = a_gameDir / REL::address_library_path(runtime, version);
		std::filesystem::create_directories(file.parent_path());
		if (runtime == REL::Runtime::VR) {
			const auto text = test::write_csv_library(version.to_string("."), entries);
			test::write_file(file, text.data(), text.size());
		} else {
			const auto bytes = test::write_binary_library(REL::address_library_format(runtime), version, entries);
			test::write_file(file, bytes.data(), bytes.size());
		}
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

	void place_patch_sites()
	{
		const auto space = engine_space();
		if (space.empty()) {
			return;
		}
		const auto base = reinterpret_cast<std::uintptr_t>(::GetModuleHandleW(nullptr));
		// Each call site: E8 to the next instruction, which lies in the image's code.
		constexpr std::array<std::uint8_t, 5> call_next{ 0xE8, 0x00, 0x00, 0x00, 0x00 };
		std::vector<std::pair<std::uint64_t, std::vector<std::uint8_t>>> writes;
		for (const auto& site : patch_sites) {
			for (const auto offset : { engine_offset(site.id->se), site.id->vrOffset }) {
				std::vector<std::uint8_t> bytes;
				if (site.entry) {
					const auto code = static_cast<std::uint64_t>(base + engine_offset(patch_sites[0].id->se));
					for (int i = 0; i < 8; ++i) {
						bytes.push_back(static_cast<std::uint8_t>(code >> (8 * i)));
					}
				} else {
					bytes.assign(call_next.begin(), call_next.end());
				}
				writes.emplace_back(offset + site.offset, std::move(bytes));
			}
		}
		for (const auto& [offset, bytes] : writes) {
			auto* at = reinterpret_cast<std::byte*>(base + offset);
			if (at < space.data() || at + bytes.size() > space.data() + space.size()) {
				throw std::runtime_error("a patch site lies outside the engine space");
			}
			DWORD previous = 0;
			if (!::VirtualProtect(at, bytes.size(), PAGE_EXECUTE_READWRITE, &previous)) {
				throw std::runtime_error("cannot write the engine space");
			}
			std::memcpy(at, bytes.data(), bytes.size());
			::VirtualProtect(at, bytes.size(), previous, &previous);
		}
	}

	std::filesystem::path documents_dir()
	{
		wchar_t* folder = nullptr;
		if (::SHGetKnownFolderPath(documents_folder, 0, nullptr, &folder) != S_OK || !folder) {
			::CoTaskMemFree(folder);
			throw std::runtime_error("no Documents folder");
		}
		std::filesystem::path path{ folder };
		::CoTaskMemFree(folder);
		return path;
	}

	std::filesystem::path log_file(std::string_view a_folder)
	{
		return documents_dir() / "My Games" / widen(a_folder) / "SKSE" / "TandemCueMenderWrightlyDoven.log";
	}

	UniqueGameFolder::UniqueGameFolder(std::string_view a_test) :
		_name(fmt::format("TCMWD {} {}", a_test, ::GetCurrentProcessId()))
	{
		std::error_code ignored;
		std::filesystem::remove_all(documents_dir() / "My Games" / widen(_name), ignored);
	}

	UniqueGameFolder::~UniqueGameFolder()
	{
		std::error_code ignored;
		std::filesystem::remove_all(documents_dir() / "My Games" / widen(_name), ignored);
	}

	LogFolderLock::LogFolderLock(std::string_view a_folder) :
		_mutex(::CreateMutexW(nullptr, FALSE, widen(fmt::format("tcmwd-log-folder-{}", a_folder)).c_str()))
	{
		if (!_mutex) {
			throw std::runtime_error("CreateMutexW failed");
		}
		::WaitForSingleObject(_mutex, INFINITE);  // an abandoned lock is ours as well
	}

	LogFolderLock::~LogFolderLock()
	{
		::ReleaseMutex(_mutex);
		::CloseHandle(_mutex);
	}

	std::optional<std::wstring> arg_value(const std::vector<std::wstring>& a_args, std::wstring_view a_name)
	{
		for (std::size_t i = 0; i + 1 < a_args.size(); ++i) {
			if (a_args[i] == a_name) {
				return a_args[i + 1];
			}
		}
		return std::nullopt;
	}

	bool has_arg(const std::vector<std::wstring>& a_args, std::wstring_view a_name)
	{
		return std::find(a_args.begin(), a_args.end(), a_name) != a_args.end();
	}

	std::vector<std::string> crlf_lines(const std::string& a_text, std::string& a_error)
	{
		std::vector<std::string> lines;
		std::size_t start = 0;
		while (start < a_text.size()) {
			const auto end = a_text.find('\n', start);
			if (end == std::string::npos) {
				a_error = "the last line has no line end";
				lines.push_back(a_text.substr(start));
				break;
			}
			if (end == start || a_text[end - 1] != '\r') {
				a_error = fmt::format("line {} ends without CR LF", lines.size() + 1);
				return lines;
			}
			lines.push_back(a_text.substr(start, end - 1 - start));
			start = end + 1;
		}
		return lines;
	}

	std::optional<LogLine> parse_log_line(const std::string& a_line)
	{
		static const std::regex form{
			R"(^\[(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3})\] \[([a-z]+)\] \[(\d+)\] (.*)$)"
		};
		std::smatch match;
		if (!std::regex_match(a_line, match, form)) {
			return std::nullopt;
		}
		return LogLine{ match[1].str(), match[2].str(), match[3].str(), match[4].str() };
	}

	std::vector<std::string> log_messages(const std::filesystem::path& a_file, std::string& a_error)
	{
		std::vector<std::string> messages;
		std::error_code ec;
		if (!std::filesystem::is_regular_file(a_file, ec)) {
			a_error = "no log file " + a_file.string();
			return messages;
		}
		for (const auto& line : crlf_lines(test::read_text(a_file), a_error)) {
			const auto parsed = parse_log_line(line);
			if (!parsed) {
				a_error = "a line not in the log's form: " + line;
				continue;
			}
			messages.push_back(fmt::format("[{}] {}", parsed->level, parsed->message));
		}
		return messages;
	}
}
