// Finding links, e-mail addresses, mentions, hashtags, bot commands and code
// in message texts.
#include <QtTest>

#include <zlib.h>

#include "app/core/hashing.h"
#include "gui/text/textentities.h"

using crv::gui::TextEntities;
using crv::gui::TextEntity;
using crv::gui::TextEntityKind;
using crv::gui::TextParseFlag;

namespace {

// Each set below keeps Links and adds one kind, so a row shows how that kind behaves next to links
// without the others interfering. Multiline is set in kInput alone.
const int kAll = TextParseFlag::Links | TextParseFlag::Mentions | TextParseFlag::Hashtags |
                 TextParseFlag::BotCommands | TextParseFlag::Mono;
const int kMono = TextParseFlag::Links | TextParseFlag::Mono;
const int kMentions = TextParseFlag::Links | TextParseFlag::Mentions;
const int kHashtags = TextParseFlag::Links | TextParseFlag::Hashtags;
const int kBots = TextParseFlag::Links | TextParseFlag::BotCommands;
// What the message input passes.
const int kInput = TextParseFlag::Multiline | TextParseFlag::Links;

// The switch has no default, so a compiler can warn when a new kind is not handled. The "?" is
// reached just for a value outside the listed kinds and makes the comparison in find() fail
// visibly.
const char* kindName(TextEntityKind kind)
{
    switch (kind) {
        case TextEntityKind::Url:
            return "url";
        case TextEntityKind::CustomUrl:
            return "custom";
        case TextEntityKind::Email:
            return "email";
        case TextEntityKind::Hashtag:
            return "hashtag";
        case TextEntityKind::Mention:
            return "mention";
        case TextEntityKind::BotCommand:
            return "bot";
        case TextEntityKind::Bold:
            return "bold";
        case TextEntityKind::Italic:
            return "italic";
        case TextEntityKind::Code:
            return "code";
        case TextEntityKind::Pre:
            return "pre";
    }
    return "?";
}

// "kind offset length" per entity, joined with "; ".
QString describe(const TextEntities& entities)
{
    QStringList parts;
    for (const TextEntity& e : entities) {
        parts << QStringLiteral("%1 %2 %3")
                     .arg(QLatin1String(kindName(e.kind)))
                     .arg(e.offset)
                     .arg(e.length);
        // Data is marked but not printed. No row of find_data() expects the mark, so each of them
        // also requires that its entities carry no data.
        if (!e.data.isEmpty())
            parts.last() += QStringLiteral(" data");
    }
    return parts.join(QStringLiteral("; "));
}

QString units(std::initializer_list<char16_t> list)
{
    QString text;
    for (const char16_t u : list)
        text.append(QChar(u));
    return text;
}

// A link region: opened by link 1, closed by link 0.
QString linkRegion(const QString& inside)
{
    // Each command takes 4 units, so text inside the region starts at offset 4, and text after it
    // starts at 8 plus the length of the inside.
    return units({0x10, 7, 1, 0x10}) + inside + units({0x10, 7, 0, 0x10});
}

// An independent reference for linkSetHash(): the CRC runs over the UTF-16 units, low byte first
// whatever the byte order of the machine. The letter a goes in as 61 00, and U+0440 as 40 04.
quint32 zlibCrc(const QString& text)
{
    QByteArray bytes;
    for (const QChar ch : text) {
        bytes.append(char(ch.unicode() & 0xFF));
        bytes.append(char(ch.unicode() >> 8));
    }
    return quint32(
        ::crc32(0L, reinterpret_cast<const Bytef*>(bytes.constData()), uInt(bytes.size())));
}

}  // namespace

