// The log reader, fed any bytes: a damaged, cut or foreign file must be summarised without a fault,
// in bounded memory, whatever pieces it arrives in and whichever encoding its first bytes announce;
// the words, the JSON and the page are written from the summary. Properties: the lines counted are
// the line ends of the file's text (plus a cut last line),
// reading in two pieces gives the summary reading at once gives, the JSON parses back, and neither
// the words nor the JSON hold a control character a terminal would act on.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "FuzzCheck.h"
#include "base/JsonText.h"
#include "log/LineSplitter.h"
#include "log/LogDecoder.h"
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
	{
		// Each piece of text is valid until the decoder's next call: counted before it.
		const auto count = [&](std::string_view a_decoded) {
			for (const char c : a_decoded) {
				line_ends += c == '\n' ? 1 : 0;
			}
		};
		tcmwd::check::LogDecoder decoder;
		count(decoder.feed(text));
		count(decoder.finish());
	}
	check(whole.run.lines == line_ends + (whole.run.cut_last_line ? 1 : 0));

	tcmwd::check::LogSummariser summariser{budget};
	tcmwd::check::LineSplitter splitter;
	const auto on_line = [&](std::string_view a_line, std::uint64_t a_length) { summariser.line(a_line, a_length); };
	const auto cut = a_size == 0 ? 0 : a_data[0] % (a_size + 1);
	tcmwd::check::LogDecoder decoder;
	splitter.feed(decoder.feed(text.substr(0, cut)), on_line);
	splitter.feed(decoder.feed(text.substr(cut)), on_line);
	splitter.feed(decoder.finish(), on_line);
	if (splitter.finish(on_line)) {
		summariser.cut_last_line();
	}
	const auto pieces = summariser.finish();
	const auto json = tcmwd::check::dump_json(tcmwd::check::log_json(whole));
	check(json == tcmwd::check::dump_json(tcmwd::check::log_json(pieces)));
	check(!nlohmann::ordered_json::parse(json, nullptr, false).is_discarded());

	// What reaches a terminal holds no control character but tab and line feed, in the words and
	// in the JSON alike.
	const auto shows_no_control = [](std::string_view a_shown) {
		for (std::size_t i = 0; i < a_shown.size(); ++i) {
			const auto byte = static_cast<unsigned char>(a_shown[i]);
			const auto next = i + 1 < a_shown.size() ? static_cast<unsigned char>(a_shown[i + 1]) : 0U;
			if ((byte < 0x20 && byte != '\n' && byte != '\t') || byte == 0x7F ||
			    (byte == 0xC2 && next < 0xA0 && next >= 0x80)) {
				return false;
			}
		}
		return true;
	};
	check(shows_no_control(json));
	check(shows_no_control(tcmwd::check::format_log_text(whole)));
	const tcmwd::check::PagePart part{"fuzz", "fuzz.log", &whole, std::nullopt};
	static_cast<void>(tcmwd::check::format_log_page({&part, 1}));
	return 0;
}
