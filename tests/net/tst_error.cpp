// The error value of replies and the error codes: every server error
// constructor decoded, mapped to its code and name and reached through
// crv::Error, and the client's own codes.

#include "net/error.h"
#include "net/errorcodes.h"
#include "tl/schema/auth/oauthtype.h"
#include "tl/schema/business/profileerrors.h"
#include "tl/schema/root/errors.h"
#include "tl/schema/root/errorsbadrequest.h"
#include "tl/schema/root/errorsnotfound.h"
#include "tl/schema/root/userid.h"
#include "tl/schema/testsupport.h"

#include <QSet>
#include <QTest>

#include <functional>
#include <type_traits>

using tl::core::RVLModel;
using tl::core::TLint;
using tl::core::TLlong;
using tl::core::TLstream;
using tl::core::TLstring;
using Ints = tl::core::TLTypeBoxed<tl::core::TLvector<TLint>>;
using Strings = tl::core::TLTypeBoxed<tl::core::TLvector<TLstring>>;
// Empty when the object is of the row's class and family and holds its field value.
using Check = std::function<QString(const QSharedPointer<tl::TLError>&)>;
using Reader = std::function<QSharedPointer<RVLModel>(TLstream&)>;

Q_DECLARE_METATYPE(Check)
Q_DECLARE_METATYPE(Reader)

namespace {

// The field values of the table below, as words after the constructor id.
constexpr quint64 kLong = Q_UINT64_C(0x100000005);  // 5, 1
constexpr quint32 kAbc = 0x63626103;                // "abc"

TLstream streamOf(const QList<quint32>& words)
{
    TLstream stream;
    for (quint32 w : words)
        stream << static_cast<int>(w);
    return stream;
}

QList<quint32> wordsOf(const tl::core::RVLObject& object)
{
    TLstream stream;
    object.write(stream);
    QList<quint32> out;
    for (int i = 0; i < stream.size(); ++i)
        out.append(static_cast<quint32>(stream[i]));
    return out;
}

// The 32-bit id of a composite user id naming a permanent user; -1 otherwise.
int corvantoUser(const QSharedPointer<tl::TLCompositeUserId>& id)
{
    auto* composite = id ? id->asCompositeUserIdCorvanto() : nullptr;
    auto* user = composite && composite->id ? composite->id->asCorvantoUserId() : nullptr;
    return user ? user->id.value : -1;
}

template <class T, class Family, class Field = std::nullptr_t>
void row(int code, const char* name, const QList<quint32>& words, Field field = nullptr)
{
    const Check check = [field](const QSharedPointer<tl::TLError>& object) -> QString {
        if (!object.dynamicCast<Family>())
            return QStringLiteral("not in its family");
        const QSharedPointer<T> typed = object.template dynamicCast<T>();
        if (!typed)
            return QStringLiteral("not its class");
        if constexpr (!std::is_same_v<Field, std::nullptr_t>) {
            if (!field(*typed))
                return QStringLiteral("wrong field value");
        }
        return QString();
    };
    const Reader family = [](TLstream& s) -> QSharedPointer<RVLModel> { return Family::create(s); };
    QTest::newRow(name) << words << check << family << code << QString::fromLatin1(name);
}

// The one server error that counts as temporary.
const QSet<QString> kTemporaryNames = {QStringLiteral("Error::BadRequestFloodWait20")};

}  // namespace