// Most checks are tables of text and expected entities run through find(). The rest cover speed,
// the hashed link sets, the CRC and the shared expressions.
class TestTextEntities : public QObject {
    Q_OBJECT

private slots:
    void find_data()
    {
        // Offsets and lengths in the expected entities count UTF-16 units of the text after the
        // call, which matters in the rows where code marks are removed.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("flags");
        QTest::addColumn<bool>("rich");
        QTest::addColumn<QString>("entities");
        // Because empty stands for unchanged, a row cannot express that a non-empty text should
        // become empty.
        QTest::addColumn<QString>("rewritten");  // empty: unchanged

        // Nothing to find.
        QTest::newRow("empty") << QString() << kAll << false << ""
                               << "";
        QTest::newRow("plain words") << "hello there, friend." << kAll << false << ""
                                     << "";
        // A lone backtick opens nothing and stays in the text.
        QTest::newRow("code without closing") << "a `b and c" << kAll << false << ""
                                              << "";

        // Full stops and commas after a host.
        QTest::newRow("final full stop") << "see example.com." << kInput << false << "url 4 11"
                                         << "";
        QTest::newRow("comma and space") << "example.com, next" << kInput << false << "url 0 11"
                                         << "";
        // A comma ends a link when a space follows, as in the row above. With a letter right
        // behind it the host is dropped altogether, not cut at the comma.
        QTest::newRow("comma and letter") << "example.com,next" << kInput << false << ""
                                          << "";
        // Punctuation at the very end is left out of the link: 11 units of host and 2 of "/a" give
        // 13, without the "?!".
        QTest::newRow("path with final question mark")
            << "try example.com/a?!" << kInput << false << "url 4 13"
            << "";
        // The full stop is kept here because a letter follows it: 11 units of host and 6 of query
        // give 17.
        QTest::newRow("query goes on") << "example.com?a=1.b" << kInput << false << "url 0 17"
                                       << "";
        // After a host a colon has to introduce a port number. Compare the port row below, where
        // ":8080" becomes part of the link.
        QTest::newRow("colon before a letter") << "example.com:x" << kInput << false << ""
                                               << "";

        // Schemes and top-level domains.
        QTest::newRow("unlisted domain") << "example.zzz" << kInput << false << ""
                                         << "";
        // A written scheme lifts the need for a listed top-level domain: the same host without
        // one, in the row above, is no link.
        QTest::newRow("unlisted domain with scheme")
            << "go http://example.zzz now" << kInput << false << "url 3 18"
            << "";
        // Capitals in the scheme and the domain must not hide a link, although the link sets hold
        // lower-case entries.
        QTest::newRow("scheme in capitals")
            << "HTTPS://Example.COM/x" << kInput << false << "url 0 21"
            << "";
        // The host alone would be a link, but an unlisted scheme in front of it rejects the whole
        // candidate.
        QTest::newRow("unlisted scheme") << "abc://example.com" << kInput << false << ""
                                         << "";
        QTest::newRow("own scheme") << "corvo://join.me" << kInput << false << "url 0 15"
                                    << "";
        QTest::newRow("port") << "example.com:8080/x" << kInput << false << "url 0 18"
                              << "";
        // Six letters, a full stop and two letters are 9 UTF-16 units, though the literal spells
        // them with 17 UTF-8 bytes. An offset counted in bytes would fail here.
        QTest::newRow("cyrillic domain") << QString::fromUtf8(
                                                "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xBC\xD0\xB5\xD1\x80."
                                                "\xD1\x80\xD1\x84")
                                         << kInput << false << "url 0 9"
                                         << "";
        // The character before a host counts too: directly after an equals sign nothing is linked.
        QTest::newRow("after an equals sign") << "a=example.com" << kInput << false << ""
                                              << "";
        // The search goes on after a match, and the second offset is still measured from the start
        // of the text: 5 units and a space give 6.
        QTest::newRow("two links") << "a.com b.org" << kInput << false << "url 0 5; url 6 5"
                                   << "";

        // Brackets.
        QTest::newRow("balanced pair in path")
            << "(see example.com/wiki/A_(b))" << kInput << false << "url 5 22"
            << "";
        QTest::newRow("mismatched bracket")
            << "http://example.com/(a]" << kInput << false << "url 0 19"
            << "";
        // A closing bracket with no opener inside the link ends it, even though a letter follows.
        // This also keeps the outer bracket out of the link two rows above.
        QTest::newRow("closing without opener")
            << "example.com/a)b" << kInput << false << "url 0 13"
            << "";

        // E-mail addresses.
        QTest::newRow("email") << "mail john.doe@example.com now" << kInput << false << "email 5 20"
                               << "";
        // An address needs no listed top-level domain, unlike a bare host: 8 units, the at sign
        // and 11 more make 20.
        QTest::newRow("email unlisted domain")
            << "john.doe@example.zzz" << kInput << false << "email 0 20"
            << "";
        // With nothing before the at sign there is no address, and the host after it is found as a
        // plain link at 4.
        QTest::newRow("at sign after a space") << "me @example.com" << kInput << false << "url 4 11"
                                               << "";

        // Mentions.
        QTest::newRow("mention of two letters") << "@ab" << kMentions << false << ""
                                                << "";
        // Three characters after the at sign are the least that count. The length 4 includes the
        // sign itself.
        QTest::newRow("mention of three letters") << "@abc" << kMentions << false << "mention 0 4"
                                                  << "";
        // A comma may stand directly before a mention, while a letter may not, as the last row of
        // this group shows.
        QTest::newRow("mention after comma") << "hi,@abc!" << kMentions << false << "mention 3 4"
                                             << "";
        // The refused mention does not stop the search: the one after it is still found at 6.
        QTest::newRow("mention starting with underscore")
            << "@_abc @abcd" << kMentions << false << "mention 6 5"
            << "";
        // A trailing underscore rejects the mention as a whole; it is not shortened to "@abc".
        QTest::newRow("mention ending with underscore")
            << "@abc_ x @xyz9" << kMentions << false << "mention 8 5"
            << "";
        // A name that is too long is refused, not cut to the longest allowed length.
        QTest::newRow("mention of 33 characters")
            << "@" + QString(33, QLatin1Char('a')) << kMentions << false << ""
            << "";
        // The text would be a mention, but kInput lacks the flag, so it has to stay plain.
        QTest::newRow("mention not asked for") << "@abcd" << kInput << false << ""
                                               << "";
        QTest::newRow("mention after a letter") << "x@abcd" << kMentions << false << ""
                                                << "";

        // Hashtags.
        QTest::newRow("hashtag of one letter") << "#a" << kHashtags << false << ""
                                               << "";
        // Two characters after the sign are the least, one fewer than for mentions.
        QTest::newRow("hashtag of two letters") << "#ab" << kHashtags << false << "hashtag 0 3"
                                                << "";
        QTest::newRow("hashtag after a letter") << "a#ab" << kHashtags << false << ""
                                                << "";
        // Brackets around the tag are allowed and not counted: it starts at 1 and has 4 units, the
        // underscore included.
        QTest::newRow("hashtag with underscore") << "(#a_b)" << kHashtags << false << "hashtag 1 4"
                                                 << "";
        // As with mentions, a tag over the limit yields nothing at all, not a shortened tag.
        QTest::newRow("hashtag of 65 characters")
            << "#" + QString(65, QLatin1Char('a')) << kHashtags << false << ""
            << "";

        // Bot commands.
        QTest::newRow("bot command with bot name")
            << "/start@my_bot1" << kBots << false << "bot 0 14"
            << "";
        // A name after the at sign that is too short is left off, but the command before it
        // survives with its 6 units. Mentions and hashtags of a wrong length are dropped entirely.
        QTest::newRow("bot name too short") << "/start@bot" << kBots << false << "bot 0 6"
                                            << "";
        QTest::newRow("bot command not asked for") << "/start" << kInput << false << ""
                                                   << "";
        // The kinds are recognised by different rules but must come out in one list sorted by
        // offset.
        QTest::newRow("all kinds in order") << "@abcd #tag /cmd example.com" << kAll << false
                                            << "mention 0 5; hashtag 6 4; bot 11 4; url 16 11"
                                            << "";
        // An emoji right after an entity is two UTF-16 units: the entity ends
        // before both.
        QTest::newRow("mention before an emoji")
            << QString::fromUtf8("@david_roth\U0001F600 and @clara_novak\U0001F44D\U0001F3FD")
            << kMentions << false << "mention 0 11; mention 18 12"
            << "";
        // The emoji in front counts as two units, so with the space the tag starts at 3, not 2.
        QTest::newRow("hashtag before an emoji") << QString::fromUtf8("\U0001F389 #topic\U0001F389")
                                                 << kHashtags << false << "hashtag 3 6"
                                                 << "";
        QTest::newRow("bot command before an emoji")
            << QString::fromUtf8("/help\U0001F44D") << kBots << false << "bot 0 5"
            << "";

        // Code.
        QTest::newRow("pre block") << "one ```two``` three" << kMono << false << "pre 4 3"
                                   << "one\ntwo\nthree";
        // Line breaks that already surround the block are used as they are and not doubled, so
        // this gives the same text as the row above.
        QTest::newRow("pre block on its own lines")
            << "one\n```\ntwo\n```\nthree" << kMono << false << "pre 4 3"
            << "one\ntwo\nthree";
        // Spaces between the block and its neighbours are swallowed, and one line break takes
        // their place on each side.
        QTest::newRow("pre block with spaces around")
            << "one  ```two```  three" << kMono << false << "pre 4 3"
            << "one\ntwo\nthree";
        // The fourth backtick on each side counts as part of the mark and not as content. With no
        // text around it, the block gets no line breaks either.
        QTest::newRow("pre block alone") << "````x````" << kMono << false << "pre 0 1"
                                         << "x";
        // The marks are removed from the text, so the offset points at the x itself in "one x
        // two".
        QTest::newRow("inline code") << "one `x` two" << kMono << false << "code 4 1"
                                     << "one x two";
        // Every removed mark shifts what follows. The second span's content starts at 9 in the
        // input and at 6 after three backticks before it are gone.
        QTest::newRow("two code spans") << "`a` and `bc`" << kMono << false << "code 0 1; code 6 2"
                                        << "a and bc";
        // Links found after code must be moved as well: the host is at 4 in the input and at 2
        // once both backticks are removed.
        QTest::newRow("code then link") << "`a` b.com" << kMono << false << "code 0 1; url 2 5"
                                        << "a b.com";
        // Code wins over links: the host is inside the span and gets no entity of its own. The
        // next row shows the same for a block.
        QTest::newRow("link inside code") << "a `example.com` b" << kMono << false << "code 2 11"
                                          << "a example.com b";
        QTest::newRow("link inside pre")
            << "```\nsee example.com\n```" << kMono << false << "pre 0 15"
            << "see example.com";
        // Without the Mono flag the backticks are ordinary characters and must stay in the text.
        QTest::newRow("code not asked for") << "one `x` two" << kInput << false << ""
                                            << "";
        // An opening backtick directly after a letter is not taken as code, so the text keeps both
        // marks.
        QTest::newRow("code after a letter") << "a`x` b" << kMono << false << ""
                                             << "";

        // Rich text.
        QTest::newRow("host in a link region")
            << linkRegion(QStringLiteral("example.com")) << kInput << true << ""
            << "";
        // Closing the region allows links again. Two commands of 4 units, the 4 letters and a
        // space put the host at 13.
        QTest::newRow("host after a link region")
            << linkRegion(QStringLiteral("link")) + " example.com" << kInput << true << "url 13 11"
            << "";
        // The same units with rich set to false are plain characters: they neither hide the host
        // nor disappear, so it is found at 4.
        QTest::newRow("link region in plain text")
            << linkRegion(QStringLiteral("example.com")) << kInput << false << "url 4 11"
            << "";
        // left(5) keeps the opening command and the a but drops the closing one, so the region
        // stays open. The units after it start like a command but lack the closing 0x10. They must
        // not end the region, hence no link for the host.
        QTest::newRow("malformed command after a link region")
            << linkRegion(QStringLiteral("a")).left(5) + units({' ', 0x10, 'A', 'x'}) +
                   " example.com"
            << kAll << true << ""
            << "";

        // A lone surrogate (a pair cut in two) hides nothing around it.
        QTest::newRow("lone high surrogate after a link")
            << QStringLiteral("see example.com ") + units({0xD800}) + QStringLiteral(" end")
            << kInput << false << "url 4 11"
            << "";
        // The lone unit and the space count as one each, which puts the link at 2.
        QTest::newRow("lone low surrogate before a link")
            << units({0xDC00}) + QStringLiteral(" https://example.com/a") << kAll << false
            << "url 2 21"
            << "";
        // The mention ends before the space at 8. Then come the space, the lone unit and another
        // space, so the tag starts at 11.
        QTest::newRow("lone surrogate between mention and hashtag")
            << QStringLiteral("@someone ") + units({0xD83D}) + QStringLiteral(" #tag") << kAll
            << false << "mention 0 8; hashtag 11 4"
            << "";
        // Removing the marks rewrites the text, and the lone unit has to come through that
        // unchanged.
        QTest::newRow("lone surrogate after code")
            << QStringLiteral("`make` ") + units({0xD800}) << kMono << false << "code 0 4"
            << QStringLiteral("make ") + units({0xD800});
        // A whole pair counts as two units, so with the space the host starts at 3.
        QTest::newRow("surrogate pair before a link")
            << units({0xD83D, 0xDE00}) + QStringLiteral(" example.com") << kInput << false
            << "url 3 11"
            << "";
    }

