/*
 * Builds small PE images in memory with write_pe, parses them with PeImage and checks what comes
 * back: the product version with its status, refusal of bytes that are no PE file, and reads by
 * RVA. Cases start from default PeOptions and change what they are about, so a failure points at
 * the changed field. A truncated file is simply a shorter prefix of a good image.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "PeWriter.h"
#include "install/PeImage.h"

using tcmwd::check::PeImage;
using tcmwd::check::VersionStatus;
using tcmwd::check::test::PeOptions;
using tcmwd::check::test::write_pe;

namespace
{
	// Each UTF-16 unit becomes one char, which is exact for ASCII only; the expected texts here
	// are all ASCII.
	[[nodiscard]] std::string narrow(const std::u16string& a_text)
	{
		return {a_text.begin(), a_text.end()};
	}

	struct VersionCase
	{
		std::string name;
		PeOptions options;
		VersionStatus status;
		std::string text;

		// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of
		// the bytes of the struct.
		friend void PrintTo(const VersionCase& a_case, std::ostream* a_out) { *a_out << a_case.name; }
	};

	PeOptions with(auto a_change)
	{
		PeOptions options;
		a_change(options);
		return options;
	}

	class ProductVersionText : public testing::TestWithParam<VersionCase>
	{};
} // namespace

TEST_P(ProductVersionText, IsReadAsTheSystemReadsIt)
{
	const auto& c = GetParam();
	const auto bytes = write_pe(c.options);
	const auto image = PeImage::parse(bytes);
	// Stops the test here, since the next line dereferences the result.
	ASSERT_TRUE(image);
	const auto version = image->product_version();
	EXPECT_EQ(version.status, c.status);
	EXPECT_EQ(narrow(version.text), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Resources, ProductVersionText,
    testing::Values(
        VersionCase{"only_the_product_version_string_counts", {}, VersionStatus::ok, "1.5.97.0"},
        VersionCase{"a_32_bit_image", with([](auto& o) { o.pe32_plus = false; }), VersionStatus::ok, "1.5.97.0"},
        VersionCase{"table_key_in_capitals", with([](auto& o) { o.string_table = "040904B0"; }), VersionStatus::ok,
                    "1.5.97.0"},
        VersionCase{"the_text_as_written", with([](auto& o) { o.product_version = "1.x.97.0"; }), VersionStatus::ok,
                    "1.x.97.0"},
        VersionCase{"neutral_language", with([](auto& o) { o.language = 0; }), VersionStatus::ok, "1.5.97.0"},
        VersionCase{"another_language_alone", with([](auto& o) { o.language = 0x407; }), VersionStatus::ok, "1.5.97.0"},
        VersionCase{"german_table_only", with([](auto& o) { o.string_table = "040704b0"; }),
                    VersionStatus::no_product_version, ""},
        VersionCase{"no_product_version_string", with([](auto& o) { o.product_version.reset(); }),
                    VersionStatus::no_product_version, ""},
        VersionCase{"no_resource_directory", with([](auto& o) { o.resource_directory = false; }),
                    VersionStatus::no_version_resource, ""},
        VersionCase{"an_icon_but_no_version", with([](auto& o) { o.resource_type = 3; }),
                    VersionStatus::no_version_resource, ""},
        VersionCase{"a_version_resource_of_another_name", with([](auto& o) { o.resource_name = 2; }),
                    VersionStatus::no_version_resource, ""},
        VersionCase{"resource_larger_than_the_file", with([](auto& o) { o.data_size = 0x100000; }),
                    VersionStatus::damaged_resource, ""},
        VersionCase{"resource_cut_inside_the_strings", with([](auto& o) { o.data_size = 0x80; }),
                    VersionStatus::damaged_resource, ""}),
    [](const auto& a_info) { return a_info.param.name; });

TEST(PeImage, RejectsWhatIsNoWindowsProgram)
{
	const auto good = write_pe();
	// 64 bytes are the size of a whole DOS header, so the refusal rests on the signature and not
	// on the length.
	std::vector<std::byte> text(64, std::byte{'x'});
	EXPECT_FALSE(PeImage::parse(text)) << "no MZ signature";
	// 0x50 bytes end 16 bytes after the PE signature begins at 0x40, inside the COFF header that
	// follows it.
	EXPECT_FALSE(PeImage::parse(std::span{good}.first(0x50))) << "cut inside the headers";
	auto noPe = good;
	noPe[0x40] = std::byte{'X'};
	EXPECT_FALSE(PeImage::parse(noPe)) << "no PE signature";
	EXPECT_FALSE(PeImage::parse(std::span<const std::byte>{})) << "empty file";
}

TEST(PeImage, AFileCutInsideTheResourceSectionHasADamagedResource)
{
	const auto bytes = write_pe();
	// The first 0x480 bytes keep the headers whole, so parse succeeds and the damage shows only
	// when the version is read.
	constexpr std::size_t inside_the_version_blocks = 0x400 + 0x80;
	const auto image = PeImage::parse(std::span{bytes}.first(inside_the_version_blocks));
	ASSERT_TRUE(image);
	EXPECT_EQ(image->product_version().status, VersionStatus::damaged_resource);
}

TEST(PeImage, ReadsATextThroughAPointerStoredInTheImage)
{
	constexpr std::uint32_t slot = 0x1EBE428;
	PeOptions options;
	options.text_pointer = {slot, "Skyrim Special Edition GOG"};
	const auto bytes = write_pe(options);
	const auto image = PeImage::parse(bytes);
	ASSERT_TRUE(image);
	EXPECT_EQ(image->image_base(), tcmwd::check::test::image_base);
	const auto pointer = image->u64_at_rva(slot);
	ASSERT_TRUE(pointer);
	// The slot holds a virtual address, so the image base is taken off to get the RVA that
	// c_string_at_rva expects.
	EXPECT_EQ(image->c_string_at_rva(*pointer - image->image_base(), 260), "Skyrim Special Edition GOG");
	// The text has 26 characters; over the limit the result is nullopt, not the first 5
	// characters.
	EXPECT_EQ(image->c_string_at_rva(*pointer - image->image_base(), 5), std::nullopt) << "longer than the limit";
	EXPECT_EQ(image->u64_at_rva(slot + 0x100000), std::nullopt) << "outside every section";
}
