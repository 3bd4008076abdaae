#pragma once

#include <QBitArray>
#include <QMetaType>
#include <QString>

namespace tl::auth {
class TL_sentCode;
}

namespace crv {

// A sign-in code the server has sent: the delivery's id, the wait before
// another code may be asked for, the delivery types offered for a new code,
// and the code the user typed.
class SecureCodeData {
public:
    enum DeliveryType : int {
        Sms = 0,
        PhoneCall = 1,
        ServiceMessage = 2,
    };

    SecureCodeData() = default;
    explicit SecureCodeData(const tl::auth::TL_sentCode& sent);

    const QString& code() const { return code_; }
    void setCode(const QString& code) { code_ = code; }
    const QString& deliveryId() const { return deliveryId_; }
    int resendTimeout() const { return resendTimeout_; }

    bool isDeliveryIdEmpty() const { return deliveryId_.isEmpty(); }
    bool hasDeliveryType(DeliveryType type) const;
    bool isDeliveryUnavailable() const;

    static QString deliveryTypeName(DeliveryType type);

private:
    QString code_;
    QString deliveryId_;
    int resendTimeout_ = 0;
    QBitArray deliveryTypes_;
};

}  // namespace crv

Q_DECLARE_METATYPE(crv::SecureCodeData::DeliveryType)
