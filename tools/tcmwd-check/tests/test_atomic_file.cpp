// The file writer: a page is in its place whole or not at all, and the old one stays when the
// new one cannot be written. A full disk and a file held by another program are failures made on
// purpose around the system's own calls.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "GameFolder.h"
#include "base/AtomicFile.h"
#include "base/RegularFile.h"

using tcmwd::check::FileCalls;
using tcmwd::check::NewFile;
using tcmwd::check::partial_name;
using tcmwd::check::PieceSink;
using tcmwd::check::system_file_calls;
using tcmwd::check::write_file;
using tcmwd::check::write_file_in_pieces;

namespace
{
	[[nodiscard]] std::string contents(const std::filesystem::path& a_file)
	{
		std::ifstream in{a_file, std::ios::binary};
		return {std::istreambuf_iterator<char>{in}, {}};
	}

	// The names in a folder, to see that nothing was left beside the target.
	[[nodiscard]] std::vector<std::string> names_in(const std::filesystem::path& a_folder)
	{
		std::vector<std::string> names;
		for (const auto& entry : std::filesystem::directory_iterator{a_folder}) {
			names.push_back(tcmwd::check::test::utf8(entry.path().filename()));
		}
		std::sort(names.begin(), names.end());
		return names;
	}

	enum class Fault
	{
		none,
		disk_full_on_write,  // half of it written, then no space
		disk_full_later,     // some pieces written, then no space
		disk_full_on_finish, // the space runs out when the file is put on the disk
		rename_refused,      // for good
		rename_held,         // refused for a moment, a number of times
	};

	// The system's calls, with one of them failing as asked.
	class FaultyCalls final : public FileCalls
	{
	public:
		explicit FaultyCalls(Fault a_fault, int a_heldFor = 0) : _fault(a_fault), _heldFor(a_heldFor) {}

		std::unique_ptr<NewFile> create(const std::filesystem::path& a_path, std::error_code& a_error) override
		{
			auto file = system_file_calls().create(a_path, a_error);
			if (!file) {
				return file;
			}
			return std::make_unique<FaultyFile>(std::move(file), _fault);
		}
		std::error_code remove(const std::filesystem::path& a_path) override
		{
			return system_file_calls().remove(a_path);
		}
		std::error_code rename_over(const std::filesystem::path& a_from, const std::filesystem::path& a_to) override
		{
			++renames;
			if (_fault == Fault::rename_refused || (_fault == Fault::rename_held && renames <= _heldFor)) {
				return held;
			}
			return system_file_calls().rename_over(a_from, a_to);
		}
		bool is_momentary(std::error_code a_error) const override
		{
			return _fault == Fault::rename_held && a_error == held;
		}
		void pause() override { ++pauses; }

		int renames{0};
		int pauses{0};
		const std::error_code held = std::make_error_code(std::errc::device_or_resource_busy);

	private:
		class FaultyFile final : public NewFile
		{
		public:
			FaultyFile(std::unique_ptr<NewFile> a_file, Fault a_fault) : _file(std::move(a_file)), _fault(a_fault) {}
			std::error_code write(std::string_view a_bytes) override
			{
				++_writes;
				if (_fault == Fault::disk_full_on_write || (_fault == Fault::disk_full_later && _writes == 3)) {
					static_cast<void>(_file->write(a_bytes.substr(0, a_bytes.size() / 2)));
					return std::make_error_code(std::errc::no_space_on_device);
				}
				return _file->write(a_bytes);
			}
			std::error_code finish() override
			{
				const auto error = _file->finish();
				return _fault == Fault::disk_full_on_finish ? std::make_error_code(std::errc::no_space_on_device)
				                                            : error;
			}

		private:
			std::unique_ptr<NewFile> _file;
			Fault _fault;
			int _writes{0};
		};

		Fault _fault;
		int _heldFor;
	};
} // namespace

