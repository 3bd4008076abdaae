// The listed channels of a signed-in context: the shared model the context
// holds, its rows as channels are handed over and as the server's
// ChannelListed updates come in, the proxy's order and filter, and the rows
// painted from it.

#include "orgrig.h"

#include "base/context/contextmodels.h"
#include "base/model/participants.h"
#include "base/model/rvchannel.h"
#include "gui/lists/modellistedchannels.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/style.h"
#include "tests/gui/support/paintrecorder.h"
#include "tl/schema/updates/userupdates.h"

#include <QListView>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

using crv::ListedChannelsProxyModel;
using crv::ModelListedChannels;
using crv::base::RVChannel;
using orgrig::column;
using orgrig::kWait;
using painttest::PaintRecorder;
using painttest::ShapeRecord;

namespace {

// 2^32 + 1, or 4294967297. Cut to 32 bits it would become 1, so a row or a comparison that loses
// the upper half of an id shows up in the tests that use it.
constexpr qint64 kWideId = 0x100000001LL;

const crv::gui::Style& st()
{
    return crv::gui::style;
}

// The channel ids in row order. It takes any item model, so the same comparison covers the source
// model and the proxy, and one check settles count, membership and order.
QList<qint64> ids(const QAbstractItemModel& model)
{
    QList<qint64> out;
    for (const QVariant& value : column(model, ModelListedChannels::ChannelIdRole))
        out.append(value.toLongLong());
    return out;
}

// Gives one entry for each time the pixmap of this slot was painted, and appends the target
// rectangles to rects unless that is null. The entries are all the same key, so callers use only
// their number. A slot without a pixmap gives an empty list, which fails a check for one drawing
// instead of crashing.
QList<qint64> targetsOf(const PaintRecorder& recorder, unsigned slot, QList<QRectF>* rects)
{
    QList<qint64> out;
    const crv::gui::RVPixmap* icon = st().pixmap(slot);
    if (!icon || icon->isNull())
        return out;
    // Copies of a QPixmap share their cache key, so this finds drawings of the very image the
    // style holds, not of one that merely looks alike.
    for (const painttest::PixmapRecord& record :
         recorder.pixmapsWithKey(icon->pixmap().cacheKey())) {
        out.append(record.cacheKey);
        if (rects)
            rects->append(record.target);
    }
    return out;
}

}  // namespace

class TestListedChannels : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString reason;
        QVERIFY2(rig_.startServers(&reason), qPrintable(reason));
    }
    void cleanupTestCase() { rig_.finish(); }
    // Runs before each test function and each data row. The context and its model are fetched
    // again every time, because cleanup() drops both pointers when the rig ends.
    void init()
    {
        QVERIFY(rig_.begin());
        context_ = rig_.context(3);
        model_ = context_->models()->listedChannels();
        QVERIFY(model_);
        rig_.watch(model_);
    }
    void cleanup()
    {
        rig_.end();
        context_ = nullptr;
        model_ = nullptr;
    }

    void theContextHoldsTheModel();
    void rowsAndRoles();
    void addingTwiceGivesOneRow();
    void removingAMiddleRowKeepsTheOthersRight();
    void peerChanges();
    void contextResetEmpties();
    void pushedListingAddsAndRemoves();
    void proxyOrder();
    void proxyFilter_data();
    void proxyFilter();
    void rows_data();
    void rows();
    void screenshot();

private:
    // A channel of context 3 at version 1, listed unless told.
    RVChannel* channel(qint64 id, const QString& title, bool listed = true,
                       qint32 role = crv::base::RVChatParticipant::NoRole)
    {
        // A known id gives back the existing channel, so a second call with the same id overwrites
        // its title, version, listed flag and role. The channel is not put into the list model
        // here: tests do that with addChannel(). Version 1 leaves room for the higher versions
        // that push() sends.
        RVChannel* made = context_->model()->findOrCreateChannel(id);
        made->setTitle(title);
        made->setVersion(1);
        made->setListed(listed);
        made->setRole(role);
        return made;
    }
    // Queues a ChannelListed update for user 3 in organisation 3. It reaches the model through the
    // update stream, so callers wait for the rows instead of reading them at once.
    void push(qint64 id, bool listed, qint32 version)
    {
        auto update = QSharedPointer<tl::updates::TL_userUpdateChannelListed>::create();
        update->organizationId_ = orgrig::TLint(3);
        // The id is narrowed to 32 bits here, so push() suits small ids only: kWideId would go out
        // as channel 1.
        update->channelId = orgrig::TLint(qint32(id));
        update->isListed = orgrig::TLBool(listed);
        update->version = orgrig::TLint(version);
        rig_.updates->appendUser(3, update);
    }

    orgrig::OrgRig rig_;
    // Both pointers are borrowed: the context belongs to the rig and the model to the context.
    // They are usable only between init() and cleanup().
    crv::base::Context* context_ = nullptr;
    ModelListedChannels* model_ = nullptr;
};

