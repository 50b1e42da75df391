// SPDX-License-Identifier: GPL-3.0-or-later
#include "fuzz_mutator.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace paceloom::fuzz {

namespace {

// Values at the edges of what the inputs carry: numbers past every range, dates the formats cannot
// hold, structure tokens of JSON, INI and XML, odd encodings.
constexpr std::array<std::string_view, 62> dictionary{
    "0", "-0", "1", "-1", "0.5", "95", "-91", "90", "-90", "180", "-180", "180.0001", "89.9999", "179.9999",
    "1e308", "-1e308", "1e-320", "1e16", "9.2e15", "4294967296", "2147483647", "2147483648", "-2147483649",
    "9223372036854775807", "-9223372036854775808", "18446744073709551616", "NaN", "Infinity", "-Infinity",
    "nan", "inf", "1e999", "null", "true", "false", "\"\"", "[]", "{}", "[[[[[[[[", "\"\\u0000\"",
    "\"1900-01-01T00:00:00Z\"", "\"0001-01-01T00:00:00+14:00\"", "\"9999-12-31T23:59:59Z\"",
    "\"2024-05-01T07:30:00.000Z\"", "\"outdoor_ride\"", "\"paste\"", "\"library\"", "\"none\"", ",", ";", "\n",
    "\r\n", "=", "[General]\n", "\\", "\xEF\xBB\xBF", "\xFF\xFE", "\xC3", "<trkpt lat=\"95\" lon=\"1e308\"/>",
    "<![CDATA[", "&amp;", "\t"};

// Tests single bytes, not whole numbers: "1-2" passes throughout, while an uppercase E ends a run.
bool isNumberByte(std::uint8_t b) { return (b >= '0' && b <= '9') || b == '.' || b == '-' || b == 'e' || b == '+'; }

}  // namespace

Mutator::Mutator(std::uint64_t seed, std::size_t maxLength) : m_random(seed), m_maxLength(maxLength) {}

// An input over the limit keeps its front part. Duplicates are not filtered, and a repeated entry
// is drawn more often.
void Mutator::addToCorpus(std::vector<std::uint8_t> input)
{
    if (input.size() > m_maxLength)
        input.resize(m_maxLength);
    m_corpus.push_back(std::move(input));
}

std::vector<std::uint8_t> Mutator::next()
{
    // Works on a copy, so the corpus entry stays as it was. An empty corpus starts from an empty
    // input.
    std::vector<std::uint8_t> bytes = m_corpus.empty() ? std::vector<std::uint8_t>{} : m_corpus[below(m_corpus.size())];
    const std::size_t rounds = 1 + below(4);
    for (std::size_t i = 0; i < rounds; ++i)
        mutate(bytes);
    // The limit is applied once after the rounds, so the input may grow past it in between.
    if (bytes.size() > m_maxLength)
        bytes.resize(m_maxLength);
    return bytes;
}