class ErrorTest : public QObject {
    Q_OBJECT

private slots:
    void everyServerError_data()
    {
        QTest::addColumn<QList<quint32>>("words");
        QTest::addColumn<Check>("check");
        QTest::addColumn<Reader>("family");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("name");

        row<tl::business::TL_businessProfileErrorAlreadyDowngraded,
            tl::business::TLBusinessProfileError>(4, "Error::BusinessProfileErrorAlreadyDowngraded",
                                                  {0x5b333922});
        row<tl::business::TL_businessProfileErrorAlreadyUpgraded,
            tl::business::TLBusinessProfileError>(5, "Error::BusinessProfileErrorAlreadyUpgraded",
                                                  {0x62db6bcb});
        row<tl::business::TL_businessProfileErrorForbiddenNotUpgraded,
            tl::business::TLBusinessProfileError>(
            6, "Error::BusinessProfileErrorForbiddenNotUpgraded", {0x83b489bd});
        row<tl::business::TL_businessProfileErrorForbiddenWrongInput,
            tl::business::TLBusinessProfileError>(
            7, "Error::BusinessProfileErrorForbiddenWrongInput", {0x3c2dd4c4});
        row<tl::business::TL_businessProfileErrorInputDataIsWrong,
            tl::business::TLBusinessProfileError>(
            8, "Error::BusinessProfileErrorInputDataIsWrong", {0x271d2668, 0x1cb5c415, 1, kAbc},
            [](const auto& e) { return e.errors == Strings{"abc"}; });
        row<tl::business::TL_businessProfileErrorNotFound, tl::business::TLBusinessProfileError>(
            9, "Error::BusinessProfileErrorNotFound", {0xaad9132b});
        row<tl::TL_errorAlreadyProcessed, tl::TLErrorAlreadyProcessed>(
            10, "Error::AlreadyProcessed", {0xaaa22abe});
        row<tl::TL_errorAlreadyProcessedOffer, tl::TLErrorAlreadyProcessed>(
            11, "Error::AlreadyProcessedOffer", {0xd4a10a9a, 5, 1},
            [](const auto& e) { return e.firstProcessedRandomId == TLlong(kLong); });
        row<tl::TL_errorBadConfigurationError, tl::TLErrorInternalServerError>(
            12, "Error::BadConfigurationError", {0xb7caf290, kAbc},
            [](const auto& e) { return e.message == TLstring("abc"); });
        row<tl::TL_errorBadRequest, tl::TLErrorBadRequest>(13, "Error::BadRequest", {0x5f4e8401});
        row<tl::TL_errorBadRequestAliasInvalid, tl::TLErrorBadRequest>(
            14, "Error::BadRequestAliasInvalid", {0x1a4d33e3});
        row<tl::TL_errorBadRequestAliasOccupied, tl::TLErrorBadRequest>(
            15, "Error::BadRequestAliasOccupied", {0x8df66249});
        row<tl::TL_errorBadRequestAlreadyAuthorized, tl::TLErrorBadRequest>(
            16, "Error::BadRequestAlreadyAuthorized", {0x1c640963});
        row<tl::TL_errorBadRequestAlreadyInCall, tl::TLErrorBadRequest>(
            17, "Error::BadRequestAlreadyInCall", {0x38b1482d, 5, 1},
            [](const auto& e) { return e.callId == TLlong(kLong); });
        row<tl::TL_errorBadRequestAlreadyRegistered, tl::TLErrorBadRequest>(
            18, "Error::BadRequestAlreadyRegistered", {0x8ede9a45});
        row<tl::TL_errorBadRequestAlreadySubscribed, tl::TLErrorBadRequest>(
            19, "Error::BadRequestAlreadySubscribed", {0x322e9723});
        row<tl::TL_errorBadRequestAuthkeyProbationPeriod, tl::TLErrorBadRequest>(
            20, "Error::BadRequestAuthkeyProbationPeriod", {0xf4d0881f});
        row<tl::TL_errorBadRequestButtonIsNotClickable, tl::TLErrorBadRequest>(
            21, "Error::BadRequestButtonIsNotClickable", {0xfda5af71});
        row<tl::TL_errorBadRequestChannelNonEmpty, tl::TLErrorBadRequest>(
            22, "Error::BadRequestChannelNonEmpty", {0x98aa10a6});
        row<tl::TL_errorBadRequestChatNonEmpty, tl::TLErrorBadRequest>(
            23, "Error::BadRequestChatNonEmpty", {0xed057ac5});
        row<tl::TL_errorBadRequestCodeEmpty, tl::TLErrorBadRequest>(
            24, "Error::BadRequestCodeEmpty", {0x602090ac});
        row<tl::TL_errorBadRequestCodeExpired, tl::TLErrorBadRequest>(
            25, "Error::BadRequestCodeExpired", {0x75b5a910});
        row<tl::TL_errorBadRequestCodeInvalid, tl::TLErrorBadRequest>(
            26, "Error::BadRequestCodeInvalid", {0xdf58db18});
        row<tl::TL_errorBadRequestContactGroupNonEmpty, tl::TLErrorBadRequest>(
            27, "Error::BadRequestContactGroupNonEmpty", {0x9b3f9f92});
        row<tl::TL_errorBadRequestConversationSizeLimitReached, tl::TLErrorBadRequest>(
            28, "Error::BadRequestConversationSizeLimitReached", {0xf8fc759b});
        row<tl::TL_errorBadRequestEditMessageTimeoutExpired, tl::TLErrorBadRequest>(
            29, "Error::BadRequestEditMessageTimeoutExpired", {0xc272a8c4});
        row<tl::TL_errorBadRequestEmailUnconfirmed, tl::TLErrorBadRequest>(
            30, "Error::BadRequestEmailUnconfirmed", {0x49767467});
        row<tl::TL_errorBadRequestEmailUnset, tl::TLErrorBadRequest>(
            31, "Error::BadRequestEmailUnset", {0xbe5665b3});
        row<tl::TL_errorBadRequestFeatureNotSupported, tl::TLErrorBadRequest>(
            32, "Error::BadRequestFeatureNotSupported", {0x99dfcbbe});
        row<tl::TL_errorBadRequestFirstNameInvalid, tl::TLErrorBadRequest>(
            33, "Error::BadRequestFirstNameInvalid", {0x71a4da38});
        row<tl::TL_errorBadRequestFloodWait20, tl::TLErrorBadRequest>(
            34, "Error::BadRequestFloodWait20", {0xc8a4f8ac});
        row<tl::TL_errorBadRequestImageFormatNotSupported, tl::TLErrorBadRequest>(
            35, "Error::BadRequestImageFormatNotSupported", {0xb72b15e1});
        row<tl::TL_errorBadRequestInvalidAuthContext, tl::TLErrorBadRequest>(
            36, "Error::BadRequestInvalidAuthContext", {0xa9906174});
        row<tl::TL_errorBadRequestInvalidCrop, tl::TLErrorBadRequest>(
            37, "Error::BadRequestInvalidCrop", {0x7c17310b});
        row<tl::TL_errorBadRequestInvalidPasswordLength, tl::TLErrorBadRequest>(
            38, "Error::BadRequestInvalidPasswordLength", {0x69b0fec3});
        row<tl::TL_errorBadRequestInvalidReCaptchaToken, tl::TLErrorBadRequest>(
            39, "Error::BadRequestInvalidReCaptchaToken", {0xdec02198});
        row<tl::TL_errorBadRequestInvalidVersion, tl::TLErrorBadRequest>(
            40, "Error::BadRequestInvalidVersion", {0xe47b20f2});
        row<tl::TL_errorBadRequestLastNameInvalid, tl::TLErrorBadRequest>(
            41, "Error::BadRequestLastNameInvalid", {0xbe3837a3});
        row<tl::TL_errorBadRequestMalformedWebrtcPayload, tl::TLErrorBadRequest>(
            42, "Error::BadRequestMalformedWebrtcPayload", {0x2ba49e58});
        row<tl::TL_errorBadRequestMessageTooBig, tl::TLErrorBadRequest>(
            43, "Error::BadRequestMessageTooBig", {0x7978530e});
        row<tl::TL_errorBadRequestMissingParts, tl::TLErrorBadRequest>(
            44, "Error::BadRequestMissingParts", {0x9a18b1f4});
        row<tl::TL_errorBadRequestNoSubscription, tl::TLErrorBadRequest>(
            45, "Error::BadRequestNoSubscription", {0x9c69cd4e});
        row<tl::TL_errorBadRequestNotEnoughCallParticipants, tl::TLErrorBadRequest>(
            46, "Error::BadRequestNotEnoughCallParticipants", {0x7cfcd934});
        row<tl::TL_errorBadRequestOrganizationCategoryEmptyName, tl::TLErrorBadRequest>(
            47, "Error::BadRequestOrganizationCategoryEmptyName", {0xe6f2e60c});
        row<tl::TL_errorBadRequestOrganizationRequestExpected, tl::TLErrorBadRequest>(
            48, "Error::BadRequestOrganizationRequestExpected", {0xe71483e3});
        row<tl::TL_errorBadRequestOrganizationSubcategoryEmptyName, tl::TLErrorBadRequest>(
            49, "Error::BadRequestOrganizationSubcategoryEmptyName", {0x61b08a41});
        row<tl::TL_errorBadRequestOtherCallExists, tl::TLErrorBadRequest>(
            50, "Error::BadRequestOtherCallExists", {0x1824f1c8, 5, 1},
            [](const auto& e) { return e.callId == TLlong(kLong); });
        row<tl::TL_errorBadRequestPasswordInvalid, tl::TLErrorBadRequest>(
            51, "Error::BadRequestPasswordInvalid", {0x44af7a00, kAbc},
            [](const auto& e) { return e.hint == TLstring("abc"); });
        row<tl::TL_errorBadRequestPasswordProbationPeriod, tl::TLErrorBadRequest>(
            52, "Error::BadRequestPasswordProbationPeriod", {0x31db5e17});
        row<tl::TL_errorBadRequestPasswordUnset, tl::TLErrorBadRequest>(
            53, "Error::BadRequestPasswordUnset", {0x1be8fe81});
        row<tl::TL_errorBadRequestPhoneCodeEmpty, tl::TLErrorBadRequest>(
            54, "Error::BadRequestPhoneCodeEmpty", {0x08d98b3a});
        row<tl::TL_errorBadRequestPhoneCodeExpired, tl::TLErrorBadRequest>(
            55, "Error::BadRequestPhoneCodeExpired", {0xd8cb2599});
        row<tl::TL_errorBadRequestPhoneNumberInvalid, tl::TLErrorBadRequest>(
            56, "Error::BadRequestPhoneNumberInvalid", {0xa5a08b56});
        row<tl::TL_errorBadRequestPhoneNumberNotInvited, tl::TLErrorBadRequest>(
            57, "Error::BadRequestPhoneNumberNotInvited", {0xa8ff3efc});
        row<tl::TL_errorBadRequestPhoneNumberOccupied, tl::TLErrorBadRequest>(
            58, "Error::BadRequestPhoneNumberOccupied", {0x3642c8f2});
        row<tl::TL_errorBadRequestPhoneNumberUnoccupied, tl::TLErrorBadRequest>(
            59, "Error::BadRequestPhoneNumberUnoccupied", {0xa8579aa8});
        row<tl::TL_errorBadRequestPublishingAlreadyStarted, tl::TLErrorBadRequest>(
            60, "Error::BadRequestPublishingAlreadyStarted", {0x522b9222});
        row<tl::TL_errorBadRequestTempUsersNotAllowed, tl::TLErrorBadRequest>(
            61, "Error::BadRequestTempUsersNotAllowed", {0xa5995ef0});
        row<tl::TL_errorBadRequestTokenExpired, tl::TLErrorBadRequest>(
            62, "Error::BadRequestTokenExpired", {0xfea91fc9});
        row<tl::TL_errorBadRequestTooManyAttempts, tl::TLErrorBadRequest>(
            63, "Error::BadRequestTooManyAttempts", {0x7a3471be, 0xfffffffb},
            [](const auto& e) { return e.retryTimeout == TLint(-5); });
        row<tl::TL_errorBadRequestTooManyContactsToImport, tl::TLErrorBadRequest>(
            64, "Error::BadRequestTooManyContactsToImport", {0x798548c7, 0xfffffffb},
            [](const auto& e) { return e.max == TLint(-5); });
        row<tl::TL_errorBadRequestTooManyInvites, tl::TLErrorBadRequest>(
            65, "Error::BadRequestTooManyInvites", {0x2c17fc8a, 0xfffffffb},
            [](const auto& e) { return e.invitesAvailable == TLint(-5); });
        row<tl::TL_errorBadRequestTooManyReactions, tl::TLErrorBadRequest>(
            66, "Error::BadRequestTooManyReactions", {0x60fa4440});
        row<tl::TL_errorBadRequestTwoStepAuthDisabled, tl::TLErrorBadRequest>(
            67, "Error::BadRequestTwoStepAuthDisabled", {0x5e8ef626});
        row<tl::TL_errorBadRequestUnknownCategoryId, tl::TLErrorBadRequest>(
            68, "Error::BadRequestUnknownCategoryId", {0xa760562c});
        row<tl::TL_errorBadRequestUnsupportedInputMedia, tl::TLErrorBadRequest>(
            69, "Error::BadRequestUnsupportedInputMedia", {0x02a33863});
        row<tl::TL_errorBadRequestUploadAlreadyInitialized, tl::TLErrorBadRequest>(
            70, "Error::BadRequestUploadAlreadyInitialized", {0x4a98cfb2});
        row<tl::TL_errorBadRequestUploadNotInitialized, tl::TLErrorBadRequest>(
            71, "Error::BadRequestUploadNotInitialized", {0x10cc0a08});
        row<tl::TL_errorBadRequestUserNotPublisher, tl::TLErrorBadRequest>(
            72, "Error::BadRequestUserNotPublisher", {0xdc089e07});
        row<tl::TL_errorBadRequestUsernameInvalid, tl::TLErrorBadRequest>(
            73, "Error::BadRequestUsernameInvalid", {0xa044c5e1});
        row<tl::TL_errorBadRequestUsernameNotModified, tl::TLErrorBadRequest>(
            74, "Error::BadRequestUsernameNotModified", {0xb79bb25e});
        row<tl::TL_errorBadRequestUsernameOccupied, tl::TLErrorBadRequest>(
            75, "Error::BadRequestUsernameOccupied", {0x63420a93});
        row<tl::TL_errorBadRequestWebrtcPayloadTooBig, tl::TLErrorBadRequest>(
            76, "Error::BadRequestWebrtcPayloadTooBig", {0x639dc299});
        row<tl::TL_errorBadRequestWrongCallService, tl::TLErrorBadRequest>(
            77, "Error::BadRequestWrongCallService", {0xaccad72c});
        row<tl::TL_errorBadRequestWrongDate, tl::TLErrorBadRequest>(
            78, "Error::BadRequestWrongDate", {0x94063af9});
        row<tl::TL_errorBadRequestWrongDeliveryType, tl::TLErrorBadRequest>(
            79, "Error::BadRequestWrongDeliveryType", {0x9a99a1ad});
        row<tl::TL_errorBadRequestWrongEmail, tl::TLErrorBadRequest>(
            80, "Error::BadRequestWrongEmail", {0xb88dc5b6});
        row<tl::TL_errorBadRequestWrongLimit, tl::TLErrorBadRequest>(
            81, "Error::BadRequestWrongLimit", {0xe86a8285});
        row<tl::TL_errorBadRequestWrongPartSize, tl::TLErrorBadRequest>(
            82, "Error::BadRequestWrongPartSize", {0x02128bbe});
        row<tl::TL_errorBadRequestWrongState, tl::TLErrorBadRequest>(
            83, "Error::BadRequestWrongState", {0x9c49f27e});
        row<tl::TL_errorBadRequestWrongTextFieldLength, tl::TLErrorBadRequest>(
            84, "Error::BadRequestWrongTextFieldLength", {0xcc2de725});
        row<tl::TL_errorConflict, tl::TLErrorConflict>(85, "Error::Conflict", {0x446b44ab});
        row<tl::TL_errorConflictLocked, tl::TLErrorConflict>(86, "Error::ConflictLocked",
                                                             {0xd27b2eaa});
        row<tl::TL_errorForbidden, tl::TLErrorForbidden>(87, "Error::Forbidden", {0xc5b18222});
        row<tl::TL_errorForbiddenAccountDeactivated, tl::TLErrorForbidden>(
            88, "Error::ForbiddenAccountDeactivated", {0xf32eb891});
        row<tl::TL_errorForbiddenActionForMessages, tl::TLErrorForbidden>(
            89, "Error::ForbiddenActionForMessages", {0x9fa5ac2d, 0x1cb5c415, 2, 5, 9},
            [](const auto& e) {
                return e.messages == Ints{5, 9};
            });
        row<tl::TL_errorForbiddenAnonymousChatSuspended, tl::TLErrorForbidden>(
            90, "Error::ForbiddenAnonymousChatSuspended", {0x04c1dfa3});
        row<tl::TL_errorForbiddenBotNotStarted, tl::TLErrorForbidden>(
            91, "Error::ForbiddenBotNotStarted", {0xfbe31177});
        row<tl::TL_errorForbiddenInvitationBlocked, tl::TLErrorForbidden>(
            92, "Error::ForbiddenInvitationBlocked", {0xb6eca2a1});
        row<tl::TL_errorForbiddenLastOrganizationSuperAdmin, tl::TLErrorForbidden>(
            93, "Error::ForbiddenLastOrganizationSuperAdmin", {0x59157ff7});
        row<tl::TL_errorForbiddenNotAllowedToSpeak, tl::TLErrorForbidden>(
            94, "Error::ForbiddenNotAllowedToSpeak", {0x5b0baaaf});
        row<tl::TL_errorForbiddenPeerIdInvalid, tl::TLErrorForbidden>(
            95, "Error::ForbiddenPeerIdInvalid", {0xd74f3242});
        row<tl::TL_errorForbiddenProfileNotEditable, tl::TLErrorForbidden>(
            96, "Error::ForbiddenProfileNotEditable", {0x4c184069});
        row<tl::TL_errorForbiddenRoleAssigned, tl::TLErrorForbidden>(
            97, "Error::ForbiddenRoleAssigned", {0x0a92ef7d});
        row<tl::TL_errorForbiddenRoleUsedAsDefault, tl::TLErrorForbidden>(
            98, "Error::ForbiddenRoleUsedAsDefault", {0xc69a5712});
        row<tl::TL_errorForbiddenUserBlocked, tl::TLErrorForbidden>(
            99, "Error::ForbiddenUserBlocked", {0xa625a9f1});
        row<tl::TL_errorForbiddenVideoNotAllowed, tl::TLErrorForbidden>(
            100, "Error::ForbiddenVideoNotAllowed", {0x5776162a});
        row<tl::TL_errorGraphqlResponse, tl::TLErrorNotFound>(
            101, "Error::GraphqlResponse", {0xa03f2372, kAbc},
            [](const auto& e) { return e.response == TLstring("abc"); });
        row<tl::TL_errorInternalServerError, tl::TLErrorInternalServerError>(
            102, "Error::InternalServerError", {0x5f966896});
        row<tl::TL_errorInternalServerErrorMissedAccountUpdates, tl::TLErrorInternalServerError>(
            103, "Error::InternalServerErrorMissedAccountUpdates", {0xb0e963b0});
        row<tl::TL_errorInternalServerErrorMissedUserUpdates, tl::TLErrorInternalServerError>(
            104, "Error::InternalServerErrorMissedUserUpdates", {0x4f98e74e, 0xfffffffb},
            [](const auto& e) { return e.organizationId == TLint(-5); });
        row<tl::TL_errorLimitReachedConferenceParticipants, tl::TLErrorLimitReached>(
            105, "Error::LimitReachedConferenceParticipants", {0x9d7e1377});
        row<tl::TL_errorLimitReachedConferenceSize, tl::TLErrorLimitReached>(
            106, "Error::LimitReachedConferenceSize", {0xdeb803f0});
        row<tl::TL_errorLimitReachedOrganizationConferenceTotalDuration, tl::TLErrorLimitReached>(
            107, "Error::LimitReachedOrganizationConferenceTotalDuration", {0xa223fecf});
        row<tl::TL_errorLimitReachedOrganizationStorage, tl::TLErrorLimitReached>(
            108, "Error::LimitReachedOrganizationStorage", {0x87fc8cae});
        row<tl::TL_errorNotFound, tl::TLErrorNotFound>(109, "Error::NotFound", {0xa307585b});
        row<tl::TL_errorNotFoundAccount, tl::TLErrorNotFound>(
            110, "Error::NotFoundAccount", {0xb12b9a81, 0xfffffffb},
            [](const auto& e) { return e.accountId == TLint(-5); });
        row<tl::TL_errorNotFoundAccountRole, tl::TLErrorNotFound>(111, "Error::NotFoundAccountRole",
                                                                  {0xcb720b90});
        row<tl::TL_errorNotFoundAnonymousChat, tl::TLErrorNotFound>(
            112, "Error::NotFoundAnonymousChat", {0xce03d56b, 5, 1},
            [](const auto& e) { return e.anonChatId == TLlong(kLong); });
        row<tl::TL_errorNotFoundAnonymousUser, tl::TLErrorNotFound>(
            113, "Error::NotFoundAnonymousUser", {0x34836b3e, 5, 1},
            [](const auto& e) { return e.anonUserId == TLlong(kLong); });
        row<tl::TL_errorNotFoundBot, tl::TLErrorNotFound>(114, "Error::NotFoundBot", {0x9304aa64});
        row<tl::TL_errorNotFoundButton, tl::TLErrorNotFound>(115, "Error::NotFoundButton",
                                                             {0x8345aab1});
        row<tl::TL_errorNotFoundCall, tl::TLErrorNotFound>(
            116, "Error::NotFoundCall", {0x83b28064, 5, 1},
            [](const auto& e) { return e.callId == TLlong(kLong); });
        row<tl::TL_errorNotFoundCallParticipant, tl::TLErrorNotFound>(
            117, "Error::NotFoundCallParticipant", {0x6fa8a19e, 5, 1},
            [](const auto& e) { return e.callId == TLlong(kLong); });
        row<tl::TL_errorNotFoundCallSession, tl::TLErrorNotFound>(118, "Error::NotFoundCallSession",
                                                                  {0x6c2b2f69});
        row<tl::TL_errorNotFoundCallSubscription, tl::TLErrorNotFound>(
            119, "Error::NotFoundCallSubscription", {0x20f14af8});
        row<tl::TL_errorNotFoundChannel, tl::TLErrorNotFound>(
            120, "Error::NotFoundChannel", {0xbeabc391, 0xfffffffb},
            [](const auto& e) { return e.channelId == TLint(-5); });
        row<tl::TL_errorNotFoundChat, tl::TLErrorNotFound>(
            121, "Error::NotFoundChat", {0x692733a0, 0xfffffffb},
            [](const auto& e) { return e.chatId == TLint(-5); });
        row<tl::TL_errorNotFoundChoice, tl::TLErrorNotFound>(122, "Error::NotFoundChoice",
                                                             {0x9ae03819});
        row<tl::TL_errorNotFoundChoiceItem, tl::TLErrorNotFound>(123, "Error::NotFoundChoiceItem",
                                                                 {0xe145b27b});
        row<tl::TL_errorNotFoundContact, tl::TLErrorNotFound>(
            124, "Error::NotFoundContact", {0x50adbae3, 0xc06e88fb, 0x4db8459a, 42},
            [](const auto& e) { return corvantoUser(e.userId) == 42; });
        row<tl::TL_errorNotFoundContactGroup, tl::TLErrorNotFound>(
            125, "Error::NotFoundContactGroup", {0x9a30a1df, 5, 1},
            [](const auto& e) { return e.groupId == TLlong(kLong); });
        row<tl::TL_errorNotFoundConversation, tl::TLErrorNotFound>(
            126, "Error::NotFoundConversation", {0x8499a45b});
        row<tl::TL_errorNotFoundFile, tl::TLErrorNotFound>(
            127, "Error::NotFoundFile", {0x8e7ef99a, 5, 1},
            [](const auto& e) { return e.fileId == TLlong(kLong); });
        row<tl::TL_errorNotFoundInvitation, tl::TLErrorNotFound>(128, "Error::NotFoundInvitation",
                                                                 {0x6380b1bc});
        row<tl::TL_errorNotFoundMeeting, tl::TLErrorNotFound>(129, "Error::NotFoundMeeting",
                                                              {0x089b22b0});
        row<tl::TL_errorNotFoundMessage, tl::TLErrorNotFound>(130, "Error::NotFoundMessage",
                                                              {0x40595e94});
        row<tl::TL_errorNotFoundOAuthProvider, tl::TLErrorNotFound>(
            131, "Error::NotFoundOAuthProvider", {0x0dbb1d75, 0xbe0f1bfe},
            [](const auto& e) { return e.oAuthType->asOAuthTypeRavelsko() != nullptr; });
        row<tl::TL_errorNotFoundOrganization, tl::TLErrorNotFound>(
            132, "Error::NotFoundOrganization", {0x58a14761});
        row<tl::TL_errorNotFoundOrganizationCategory, tl::TLErrorNotFound>(
            133, "Error::NotFoundOrganizationCategory", {0xfae91266});
        row<tl::TL_errorNotFoundOrganizationType, tl::TLErrorNotFound>(
            134, "Error::NotFoundOrganizationType", {0x9534ccd0});
        row<tl::TL_errorNotFoundSsoId, tl::TLErrorNotFound>(
            135, "Error::NotFoundSsoId", {0xd716436c, 0xfffffffb},
            [](const auto& e) { return e.authId == TLint(-5); });
        row<tl::TL_errorNotFoundSubscriptionPlan, tl::TLErrorNotFound>(
            136, "Error::NotFoundSubscriptionPlan", {0x16ae7f70});
        row<tl::TL_errorNotFoundToken, tl::TLErrorNotFound>(
            137, "Error::NotFoundToken", {0x3bd76677, 0xfffffffb},
            [](const auto& e) { return e.accountId == TLint(-5); });
        row<tl::TL_errorNotFoundUser, tl::TLErrorNotFound>(
            138, "Error::NotFoundUser", {0xaa34e794, 0xc06e88fb, 0x4db8459a, 42},
            [](const auto& e) { return corvantoUser(e.userId) == 42; });
        row<tl::TL_errorNotFoundUsername, tl::TLErrorNotFound>(
            139, "Error::NotFoundUsername", {0x76628584, kAbc},
            [](const auto& e) { return e.username == TLstring("abc"); });
        row<tl::TL_errorNotFoundWebPage, tl::TLErrorNotFound>(140, "Error::NotFoundWebPage",
                                                              {0x5ae3f5fb});
        row<tl::TL_errorNotSupportedError, tl::TLErrorInternalServerError>(
            141, "Error::NotSupportedError", {0x1f4c704e, kAbc},
            [](const auto& e) { return e.message == TLstring("abc"); });
        row<tl::TL_errorPaymentRequired, tl::TLErrorPaymentRequired>(142, "Error::PaymentRequired",
                                                                     {0xebaddfe9});
        row<tl::TL_errorSeeOtherFileMigrate, tl::TLErrorSeeOther>(
            143, "Error::SeeOtherFileMigrate", {0x3b4a93f8, kAbc},
            [](const auto& e) { return e.address == TLstring("abc"); });
        row<tl::TL_errorSeeOtherNetworkMigrate, tl::TLErrorSeeOther>(
            144, "Error::SeeOtherNetworkMigrate", {0x3ac53f04, kAbc},
            [](const auto& e) { return e.address == TLstring("abc"); });
        row<tl::TL_errorSeeOtherUserMigrate, tl::TLErrorSeeOther>(
            145, "Error::SeeOtherUserMigrate", {0x51a9f7e1, kAbc},
            [](const auto& e) { return e.address == TLstring("abc"); });
        row<tl::TL_errorServiceUnavailable, tl::TLErrorServiceUnavailable>(
            146, "Error::ServiceUnavailable", {0xc9c972c8});
        row<tl::TL_errorUnauthorizedAccount, tl::TLErrorUnauthorized>(
            147, "Error::UnauthorizedAccount", {0x15a3cfc4});
        row<tl::TL_errorUnauthorizedByOauth, tl::TLErrorUnauthorized>(
            148, "Error::UnauthorizedByOauth", {0x301ebfb6, kAbc},
            [](const auto& e) { return e.response == TLstring("abc"); });
        row<tl::TL_errorUnauthorizedUser, tl::TLErrorUnauthorized>(
            149, "Error::UnauthorizedUser", {0x54049d6c, 0xfffffffb},
            [](const auto& e) { return e.organizationId == TLint(-5); });
        row<tl::TL_errorUnsupportedLayer, tl::TLErrorUnsupportedLayer>(
            150, "Error::UnsupportedLayer", {0xdf615e35});
    }