void TestListedChannels::theContextHoldsTheModel()
{
    crv::base::ContextModels* models = context_->models();
    QVERIFY(models->users());
    QVERIFY(models->usersSearch());
    // The model has no QObject parent, so no parent deletes it: its lifetime hangs on the context
    // alone, which the end of this test checks.
    QVERIFY(!model_->parent());
    QCOMPARE(model_->context(), context_);
    QCOMPARE(model_->rowCount(), 0);
    // A QPointer turns null when its object is destroyed, so the deletion can be checked below
    // without touching freed memory.
    QPointer<ModelListedChannels> other = rig_.context(7)->models()->listedChannels();
    QVERIFY(other);
    QVERIFY(other.data() != model_);
    QCOMPARE(other->context(), rig_.context(7));

    // Leaving the organisation closes its context, and the model goes with it.
    rig_.account()->leaveOrganization(7);
    QVERIFY(!rig_.context(7));
    QVERIFY(!other);
}

void TestListedChannels::rowsAndRoles()
{
    RVChannel* news = channel(kWideId, QStringLiteral("News"));
    model_->addChannel(news);
    const QModelIndex row = model_->index(0, 0);
    QCOMPARE(row.data(ModelListedChannels::PeerIdRole).value<PeerId>(),
             (PeerId{PeerId::Channel, kWideId}));
    // The type is checked apart from the value, because toLongLong() would also convert a variant
    // holding another number type.
    QCOMPARE(row.data(ModelListedChannels::ChannelIdRole).metaType(),
             QMetaType::fromType<qint64>());
    QCOMPARE(row.data(ModelListedChannels::ChannelIdRole).toLongLong(), kWideId);
    // PeerRole and ChannelRole both lead to the same channel object, compared here by address.
    QCOMPARE(row.data(ModelListedChannels::PeerRole).value<void*>(), static_cast<void*>(news));
    QCOMPARE(row.data(ModelListedChannels::ChannelRole).value<void*>(), static_cast<void*>(news));
    QCOMPARE(row.data(ModelListedChannels::ChannelNameRole), QVariant("News"));
    QCOMPARE(row.data(ModelListedChannels::ActiveRole), QVariant(false));
    // The same index is read before and after the peer changes: ActiveRole goes from false to true
    // without the channel being handed over again.
    context_->setCurrentPeer(news->peerId(), false);
    QCOMPARE(row.data(ModelListedChannels::ActiveRole), QVariant(true));
    // Roles the model does not serve give an invalid variant, the display role among them, so a
    // delegate has to ask for ChannelNameRole to get the title.
    for (int role : {int(Qt::DisplayRole), 259, 263, 289})
        QVERIFY(!row.data(role).isValid());
    // The model holds one row, so row 1 is past the end: the index is invalid and so is the data
    // read through it.
    QVERIFY(!model_->index(1, 0).data(ModelListedChannels::ChannelNameRole).isValid());
}

void TestListedChannels::addingTwiceGivesOneRow()
{
    RVChannel* news = channel(11, QStringLiteral("News"));
    // The spy is set up before the first call and must count one insertion for all three: the
    // second call is a duplicate and the third passes null, and both must leave the rows alone.
    QSignalSpy inserted(model_, &QAbstractItemModel::rowsInserted);
    model_->addChannel(news);
    model_->addChannel(news);
    model_->addChannel(nullptr);
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(ids(*model_), (QList<qint64>{11}));
}

