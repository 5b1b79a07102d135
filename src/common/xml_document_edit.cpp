// Edits of CXmlDocument: each splices the text and patches the element records to match.
#include "common/blob_text.h"
#include "common/xml_document.h"
#include "common/xml_escape.h"
#include "common/xml_scan.h"

namespace {

// Calls visit for the element at position and every element inside it, without recursion.
template <typename Visit>
void VisitSubtree(XmlElementTable& elements, int position, Visit visit)
{
    // Goes in document order, the element itself first. Visit may change a record but must leave
    // its links alone, because they are read after the call.
    visit(elements[position]);
    int current = elements[position].firstChild;
    while (current != 0) {
        visit(elements[current]);
        if (elements[current].firstChild != 0) {
            current = elements[current].firstChild;
            continue;
        }
        // Climbs to the nearest ancestor that has a next sibling. Stopping at position keeps the
        // walk out of position's own siblings, to which its links still lead even after Unlink.
        while (current != position && elements[current].nextSibling == 0)
            current = elements[current].parent;
        if (current == position) break;
        current = elements[current].nextSibling;
    }
}

std::size_t SkipSpace(const std::string& text, std::size_t i, std::size_t end)
{
    while (i < end && IsXmlSpace(text[i]))
        ++i;
    return i;
}

}  // namespace

// Replaces removed bytes at offset with inserted. The edited element and its ancestors change
// length; every element that begins at or behind offset outside it moves.
void CXmlDocument::Splice(int offset, int removed, const std::string& inserted, int edited)
{
    const int delta = static_cast<int>(inserted.size()) - removed;
    const std::size_t newSize = m_text.size() + delta;
    // Room for a run of further additions, so the text is not copied on every one.
    if (newSize > m_text.capacity()) m_text.reserve(newSize + newSize / 2 + 128);
    m_text.replace(offset, removed, inserted);

    // Climbs to record 0, whose length thus stays equal to the size of the text. Tag lengths are
    // left to the caller. In "<p><a/><b/></p>", giving a the text "hi" replaces 2 bytes at offset
    // 5 with 7, so delta is 5: a grows from 4 to 9, b moves from 7 to 12 and p grows from 15 to
    // 20.
    for (int ancestor = edited;; ancestor = m_elements[ancestor].parent) {
        m_elements[ancestor].length += delta;
        const int first = m_elements[ancestor].firstChild;
        // Siblings lie in text order, so the walk goes backwards from the last child, which the
        // first one's previousSibling names, and stops at a child that begins before offset.
        for (int child = first != 0 ? m_elements[first].previousSibling : 0; child != 0;) {
            if (m_elements[child].start < offset) break;
            VisitSubtree(m_elements, child, [delta](XmlElement& moved) { moved.start += delta; });
            // The previousSibling links form a ring, so the first child has to end the loop.
            child = child == first ? 0 : m_elements[child].previousSibling;
        }
        if (ancestor == 0) break;
    }
}

BOOL CXmlDocument::AddElem(const char* name, const char* data)
{
    if (name == nullptr || !IsWritableXmlName(name)) return FALSE;
    const int parent = m_parentPos;
    XmlElement& container = m_elements[parent];
    if (container.flags & XmlElement::NoEndTag) return FALSE;

    const std::string element =
        data == nullptr ? "<" + std::string(name) + "/>"
                        : "<" + std::string(name) + ">" + EscapeXmlText(data, false) + "</" + name + ">";
    std::string before;
    std::string after = "\r\n";
    std::string parentName;
    int offset;
    int removed = 0;
    // The document record has no end tag either and would pass as empty, so it is ruled out by its
    // position.
    const bool parentWasEmpty = parent != 0 && container.IsEmpty();
    if (parentWasEmpty) {
        // "<p/>" becomes "<p>", CR LF, the element, CR LF and "</p>".
        parentName = TagName(parent);
        offset = container.start + container.startTagLength - 2;
        removed = 2;
        before = ">\r\n";
        after += "</" + parentName + ">";
    } else if (m_mainPos != 0) {
        const XmlElement& sibling = m_elements[m_mainPos];
        const std::size_t end = parent != 0 ? container.ContentEnd() : m_text.size();
        offset = static_cast<int>(SkipSpace(m_text, sibling.start + sibling.length, end));
    } else if (parent == 0) {
        // Behind the last top-level element, or at the very end (after the declaration, say).
        const int first = container.firstChild;
        const int last = first != 0 ? m_elements[first].previousSibling : 0;
        offset = last == 0 ? static_cast<int>(m_text.size())
                           : static_cast<int>(SkipSpace(
                                 m_text, m_elements[last].start + m_elements[last].length, m_text.size()));
        // Whatever is unfinished at the end of the text would swallow the new element.
        if (offset == static_cast<int>(m_text.size()) && m_openEnd) return FALSE;
    } else {
        offset = container.ContentEnd();
        if (container.ContentStart() == container.ContentEnd()) before = "\r\n";
    }

    // Add may move records, so container and sibling must not be used from here on; the parent is
    // looked up again below.
    const int position = m_elements.Add();
    Splice(offset, removed, before + element + after, parent);
    XmlElement& parentElement = m_elements[parent];
    if (parentWasEmpty) {
        // Splice has already lengthened the parent; here its start tag loses the '/' and the new
        // end tag is counted. "<p/>" given the child "<a/>" becomes 15 long, with 3 for the start
        // tag, 4 for the end tag and the child at offset 5.
        parentElement.startTagLength -= 1;
        parentElement.endTagLength = static_cast<int>(parentName.size()) + 3;
    }
    XmlElement& added = m_elements[position];
    added.start = offset + static_cast<int>(before.size());
    added.length = static_cast<int>(element.size());
    added.startTagLength = static_cast<int>(std::string_view(name).size()) + (data == nullptr ? 3 : 2);
    added.endTagLength = data == nullptr ? 0 : added.startTagLength + 1;
    // With no main element the record becomes the last child, which agrees with the offset chosen
    // above. The two must agree, as Splice relies on siblings standing in text order.
    m_elements.LinkAfter(parent, m_mainPos, position);
    m_mainPos = position;
    m_childPos = 0;
    return TRUE;
}

