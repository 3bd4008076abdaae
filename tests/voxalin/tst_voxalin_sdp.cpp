// Text edits of session descriptions: header-extension removal and
// encryption, the VP9 preference and the SSRC lookup.
#include <QFile>
#include <QTest>

#include <string>

#include "voxalin/src/sdp_rewrite.h"

using namespace crv::voxalin;

namespace {

// Feeds session descriptions to mungeSdp, preferVp9 and findSsrcInSdp and compares the results
// exactly, line endings included. Small tables cover one rule per row, and a recorded offer read
// from disk shows that the rules hold together on a full text. For that offer the expected result
// of mungeSdp is worked out again here, line by line. The encryption prefix ends in a blank, so it
// can be put directly before an extension URN.
const char* kEncrypt = "urn:ietf:params:rtp-hdrext:encrypt ";

// Opened without text mode, so CRLF endings arrive as stored. If the file can't be opened the
// result is empty, and the tests that use it check for content first.
std::string realOffer()
{
    QFile file(QStringLiteral(BRIVOLA_SOURCE_DIR "/tests/voxalin/data/offer.sdp"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
}

// Splits at LF and leaves the CR on each line, so comparisons still see the kind of ending:
// "a\r\nb\r\n" gives "a\r" and "b\r". A final LF adds no empty entry, while empty lines in between
// are kept.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

}  // namespace

class TestVoxalinSdp : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void munge_data();
    void munge();
    void mungeRealOffer();
    void preferVp9_data();
    void preferVp9();
    void preferVp9RealOffer();
    void findSsrc_data();
    void findSsrc();
};

void TestVoxalinSdp::munge_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("removeExperimental");
    QTest::addColumn<bool>("encrypt");
    QTest::addColumn<bool>("isOffer");
    QTest::addColumn<QString>("expected");

    const QString audioLevel = "a=extmap:1 urn:ietf:params:rtp-hdrext:ssrc-audio-level";
    const QString absSendTime =
        "a=extmap:2 http://www.webrtc.org/experiments/rtp-hdrext/abs-send-time";
    const QString twcc =
        "a=extmap:3 http://www.ietf.org/id/draft-holmer-rmcat-transport-wide-cc-extensions-01";
    // Held as a QString so that the literals around it can be joined with +.
    const QString enc = kEncrypt;

    QTest::newRow("offer: experimental removed, rest encrypted")
        << "m=audio 9 RTP 111\r\n" + audioLevel + "\r\n" + absSendTime + "\r\n" + twcc + "\r\n"
        << true << true << true
        << "m=audio 9 RTP 111\r\na=extmap:1 " + enc +
               "urn:ietf:params:rtp-hdrext:ssrc-audio-level\r\n";
    // Encryption is switched on in this row but applies to offers only; removal works for answers
    // too.
    QTest::newRow("answer: extmap lines untouched") << audioLevel + "\r\n" + absSendTime + "\r\n"
                                                    << true << true << false << audioLevel + "\r\n";
    QTest::newRow("removal off keeps experimental lines")
        << absSendTime + "\n" + twcc + "\n"
        << false << false << true << absSendTime + "\n" + twcc + "\n";
    // Order matters for a URN listed both ways. A plain line before the encrypted one is kept and
    // encrypted, so both stay.
    QTest::newRow("plain then encrypted: both encrypted")
        << "a=extmap:1 urn:x:y\r\na=extmap:5 " + enc + "urn:x:y\r\n"
        << true << true << true
        << "a=extmap:1 " + enc + "urn:x:y\r\na=extmap:5 " + enc + "urn:x:y\r\n";
    // Here the encrypted form has already been seen, so the later plain line for urn:x:y is
    // dropped, while urn:z has no such twin and is encrypted.
    QTest::newRow("encrypted then plain: plain dropped")
        << "a=extmap:5 " + enc + "urn:x:y\r\na=extmap:1 urn:x:y\r\na=extmap:2 urn:z\r\n"
        << true << true << true
        << "a=extmap:5 " + enc + "urn:x:y\r\na=extmap:2 " + enc + "urn:z\r\n";
    // All text after the blank counts: "urn:x:y extra" is not the same as "urn:x:y", so the line
    // is kept and encrypted.
    QTest::newRow("encryption set is per call and per text")
        << "a=extmap:5 " + enc + "urn:x:y\na=extmap:1 urn:x:y extra\n"
        << true << true << true
        << "a=extmap:5 " + enc + "urn:x:y\na=extmap:1 " + enc + "urn:x:y extra\n";
    // The prefix goes in after the first blank, which leaves the id and its direction together.
    QTest::newRow("direction suffix stays before the urn")
        << "a=extmap:2/sendonly urn:3gpp:video-orientation\r\n"
        << true << true << true << "a=extmap:2/sendonly " + enc + "urn:3gpp:video-orientation\r\n";
    QTest::newRow("extmap-allow-mixed never changed")
        << "a=extmap-allow-mixed\r\na=extmap:4 urn:mid\r\n"
        << true << true << true << "a=extmap-allow-mixed\r\na=extmap:4 " + enc + "urn:mid\r\n";
    // Without a blank there is no URN to prefix, so the line passes through.
    QTest::newRow("extmap without a blank is kept") << "a=extmap:9\n"
                                                    << true << true << true << "a=extmap:9\n";
    // The rewrite works line by line: empty lines vanish, and the last line gets an LF even if the
    // input had none.
    QTest::newRow("LF endings, empty lines dropped, last line ended")
        << "v=0\n\n\no=- 1 2 IN IP4 127.0.0.1\ns=-" << true << true << true
        << "v=0\no=- 1 2 IN IP4 127.0.0.1\ns=-\n";
    QTest::newRow("CRLF kept, both switches off")
        << "v=0\r\na=extmap:1 urn:x\r\n"
        << false << false << true << "v=0\r\na=extmap:1 urn:x\r\n";
    QTest::newRow("empty text") << "" << true << true << true << "";
}

