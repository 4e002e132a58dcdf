/*
 * Reads plugin logs, named outright or looked up for found games, and reports them as text or JSON
 * and, on request, as a page. Both ways of reading fill a list of Read entries and pass it through
 * read_and_finish, which settles whether the page may be written, then summarises each log, then
 * has finish write the results. Comparing two logs goes its own way, since it needs both summaries
 * before it can say anything. Every route writes the page before the text or JSON, because a page
 * that fails changes the exit code and leaves out the closing "Page:" line.
 */
#include "log/LogCommand.h"

#include <fmt/format.h>

#include "base/AtomicFile.h"
#include "base/Files.h"
#include "base/JsonText.h"
#include "base/RegularFile.h"
#include "base/Utf8.h"
#include "cli/ExitCodes.h"
#include "install/Checker.h"
#include "log/ComparisonJson.h"
#include "log/ComparisonText.h"
#include "log/LogExitCodes.h"
#include "log/LogFile.h"
#include "log/LogJson.h"
#include "log/LogPage.h"
#include "log/LogSniff.h"
#include "log/LogText.h"
#include "log/PageFile.h"
#include "log/RunComparison.h"

namespace tcmwd::check
{
	namespace
	{
		using json = nlohmann::ordered_json;

		// Every place the log of the checked game may lie, most likely first: the Documents folder the
		// check names (Windows), and the game's Proton prefix (Linux). The check has already chosen the
		// folder name the plugin will use.
		[[nodiscard]] std::vector<std::filesystem::path> log_places(const LogPlaces& a_places)
		{
			std::vector<std::filesystem::path> places;
			// A path written for another system is dropped here: "C:\Users\..." is not absolute on
			// Linux, so it is never looked up relative to the working directory. game_log_places
			// tells the user of it instead.
			if (const auto file = path_from_utf8(a_places.file); file && file->is_absolute()) {
				places.push_back(*file);
			}
			if (a_places.proton_file) {
				places.push_back(*a_places.proton_file);
			}
			return places;
		}

		// One log on its way from being located to being reported. locate_game_log leaves either a
		// file to read or a problem, and summarise then adds the summary or a problem of its own.
		struct Read
		{
			std::string title;
			// Empty for a log named outright; the JSON key and the bracket in the text are then
			// left out.
			std::string found_by;
			std::filesystem::path file;
			std::optional<LogSummary> summary;
			std::optional<std::string> problem;
		};

		// Fills the summary or, when the file cannot be read, the problem. A summary alone does
		// not mean the plugin wrote the file: callers ask is_plugin_log() for that.
		void summarise(Read& a_read, std::size_t a_budget = LogSummariser::default_budget)
		{
			std::string error;
			a_read.summary = summarise_log_file(a_read.file, error, a_budget);
			if (!a_read.summary) {
				a_read.problem = fmt::format("{} cannot be read: {}", visible_field(utf8(a_read.file)), error);
			}
		}

		// Where the game's log lies; read later, once the page is known not to go over it.
		[[nodiscard]] Read locate_game_log(const FoundGame& a_game, const LogOptions& a_options)
		{
			const auto places = game_log_places(a_game, a_options);
			for (const auto& place : places.places) {
				std::error_code error;
				// The error code keeps this from throwing: a place that cannot be examined counts
				// as having no log, and the next one is tried.
				if (std::filesystem::is_regular_file(place, error)) {
					return Read{utf8(a_game.folder), a_game.found_by, place, std::nullopt, std::nullopt};
				}
			}
			// The file stays empty from here on, which is what makes read_and_finish pass this
			// entry over while finish still reports its problem.
			Read read{utf8(a_game.folder), a_game.found_by, {}, std::nullopt, std::nullopt};
			if (places.problem) {
				read.problem = places.problem;
			} else {
				// game_log_places sets no problem only when it has at least one place, so this
				// list is never empty. Two places give "there is no A, B".
				std::string tried;
				for (const auto& place : places.places) {
					tried += fmt::format("{}{}", tried.empty() ? "" : ", ", visible_field(utf8(place)));
				}
				read.problem = fmt::format("no log: there is no {} (has the game run with the plugin yet?)", tried);
			}
			return read;
		}