    void everyServerError()
    {
        QFETCH(QList<quint32>, words);
        QFETCH(Check, check);
        QFETCH(Reader, family);
        QFETCH(int, code);
        QFETCH(QString, name);

        TLstream stream = streamOf(words);
        const QSharedPointer<tl::TLError> object = tl::TLError::create(stream);
        QVERIFY(object);
        QCOMPARE(object->typeId(), words.first());
        QCOMPARE(stream.readCursor(), stream.size());
        QVERIFY(object->isError());
        QCOMPARE(wordsOf(*object), words);
        QCOMPARE(object->byteSize(), int(words.size() * 4));

        const crv::Error error(object);
        QCOMPARE(error.code(), code);
        QCOMPARE(error.toString(), name);
        QCOMPARE(error.isTemporary(), kTemporaryNames.contains(name));
        QCOMPARE(error.tlError(), object);
        QCOMPARE(check(error.tlError()), QString());
        QCOMPARE(crv::errorCodeForId(words.first()), code);
        QCOMPARE(crv::Error::codeName(code), name);

        // The family's own factory and the error interface's read the same words.
        TLstream again = streamOf(words);
        QCOMPARE(family(again)->typeId(), words.first());
        QCOMPARE(again.readCursor(), again.size());
        TLstream third = streamOf(words);
        const QSharedPointer<tl::RVLError> asInterface = tl::RVLError::create(third);
        QCOMPARE(asInterface->typeId(), words.first());
        QCOMPARE(third.readCursor(), third.size());
    }

