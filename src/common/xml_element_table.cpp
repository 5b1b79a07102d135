/*
 * Stores element records in segments and links them into a tree of sibling chains. Add hands out a
 * record, LinkAfter hangs it under a parent, and Unlink takes it out of the chain while its own
 * links stay as they were. Record 0 is set aside as the parent of the top-level elements, so a
 * link of 0 to a child or sibling can mean "none".
 */
#include "common/xml_element_table.h"

#include <algorithm>

void XmlElementTable::Reset(int size)
{
    m_segments.clear();
    m_size = 0;
    m_nextFree = 1;
    ResizeTo(std::max(size, 1));
}

int XmlElementTable::Add()
{
    // Growing may move the records of the last segment, so a reference into the table must not be
    // used across this call.
    if (m_nextFree >= m_size) Grow();
    (*this)[m_nextFree] = XmlElement();
    return m_nextFree++;
}

void XmlElementTable::LinkAfter(int parent, int previous, int position)
{
    XmlElement& element = (*this)[position];
    element.parent = parent;
    const int first = (*this)[parent].firstChild;
    if (first == 0) {
        (*this)[parent].firstChild = position;
        // An only child is also the last one.
        element.previousSibling = position;
        return;
    }
    if (previous == 0) previous = (*this)[first].previousSibling;
    const int next = (*this)[previous].nextSibling;
    element.previousSibling = previous;
    element.nextSibling = next;
    (*this)[previous].nextSibling = position;
    (*this)[next != 0 ? next : first].previousSibling = position;
}

void XmlElementTable::Unlink(int position)
{
    const XmlElement& element = (*this)[position];
    XmlElement& parent = (*this)[element.parent];
    const int first = parent.firstChild;
    // The new first child takes over the link to the last child.
    if (position == first) {
        parent.firstChild = element.nextSibling;
        if (element.nextSibling != 0) (*this)[element.nextSibling].previousSibling = element.previousSibling;
        return;
    }
    (*this)[element.previousSibling].nextSibling = element.nextSibling;
    (*this)[element.nextSibling != 0 ? element.nextSibling : first].previousSibling = element.previousSibling;
}

void XmlElementTable::Grow()
{
    // The minimum of 1 lets a table of one record grow.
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
