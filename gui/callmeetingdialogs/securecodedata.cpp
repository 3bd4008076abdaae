/*
 * Unpacks the server's answer about a sent code into a plain value that dialogs can copy and
 * query. The offered delivery types become bits indexed by the DeliveryType values, and both
 * queries read those bits. A default-constructed object has no bits at all, so it offers no type
 * and reports delivery as unavailable.
 */
#include "gui/callmeetingdialogs/securecodedata.h"

#include "app/core/applog.h"
#include "base/model/tltext.h"
#include "tl/schema/auth/phone.h"

#include <QApplication>

namespace crv {

namespace {

// Must stay above the highest DeliveryType value, since setBit() needs an index within the array.
constexpr int kDeliveryTypeCount = 3;

}  // namespace

SecureCodeData::SecureCodeData(const tl::auth::TL_sentCode& sent)
    : deliveryId_(base::fromTLstring(sent.phoneCodeHash)),
      resendTimeout_(sent.retryTimeout.value),
      deliveryTypes_(kDeliveryTypeCount)
{
    for (const QSharedPointer<tl::auth::TLAuthCodeDeliveryType>& type :
         sent.availableDeliveryTypes) {
        // A null entry gets id 0 instead of being dereferenced.
        const quint32 id = type ? type->typeId() : 0;
        if (id == tl::auth::TL_authCodeDeliveryTypeSMS::kTypeId)
            deliveryTypes_.setBit(Sms);
        else if (id == tl::auth::TL_authCodeDeliveryTypePhoneCall::kTypeId)
            deliveryTypes_.setBit(PhoneCall);
        else if (id == tl::auth::TL_authCodeDeliveryTypeCorvanto::kTypeId)
            deliveryTypes_.setBit(ServiceMessage);
        else
            AppLog::instance()->msgv(nullptr, AppLog::Warn, true, LogNormal,
                                     "unknown auth code delivery type");
    }
}

bool SecureCodeData::hasDeliveryType(DeliveryType type) const
{
    // The size check comes first because testBit() needs a valid index, and a default-constructed
    // object has an empty array.
    return type >= 0 && type < deliveryTypes_.size() && deliveryTypes_.testBit(type);
}

bool SecureCodeData::isDeliveryUnavailable() const
{
    return deliveryTypes_.count(true) == 0;
}

QString SecureCodeData::deliveryTypeName(DeliveryType type)
{
    switch (type) {
        case Sms:
            return QApplication::translate("QApplication", "Send SMS");
        case PhoneCall:
            return QApplication::translate("QApplication", "Voice call");
        case ServiceMessage:
            return QApplication::translate("QApplication", "Send service message");
    }
    // Reached only by a value outside the enum, such as one cast from an int.
    return QApplication::translate("QApplication", "Unknown");
}

}  // namespace crv
