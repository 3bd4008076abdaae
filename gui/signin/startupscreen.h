#pragma once

#include "gui/callmeetingdialogs/securecodedata.h"
#include "gui/windows/abstractscreen.h"

#include <QString>

#include <array>
#include <functional>

namespace crv::gui {

class StartupPage;

// Screen 1 of the main window, shown while nobody is signed in or no
// community is entered yet: one sign-in page at a time, each made on first
// use through the maker registered for its id, with a slide between pages,
// and the data one page hands to the next during a sign-in attempt.
class StartupScreen : public AbstractScreen {
    Q_OBJECT

public:
    enum Pages : int {
        OAuth = 0,
        QrCode = 1,
        Phone = 2,
        Recaptcha = 3,
        Code = 4,
        Email = 5,
        Password = 6,
        Organization = 7,
        OrganizationSignup = 8,
    };
    static constexpr int kPageCount = 9;
    static constexpr int kSlideDuration = 300;

    using PageMaker = std::function<StartupPage*(StartupScreen* screen)>;
    // An empty maker removes the row.
    static void setPageMaker(int id, PageMaker maker);

    explicit StartupScreen(QWidget* mainWindow);
    ~StartupScreen() override;

    void activate() override;
    void cleanup() override;
    bool isExclusive() override;

    // The page of the id, made if needed; null when it cannot be made.
    StartupPage* page(int id);
    StartupPage* existingPage(int id) const;
    StartupPage* currentPage() const;
    int currentPageId() const { return currentPageId_; }
    Pages firstPage() const;
    // Organization while the stored authorization is valid, else `other`.
    static Pages nextPageAfterAuthorization(Pages other);

    const QString& phoneNumber() const { return phoneNumber_; }
    void setPhoneNumber(const QString& phone) { phoneNumber_ = phone; }
    // The code request of this attempt; empty until a code was sent.
    const SecureCodeData& secureCodeData() const { return secureCodeData_; }
    void setSecureCodeData(const SecureCodeData& data) { secureCodeData_ = data; }
    void setCode(const QString& code) { secureCodeData_.setCode(code); }
    int deliveryType() const { return deliveryType_; }
    void setDeliveryType(int type) { deliveryType_ = type; }
    int organizationId() const { return organizationId_; }
    void setOrganizationId(int id) { organizationId_ = id; }
    const QString& organizationName() const { return organizationName_; }
    void setOrganizationName(const QString& name) { organizationName_ = name; }

public slots:
    void toBegin();
    void back();
    void moveToPage(crv::gui::StartupScreen::Pages page, bool isBack);
    void moveToPage(crv::gui::StartupScreen::Pages page);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // At the end of the screen's own fade only the current page shows.
    void showChildren() override;

private:
    bool createPage(int id);
    // Hides the current page, or deletes it when it is disposable.
    void leaveCurrentPage();
    void enterPage(int id);

    std::array<StartupPage*, kPageCount> pages_{};
    int currentPageId_ = 0;
    QString phoneNumber_;
    SecureCodeData secureCodeData_;
    int deliveryType_ = 0;
    int organizationId_ = 0;
    QString organizationName_;
};

}  // namespace crv::gui
