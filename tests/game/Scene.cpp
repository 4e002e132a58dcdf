#include "Scene.h"

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>

#include <fmt/format.h>

#include "windows/ProcessStart.h"

namespace tcmwd::game
{
	namespace
	{
		constexpr ULONGLONG scene_time_limit_ms = 180000;

		std::map<std::string, SceneFunction>& registry()
		{
			static std::map<std::string, SceneFunction> scenes;
			return scenes;
		}

		std::filesystem::path own_path()
		{
			std::wstring buffer(32768, L'\0');
			const auto length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
			buffer.resize(length);
			return buffer;
		}

		std::wstring quote(const std::wstring& a_arg)
		{
			std::wstring quoted = L"\"";
			for (const auto c : a_arg) {
				if (c == L'"') {
					quoted += L'\\';
				}
				quoted += c;
			}
			return quoted + L"\"";
		}

		// The parent's environment with the run's changes, as a CreateProcessW block.
		std::wstring environment_block(const SceneRun& a_run)
		{
			std::map<std::wstring, std::wstring, decltype([](const std::wstring& a, const std::wstring& b) {
				         return ::CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_LESS_THAN;
			         })>
			    vars;
			const auto strings = ::GetEnvironmentStringsW();
			for (auto p = strings; *p; p += std::wcslen(p) + 1) {
				std::wstring entry{p};
				const auto eq = entry.find(L'=', 1);
				if (eq != std::wstring::npos) {
					vars[entry.substr(0, eq)] = entry.substr(eq + 1);
				}
			}
			::FreeEnvironmentStringsW(strings);
			for (const auto& [name, value] : a_run.env) {
				if (value) {
					vars[name] = *value;
				} else {
					vars.erase(name);
				}
			}
			std::wstring block;
			for (const auto& [name, value] : vars) {
				block += name + L'=' + value;
				block.push_back(L'\0');
			}
			block.push_back(L'\0');
			return block;
		}
	} // namespace

	SceneRegistrar::SceneRegistrar(const char* a_name, SceneFunction a_function)
	{
		registry().emplace(a_name, a_function);
	}

	std::optional<int> run_requested_scene()
	{
		int count = 0;
		const auto argv = ::CommandLineToArgvW(::GetCommandLineW(), &count);
		if (!argv || count < 3 || std::wstring_view{argv[1]} != L"--scene") {
			return std::nullopt;
		}
		const auto name = narrow(argv[2]);
		SceneArgs args{argv + 3, argv + count};
		::LocalFree(argv);
		const auto found = registry().find(name);
		if (found == registry().end()) {
			say("error", "no scene " + name);
			return 2;
		}
		return found->second(args);
	}

	std::vector<std::string> SceneResult::lines() const
	{
		std::vector<std::string> result;
		std::size_t start = 0;
		while (start < output.size()) {
			auto end = output.find('\n', start);
			if (end == std::string::npos) {
				end = output.size();
			}
			auto line = output.substr(start, end - start);
			if (!line.empty() && line.back() == '\r') {
				line.pop_back();
			}
			result.push_back(std::move(line));
			start = end + 1;
		}
		return result;
	}

	std::vector<std::string> SceneResult::logged(std::string_view a_level) const
	{
		// Console logger lines read "[date time] [level] [file:line] message"; the source part is
		// there when the message carries a location.
		const auto marker = fmt::format("] [{}] ", a_level);
		std::vector<std::string> result;
		for (const auto& line : lines()) {
			const auto at = line.find(marker);
			if (line.empty() || line.front() != '[' || at == std::string::npos) {
				continue;
			}
			auto message = line.substr(at + marker.size());
			if (message.starts_with('[')) {
				const auto close = message.find("] ");
				if (close != std::string::npos && message.substr(0, close).find(':') != std::string::npos) {
					message.erase(0, close + 2);
				}
			}
			result.push_back(std::move(message));
		}
		return result;
	}