void TestVoxalinSdp::munge()
{
    QFETCH(QString, input);
    QFETCH(bool, removeExperimental);
    QFETCH(bool, encrypt);
    QFETCH(bool, isOffer);
    QFETCH(QString, expected);
    RtcConnectionOptions options;
    options.sdpRemoveExperimentalExtensions = removeExperimental;
    options.sdpOfferAddRtpHdrextEncrypt = encrypt;
    QCOMPARE(QString::fromStdString(mungeSdp(input.toStdString(), options, isOffer)), expected);
}

void TestVoxalinSdp::mungeRealOffer()
{
    const std::string offer = realOffer();
    QVERIFY(offer.find("\r\n") != std::string::npos);
    QVERIFY(offer.find("http://www.webrtc.org/experiments/rtp-hdrext/") != std::string::npos);
    // Left at its defaults on purpose: the expected text below holds only if removal and
    // encryption are both on by default.
    RtcConnectionOptions options;
    const std::string munged = mungeSdp(offer, options, true);

    std::vector<std::string> expected;
    for (const std::string& line : lines(offer)) {
        if (line.find("http://www.webrtc.org/experiments/rtp-hdrext/") != std::string::npos ||
            line.find("draft-holmer-rmcat-transport-wide-cc-extensions-") != std::string::npos)
            continue;
        // Only lines starting with "a=extmap:" are changed, so a=extmap-allow-mixed falls through.
        // The sample must hold no encrypted extension of its own, or this step would prefix it
        // twice.
        std::string kept = line;
        if (kept.rfind("a=extmap:", 0) == 0)
            kept.insert(kept.find(' ') + 1, kEncrypt);
        expected.push_back(kept);
    }
    const std::vector<std::string> got = lines(munged);
    QCOMPARE(got, expected);
    // Each line still carries its CR, so the CRLF endings of the offer came through the rewrite.
    for (const std::string& line : got)
        QVERIFY2(line.ends_with('\r'), line.c_str());
    QVERIFY(munged.find("a=extmap-allow-mixed\r\n") != std::string::npos);

    // The same offer as an answer only loses the experimental lines.
    const std::string answer = mungeSdp(offer, options, false);
    QVERIFY(answer.find(kEncrypt) == std::string::npos);
    QVERIFY(answer.find("a=extmap:1 urn:ietf:params:rtp-hdrext:ssrc-audio-level\r\n") !=
            std::string::npos);
}

void TestVoxalinSdp::preferVp9_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    // Only the first VP8 and the first VP9 trade names. Payload 96, listed first, becomes VP9, and
    // the second VP9 entry at 100 stays as it was.
    QTest::newRow("VP8 first: names swapped")
        << "a=rtpmap:96 VP8/90000\na=rtpmap:98 VP9/90000\na=rtpmap:100 VP9/90000\n"
        << "a=rtpmap:96 VP9/90000\na=rtpmap:98 VP8/90000\na=rtpmap:100 VP9/90000\n";
    QTest::newRow("VP9 first: unchanged") << "a=rtpmap:98 VP9/90000\r\na=rtpmap:96 VP8/90000\r\n"
                                          << "a=rtpmap:98 VP9/90000\r\na=rtpmap:96 VP8/90000\r\n";
    QTest::newRow("no VP8: unchanged") << "a=rtpmap:98 VP9/90000\n"
                                       << "a=rtpmap:98 VP9/90000\n";
    QTest::newRow("no VP9: unchanged") << "a=rtpmap:96 VP8/90000\n"
                                       << "a=rtpmap:96 VP8/90000\n";
    // The names are found anywhere in the text, with no need for an rtpmap line, and nothing is
    // appended.
    QTest::newRow("no trailing newline added") << "VP8/90000 VP9/90000"
                                               << "VP9/90000 VP8/90000";
}

