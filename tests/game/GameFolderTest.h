#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "Scene.h"
#include "TestData.h"

namespace tcmwd::game
{
	// A test with a game folder of its own: files are written into it and scenes play in it, with
	// the game found by its default names.
	class GameFolderTest : public testing::Test
	{
	protected:
		explicit GameFolderTest(std::string_view a_name) : dir(scratch_dir(a_name)) {}

		void put(std::string_view a_name, const std::vector<std::byte>& a_bytes)
		{
			tcmwd::test::write_file(dir / a_name, a_bytes.data(), a_bytes.size());
		}

		void put(std::string_view a_name, std::string_view a_text)
		{
			tcmwd::test::write_file(dir / a_name, a_text.data(), a_text.size());
		}

		SceneResult play(std::string a_scene, const char* a_variant, std::vector<std::wstring> a_args = {})
		{
			return run({.scene = std::move(a_scene),
			            .variant = a_variant,
			            .workdir = dir,
			            .args = std::move(a_args),
			            .env = {{L"SKSE_RUNTIME", std::nullopt}}});
		}

		std::filesystem::path dir;
	};
} // namespace tcmwd::game