		// Writes one log as an object. The log_file, problem and summary keys are there whatever
		// happened, null when they have nothing to hold; folder and found_by belong to games only.
		void write_read_json(JsonWriter& a_writer, const Read& a_read, bool a_game)
		{
			json head;
			if (a_game) {
				head["folder"] = a_read.title;
				if (!a_read.found_by.empty()) {
					head["found_by"] = a_read.found_by;
				}
			}
			head["log_file"] = a_read.file.empty() ? json(nullptr) : json(utf8(a_read.file));
			head["problem"] = a_read.problem ? json(*a_read.problem) : json(nullptr);
			a_writer.open_object();
			for (const auto& [key, value] : head.items()) {
				a_writer.key(key);
				a_writer.value(value);
			}
			a_writer.key("summary");
			if (a_read.summary) {
				write_log_json(a_writer, *a_read.summary);
			} else {
				a_writer.value(nullptr);
			}
			a_writer.close();
		}

		void write_read_text(const Read& a_read, std::ostream& a_out)
		{
			// A file that was read but holds no plugin line still has a summary, so it goes to
			// write_log_text and not through this branch.
			if (!a_read.summary) {
				a_out << a_read.problem.value_or("") << "\n";
				return;
			}
			a_out << fmt::format("Log: {}\n", visible_field(utf8(a_read.file)));
			write_log_text(*a_read.summary, a_out);
		}

		// The page written beside a_page and put in its place whole; false, said on a_err, when it
		// cannot be.
		[[nodiscard]] bool write_page(const std::filesystem::path& a_page, std::span<const PagePart> a_parts,
		                              std::ostream& a_err)
		{
			const auto problem =
			    write_file_in_pieces(a_page, [&](PieceSink& a_sink) { write_log_page(a_parts, a_sink); });
			if (problem) {
				a_err << fmt::format("tcmwd-check: the page {} cannot be written: {}\n", visible_field(utf8(a_page)),
				                     *problem);
				return false;
			}
			return true;
		}

		// A log read, and a page that could be written, make success.
		int finish(std::span<const Read> a_reads, bool a_games, const LogOptions& a_options, std::ostream& a_out,
		           std::ostream& a_err)
		{
			// Having no log at all counts as a problem. One bad log among several is enough to
			// fail the whole run, yet the others are still written out in full.
			int code = a_reads.empty() ? exit_log_problem : exit_logs_read;
			for (const auto& read : a_reads) {
				if (!read.summary || !read.summary->is_plugin_log()) {
					code = exit_log_problem;
				}
			}
			bool page_written = false;
			if (a_options.page) {
				std::vector<PagePart> parts;
				for (const auto& read : a_reads) {
					// The part points into the Read's summary and does not own it, so a_reads must
					// stay unchanged until write_page returns.
					parts.push_back({read.title, read.file.empty() ? std::string{} : utf8(read.file),
					                 read.summary ? &*read.summary : nullptr, read.problem});
				}
				page_written = write_page(*a_options.page, parts, a_err);
				if (!page_written) {
					code = exit_log_problem;
				}
			}
			// JSON output returns here, so nothing but the one document reaches a_out; a page that
			// failed has been told on a_err and shows in the code.
			if (a_options.json) {
				JsonWriter writer{a_out, JsonForm::indented};
				if (a_games) {
					writer.open_array();
					for (const auto& read : a_reads) {
						write_read_json(writer, read, true);
					}
					writer.close();
				} else {
					// Needs at least one entry: read_log_file, the one caller passing false,
					// always gives exactly one. No games at all take the branch above and give an
					// empty array.
					write_read_json(writer, a_reads.front(), false);
				}
				return code;
			}
			for (std::size_t i = 0; i < a_reads.size(); ++i) {
				if (a_games) {
					a_out << fmt::format("{}Game {} of {}: {}{}\n", i == 0 ? "" : "\n", i + 1, a_reads.size(),
					                     visible_field(a_reads[i].title),
					                     a_reads[i].found_by.empty()
					                         ? ""
					                         : fmt::format(" (found by {})", visible_field(a_reads[i].found_by)));
				}
				write_read_text(a_reads[i], a_out);
			}
			if (page_written) {
				a_out << fmt::format("\nPage: {}\n", visible_field(utf8(*a_options.page)));
			}
			return code;
		}

