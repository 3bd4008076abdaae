#pragma once

#include "gui/text/richtext.h"

#include <QList>
#include <QMap>
#include <QString>

namespace crv::gui {

// Fills a cleared RichText (with its font set) from a source text: entities,
// text commands, emoji and white space become blocks and links. Made on the
// stack; the constructor does the whole parse.
class RichTextParser {
public:
    RichTextParser(RichText* text, const QString& source, const TextParseOptions& options);

private:
    void parse(const TextParseOptions& options);
    void applyEntities();
    void applyEntitiesOnce(bool* again);
    bool parseCommand();
    void parseChar();
    void checkEmoji();
    void finishBlock(int leaveOut = 0);
    void addSkipBlock(int width, int height);
    void linkFromText(const QString& linkText, int* kind, QString* shown) const;
    void setFlag(quint32 flag, bool on);
    void updateWidth(const ITextBlock* block);
    QSharedPointer<AbstractTextLink> makeLink(const QString& linkText, int kind) const;

    struct PendingLink {
        QString text;
        int kind = 0;
    };

    RichText* t_;
    QString source_;
    bool rich_ = false;
    bool multiline_ = false;
    int siteFlags_ = 0;
    TextEntities entities_;
    qsizetype nextEntity_ = 0;
    const QChar* start_ = nullptr;
    const QChar* ptr_ = nullptr;
    const QChar* end_ = nullptr;
    quint32 flags_ = 0;
    quint16 linkIndex_ = 0;
    quint16 maxCommandLink_ = 0;
    QList<PendingLink> pending_;
    QMap<qsizetype, QList<quint32>> flagEnds_;
    const emoji::One* emoji_ = nullptr;
    int blockStart_ = 0;
    int marks_ = 0;
    qint64 widthSum_ = 0;
    qint64 budget_ = 8388607;
    bool stop_ = false;
    QChar ch_;
    int extra_ = 0;
    bool lastDropped_ = false;
    bool plain13_ = false;
    bool newlineNeeded_ = false;
    bool hasColor_ = false;
    quint32 color_ = 0;
};

}  // namespace crv::gui
