#include <gtest/gtest.h>

#include <fmt/format.h>

#include "GameEngineScene.h"
#include "Host.h"
#include "TestData.h"

using tcmwd::game::run_session;
using tcmwd::game::Session;
using tcmwd::game::UniqueGameFolder;

namespace
{
	constexpr const char* version_line = "[info] TandemCueMenderWrightlyDoven v0-2-0-0";

	std::vector<std::string> messages(const std::filesystem::path& a_file)
	{
		std::string error;
		auto result = tcmwd::game::log_messages(a_file, error);
		EXPECT_EQ(error, "");
		return result;
	}

	std::vector<std::string> log_of(std::vector<std::string> a_head, const std::vector<std::string>& a_tail)
	{
		a_head.insert(a_head.end(), a_tail.begin(), a_tail.end());
		return a_head;
	}

	// What the engine's own code saw when the plugin's hooks were in place.
	void expect_engine_ran_through_the_hooks(const tcmwd::game::SceneResult& a_result)
	{
		EXPECT_EQ(a_result.said_once("annotations.engine_calls"), "0x0") << "the conversion replaces the engine's call";
		EXPECT_EQ(a_result.said_once("annotations.returned"), "0x4f4f4f4f");
		EXPECT_EQ(a_result.said_once("binding.triggers"), "0.5:10:heavy");

		EXPECT_EQ(a_result.said_once("call_a.returned"), "0x0") << "the five bytes at +0x4F no longer run";
		EXPECT_EQ(a_result.said_once("call_a.engine_calls"), "0x1");
		EXPECT_EQ(a_result.said_once("call_a.engine_args"), "passed on");
		EXPECT_EQ(a_result.said_once("call_a.engine_stack"), "aligned");
		EXPECT_EQ(a_result.said_once("call_a.triggers"), "1 3");

		EXPECT_EQ(a_result.said_once("call_b.returned"), "0x4f4f4f4f");
		EXPECT_EQ(a_result.said_once("call_b.engine_calls"), "0x1");
		EXPECT_EQ(a_result.said_once("call_b.engine_args"), "passed on");
		EXPECT_EQ(a_result.said_once("call_b.engine_stack"), "aligned");
		EXPECT_EQ(a_result.said_once("call_b.triggers"), "1 3");

		EXPECT_EQ(a_result.said_once("activate.engine_calls"), "0x1");
		EXPECT_EQ(a_result.said_once("activate.engine_args"), "passed on");
		EXPECT_EQ(a_result.said_once("activate.engine_stack"), "aligned");
		EXPECT_EQ(a_result.said_once("activate.call_a.engine_calls"), "0x2");
		EXPECT_EQ(a_result.said_once("activate.call_a.engine_args"), "passed on");
		EXPECT_EQ(a_result.said_once("activate.triggers"), "1 3");

		EXPECT_EQ(a_result.said_once("unnamed_service.calls"), "0x0");
		EXPECT_EQ(a_result.said_once("pooled.live"), "0x0");
	}
} // namespace

TEST(EndToEnd, SpecialEdition1597WithGeneratedLibrary)
{
	const UniqueGameFolder folder{"e2e se generated"};
	const auto result = run_session({.variant = "se-1.5.97.0", .folder = folder.name()});
	ASSERT_EQ(result.exit_code, 0u) << result.output;
	EXPECT_EQ(result.said_once("loaded"), "true");
	expect_engine_ran_through_the_hooks(result);
	EXPECT_EQ(messages(folder.log_file()), log_of({version_line}, tcmwd::game::driven_lines()));
}
