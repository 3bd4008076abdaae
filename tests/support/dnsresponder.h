#pragma once

// A UDP DNS responder for A queries: answers every question with the
// configured records (none: an empty answer), and records the names asked.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QStringList>
#include <QUdpSocket>

namespace testsupport {

class DnsResponder {
public:
    DnsResponder()
    {
        QObject::connect(&socket_, &QUdpSocket::readyRead, &socket_, [this] { read(); });
    }

    // Binds a free port of `address`.
    bool listen(const QHostAddress& address) { return socket_.bind(address, 0); }
    quint16 port() const { return socket_.localPort(); }

    // (address, ttl) records of every answer.
    void setRecords(const QList<QPair<QString, quint32>>& records) { records_ = records; }
    QStringList names() const { return names_; }

private:
    void read()
    {
        while (socket_.hasPendingDatagrams()) {
            QHostAddress peer;
            quint16 port = 0;
            QByteArray query(int(socket_.pendingDatagramSize()), '\0');
            socket_.readDatagram(query.data(), query.size(), &peer, &port);
            if (query.size() < 12)
                continue;
            // The question: labels up to the root, then type and class.
            qsizetype at = 12;
            QStringList labels;
            while (at < query.size() && quint8(query[at]) != 0) {
                const int length = quint8(query[at]);
                labels.append(QString::fromLatin1(query.mid(at + 1, length)));
                at += 1 + length;
            }
            const qsizetype questionEnd = at + 5;
            if (questionEnd > query.size())
                continue;
            names_.append(labels.join(QLatin1Char('.')));
            QByteArray reply = query.left(2);
            reply += QByteArray::fromHex("8180");  // response, recursion available
            reply += QByteArray::fromHex("0001");
            reply += char(records_.size() >> 8);
            reply += char(records_.size() & 0xff);
            reply += QByteArray::fromHex("00000000");
            reply += query.mid(12, questionEnd - 12);
            for (const auto& record : records_) {
                const quint32 ip = QHostAddress(record.first).toIPv4Address();
                const quint32 ttl = record.second;
                reply += QByteArray::fromHex("c00c00010001");
                for (int shift = 24; shift >= 0; shift -= 8)
                    reply += char((ttl >> shift) & 0xff);
                reply += QByteArray::fromHex("0004");
                for (int shift = 24; shift >= 0; shift -= 8)
                    reply += char((ip >> shift) & 0xff);
            }
            socket_.writeDatagram(reply, peer, port);
        }
    }

    QUdpSocket socket_;
    QList<QPair<QString, quint32>> records_;
    QStringList names_;
};

}  // namespace testsupport