	std::vector<std::string> SceneResult::said(std::string_view a_key) const
	{
		const auto prefix = std::string{a_key} + "=";
		std::vector<std::string> result;
		for (const auto& line : lines()) {
			if (line.starts_with(prefix)) {
				result.push_back(line.substr(prefix.size()));
			}
		}
		return result;
	}

	std::string SceneResult::said_once(std::string_view a_key) const
	{
		const auto values = said(a_key);
		if (values.size() != 1) {
			throw std::runtime_error(
			    fmt::format("expected one line {}=..., found {} in:\n{}", a_key, values.size(), output));
		}
		return values.front();
	}

	namespace
	{
		// The address library's shared section is named after the game version and is seen by every
		// process of the wine session, so two children of one version alive at once would share
		// their tables. Children of a version therefore run one at a time, across all test programs.
		// The game version a variant carries, which names its section: variants of one version share a lock.
		std::string_view version_of(std::string_view a_variant)
		{
			if (a_variant == "se-three-pieces") {
				return "1.5.97.0";
			}
			const auto dash = a_variant.rfind('-');
			const auto tail = dash == std::string_view::npos ? a_variant : a_variant.substr(dash + 1);
			return !tail.empty() && tail.front() >= '0' && tail.front() <= '9' ? tail : a_variant;
		}

		class VariantLock
		{
		public:
			explicit VariantLock(std::string_view a_variant)
			    : _mutex(::CreateMutexW(nullptr, FALSE,
			                            widen(fmt::format("tcmwd-scene-{}", version_of(a_variant))).c_str()))
			{
				if (!_mutex) {
					throw std::runtime_error("CreateMutexW failed");
				}
				::WaitForSingleObject(_mutex, INFINITE); // an abandoned lock is ours as well
			}
			VariantLock(const VariantLock&) = delete;
			VariantLock& operator=(const VariantLock&) = delete;
			~VariantLock()
			{
				::ReleaseMutex(_mutex);
				::CloseHandle(_mutex);
			}

		private:
			HANDLE _mutex;
		};
	} // namespace

	SceneResult run(const SceneRun& a_run)
	{
		const VariantLock lock{a_run.variant};
		const auto exe = a_run.exe.empty() ? variant_exe(a_run.variant) : a_run.exe;
		const auto workdir = a_run.workdir.empty() ? scratch_dir(a_run.scene) : a_run.workdir;

		SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
		HANDLE read_end = nullptr;
		HANDLE write_end = nullptr;
		if (!::CreatePipe(&read_end, &write_end, &inherit, 0)) {
			throw std::runtime_error("CreatePipe failed");
		}
		::SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);

		STARTUPINFOW startup{};
		startup.cb = sizeof(startup);
		startup.dwFlags = STARTF_USESTDHANDLES;
		startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
		startup.hStdOutput = write_end;
		startup.hStdError = write_end;

		std::wstring command = quote(exe.wstring());
		if (!a_run.scene.empty()) {
			command += L" --scene " + widen(a_run.scene);
		}
		for (const auto& arg : a_run.args) {
			command += L" " + quote(arg);
		}
		auto environment = environment_block(a_run);

		PROCESS_INFORMATION process{};
		const BOOL started = test::start_process(exe.c_str(), command, TRUE, CREATE_UNICODE_ENVIRONMENT,
		                                         environment.data(), workdir.c_str(), startup, process);
		const DWORD error = started ? 0 : ::GetLastError();
		::CloseHandle(write_end);
		if (!started) {
			::CloseHandle(read_end);
			throw std::runtime_error(fmt::format("cannot start {} (error {})", exe.string(), error));
		}

