#include "engine/foundation/zip/RawInflater.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "engine/foundation/io/InputStream.h"

RawInflater::RawInflater(uint32_t inputBudget)
    : m_budget(inputBudget)
    , m_input(new unsigned char[kInputSize])
    , m_output(new unsigned char[kOutputSize])
{
    std::memset(&m_stream, 0, sizeof(m_stream));
    // Negative window bits: raw deflate data, no zlib or gzip header or trailer.
    m_initialised = inflateInit2(&m_stream, -MAX_WBITS) == Z_OK;
    if (!m_initialised) {
        m_budget = 0;
    }
}

RawInflater::~RawInflater()
{
    if (m_initialised) {
        inflateEnd(&m_stream);
    }
}

void RawInflater::reset(uint32_t inputBudget)
{
    m_pending.clear();
    m_pendingStart = 0;
    m_stream.next_in = nullptr;
    m_stream.avail_in = 0;
    m_budget = m_initialised && inflateReset(&m_stream) == Z_OK ? inputBudget : 0;
}

bool RawInflater::unread(uint32_t count)
{
    if (count > m_pendingStart) {
        return false;
    }
    m_pendingStart -= count;
    return true;
}

bool RawInflater::fill(InputStream* source)
{
    if (m_budget == 0) {
        return false;
    }
    // Offsets are ints: a source standing at the largest one cannot go further, and reading there would hand
    // out the same bytes again and again.
    if (source->offset() == std::numeric_limits<int>::max()) {
        m_budget = 0;
        return false;
    }
    const int wanted = static_cast<int>(std::min<uint32_t>(m_budget, kInputSize));
    const int count = source->read(reinterpret_cast<char*>(m_input.get()), wanted);
    if (count == wanted) {
        if (m_budget != kUnbounded) {
            m_budget -= static_cast<uint32_t>(count);
        }
    } else {
        m_budget = 0;
    }
    if (count <= 0) {
        return false;
    }

    // Only called when everything inflated before has been delivered.
    m_pending.clear();
    m_pendingStart = 0;
    m_stream.next_in = m_input.get();
    m_stream.avail_in = static_cast<uInt>(count);
    while (true) {
        m_stream.next_out = m_output.get();
        m_stream.avail_out = kOutputSize;
        const int result = inflate(&m_stream, Z_SYNC_FLUSH);
        const std::size_t produced = kOutputSize - m_stream.avail_out;
        m_pending.insert(m_pending.end(), m_output.get(), m_output.get() + produced);
        if (result == Z_STREAM_END) {
            m_budget = 0;
            if (m_stream.avail_in > 0) {
                source->seek(-static_cast<int>(m_stream.avail_in), false);
            }
            break;
        }
        // Any other result gives up the rest of this piece; after a data error zlib produces nothing more.
        if (result != Z_OK) {
            break;
        }
        // Room left in the output buffer: the whole piece was inflated and flushed.
        if (m_stream.avail_out != 0) {
            break;
        }
    }
    m_stream.avail_in = 0;
    m_stream.next_in = nullptr;
    return true;
}

int RawInflater::read(InputStream* source, char* destination, int maxSize)
{
    if (source == nullptr || maxSize <= 0) {
        return 0;
    }
    int delivered = 0;
    while (delivered < maxSize) {
        const std::size_t pending = m_pending.size() - m_pendingStart;
        if (pending == 0) {
            if (!fill(source)) {
                break;
            }
            continue;
        }
        const std::size_t taken = std::min<std::size_t>(pending, static_cast<std::size_t>(maxSize - delivered));
        if (destination != nullptr) {
            std::memcpy(destination + delivered, m_pending.data() + m_pendingStart, taken);
        }
        m_pendingStart += taken;
        delivered += static_cast<int>(taken);
    }
    return delivered;
}
