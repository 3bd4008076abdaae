// Recognising one text command in rich text.
#include <QtTest>

#include "gui/text/textcommand.h"

using crv::gui::skipTextCommand;

namespace {

// Appends unit by unit, so zeros and control units such as 0x10 land in the text unchanged and its
// size equals the length of the list.
QString units(std::initializer_list<char16_t> list)
{
    QString text;
    for (const char16_t u : list)
        text.append(QChar(u));
    return text;
}

// The declared length and the real number of address units are separate arguments, so a row can
// make them disagree. The result has urlUnits + 4 units: opening 0x10, code 8, the length, the
// address and the closing 0x10.
QString inlineLink(int length, int urlUnits)
{
    QString text = units({0x10, 8, char16_t(length)});
    text.append(QString(urlUnits, QLatin1Char('a')));
    text.append(QChar(0x10));
    return text;
}

}  // namespace

class TestTextCommand : public QObject {
    Q_OBJECT

private slots:
    void skip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("cut");  // units left out at the end
        QTest::addColumn<bool>("canLink");
        // Units from the start of the command to just past its closing 0x10. 0 means that the
        // pointer came back unmoved, which is how a refusal is reported.
        QTest::addColumn<int>("advance");

        QTest::newRow("bold on") << units({0x10, 1, 0x10, 'x'}) << 0 << true << 3;
        QTest::newRow("underline off") << units({0x10, 6, 0x10}) << 0 << true << 3;
        QTest::newRow("no color") << units({0x10, 10, 0x10}) << 0 << false << 3;
        QTest::newRow("not at a command") << units({'a', 1, 0x10}) << 0 << true << 0;
        QTest::newRow("closing missing") << units({0x10, 1, 'a', 'b'}) << 0 << true << 0;
        QTest::newRow("code only") << units({0x10, 1}) << 0 << true << 0;
        // The closing unit is in the string but cut puts it behind the end pointer, so this fails
        // if the function reads past end.
        QTest::newRow("closing at the end") << units({0x10, 1, 0x10}) << 1 << true << 0;
        // 0x7FFF is the highest index accepted and 0x8000 below is refused. An index link passes
        // even with canLink false, unlike the inline links further down.
        QTest::newRow("link index") << units({0x10, 7, 0x7FFF, 0x10}) << 0 << false << 4;
        QTest::newRow("link index zero") << units({0x10, 7, 0, 0x10}) << 0 << true << 4;
        QTest::newRow("link index 0x8000") << units({0x10, 7, 0x8000, 0x10}) << 0 << true << 0;
        QTest::newRow("link index closing at the end")
            << units({0x10, 7, 1, 0x10}) << 1 << true << 0;
        QTest::newRow("inline link") << inlineLink(3, 3) << 0 << true << 7;
        QTest::newRow("inline link empty") << inlineLink(0, 0) << 0 << true << 4;
        QTest::newRow("inline link not allowed") << inlineLink(3, 3) << 0 << false << 0;
        // 4095 is the longest address accepted: 3 units before it, 4095 of address and 1 closing
        // unit make 4099. One unit more and the whole command is refused.
        QTest::newRow("inline link 4095") << inlineLink(4095, 4095) << 0 << true << 4099;
        QTest::newRow("inline link 4096") << inlineLink(4096, 4096) << 0 << true << 0;
        // Nine units are declared, but three and the closing one follow, so the closing position
        // would lie beyond end.
        QTest::newRow("inline link longer than the text") << inlineLink(9, 3) << 0 << true << 0;
        // Four arguments, each from 0 to 255: 2 + 4 + 1 = 7. The two rows with 256 test the bound
        // in the second and in the last argument.
        QTest::newRow("color") << units({0x10, 9, 255, 0, 10, 255, 0x10}) << 0 << true << 7;
        QTest::newRow("color 256") << units({0x10, 9, 1, 256, 1, 1, 0x10}) << 0 << true << 0;
        QTest::newRow("color alpha 256") << units({0x10, 9, 1, 1, 1, 256, 0x10}) << 0 << true << 0;
        QTest::newRow("color three arguments") << units({0x10, 9, 1, 2, 3, 0x10}) << 0 << true << 0;
        QTest::newRow("color cut") << units({0x10, 9, 1, 2, 3, 4, 0x10}) << 2 << true << 0;
        QTest::newRow("skip") << units({0x10, 11, 10, 20, 0x10}) << 0 << true << 5;
        QTest::newRow("code 32") << units({0x10, 32, 5, 0x10}) << 0 << true << 4;
        // The argument is taken by position, not searched for: the first 0x10 after the code is
        // the argument and the second one closes. With a single 0x10, as in the next row, nothing
        // is left to close the command.
        QTest::newRow("code 32 argument is the closing unit")
            << units({0x10, 32, 0x10, 0x10}) << 0 << true << 4;
        QTest::newRow("code 32 without argument") << units({0x10, 32, 0x10}) << 0 << true << 0;
        // A code without a known argument count is treated as having none, so the closing unit
        // must follow it at once.
        QTest::newRow("unknown code") << units({0x10, 200, 0x10}) << 0 << true << 3;
        QTest::newRow("unknown code zero") << units({0x10, 0, 0x10}) << 0 << true << 3;
    }

    void skip()
    {
        QFETCH(QString, text);
        QFETCH(int, cut);
        QFETCH(bool, canLink);
        QFETCH(int, advance);
        const QChar* begin = text.constData();
        const QChar* end = begin + text.size() - cut;
        QCOMPARE(int(skipTextCommand(begin, end, canLink) - begin), advance);
    }

    // The text has 7 units with the command at 2 to 4. The three calls start on the command, one
    // unit before it, and at the end, where the range is empty and the pointer must come back as
    // it was.
    void skipInsideText()
    {
        // A command that starts in the middle of the text.
        const QString text = QStringLiteral("ab") + units({0x10, 3, 0x10}) + QStringLiteral("cd");
        const QChar* begin = text.constData();
        QCOMPARE(skipTextCommand(begin + 2, begin + text.size(), true), begin + 5);
        QCOMPARE(skipTextCommand(begin + 1, begin + text.size(), true), begin + 1);
        QCOMPARE(skipTextCommand(begin + 7, begin + text.size(), true), begin + 7);
    }
};

QTEST_APPLESS_MAIN(TestTextCommand)
#include "tst_textcommand.moc"
