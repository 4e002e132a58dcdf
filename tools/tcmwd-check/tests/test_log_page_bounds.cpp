#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "log/LogPage.h"
#include "log/LogSummary.h"

using namespace tcmwd::check;

namespace
{
	// A log of a_clips clips with a_each activations each, every activation ending with triggers of
	// its own, so that each is a group of its own.
	std::string log_of(std::size_t a_clips, std::size_t a_each)
	{
		std::string text = "[2027-01-05 03:00:00.000] [info] [264] TandemCueMenderWrightlyDoven v0-2-0-0\n";
		std::size_t n = 0;
		for (std::size_t clip = 0; clip < a_clips; ++clip) {
			for (std::size_t i = 0; i < a_each; ++i, ++n) {
				const auto name = "Clip_" + std::to_string(clip);
				const auto at = std::to_string(n + 1);
				for (const auto& message :
				     {"==== START " + name + ", prefix \"NPC\" ====", std::string{"===triggers pre activation==="},
				      " " + at + ": NPCAttack", std::string{"===final triggers==="}, " " + at + ": Attack",
				      "==== END " + name + ", prefix \"NPC\" ===="}) {
					text += "[2027-01-05 03:00:00.000] [info] [36] " + message + "\n";
				}
			}
		}
		return text;
	}

	std::size_t count_of(const std::string& a_text, const std::regex& a_pattern)
	{
		return static_cast<std::size_t>(
		    std::distance(std::sregex_iterator(a_text.begin(), a_text.end(), a_pattern), std::sregex_iterator()));
	}

	std::size_t sum_of(const std::string& a_text, const std::regex& a_pattern)
	{
		std::size_t sum = 0;
		for (auto at = std::sregex_iterator(a_text.begin(), a_text.end(), a_pattern); at != std::sregex_iterator();
		     ++at) {
			sum += std::stoul((*at)[1].str());
		}
		return sum;
	}
} // namespace

// Whatever the log, the page draws no more activations than its bounds let it, per clip and in all,
// within its bytes; every activation group it leaves out is counted, and so is every clip; its list
// of clips links only to the clips it shows.
TEST(LogPageBounds, DrawsWithinItsBoundsAndCountsTheRest)
{
	struct Case
	{
		const char* name;
		std::size_t clips;
		std::size_t each;
		PageBounds bounds;
		std::size_t drawn;
		std::size_t clips_shown;
	};
	constexpr std::size_t plenty = std::size_t{1} << 30;
	const std::vector<Case> cases{
	    {"within every bound", 3, 4, {20, 2000, plenty, plenty}, 12, 3},
	    {"per clip", 3, 4, {2, 2000, plenty, plenty}, 6, 3},
	    {"in all", 3, 4, {20, 5, plenty, plenty}, 5, 3},
	    {"the drawings' bytes", 3, 4, {20, 2000, 1, plenty}, 0, 3},
	    {"the page's bytes", 3, 4, {20, 2000, plenty, 1}, 0, 0},
	};
	const std::regex figure{"<figure class=\"activation"};
	const std::regex section{"<section class=\"clip\""};
	const std::regex not_drawn{"data-not-drawn=\"([0-9]+)\""};
	const std::regex not_shown{"data-not-shown=\"([0-9]+)\""};
	const std::regex list_item{"<li class=\"(?:problem|fine)\"><a href=\"#(clip-[0-9]+-[0-9]+)\""};
	for (const auto& c : cases) {
		const auto summary = summarise_log(log_of(c.clips, c.each));
		ASSERT_EQ(summary.clips.size(), c.clips) << c.name;
		const PagePart part{"game", "game.log", &summary, std::nullopt};
		const auto page = format_log_page({&part, 1}, c.bounds);
		const auto shown = count_of(page, section);
		EXPECT_EQ(count_of(page, figure), c.drawn) << c.name;
		EXPECT_EQ(shown, c.clips_shown) << c.name;
		EXPECT_EQ(c.drawn + sum_of(page, not_drawn), c.clips_shown * c.each) << c.name;
		EXPECT_EQ(sum_of(page, not_shown), c.clips - shown) << c.name;
		// The list of clips at the top leads to each clip shown, and counts the others.
		std::size_t listed = 0;
		for (auto at = std::sregex_iterator(page.begin(), page.end(), list_item); at != std::sregex_iterator(); ++at) {
			++listed;
			EXPECT_NE(page.find("<section class=\"clip\" id=\"" + (*at)[1].str() + "\""), std::string::npos)
			    << c.name << ": " << (*at)[1].str();
		}
		EXPECT_EQ(listed, shown) << c.name;
		EXPECT_EQ(page.find("not shown on this page") != std::string::npos, shown < c.clips) << c.name;
	}
}

namespace
{
	// Keeps each piece's size, and fails from a given piece on.
	class PieceRecord final : public PieceSink
	{
	public:
		explicit PieceRecord(std::size_t a_fail_at = 0) : _fail_at(a_fail_at) {}

		void put(std::string_view a_piece) override
		{
			sizes.push_back(a_piece.size());
			if (_fail_at == 0 || sizes.size() < _fail_at) {
				text += a_piece;
			}
		}
		[[nodiscard]] bool failed() const override { return _fail_at != 0 && sizes.size() >= _fail_at; }

		std::string text;
		std::vector<std::size_t> sizes;

	private:
		std::size_t _fail_at;
	};
} // namespace

// The page is handed on a clip's section at a time, the same bytes as the whole page, whether all
// its clips fit or not; a sink that fails stops the writing soon after.
TEST(LogPageBounds, IsWrittenInPiecesOfAClipAtATime)
{
	constexpr std::size_t clips = 60;
	const auto summary = summarise_log(log_of(clips, 2));
	const PagePart parts[]{{"game", "game.log", &summary, std::nullopt},
	                       {"other", "other.log", &summary, std::nullopt}};
	constexpr std::size_t plenty = std::size_t{1} << 30;
	for (const PageBounds bounds : {PageBounds{20, 2000, plenty, plenty}, PageBounds{20, 2000, plenty, 400000}}) {
		SCOPED_TRACE(bounds.page_bytes);
		const auto whole = format_log_page(parts, bounds);
		PieceRecord record;
		write_log_page(parts, record, bounds);
		EXPECT_EQ(record.text, whole);
		// The head with the first part's list and tables, each clip's section, each part's close.
		const std::regex section{"<section class=\"clip\""};
		const auto sections = count_of(whole, section);
		ASSERT_GT(sections, clips / 2);
		EXPECT_GT(record.sizes.size(), sections);
		const auto largest = *std::max_element(record.sizes.begin(), record.sizes.end());
		EXPECT_LT(largest, whole.size() / 10);

		PieceRecord failing{3};
		write_log_page(parts, failing, bounds);
		EXPECT_LE(failing.sizes.size(), 4u);
	}
}
