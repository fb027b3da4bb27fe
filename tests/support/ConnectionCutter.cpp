/*
 * Relays TCP connections from a loopback port to a server port and can cut a connection when the
 * client sends the commit message, either before forwarding it or by dropping the server's answer.
 * Sockets, the listener and every slot live on a dedicated thread. The test thread changes
 * behaviour through atomics, or runs endAll there through blocking invocations. The constructor
 * starts the thread and listens; the destructor ends all pairs on that thread, then stops it.
 */
#include "ConnectionCutter.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <atomic>
#include <list>

namespace {

// The simple-protocol message the driver sends to commit: 'Q', its length (4 + 7), "COMMIT\0".
const QByteArray kCommit("Q\0\0\0\x0b" "COMMIT\0", 12);

struct Pair
{
    QTcpSocket* client = nullptr;
    QTcpSocket* server = nullptr;
    QByteArray tail;           // the client's last bytes, for a message split between two reads
    bool loseAnswer = false;   // the next bytes from the server end the connection instead
};

} // namespace

// Lives on its own thread: the server, the sockets and every slot run there.
struct ConnectionCutter::State : QObject
{
    QThread thread;
    QTcpServer* listener = nullptr;
    // serverPort is the real server each pair connects to; port is the relay's own listening port,
    // still 0 when listening failed.
    quint16 serverPort = 0;
    quint16 port = 0;
    std::atomic<bool> refusing{false};
    std::atomic<int> atCommit{int(AtCommit::Pass)};
    std::atomic<bool> refuseAfterCut{false};
    std::atomic<int> cuts{0};
    // A std::list keeps each pair's address stable while others are erased, which the lambdas
    // capturing Pair* rely on.
    std::list<Pair> pairs;

    void listen()
    {
        listener = new QTcpServer(this);
        if (listener->listen(QHostAddress::LocalHost, 0))
            port = listener->serverPort();
        QObject::connect(listener, &QTcpServer::newConnection, this, [this] { accept(); });
    }

    void accept()
    {
        while (QTcpSocket* client = listener->nextPendingConnection()) {
            if (refusing) {
                client->abort();
                client->deleteLater();
                continue;
            }
            auto* server = new QTcpSocket(this);
            // The relay thread blocks here for up to 5 seconds, stalling traffic of the other
            // pairs meanwhile.
            server->connectToHost(QHostAddress::LocalHost, serverPort);
            if (!server->waitForConnected(5000)) {
                client->abort();
                client->deleteLater();
                server->deleteLater();
                continue;
            }
            pairs.push_back(Pair{client, server, {}, false});
            Pair* p = &pairs.back();
            QObject::connect(client, &QTcpSocket::readyRead, this, [this, p] { fromClient(p); });
            QObject::connect(server, &QTcpSocket::readyRead, this, [this, p] { fromServer(p); });
            QObject::connect(client, &QTcpSocket::disconnected, this, [this, p] { end(p, false); });
            QObject::connect(server, &QTcpSocket::disconnected, this, [this, p] { end(p, false); });
            // Bytes may have arrived before readyRead was connected, so they are relayed now.
            if (client->bytesAvailable() > 0)
                fromClient(p);
        }
    }

    void fromClient(Pair* p)
    {
        const QByteArray data = p->client->readAll();
        const QByteArray seen = p->tail + data;
        // The tail keeps the last 11 bytes, one fewer than the 12-byte message. The tail alone can
        // never contain a whole commit, so a commit is matched only once new data completes it.
        p->tail = seen.right(kCommit.size() - 1);
        const auto what = AtCommit(atCommit.load());
        if (what != AtCommit::Pass && seen.contains(kCommit)) {
            // The cut mode is one-shot: the first commit seen on any pair resets it to Pass.
            atCommit = int(AtCommit::Pass);
            if (refuseAfterCut)
                refusing = true;
            if (what == AtCommit::LoseCommit) {
                end(p, true);
                return;
            }
            p->loseAnswer = true;
        }
        p->server->write(data);
    }

    void fromServer(Pair* p)
    {
        const QByteArray data = p->server->readAll();
        if (p->loseAnswer) {
            end(p, true);
            return;
        }
        p->client->write(data);
    }

    // Both disconnected signals and a cut may end the same pair, so a pair already erased is
    // silently ignored; only cuts are counted.
    void end(Pair* p, bool cut)
    {
        for (auto it = pairs.begin(); it != pairs.end(); ++it) {
            if (&*it != p)
                continue;
            if (cut)
                ++cuts;
            for (QTcpSocket* s : {it->client, it->server}) {
                // Disconnecting this object's slots before abort keeps abort's own disconnected
                // signal from re-entering end.
                s->disconnect(this);
                s->abort();
                s->deleteLater();
            }
            pairs.erase(it);
            return;
        }
    }

    void endAll()
    {
        while (!pairs.empty())
            end(&pairs.front(), true);
    }
};

ConnectionCutter::ConnectionCutter(quint16 serverPort) : m(std::make_unique<State>())
{
    m->serverPort = serverPort;
    // The state moves before the thread starts so its slots run there. The blocking invoke makes
    // port() valid when the constructor returns.
    m->moveToThread(&m->thread);
    m->thread.start();
    QMetaObject::invokeMethod(m.get(), [this] { m->listen(); }, Qt::BlockingQueuedConnection);
}

ConnectionCutter::~ConnectionCutter()
{
    // Everything of the relay ends on its thread; the state itself goes back to this one.
    QThread* owner = QThread::currentThread();
    QMetaObject::invokeMethod(
        m.get(),
        [this, owner] {
            m->endAll();
            delete m->listener;
            m->listener = nullptr;
            // Moving back to the calling thread lets the unique_ptr delete the state there after
            // its thread has stopped.
            m->moveToThread(owner);
        },
        Qt::BlockingQueuedConnection);
    m->thread.quit();
    m->thread.wait();
}

quint16 ConnectionCutter::port() const
{
    return m->port;
}

void ConnectionCutter::setRefusing(bool refusing)
{
    m->refusing = refusing;
}

void ConnectionCutter::cutAtCommit(AtCommit what, bool thenRefuse)
{
    // The flag is stored before the mode, so the relay thread never sees the new mode with the
    // previous flag.
    m->refuseAfterCut = thenRefuse;
    m->atCommit = int(what);
}

void ConnectionCutter::cutAll()
{
    QMetaObject::invokeMethod(m.get(), [this] { m->endAll(); }, Qt::BlockingQueuedConnection);
}

int ConnectionCutter::cuts() const
{
    return m->cuts.load();
}
