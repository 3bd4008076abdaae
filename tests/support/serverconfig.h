#pragma once

// A server configuration as the server sends it, written word by word: every
// nested object, two disabled features, three OAuth entries (full, empty,
// full), two product keys and a file size limit above 2^32. Values differ
// from the client's defaults and from each other, so a field copied into the
// wrong place shows.

#include <QByteArray>
#include <QList>
#include <QtGlobal>

#include <initializer_list>

namespace testsupport {

// The words of a TL string shorter than 254 bytes: the length byte, the
// bytes, zero padding to whole words.
inline QList<quint32> tlStringWords(const QByteArray& bytes)
{
    Q_ASSERT(bytes.size() < 254);
    QByteArray encoded;
    encoded.append(char(bytes.size()));
    encoded.append(bytes);
    while (encoded.size() % 4 != 0)
        encoded.append('\0');
    QList<quint32> out;
    for (qsizetype i = 0; i < encoded.size(); i += 4) {
        quint32 word = 0;
        for (int b = 0; b < 4; ++b)
            word |= quint32(quint8(encoded[i + b])) << (8 * b);
        out.append(word);
    }
    return out;
}

namespace serverconfig {

constexpr quint32 kVector = 0x1cb5c415;
constexpr quint32 kMap = 0x2dc6d526;
constexpr quint32 kTrue = 0x997275b5;

constexpr qint32 kDate = 1700000000;
constexpr qint32 kExpires = 3600;
constexpr quint64 kFileSizeLimit = Q_UINT64_C(5) << 32;

inline const QByteArray kAzureUrl = "https://login.example/authorize";
inline const QByteArray kRavelskoUrl = "https://id.example/auth";
inline const QByteArray kPanelUrl = "https://panel.example/";

inline QList<quint32> words()
{
    QList<quint32> w;
    auto add = [&w](std::initializer_list<quint32> list) {
        for (quint32 word : list)
            w.append(word);
    };
    auto str = [&w](const QByteArray& text) { w.append(tlStringWords(text)); };

    add({0x4d12806e, quint32(kDate), quint32(kExpires)});
    // disabledFeatures
    add({kVector, 2, 0xfdf9c179});
    str("calls");
    str("switched off");
    add({0xfdf9c179});
    str("bots");
    str("");
    add({quint32(kFileSizeLimit), quint32(kFileSizeLimit >> 32)});
    // protocolConfig: testMode, thisDc, sessionExpireTimeout, one data
    // centre with one plain endpoint, maxPacketLength
    add({0xa49f5ebd, kTrue, 4, 86400, 0xd4751865, kVector, 1, 0xf7f6f9eb, 1, kVector, 1,
         0x5039aa4f});
    str("ab");
    add({443, 2097152});
    add({0xb9415a82, 31, 46});                                        // callConfig
    add({0x4cdd8773, 7});                                             // botConfig
    add({0xf3368950, 6});                                             // authCodeConfig
    add({0x9e4e9f77, 2, 201, 9});                                     // organizationConfig
    add({0xeea8046b, 4, 33});                                         // aliasConfig
    add({0x5515726d, 101, 2, 102, 3, 103, 104, 105, 106, 107, 150});  // userConfig
    // conversationConfig
    add({0xde4b7d7b, 50, 11, 202, 1, 6, 4000, 172800, 2000, 100000, 300, 9, 4, 12});
    add({0x497e2ef6, 25});                        // gifConfig
    add({0xbcbe4de1, 40, 7200, 12, 0xfe776461});  // conferenceCallsConfig, Janus
    add({0x362e0614, 8});                         // authConfig
    add({0xbea8a13e, 64});                        // contactConfig
    // oauthClientConfig: Azure, empty, the customer firm's
    add({kVector, 3, 0xcc03fa30});
    str("client-1");
    str("user.read");
    str(kAzureUrl);
    str("code");
    str("brivola://oauth");
    add({0xf6e28d0a, 0x458f4eb6, 0xcc03fa30});
    str("client-2");
    str("profile");
    str(kRavelskoUrl);
    str("code");
    str("");
    add({0xbe0f1bfe});
    // productConfig, in key order
    add({kMap, 2});
    str("other-key");
    str("1");
    str("varelin-base-url");
    str(kPanelUrl);
    return w;
}

}  // namespace serverconfig
}  // namespace testsupport