void TestListedChannels::removingAMiddleRowKeepsTheOthersRight()
{
    RVChannel* first = channel(21, QStringLiteral("One"));
    RVChannel* middle = channel(22, QStringLiteral("Two"));
    RVChannel* last = channel(23, QStringLiteral("Three"));
    for (RVChannel* each : {first, middle, last})
        model_->addChannel(each);

    QSignalSpy removed(model_, &QAbstractItemModel::rowsRemoved);
    // The flag is changed first and the model told afterwards: the Listed change carries no value
    // of its own, so the model goes by what the channel says at that moment.
    middle->setListed(false);
    model_->onPeerUpdated(middle, crv::base::RVPeerData::Listed);
    QCOMPARE(removed.size(), 1);
    // The arguments of rowsRemoved are parent, first row and last row, so at(1) is the first
    // removed row: the middle one, 1.
    QCOMPARE(removed.first().at(1).toInt(), 1);
    QCOMPARE(ids(*model_), (QList<qint64>{21, 23}));
    // Once more changes nothing.
    model_->onPeerUpdated(middle, crv::base::RVPeerData::Listed);
    QCOMPARE(removed.size(), 1);

    QSignalSpy changed(model_, &QAbstractItemModel::dataChanged);
    // The last channel moved up from row 2 to row 1 when the middle one left. A position
    // remembered from before the removal would report row 2 here.
    model_->onPeerUpdated(last, crv::base::RVPeerData::Name);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first().at(0).toModelIndex().row(), 1);
    QCOMPARE(changed.first().at(1).toModelIndex().row(), 1);
    // For Qt an empty role list means that any role may have changed, so views read the whole row
    // again.
    QVERIFY(changed.first().at(2).value<QList<int>>().isEmpty());

    // A channel listed again comes back at the end.
    middle->setListed(true);
    model_->onPeerUpdated(middle, crv::base::RVPeerData::Listed);
    QCOMPARE(ids(*model_), (QList<qint64>{21, 23, 22}));
    // The channel that came back has to be found at its new row 2, not at row 1 where it stood at
    // first.
    model_->onPeerUpdated(middle, crv::base::RVPeerData::Name);
    QCOMPARE(changed.last().at(0).toModelIndex().row(), 2);
}

void TestListedChannels::peerChanges()
{
    RVChannel* held = channel(31, QStringLiteral("Held"));
    // Listed but never given to the model, unlike the next one, which is neither listed nor held
    // at first. The two take different paths in onPeerUpdated(): the first is worth a warning, the
    // second is passed over in silence.
    RVChannel* stranger = channel(32, QStringLiteral("Stranger"));
    RVChannel* unlisted = channel(33, QStringLiteral("Unlisted"), false);
    model_->addChannel(held);
    QSignalSpy changed(model_, &QAbstractItemModel::dataChanged);
    testsupport::LogRecorder log;

    // A listed channel the model does not hold: one warning, nothing else.
    model_->onPeerUpdated(stranger, crv::base::RVPeerData::Name);
    QCOMPARE(changed.size(), 0);
    QCOMPARE(log.count(QStringLiteral("ModelListedChannels::onPeerUpdated() channel not found")),
             1);
    // The log so far, with the one warning in it. The calls below must not add a line to it.
    const QStringList lines = log.lines();

    // No channel, or no longer listed: nothing at all.
    QVERIFY(context_->model()->selfUser());
    model_->onPeerUpdated(context_->model()->selfUser(), crv::base::RVPeerData::Name);
    model_->onPeerUpdated(unlisted, crv::base::RVPeerData::Name);
    QCOMPARE(changed.size(), 0);
    QCOMPARE(log.lines().size(), lines.size());

    // All peers at once: every row.
    model_->addChannel(unlisted);
    // addChannel() takes a channel whatever its listed flag says, so the model now holds rows 0
    // and 1. A null peer stands for all of them and gives one dataChanged spanning 0 to 1, not one
    // signal for each row.
    model_->onPeerUpdated(nullptr, 0);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first().at(0).toModelIndex().row(), 0);
    QCOMPARE(changed.first().at(1).toModelIndex().row(), 1);

    // The context's own batch reaches the model.
    context_->peerUpdated(held, crv::base::RVPeerData::Photo);
    // The context passes peer changes on in a batch, later than the call, so the signal has to be
    // waited for. It is the second one counted, after the one for all rows.
    QTRY_COMPARE_WITH_TIMEOUT(changed.size(), 2, kWait);
    QCOMPARE(changed.last().at(0).toModelIndex().row(), 0);
}

