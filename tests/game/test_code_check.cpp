// The checker and the plugin agree on the game's code: the checker, run on a game executable
// before it starts, gives per patch the verdict that the plugin's log gives when the same
// executable runs. Both builds of the checker are asked: the Windows program, and the Linux one
// that TCMWD_LINUX_CHECK names (scripts/test.sh gives the native build's).

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <ostream>
#include <regex>
#include <set>

#include <fmt/format.h>

#include "GameFolder.h"
#include "LogReader.h"
#include "REL/FileContents.h"
#include "REL/GameNames.h"
#include "Scene.h"
#include "install/Check.h"
#include "install/PeImage.h"

namespace
{
	using tcmwd::game::planted_code;

	// A patch's place in the plant table and what to put there instead.
	struct Change
	{
		const Hooks::Patch* patch;
		std::vector<std::uint8_t> bytes;
	};

	// The plant table's record of a patch's place, at the library's offset or VR's.
	const tcmwd::game::PlantedBytes& planted_at(const Hooks::Patch& a_patch, bool a_vr)
	{
		const auto& sites = tcmwd::game::patch_sites;
		const auto site =
		    std::find_if(sites.begin(), sites.end(), [&](const Hooks::Patch& p) { return p.number == a_patch.number; });
		if (site == sites.end()) {
			throw std::logic_error("a patch whose place holds none of the game's own code");
		}
		return planted_code.records.at(static_cast<std::size_t>(site - sites.begin()) * 2 + (a_vr ? 1 : 0));
	}

	struct AgreementCase
	{
		std::string name;
		std::string variant;
		std::vector<Change> changes;
		std::set<int> left_alone;

		friend void PrintTo(const AgreementCase& a_case, std::ostream* a_out) { *a_out << a_case.name; }
	};

	const std::vector<std::uint8_t> moved_code{0x48, 0x8B, 0x05, 0x11, 0x22};
	const std::vector<std::uint8_t> empty_entry(Hooks::kTableEntrySize, 0);

	// The variant's executable with the changes, in the game folder.
	std::filesystem::path write_exe(const AgreementCase& a_case, const std::filesystem::path& a_dir)
	{
		const auto original = tcmwd::game::variant_exe(a_case.variant);
		const auto file = REL::read_whole_file(original);
		if (file.status != REL::FileStatus::ok) {
			throw std::runtime_error("cannot read " + original.string());
		}
		std::vector<std::byte> bytes(file.bytes().begin(), file.bytes().end());
		const auto image = tcmwd::check::PeImage::parse(bytes);
		if (!image) {
			throw std::runtime_error("not an executable: " + original.string());
		}
		const bool vr = a_case.variant.starts_with("vr-");
		for (const auto& change : a_case.changes) {
			const auto& record = planted_at(*change.patch, vr);
			const auto at = image->at_rva(record.rva, change.bytes.size());
			if (!at || at->size() < change.bytes.size()) {
				throw std::runtime_error("the place lies outside the file's data");
			}
			const auto offset = static_cast<std::size_t>(at->data() - bytes.data());
			for (std::size_t i = 0; i < change.bytes.size(); ++i) {
				bytes[offset + i] = static_cast<std::byte>(change.bytes[i]);
			}
		}
		const auto copy = a_dir / original.filename();
		std::ofstream out{copy, std::ios::binary};
		out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
		if (!out) {
			throw std::runtime_error("cannot write " + copy.string());
		}
		return copy;
	}

	// What a player has beside the executable: the script extender for its version and the plugin.
	void install_beside(const AgreementCase& a_case, const std::filesystem::path& a_dir)
	{
		const auto version = tcmwd::game::variant_version(a_case.variant);
		const auto runtime = a_case.variant.starts_with("vr-") ? REL::Runtime::VR : REL::runtime_of(version);
		const bool vr = runtime == REL::Runtime::VR;
		for (const auto& name : {std::string{vr ? REL::game::vr_extender_loader : REL::game::se_extender_loader},
		                         tcmwd::check::extender_library(runtime, version)}) {
			std::ofstream{a_dir / name, std::ios::binary} << "MZ";
		}
		const auto plugins = a_dir / "Data" / "SKSE" / "Plugins";
		std::filesystem::create_directories(plugins);
		const std::filesystem::path plugin{TCMWD_PLUGIN_DLL};
		std::filesystem::copy_file(plugin, plugins / plugin.filename(),
		                           std::filesystem::copy_options::overwrite_existing);
	}

	// The numbers of the patches that lines of the form "... patch N (..." name, in a_lines.
	std::set<int> patches_named(const std::vector<std::string>& a_lines, const std::regex& a_line)
	{
		std::set<int> numbers;
		for (const auto& line : a_lines) {
			std::smatch match;
			if (std::regex_search(line, match, a_line)) {
				numbers.insert(std::stoi(match[1].str()));
			}
		}
		return numbers;
	}

	// The checker's lines about the game's code and its verdict, which both builds write alike.
	std::vector<std::string> verdict_lines(const tcmwd::game::SceneResult& a_run)
	{
		std::vector<std::string> lines;
		for (const auto& line : a_run.lines()) {
			if (line.find("] game code: ") != std::string::npos || line.find("] plugin: ") != std::string::npos) {
				lines.push_back(line);
			}
		}
		return lines;
	}

