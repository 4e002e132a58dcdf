/*
 * Hashes bytes with SHA-256 and writes bytes as padded base64 text. sha256 passes the input's
 * whole blocks to compress straight from the caller's memory, then one or two blocks built on the
 * stack from the remaining bytes, the padding and the length. The eight state words carry the
 * result from block to block, so the blocks must go through in order. base64 does not depend on
 * the hash; a 32-byte digest gives 44 characters.
 */
#include "log/Sha256.h"

#include <algorithm>
#include <bit>

namespace tcmwd::check
{
	namespace
	{
		// The first 32 bits of the fractional parts of the cube roots of the first 64 primes.
		constexpr std::array<std::uint32_t, 64> round_constants{
		    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
		    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
		    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
		    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
		    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
		    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
		    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
		    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
		};

		// The first 32 bits of the fractional parts of the square roots of the first 8 primes.
		constexpr std::array<std::uint32_t, 8> initial_state{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
		                                                     0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

		constexpr std::size_t block_size = 64;

		// Mixes one block into a_state; 64 bytes must be readable at a_block. The sums are meant
		// to wrap modulo 2^32, which the unsigned type gives.
		void compress(std::array<std::uint32_t, 8>& a_state, const std::uint8_t* a_block) noexcept
		{
			std::array<std::uint32_t, 64> w{};
			for (std::size_t i = 0; i < 16; ++i) {
				// Built from single bytes, big-endian, so neither the machine's byte order nor the
				// alignment of a_block matters.
				w[i] = std::uint32_t{a_block[4 * i]} << 24 | std::uint32_t{a_block[4 * i + 1]} << 16 |
				       std::uint32_t{a_block[4 * i + 2]} << 8 | std::uint32_t{a_block[4 * i + 3]};
			}
			for (std::size_t i = 16; i < 64; ++i) {
				const auto s0 = std::rotr(w[i - 15], 7) ^ std::rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
				const auto s1 = std::rotr(w[i - 2], 17) ^ std::rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
				w[i] = w[i - 16] + s0 + w[i - 7] + s1;
			}
			// These are copies: a_state keeps its old values until the final addition needs them.
			auto [a, b, c, d, e, f, g, h] = a_state;
			for (std::size_t i = 0; i < 64; ++i) {
				const auto s1 = std::rotr(e, 6) ^ std::rotr(e, 11) ^ std::rotr(e, 25);
				const auto choice = (e & f) ^ (~e & g);
				const auto t1 = h + s1 + choice + round_constants[i] + w[i];
				const auto s0 = std::rotr(a, 2) ^ std::rotr(a, 13) ^ std::rotr(a, 22);
				const auto majority = (a & b) ^ (a & c) ^ (b & c);
				const auto t2 = s0 + majority;
				// The shift runs from h down to a so that each variable takes its neighbour's old
				// value; e must be set before d is overwritten.
				h = g;
				g = f;
				f = e;
				e = d + t1;
				d = c;
				c = b;
				b = a;
				a = t1 + t2;
			}
			const std::array<std::uint32_t, 8> worked{a, b, c, d, e, f, g, h};
			for (std::size_t i = 0; i < a_state.size(); ++i) {
				a_state[i] += worked[i];
			}
		}
	} // namespace

	std::array<std::uint8_t, 32> sha256(std::string_view a_bytes) noexcept
	{
		auto state = initial_state;
		const auto* data = reinterpret_cast<const std::uint8_t*>(a_bytes.data());
		// For 150 bytes this is 128, leaving a rest of 22. Empty input gives 0 for both, so data
		// is not read.
		const std::size_t whole = a_bytes.size() / block_size * block_size;
		for (std::size_t at = 0; at < whole; at += block_size) {
			compress(state, data + at);
		}
		// The rest, the bit 1, zeros, and the length in bits as a big-endian 64-bit number.
		std::array<std::uint8_t, 2 * block_size> tail{};
		const std::size_t rest = a_bytes.size() - whole;
		for (std::size_t i = 0; i < rest; ++i) {
			tail[i] = data[whole + i];
		}
		tail[rest] = 0x80;
		// The marker byte and the length need 9 bytes after the rest: a rest of 55 just fills one
		// block, a rest of 56 needs two.
		const std::size_t tail_size = rest + 1 + 8 <= block_size ? block_size : 2 * block_size;
		const std::uint64_t bits = static_cast<std::uint64_t>(a_bytes.size()) * 8;
		for (std::size_t i = 0; i < 8; ++i) {
			// The lowest byte goes last: 3 input bytes are 24 bits, so the final byte is 0x18.
			tail[tail_size - 1 - i] = static_cast<std::uint8_t>(bits >> (8 * i));
		}
		for (std::size_t at = 0; at < tail_size; at += block_size) {
			compress(state, tail.data() + at);
		}
		std::array<std::uint8_t, 32> digest{};
		for (std::size_t i = 0; i < state.size(); ++i) {
			for (std::size_t j = 0; j < 4; ++j) {
				digest[4 * i + j] = static_cast<std::uint8_t>(state[i] >> (24 - 8 * j));
			}
		}
		return digest;
	}

	std::string base64(std::span<const std::uint8_t> a_bytes)
	{
		constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
		std::string out;
		// Each started group of three takes four characters, so the size is rounded up.
		out.reserve((a_bytes.size() + 2) / 3 * 4);
		for (std::size_t at = 0; at < a_bytes.size(); at += 3) {
			const std::size_t count = std::min<std::size_t>(3, a_bytes.size() - at);
			std::uint32_t group = std::uint32_t{a_bytes[at]} << 16;
			if (count > 1) {
				group |= std::uint32_t{a_bytes[at + 1]} << 8;
			}
			if (count > 2) {
				group |= a_bytes[at + 2];
			}
			for (std::size_t i = 0; i < 4; ++i) {
				// count bytes fill count + 1 characters, the rest is padding: the single byte 0x4D
				// becomes "TQ==".
				out += i <= count ? alphabet[(group >> (18 - 6 * i)) & 0x3F] : '=';
			}
		}
		return out;
	}
} // namespace tcmwd::check