    void find()
    {
        QFETCH(QString, text);
        QFETCH(int, flags);
        QFETCH(bool, rich);
        QFETCH(QString, entities);
        QFETCH(QString, rewritten);
        // findTextEntities() may rewrite the string it is given, so it works on a copy and the
        // fetched text remains for the comparison below.
        QString work = text;
        const TextEntities found = crv::gui::findTextEntities(work, flags, rich);
        QCOMPARE(describe(found), entities);
        QCOMPARE(work, rewritten.isEmpty() ? text : rewritten);
        for (const TextEntity& e : found) {
            QVERIFY(e.offset >= 0 && e.length > 0);
            // Checked against the size after the call: an offset still counted in the original
            // text, with its code marks, could point past the end.
            QVERIFY(e.offset + e.length <= work.size());
        }
    }

    // A pasted text of many lines with links is parsed on every change of the
    // message input: its cost grows with the text, not with the text times
    // the links (which took tens of seconds at this size).
    void longTextWithManyLinks()
    {
        // Built before the timer starts, so only the parsing is measured. Each %1 in the pattern
        // is replaced by the same number with one arg() call.
        QString text;
        for (int i = 0; i < 40000; ++i)
            text +=
                QStringLiteral("Line %1 with https://example.org/p/%1 and more words.\n").arg(i);
        QString work = text;
        QElapsedTimer timer;
        timer.start();
        const TextEntities found = crv::gui::findTextEntities(work, kInput, false);
        // Read straight after the call, so that the comparisons below do not count.
        const qint64 elapsed = timer.elapsed();
        QCOMPARE(found.size(), 40000);
        QCOMPARE(found.last().kind, TextEntityKind::Url);
        // The last link is the one most exposed to drifting offsets, so its text is compared and
        // not just its position.
        QCOMPARE(work.mid(found.last().offset, found.last().length),
                 QStringLiteral("https://example.org/p/39999"));
        QVERIFY2(elapsed < 3000, qPrintable(QStringLiteral("%1 ms").arg(elapsed)));
    }