void TestListedChannels::contextResetEmpties()
{
    model_->addChannel(channel(41, QStringLiteral("One")));
    model_->addChannel(channel(42, QStringLiteral("Two")));
    QSignalSpy resets(model_, &QAbstractItemModel::modelReset);
    // The model empties itself with a single modelReset, not with a removal for each row.
    context_->reset();
    QCOMPARE(resets.size(), 1);
    QCOMPARE(model_->rowCount(), 0);
    // Handed over again, the channels come back.
    model_->addChannel(channel(41, QStringLiteral("One")));
    // Channel 41 was held before the reset. It is taken again, so the check against duplicates
    // must have been cleared along with the rows.
    QCOMPARE(ids(*model_), (QList<qint64>{41}));
}

void TestListedChannels::pushedListingAddsAndRemoves()
{
    // Known to the context but neither listed nor held by the model, so only the pushed update can
    // bring it in.
    channel(50, QStringLiteral("Pushed"), false);
    RVChannel* kept = channel(51, QStringLiteral("Kept"));
    model_->addChannel(kept);
    push(50, true, 2);
    // The newly listed channel goes to the end, behind 51, which was added first.
    QTRY_COMPARE_WITH_TIMEOUT(ids(*model_), (QList<qint64>{51, 50}), kWait);
    push(51, false, 2);
    QTRY_COMPARE_WITH_TIMEOUT(ids(*model_), (QList<qint64>{50}), kWait);
    // Each push is one version above what the channel had: 51 goes from 1 to 2, and 50 from 1 to 2
    // to 3.
    push(50, false, 3);
    QTRY_COMPARE_WITH_TIMEOUT(model_->rowCount(), 0, kWait);
}

void TestListedChannels::proxyOrder()
{
    // The proxy is made while the model is still empty, so the order checked below comes from rows
    // being sorted in as they arrive. Nothing here calls sort().
    ListedChannelsProxyModel proxy(model_, nullptr);
    rig_.watch(&proxy);
    QCOMPARE(proxy.sourceModel(), model_);
    model_->addChannel(channel(7, QStringLiteral("a")));
    model_->addChannel(channel(kWideId, QStringLiteral("B")));
    model_->addChannel(channel(5, QStringLiteral("B")));
    model_->addChannel(channel(9, QStringLiteral("Ab")));
    // Upper case before lower case by code units; equal titles by the
    // whole 64-bit id.
    QCOMPARE(ids(proxy), (QList<qint64>{9, 5, kWideId, 7}));

    // A renamed channel moves.
    RVChannel* renamed = context_->model()->findOrCreateChannel(7);
    // "A" is the beginning of "Ab", so channel 7 moves from the last place to the first. The title
    // alone does not move it: the proxy learns of the change from the dataChanged that
    // onPeerUpdated() causes.
    renamed->setTitle(QStringLiteral("A"));
    model_->onPeerUpdated(renamed, crv::base::RVPeerData::Name);
    QCOMPARE(ids(proxy), (QList<qint64>{7, 9, 5, kWideId}));
}

void TestListedChannels::proxyFilter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<qint64>>("shown");
    // The expected ids stand in ascending order, not in display order, because the test sorts what
    // the proxy shows before comparing.
    QTest::newRow("none") << QString() << QList<qint64>{1, 2, 3, 4, 5};
    QTest::newRow("lower case finds upper") << QStringLiteral("club") << QList<qint64>{2, 3};
    QTest::newRow("inside the title") << QStringLiteral("LUB") << QList<qint64>{2, 3};
    QTest::newRow("end of the title") << QStringLiteral("ws") << QList<qint64>{1};
    QTest::newRow("nothing") << QStringLiteral("zzz") << QList<qint64>{};
    // Channel 4 holds a letter and its mark as two characters, 5 as one.
    QTest::newRow("two characters, typed as one")
        << QString::fromUtf8("\u00c9 T") << QList<qint64>{4, 5};
    // "e" followed by U+0301 and the single U+00E9 must count as the same letter, in the title as
    // in the typed text. Either way of typing therefore finds both channels.
    QTest::newRow("one character, typed as two")
        << QString::fromUtf8("cafe\u0301") << QList<qint64>{4, 5};
    QTest::newRow("the mark still counts") << QStringLiteral("cafe t") << QList<qint64>{};
}

