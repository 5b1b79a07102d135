#include "net/engine/host_list_peers.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

namespace {

HostId Host(const char* dotted, int port = 2425)
{
    HostId host{};
    host.address = inet_addr(dotted);
    host.port = htons(static_cast<uint16_t>(port));
    return host;
}

TEST(HostListPeers, AnOfferServesTheListOnceInItsPartsInOrder)
{
    HostListPeers peers;
    const HostId zed = Host("198.18.0.99");
    EXPECT_FALSE(peers.MayServe(zed, 0, 100));
    ASSERT_TRUE(peers.Offer(zed, 100));
    struct Step {
        int start;
        bool served;
        int nextStart;  // when served
    } const steps[] = {
        {270, false, 0},  // not where the list starts
        {0, true, 270},   {0, false, 0},  // a part again
        {540, false, 0},  // a part skipped
        {270, true, 540}, {540, true, 0},  // the last part ends the offer
        {0, false, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.start);
        EXPECT_EQ(peers.MayServe(zed, step.start, 101), step.served);
        if (step.served) peers.Served(zed, step.nextStart);
    }
}

TEST(HostListPeers, EachAddressIsOfferedTheListOncePerPeriod)
{
    HostListPeers peers;
    const DWORD period = HostListPeers::kPeriodSeconds;
    EXPECT_TRUE(peers.Offer(Host("198.18.0.2"), 100));
    EXPECT_FALSE(peers.Offer(Host("198.18.0.2", 2426), 101));  // another port of the same host
    EXPECT_TRUE(peers.Offer(Host("198.18.0.3"), 101));
    EXPECT_FALSE(peers.MayServe(Host("198.18.0.2"), 0, 100 + period + 1));  // the offer aged
    EXPECT_TRUE(peers.Offer(Host("198.18.0.2"), 100 + period));
    EXPECT_TRUE(peers.MayServe(Host("198.18.0.2"), 0, 100 + period));
}

TEST(HostListPeers, OnlyTheFirstHostAskedIsHeardAndOnlyWithinItsWindow)
{
    HostListPeers peers;
    const DWORD window = HostListPeers::kAnswerWindowMs;
    const HostId first = Host("198.18.0.50"), second = Host("198.18.0.51");
    EXPECT_FALSE(peers.WasAsked(first, 0));
    ASSERT_TRUE(peers.Ask(first, 1000));
    EXPECT_FALSE(peers.Ask(second, 1000 + window));
    EXPECT_TRUE(peers.WasAsked(first, 1000 + window));
    EXPECT_FALSE(peers.WasAsked(second, 1000));
    EXPECT_FALSE(peers.WasAsked(first, 1000 + window + 1));
    EXPECT_TRUE(peers.Ask(first, 9000));  // the rest of its list: a new window
    EXPECT_TRUE(peers.WasAsked(first, 9000 + window));
    // Silent past its window, it gives way to the next that offers.
    EXPECT_TRUE(peers.Ask(second, 9000 + window + 1));
    EXPECT_FALSE(peers.WasAsked(first, 9000 + window + 1));
    peers.CloseRequests();
    EXPECT_FALSE(peers.WasAsked(second, 9000 + window + 1));
    int checked = 0;
    while (peers.MayCheckListedHost() && checked <= HostListPeers::kMaxCheckedHosts) ++checked;
    EXPECT_EQ(checked, HostListPeers::kMaxCheckedHosts);
    peers.CloseRequests();  // a new exchange checks afresh
    EXPECT_TRUE(peers.MayCheckListedHost());
}

}  // namespace