		// The page is refused before any log is read when it would go over one of them or over a
		// file that is not a page of this checker.
		int read_and_finish(std::span<Read> a_reads, bool a_games, const LogOptions& a_options, std::ostream& a_out,
		                    std::ostream& a_err)
		{
			if (a_options.page) {
				std::vector<std::filesystem::path> logs;
				for (const auto& read : a_reads) {
					if (!read.file.empty()) {
						logs.push_back(read.file);
					}
				}
				if (const auto refusal = page_refusal(*a_options.page, logs)) {
					a_err << fmt::format("tcmwd-check: {}\n", *refusal);
					return exit_usage;
				}
			}
			for (auto& read : a_reads) {
				// A game whose log was not found keeps the problem that says why.
				if (!read.file.empty() && !read.problem) {
					summarise(read);
				}
			}
			return finish(a_reads, a_games, a_options, a_out, a_err);
		}
	} // namespace

	// Gives the places to look in or, when there are none, the reason. An empty located.file means
	// the place could not be worked out; otherwise the path is known but means nothing on this
	// system, so the user is asked to name the file.
	GameLogPlaces game_log_places(const FoundGame& a_game, const LogOptions& a_options)
	{
		const auto located = locate_log({a_game.folder, a_options.executable, {}, a_game.prefix, a_game.managed});
		GameLogPlaces out{log_places(located), std::nullopt};
		if (out.places.empty()) {
			out.problem = located.file.empty()
			                  ? std::string{"its log's place is not known: the game's version cannot be read"}
			                  : fmt::format("its log lies in {} of the system the game runs on; name that file "
			                                "with --log-file",
			                                visible_field(located.file));
		}
		return out;
	}

	int read_log_file(const std::filesystem::path& a_file, const LogOptions& a_options, std::ostream& a_out,
	                  std::ostream& a_err)
	{
		// The path serves as the title too, and passing false makes the JSON a single object where
		// games give an array.
		std::vector<Read> reads{Read{utf8(a_file), {}, a_file, std::nullopt, std::nullopt}};
		return read_and_finish(reads, false, a_options, a_out, a_err);
	}

