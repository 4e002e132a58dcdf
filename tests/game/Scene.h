#pragma once

// Scenes: one piece of process-wide behaviour, run in a fresh child process of the simulated game.
// A test starts a scene in the game variant it needs (an executable named and versioned as the
// runtime under test), in a working directory of its own and with the environment it chooses,
// then checks the exit code and the lines the scene wrote to standard output.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tcmwd::game
{
	using SceneArgs = std::vector<std::wstring>;
	using SceneFunction = int (*)(const SceneArgs& a_args);

	struct SceneRegistrar
	{
		SceneRegistrar(const char* a_name, SceneFunction a_function);
	};

	// Runs the scene named on the command line ("--scene NAME ARGS..."); absent when there is none.
	[[nodiscard]] std::optional<int> run_requested_scene();

	struct SceneRun
	{
		std::string scene; // empty: the program runs without a scene (another program than a variant's)
		std::string variant{"se-1.5.97.0"}; // a folder of the game build: se-1.5.97.0, vr-1.4.15.0, ...
		std::filesystem::path exe;          // empty: the variant's executable; else a copy of it, or a program
		std::filesystem::path workdir;      // the game folder; empty: a fresh scratch folder
		std::vector<std::wstring> args;     // handed to the scene
		std::vector<std::pair<std::wstring, std::optional<std::wstring>>> env; // set (value) or removed (nullopt)
	};

	// The exit code of a scene that ran out of time and was ended.
	inline constexpr std::uint32_t scene_timed_out = 0xDEAD;

	struct SceneResult
	{
		std::uint32_t exit_code{0};
		std::string output; // everything the child wrote to standard output and standard error

		// The output's lines without their line ends.
		[[nodiscard]] std::vector<std::string> lines() const;
		// The messages of the console logger's lines at a level ("critical", "info", ...), in order.
		[[nodiscard]] std::vector<std::string> logged(std::string_view a_level) const;
		// The values of the scene's own "key=value" lines, in order.
		[[nodiscard]] std::vector<std::string> said(std::string_view a_key) const;
		[[nodiscard]] std::string said_once(std::string_view a_key) const;
	};

	[[nodiscard]] SceneResult run(const SceneRun& a_run);

	// A file's name on the other side, through wine; absent when the process does not run under wine.
	[[nodiscard]] std::optional<std::string> unix_path(const std::filesystem::path& a_path);
	[[nodiscard]] std::optional<std::filesystem::path> dos_path(const std::string& a_unixPath);

	// Runs a Linux program (its Unix path, with arguments as Linux reads them) in a_dir. Wine starts
	// a Unix program without a process handle and with its standard output on /dev/null, so a shell
	// between the two writes the program's output, and then its exit code, to files in a_dir that
	// this side waits for. The result is the program's as run() gives a scene's.
	[[nodiscard]] SceneResult run_unix(const std::string& a_program, const std::vector<std::string>& a_args,
	                                   const std::filesystem::path& a_dir);

	// The executable of a game variant built beside this one.
	[[nodiscard]] std::filesystem::path variant_exe(std::string_view a_variant);

	// A fresh, empty folder for one test.
	[[nodiscard]] std::filesystem::path scratch_dir(std::string_view a_name);

	// A scene's report line "key=value", written straight to standard output.
	void say(std::string_view a_key, std::string_view a_value);
	void say(std::string_view a_key, std::uint64_t a_value);

	[[nodiscard]] std::string narrow(std::wstring_view a_text);
	[[nodiscard]] std::wstring widen(std::string_view a_text);

	// A scene's "--name value" argument, and whether "--name" was given.
	[[nodiscard]] std::optional<std::wstring> arg_value(const std::vector<std::wstring>& a_args,
	                                                    std::wstring_view a_name);
	[[nodiscard]] bool has_arg(const std::vector<std::wstring>& a_args, std::wstring_view a_name);
} // namespace tcmwd::game

#define TCMWD_SCENE(a_name)                                                                                            \
	static int tcmwd_scene_##a_name(const ::tcmwd::game::SceneArgs& args);                                             \
	static const ::tcmwd::game::SceneRegistrar tcmwd_scene_registrar_##a_name{#a_name, &tcmwd_scene_##a_name};         \
	static int tcmwd_scene_##a_name([[maybe_unused]] const ::tcmwd::game::SceneArgs& args)
