#pragma once

#include <QString>
#include <QtGlobal>
#include <memory>

// A relay between the program and the test's PostgreSQL server, on a local port of its own, that
// loses connections when told: all at once, or one at the moment its COMMIT passes; and that can
// refuse new connections meanwhile (each is closed as it comes, as a server that is not back yet).
// The program connects to port() instead of the server. The relay runs on a thread of its own, so
// a test blocked in a statement still has its traffic relayed.
class ConnectionCutter
{
public:
    enum class AtCommit {
        Pass,       // commits pass both ways
        LoseAnswer, // the next COMMIT reaches the server; its answer is lost with the connection
        LoseCommit, // the next COMMIT never reaches the server; the connection ends instead
    };

    explicit ConnectionCutter(quint16 serverPort);
    ~ConnectionCutter();
    ConnectionCutter(const ConnectionCutter&) = delete;
    ConnectionCutter& operator=(const ConnectionCutter&) = delete;

    // 0 when the relay could not listen.
    quint16 port() const;
    void setRefusing(bool refusing);
    // For the next COMMIT of any connection; back to Pass once it has happened. thenRefuse: new
    // connections are refused from that moment on (the server away right after it).
    void cutAtCommit(AtCommit what, bool thenRefuse = false);
    // Ends every connection relayed now.
    void cutAll();
    // Connections ended by the relay so far (at a commit or by cutAll).
    int cuts() const;

private:
    struct State;
    std::unique_ptr<State> m;
};
