// One running program per user: a second start hands its first argument to the running
// one over a local socket, waits until that instance has handled it, and ends.
#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;
class QLockFile;

class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString& name = defaultName(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process is the first instance and now listens for hand-overs.
    bool claim();
    // Sends the argument to the running instance and waits (at most timeoutMs) until it
    // has run the hand-over. An empty argument sends nothing. True when it was handled.
    bool handOver(const QString& argument, int timeoutMs = 30000) const;

    static QString defaultName();

signals:
    // Emitted in the first instance for each hand-over; the sender is released when the
    // connected slots have returned.
    void fileHandedOver(const QString& path);

private:
    void onNewConnection();

    QString name_;
    QLocalServer* server_ = nullptr;
    std::unique_ptr<QLockFile> lock_;
};
