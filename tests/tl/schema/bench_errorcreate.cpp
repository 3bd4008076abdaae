// tl::TLError::create against building the class directly and calling its
// fromStream: for every error class, 10,000 errors of that class back to back,
// read both ways in every repetition (alternating which goes first). The
// target holds for the items per second over all classes; the spread over
// the classes is printed beside it. Exits 1 when the target is missed.

#include "tests/tl/core/benchutil.h"
#include "tl/schema/business/profileerrors.h"
#include "tl/schema/root/errors.h"
#include "tl/schema/root/errorsbadrequest.h"
#include "tl/schema/root/errorsnotfound.h"
#include "tl/schema/testsupport.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using tl::core::TLstream;

namespace {

// The summary printed in main spells this number out as text, so the two have to change together.
constexpr int kCount = 10000;
constexpr int kRepetitions = 21;

// Result for one error class. Both times cover kCount errors, so they can be divided by each other
// and summed over classes without scaling.
struct Times {
    double factory = 0;  // median nanoseconds for kCount errors
    double direct = 0;
    // Set when the sample's fields take up bytes in the stream. Main uses it to total the classes
    // that have something to read besides their type id.
    bool hasField = false;
};

// Measures one class T both ways over the same stream. T needs a sample from testsupport, a
// kTypeId and a default constructor, and its pointer has to convert to
// QSharedPointer<tl::TLError>.
template <class T>
Times measure()
{
    const QSharedPointer<T> sample = tl::testsupport::sample<T>();
    TLstream stream;
    // The same object is written again and again, so every item in the stream has the same
    // constructor and the same field values, and both ways of reading get identical input.
    for (int i = 0; i < kCount; ++i)
        sample->write(stream);
    std::vector<QSharedPointer<tl::TLError>> out;
    // Room for all results is reserved once. The clear() at the start of each run keeps that
    // capacity, so push_back doesn't reallocate inside the timed loops.
    out.reserve(kCount);

    // Reads the whole stream once, through the factory or directly, and returns the elapsed
    // nanoseconds. Both ways fill the same vector, so the cost of keeping the results is on both
    // sides.
    auto run = [&](bool factory) {
        // Destroys the objects of the previous run before the timer starts, so their release isn't
        // charged to this one.
        out.clear();
        stream.moveReadCursor(0);
        QElapsedTimer timer;
        timer.start();
        // The choice is made once, outside the loops, so that neither side pays for a test on
        // every item.
        if (factory) {
            for (int i = 0; i < kCount; ++i)
                out.push_back(tl::TLError::create(stream));
        } else {
            for (int i = 0; i < kCount; ++i) {
                // The direct way knows T at compile time and needs no lookup by type id. Its
                // fromStream still has to consume everything that write produced for an item, or
                // the cursor check below would fail.
                QSharedPointer<T> object = QSharedPointer<T>::create();
                object->fromStream(stream);
                out.push_back(std::move(object));
            }
        }
        // The time is taken before the checks, so they don't count towards it.
        const double ns = double(timer.nsecsElapsed());
        // Both ways have to end exactly at the end of the stream, and the last object has to be a
        // T. A reader that took too few or too many words for an item would leave the cursor
        // elsewhere.
        if (stream.readCursor() != stream.size() || out.back()->typeId() != T::kTypeId) {
            std::fprintf(stderr, "decoded errors differ\n");
            // Ends the process from inside the lambda, with a code different from the 1 that main
            // returns for a missed target.
            std::exit(2);
        }
        return ns;
    };

    std::vector<double> factory, direct;
    for (int i = 0; i < kRepetitions; ++i) {
        // Swapping the order spreads any advantage of running second over both sides. With 21
        // repetitions, i = 0 to 20, the direct way goes first 11 times and the factory 10 times.
        if (i % 2) {
            factory.push_back(run(true));
            direct.push_back(run(false));
        } else {
            direct.push_back(run(false));
            factory.push_back(run(true));
        }
    }
    // The values follow the order of the fields in Times. Each median is taken over its own side,
    // so the two may come from different repetitions.
    return {bench::median(factory), bench::median(direct), sample->fieldsByteSize() > 0};
}

// Runs measure for each listed class. The elements of a braced list are evaluated from left to
// right, so the classes are measured one after another and the results keep the order of the
// template arguments.
template <class... T>
std::vector<Times> measureAll()
{
    return {measure<T>()...};
}

}  // namespace

