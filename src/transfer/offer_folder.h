#pragma once
// The folders the automatic receive makes above an offer's items (the sender's, then the offer's own)
// below the base folder the user chose. They are recorded in the receive journal before they are made,
// so that the next start removes those a killed run left empty, and those left empty go when the
// offer's receive ends. No descriptor is held between receives: each enters them again, never
// following a link below the base folder.
#include "platform/folder_descriptor.h"
#include "transfer/receive_journal.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class OfferFolder {
public:
    // Records in the journal installed when the folders are made.
    OfferFolder() = default;
    // Records in journal (none: not recorded).
    explicit OfferFolder(ReceiveJournal* journal) : m_journal(journal), m_journalInstalled(false) {}

    // Makes (or enters, when they exist as folders) names one inside the other below basePath, after
    // closing the folders made before; FALSE, with errno, when one cannot be made or entered (ENOSPC: a
    // new folder would eat into the reserve of entries).
    bool Make(const std::string& basePath, const std::vector<std::string>& names);
    // Opens the innermost folder again (a closed folder when one on the way is gone or is a link now);
    // empty when no folder is made.
    std::function<FolderDescriptor()> Opener() const;
    // The offer's receive ended: the folders left empty go, innermost first, and the journal forgets
    // them. Nothing is made any more until the next Make.
    void Close();

private:
    ReceiveJournal* m_journal = nullptr;
    bool m_journalInstalled = true;
    std::string m_basePath;
    std::vector<std::string> m_names;
    std::uint64_t m_journalNumber = 0;
    bool m_made = false;
};
