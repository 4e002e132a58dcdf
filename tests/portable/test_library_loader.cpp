// The one loader of address library files, as the plugin and the checker both run it: every fault
// it finds, with the kind, the report's text and whether the plugin ends the game on it whatever
// its fail flag says, and the table it leaves in the store it is given.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "AddressLibraryWriter.h"
#include "REL/FileContents.h"
#include "REL/LibraryLoader.h"

using REL::LibraryFault;
using tcmwd::test::entry_t;

namespace
{
	constexpr REL::Version se_version{1, 5, 97, 0};
	constexpr std::uint8_t se_format = tcmwd::test::se_format;
	// Reports name the library by this text instead of the path that was opened, so the expected
	// messages stay the same whatever the temporary folder is.
	constexpr std::string_view shown_name = "Data/SKSE/Plugins/library";

	// Out of id order on purpose: 20 comes before 10, so a loader that kept the file's order would
	// not produce the table below. The id 70000 does not fit in 16 bits.
	const std::vector<entry_t> entries{{20, 0x200}, {10, 0x100}, {11, 0x108}, {70000, 0x123456}};
	const std::vector<entry_t> sorted{{10, 0x100}, {11, 0x108}, {20, 0x200}, {70000, 0x123456}};

	// A table in memory that counts what it is asked; it may hold a table another loader filled,
	// or be unable to make one.
	class TestStore final : public REL::AddressTableStore
	{
	public:
		// An empty span means that no other loader has filled a table, and the loader then turns
		// to create(). A filled table is resized to the count asked for, so five entries asked for
		// as four lose the last one. The span points into the vector and is valid until the vector
		// reallocates.
		std::span<entry_t> existing(std::size_t a_count) override
		{
			++existingAsked;
			if (filled.empty()) {
				return {};
			}
			filled.resize(a_count);
			return filled;
		}

		std::span<entry_t> create(std::size_t a_count) override
		{
			// Counted before the refusal below, so a failed attempt is still seen as asked.
			++createAsked;
			if (!canCreate) {
				return {};
			}
			// The odd filler makes an entry the loader never wrote stand out when the table is
			// compared; zeroes could pass for data.
			fresh.assign(a_count, entry_t{0xDEAD, 0xBEEF});
			return fresh;
		}

		std::vector<entry_t> filled;
		std::vector<entry_t> fresh;
		bool canCreate{true};
		int existingAsked{0};
		int createAsked{0};
	};

	class LibraryLoader : public testing::Test
	{
	protected:
		LibraryLoader()
		{
			// Named after the test: ctest runs each test in a process of its own, side by side.
			const auto* test = testing::UnitTest::GetInstance()->current_test_info();
			auto name = fmt::format("tcmwd-loader-{}.{}", test->test_suite_name(), test->name());
			// Parameterized tests have a slash in their names, which would otherwise split the
			// folder name into nested folders.
			std::replace(name.begin(), name.end(), '/', '_');
			dir = std::filesystem::temp_directory_path() / name;
			// A run that was killed never reached the destructor, so its files may still lie here
			// and would make an absent file look present.
			std::filesystem::remove_all(dir);
			std::filesystem::create_directories(dir);
		}
		~LibraryLoader() override
		{
			// The overload with an error code does not throw on a file system error; an exception
			// leaving a destructor would end the whole test process.
			std::error_code ignored;
			std::filesystem::remove_all(dir, ignored);
		}

		std::filesystem::path put(std::string_view a_name, std::string_view a_bytes) const
		{
			const auto path = dir / std::string{a_name};
			// Binary mode keeps a newline byte from becoming two bytes on Windows. The stream is
			// closed when this function returns, so the bytes are flushed before the caller opens
			// the path.
			std::ofstream out{path, std::ios::binary};
			out.write(a_bytes.data(), static_cast<std::streamsize>(a_bytes.size()));
			return path;
		}

		std::filesystem::path put(std::string_view a_name, const std::vector<std::byte>& a_bytes) const
		{
			return put(a_name, std::string_view{reinterpret_cast<const char*>(a_bytes.data()), a_bytes.size()});
		}

		// A file of that content, a folder in its place when the content is empty, or nothing when absent.
		std::filesystem::path place(std::string_view a_name, const std::optional<std::string>& a_content) const
		{
			const auto path = dir / std::string{a_name};
			if (a_content && a_content->empty()) {
				// An empty string stands for a folder here, so an empty file cannot be made this
				// way; put() does that.
				std::filesystem::create_directories(path);
			} else if (a_content) {
				put(a_name, *a_content);
			}
			return path;
		}