int main()
{
    // The list is written out by hand: an error class is measured only once it is named here, and
    // naming one twice would count it twice in the sums.
    const std::vector<Times> times = measureAll<
        tl::business::TL_businessProfileErrorAlreadyDowngraded,
        tl::business::TL_businessProfileErrorAlreadyUpgraded,
        tl::business::TL_businessProfileErrorForbiddenNotUpgraded,
        tl::business::TL_businessProfileErrorForbiddenWrongInput,
        tl::business::TL_businessProfileErrorInputDataIsWrong,
        tl::business::TL_businessProfileErrorNotFound, tl::TL_errorAlreadyProcessed,
        tl::TL_errorAlreadyProcessedOffer, tl::TL_errorBadConfigurationError,
        tl::TL_errorBadRequest, tl::TL_errorBadRequestAliasInvalid,
        tl::TL_errorBadRequestAliasOccupied, tl::TL_errorBadRequestAlreadyAuthorized,
        tl::TL_errorBadRequestAlreadyInCall, tl::TL_errorBadRequestAlreadyRegistered,
        tl::TL_errorBadRequestAlreadySubscribed, tl::TL_errorBadRequestAuthkeyProbationPeriod,
        tl::TL_errorBadRequestButtonIsNotClickable, tl::TL_errorBadRequestChannelNonEmpty,
        tl::TL_errorBadRequestChatNonEmpty, tl::TL_errorBadRequestCodeEmpty,
        tl::TL_errorBadRequestCodeExpired, tl::TL_errorBadRequestCodeInvalid,
        tl::TL_errorBadRequestContactGroupNonEmpty,
        tl::TL_errorBadRequestConversationSizeLimitReached,
        tl::TL_errorBadRequestEditMessageTimeoutExpired, tl::TL_errorBadRequestEmailUnconfirmed,
        tl::TL_errorBadRequestEmailUnset, tl::TL_errorBadRequestFeatureNotSupported,
        tl::TL_errorBadRequestFirstNameInvalid, tl::TL_errorBadRequestFloodWait20,
        tl::TL_errorBadRequestImageFormatNotSupported, tl::TL_errorBadRequestInvalidAuthContext,
        tl::TL_errorBadRequestInvalidCrop, tl::TL_errorBadRequestInvalidPasswordLength,
        tl::TL_errorBadRequestInvalidReCaptchaToken, tl::TL_errorBadRequestInvalidVersion,
        tl::TL_errorBadRequestLastNameInvalid, tl::TL_errorBadRequestMalformedWebrtcPayload,
        tl::TL_errorBadRequestMessageTooBig, tl::TL_errorBadRequestMissingParts,
        tl::TL_errorBadRequestNoSubscription, tl::TL_errorBadRequestNotEnoughCallParticipants,
        tl::TL_errorBadRequestOrganizationCategoryEmptyName,
        tl::TL_errorBadRequestOrganizationRequestExpected,
        tl::TL_errorBadRequestOrganizationSubcategoryEmptyName,
        tl::TL_errorBadRequestOtherCallExists, tl::TL_errorBadRequestPasswordInvalid,
        tl::TL_errorBadRequestPasswordProbationPeriod, tl::TL_errorBadRequestPasswordUnset,
        tl::TL_errorBadRequestPhoneCodeEmpty, tl::TL_errorBadRequestPhoneCodeExpired,
        tl::TL_errorBadRequestPhoneNumberInvalid, tl::TL_errorBadRequestPhoneNumberNotInvited,
        tl::TL_errorBadRequestPhoneNumberOccupied, tl::TL_errorBadRequestPhoneNumberUnoccupied,
        tl::TL_errorBadRequestPublishingAlreadyStarted, tl::TL_errorBadRequestTempUsersNotAllowed,
        tl::TL_errorBadRequestTokenExpired, tl::TL_errorBadRequestTooManyAttempts,
        tl::TL_errorBadRequestTooManyContactsToImport, tl::TL_errorBadRequestTooManyInvites,
        tl::TL_errorBadRequestTooManyReactions, tl::TL_errorBadRequestTwoStepAuthDisabled,
        tl::TL_errorBadRequestUnknownCategoryId, tl::TL_errorBadRequestUnsupportedInputMedia,
        tl::TL_errorBadRequestUploadAlreadyInitialized, tl::TL_errorBadRequestUploadNotInitialized,
        tl::TL_errorBadRequestUserNotPublisher, tl::TL_errorBadRequestUsernameInvalid,
        tl::TL_errorBadRequestUsernameNotModified, tl::TL_errorBadRequestUsernameOccupied,
        tl::TL_errorBadRequestWebrtcPayloadTooBig, tl::TL_errorBadRequestWrongCallService,
        tl::TL_errorBadRequestWrongDate, tl::TL_errorBadRequestWrongDeliveryType,
        tl::TL_errorBadRequestWrongEmail, tl::TL_errorBadRequestWrongLimit,
        tl::TL_errorBadRequestWrongPartSize, tl::TL_errorBadRequestWrongState,
        tl::TL_errorBadRequestWrongTextFieldLength, tl::TL_errorConflict,
        tl::TL_errorConflictLocked, tl::TL_errorForbidden, tl::TL_errorForbiddenAccountDeactivated,
        tl::TL_errorForbiddenActionForMessages, tl::TL_errorForbiddenAnonymousChatSuspended,
        tl::TL_errorForbiddenBotNotStarted, tl::TL_errorForbiddenInvitationBlocked,
        tl::TL_errorForbiddenLastOrganizationSuperAdmin, tl::TL_errorForbiddenNotAllowedToSpeak,
        tl::TL_errorForbiddenPeerIdInvalid, tl::TL_errorForbiddenProfileNotEditable,
        tl::TL_errorForbiddenRoleAssigned, tl::TL_errorForbiddenRoleUsedAsDefault,
        tl::TL_errorForbiddenUserBlocked, tl::TL_errorForbiddenVideoNotAllowed,
        tl::TL_errorGraphqlResponse, tl::TL_errorInternalServerError,
        tl::TL_errorInternalServerErrorMissedAccountUpdates,
        tl::TL_errorInternalServerErrorMissedUserUpdates,
        tl::TL_errorLimitReachedConferenceParticipants, tl::TL_errorLimitReachedConferenceSize,
        tl::TL_errorLimitReachedOrganizationConferenceTotalDuration,
        tl::TL_errorLimitReachedOrganizationStorage, tl::TL_errorNotFound,
        tl::TL_errorNotFoundAccount, tl::TL_errorNotFoundAccountRole,
        tl::TL_errorNotFoundAnonymousChat, tl::TL_errorNotFoundAnonymousUser,
        tl::TL_errorNotFoundBot, tl::TL_errorNotFoundButton, tl::TL_errorNotFoundCall,
        tl::TL_errorNotFoundCallParticipant, tl::TL_errorNotFoundCallSession,
        tl::TL_errorNotFoundCallSubscription, tl::TL_errorNotFoundChannel, tl::TL_errorNotFoundChat,
        tl::TL_errorNotFoundChoice, tl::TL_errorNotFoundChoiceItem, tl::TL_errorNotFoundContact,
        tl::TL_errorNotFoundContactGroup, tl::TL_errorNotFoundConversation,
        tl::TL_errorNotFoundFile, tl::TL_errorNotFoundInvitation, tl::TL_errorNotFoundMeeting,
        tl::TL_errorNotFoundMessage, tl::TL_errorNotFoundOAuthProvider,
        tl::TL_errorNotFoundOrganization, tl::TL_errorNotFoundOrganizationCategory,
        tl::TL_errorNotFoundOrganizationType, tl::TL_errorNotFoundSsoId,
        tl::TL_errorNotFoundSubscriptionPlan, tl::TL_errorNotFoundToken, tl::TL_errorNotFoundUser,
        tl::TL_errorNotFoundUsername, tl::TL_errorNotFoundWebPage, tl::TL_errorNotSupportedError,
        tl::TL_errorPaymentRequired, tl::TL_errorSeeOtherFileMigrate,
        tl::TL_errorSeeOtherNetworkMigrate, tl::TL_errorSeeOtherUserMigrate,
        tl::TL_errorServiceUnavailable, tl::TL_errorUnauthorizedAccount,
        tl::TL_errorUnauthorizedByOauth, tl::TL_errorUnauthorizedUser,
        tl::TL_errorUnsupportedLayer>();

    // Sums of the per-class medians. As every class contributes the same number of errors, the
    // sums stand for one pass over all of them.
    double factory = 0, direct = 0;
    double factoryField = 0, directField = 0;
    std::vector<double> ratios;
    for (const Times& t : times) {
        factory += t.factory;
        direct += t.direct;
        if (t.hasField) {
            factoryField += t.factory;
            directField += t.direct;
        }
        // Items per second is kCount divided by the time, so the ratio of the two rates is the
        // inverse ratio of the times. With 2.0 ms through the factory and 1.9 ms direct, the
        // factory reaches 0.95 of the direct rate.
        ratios.push_back(t.direct / t.factory);
    }
    // Sorting lets the printout below take the lowest, middle and highest ratio by position. For
    // an even number of classes, size() / 2 picks the upper of the two middle values.
    std::sort(ratios.begin(), ratios.end());
    std::printf(
        "%zu error classes, 10,000 of each (sums of medians): %.3f ms through "
        "TLError::create, %.3f ms direct\n",
        times.size(), factory / 1e6, direct / 1e6);
    std::printf(
        "items/s of TLError::create / direct, per class: lowest %.3f, median %.3f, "
        "highest %.3f; classes with a field: %.3f\n",
        ratios.front(), ratios[ratios.size() / 2], ratios.back(), directField / factoryField);
    // Dividing the sums weighs each class by the time it takes, unlike the median of the per-class
    // ratios, where a quick class counts as much as a slow one.
    const double ratio = direct / factory;
    // Higher is better here, so the target is a lower bound: the factory may take up to 1 / 0.9,
    // about 1.11 times, the direct time.
    const bool ok = ratio >= 0.9;
    std::printf("%-58s %6.3f  (target >= 0.90)  %s\n",
                "TLError::create / direct, items/s, every error class", ratio,
                ok ? "ok" : "MISSED");
    return ok ? 0 : 1;
}
