#pragma once

// Helpers of the account dialog tests over the dialog rig: people of
// organisation 7 with their contact relation, requests decoded as the
// server saw them, clicks on list rows and colour checks of painted text.

#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "base/model/tltext.h"
#include "gui/lists/modelusers.h"
#include "gui/widgets/listview.h"
#include "gui/widgets/searchablelist.h"
#include "tests/gui/callmeetingdialogs/dialogrig.h"
#include "tests/support/logrecorder.h"
#include "tl/schema/calls/ringpolicy.h"
#include "tl/schema/contacts/link.h"
#include "tl/schema/messages/writepolicy.h"
#include "tl/schema/root/chats.h"
#include "tl/schema/root/inputusers.h"
#include "tl/schema/root/roles.h"
#include "tl/schema/testsupport.h"

#include <QImage>
#include <QSet>
#include <QTest>

namespace accounttest {

using dialogtest::DialogRig;
using dialogtest::kOrganization;
using dialogtest::kWait;

// The dialog rig with the contexts' user and channel models made as at
// program start and organisation 7 as the active context.
class AccountRig : public DialogRig {
public:
    bool start(QString* reason)
    {
        crv::registerContextModels();
        if (!DialogRig::start(reason))
            return false;
        // Requests of the active context go out in organisation 7, as the
        // program's environment sends them.
        service.environment.context = context();
        return true;
    }
    void stop()
    {
        service.environment.context = nullptr;
        DialogRig::stop();
        crv::unregisterContextModels();
    }
};

// A person of organisation 7; `contact` marks the account's own contact,
// `publicContact` the contact link's public flag.
inline QSharedPointer<tl::TLUser> personRecord(qint32 id, const QString& first, const QString& last,
                                               bool contact, bool publicContact)
{
    using namespace tl::core;
    return msgrig::decoded<tl::TLUser>(
        tl::TL_user(TLint(id), TLint(kOrganization), TLstring(first), TLstring(last), TLstring(""),
                    TLlong(quint64(900 + id)), TLstring(""), TLstring(""),
                    QSharedPointer<tl::TL_photoEmpty>::create(),
                    QSharedPointer<tl::TL_userStatusEmpty>::create(),
                    QSharedPointer<tl::contacts::TL_link>::create(TLBool(contact), TLBool(false),
                                                                  TLBool(publicContact)),
                    TLBool(false), QSharedPointer<tl::TL_accountTypeRegular>::create()));
}

inline crv::base::RVUser* addPerson(DialogRig& rig, qint32 id, const QString& first,
                                    bool contact = true, bool publicContact = false)
{
    return rig.model()->addUser(
        personRecord(id, first, QStringLiteral("Tester"), contact, publicContact), true);
}

// A private group chat record with its democracy flag; the own role is
// regular until the test sets it.
inline QSharedPointer<tl::TLChat> privateChatRecord(qint32 id, const QString& title, bool democracy)
{
    using namespace tl::core;
    return msgrig::decoded<tl::TLChat>(tl::TL_chatPrivate(
        TLint(id), TLstring(title), TLstring("hash"), TLBool(democracy),
        QSharedPointer<tl::TL_roleRegular>::create(), TLint(0),
        QSharedPointer<tl::TL_photoEmpty>::create(), TLint(0), TLint(1), TLint(1600000000),
        QSharedPointer<tl::calls::TL_callRingPolicyRegular>::create(), TLstring(""),
        QSharedPointer<tl::messages::TL_writePolicyAlwaysAllowed>::create(), TLBool(true)));
}

inline QSharedPointer<tl::TLChannel> channelRecord(qint32 id, const QString& title,
                                                   const QString& about, qint32 version = 1)
{
    using namespace tl::core;
    return msgrig::decoded<tl::TLChannel>(tl::TL_channel(
        TLint(id), TLstring(title), TLstring(""), QSharedPointer<tl::TL_roleCreator>::create(),
        TLBool(false), TLBool(false), TLBool(false), TLlong(quint64(7000 + id)), TLint(0),
        QSharedPointer<tl::TL_photoEmpty>::create(), TLint(0), TLint(version), TLstring(about),
        TLint(1600000000), TLBool(false), TLBool(false), TLBool(false), TLint(0), TLint(0),
        TLvector<TLint>()));
}

// The n-th request of a method that organisation 7 sent, decoded; null when
// fewer arrived or one came from elsewhere.
template <class Request>
QSharedPointer<Request> decodedRequest(const DialogRig& rig, int n = 1)
{
    const auto items = rig.requests(Request::kTypeId);
    if (!items || n < 1 || n > items->size())
        return nullptr;
    const QByteArray& bytes = items->at(n - 1).method;
    tl::core::TLstream in(bytes.constData(), quint32(bytes.size()));
    return tl::testsupport::readRequest(in).template dynamicCast<Request>();
}

// Waits for the n-th request of a method and decodes it.
template <class Request>
QSharedPointer<Request> waitDecoded(const DialogRig& rig, int n = 1)
{
    if (rig.waitForRequest(Request::kTypeId, n).isEmpty())
        return nullptr;
    return decodedRequest<Request>(rig, n);
}

template <class Users>
QSet<qint64> inputUserIds(const Users& users)
{
    QSet<qint64> ids;
    for (const auto& user : users) {
        tl::TL_inputUser* input = user ? user->asInputUser() : nullptr;
        ids.insert(input ? qint64(input->userId.value) : -1);
    }
    return ids;
}

// The row of a user id in a list's model; invalid when absent.
inline QModelIndex rowOf(crv::gui::SearchableList* list, qint64 id)
{
    QAbstractItemModel* model = list->listView()->model();
    for (int row = 0; model && row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        if (index.data(crv::ModelUsers::PeerIdRole).value<PeerId>().id == id)
            return index;
    }
    return QModelIndex();
}

// Clicks a user's row as the mouse does.
inline bool clickRow(crv::gui::SearchableList* list, qint64 id)
{
    crv::gui::ListView* view = list->listView();
    if (!QTest::qWaitFor([&] { return rowOf(list, id).isValid(); }, kWait))
        return false;
    const QModelIndex index = rowOf(list, id);
    view->scrollTo(index);
    const QRect rect = view->visualRect(index);
    if (!rect.isValid())
        return false;
    // The list takes clicks only under the pointer; the first move into a
    // window may come before the window takes enter events.
    bool under = false;
    for (int attempt = 0; attempt < 4 && !under; ++attempt) {
        QTest::mouseMove(view->viewport(), rect.center() + QPoint(attempt, 0));
        under = QTest::qWaitFor([list] { return list->underMouse(); }, kWait / 4);
    }
    if (!under)
        return false;
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    return true;
}

// The user ids the list shows, in its order.
inline QList<qint64> shownIds(crv::gui::SearchableList* list)
{
    QList<qint64> ids;
    QAbstractItemModel* model = list->listView()->model();
    for (int row = 0; model && row < model->rowCount(); ++row)
        ids.append(model->index(row, 0).data(crv::ModelUsers::PeerIdRole).value<PeerId>().id);
    return ids;
}

// Whether some pixel of the widget's area has the colour.
inline bool showsColor(QWidget* widget, const QRect& area, const QColor& color)
{
    const QImage image = widget->grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    const QRect pixels(QPoint(int(area.left() * ratio), int(area.top() * ratio)),
                       QPoint(int(area.right() * ratio), int(area.bottom() * ratio)));
    for (int y = qMax(0, pixels.top()); y <= qMin(image.height() - 1, pixels.bottom()); ++y) {
        for (int x = qMax(0, pixels.left()); x <= qMin(image.width() - 1, pixels.right()); ++x) {
            if (image.pixelColor(x, y).rgb() == color.rgb())
                return true;
        }
    }
    return false;
}

// The texts of the request API's ERROR lines (category "api").
inline QStringList apiErrors(const testsupport::LogRecorder& log)
{
    QStringList out;
    for (const QString& line : log.lines()) {
        QStringList parts = line.split(QStringLiteral(" - "));
        if (parts.size() < 4 || parts[1] != QLatin1String("ERROR") ||
            parts[2] != QLatin1String("api"))
            continue;
        parts.erase(parts.begin(), parts.begin() + 3);
        out.append(parts.join(QStringLiteral(" - ")).trimmed());
    }
    return out;
}

}  // namespace accounttest
