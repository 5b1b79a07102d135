#pragma once
// The element records of an XML document: where each element lies in the document text and how
// the elements nest. A position is segment << 16 | index within the segment; segments hold 65536
// records, so a position is also the record's running number.
#include <vector>

struct XmlElement {
    enum Flags {
        NoEndTag = 1 << 16,  // never closed: the element is its start tag alone
        Removed = 1 << 17,   // unlinked by an edit; its position is no longer valid
    };

    int start = 0;           // offset of the '<' of the start tag
    int length = 0;          // up to and including the '>' of the end tag
    int startTagLength = 0;  // the whole element when it is empty ("/>")
    int endTagLength = 0;    // 0 for an empty element or one without end tag
    int flags = 0;
    int parent = 0;  // 0 for a top-level element
    int firstChild = 0;
    int nextSibling = 0;
    int previousSibling = 0;  // the first child's holds the last child

    bool IsEmpty() const { return endTagLength == 0 && !(flags & NoEndTag); }
    int ContentStart() const { return start + startTagLength; }
    int ContentEnd() const { return start + length - endTagLength; }
};

class XmlElementTable {
public:
    static constexpr int kSegmentSize = 65536;

    // Drops every record, allocates size zeroed ones and keeps record 0 for the document.
    void Reset(int size);
    // Hands out the next record, zeroed, growing the table when it is full.
    int Add();
    // Records handed out so far, the document's included; positions below it are in use.
    int Count() const { return m_nextFree; }

    // Links position into parent's children behind previous (behind the last child when 0).
    void LinkAfter(int parent, int previous, int position);
    void Unlink(int position);

    XmlElement& operator[](int position) { return m_segments[position >> 16][position & 0xFFFF]; }
    const XmlElement& operator[](int position) const { return m_segments[position >> 16][position & 0xFFFF]; }

private:
    // One and a half times the size; a new segment is opened only once the last one is full.
    void Grow();
    void ResizeTo(int size);

    std::vector<std::vector<XmlElement>> m_segments;
    int m_size = 0;
    int m_nextFree = 1;
};