    void setsHoldCrcOfLowerCaseText_data()
    {
        QTest::addColumn<QString>("entry");
        // Picks the set to look in: true for the schemes, false for the top-level domains.
        QTest::addColumn<bool>("scheme");
        QTest::addColumn<bool>("listed");
        QTest::newRow("http") << "http" << true << true;
        QTest::newRow("https") << "https" << true << true;
        QTest::newRow("itmss") << "itmss" << true << true;
        QTest::newRow("corvo") << "corvo" << true << true;
        // mailto must not be listed as a scheme for links found in text.
        QTest::newRow("mailto") << "mailto" << true << false;
        QTest::newRow("com") << "com" << false << true;
        QTest::newRow("ac") << "ac" << false << true;
        QTest::newRow("local") << "local" << false << true;
        QTest::newRow("xn--p1ai") << "xn--p1ai" << false << true;
        QTest::newRow("xn--ogbpf8fl") << "xn--ogbpf8fl" << false << true;
        QTest::newRow("cyrillic") << QString::fromUtf8("\xD1\x80\xD1\x84") << false << true;
        QTest::newRow("zzz") << "zzz" << false << false;
        // linkSetHash() hashes the text as it stands and does not fold case, so a caller has to
        // lower-case a domain before looking it up.
        QTest::newRow("upper-case COM") << "COM" << false << false;
    }

