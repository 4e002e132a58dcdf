// The log reader, fed any bytes: a damaged, cut or foreign file must be summarised without a fault,
// in bounded memory, whatever pieces it arrives in; the words, the JSON and the page are written
// from the summary. Properties: the lines counted are the file's line ends (plus a cut last line),
// reading in two pieces gives the summary reading at once gives, and the JSON parses back.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "FuzzCheck.h"
#include "log/LogFile.h"
#include "log/LogJson.h"
#include "log/LogPage.h"
#include "log/LogSummary.h"
#include "log/LogText.h"

using tcmwd::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* a_data, std::size_t a_size)
{
	const std::string_view text{reinterpret_cast<const char*>(a_data), a_size};
	// A small budget, so that the limits are reached within the fuzzer's input sizes too.
	constexpr std::size_t budget = 16 << 10;
	const auto whole = tcmwd::check::summarise_log(text, budget);

	std::size_t line_ends = 0;
	for (const char c : text) {
		line_ends += c == '\n' ? 1 : 0;
	}
	check(whole.run.lines == line_ends + (whole.run.cut_last_line ? 1 : 0));

	tcmwd::check::LogSummariser summariser{budget};
	tcmwd::check::LineSplitter splitter;
	const auto on_line = [&](std::string_view a_line) { summariser.line(a_line); };
	const auto cut = a_size == 0 ? 0 : a_data[0] % (a_size + 1);
	splitter.feed(text.substr(0, cut), on_line);
	splitter.feed(text.substr(cut), on_line);
	if (splitter.finish(on_line)) {
		summariser.cut_last_line();
	}
	const auto pieces = summariser.finish();
	const auto json = tcmwd::check::dump_json(tcmwd::check::log_json(whole));
	check(json == tcmwd::check::dump_json(tcmwd::check::log_json(pieces)));
	check(!nlohmann::ordered_json::parse(json, nullptr, false).is_discarded());

	static_cast<void>(tcmwd::check::format_log_text(whole));
	const tcmwd::check::PagePart part{"fuzz", "fuzz.log", &whole, std::nullopt};
	static_cast<void>(tcmwd::check::format_log_page({&part, 1}));
	return 0;
}
