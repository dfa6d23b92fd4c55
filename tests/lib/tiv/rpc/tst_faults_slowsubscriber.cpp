#include <QtTest>

#include "faultpeers.h"
#include "server/rawclient.h"
#include "tiv/rpc/tiv_rpc_configuration_Configuration.h"
#include "tivtest_smallbuffersocket.h"

#include <QtEndian>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace faultpeers;

namespace {

constexpr int waitMs = 30000;
constexpr int publishForMs = 3000;
constexpr int publishEveryMs = 5;
constexpr double MiB = 1024.0 * 1024.0;

using Bytes = Primitive<QByteArray>;

// A value of `size` bytes whose first four carry its sequence number.
QSharedPointer<Bytes> numberedValue(int sequence, int size)
{
    QByteArray bytes(size, '\x33');
    qToBigEndian<qint32>(sequence, bytes.data());
    return QSharedPointer<Bytes>::create(bytes);
}

int sequenceOf(const QByteArray &bytes)
{
    return bytes.size() >= 4 ? qFromBigEndian<qint32>(bytes.constData()) : -1;
}

// The sequence numbers a well-behaved subscriber receives.
class Received
{
public:
    QList<int> sequences;
    void onValue(const Bytes &data, const ClientInfo &, ErrorCode) { sequences << sequenceOf(data.value); }
    QSharedPointer<tiv::rpc::TopicListenerBase> listener()
    {
        return QSharedPointer<tiv::rpc::detail::TopicListener<Received, Bytes>>::create(this, &Received::onValue);
    }
};

// A subscriber on a plain socket with a small receive buffer, which reads only when the test says so: the
// server sees exactly the back-pressure the test makes.
class RawSubscriber
{
public:
    ~RawSubscriber()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    bool connectTo(quint16 port)
    {
        m_fd = tivtest::connectSmallBufferSocket(port);
        return m_fd >= 0;
    }

    /// Greets, reads the greeting and the configuration, and subscribes to the topic of that name.
    bool subscribe(const QString &topic)
    {
        if (!send("TIV_RPC_slowsubscriber"))
            return false;
        while (!m_buffer.contains("\n\r")) {
            if (!receive(4096))
                return false;
        }
        m_buffer.remove(0, m_buffer.indexOf("\n\r") + 2);
        const QByteArray frame = takeFrame();
        tiv::rpc::configuration::Configuration configuration;
        if (frame.size() < 5 || !configuration.load(frame.mid(5)) || !configuration.contains(topic))
            return false;
        m_channel = configuration.id(topic);
        return send(rawclient::registerChannel(m_channel));
    }

    /// Takes at most `count` bytes that have arrived, without waiting; false once the server has closed
    /// the connection and everything it sent has been read.
    bool readSome(int count)
    {
        pollfd ready = {m_fd, POLLIN, 0};
        for (int left = count; left > 0 && ::poll(&ready, 1, 0) > 0;) {
            const int before = m_buffer.size();
            if (!receive(left))
                return false;
            left -= m_buffer.size() - before;
            takeValues();
        }
        return true;
    }

    /// Reads whatever the server still sends until it closes the connection; false when it keeps it open.
    bool readUntilClosed()
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < waitMs) {
            pollfd ready = {m_fd, POLLIN, 0};
            if (::poll(&ready, 1, 100) > 0 && !receive(1 << 20))
                return true;
            takeValues();
        }
        return false;
    }

    int lastSequence() const { return m_lastSequence; }

private:
    bool send(const QByteArray &bytes)
    {
        return ::send(m_fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
    }

    // False at the end of the stream or on an error.
    bool receive(int count)
    {
        QByteArray chunk(count, '\0');
        const ssize_t got = ::recv(m_fd, chunk.data(), size_t(count), 0);
        if (got <= 0)
            return false;
        m_buffer += chunk.left(int(got));
        return true;
    }

    QByteArray takeFrame()
    {
        while (m_buffer.size() < 5 || m_buffer.size() < 5 + int(qFromLittleEndian<quint32>(m_buffer.constData() + 1))) {
            pollfd ready = {m_fd, POLLIN, 0};
            if (::poll(&ready, 1, waitMs) <= 0 || !receive(1 << 16))
                return QByteArray();
        }
        const int length = 5 + int(qFromLittleEndian<quint32>(m_buffer.constData() + 1));
        const QByteArray frame = m_buffer.left(length);
        m_buffer.remove(0, length);
        return frame;
    }

    // Topic frames: channel, info length, info, then the value: a byte array whose first bytes are the number.
    void takeValues()
    {
        while (m_buffer.size() >= 5) {
            const int length = 5 + int(qFromLittleEndian<quint32>(m_buffer.constData() + 1));
            if (m_buffer.size() < length)
                return;
            const quint32 infoLength = qFromLittleEndian<quint32>(m_buffer.constData() + 9);
            m_lastSequence = sequenceOf(m_buffer.mid(13 + int(infoLength) + 4));
            m_buffer.remove(0, length);
        }
    }

    int m_fd = -1;
    quint32 m_channel = 0;
    QByteArray m_buffer;
    int m_lastSequence = -1;
};

// Publishes numbered values of one size at a steady pace, and watches the server's heap meanwhile.
struct Traffic
{
    Client &publisher;
    Client &monitor;
    QString topic;
    int valueSize;
    int published = 0;
    double peakHeap = 0;

