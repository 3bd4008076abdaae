/*
 * Drives a client context against the loopback server so that tests can send files and then look
 * at both ends. One rig lasts for a whole test class: start() makes the folder and the context,
 * begin() and end() wrap each test, and finish() closes the context before the folder goes.
 * Readers are made from files written into that folder, except voice, which exists only in memory.
 * What the server received is read back from its recorded requests, and the file id links a
 * reader, its medium, its upload and the message sent.
 */
#pragma once

// Files sent and uploaded by an organisation context on loopback: the
// context rig, readers made from real files in a temporary folder, the
// server's upload rules, and readers of what the server received.

#include "base/context/context.h"
#include "base/history/history.h"
#include "base/history/historymessage.h"
#include "base/model/audiomedia.h"
#include "base/model/filemedia.h"
#include "base/model/photomedia.h"
#include "base/model/rvmodel.h"
#include "config/datacache.h"
#include "config/globalconfig.h"
#include "filetasks/filereader.h"
#include "filetasks/uploads.h"
#include "tests/base/context/contextimplrig.h"
#include "tests/server/uploadstore.h"
#include "tl/schema/messages/inputcontent.h"
#include "tl/schema/messages/requests.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QtEndian>

#include <memory>

namespace filesrig {

// Taken from the server's upload store, so the requests the tests answer or count are the ones it
// handles.
constexpr quint32 kInitUpload = testserver::UploadStore::kInitUpload;
constexpr quint32 kSaveFilePart = testserver::UploadStore::kSaveFilePart;
constexpr quint32 kErrorInternal = 0x5f966896;
constexpr qint32 kFriend = 42;
inline const PeerId kFriendPeer{PeerId::User, kFriend};
inline const PeerId kSelfPeer{PeerId::User, ctxtest::kSelfId};

using Reader = QSharedPointer<crv::FileReader>;

// The array starts uninitialized, so the loop has to write every byte; bounded(256) gives 0 to
// 255. The content differs from run to run, so tests compare against the bytes they kept.
inline QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(QRandomGenerator::global()->bounded(256));
    return bytes;
}

// The file id an upload request names (its first two words after the id).
inline quint64 requestFileId(const QByteArray& method)
{
    // The type id and the two halves of the file id take 12 bytes; anything shorter gives 0
    // instead of reading past the end.
    if (method.size() < 12)
        return 0;
    const auto* w = reinterpret_cast<const uchar*>(method.constData());
    const quint64 low = qFromLittleEndian<quint32>(w + 4);
    const quint64 high = qFromLittleEndian<quint32>(w + 8);
    // The low word comes first: the words 2 and 1 after the type id give 0x0000000100000002. Both
    // halves are already 64 bits wide, so the shift loses nothing.
    return low | high << 32;
}

class FilesRig {
public:
    bool start(QString* reason)
    {
        dir = std::make_unique<QTemporaryDir>();
        if (!dir->isValid())
            return false;
        // The storage root has to be set before the context starts, so that its files land in the
        // temporary folder.
        crv::config::setStorageRootPath(dir->filePath(QStringLiteral("storage")));
        return context.start(reason);
    }
    void finish()
    {
        context.finish();
        dir.reset();
    }
    // A fresh context with the own user and the friend, uploads and sends
    // answered.
    void begin()
    {
        context.begin();
        context.context->dataCache()->initialize();
        context.model()->addUser(ctxtest::selfRecord(), true);
        friendUser = context.addUser(kFriend, QStringLiteral("15550001"), true);
        context.answerDefault(kInitUpload);
        context.answerDefault(kSaveFilePart);
        context.answerDefault(tl::messages::TLPSendMessage::kTypeId);
        context.answerDefault(tl::messages::TLPSetTyping::kTypeId);
        context.server().clearUploads();
    }
    // The server's faults of the test (requests it refused), one a line.
    QString end()
    {
        // The responder from failInitsOf() would outlive the test, as the server is shared by all
        // of them, so an empty one replaces it here.
        context.server().setResponder(kInitUpload, {});
        context.end();
        return context.server().faults().join(QLatin1Char('\n'));
    }

    crv::base::ContextImpl* ctx() const { return context.context.get(); }
    crv::base::RVModel* model() const { return context.model(); }

