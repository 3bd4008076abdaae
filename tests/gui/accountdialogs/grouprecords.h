#pragma once

// Anonymous group records of organisation 7 as the server sends them, and
// views of the main screen that remember the peer they were given.

#include "gui/mainscreen/abstractview.h"
#include "gui/mainscreen/mainscreen.h"
#include "tests/gui/accountdialogs/accountrig.h"
#include "tl/schema/anonymous/anonymous.h"
#include "tl/schema/anonymous/requests.h"
#include "tl/schema/transport/void.h"

namespace accounttest {

using AnonymousMetaData =
    tl::core::TLTypeBoxed<tl::core::TLmap<tl::core::TLstring, tl::core::TLstring>>;

// A private anonymous group; `role` null gives an outsider (not joined).
inline QSharedPointer<tl::anonymous::TLAnonymousChat> privateGroupRecord(
    qint64 id, const QString& title, const QString& token,
    const QSharedPointer<tl::TLRole>& role = {})
{
    using namespace tl::core;
    return msgrig::decoded<tl::anonymous::TLAnonymousChat>(
        tl::anonymous::TL_anonymousChatGroupPrivate(
            TLlong(quint64(id)), TLstring(title), QSharedPointer<tl::TL_photoEmpty>::create(),
            role ? role : QSharedPointer<tl::TL_roleOutsider>::create(),
            QSharedPointer<tl::anonymous::TL_anonymousChatStateNormal>::create(), TLint(2),
            TLint(1), TLstring(token),
            QSharedPointer<tl::messages::TL_writePolicyAlwaysAllowed>::create(), TLBool(true),
            TLstring(""), AnonymousMetaData()));
}

inline QSharedPointer<tl::anonymous::TLAnonymousChat> publicGroupRecord(
    qint64 id, const QString& title, const QString& alias,
    const QSharedPointer<tl::TLRole>& role = {})
{
    using namespace tl::core;
    return msgrig::decoded<tl::anonymous::TLAnonymousChat>(
        tl::anonymous::TL_anonymousChatGroupPublic(
            TLlong(quint64(id)), TLstring(title), QSharedPointer<tl::TL_photoEmpty>::create(),
            role ? role : QSharedPointer<tl::TL_roleOutsider>::create(),
            QSharedPointer<tl::anonymous::TL_anonymousChatStateNormal>::create(), TLint(2),
            TLint(1), TLstring(alias),
            QSharedPointer<tl::messages::TL_writePolicyAlwaysAllowed>::create(), TLstring(""),
            AnonymousMetaData()));
}

inline QByteArray voidAnswer()
{
    return nettest::serializedBytes(tl::RVL_void());
}

// The log lines of a level without a category that end with the text: the
// level is followed by the message itself.
inline int uncategorizedLines(const testsupport::LogRecorder& log, const char* level,
                              const QString& text)
{
    const QString tail = QStringLiteral(" - ") + QLatin1String(level) + QLatin1Char(' ') + text;
    int n = 0;
    for (const QString& line : log.lines()) {
        if (line.trimmed().endsWith(tail))
            ++n;
    }
    return n;
}

// A main-screen view that remembers the id of the last peer it was given.
class RecordingView : public crv::gui::AbstractView {
public:
    RecordingView(crv::gui::MainScreen* screen, int id, qint64* shown)
        : AbstractView(screen), id_(id), shown_(shown)
    {
    }
    int viewId() override { return id_; }
    void setPeer(crv::base::RVPeerData* peer) override
    {
        if (peer)
            *shown_ = peer->id();
    }

private:
    int id_;
    qint64* shown_;
};

}  // namespace accounttest