void TestListedChannels::proxyFilter()
{
    QFETCH(QString, text);
    QFETCH(QList<qint64>, shown);
    ListedChannelsProxyModel proxy(model_, nullptr);
    rig_.watch(&proxy);
    model_->addChannel(channel(1, QStringLiteral("News")));
    model_->addChannel(channel(2, QStringLiteral("Book club")));
    model_->addChannel(channel(3, QStringLiteral("Club")));
    model_->addChannel(channel(4, QString::fromUtf8("Cafe\u0301 talk")));
    model_->addChannel(channel(5, QString::fromUtf8("Caf\u00e9 talk")));
    proxy.setFilterFixedString(text);
    // Unfiltered, the proxy shows 2, 4, 5, 3, 1, by title. This test is about which rows pass, so
    // the ids are sorted first; proxyOrder() covers the order.
    QList<qint64> sortedShown = ids(proxy);
    std::sort(sortedShown.begin(), sortedShown.end());
    QCOMPARE(sortedShown, shown);
    // The search operation leaves the filter to the search field.
    const QString pattern = proxy.filterRegularExpression().pattern();
    crv::search::ISearchable& searchable = proxy;
    searchable.search(QStringLiteral("News"));
    QCOMPARE(proxy.filterRegularExpression().pattern(), pattern);
    QCOMPARE(proxy.rowCount(), int(shown.size()));
}

void TestListedChannels::rows_data()
{
    // An invalid QColor in the background or label column means that this part must not be painted
    // at all.
    QTest::addColumn<bool>("active");
    QTest::addColumn<bool>("joined");
    QTest::addColumn<int>("state");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("title");
    QTest::addColumn<QColor>("label");
    // The colours are written out as numbers instead of being read from the style, so a changed
    // theme colour fails these rows.
    const QColor accent(0x2e, 0x7d, 0x6a);
    const QColor hover(0xe8, 0xed, 0xf2);
    const QColor grey(0x99, 0x99, 0x99);
    const QColor white(Qt::white);
    const int plain = int(QStyle::State_Enabled);
    const int hovered = int(QStyle::State_MouseOver);
    const int selected = int(QStyle::State_Selected);
    QTest::newRow("joined") << false << true << plain << QColor() << QColor(Qt::black) << grey;
    QTest::newRow("not joined") << false << false << plain << QColor() << QColor(Qt::black)
                                << QColor();
    QTest::newRow("hovered") << false << true << hovered << hover << QColor(Qt::black) << grey;
    QTest::newRow("selection is not painted")
        << false << true << selected << QColor() << QColor(Qt::black) << grey;
    QTest::newRow("active") << true << true << plain << accent << white << white;
    // Active wins over hovered: the background stays the accent colour. With no role in the
    // channel there is no label either, so its colour is left invalid.
    QTest::newRow("active, hovered") << true << false << hovered << accent << white << QColor();
}