		// Read while the child runs; a child that outlives its time is ended, so a hanging scene
		// fails its test instead of the whole run.
		SceneResult result;
		const auto deadline = ::GetTickCount64() + scene_time_limit_ms;
		char buffer[4096];
		for (;;) {
			DWORD available = 0;
			if (!::PeekNamedPipe(read_end, nullptr, 0, nullptr, &available, nullptr)) {
				break; // the child and everything it started closed the pipe
			}
			if (available > 0) {
				DWORD got = 0;
				if (!::ReadFile(read_end, buffer, std::min<DWORD>(available, sizeof(buffer)), &got, nullptr)) {
					break;
				}
				result.output.append(buffer, got);
				continue;
			}
			if (::WaitForSingleObject(process.hProcess, 10) == WAIT_OBJECT_0) {
				DWORD got = 0;
				while (::PeekNamedPipe(read_end, nullptr, 0, nullptr, &available, nullptr) && available > 0 &&
				       ::ReadFile(read_end, buffer, std::min<DWORD>(available, sizeof(buffer)), &got, nullptr)) {
					result.output.append(buffer, got);
				}
				break;
			}
			if (::GetTickCount64() > deadline) {
				::TerminateProcess(process.hProcess, scene_timed_out);
				::WaitForSingleObject(process.hProcess, INFINITE);
				result.output += fmt::format("\n<scene {} timed out after {} ms>\n", a_run.scene, scene_time_limit_ms);
				break;
			}
		}
		::CloseHandle(read_end);
		::WaitForSingleObject(process.hProcess, INFINITE);
		DWORD code = 0;
		::GetExitCodeProcess(process.hProcess, &code);
		result.exit_code = code;
		::CloseHandle(process.hThread);
		::CloseHandle(process.hProcess);
		return result;
	}

	namespace
	{
		// Wine's own conversions between the names of a file on both sides; each returns a string
		// from the process heap, or null.
		using ToUnix = char* (*)(const wchar_t*);
		using ToDos = wchar_t* (*)(const char*);

		template <class Function> Function wine_export(const char* a_name)
		{
			const auto kernel32 = ::GetModuleHandleW(L"kernel32.dll");
			auto* const entry = kernel32 ? reinterpret_cast<void*>(::GetProcAddress(kernel32, a_name)) : nullptr;
			return reinterpret_cast<Function>(entry);
		}

		// Run by /bin/sh as: <output file> <exit code file> <program> <arguments>. The exit code
		// file appears, whole, once the program has ended.
		constexpr std::string_view unix_runner =
		    R"(exec >"$0" 2>&1; code="$1"; shift; timeout -k 5 {} "$@"; echo $? >"$code.part"; mv "$code.part" "$code")";
	} // namespace

	std::optional<std::string> unix_path(const std::filesystem::path& a_path)
	{
		const auto convert = wine_export<ToUnix>("wine_get_unix_file_name");
		char* const name = convert ? convert(std::filesystem::absolute(a_path).c_str()) : nullptr;
		if (!name) {
			return std::nullopt;
		}
		std::string result{name};
		::HeapFree(::GetProcessHeap(), 0, name);
		return result;
	}

	std::optional<std::filesystem::path> dos_path(const std::string& a_unixPath)
	{
		const auto convert = wine_export<ToDos>("wine_get_dos_file_name");
		wchar_t* const name = convert ? convert(a_unixPath.c_str()) : nullptr;
		if (!name) {
			return std::nullopt;
		}
		std::filesystem::path result{name};
		::HeapFree(::GetProcessHeap(), 0, name);
		return result;
	}

	SceneResult run_unix(const std::string& a_program, const std::vector<std::string>& a_args,
	                     const std::filesystem::path& a_dir)
	{
		const auto output = a_dir / "unix-program.output";
		const auto code = a_dir / "unix-program.exit";
		const auto shell = dos_path("/bin/sh");
		const auto outputName = unix_path(output);
		const auto codeName = unix_path(code);
		if (!shell || !outputName || !codeName) {
			throw std::runtime_error("not under wine: no Linux program can be started");
		}
		std::error_code ignored;
		std::filesystem::remove(code, ignored);

		const auto limit_s = scene_time_limit_ms / 1000;
		std::wstring command = L"sh -c " + quote(widen(fmt::format(unix_runner, limit_s)));
		for (const auto& arg : {*outputName, *codeName, a_program}) {
			command += L" " + quote(widen(arg));
		}
		for (const auto& arg : a_args) {
			command += L" " + quote(widen(arg));
		}
		STARTUPINFOW startup{};
		startup.cb = sizeof(startup);
		PROCESS_INFORMATION process{};
		if (!test::start_process(shell->c_str(), command, FALSE, 0, nullptr, a_dir.c_str(), startup, process)) {
			throw std::runtime_error(fmt::format("cannot start {} (error {})", a_program, ::GetLastError()));
		}
		for (const auto handle : {process.hThread, process.hProcess}) {
			if (handle) {
				::CloseHandle(handle);
			}
		}

		// The shell's own time limit ends the program; this one covers a shell that never ran.
		SceneResult result;
		const auto deadline = ::GetTickCount64() + scene_time_limit_ms + 30000;
		while (!std::filesystem::exists(code, ignored)) {
			if (::GetTickCount64() > deadline) {
				result.exit_code = scene_timed_out;
				result.output = fmt::format("<{} did not end within {} s>\n", a_program, limit_s);
				return result;
			}
			::Sleep(10);
		}
		const auto read = [](const std::filesystem::path& a_file) {
			std::ifstream in{a_file, std::ios::binary};
			return std::string{std::istreambuf_iterator<char>{in}, std::istreambuf_iterator<char>{}};
		};
		result.output = read(output);
		const auto text = read(code);
		result.exit_code = static_cast<std::uint32_t>(std::stoul(text));
		return result;
	}

	std::filesystem::path variant_exe(std::string_view a_variant)
	{
		const auto root = own_path().parent_path().parent_path();
		const auto name = a_variant.starts_with("vr-")       ? L"SkyrimVR.exe"
		                  : a_variant.starts_with("renamed") ? L"Game.exe"
		                                                     : L"SkyrimSE.exe";
		return root / std::string{a_variant} / name;
	}

	std::filesystem::path scratch_dir(std::string_view a_name)
	{
		// Wine hands out process ids again, so the name also carries the time and a counter.
		static unsigned serial = 0;
		std::wstring temp(MAX_PATH + 1, L'\0');
		temp.resize(::GetTempPathW(static_cast<DWORD>(temp.size()), temp.data()));
		const auto dir = std::filesystem::path{temp} / "tcmwd" /
		                 fmt::format("{}-{}-{:x}-{}", a_name, ::GetCurrentProcessId(), ::GetTickCount64(), ++serial);
		std::filesystem::create_directories(dir);
		return dir;
	}

	void say(std::string_view a_key, std::string_view a_value)
	{
		const auto line = fmt::format("{}={}\n", a_key, a_value);
		DWORD written = 0;
		::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
	}

	void say(std::string_view a_key, std::uint64_t a_value)
	{
		say(a_key, fmt::format("{:#x}", a_value));
	}

	std::string narrow(std::wstring_view a_text)
	{
		if (a_text.empty()) {
			return {};
		}
		const int needed = ::WideCharToMultiByte(CP_UTF8, 0, a_text.data(), static_cast<int>(a_text.size()), nullptr, 0,
		                                         nullptr, nullptr);
		std::string result(static_cast<std::size_t>(needed), '\0');
		::WideCharToMultiByte(CP_UTF8, 0, a_text.data(), static_cast<int>(a_text.size()), result.data(), needed,
		                      nullptr, nullptr);
		return result;
	}

	std::wstring widen(std::string_view a_text)
	{
		if (a_text.empty()) {
			return {};
		}
		const int needed =
		    ::MultiByteToWideChar(CP_UTF8, 0, a_text.data(), static_cast<int>(a_text.size()), nullptr, 0);
		std::wstring result(static_cast<std::size_t>(needed), L'\0');
		::MultiByteToWideChar(CP_UTF8, 0, a_text.data(), static_cast<int>(a_text.size()), result.data(), needed);
		return result;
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
} // namespace tcmwd::game
