// SPDX-License-Identifier: GPL-3.0-or-later
// Fingerprint of a file's content, to tell a changed file from the one last read without keeping
// its bytes (a route library may run to hundreds of megabytes): a 64-bit hash and the size.
#pragma once

#include <QByteArrayView>
#include <QHashFunctions>

#include <algorithm>

namespace paceloom {

class ContentFingerprint {
public:
    // Taken in chunks of this size, so that a reader can take it as it reads.
    static constexpr qsizetype chunkBytes = qsizetype(1) << 20;

    static ContentFingerprint of(QByteArrayView bytes)
    {
        ContentFingerprint f;
        f.m_size = 0;
        for (qsizetype at = 0; at < bytes.size(); at += chunkBytes)
            f.add(bytes.sliced(at, std::min(chunkBytes, bytes.size() - at)));
        return f;
    }

    // The next whole chunk, or the last, shorter one.
    void add(QByteArrayView chunk)
    {
        m_size = std::max<qsizetype>(m_size, 0) + chunk.size();
        m_first = qHashBits(chunk.data(), size_t(chunk.size()), m_first ^ 0x9e3779b97f4a7c15u);
    }

    // Of nothing read yet; equal to no content.
    bool isNull() const { return m_size < 0; }
    bool operator==(const ContentFingerprint &) const = default;

private:
    qsizetype m_size = -1;
    size_t m_first = 0;
};

}  // namespace paceloom