void TestListedChannels::rows()
{
    QFETCH(bool, active);
    QFETCH(bool, joined);
    QFETCH(int, state);
    QFETCH(QColor, background);
    QFETCH(QColor, title);
    QFETCH(QColor, label);
    // The role decides about the second line: Regular gets the "registered" label, NoRole does
    // not.
    RVChannel* news = channel(
        61, QStringLiteral("News"), true,
        joined ? crv::base::RVChatParticipant::Regular : crv::base::RVChatParticipant::NoRole);
    model_->addChannel(news);
    if (active)
        context_->setCurrentPeer(news->peerId(), false);
    crv::gui::ListedChannelDelegate delegate(nullptr);
    const crv::gui::ListedChannelListMetrics& m = st().listedChannelList;
    const QModelIndex index = model_->index(0, 0);
    // The hint fixes only the height; a width of -1 leaves the width to the view.
    QCOMPARE(delegate.sizeHint({}, index), QSize(-1, m.rowHeight));

    const int width = int(320 * st().scale);
    // The row starts at y 30 instead of 0, so a position computed without the top of the row comes
    // out 30 pixels off.
    const QRect rect(0, 30, width, m.rowHeight);
    const auto painted = painttest::paintItem(delegate, index, rect, QStyle::State(state));
    // Only rectangles covering exactly the whole row count as background, so an ordinary row must
    // have none and a hovered or active one exactly one.
    const QList<ShapeRecord> fills = painted->shapesAt(ShapeRecord::Rect, QRectF(rect));
    QCOMPARE(fills.size(), background.isValid() ? 1 : 0);
    if (background.isValid())
        QCOMPARE(fills.first().brush, background);

    // Left edge of the text column: the avatar with padding on both sides, then the spacing. The
    // badge and the label both start here.
    const int x0 = m.paddingX + m.avatarSize + m.paddingX + m.spacing;
    const unsigned iconSlot =
        active ? crv::gui::icons::kBadgeChannelWhite : crv::gui::icons::kBadgeChannel;
    const unsigned otherSlot =
        active ? crv::gui::icons::kBadgeChannel : crv::gui::icons::kBadgeChannelWhite;
    QList<QRectF> iconRects;
    QCOMPARE(targetsOf(*painted, iconSlot, &iconRects).size(), 1);
    // The badge in the other colour must be absent, so an active row cannot have both drawn on top
    // of each other.
    QVERIFY(targetsOf(*painted, otherSlot, nullptr).isEmpty());
    const crv::gui::RVPixmap* icon = st().pixmap(iconSlot);
    const int d = st().px3;
    const crv::gui::Font& titleFont = st().fontSemibold13;
    const crv::gui::Font& labelFont = st().fontRegular13;
    // The badge is centred on a band that begins d below the top padding and is as high as the
    // label's descent, d and the title's ascent together, then raised by px1.
    QCOMPARE(iconRects.first().topLeft(),
             QPointF(x0, rect.top() + m.paddingY + d +
                             (labelFont->descent + d + titleFont->ascent - icon->height()) / 2 -
                             st().px1));

    const painttest::TextRecord* name = painted->findText(QStringLiteral("News"));
    QVERIFY(name);
    QCOMPARE(name->color, title);
    // The title follows the badge after a gap of px6. Its baseline lies one ascent below the top
    // of the title line.
    QCOMPARE(name->baseline, QPointF(x0 + icon->width() + st().px6,
                                     rect.top() + m.paddingY + d + titleFont->ascent));
    const painttest::TextRecord* registered = painted->findText(QStringLiteral("registered"));
    // findText() gives null for text that was not painted, so this one check covers both the
    // joined rows and those that must have no label.
    QCOMPARE(registered != nullptr, label.isValid());
    if (registered) {
        QCOMPARE(registered->color, label);
        // QRect::bottom() is top + height - 1: a row at 30 that is 60 high ends at 89. The label's
        // baseline is counted up from that pixel.
        QCOMPARE(registered->baseline,
                 QPointF(x0, rect.bottom() - m.paddingY - labelFont->descent));
    }
}

void TestListedChannels::screenshot()
{
    RVChannel* open =
        channel(71, QStringLiteral("Announcements"), true, crv::base::RVChatParticipant::Regular);
    model_->addChannel(open);
    model_->addChannel(
        channel(72, QStringLiteral("Book club"), true, crv::base::RVChatParticipant::Regular));
    model_->addChannel(channel(73, QStringLiteral("Cooking")));
    // Eighty wide letters do not fit a row, so the picture also shows how an overlong title is
    // handled.
    model_->addChannel(channel(74, QString(80, QLatin1Char('L'))));
    context_->setCurrentPeer(open->peerId(), false);
    // Declared before the view, so it is destroyed after it and the view never outlives its model.
    ListedChannelsProxyModel proxy(model_, nullptr);
    QListView list;
    list.setModel(&proxy);
    // setItemDelegate() does not take ownership; the parent passed here is what deletes the
    // delegate.
    list.setItemDelegate(new crv::gui::ListedChannelDelegate(&list));
    list.resize(int(320 * st().scale), int(260 * st().scale));
    QVERIFY(guitest::showAndExpose(&list));
    QVERIFY(!guitest::saveScreenshot(&list, QStringLiteral("listed-channels")).isEmpty());
    // "Announcements" sorts before the other titles, so the active channel is row 0 of the proxy.
    const QRect active = list.visualRect(proxy.index(0, 0));
    QCOMPARE(active.height(), st().listedChannelList.rowHeight);
    // The point lies just inside the top right corner, clear of avatar and text, so it shows the
    // plain background. visualRect() answers in viewport coordinates, hence the mapping to the
    // list that was captured.
    QCOMPARE(guitest::pixelAt(&list, list.viewport()->mapTo(
                                         &list, QPoint(active.right() - 2, active.top() + 2))),
             QColor(0x2e, 0x7d, 0x6a));
}

int main(int argc, char** argv)
{
    return signintest::runTests<TestListedChannels>(argc, argv);
}

#include "tst_listedchannels.moc"
