/*
 * Builds small protocol records with fixed filler values, so a test names only the fields it cares
 * about. Senders, peers, texts and photos are plain nested objects that callers place inside a
 * message or user. Whole users, and messages the callers assemble, go through one helper that
 * serialises them and parses the bytes again, so the code under test gets what a factory makes
 * from a stream. The functions keep no state and can be called in any order.
 */
#pragma once

// Protocol records the history tests build: written to a stream and read
// back by the generated factory of their abstract type, as the server's
// would be.

#include "tl/core/tlstream.h"
#include "tl/schema/contacts/link.h"
#include "tl/schema/messages/richtext.h"
#include "tl/schema/root/peers.h"
#include "tl/schema/root/photos.h"
#include "tl/schema/root/senders.h"
#include "tl/schema/root/userid.h"
#include "tl/schema/root/users.h"
#include "tl/schema/root/userstatus.h"

#include <QSharedPointer>
#include <QString>

#include <string>

namespace msgrig {

using tl::core::TLBool;
using tl::core::TLint;
using tl::core::TLlong;
using tl::core::TLstring;

// Abstract has to be named by the caller, while Concrete is deduced from the argument. The object
// is read only during the call, so a temporary will do; a field that does not survive writing and
// reading shows up in the result.
template <typename Abstract, typename Concrete>
QSharedPointer<Abstract> decoded(const Concrete& object)
{
    tl::core::TLstream stream;
    object.write(stream);
    return Abstract::create(stream);
}

// The bare id is wrapped twice, first as a user id and then as a composite id, before it becomes a
// sender.
inline QSharedPointer<tl::TLSenderId> senderOf(qint32 userId)
{
    return QSharedPointer<tl::TL_senderIdUser>::create(
        QSharedPointer<tl::TL_compositeUserIdCorvanto>::create(
            QSharedPointer<tl::TL_corvantoUserId>::create(TLint(userId))));
}

inline QSharedPointer<tl::TLPeer> userPeer(qint32 userId)
{
    return QSharedPointer<tl::TL_peerUser>::create(TLint(userId));
}

// The style list is left empty, so the text carries no formatting of its own.
inline QSharedPointer<tl::messages::TLRichText> richText(const QString& text)
{
    return QSharedPointer<tl::messages::TL_richText>::create(
        TLstring(text), tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::messages::TLTextStyle>>());
}

// A photo with one cached "m" size of those pixels and bytes.
inline QSharedPointer<tl::TLPhoto> photoOf(qint64 id, qint32 width, qint32 height,
                                           const std::string& bytes)
{
    // The photo id also serves as an id in the file location, so photos with different ids get
    // different locations.
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLPhotoSize>> sizes;
    sizes.append(QSharedPointer<tl::TL_photoSizeCached>::create(
        TLstring(QStringLiteral("m")),
        QSharedPointer<tl::TL_fileLocation>::create(TLlong(quint64(id)), TLint(1), TLlong(5)),
        TLint(width), TLint(height), TLstring(bytes)));
    return QSharedPointer<tl::TL_photo>::create(
        TLlong(quint64(id)), TLlong(5), TLint(1700), TLstring(QString()),
        QSharedPointer<tl::TL_geoPointEmpty>::create(), sizes);
}

// A photo with one cached "m" size; id 0 gives the empty photo.
inline QSharedPointer<tl::TLPhoto> photoOf(qint64 id)
{
    if (id == 0)
        return QSharedPointer<tl::TL_photoEmpty>::create();
    // The 64 bytes are filler and not an encoded image, so a test that needs real pixels has to
    // call the other overload with its own bytes.
    return photoOf(id, 320, 160, std::string(64, 'p'));
}

// A user named "<first> Last", not a contact.
inline QSharedPointer<tl::TLUser> userRecord(qint32 id, qint32 organization, const QString& first)
{
    // Last name and alias are the same for each user made here, so tests can tell users apart only
    // by id and first name.
    return decoded<tl::TLUser>(tl::TL_user(
        TLint(id), TLint(organization), TLstring(first), TLstring("Last"), TLstring("alias"),
        TLlong(5), TLstring(""), TLstring(""), QSharedPointer<tl::TL_photoEmpty>::create(),
        QSharedPointer<tl::TL_userStatusEmpty>::create(),
        QSharedPointer<tl::contacts::TL_link>::create(TLBool(false), TLBool(false), TLBool(false)),
        TLBool(false), QSharedPointer<tl::TL_accountTypeRegular>::create()));
}

// The own user, "Me Myself".
inline QSharedPointer<tl::TLUser> selfRecord(qint32 id, qint32 organization,
                                             const QString& token = QStringLiteral("token"))
{
    // The record brings a token along. A test whose requests must carry another one has to set it
    // after adding this user.
    return decoded<tl::TLUser>(tl::TL_userSelf(
        TLint(id), TLint(organization), TLstring("Me"), TLstring("Myself"), TLstring("me"),
        TLstring(""), TLstring(""), QSharedPointer<tl::TL_photoEmpty>::create(),
        QSharedPointer<tl::TL_userStatusEmpty>::create(), TLBool(false), TLstring(token),
        QSharedPointer<tl::TL_userStatusPrivacyForAll>::create()));
}

}  // namespace msgrig