		REL::LibraryFindings load_binary(const std::filesystem::path& a_path, TestStore& a_store) const
		{
			// Passing a format selects the binary reader, and a file with a different format
			// number is a fault.
			return REL::load_address_library({a_path, shown_name, se_format, se_version}, a_store);
		}

		REL::LibraryFindings load_text(const std::filesystem::path& a_path, TestStore& a_store) const
		{
			// No format means the text table is read instead.
			return REL::load_address_library({a_path, shown_name, std::nullopt, se_version}, a_store);
		}

		std::filesystem::path dir;
	};

	std::string first_line(const std::string& a_text)
	{
		// Without a newline find() gives npos, and substr() then returns the whole text, so
		// reports of one line work too.
		return a_text.substr(0, a_text.find('\n'));
	}

	std::string text_of(const std::vector<std::byte>& a_bytes)
	{
		// The length is passed explicitly because binary libraries hold zero bytes, at which a
		// plain C string would end.
		return {reinterpret_cast<const char*>(a_bytes.data()), a_bytes.size()};
	}

	// Checks a failed load as a whole: the count must be 0 even if some entries were decoded
	// before the fault. Only the first line of the report is compared, so further lines may change
	// freely.
	void expect_fault(const REL::LibraryFindings& a_findings, LibraryFault a_fault, bool a_fatal,
	                  const std::string& a_firstLine)
	{
		EXPECT_FALSE(a_findings.loaded());
		EXPECT_EQ(a_findings.fault, a_fault);
		EXPECT_EQ(a_findings.fatal, a_fatal);
		EXPECT_EQ(first_line(a_findings.message), a_firstLine);
		EXPECT_EQ(a_findings.count, 0u);
	}

	std::vector<std::byte> binary(const tcmwd::test::BinaryLibraryOptions& a_options, int a_format = se_format,
	                              REL::Version a_version = se_version)
	{
		return tcmwd::test::write_binary_library(a_format, a_version, entries, a_options);
	}

	// Builds a file whose header and entry stream are set independently. The writer gets no
	// entries of its own; the count and the bytes come from the caller, so a header can promise 4
	// entries over a stream of 1 byte.
	std::vector<std::byte> with_stream(std::int32_t a_count, tcmwd::test::ByteWriter a_stream,
	                                   std::int32_t a_pointerSize = 8)
	{
		tcmwd::test::BinaryLibraryOptions options;
		options.address_count = a_count;
		options.pointer_size = a_pointerSize;
		options.stream = a_stream.take();
		return tcmwd::test::write_binary_library(se_format, se_version, {}, options);
	}

	// The report shared by the truncated binary cases, wherever the bytes run out.
	const std::string locate =
	    fmt::format("Failed to locate an appropriate address library with the path: {}", shown_name);
} // namespace