    QString writeFile(const QString& name, const QByteArray& bytes) const
    {
        QFile file(dir->filePath(name));
        // A failed or short write gives an empty path. WriteOnly truncates, so a name used again
        // in a later test or data row starts from the new bytes alone. The file is closed on
        // return, so readers find the full content on disk.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return QString();
        return file.fileName();
    }
    Reader document(const QString& name, const QByteArray& bytes) const
    {
        auto reader = Reader::create(writeFile(name, bytes));
        return reader->initialize(crv::FileReader::AsDocument) ? reader : nullptr;
    }
    static Reader voice(qsizetype size)
    {
        auto reader = Reader::create();
        return reader->initVoice(randomBytes(size), 2000) ? reader : nullptr;
    }
    // A flat picture (small once encoded) or a noisy one (large).
    Reader photo(const QString& name, bool noisy = false, const QString& caption = QString()) const
    {
        // PNG is lossless, so random pixels hardly shrink while one flat colour nearly vanishes;
        // together with the dimensions this sets the size of the file.
        QImage image(noisy ? 600 : 40, noisy ? 400 : 30, QImage::Format_RGB32);
        image.fill(QColor(20, 120, 200));
        if (noisy) {
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    image.setPixel(x, y, QRandomGenerator::global()->generate());
        }
        const QString path = dir->filePath(name);
        if (!image.save(path, "PNG"))
            return nullptr;
        auto reader = Reader::create(path);
        // Automatic lets the reader choose the type itself, so a picture it files as anything but
        // a photo gives null here rather than a confusing failure later.
        if (!reader->initialize(crv::FileReader::Automatic) ||
            reader->type() != crv::FileReader::Photo)
            return nullptr;
        reader->setCaption(caption, true);
        return reader;
    }

    // Pending messages that show the medium of a file id.
    QList<crv::base::HistoryMessage*> messagesOf(crv::base::RVMediaData* media) const
    {
        // Null media gives an empty list, so callers can pass a model lookup that found nothing.
        // The pointers are not owned and keep no message alive.
        QList<crv::base::HistoryMessage*> out;
        if (media)
            model()->forEachMediaMessage(media,
                                         [&](crv::base::HistoryMessage* m) { out.append(m); });
        return out;
    }

    QList<testserver::ClientItem> arrivals(quint32 method) { return context.arrivals(method); }
    // One entry for each request that arrived, in order of arrival, whether or not the server
    // accepted it.
    QList<QSharedPointer<tl::messages::TLPSendMessage>> sentMessages()
    {
        QList<QSharedPointer<tl::messages::TLPSendMessage>> out;
        for (const auto& item : arrivals(tl::messages::TLPSendMessage::kTypeId))
            out.append(ctxtest::requestOf<tl::messages::TLPSendMessage>(item));
        return out;
    }
    static QSharedPointer<tl::TLInputMedia> mediaOf(const tl::messages::TLPSendMessage& request)
    {
        auto* content = request.content ? request.content->asInputMessageContentMedia() : nullptr;
        return content ? content->media : nullptr;
    }
    // The file ids announced to the server, in order.
    QList<quint64> announced()
    {
        // Repeats are kept, so a file announced twice shows up twice.
        QList<quint64> out;
        for (const auto& init : context.server().uploadInits())
            out.append(init.fileId);
        return out;
    }
    // Announcements of these file ids fail; every other one is answered.
    void failInitsOf(const QSet<quint64>& ids)
    {
        // The ids are captured by value because the server keeps the responder after this call has
        // returned.
        context.server().setResponder(kInitUpload, [ids](const testserver::ClientItem& item) {
            testserver::Response response;
            if (ids.contains(requestFileId(item.method))) {
                response.error = true;
                response.body = testserver::wordBytes({kErrorInternal});
            } else {
                response.body = testserver::wordBytes({0x356ad5b9});
            }
            return response;
        });
    }
    QStringList shownTexts() const
    {
        QStringList out;
        // An entry holding "showInfo" and "text" becomes "showInfo:text"; value() gives an empty
        // string where an entry is too short.
        for (const QStringList& entry : context.facade.shown)
            out.append(entry.value(0) + QLatin1Char(':') + entry.value(1));
        return out;
    }

    ctxtest::ContextRig context;
    std::unique_ptr<QTemporaryDir> dir;
    // Not owned, and set anew by each begin(), so a copy must not be carried into another test.
    crv::base::RVUser* friendUser = nullptr;
};

}  // namespace filesrig