    void setsHoldCrcOfLowerCaseText()
    {
        QFETCH(QString, entry);
        QFETCH(bool, scheme);
        QFETCH(bool, listed);
        // Fills the sets; a look-up before this call could not be relied on to find an entry.
        crv::gui::initLinkSets();
        // Computed with zlib and not with linkSetHash(), so that an error in the hash cannot
        // confirm itself in the look-up below.
        const quint32 crc = zlibCrc(entry);
        QCOMPARE(crv::gui::linkSetHash(entry), crc);
        const QSet<quint32>& set =
            scheme ? crv::gui::validUrlSchemes() : crv::gui::validTopLevelDomains();
        QCOMPARE(set.contains(crc), listed);
    }

    // Guards against entries lost or added by accident: the expected counts must be changed
    // together with the lists.
    void setSizes()
    {
        crv::gui::initLinkSets();
        QCOMPARE(crv::gui::validUrlSchemes().size(), 5);
        QCOMPARE(crv::gui::validTopLevelDomains().size(), 317);
        // A second call changes nothing.
        crv::gui::initLinkSets();
        QCOMPARE(crv::gui::validTopLevelDomains().size(), 317);
    }

    void crcMatchesZlib_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("one byte") << QByteArray("a");
        QTest::newRow("check string") << QByteArray("123456789");
        // Contains a zero byte and bytes above 0x7F, which show whether the given length is obeyed
        // and whether bytes are treated as unsigned.
        QTest::newRow("binary") << QByteArray::fromHex("00ff10807f01");
    }

    void crcMatchesZlib()
    {
        QFETCH(QByteArray, bytes);
        // zlib expects 0 as the starting value of a new checksum.
        const quint32 expected = quint32(
            ::crc32(0L, reinterpret_cast<const Bytef*>(bytes.constData()), uInt(bytes.size())));
        QCOMPARE(crv::base::crc32(bytes.constData(), qint32(bytes.size())), expected);
    }

    void sharedExpressions()
    {
        QVERIFY(crv::gui::botCommandRegex().isValid());
        QVERIFY(crv::gui::botCommandRegex().match(QStringLiteral("/help")).hasMatch());
        QVERIFY(crv::gui::emailPrefixRegex().match(QStringLiteral("a.b@c")).hasMatch());
        // The space must defeat the match although "b@c" after it would fit: the whole text up to
        // the at sign has to form the prefix.
        QVERIFY(!crv::gui::emailPrefixRegex().match(QStringLiteral("a b@c")).hasMatch());
    }
};

QTEST_APPLESS_MAIN(TestTextEntities)
#include "tst_textentities.moc"
