#pragma once

// Rows of link targets that a web page of the sign-in must not open: another
// program, the program's own links, a local file and a built-in resource,
// in the page and in a new tab.

#include <QString>
#include <QTest>

namespace signintest {

inline void addRefusedLinkRows()
{
    QTest::addColumn<QString>("href");
    QTest::addColumn<bool>("newTab");
    QTest::newRow("own scheme, in the page") << "brivola:///org/7/joinchat/abc" << false;
    QTest::newRow("own scheme, new tab") << "brivola:///org/7/joinchat/abc" << true;
    QTest::newRow("mail, in the page") << "mailto:a@example.test" << false;
    QTest::newRow("other program, in the page") << "vnd-x://open?f=1" << false;
    QTest::newRow("file, in the page") << "file:///etc/hostname" << false;
    QTest::newRow("resource, in the page") << "qrc:///qtwebchannel/qwebchannel.js" << false;
}

}  // namespace signintest
