#pragma once

// Helpers shared by the emoji tests and the benchmark: code point texts, the
// lines of emoji-test.txt, and a plain reference matcher over the table.

#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <unordered_map>

#include "gui/text/emoji/emoji.h"

namespace emojitest {

inline QString text(std::initializer_list<char32_t> codePoints)
{
    QString s;
    for (const char32_t c : codePoints)
        s += QString::fromUcs4(&c, 1);
    return s;
}

inline QString withoutSelectors(QString s)
{
    return s.remove(QChar(0xFE0F));
}

inline QString hexes(const QString& s)
{
    QStringList out;
    for (const char32_t c : s.toUcs4())
        out << QString::number(uint(c), 16).toUpper();
    return out.join(u' ');
}

// One sequence line of emoji-test.txt.
struct Line {
    QString text;
    QString status;  // component, fully-qualified, minimally-qualified, unqualified
    int major = 0;
    int minor = 0;
    int number = 0;
    bool upTo12_1() const { return major < 12 || (major == 12 && minor <= 1); }
};

// Every sequence line; empty when the file cannot be read.
inline QList<Line> readEmojiTest(const QString& path)
{
    QList<Line> lines;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return lines;
    int number = 0;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        ++number;
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const qsizetype semicolon = line.indexOf(u';');
        const qsizetype hash = line.indexOf(u'#');
        const qsizetype version = line.indexOf(QLatin1String(" E"), hash);
        if (semicolon < 0 || hash < semicolon || version < 0)
            continue;
        Line l;
        l.number = number;
        for (const QString& code : line.left(semicolon).split(u' ', Qt::SkipEmptyParts)) {
            const char32_t c = code.toUInt(nullptr, 16);
            l.text += QString::fromUcs4(&c, 1);
        }
        l.status = line.mid(semicolon + 1, hash - semicolon - 1).trimmed();
        const QStringList parts = line.mid(version + 2).section(u' ', 0, 0).split(u'.');
        l.major = parts.value(0).toInt();
        l.minor = parts.value(1).toInt();
        lines.append(l);
    }
    return lines;
}

// The matcher's contract done the plain way: the keys (texts without U+FE0F)
// in a hash map, and the longest key that the text starts with, reading one
// unit after another and skipping one U+FE0F after each; bare (C), (R) and TM
// do not count.
class ReferenceMatcher {
public:
    ReferenceMatcher()
    {
        for (const crv::emoji::One& one : crv::emoji::allEmoji) {
            const QString key = withoutSelectors(one.text);
            keys_.emplace(
                std::u16string(reinterpret_cast<const char16_t*>(key.utf16()), size_t(key.size())),
                one.index);
            longest_ = std::max(longest_, size_t(key.size()));
        }
    }

    int match(const QChar* begin, const QChar* end, int* length) const
    {
        std::u16string current;
        const QChar* p = begin;
        int result = 0;
        int matched = 0;
        while (p != end && current.size() < longest_) {
            current.push_back(p->unicode());
            ++p;
            bool selector = false;
            if (p != end && p->unicode() == 0xFE0F) {
                ++p;
                selector = true;
            }
            const auto found = keys_.find(current);
            const bool bare = current == u"\u00A9" || current == u"\u00AE" || current == u"\u2122";
            if (found != keys_.end() && (selector || !bare)) {
                result = found->second + 1;
                matched = int(p - begin);
            }
        }
        if (result && length)
            *length = matched;
        return result;
    }

private:
    std::unordered_map<std::u16string, int> keys_;
    size_t longest_ = 0;
};

}  // namespace emojitest
