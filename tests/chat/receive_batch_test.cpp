#include "chat/receive_batch.h"

#include <gtest/gtest.h>

namespace {

SharedFileRecord Item(const char* name, DWORD kind)
{
    SharedFileRecord item;
    item.path = name;
    item.attributes = kind;
    return item;
}

// The summary's figures: the batch's bytes, its speed over the time from the first item's start to the
// last one's end, hundredths of a second only below 20 s, and a lone file named.
TEST(ReceiveBatchTest, TheSummaryCountsTheWholeBatchFromItsFirstStart)
{
    ReceiveBatch batch;
    batch.ItemBegan(1000);
    batch.ItemEnded(2500, 2048, 1);
    EXPECT_EQ(batch.FinishedLine(false, Item("a.txt", kItemFile)),
              "文件接收完成。总共大小: 2KB 平均速度:2KB/s 费时:1.50秒  共1个文件:a.txt");
    // A folder is counted, not named, even as the only item.
    EXPECT_EQ(batch.FinishedLine(true, Item("top", kItemFolder)),
              "文件全部接收完成。总共大小: 2KB 平均速度:2KB/s 费时:1.50秒  共1个文件");

    // Later items start no new clock; the last end closes it.
    batch.ItemBegan(4000);
    batch.ItemEnded(9000, 512, 1);
    batch.ItemEnded(26000, 512, 1);
    EXPECT_EQ(batch.FinishedLine(true, Item("c.txt", kItemFile)),
              "文件全部接收完成。总共大小: 3KB 平均速度:122B/s 费时:25秒  共3个文件");

    // Started again: nothing of the last batch counts, and no time is taken as a millisecond.
    batch.Restart();
    batch.ItemBegan(7000);
    batch.ItemEnded(7000, 0, 0);
    EXPECT_EQ(batch.FinishedLine(false, Item("e", kItemFile)), "文件接收完成。总共大小: 0B 平均速度:0B/s 费时:0.00秒  共1个文件:e");
}

// A stopped or failed receive counts the bytes of the removed unfinished file, but only whole files,
// and names the unfinished item unless it is a folder.
TEST(ReceiveBatchTest, AnUnfinishedReceiveCountsItsPartialBytesButOnlyWholeFiles)
{
    ReceiveBatch batch;
    batch.ItemBegan(1000);
    batch.ItemEnded(1500, 100, 1);
    batch.ItemEnded(3000, 0, 0);
    EXPECT_EQ(batch.UnfinishedLine(true, 5000, Item("big.bin", kItemFile)),
              "文件接收已中断。已接收: 5KB 平均速度:3KB/s 费时:2.00秒  共1个完整的文件，未接收完: big.bin");
    EXPECT_EQ(batch.UnfinishedLine(false, 0, Item("top", kItemFolder)),
              "文件接收失败。已接收: 100B 平均速度:50B/s 费时:2.00秒  共1个完整的文件");
}

}  // namespace