	// a_options.compare must hold a value: it names the older log and is read without a check.
	int compare_log_files(const std::filesystem::path& a_file, const LogOptions& a_options, std::ostream& a_out,
	                      std::ostream& a_err)
	{
		Read before{utf8(*a_options.compare), {}, *a_options.compare, std::nullopt, std::nullopt};
		Read now{utf8(a_file), {}, a_file, std::nullopt, std::nullopt};
		if (a_options.page) {
			// Both logs are guarded, so the page can replace neither the new one nor the old one.
			const std::vector<std::filesystem::path> logs{now.file, before.file};
			if (const auto refusal = page_refusal(*a_options.page, logs)) {
				a_err << fmt::format("tcmwd-check: {}\n", *refusal);
				return exit_usage;
			}
		}
		// The old run first, so that the new one's lines are the last the reader met; the two share
		// the budget of one summary.
		const auto budget = LogSummariser::default_budget / 2;
		summarise(before, budget);
		summarise(now, budget);
		std::optional<std::string> problem;
		// The new log is looked at first, so when both are bad its problem is the one reported.
		for (const auto* read : {&now, &before}) {
			if (!read->summary) {
				problem = read->problem;
			} else if (!read->summary->is_plugin_log()) {
				problem = fmt::format("{} is not a log of {}: none of its {} is one the plugin writes",
				                      visible_field(utf8(read->file)), TCMWD_PLUGIN_NAME,
				                      counted(read->summary->run.lines, "line", "lines"));
			}
			if (problem) {
				break;
			}
		}
		// With no problem, both summaries are known to be present. From here on, a comparison that
		// holds a value stands for that, and the code below dereferences the summaries on its
		// strength.
		const auto comparison = problem ? std::nullopt : std::optional{compare_runs(*before.summary, *now.summary)};
		int code = problem ? exit_log_problem : exit_logs_read;
		bool page_written = false;
		if (a_options.page) {
			// The page is written even when the comparison failed; it then carries the problem,
			// with null for the summary and the comparison.
			const std::vector<PagePart> parts{{now.title, utf8(now.file), comparison ? &*now.summary : nullptr, problem,
			                                   comparison ? &*comparison : nullptr, utf8(before.file)}};
			page_written = write_page(*a_options.page, parts, a_err);
			if (!page_written) {
				code = exit_log_problem;
			}
		}
		if (a_options.json) {
			JsonWriter writer{a_out, JsonForm::indented};
			writer.open_object();
			writer.key("log_file");
			writer.value(utf8(now.file));
			writer.key("compared_with");
			writer.value(utf8(before.file));
			writer.key("problem");
			writer.value(problem ? json(*problem) : json(nullptr));
			writer.key("summary");
			if (comparison) {
				write_log_json(writer, *now.summary);
			} else {
				writer.value(nullptr);
			}
			writer.key("comparison");
			if (comparison) {
				write_comparison_json(writer, *comparison);
			} else {
				writer.value(nullptr);
			}
			writer.close();
			return code;
		}
		std::string text = fmt::format("Log: {}\nCompared with: {}\n", visible_field(utf8(now.file)),
		                               visible_field(utf8(before.file)));
		text += comparison ? format_comparison_text(*comparison, *before.summary, *now.summary) : *problem + "\n";
		if (page_written) {
			text += fmt::format("\nPage: {}\n", visible_field(utf8(*a_options.page)));
		}
		a_out << visible_text(text);
		return code;
	}

	int read_game_logs(std::span<const FoundGame> a_games, const LogOptions& a_options, std::ostream& a_out,
	                   std::ostream& a_err)
	{
		// Every game is located before any log is read, so that the page can be checked against
		// all the logs at once.
		std::vector<Read> reads;
		for (const auto& game : a_games) {
			reads.push_back(locate_game_log(game, a_options));
		}
		return read_and_finish(reads, true, a_options, a_out, a_err);
	}

	// Tells whether a path given by the user is to be read as a log. The name decides first, and
	// the content only when the name does not.
	bool names_log_file(const std::filesystem::path& a_path)
	{
		auto extension = utf8(a_path.extension());
		for (auto& c : extension) {
			// Lowers ASCII letters only, whatever the locale, so "Game.LOG" matches as well.
			c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
		}
		std::error_code error;
		// A regular file with this extension is accepted unread, even when empty or written by
		// another program; is_plugin_log() sorts that out after reading.
		if (extension == ".log" && std::filesystem::is_regular_file(a_path, error)) {
			return true;
		}
		auto file = RegularFile::open(a_path);
		if (file.state() == FileState::unreadable) {
			// Whether it is a log cannot be told: reading it says why it cannot be read, where a check of
			// its folder would say nothing of it. The game's executable is checked with its folder, which
			// says the same of it.
			return !is_game_executable_name(utf8(a_path.filename()));
		}
		// Any other file must open and begin like a log; only its first log_sniff_size bytes are
		// asked for, so a large file costs little.
		return file.is_open() && starts_as_log(file.read_start(log_sniff_size));
	}
} // namespace tcmwd::check