    // Every error class of the schema has a code of its own; no other model has one.
    void codesCoverTheSchema()
    {
        QSet<int> codes;
        for (const auto& c : tl::testsupport::modelCases()) {
            const bool isError = dynamic_cast<tl::TLError*>(c.make().data()) != nullptr;
            const int code = crv::errorCodeForId(c.id);
            if (!isError) {
                QVERIFY2(code == 0, c.name);
                continue;
            }
            QVERIFY2(code >= 4 && code <= 150, c.name);
            QVERIFY2(!codes.contains(code), c.name);
            codes.insert(code);
            QVERIFY2(crv::Error::codeName(code) != QStringLiteral("Error::Unknown"), c.name);
        }
        QVERIFY(!codes.isEmpty());
    }

    void codeNames_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("temporary");

        QTest::newRow("0") << 0 << "Error::Unknown" << false;
        QTest::newRow("1") << 1 << "Error::RequestTimeout" << true;
        QTest::newRow("2") << 2 << "Error::SessionCleanup" << true;
        QTest::newRow("3") << 3 << "Error::RpcCallFailed" << false;
        QTest::newRow("4") << 4 << "Error::BusinessProfileErrorAlreadyDowngraded" << false;
        QTest::newRow("13") << 13 << "Error::BadRequest" << false;
        QTest::newRow("34") << 34 << "Error::BadRequestFloodWait20" << true;
        QTest::newRow("62") << 62 << "Error::BadRequestTokenExpired" << false;
        QTest::newRow("129") << 129 << "Error::NotFoundMeeting" << false;
        QTest::newRow("150") << 150 << "Error::UnsupportedLayer" << false;
        QTest::newRow("151") << 151 << "Error::Unknown" << false;
        QTest::newRow("200") << 200 << "Error::Unknown" << false;
        QTest::newRow("-1") << -1 << "Error::Unknown" << false;
    }

    // A value built from a code alone: the client's own failures.
    void codeNames()
    {
        QFETCH(int, code);
        QFETCH(QString, name);
        QFETCH(bool, temporary);

        const crv::Error error(code);
        QCOMPARE(error.code(), code);
        QCOMPARE(error.toString(), name);
        QCOMPARE(error.isTemporary(), temporary);
        QVERIFY(error.tlError().isNull());
        QCOMPARE(crv::Error::codeName(code), name);
        // The same string object every time.
        QCOMPARE(&crv::Error::codeName(code), &crv::Error::codeName(code));
        QCOMPARE(&error.toString(), &crv::Error::codeName(code));
    }

    void unknownCodesShareTheDefaultName()
    {
        QCOMPARE(&crv::Error::codeName(151), &crv::Error::codeName(-1));
        // Code 0 has an entry of its own with the same text.
        QCOMPARE(crv::Error::codeName(0), crv::Error::codeName(151));
    }

    void codeForId_data()
    {
        QTest::addColumn<quint32>("id");
        QTest::addColumn<int>("code");

        QTest::newRow("bad request") << 0x5f4e8401u << 13;
        QTest::newRow("unsupported layer, top bit set") << 0xdf615e35u << 150;
        QTest::newRow("OAuth provider not found") << 0x0dbb1d75u << 131;
        QTest::newRow("token expired") << 0xfea91fc9u << 62;
        QTest::newRow("meeting not found") << 0x089b22b0u << 129;
        QTest::newRow("vector id") << 0x1cb5c415u << 0;
        QTest::newRow("zero") << 0u << 0;
        QTest::newRow("transport error wrapper") << 0x9fcb503bu << 0;
        QTest::newRow("an OAuth type") << 0xbe0f1bfeu << 0;
    }

    void codeForId()
    {
        QFETCH(quint32, id);
        QFETCH(int, code);
        QCOMPARE(crv::errorCodeForId(id), code);
    }

    void defaultValue()
    {
        const crv::Error error;
        QCOMPARE(error.code(), 0);
        QCOMPARE(error.toString(), QStringLiteral("Error::Unknown"));
        QVERIFY(!error.isTemporary());
        QVERIFY(error.tlError().isNull());
    }

    void floodWaitIsTemporary()
    {
        const QSharedPointer<tl::TLError> object =
            QSharedPointer<tl::TL_errorBadRequestFloodWait20>::create();
        const crv::Error error(object);
        QCOMPARE(error.code(), 34);
        QVERIFY(error.isTemporary());
        QCOMPARE(error.tlError().data(), object.data());
    }

    // Copies share the object, which lives as long as the last of them.
    void copiesShareTheObject()
    {
        QWeakPointer<tl::TLError> watch;
        crv::Error kept;
        {
            auto file = QSharedPointer<tl::TL_errorNotFoundFile>::create(TLlong(kLong));
            const crv::Error error{QSharedPointer<tl::TLError>(file)};
            watch = error.tlError();
            file.reset();
            QCOMPARE(error.code(), 127);
            QCOMPARE(error.toString(), QStringLiteral("Error::NotFoundFile"));
            crv::Error copy = error;
            QCOMPARE(copy.tlError().data(), error.tlError().data());
            QCOMPARE(copy.code(), 127);
            kept = copy;
        }
        QVERIFY(!watch.isNull());
        {
            const auto file = kept.tlError().dynamicCast<tl::TL_errorNotFoundFile>();
            QVERIFY(file);
            QCOMPARE(file->fileId.value, kLong);
        }
        kept = crv::Error();
        QVERIFY(watch.isNull());
    }

    // A field reached through the value, as a handler reads it.
    void retryTimeoutThroughTheValue()
    {
        TLstream stream = streamOf({0x7a3471be, 30});
        const crv::Error error(tl::TLError::create(stream));
        QCOMPARE(error.code(), 63);
        QVERIFY(!error.isTemporary());
        const auto attempts = error.tlError().dynamicCast<tl::TL_errorBadRequestTooManyAttempts>();
        QVERIFY(attempts);
        QCOMPARE(attempts->retryTimeout.value, 30);
        QCOMPARE(error.tlError()->toString(), QStringLiteral("\t[retryTimeout] = 30"));
    }

    // Built from a null object (which no factory returns): no crash, code 0.
    void nullObject()
    {
        const crv::Error error{QSharedPointer<tl::TLError>()};
        QCOMPARE(error.code(), 0);
        QCOMPARE(error.toString(), QStringLiteral("Error::Unknown"));
        QVERIFY(error.tlError().isNull());
    }
};

QTEST_GUILESS_MAIN(ErrorTest)
#include "tst_error.moc"