	// The Linux checker that TCMWD_LINUX_CHECK names, or absent with the reason in a_why.
	std::optional<std::string> linux_checker(std::string& a_why)
	{
		const char* value = std::getenv("TCMWD_LINUX_CHECK");
		if (!value || !*value) {
			a_why = "TCMWD_LINUX_CHECK is not set: no Linux checker to ask (scripts/test.sh sets it to the native "
			        "build's tcmwd-check)";
			return std::nullopt;
		}
		const auto name = tcmwd::game::dos_path(value);
		std::error_code ec;
		if (!name || !std::filesystem::is_regular_file(*name, ec)) {
			a_why = fmt::format("TCMWD_LINUX_CHECK names {}, which is not there", value);
			return std::nullopt;
		}
		return value;
	}

	class CheckerAndPlugin : public testing::TestWithParam<AgreementCase>
	{};
} // namespace

TEST_P(CheckerAndPlugin, AgreeOnEveryPatch)
{
	const auto& c = GetParam();
	const auto dir = tcmwd::game::scratch_dir("code-check-" + c.name);
	const auto exe = write_exe(c, dir);
	tcmwd::game::write_game_library(dir, c.variant);
	install_beside(c, dir);

	// Before the game starts: the checker on the folder, the Windows program and the Linux one.
	std::vector<std::pair<std::string, tcmwd::game::SceneResult>> checkers;
	checkers.emplace_back(
	    "tcmwd-check.exe",
	    tcmwd::game::run(
	        {.variant = c.variant, .exe = TCMWD_CHECK_EXE, .workdir = dir, .args = {L"--no-wait", dir.wstring()}}));
	std::string noLinux;
	if (const auto program = linux_checker(noLinux)) {
		const auto folder = tcmwd::game::unix_path(dir);
		ASSERT_TRUE(folder.has_value());
		checkers.emplace_back("Linux tcmwd-check",
		                      tcmwd::game::run_unix(*program, {"--no-wait", *folder},
		                                            tcmwd::game::scratch_dir("code-check-linux-" + c.name)));
	}

	// The same executable in the game: the plugin's log.
	const bool vr = c.variant.starts_with("vr-");
	const tcmwd::game::UniqueGameFolder folder{"code check " + c.name};
	const std::string logFolder = vr ? "Skyrim VR" : folder.name();
	const tcmwd::game::LogFolderLock lock{logFolder};
	std::vector<std::wstring> args;
	if (!vr) {
		args = {L"--folder", tcmwd::game::widen(folder.name())};
	}
	const auto played = tcmwd::game::run({.scene = "plugin_load",
	                                      .variant = c.variant,
	                                      .exe = exe,
	                                      .workdir = dir,
	                                      .args = args,
	                                      .env = {{L"SKSE_RUNTIME", std::nullopt}}});
	ASSERT_EQ(played.exit_code, 0u) << played.output;
	EXPECT_EQ(played.said_once("loaded"), "true") << played.output;
	std::string error;
	const auto log = tcmwd::game::log_messages(tcmwd::game::log_file(logFolder), error);
	ASSERT_EQ(error, "");
	const auto plugin = patches_named(log, std::regex{R"(^\[error\] patch (\d) \(.*was not written)"});
	EXPECT_EQ(plugin, c.left_alone) << fmt::format("{}", fmt::join(log, "\n"));
	const bool success = std::find(log.begin(), log.end(), "[info] ...success") != log.end();
	EXPECT_EQ(success, c.left_alone.empty());

	for (const auto& [program, checked] : checkers) {
		SCOPED_TRACE(program);
		const auto checker = patches_named(checked.lines(), std::regex{R"(^\[problem\] game code: patch (\d) \()"});
		EXPECT_EQ(checker, plugin) << checked.output;
		EXPECT_EQ(checked.exit_code, c.left_alone.empty() ? 0u : 1u) << checked.output;
		if (c.left_alone.empty()) {
			EXPECT_NE(checked.output.find("[ok] game code: all five patches would be written"), std::string::npos)
			    << checked.output;
		}
	}

	std::error_code ignored;
	std::filesystem::remove(exe, ignored);
	if (checkers.size() == 1) {
		GTEST_SKIP() << "the Windows checker agrees with the log; the Linux one was not asked: " << noLinux;
	}
	// The two builds word the game's code and the verdict alike.
	EXPECT_EQ(verdict_lines(checkers.back().second), verdict_lines(checkers.front().second));
}

INSTANTIATE_TEST_SUITE_P(
    SimulatedGame, CheckerAndPlugin,
    testing::Values(AgreementCase{"se_planted", "se-1.5.97.0", {}, {}},
                    AgreementCase{"se_call_b_moved", "se-1.5.97.0", {{&Hooks::kCallBPatch, moved_code}}, {3}},
                    AgreementCase{"ae_call_a_moved", "ae-1.6.1170.0", {{&Hooks::kCallAPatch, moved_code}}, {2, 4}},
                    AgreementCase{"se_empty_entry", "se-1.5.97.0", {{&Hooks::kActivatePatch, empty_entry}}, {5}},
                    AgreementCase{"vr_planted", "vr-1.4.15.0", {}, {}},
                    AgreementCase{"vr_annotations_moved_and_empty_entry",
                                  "vr-1.4.15.0",
                                  {{&Hooks::kAnnotationsPatch, moved_code}, {&Hooks::kActivatePatch, empty_entry}},
                                  {1, 5}}),
    [](const auto& a_info) { return a_info.param.name; });
