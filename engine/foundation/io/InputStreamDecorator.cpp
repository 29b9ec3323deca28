/*
 * Wraps a stream it owns and keeps a read offset of its own. It seeks the base back to that offset
 * before each read, then takes the base's new offset after each open, read and seek, so the base
 * may be moved by others between calls.
 */
#include "engine/foundation/io/InputStreamDecorator.h"

#include <limits>
#include <utility>

InputStreamDecorator::InputStreamDecorator(std::unique_ptr<InputStream> base)
    : m_base(std::move(base))
{ }

InputStreamDecorator::~InputStreamDecorator() = default;

bool InputStreamDecorator::open()
{
    const bool opened = m_base->open();
    m_offset = m_base->offset();
    return opened;
}

void InputStreamDecorator::close()
{
    m_base->close();
}

int InputStreamDecorator::read(char* buffer, int maxSize)
{
    m_base->seek(m_offset, true);
    const int count = m_base->read(buffer, maxSize);
    m_offset = m_base->offset();
    return count;
}

void InputStreamDecorator::seek(int offset, bool absoluteOffset)
{
    // The sum is done in long long so that, say, offset 2147483000 plus a relative 1000 does not
    // overflow an int before the clamp below.
    long long target = absoluteOffset ? offset : static_cast<long long>(m_offset) + offset;
    // Offsets are ints; a relative seek that would leave that range stops at its end.
    if (target > std::numeric_limits<int>::max()) {
        target = std::numeric_limits<int>::max();
    } else if (target < std::numeric_limits<int>::min()) {
        target = std::numeric_limits<int>::min();
    }
    m_base->seek(static_cast<int>(target), true);
    m_offset = m_base->offset();
}

int InputStreamDecorator::offset()
{
    return m_offset;
}

int InputStreamDecorator::size()
{
    return m_base->size();
}
