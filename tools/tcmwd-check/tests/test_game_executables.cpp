// The simulated game's executables carry version resources made by the resource compiler: the
// checker reads each exactly as the system's version functions do.

#ifdef _WIN32

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "REL/FileContents.h"
#include "REL/Module.h"
#include "install/PeImage.h"

namespace
{
	struct Variant
	{
		const char* folder;
		const wchar_t* exe;

		// GoogleTest finds this friend by argument-dependent lookup when it prints a parameter.
		// Without it the struct would be shown as raw bytes, which here are pointer values.
		friend void PrintTo(const Variant& a_variant, std::ostream* a_out) { *a_out << a_variant.folder; }
	};

	class GameExecutable : public testing::TestWithParam<Variant>
	{};
} // namespace

TEST_P(GameExecutable, ReadsTheVersionTheSystemReads)
{
	const auto& variant = GetParam();
	const auto path = std::filesystem::path{TCMWD_GAME_DIR} / variant.folder / variant.exe;
	ASSERT_TRUE(std::filesystem::exists(path)) << path.string();

	// The two sides share only the path: this call asks the system, while the lines below read the
	// bytes and walk the image themselves.
	const auto system = REL::read_product_version(path.wstring());
	const auto file = REL::read_whole_file(path);
	ASSERT_EQ(file.status, REL::FileStatus::ok);
	const auto image = tcmwd::check::PeImage::parse(file.bytes());
	ASSERT_TRUE(image);
	const auto text = image->product_version();
	// Stays empty unless the checker read a version. The comparison at the end is between
	// optionals, so a file without a usable version passes only when both sides say there is none.
	std::optional<REL::Version> ours;
	if (text.status == tcmwd::check::VersionStatus::ok) {
		ours = REL::parse_product_version(std::wstring{text.text.begin(), text.text.end()});
	}
	EXPECT_EQ(ours, system);
}

INSTANTIATE_TEST_SUITE_P(
    SimulatedGame, GameExecutable,
    testing::Values(Variant{"se-1.5.97.0", L"SkyrimSE.exe"}, Variant{"ae-1.6.640.0", L"SkyrimSE.exe"},
                    Variant{"ae-1.6.1170.0", L"SkyrimSE.exe"}, Variant{"vr-1.4.15.0", L"SkyrimVR.exe"},
                    Variant{"se-2.0.0.0", L"SkyrimSE.exe"}, Variant{"se-three-pieces", L"SkyrimSE.exe"},
                    Variant{"se-five-pieces", L"SkyrimSE.exe"}, Variant{"ae-wide-patch", L"SkyrimSE.exe"},
                    Variant{"se-no-number", L"SkyrimSE.exe"}, Variant{"se-no-version", L"SkyrimSE.exe"},
                    Variant{"renamed-1.5.97.0", L"Game.exe"}),
    [](const auto& a_info) {
	    std::string name = a_info.param.folder;
	    for (auto& c : name) {
		    if (c == '-' || c == '.') {
			    c = '_';
		    }
	    }
	    return name;
    });

TEST(GameExecutable, TheSystemAndTheCheckerAgreeOnAPresentVersion)
{
	// A guard for the table above: a variant whose version both sides miss would prove nothing.
	const auto path = std::filesystem::path{TCMWD_GAME_DIR} / "ae-1.6.1170.0" / "SkyrimSE.exe";
	// The expected version is written out here, so this fails if both readers come back empty,
	// which the comparison above would accept.
	EXPECT_EQ(REL::read_product_version(path.wstring()), (REL::Version{1, 6, 1170, 0}));
}

#endif
