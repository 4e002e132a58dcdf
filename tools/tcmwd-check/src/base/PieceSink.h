#pragma once

// Where a long output goes piece by piece as it is written, rather than held whole until the end:
// a file being written beside its target, or a text in memory.

#include <string>
#include <string_view>

namespace tcmwd::check
{
	class PieceSink
	{
	public:
		virtual ~PieceSink() = default;

		// Takes the next piece. Once a piece could not be taken the later ones are dropped: the writer
		// may stop early, seeing failed().
		virtual void put(std::string_view a_piece) = 0;
		[[nodiscard]] virtual bool failed() const = 0;
	};

	// The pieces joined in memory.
	class TextSink final : public PieceSink
	{
	public:
		void put(std::string_view a_piece) override { text += a_piece; }
		[[nodiscard]] bool failed() const override { return false; }

		std::string text;
	};
} // namespace tcmwd::check