TEST_F(LibraryLoader, EveryFaultOfABinaryFileHasItsKindAndReport)
{
	struct Case
	{
		const char* what;
		std::optional<std::vector<std::byte>> file; // none: no file; empty: a folder of that name
		LibraryFault fault;
		// True for the first three rows, where the file cannot be opened or has the wrong format;
		// the remaining faults leave the decision to the fail flag.
		bool fatal;
		std::string message; // its first line
		bool canCreate{true};
	};
	const auto whole = binary({});
	tcmwd::test::BinaryLibraryOptions negativeName;
	negativeName.name_length = -1;
	tcmwd::test::BinaryLibraryOptions negativeCount;
	negativeCount.address_count = -2;
	// In the hand-made streams, a type byte 0x00 is followed by an 8-byte id and an 8-byte offset,
	// so u8(0x00).u64(1).u64(0x10) is one whole entry. The rows that start with it put their fault
	// in entry 2. The last stream has 18 bytes for 2 entries, so the shortage shows only on
	// decoding entry 2, unlike the row with 1 byte for 4 entries.
	const Case cases[] = {
	    {"no file", std::nullopt, LibraryFault::missing, true, "failed to open address library file"},
	    {"a folder", std::vector<std::byte>{}, LibraryFault::unreadable, true, "failed to open address library file"},
	    {"the other edition's format", binary({}, tcmwd::test::ae_format), LibraryFault::wrong_format, true,
	     "Unsupported address library format: 2"},
	    {"a negative name length", binary(negativeName), LibraryFault::damaged, false,
	     "Address library Data/SKSE/Plugins/library is damaged: its header gives a negative name length (-1)."},
	    {"a negative entry count", binary(negativeCount), LibraryFault::damaged, false,
	     "Address library Data/SKSE/Plugins/library is damaged: its header gives a negative entry count (-2)."},
	    {"a cut header", std::vector<std::byte>(whole.begin(), whole.begin() + 10), LibraryFault::truncated, false,
	     locate},
	    {"another game version", binary({}, se_format, {1, 5, 80, 0}), LibraryFault::version_mismatch, false,
	     "version mismatch"},
	    {"fewer bytes than entries", with_stream(4, tcmwd::test::ByteWriter{}.u8(0x00)), LibraryFault::truncated, false,
	     locate},
	    {"no table to fill", whole, LibraryFault::no_table, false, "failed to create shared mapping", false},
	    {"a type byte without an id coding",
	     with_stream(2, tcmwd::test::ByteWriter{}.u8(0x00).u64(1).u64(0x10).u8(0x0F).u64(0).u64(0)),
	     LibraryFault::damaged, false, "unhandled type"},
	    {"a scaled entry with a pointer size of 0",
	     with_stream(2, tcmwd::test::ByteWriter{}.u8(0x00).u64(1).u64(0x10).u8(0x81).u64(0x20), 0),
	     LibraryFault::damaged, false,
	     "Address library Data/SKSE/Plugins/library is damaged: entry 2 is scaled by the pointer size, which is 0."},
	    {"a cut entry stream", with_stream(2, tcmwd::test::ByteWriter{}.u8(0x00).u64(1).u64(0x10).u8(0x00)),
	     LibraryFault::truncated, false, locate},
	};
	for (std::size_t i = 0; i < std::size(cases); ++i) {
		const auto& c = cases[i];
		SCOPED_TRACE(c.what);
		// A new store for each case, so no table or refusal carries over to the next.
		TestStore store;
		store.canCreate = c.canCreate;
		// The index gives each case its own path; otherwise the folder of the second case would
		// block the files after it. An empty byte vector becomes an empty string, which place()
		// turns into a folder.
		const auto path = place(fmt::format("case-{}.bin", i), c.file ? std::optional{text_of(*c.file)} : std::nullopt);
		expect_fault(load_binary(path, store), c.fault, c.fatal, c.message);
	}
}

TEST_F(LibraryLoader, ABinaryFileFillsAFreshTableSortedById)
{
	TestStore store;
	const auto findings = load_binary(put("library.bin", binary({})), store);
	// Stops the test here on failure, since the values checked below describe a loaded table.
	ASSERT_TRUE(findings.loaded()) << findings.message;
	EXPECT_EQ(findings.message, "");
	EXPECT_EQ(findings.count, entries.size());
	EXPECT_EQ(findings.format, se_format);
	EXPECT_EQ(findings.file_version, se_version);
	// Equality also proves that no filler entry from create() is left.
	EXPECT_EQ(store.fresh, sorted);
	// The loader looks once for an existing table before it makes one, and does not retry either.
	EXPECT_EQ(store.existingAsked, 1);
	EXPECT_EQ(store.createAsked, 1);
}

TEST_F(LibraryLoader, ATableAnotherLoaderFilledIsUsedAsItIs)
{
	// Its own stream is cut short as well: nothing after the header is read.
	const auto whole = binary({});
	const std::vector<std::byte> cut(whole.begin(), whole.end() - 3);
	TestStore store;
	// One entry more than the file counts, with values that differ from the file's. If the loader
	// decoded into this table or sorted in the file's data, the comparison below would fail.
	store.filled = {{1, 0x11}, {2, 0x22}, {3, 0x33}, {4, 0x44}, {5, 0x55}};
	const auto findings = load_binary(put("library.bin", cut), store);
	ASSERT_TRUE(findings.loaded()) << findings.message;
	EXPECT_EQ(findings.count, entries.size());
	EXPECT_EQ(store.filled, (std::vector<entry_t>{{1, 0x11}, {2, 0x22}, {3, 0x33}, {4, 0x44}}));
	EXPECT_EQ(store.createAsked, 0);
}

TEST_F(LibraryLoader, AnEmptyLibraryAsksForNoTable)
{
	// Both loads share this store, so the one sum at the end covers the binary and the text
	// reader. For a count of 0 the store could return nothing but an empty span, which is also its
	// sign for failure; asking would turn a valid empty library into a missing table.
	TestStore store;
	const auto bin =
	    load_binary(put("library.bin", tcmwd::test::write_binary_library(se_format, se_version, {})), store);
	const auto csv = load_text(put("library.csv", tcmwd::test::write_csv_library("1.4.15.0", {})), store);
	EXPECT_TRUE(bin.loaded()) << bin.message;
	EXPECT_TRUE(csv.loaded()) << csv.message;
	EXPECT_EQ(bin.count, 0u);
	EXPECT_EQ(csv.count, 0u);
	EXPECT_EQ(store.existingAsked + store.createAsked, 0);
}