void Mutator::mutate(std::vector<std::uint8_t> &bytes)
{
    const auto insertAt = [&](std::size_t at, std::string_view text) {
        bytes.insert(bytes.begin() + std::ptrdiff_t(at), text.begin(), text.end());
    };
    // An empty input can only take case 0, since the others index into the bytes or need a range
    // to work on. This also covers a round that follows one which removed everything.
    switch (below(bytes.empty() ? 1 : 10)) {
    case 0: {  // a dictionary value somewhere
        insertAt(below(bytes.size() + 1), dictionary[below(dictionary.size())]);
        break;
    }
    case 1: {  // a number replaced by a dictionary value
        // From a digit found forward of a random place, back to the number's start.
        std::size_t at = below(bytes.size());
        while (at < bytes.size() && !(bytes[at] >= '0' && bytes[at] <= '9'))
            ++at;
        // No digit from the random place to the end: this round leaves the input unchanged.
        if (at == bytes.size())
            break;
        // In "x=-12.5;" a start at the point moves on to the 5, then back to the minus sign, and
        // the whole "-12.5" is replaced. Stopping after an e keeps the last letter of a word like
        // "time5"; it also means a start inside the exponent of "1e308" replaces just "308".
        while (at > 0 && isNumberByte(bytes[at - 1]) && bytes[at - 1] != 'e')
            --at;
        std::size_t end = at;
        while (end < bytes.size() && isNumberByte(bytes[end]))
            ++end;
        bytes.erase(bytes.begin() + std::ptrdiff_t(at), bytes.begin() + std::ptrdiff_t(end));
        // Draws indexes 0 to 22, "0" through "-2147483649", so this relies on the order of the
        // table: an entry added among them shifts what is drawn here.
        insertAt(at, dictionary[below(23)]);  // the numeric ones
        break;
    }
    case 2:  // a flipped bit
        bytes[below(bytes.size())] ^= std::uint8_t(1u << below(8));
        break;
    case 3:  // a random byte
        bytes[below(bytes.size())] = std::uint8_t(m_random());
        break;
    case 4: {  // a range removed
        const std::size_t at = below(bytes.size());
        // The range always ends inside the input: with 10 bytes and a start at 7, the length is 1
        // to 3.
        const std::size_t length = 1 + below(std::min<std::size_t>(bytes.size() - at, 64));
        bytes.erase(bytes.begin() + std::ptrdiff_t(at), bytes.begin() + std::ptrdiff_t(at + length));
        break;
    }
    case 5: {  // a range copied elsewhere
        const std::size_t at = below(bytes.size());
        const std::size_t length = 1 + below(std::min<std::size_t>(bytes.size() - at, 256));
        // The range is copied out first, because inserting a vector's own elements through its
        // iterators is not allowed.
        const std::vector<std::uint8_t> chunk(bytes.begin() + std::ptrdiff_t(at),
                                              bytes.begin() + std::ptrdiff_t(at + length));
        bytes.insert(bytes.begin() + std::ptrdiff_t(below(bytes.size() + 1)), chunk.begin(), chunk.end());
        break;
    }
    case 6: {  // a range repeated many times: long values, deep nesting, many points
        const std::size_t at = below(bytes.size());
        const std::size_t length = 1 + below(std::min<std::size_t>(bytes.size() - at, 64));
        const std::vector<std::uint8_t> chunk(bytes.begin() + std::ptrdiff_t(at),
                                              bytes.begin() + std::ptrdiff_t(at + length));
        const std::size_t times = 2 + below(2000);
        std::vector<std::uint8_t> repeated;
        repeated.reserve(chunk.size() * times);
        // Stops at the first copy that reaches the limit: with a limit of 1000, a 64-byte range
        // ends after 16 copies, at 1024 bytes. The surplus is cut in next().
        for (std::size_t i = 0; i < times && repeated.size() < m_maxLength; ++i)
            repeated.insert(repeated.end(), chunk.begin(), chunk.end());
        bytes.insert(bytes.begin() + std::ptrdiff_t(at), repeated.begin(), repeated.end());
        break;
    }
    case 7: {  // spliced with another input
        // Reachable with an empty corpus, when an earlier round has put a dictionary value into
        // the empty input.
        if (m_corpus.empty())
            break;
        const std::vector<std::uint8_t> &other = m_corpus[below(m_corpus.size())];
        // Both cuts may fall at either end, so the result can be one input whole, both joined, or
        // nothing. The other input may also be the entry this one was copied from.
        const std::size_t cut = below(bytes.size() + 1);
        const std::size_t from = below(other.size() + 1);
        bytes.resize(cut);
        bytes.insert(bytes.end(), other.begin() + std::ptrdiff_t(from), other.end());
        break;
    }
    case 8:  // cut short
        bytes.resize(below(bytes.size() + 1));
        break;
    default: {  // a digit changed, keeping the input's shape
        std::size_t at = below(bytes.size());
        // Wraps past the end and visits each byte at most once: in "a1b" a start at the b goes on
        // to the a, then finds the 1. An input without digits stays unchanged.
        for (std::size_t i = 0; i < bytes.size(); ++i, at = (at + 1) % bytes.size()) {
            if (bytes[at] >= '0' && bytes[at] <= '9') {
                bytes[at] = std::uint8_t('0' + below(10));
                break;
            }
        }
        break;
    }
    }
}

}  // namespace paceloom::fuzz
