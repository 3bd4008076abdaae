#pragma once

#include <QDate>
#include <QList>
#include <QMetaType>
#include <QPair>
#include <QSharedPointer>
#include <QString>
#include <QTime>
#include <QtGlobal>

namespace tl {
class TL_userInfo;
class TL_inputUserInfo;
class TL_timeInterval;
}  // namespace tl
namespace tl::bot {
class TL_botInfo;
class TLBotState;
}  // namespace tl::bot

namespace crv::base {

class RVUserInfo;
class RVBotInfo;

// What a user carries beyond its record: a person's profile details or a
// bot's descriptions and commands. Owned by the user.
class RVUserExtendedInfo {
public:
    virtual ~RVUserExtendedInfo();

    virtual bool isBotInfo() const;
    virtual RVBotInfo* toBotInfo();
    virtual const RVBotInfo* toBotInfo() const;
    virtual bool isUserInfo() const;
    virtual RVUserInfo* toUserInfo();

protected:
    RVUserExtendedInfo() = default;
    RVUserExtendedInfo(const RVUserExtendedInfo&) = default;
    RVUserExtendedInfo& operator=(const RVUserExtendedInfo&) = default;
};

// The profile details a person entered; also what the profile editor sends.
class RVUserInfo : public RVUserExtendedInfo {
public:
    enum Gender : qint32 { NotSpecified = 0, Male = 1, Female = 2 };

    RVUserInfo(const QString& realFirstName, const QString& realLastName, Gender gender,
               const QDate& birthday, const QString& country, const QString& organization,
               const QString& title, const QString& email, const QString& about);
    explicit RVUserInfo(const tl::TL_userInfo& info);
    RVUserInfo(const RVUserInfo&) = default;
    RVUserInfo& operator=(const RVUserInfo&) = default;
    ~RVUserInfo() override;

    bool isUserInfo() const override { return true; }
    RVUserInfo* toUserInfo() override { return this; }

    QSharedPointer<tl::TL_inputUserInfo> toInputUserInfo() const;

    bool operator==(const RVUserInfo& other) const;
    bool operator!=(const RVUserInfo& other) const { return !(*this == other); }

    const QString& realFirstName() const { return realFirstName_; }
    void setRealFirstName(const QString& value) { realFirstName_ = value; }
    const QString& realLastName() const { return realLastName_; }
    void setRealLastName(const QString& value) { realLastName_ = value; }
    Gender gender() const { return gender_; }
    void setGender(Gender value) { gender_ = value; }
    // Invalid when not set.
    const QDate& birthday() const { return birthday_; }
    void setBirthday(const QDate& value) { birthday_ = value; }
    const QString& country() const { return country_; }
    void setCountry(const QString& value) { country_ = value; }
    const QString& organization() const { return organization_; }
    void setOrganization(const QString& value) { organization_ = value; }
    const QString& title() const { return title_; }
    void setTitle(const QString& value) { title_ = value; }
    const QString& email() const { return email_; }
    void setEmail(const QString& value) { email_ = value; }
    const QString& about() const { return about_; }
    void setAbout(const QString& value) { about_ = value; }

private:
    QString realFirstName_;
    QString realLastName_;
    Gender gender_ = NotSpecified;
    QDate birthday_;
    QString country_;
    QString organization_;
    QString title_;
    QString email_;
    QString about_;
};

// A bot's descriptions, commands and whether the signed-in user started it.
class RVBotInfo : public RVUserExtendedInfo {
public:
    using Command = QPair<QString, QString>;  // command, description

    explicit RVBotInfo(const tl::bot::TL_botInfo& info);
    RVBotInfo(const tl::bot::TL_botInfo& info, const QSharedPointer<tl::bot::TLBotState>& state);
    ~RVBotInfo() override;

    bool isBotInfo() const override { return true; }
    RVBotInfo* toBotInfo() override { return this; }
    const RVBotInfo* toBotInfo() const override { return this; }

    // Texts and commands replaced; the started flag stays.
    void update(const tl::bot::TL_botInfo& info);

    const QString& about() const { return about_; }
    void setAbout(const QString& value) { about_ = value; }
    const QString& description() const { return description_; }
    void setDescription(const QString& value) { description_ = value; }
    bool isStarted() const { return started_; }
    void setStarted(bool value) { started_ = value; }
    const QList<Command>& commands() const { return commands_; }
    void setCommands(const QList<Command>& value) { commands_ = value; }
    void addCommand(const Command& command) { commands_.append(command); }

private:
    QString about_;
    QString description_;
    QList<Command> commands_;
    bool started_ = false;
};

// A time-of-day range kept in UTC and shown in local time on a given date
// (today unless one is named).
class RVTimeInterval {
public:
    RVTimeInterval() = default;
    // With fromLocal the times are local times of today, stored as UTC.
    RVTimeInterval(const QTime& from, const QTime& to, bool fromLocal);
    // No time-zone conversion.
    explicit RVTimeInterval(const tl::TL_timeInterval& interval);

    bool isValid() const { return from_.isValid() && to_.isValid(); }
    const QTime& from() const { return from_; }
    const QTime& to() const { return to_; }

    QTime localFrom() const { return localFrom(QDate::currentDate()); }
    QTime localTo() const { return localTo(QDate::currentDate()); }
    // The range, shown in local time on the given date, ends on the day after
    // its start.
    bool endsNextDay() const { return endsNextDay(QDate::currentDate()); }
    QTime localFrom(const QDate& today) const;
    QTime localTo(const QDate& today) const;
    bool endsNextDay(const QDate& today) const;

    QSharedPointer<tl::TL_timeInterval> toTL() const;

private:
    QTime from_;
    QTime to_;
};

}  // namespace crv::base

Q_DECLARE_METATYPE(crv::base::RVUserInfo::Gender)
