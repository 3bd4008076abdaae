#pragma once

// The business profile view (view 5) on the real main screen beside the
// chats page, signed in at the loopback test server, whose business service
// answers the profile, extended profile, availability and gallery requests.
// Extended profiles are written as the JSON text the server sends.

#include "gui/mainscreen/pagechats.h"
#include "gui/profiles/panel/businessprofileview.h"
#include "tests/gui/profiles/businessrig.h"
#include "tl/schema/users/availability/availability.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

namespace businessviewtest {

using businesstest::kOrganization;
using businesstest::kWait;
using crv::gui::BusinessProfileView;
using crv::gui::MainScreen;

// One opening range of an extended profile, on a day 1 Monday ... 7 Sunday.
struct Hours {
    int day;
    QString open;
    QString close;
};

// The fields of an extended profile; an empty first name gives a profile
// without a name.
struct Extended {
    QString firstName = QStringLiteral("Ada");
    QString lastName = QStringLiteral("Lind");
    QStringList specializations = {QStringLiteral("Cardiology"), QStringLiteral("Surgery")};
    double rating = 4.5;
    int ratings = 12;
    QString mobile = QStringLiteral("+15550100");
    QString email = QStringLiteral("ada@clinic.test");
    QString country = QStringLiteral("Norway");
    QString city = QStringLiteral("Bergen");
    QString street1 = QStringLiteral("Strandkaien 2");
    QString street2 = QStringLiteral("Floor 3");
    QStringList socialLinks;
    QList<Hours> hours;
    QString bio = QStringLiteral("Heart doctor");
    QStringList languages = {QStringLiteral("en"), QStringLiteral("fr")};
};

// The days are named as the client reads them: short names of the default
// locale.
inline QString extendedJson(const Extended& e)
{
    QJsonArray specializations;
    for (const QString& name : e.specializations)
        specializations.append(QJsonObject{{QStringLiteral("name"), name}});
    QJsonArray hours;
    for (const Hours& h : e.hours) {
        hours.append(
            QJsonObject{{QStringLiteral("day"), QLocale().dayName(h.day, QLocale::ShortFormat)},
                        {QStringLiteral("openTimeRanges"),
                         QJsonArray{QJsonObject{{QStringLiteral("openTime"), h.open},
                                                {QStringLiteral("closeTime"), h.close}}}}});
    }
    const QJsonObject doctor{
        {QStringLiteral("user"),
         QJsonObject{{QStringLiteral("firstName"), e.firstName},
                     {QStringLiteral("lastName"), e.firstName.isEmpty() ? QString() : e.lastName},
                     {QStringLiteral("email"), e.email}}},
        {QStringLiteral("specializations"), specializations},
        {QStringLiteral("averageRating"), e.rating},
        {QStringLiteral("totalRatings"), e.ratings},
        {QStringLiteral("mobile"), e.mobile},
        {QStringLiteral("address"),
         QJsonObject{
             {QStringLiteral("city"), e.city},
             {QStringLiteral("streetAddress1"), e.street1},
             {QStringLiteral("streetAddress2"), e.street2},
             {QStringLiteral("country"), QJsonObject{{QStringLiteral("country"), e.country}}}}},
        {QStringLiteral("socialLinks"), QJsonArray::fromStringList(e.socialLinks)},
        {QStringLiteral("workingHours"), hours},
        {QStringLiteral("bio"), e.bio},
        {QStringLiteral("qualifications"),
         QJsonArray{QJsonObject{{QStringLiteral("code"), QStringLiteral("MD")},
                                {QStringLiteral("issuer"), QStringLiteral("Bergen University")}}}},
        {QStringLiteral("languages"), QJsonArray::fromStringList(e.languages)},
    };
    const QJsonObject root{
        {QStringLiteral("data"), QJsonObject{{QStringLiteral("doctor"), doctor}}}};
    return QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Compact));
}

// A declared availability as the server sends it.
inline tl::users::availability::TL_availabilityStatus availabilityRecord(bool available,
                                                                         qint32 expiresAt)
{
    namespace av = tl::users::availability;
    QSharedPointer<av::TLAvailabilityStatusType> type;
    if (available)
        type = QSharedPointer<av::TL_availabilityStatusTypeAvailable>::create(tl::core::TLstring());
    else
        type =
            QSharedPointer<av::TL_availabilityStatusTypeUnavailable>::create(tl::core::TLstring());
    return av::TL_availabilityStatus(type, tl::core::TLint(expiresAt));
}

class Rig : public businesstest::Rig {
public:
    bool startView(QString* reason)
    {
        MainScreen::setViewMaker(BusinessProfileView::kViewId, [](MainScreen* screen) {
            return new BusinessProfileView(screen);
        });
        MainScreen::setPageMaker(
            0, [](MainScreen* screen) { return new crv::gui::PageChats(screen, false); });
        return startAll(reason);
    }
    void stopView()
    {
        stopAll();
        MainScreen::setViewMaker(BusinessProfileView::kViewId, {});
        MainScreen::setPageMaker(0, {});
    }

    MainScreen* mainScreen() const
    {
        return qobject_cast<MainScreen*>(window()->screen(crv::gui::MainWindow::ScreenMain));
    }
    BusinessProfileView* view() const
    {
        MainScreen* screen = mainScreen();
        return screen
                   ? qobject_cast<BusinessProfileView*>(screen->view(BusinessProfileView::kViewId))
                   : nullptr;
    }
    BusinessProfileView::Content* content() const { return view()->content(); }

    // The view on the user as the main screen opens it, shown at rest.
    bool show(crv::base::RVUser* user)
    {
        MainScreen* screen = mainScreen();
        if (!screen || !screen->businessProfileView())
            return false;
        screen->businessProfileView()->setUser(user);
        screen->showView(BusinessProfileView::kViewId, false, false);
        return QTest::qWaitFor(
            [this] { return view()->isVisible() && view()->isAnimationStopped(); }, kWait);
    }
    int arrivals(quint32 method) const { return int(service.sessions->arrivals(method).size()); }
    // The key the server files a user's profile requests under.
    static qint64 profileKey(crv::base::RVUser* user) { return user->isSelf() ? 0 : user->id(); }
};

using windowstest::runWithWindowManager;

}  // namespace businessviewtest