void TestVoxalinSdp::preferVp9()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    // The full name is needed because the test slot is also called preferVp9 and would be found
    // first inside this class.
    const std::string once = crv::voxalin::preferVp9(input.toStdString());
    QCOMPARE(QString::fromStdString(once), expected);
    // A text that already prefers VP9 stays as it is.
    QCOMPARE(crv::voxalin::preferVp9(once), once);
}

void TestVoxalinSdp::preferVp9RealOffer()
{
    const std::string offer = realOffer();
    QVERIFY(offer.find("a=rtpmap:96 VP8/90000\r\n") != std::string::npos);
    QVERIFY(offer.find("a=rtpmap:98 VP9/90000\r\n") != std::string::npos);
    const std::string preferred = crv::voxalin::preferVp9(offer);
    // Equal length is checked first, since the loop below reads both texts with the same index.
    QCOMPARE(preferred.size(), offer.size());
    QVERIFY(preferred.find("a=rtpmap:96 VP9/90000\r\n") != std::string::npos);
    QVERIFY(preferred.find("a=rtpmap:98 VP8/90000\r\n") != std::string::npos);
    QVERIFY(preferred.find("a=rtpmap:100 VP9/90000\r\n") != std::string::npos);
    // Only the two names changed: format parameters stay with their numbers.
    size_t differences = 0;
    for (size_t i = 0; i < offer.size(); ++i)
        differences += offer[i] != preferred[i];
    // One 8 became a 9 and one 9 became an 8; everything else is identical byte for byte.
    QCOMPARE(differences, size_t(2));
}

void TestVoxalinSdp::findSsrc_data()
{
    QTest::addColumn<QString>("sdp");
    QTest::addColumn<int>("kind");
    QTest::addColumn<uint>("expected");
    // The audio section lists two sources, and the first one, 1111, is expected. Kind 0 selects
    // audio and kind 1 video.
    const QString both =
        "v=0\r\nm=audio 9 RTP 111\r\na=ssrc:1111 cname:a\r\na=ssrc:1112 msid:x\r\n"
        "m=video 9 RTP 96\r\na=ssrc:2222 cname:a\r\n";
    QTest::newRow("audio") << both << 0 << 1111u;
    QTest::newRow("video") << both << 1 << 2222u;
    // 4294967295 is the largest value 32 bits can hold; one more is refused and gives 0, the
    // result for "not found".
    QTest::newRow("largest value") << "m=video 9\na=ssrc:4294967295 cname:x\n" << 1 << 4294967295u;
    QTest::newRow("too large") << "m=video 9\na=ssrc:4294967296 cname:x\n" << 1 << 0u;
    // Only the first section of the wanted kind is searched, so a source in a later video section
    // is not found.
    QTest::newRow("ssrc only in the second video section")
        << "m=video 9 RTP 96\r\na=mid:1\r\nm=video 9 RTP 96\r\na=ssrc:3333 cname:a\r\n"
        << 1 << 0u;
    QTest::newRow("section ends at the next m line")
        << "m=audio 9\na=mid:0\nm=video 9\na=ssrc:4444 cname:a\n"
        << 0 << 0u;
    // The digits must fill the whole value: 12ab yields 0, not 12.
    QTest::newRow("not a number") << "m=audio 9\na=ssrc:12ab cname:a\n" << 0 << 0u;
    QTest::newRow("no digits") << "m=audio 9\na=ssrc: cname:a\n" << 0 << 0u;
    QTest::newRow("no section of the kind") << "m=audio 9\na=ssrc:5 cname:a\n" << 1 << 0u;
    QTest::newRow("ssrc before any section ignored") << "a=ssrc:7 x\nm=audio 9\n" << 0 << 0u;
    // The group line is passed over and the search goes on to the real entry, 9.
    QTest::newRow("ssrc-group is not ssrc") << "m=video 9\na=ssrc-group:FID 1 2\na=ssrc:9 cname:a\n"
                                            << 1 << 9u;
    QTest::newRow("real offer has none") << QString::fromStdString(realOffer()) << 1 << 0u;
}

void TestVoxalinSdp::findSsrc()
{
    QFETCH(QString, sdp);
    QFETCH(int, kind);
    QFETCH(uint, expected);
    // An unreadable offer file would give an empty text, for which the expected 0 could pass
    // unnoticed.
    QVERIFY(!sdp.isEmpty());
    QCOMPARE(findSsrcInSdp(sdp.toStdString(), kind), uint32_t(expected));
}

QTEST_GUILESS_MAIN(TestVoxalinSdp)
#include "tst_voxalin_sdp.moc"
