#pragma once
// Room in the messenger socket's send buffer, by class of the host a datagram goes to. A datagram to
// an address that does not resolve waits in the system for an ARP answer (some 3 s) and holds its
// part of the send buffer meanwhile; answers to newcomers forged by the thousand would fill it, and
// then no receipt to anyone could be sent. So while the socket holds more than a class's part
// unsent, a datagram to a host of that class is sent only if its address is known to resolve; marked
// hosts, and addresses that resolve (whose datagrams leave at once), have the whole buffer. The parts
// are shares of the buffer the system granted, so marked hosts keep the rest of it whatever that is.
#include "net/buddy_record.h"
#include "net/source_ledger.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_map>

class SendRoom {
public:
    // Unsent bytes (as the send buffer counts them, some 1.5 KB a small datagram) beyond which only
    // addresses known to resolve are sent to: a sixteenth of the buffer for strangers, an eighth for
    // listed hosts (128 and 256 KB of the usual 2 MB).
    static constexpr std::size_t kStrangersShare = 16;
    static constexpr std::size_t kListedShare = 8;
    // What the system holds for the 1 MB the program asks (it doubles it), until the granted size is set.
    static constexpr std::size_t kUsualBuffer = std::size_t{2} << 20;
    // An address seen resolved counts as resolving this long after, though the system forgot it.
    static constexpr DWORD kResolvedForMs = 10 * 60 * 1000;
    static constexpr std::size_t kResolvedKept = 4096;

    using ClassOf = std::function<SourceClass(const HostId&)>;
    using AddressWaits = std::function<bool(DWORD address)>;
    SendRoom(ClassOf classOf, AddressWaits waitsForArp)
        : m_classOf(std::move(classOf)), m_waitsForArp(std::move(waitsForArp))
    {
    }

    // Whether a datagram to that host may be sent while the socket holds unsent bytes; a refusal is
    // counted. now: the tick count.
    bool Allows(const HostId& to, std::size_t unsent, DWORD now);
    // The size of the send buffer the system granted (SO_SNDBUF as read back), which the parts share.
    void SetBufferSize(std::size_t granted);
    std::size_t StrangersPart() const { return m_bufferSize / kStrangersShare; }
    std::size_t ListedPart() const { return m_bufferSize / kListedShare; }
    // A send the system refused (its buffer full, no route).
    void CountFailed() { ++m_failed; }
    void SetClassOf(ClassOf classOf) { m_classOf = std::move(classOf); }

    std::uint64_t Refused() const { return m_refused; }
    std::uint64_t Failed() const { return m_failed; }

private:
    bool KnownToResolve(DWORD address, DWORD now);

    ClassOf m_classOf;
    AddressWaits m_waitsForArp;
    std::size_t m_bufferSize = kUsualBuffer;
    std::unordered_map<DWORD, DWORD> m_resolvedAt;  // addresses seen resolved, and when
    std::uint64_t m_refused = 0;
    std::uint64_t m_failed = 0;
};