TEST(CheckAtomicFile, ANewPageIsInPlaceWholeOrTheOldOneStays)
{
	struct Case
	{
		const char* name;
		Fault fault;
		int held_for;
		bool old_page; // a page is there before
		bool written;
		const char* reason; // part of the reason when not written
	};
	const std::string bytes(100000, 'x');
	const auto no_space = tcmwd::check::system_words(std::make_error_code(std::errc::no_space_on_device));
	const auto busy = tcmwd::check::system_words(std::make_error_code(std::errc::device_or_resource_busy));
	const std::vector<Case> cases{
	    {"new", Fault::none, 0, false, true, ""},
	    {"disk full after some of it", Fault::disk_full_later, 0, true, false, no_space.c_str()},
	    {"over the old page", Fault::none, 0, true, true, ""},
	    {"disk full while writing", Fault::disk_full_on_write, 0, true, false, no_space.c_str()},
	    {"disk full while writing, no old page", Fault::disk_full_on_write, 0, false, false, no_space.c_str()},
	    {"disk full when put on the disk", Fault::disk_full_on_finish, 0, true, false, no_space.c_str()},
	    {"rename refused", Fault::rename_refused, 0, true, false, "putting"},
	    {"rename refused for a moment", Fault::rename_held, 3, true, true, ""},
	    {"rename refused for longer than it is tried", Fault::rename_held, tcmwd::check::rename_tries, true, false,
	     busy.c_str()},
	};
	// Whole, or in pieces of a tenth; a piece that cannot be written is the last one taken.
	constexpr std::size_t pieces = 10;
	for (const bool in_pieces : {false, true}) {
		for (const auto& c : cases) {
			if (c.fault == Fault::disk_full_later && !in_pieces) {
				continue;
			}
			SCOPED_TRACE(std::string{c.name} + (in_pieces ? ", in pieces" : ", whole"));
			tcmwd::check::test::GameFolder folder;
			const auto page = folder.path() / "page.html";
			if (c.old_page) {
				folder.write("page.html", "old page");
			}
			FaultyCalls calls{c.fault, c.held_for};
			std::size_t given = 0;
			const auto problem = in_pieces ? write_file_in_pieces(
			                                     page,
			                                     [&](PieceSink& a_sink) {
				                                     const auto size = bytes.size() / pieces;
				                                     for (; given < pieces && !a_sink.failed(); ++given) {
					                                     a_sink.put(std::string_view{bytes}.substr(given * size, size));
				                                     }
			                                     },
			                                     calls)
			                               : write_file(page, bytes, calls);
			EXPECT_EQ(!problem, c.written) << problem.value_or("");
			if (in_pieces) {
				const auto expected = c.fault == Fault::disk_full_on_write ? 1u
				                      : c.fault == Fault::disk_full_later  ? 3u
				                                                           : pieces;
				EXPECT_EQ(given, expected);
			}
			if (c.written) {
				EXPECT_EQ(contents(page), bytes);
			} else {
				ASSERT_TRUE(problem);
				EXPECT_NE(problem->find(c.reason), std::string::npos) << *problem;
				EXPECT_EQ(std::filesystem::exists(page), c.old_page);
				if (c.old_page) {
					EXPECT_EQ(contents(page), "old page");
				}
			}
			EXPECT_EQ(names_in(folder.path()),
			          c.written || c.old_page ? std::vector<std::string>{"page.html"} : std::vector<std::string>{});
			if (c.fault == Fault::rename_held) {
				EXPECT_EQ(calls.renames, std::min(c.held_for + 1, tcmwd::check::rename_tries));
				EXPECT_EQ(calls.pauses, calls.renames - 1);
			}
		}
	}
}

// A writer that stops with an exception leaves the old page, and nothing beside it.
TEST(CheckAtomicFile, AWriterThatThrowsLeavesTheOldPage)
{
	tcmwd::check::test::GameFolder folder;
	const auto page = folder.path() / "page.html";
	folder.write("page.html", "old page");
	const auto half_and_throw = [](PieceSink& a_sink) {
		a_sink.put("the first half of a page");
		throw std::runtime_error{"no more"};
	};
	EXPECT_THROW(static_cast<void>(write_file_in_pieces(page, half_and_throw)), std::runtime_error);
	EXPECT_EQ(contents(page), "old page");
	EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"page.html"});
}

TEST(CheckAtomicFile, WhatStandsInTheWayIsNamed)
{
	tcmwd::check::test::GameFolder folder;
	folder.write("a file", "not a folder");
	std::filesystem::create_directories(folder.path() / "a folder");
	// A partial file that a checker ended half-way left behind is its own, and goes.
	folder.write("left.html" + std::string{tcmwd::check::partial_suffix}, "half a page");

	struct Case
	{
		std::filesystem::path target;
		std::string reason; // the start of the reason; empty when it is written
	};
	const auto folder_words = tcmwd::check::system_words(std::make_error_code(std::errc::is_a_directory));
	const std::vector<Case> cases{
	    {folder.path() / "missing" / "page.html",
	     "no such folder: " + tcmwd::check::test::utf8(folder.path() / "missing")},
	    {folder.path() / "a file" / "page.html",
	     tcmwd::check::test::utf8(folder.path() / "a file") + " is not a folder"},
	    {folder.path() / "a folder", folder_words},
	    {folder.path() / "left.html", ""},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(tcmwd::check::test::utf8(c.target));
		const auto problem = write_file(c.target, "page");
		if (c.reason.empty()) {
			EXPECT_FALSE(problem) << *problem;
			EXPECT_EQ(contents(c.target), "page");
		} else {
			ASSERT_TRUE(problem);
			EXPECT_TRUE(problem->starts_with(c.reason)) << *problem;
		}
		EXPECT_FALSE(std::filesystem::exists(partial_name(c.target)));
	}
	EXPECT_EQ(contents(folder.path() / "a file"), "not a folder");
	EXPECT_TRUE(std::filesystem::is_empty(folder.path() / "a folder"));
}

#ifndef _WIN32
TEST(CheckAtomicFile, ALinkAtTheTargetIsReplacedAndWhatItLeadsToStays)
{
	tcmwd::check::test::GameFolder folder;
	folder.write("elsewhere.txt", "someone's file");
	folder.write("other.txt", "another file");
	std::filesystem::create_symlink(folder.path() / "elsewhere.txt", folder.path() / "page.html");
	// A link under the partial file's name is not written through either.
	std::filesystem::create_symlink(folder.path() / "other.txt", partial_name(folder.path() / "page.html"));
	EXPECT_FALSE(write_file(folder.path() / "page.html", "page"));
	EXPECT_FALSE(std::filesystem::is_symlink(folder.path() / "page.html"));
	EXPECT_EQ(contents(folder.path() / "page.html"), "page");
	EXPECT_EQ(contents(folder.path() / "elsewhere.txt"), "someone's file");
	EXPECT_EQ(contents(folder.path() / "other.txt"), "another file");
	EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(partial_name(folder.path() / "page.html"))));
}
#endif
