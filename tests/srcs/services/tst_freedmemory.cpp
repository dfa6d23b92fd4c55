/*
 * Checks that memory freed in scattered pieces goes back to the system on request. It fills many
 * small blocks, frees all but a few, and compares the resident size before and after
 * FreedMemory::returnSoon().
 */
#include "FreedMemory.h"

#include <QFile>
#include <QSignalSpy>
#include <QtTest>

#include <unistd.h>

#include <memory>
#include <vector>

namespace {
qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    // The second field of statm counts resident pages; -1 stands for an unreadable file.
    return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) : -1;
}
} // namespace

class TestFreedMemory : public QObject
{
    Q_OBJECT

private slots:
    void returnsWhatWasFreedBetweenObjectsThatStay();
};

// Objects of a large document freed between ones that stay: the allocator keeps their pages until asked.
void TestFreedMemory::returnsWhatWasFreedBetweenObjectsThatStay()
{
    constexpr qint64 megabyte = 1024 * 1024;
    constexpr int blockSize = 512;
    constexpr int blocks = 400000;
    std::vector<std::unique_ptr<char[]>> made;
    made.reserve(blocks);
    for (int i = 0; i < blocks; ++i) {
        made.emplace_back(new char[blockSize]);
        // Writing to the block makes its pages resident.
        memset(made.back().get(), i, blockSize);
    }
    const qint64 whileHeld = residentBytes();
    std::vector<std::unique_ptr<char[]>> staying;
    // One block in 64 stays, one per 32 KiB, so 6250 scattered blocks hold the heap open.
    for (int i = 0; i < blocks; i += 64)
        staying.push_back(std::move(made[i]));
    made.clear();
    made.shrink_to_fit();
    const qint64 afterFree = residentBytes();
    QVERIFY2(afterFree > whileHeld - 50 * megabyte, "the allocator gave the holes back by itself: nothing to show");

    // The spy must exist before the request, or the signal could be missed.
    QSignalSpy returned(&FreedMemory::instance(), &FreedMemory::returned);
    FreedMemory::returnSoon();
    QVERIFY(returned.wait(10000));
    QVERIFY2(residentBytes() < afterFree - 100 * megabyte,
             qPrintable(QStringLiteral("%1 MB resident after the return, %2 MB before")
                            .arg(residentBytes() / megabyte)
                            .arg(afterFree / megabyte)));
}

QTEST_GUILESS_MAIN(TestFreedMemory)
#include "tst_freedmemory.moc"
