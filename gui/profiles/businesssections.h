#pragma once

#include "app/core/rvtypes.h"
#include "gui/profiles/infosections.h"

#include <QMap>
#include <QSharedPointer>
#include <QStringList>

namespace crv::base {
class RVBusinessExtendedProfile;
class RVBusinessProfileOwner;
class RVBusinessSchedule;
class RVPhotoMediaCollection;
class RVUser;
}  // namespace crv::base

namespace crv::gui {

class Label;
class PhotoGallery;
class SocialNetworksWidget;
class SwitchBar;

// The contact rows of a business: mobile, username, e-mail and address,
// from the extended profile where it has them, else from the business
// profile. Editable rows open the editors.
class BusinessInfoSection : public InfoSection {
    Q_OBJECT

public:
    BusinessInfoSection(const QString& title, int titleLeft, int contentLeft, QWidget* parent);
    ~BusinessInfoSection() override;

    // Re-reads every row for a non-null owner.
    void setOwner(base::RVBusinessProfileOwner* owner, bool editable);
    // Taken by the next setOwner.
    void setUser(base::RVUser* user);

    base::RVBusinessProfileOwner* owner() const { return owner_; }
    base::RVUser* user() const { return user_; }
    bool isEditable() const { return editable_; }

private:
    void addBusinessRow(const QString& caption, std::function<void()> action,
                        std::function<QString()> text, int flags,
                        std::function<QString()> copyText = {});
    QString mobileText() const;
    QString usernameText() const;
    QString emailText() const;
    QString addressText() const;

    base::RVBusinessProfileOwner* owner_ = nullptr;
    base::RVUser* user_ = nullptr;
    bool editable_ = false;
};

// "About", "Education" and "Languages" tabs over one text.
class BusinessExtendedInfoSection : public BaseSection {
    Q_OBJECT

public:
    BusinessExtendedInfoSection(const QString& title, int titleLeft, int contentLeft,
                                QWidget* parent);
    ~BusinessExtendedInfoSection() override;

    // Fills the tabs and selects the first one, animated.
    void setProfile(const QSharedPointer<base::RVBusinessExtendedProfile>& profile);

    bool isEmpty() const override;
    QSize layoutSection(int width, int contentLeft, int top) override;

    const QMap<qint32, QString>& texts() const { return texts_; }
    SwitchBar* tabBar() const { return tabBar_; }
    Label* textLabel() const { return textLabel_; }

signals:
    void itemSelected(tint32 id);

private:
    void showTab(tint32 id);

    QMap<qint32, QString> texts_;
    SwitchBar* tabBar_;
    Label* textLabel_;
};

// The week days beside their opening hours.
class BusinessHoursSection : public BaseSection {
    Q_OBJECT

public:
    BusinessHoursSection(const QString& title, int titleLeft, int contentLeft, QWidget* parent);
    ~BusinessHoursSection() override;

    void setWorkingHours(const base::RVBusinessSchedule& hours);

    // Never empty: a day without hours reads "CLOSED".
    bool isEmpty() const override;
    QSize layoutSection(int width, int contentLeft, int top) override;

    Label* daysLabel() const { return daysLabel_; }
    Label* hoursLabel() const { return hoursLabel_; }

private:
    Label* daysLabel_;
    Label* hoursLabel_;
};

// The business photo gallery; empty while it has no photo.
class BusinessGallerySection : public BaseSection {
    Q_OBJECT

public:
    BusinessGallerySection(const QString& title, int titleLeft, int contentLeft, QWidget* parent);
    ~BusinessGallerySection() override;

    void setCollection(const QSharedPointer<base::RVPhotoMediaCollection>& collection);

    bool isEmpty() const override;
    QSize layoutSection(int width, int contentLeft, int top) override;

    PhotoGallery* gallery() const { return gallery_; }

signals:
    void contentChanged();

private:
    PhotoGallery* gallery_;
};

// The social-network links of a business profile.
class BusinessSocialNetworksSection : public BaseSection {
    Q_OBJECT

public:
    BusinessSocialNetworksSection(const QString& title, int titleLeft, int contentLeft,
                                  QWidget* parent);
    ~BusinessSocialNetworksSection() override;

    void setNetworks(const QStringList& links);

    bool isEmpty() const override;
    QSize layoutSection(int width, int contentLeft, int top) override;

    SocialNetworksWidget* links() const { return links_; }

private:
    SocialNetworksWidget* links_;
};

// Titles of the business sections: 12 px in the secondary text colour.
void setBusinessTitleStyle(BaseSection* section);

}  // namespace crv::gui
