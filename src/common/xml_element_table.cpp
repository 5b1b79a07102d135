#include "common/xml_element_table.h"

#include <algorithm>

void XmlElementTable::Reset(int size)
{
    m_segments.clear();
    m_size = 0;
    ResizeTo(std::max(size, 1));
}

void XmlElementTable::Grow()
{
    ResizeTo(m_size + std::max(m_size / 2, 1));
}

void XmlElementTable::ResizeTo(int size)
{
    while (m_size < size) {
        if (m_segments.empty() || static_cast<int>(m_segments.back().size()) == kSegmentSize) {
            if (m_segments.size() == m_segments.capacity()) m_segments.reserve(2 * m_segments.size() + 4);
            m_segments.emplace_back();
        }
        std::vector<XmlElement>& last = m_segments.back();
        const int room = kSegmentSize - static_cast<int>(last.size());
        const int added = std::min(room, size - m_size);
        last.resize(last.size() + added);
        m_size += added;
    }
}