BOOL CXmlDocument::SetDataAt(int position, const char* text, int options)
{
    if (!IsLivePosition(position)) return FALSE;
    XmlElement& element = m_elements[position];
    // Children lie inside the content, and replacing it would leave their records pointing at text
    // that is gone.
    if (element.firstChild != 0 || (element.flags & XmlElement::NoEndTag)) return FALSE;
    const std::string_view data = text != nullptr ? text : "";
    const std::string content = (options & 1) ? MakeXmlCdata(data) : EscapeXmlText(data, false);
    if (element.IsEmpty()) {
        // "<x/>" gets a start tag, the content and an end tag.
        const std::string name(TagName(position));
        Splice(element.start + element.startTagLength - 2, 2, ">" + content + "</" + name + ">", position);
        element.startTagLength -= 1;
        element.endTagLength = static_cast<int>(name.size()) + 3;
    } else {
        Splice(element.ContentStart(), element.ContentEnd() - element.ContentStart(), content, position);
    }
    return TRUE;
}

BOOL CXmlDocument::SetDataInt(int position, int value)
{
    return SetDataAt(position, std::to_string(value).c_str());
}

BOOL CXmlDocument::SetAttrib(int position, const char* name, const char* value)
{
    if (!IsLivePosition(position) || name == nullptr || !IsWritableXmlName(name)) return FALSE;
    const std::string quoted = "\"" + EscapeXmlText(value != nullptr ? value : "", true) + "\"";
    XmlElement& element = m_elements[position];
    XmlAttributeSpan span;
    int offset;
    int removed = 0;
    std::string inserted;
    if (FindAttribute(position, name, span)) {
        if (span.hasValue) {
            // The old value goes with its quotes.
            offset = static_cast<int>(span.quoted ? span.valueStart - 1 : span.valueStart);
            removed = static_cast<int>(span.end) - offset;
            inserted = quoted;
        } else {
            offset = static_cast<int>(span.nameEnd);
            inserted = "=" + quoted;
        }
    } else {
        // Behind the tag name or the last attribute.
        const std::size_t tagEnd = element.start + element.startTagLength - 1;
        std::size_t i = element.start + 1 + TagName(position).size();
        std::size_t lastEnd = i;
        // The new attribute goes directly behind the last one found, so white space or a '/'
        // before the '>' stays behind it: "<x/>" becomes "<x y="2"/>".
        while (NextXmlAttribute(m_text, i, tagEnd, span))
            lastEnd = span.end;
        offset = static_cast<int>(lastEnd);
        inserted = " " + std::string(name) + "=" + quoted;
    }
    Splice(offset, removed, inserted, position);
    // Splice has corrected length by the same amount, so the two lengths of an empty element stay
    // equal.
    element.startTagLength += static_cast<int>(inserted.size()) - removed;
    return TRUE;
}

BOOL CXmlDocument::SetAttribInt(int position, const char* name, int value)
{
    return SetAttrib(position, name, std::to_string(value).c_str());
}

BOOL CXmlDocument::RemoveElem()
{
    if (m_mainPos == 0) return FALSE;
    const int position = m_mainPos;
    const XmlElement& element = m_elements[position];
    const int parent = element.parent;
    // The first child's previousSibling is the last child, so it must not be taken for the element
    // before.
    const int previous = m_elements[parent].firstChild == position ? 0 : element.previousSibling;
    // The white space behind the element goes with it when it runs up to a '<' or the end.
    std::size_t end = element.start + element.length;
    const std::size_t spaceEnd = SkipSpace(m_text, end, m_text.size());
    if (spaceEnd == m_text.size() || m_text[spaceEnd] == '<') end = spaceEnd;

    // Unlinked before Splice, whose walk would otherwise reach and move this record, as its start
    // equals the offset.
    m_elements.Unlink(position);
    // Records are not handed out again before the next Reset, so the flag can tell a position that
    // a caller still holds from a live one.
    VisitSubtree(m_elements, position, [](XmlElement& gone) { gone.flags |= XmlElement::Removed; });
    Splice(element.start, static_cast<int>(end) - element.start, "", parent);
    // Stepping back lets a search that continues from here meet the element behind the removed
    // one; 0 means starting at the first child.
    m_mainPos = previous;
    m_childPos = 0;
    return TRUE;
}

BOOL CXmlDocument::SetBinaryData(const BYTE* data, int length)
{
    std::string text;
    // Null data or a length below 1 leaves the text empty, which clears the element's content.
    if (data != nullptr && length > 0) {
        text.resize(GetBlobTextLength(length));
        EncodeBlobText(data, length, text.data());
    }
    SetDataAt(m_mainPos, text.c_str());
    return TRUE;
}