TEST_F(LibraryLoader, EveryFaultOfATextTableHasItsKindAndReport)
{
	struct Case
	{
		const char* what;
		std::optional<std::string> file; // none: no file; empty: a folder of that name
		LibraryFault fault;
		std::string message;
		bool canCreate{true};
	};
	const auto good = tcmwd::test::write_csv_library("1.4.15.0", entries);
	// Rows are numbered from 1 with the column header as row 1 and the count as row 2, so entries
	// start at row 3 and the bad id "x", the second entry, is reported in row 4. Too many rows
	// count as damage, too few as truncation. The quotes around the label in one case must not
	// reach the message.
	const Case cases[] = {
	    {"no file", std::nullopt, LibraryFault::missing,
	     "Required VR Address Library file Data/SKSE/Plugins/library does not exist"},
	    {"a folder", std::string{}, LibraryFault::unreadable,
	     "VR Address Library file Data/SKSE/Plugins/library exists but cannot be opened. Please redownload."},
	    {"no count row", "id,offset\n", LibraryFault::damaged,
	     "VR Address Library file Data/SKSE/Plugins/library is damaged: it ends before row 2, which must hold the "
	     "entry count and a label. Please redownload."},
	    {"more rows than counted", "id,offset\n1,1.4.15.0\n10,100\n20,200\n", LibraryFault::damaged,
	     "VR Address Library 1.4.15.0 tried to exceed 1 allocated entries."},
	    {"fewer rows than counted", "id,offset\n2,\"1.4.15.0\"\n10,100\n", LibraryFault::truncated,
	     "VR Address Library 1.4.15.0 loaded only 1 entries but expected 2. Please redownload."},
	    {"no table to fill", good, LibraryFault::no_table, "failed to create shared mapping", false},
	    {"an id that is no number", "id,offset\n2,1.4.15.0\n10,100\nx,200\n", LibraryFault::damaged,
	     "VR Address Library file Data/SKSE/Plugins/library is damaged: the id \"x\" in row 4 is not an unsigned "
	     "decimal number of up to 64 bits. Please redownload."},
	};
	for (std::size_t i = 0; i < std::size(cases); ++i) {
		const auto& c = cases[i];
		SCOPED_TRACE(c.what);
		TestStore store;
		store.canCreate = c.canCreate;
		// The text table's faults all go through the fail flag.
		expect_fault(load_text(place(fmt::format("case-{}.csv", i), c.file), store), c.fault, false, c.message);
	}
}

TEST_F(LibraryLoader, ATextTableIsReadAlsoIntoATableAnotherLoaderFilled)
{
	TestStore store;
	// Unlike the binary reader, which leaves such a table alone, the text reader writes over it:
	// ids 1 to 4 must be gone afterwards and the file's entries be there in id order.
	store.filled = {{1, 0x11}, {2, 0x22}, {3, 0x33}, {4, 0x44}};
	const auto findings = load_text(put("library.csv", tcmwd::test::write_csv_library("1.4.15.0", entries)), store);
	ASSERT_TRUE(findings.loaded()) << findings.message;
	EXPECT_EQ(findings.count, entries.size());
	EXPECT_EQ(findings.label, "1.4.15.0");
	EXPECT_EQ(store.filled, sorted);
	EXPECT_EQ(store.createAsked, 0);
}

TEST_F(LibraryLoader, WholeFilesAreReadAsTheyAreAndOnlyFilesAreRead)
{
	// The literal contains a zero byte, so its length is given: 9 characters, CR, LF, the zero and
	// 0xFF make 13. A read in text mode or up to the zero would change or shorten it.
	const std::string text{"id,offset\r\n\0\xff", 13};
	const auto file = REL::read_whole_file(put("bytes", text));
	EXPECT_EQ(file.status, REL::FileStatus::ok);
	EXPECT_EQ(file.text(), text);
	// An empty file is a successful read of no bytes, not an error.
	EXPECT_EQ(REL::read_whole_file(put("empty", "")).status, REL::FileStatus::ok);
	// A folder and an absent path give the same status here; file_exists() below is what tells
	// them apart, as the loader's missing and unreadable faults require.
	EXPECT_EQ(REL::read_whole_file(dir).status, REL::FileStatus::cannot_open);
	EXPECT_EQ(REL::read_whole_file(dir / "none").status, REL::FileStatus::cannot_open);
	EXPECT_TRUE(REL::file_exists(dir));
	EXPECT_FALSE(REL::file_exists(dir / "none"));
}
