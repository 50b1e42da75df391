// SPDX-License-Identifier: GPL-3.0-or-later
// The byte mutations of paceloom-fuzz: deterministic for a seed, so a run can be repeated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace paceloom::fuzz {

class Mutator {
public:
    Mutator(std::uint64_t seed, std::size_t maxLength);

    void addToCorpus(std::vector<std::uint8_t> input);
    std::size_t corpusSize() const { return m_corpus.size(); }
    const std::vector<std::uint8_t> &corpusEntry(std::size_t i) const { return m_corpus[i]; }

    // A corpus entry with one to four mutations stacked, at most maxLength bytes.
    std::vector<std::uint8_t> next();

private:
    void mutate(std::vector<std::uint8_t> &bytes);
    std::size_t below(std::size_t n) { return n == 0 ? 0 : std::size_t(m_random() % n); }

    std::mt19937_64 m_random;
    std::size_t m_maxLength;
    std::vector<std::vector<std::uint8_t>> m_corpus;
};

}  // namespace paceloom::fuzz
