#pragma once

// The checker's real executable run to its end: its exit code and its output (standard output and
// error together). On Windows it runs in a console of its own and is told not to wait; elsewhere it
// may be given a home folder of its own, where it searches for Steam, and runs in that folder.

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#ifdef _WIN32
#include "Child.h"
#else
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#endif

namespace tcmwd::check::test
{
	struct Answer
	{
		unsigned code{0};
		std::string output;
	};

#ifdef _WIN32
	// a_args are UTF-8.
	inline Answer run_checker(const std::vector<std::string>& a_args)
	{
		std::wstring line;
		for (const auto& arg : a_args) {
			const auto wide = std::filesystem::path{std::u8string{arg.begin(), arg.end()}}.wstring();
			line += L"\"" + wide + L"\" ";
		}
		Child child{Start::own_console, line + L"--no-wait"};
		const auto code = child.finish();
		return {static_cast<unsigned>(code), child.output()};
	}
#else
	inline std::string program()
	{
		if (const char* path = std::getenv("TCMWD_CHECK_PROGRAM"); path && *path) {
			return std::filesystem::absolute(path).string();
		}
		return std::filesystem::absolute(TCMWD_CHECK_PROGRAM_DEFAULT).string();
	}

	// A list of texts as exec takes it: pointers into a_texts, which must outlive it, and a null pointer.
	inline std::vector<char*> exec_list(std::vector<std::string>& a_texts)
	{
		std::vector<char*> out;
		for (auto& text : a_texts) {
			out.push_back(text.data());
		}
		out.push_back(nullptr);
		return out;
	}

	// This process's environment for a child: a_environment's entries ("NAME=value") replace those of
	// the same name and, with a_home, HOME names it.
	inline std::vector<std::string> child_environment(const std::optional<std::filesystem::path>& a_home,
	                                                  const std::vector<std::string>& a_environment = {})
	{
		const auto replaced = [&](const char* a_entry) {
			if (a_home && std::strncmp(a_entry, "HOME=", 5) == 0) {
				return true;
			}
			for (const auto& own : a_environment) {
				const auto name = own.substr(0, own.find('=') + 1);
				if (std::strncmp(a_entry, name.c_str(), name.size()) == 0) {
					return true;
				}
			}
			return false;
		};
		std::vector<std::string> out;
		for (char** entry = environ; *entry; ++entry) {
			if (!replaced(*entry)) {
				out.emplace_back(*entry);
			}
		}
		out.insert(out.end(), a_environment.begin(), a_environment.end());
		if (a_home) {
			out.push_back("HOME=" + a_home->string());
		}
		return out;
	}

	// a_command[0] is the program's path. With a_home, HOME names it and the program starts in it;
	// a_environment's entries ("NAME=value") replace those of the same name.
	inline Answer run_command(std::vector<std::string> a_command,
	                          const std::optional<std::filesystem::path>& a_home = std::nullopt,
	                          const std::vector<std::string>& a_environment = {})
	{
		const auto path = a_command.front();
		const auto argv = exec_list(a_command);
		// Everything the child needs is made before it is forked.
		auto environment = child_environment(a_home, a_environment);
		const auto envp = exec_list(environment);
		const auto folder = a_home ? a_home->string() : std::string{};

		int pipe_ends[2];
		if (pipe(pipe_ends) != 0) {
			return {99, "pipe failed"};
		}
		const pid_t child = fork();
		if (child == 0) {
			dup2(pipe_ends[1], STDOUT_FILENO);
			dup2(pipe_ends[1], STDERR_FILENO);
			close(pipe_ends[0]);
			close(pipe_ends[1]);
			if (!folder.empty() && chdir(folder.c_str()) != 0) {
				_exit(98);
			}
			execve(path.c_str(), argv.data(), envp.data());
			_exit(97);
		}
		close(pipe_ends[1]);
		Answer answer;
		char buffer[4096];
		for (ssize_t read_bytes; (read_bytes = read(pipe_ends[0], buffer, sizeof(buffer))) > 0;) {
			answer.output.append(buffer, static_cast<std::size_t>(read_bytes));
		}
		close(pipe_ends[0]);
		int status = 0;
		if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
			return {99, answer.output + "\n(the program did not end normally)"};
		}
		answer.code = static_cast<unsigned>(WEXITSTATUS(status));
		return answer;
	}

	inline Answer run_checker(const std::vector<std::string>& a_args,
	                          const std::optional<std::filesystem::path>& a_home = std::nullopt,
	                          const std::vector<std::string>& a_environment = {})
	{
		std::vector<std::string> command{program()};
		command.insert(command.end(), a_args.begin(), a_args.end());
		return run_command(std::move(command), a_home, a_environment);
	}
#endif
} // namespace tcmwd::check::test