    void run(const std::function<void()> &eachTick = [] {})
    {
        QElapsedTimer clock;
        clock.start();
        QTimer publish;
        publish.setInterval(publishEveryMs);
        QObject::connect(&publish, &QTimer::timeout, [&] {
            publisher.publishTopic(topic, numberedValue(published++, valueSize));
            eachTick();
        });
        QTimer watch;
        watch.setInterval(100);
        QObject::connect(&watch, &QTimer::timeout, [&] { peakHeap = std::max(peakHeap, heapOf(monitor)); });
        publish.start();
        watch.start();
        QTest::qWait(publishForMs);
    }
};

} // namespace

// A subscriber that takes its values slowly, or not at all: the server's memory stays bounded for
// latest-value topics, a connection that takes nothing for 1000 ms is closed, and one that keeps taking,
// however slowly, is not.
class tst_FaultsSlowSubscriber : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void stalledSubscriberOfLatestValueTopic();
    void slowReaderOfLatestValueTopic();
    void stalledSubscriberOfEnqueuedTopic();

private:
    ServerProcess m_server;
    std::unique_ptr<Client> m_publisher;
    std::unique_ptr<Client> m_monitor;
    double m_baseline = 0;
};

void tst_FaultsSlowSubscriber::init()
{
    QVERIFY(m_server.start());
    m_publisher = newClient(Transport::Tcp, m_server.port(), QStringLiteral("publisher"));
    m_monitor = newClient(Transport::Tcp, m_server.port(), QStringLiteral("monitor"));
    QVERIFY(connectClient(*m_publisher));
    QVERIFY(connectClient(*m_monitor));
    m_baseline = heapOf(*m_monitor);
    QVERIFY(m_baseline > 0);
}

void tst_FaultsSlowSubscriber::cleanup()
{
    m_publisher.reset();
    m_monitor.reset();
    m_server.kill();
}

void tst_FaultsSlowSubscriber::stalledSubscriberOfLatestValueTopic()
{
    RawSubscriber stalled;
    QVERIFY(stalled.connectTo(m_server.port()));
    QVERIFY(stalled.subscribe(QStringLiteral("latest")));
    Received healthy;
    m_monitor->registerTopicListener(QStringLiteral("latest"), healthy.listener());
    QVERIFY(echoes(*m_monitor, "settled"));

    // 600 values of 256 KiB, 150 MiB in all, for a subscriber that reads nothing.
    Traffic traffic{*m_publisher, *m_monitor, QStringLiteral("latest"), 256 * 1024};
    traffic.run();

    QVERIFY2(traffic.peakHeap < m_baseline + 16 * MiB, qPrintable(QString::number(traffic.peakHeap - m_baseline)));
    QVERIFY2(stalled.readUntilClosed(), "the stalled subscriber is still connected");
    QTRY_COMPARE_WITH_TIMEOUT(healthy.sequences.isEmpty() ? -1 : healthy.sequences.last(), traffic.published - 1, waitMs);
}

void tst_FaultsSlowSubscriber::slowReaderOfLatestValueTopic()
{
    RawSubscriber slow;
    QVERIFY(slow.connectTo(m_server.port()));
    QVERIFY(slow.subscribe(QStringLiteral("latest")));
    QVERIFY(echoes(*m_publisher, "settled"));

    // It takes 1 KiB at every value published, some 100 KiB a second (a poor wireless link): far less than the
    // 50 MiB a second published, and less than one value a second, but it keeps taking.
    Traffic traffic{*m_publisher, *m_monitor, QStringLiteral("latest"), 256 * 1024};
    bool open = true;
    traffic.run([&] { open = open && slow.readSome(1024); });

    QVERIFY2(open, "the slow reader was disconnected");
    QVERIFY2(traffic.peakHeap < m_baseline + 16 * MiB, qPrintable(QString::number(traffic.peakHeap - m_baseline)));
    // The newest value reaches it in the end.
    QTRY_VERIFY_WITH_TIMEOUT((open = open && slow.readSome(1 << 20), slow.lastSequence() == traffic.published - 1 || !open),
                             waitMs);
    QVERIFY2(open, "the slow reader was disconnected");
}

void tst_FaultsSlowSubscriber::stalledSubscriberOfEnqueuedTopic()
{
    RawSubscriber stalled;
    QVERIFY(stalled.connectTo(m_server.port()));
    QVERIFY(stalled.subscribe(QStringLiteral("values")));
    Received healthy;
    m_monitor->registerTopicListener(QStringLiteral("values"), healthy.listener());
    QVERIFY(echoes(*m_monitor, "settled"));

    // Every value waits for the stalled subscriber until the server gives up on it after 1000 ms.
    Traffic traffic{*m_publisher, *m_monitor, QStringLiteral("values"), 64 * 1024};
    traffic.run();

    QVERIFY2(traffic.peakHeap < m_baseline + 96 * MiB, qPrintable(QString::number(traffic.peakHeap - m_baseline)));
    QVERIFY2(stalled.readUntilClosed(), "the stalled subscriber is still connected");
    QTRY_VERIFY_WITH_TIMEOUT(heapOf(*m_monitor) < m_baseline + 8 * MiB, waitMs);
    QTRY_COMPARE_WITH_TIMEOUT(healthy.sequences.size(), traffic.published, waitMs);
    for (int i = 0; i < healthy.sequences.size(); ++i)
        QCOMPARE(healthy.sequences.at(i), i);
}

QTEST_GUILESS_MAIN(tst_FaultsSlowSubscriber)
#include "tst_faults_slowsubscriber.moc"
